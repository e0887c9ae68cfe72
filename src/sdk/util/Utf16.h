// Texts as the SDK counts them: UTF-16 units (lengths, ranges) and code points.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sdk::utf {

// Nothing for bytes that are not UTF-8.
std::optional<std::u16string> toUtf16(std::string_view utf8);
std::optional<std::u32string> toCodePoints(std::string_view utf8);
// A unit that is half of a surrogate pair on its own becomes U+FFFD.
std::string fromUtf16(std::u16string_view units);
std::string fromCodePoint(char32_t cp);
bool isValidUtf8(std::string_view bytes);

// The number of UTF-16 units of a UTF-8 text (invalid bytes count one each).
std::size_t utf16Length(std::string_view utf8);

// White space and line ends as the SDK trims them (ASCII and Unicode spaces).
bool isWhitespaceOrNewline(char32_t cp);
std::string trimWhitespaceAndNewlines(std::string_view utf8);

// The composed character sequences of a text: each a base character with the
// marks, selectors, modifiers and joined characters that belong to it, as
// ranges of UTF-16 units.
struct Sequence {
    std::size_t start = 0;
    std::size_t length = 0;
};
std::vector<Sequence> composedSequences(std::u16string_view units);

} // namespace sdk::utf
