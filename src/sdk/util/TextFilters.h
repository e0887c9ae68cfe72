// Text filters of the SDK's forms and replies: emoji and special-character
// tests, markup stripping, the reply text's JSON and keyword replacement.
#pragma once

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sdk {

namespace Extension {
// True when a composed character sequence of the text is an emoji: a
// character from U+1D000 to U+1F77F, a keycap sequence, or one of the symbol
// ranges a single unit may hold.
bool containsEmoji(std::string_view text);
// U+2006 (six-per-em space), which some keyboards put between typed letters.
bool containsSpecialChar(std::string_view text);
std::string deleteSpecialChar(std::string_view text);
// A new random UUID, 36 upper-case characters with hyphens.
std::string ag_UUID();
} // namespace Extension

namespace Tools {
// True when the text holds any character of the SDK's set of symbols.
bool isIncludeSpecialCharact(std::string_view text);
// Every markup tag ("<...>") found in `tags` is removed, in all its
// occurrences, from `text`, which is then trimmed of white space.
std::string filtration(std::string_view text, std::string_view tags);
// The reply text without a cache tool's trailing comment, trimmed and parsed
// as JSON (a bare number or text allowed); nothing when it is no JSON.
std::optional<nlohmann::json> getResponseDictionary(std::string_view text);
// Each key, in order, replaced by its value everywhere in the running text.
std::string replacingDictionary(std::string_view text,
                                const std::vector<std::pair<std::string, std::string>>& replacements);
} // namespace Tools

} // namespace sdk
