/*
 * Wraps libcrypto for digests, random bytes and comparison, and builds hex and UUID text on top.
 * digestHex passes the bytes from digest to lowerHex, and randomUuid formats what randomBytes
 * delivers. No function keeps mutable state between calls.
 */
#include "platform/Crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>
#include <cctype>
#include <random>

namespace platform {

std::vector<std::uint8_t> digest(Digest kind, const void* data, std::size_t size)
{
    const EVP_MD* md = kind == Digest::Md5 ? EVP_md5() : kind == Digest::Sha1 ? EVP_sha1() : EVP_sha256();
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int outSize = 0;
    static const char empty = 0;
    // An empty string_view may carry a null pointer, so size 0 hashes from a valid address
    // instead.
    if (EVP_Digest(size ? data : &empty, size, out, &outSize, md, nullptr) != 1)
        return {};
    return std::vector<std::uint8_t>(out, out + outSize);
}

std::string lowerHex(const std::uint8_t* bytes, std::size_t count)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        // High nibble first: 0xA5 gives "a5".
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0x0F];
    }
    return text;
}

std::string digestHex(Digest kind, std::string_view bytes)
{
    const auto d = digest(kind, bytes.data(), bytes.size());
    return lowerHex(d.data(), d.size());
}

bool randomBytes(void* out, std::size_t count)
{
    // RAND_bytes answers 0 or -1 on failure, so only 1 counts as success.
    return RAND_bytes(static_cast<unsigned char*>(out), static_cast<int>(count)) == 1;
}

bool equalInConstantTime(std::string_view a, std::string_view b)
{
    // The sizes must match first, since CRYPTO_memcmp reads a.size() bytes from both; texts of
    // different length return early.
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string randomUuid()
{
    unsigned char b[16];
    if (!randomBytes(b, sizeof b)) {
        // The kernel's source behind random_device is the same one libcrypto
        // seeds from; only reached when libcrypto itself is broken.
        std::random_device rd;
        for (auto& x : b)
            x = static_cast<unsigned char>(rd() & 0xFF);
    }
    // The high nibble becomes 4 and the low one stays random: 0xAB turns into 0x4B.
    b[6] = (b[6] & 0x0F) | 0x40; // version 4
    // The top two bits become 10, so this byte's first digit is 8, 9, A or B: 0xFF turns into
    // 0xBF.
    b[8] = (b[8] & 0x3F) | 0x80; // variant 1
    // 32 digits, four hyphens and the terminating null.
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

bool isUuidText(std::string_view text)
{
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenPlace ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

} // namespace platform
