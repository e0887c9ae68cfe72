// The SDK's text hashes: lower-case hex digests of a text's UTF-8 bytes. `md5`
// is the one every password gets before it is sent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sdk {

namespace encrypto {
std::string sha1(std::string_view text);
// MD5 of the bytes up to the first zero byte.
std::string md5(std::string_view text);
} // namespace encrypto

namespace Extension {
std::string MD5(std::string_view text);
std::string SHA1(std::string_view text);
std::string SHA256(std::string_view text);
std::size_t UTF8Length(std::string_view text);
// 2n hex digits of the buffer's n bytes; each byte is zeroed once written out.
std::string toHexString(std::uint8_t* bytes, std::size_t length);
// MD5 of the text; a text that is not UTF-8 is hashed as the empty text.
std::string cachedFileName(std::string_view text);
} // namespace Extension

} // namespace sdk
