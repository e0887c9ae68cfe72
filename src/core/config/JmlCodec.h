// The ".jml" data-file scramble: a cyclic XOR with a short digit key built at
// run time. Header-only so that the packer tool (tools/jmltool) shares the one
// key definition with the loader.
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace jml {

// One draw of a fixed-seed generator, printed in decimal. minstd_rand is fully
// specified by the C++ standard, so every build derives the same key.
inline std::string key()
{
    std::minstd_rand gen(20140521u);
    return std::to_string(gen());
}

// Scrambles or unscrambles in place (the operation is its own inverse). Whole
// blocks of key length are XORed with the key; with r = n mod k, the first r
// bytes of the last whole block are XORed once more, so they stay as stored,
// and the last r bytes of the data are never touched. Data shorter than the
// key stays as it is. This is the file format: keep it exactly.
inline void transform(unsigned char* data, std::size_t n, const std::string& k)
{
    const std::size_t kl = k.size();
    if (kl == 0)
        return;
    const std::size_t blocks = n / kl;
    const std::size_t rest = n % kl;
    for (std::size_t b = 0; b < blocks; ++b)
        for (std::size_t j = 0; j < kl; ++j)
            data[b * kl + j] ^= static_cast<unsigned char>(k[j]);
    if (blocks > 0)
        for (std::size_t j = 0; j < rest; ++j)
            data[(blocks - 1) * kl + j] ^= static_cast<unsigned char>(k[j]);
}

inline void transform(std::string& bytes)
{
    transform(reinterpret_cast<unsigned char*>(&bytes[0]), bytes.size(), key());
}

} // namespace jml
