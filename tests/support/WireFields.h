// Pieces of a server reply as the tests build them: a little-endian 32-bit
// number, and a GBK text in a field of `size` bytes (cut to it, padded with
// zeros).
#pragma once

#include "core/text/TextConv.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace testsupport {

inline std::string le32(std::int32_t v)
{
    std::string s(4, '\0');
    std::memcpy(&s[0], &v, 4);
    return s;
}

inline std::string gbk(const std::wstring& text, std::size_t size)
{
    std::string s = wideToGbk(text).substr(0, size);
    s.resize(size, '\0');
    return s;
}

} // namespace testsupport
