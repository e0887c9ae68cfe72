// Base64 with the standard alphabet and "=" padding, no line breaks. The
// decoder skips white space and "=" wherever they stand and refuses any
// other character outside the alphabet (a stricter rule than OpenSSL's).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sdk::base64 {

std::string encode(std::string_view bytes);
// Nothing for text that is not pure ASCII, holds a character outside the
// alphabet, or leaves a single character over at its end.
std::optional<std::string> decode(std::string_view text);

} // namespace sdk::base64
