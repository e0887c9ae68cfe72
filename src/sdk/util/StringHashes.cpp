/*
 * Hashes text through the platform's digest functions. The functions of Extension share hashed,
 * which takes the raw digest and has toHexString turn it into hex and wipe it.
 */
#include "sdk/util/StringHashes.h"

#include "platform/Crypto.h"
#include "sdk/util/Utf16.h"

#include <vector>

namespace sdk {

namespace encrypto {

std::string sha1(std::string_view text) { return platform::digestHex(platform::Digest::Sha1, text); }

std::string md5(std::string_view text)
{
    // Without a zero byte, find gives npos and substr keeps the whole text.
    return platform::digestHex(platform::Digest::Md5, text.substr(0, text.find('\0')));
}

} // namespace encrypto

namespace Extension {
namespace {

std::string hashed(platform::Digest kind, std::string_view text)
{
    // Not const, since toHexString clears this buffer in place.
    std::vector<std::uint8_t> d = platform::digest(kind, text.data(), UTF8Length(text));
    return toHexString(d.data(), d.size());
}

} // namespace

std::string MD5(std::string_view text) { return hashed(platform::Digest::Md5, text); }
std::string SHA1(std::string_view text) { return hashed(platform::Digest::Sha1, text); }
std::string SHA256(std::string_view text) { return hashed(platform::Digest::Sha256, text); }

// The view already holds UTF-8, so its byte count is the length, not the number of characters.
std::size_t UTF8Length(std::string_view text) { return text.size(); }

std::string toHexString(std::uint8_t* bytes, std::size_t length)
{
    std::string out = platform::lowerHex(bytes, length);
    for (std::size_t i = 0; i < length; ++i)
        bytes[i] = 0; // digests of secrets do not stay in memory
    return out;
}

// All texts that are not valid UTF-8 therefore share one name.
std::string cachedFileName(std::string_view text)
{
    return MD5(utf::isValidUtf8(text) ? text : std::string_view());
}

} // namespace Extension

} // namespace sdk
