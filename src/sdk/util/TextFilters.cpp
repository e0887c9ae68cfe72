/*
 * Tests and cleans text for forms and replies. The character tests first decode the UTF-8 to
 * UTF-16 units or code points and answer false when that fails, while the removing and replacing
 * functions work on bytes in a copy. getResponseDictionary strips a cache comment before handing
 * the rest to parseJson.
 */
#include "sdk/util/TextFilters.h"

#include "platform/Crypto.h"
#include "sdk/util/Utf16.h"
#include "sdk/util/JsonReply.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace sdk {

namespace Extension {
namespace {

bool singleUnitEmoji(char16_t h)
{
    return (h >= 0x2100 && h <= 0x27FF) || (h >= 0x2B05 && h <= 0x2B07) || (h >= 0x2934 && h <= 0x2935) ||
           (h >= 0x3297 && h <= 0x3299) || h == 0x00A9 || h == 0x00AE || h == 0x2B1B || h == 0x2B1C ||
           h == 0x2B54 || h == 0x2B55 || h == 0x3030 || h == 0x303D;
}

} // namespace

bool containsEmoji(std::string_view text)
{
    const auto units = utf::toUtf16(text);
    if (!units)
        return false;
    const std::u16string& u = *units;
    // Looks at the start of each composed sequence: a surrogate pair is tested by code point,
    // another sequence of several units by its second unit, and a lone unit by singleUnitEmoji.
    for (const auto& seq : utf::composedSequences(u)) {
        const char16_t h = u[seq.start];
        const std::size_t n = seq.length;
        if (h >= 0xD800 && h <= 0xDBFF) {
            if (n >= 2) {
                const char16_t l = u[seq.start + 1];
                // Joins the surrogate pair: D83D DE00 gives 0x3D * 0x400 + 0x200 + 0x10000 =
                // 0x1F600, which is within the range below.
                const char32_t cp = (h - 0xD800) * 0x400 + (l - 0xDC00) + 0x10000;
                if (cp >= 0x1D000 && cp <= 0x1F77F)
                    return true;
            }
        } else if (n >= 2) {
            if (u[seq.start + 1] == 0x20E3)
                return true;
        } else if (singleUnitEmoji(h)) {
            return true;
        }
    }
    return false;
}

bool containsSpecialChar(std::string_view text) { return text.find("\u2006") != std::string_view::npos; }

std::string deleteSpecialChar(std::string_view text)
{
    static const std::string six = "\u2006";
    std::string out(text);
    // After an erase the following text has moved to the same position, so the search resumes
    // there and finds adjacent occurrences too.
    for (std::size_t at = out.find(six); at != std::string::npos; at = out.find(six, at))
        out.erase(at, six.size());
    return out;
}

std::string ag_UUID() { return platform::randomUuid(); }

} // namespace Extension

namespace Tools {

bool isIncludeSpecialCharact(std::string_view text)
{
    // Compared as code points, because different multi-byte characters can share single bytes. The
    // literal is decoded once and must be valid UTF-8, as the result is dereferenced unchecked.
    static const std::u32string set =
        *utf::toCodePoints("~￥#&*<>《》()[]{}【】^@/￡¤￥|§¨「」『』￠￢￣~@#￥&*（）——+|《》$_€-");
    const auto cps = utf::toCodePoints(text);
    if (!cps)
        return false;
    return std::any_of(cps->begin(), cps->end(), [&](char32_t c) { return set.find(c) != std::u32string::npos; });
}

std::string filtration(std::string_view text, std::string_view tags)
{
    // The tags of "<[^>]+>", found left to right without overlap.
    std::vector<std::string> found;
    for (std::size_t i = 0; i < tags.size();) {
        // "<>" is no tag, since at least one character must stand between the brackets. From
        // "<b>x</b>" the loop collects "<b>" and "</b>".
        if (tags[i] == '<' && i + 1 < tags.size() && tags[i + 1] != '>') {
            const std::size_t close = tags.find('>', i + 1);
            if (close != std::string_view::npos) {
                found.emplace_back(tags.substr(i, close - i + 1));
                i = close + 1;
                continue;
            }
        }
        ++i;
    }
    std::string out(text);
    for (const std::string& tag : found)
        for (std::size_t at = out.find(tag); at != std::string::npos; at = out.find(tag, at))
            out.erase(at, tag.size());
    return utf::trimWhitespaceAndNewlines(out);
}

std::optional<nlohmann::json> getResponseDictionary(std::string_view text)
{
    // "<!-- W3 Total Cache:([\s\S]*)-->", case-insensitive: from the first
    // opening to the last closing after it.
    static const std::string opening = "<!-- w3 total cache:";
    // Lower-cased only for searching. The change is byte for byte, so positions found here also
    // hold in the unchanged copy that is cut and parsed.
    std::string lowered(text);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string cleaned(text);
    const std::size_t start = lowered.find(opening);
    if (start != std::string::npos) {
        const std::size_t end = lowered.rfind("-->");
        // The closing mark must lie behind the whole opening; otherwise nothing is cut. The 3
        // added to end takes in "-->" itself.
        if (end != std::string::npos && end >= start + opening.size())
            cleaned.erase(start, end + 3 - start);
    }
    const std::string body = utf::trimWhitespaceAndNewlines(cleaned);
    if (!utf::isValidUtf8(body))
        return std::nullopt;
    return parseJson(body);
}

std::string replacingDictionary(std::string_view text,
                                const std::vector<std::pair<std::string, std::string>>& replacements)
{
    std::string out(text);
    for (const auto& [key, value] : replacements) {
        // An empty key matches at every position, so the loop below would never end.
        if (key.empty())
            continue;
        // Resumes behind the inserted value, so a value containing its own key is not replaced
        // again: "a" to "aa" turns "aba" into "aabaa". Later keys do see values inserted by
        // earlier ones.
        for (std::size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + value.size()))
            out.replace(at, key.size(), value);
    }
    return out;
}

} // namespace Tools

} // namespace sdk
