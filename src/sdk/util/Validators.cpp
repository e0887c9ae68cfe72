/*
 * Checks form input by turning the UTF-8 text into UTF-16 units and testing each unit against
 * small character classes. Text that is not valid UTF-8 fails each check. Lengths are tested
 * before fixed positions are read, which keeps the indexing in range. The functions share no state
 * and can be called in any order.
 */
#include "sdk/util/Validators.h"

#include "sdk/util/Utf16.h"

#include <algorithm>

namespace sdk::Tools {
namespace {

// ASCII digits only, so full-width digits fail the checks built on this.
bool digit(char16_t c) { return c >= '0' && c <= '9'; }
bool letter(char16_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Units matched by `pred`, from `i` on, at least `min`; the new position or npos.
template <class P>
std::size_t runOf(const std::u16string& u, std::size_t i, std::size_t min, std::size_t max, P pred)
{
    // Takes as many units as match, up to max. Since npos equals no text size, a caller can
    // compare the result with the size to learn whether the run reached the end.
    std::size_t n = 0;
    while (i + n < u.size() && n < max && pred(u[i + n]))
        ++n;
    return n >= min ? i + n : std::u16string::npos;
}

} // namespace

bool validateEmail(std::string_view text)
{
    const auto units = utf::toUtf16(text);
    if (!units)
        return false;
    const std::u16string& u = *units;
    // local "@" domain "." tld, where the domain may itself hold dots: the
    // last dot that leaves a 2-4 letter tail ends the domain.
    const std::size_t at = u.find(u'@');
    // An empty local part is refused here. A second "@" fails later, because it is not a domain
    // character.
    if (at == std::u16string::npos || at == 0)
        return false;
    auto localChar = [](char16_t c) {
        return letter(c) || digit(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
    };
    if (!std::all_of(u.begin(), u.begin() + at, localChar))
        return false;
    auto domainChar = [](char16_t c) { return letter(c) || digit(c) || c == '.' || c == '-'; };
    const std::u16string rest = u.substr(at + 1);
    if (!std::all_of(rest.begin(), rest.end(), domainChar))
        return false;
    for (std::size_t tld = 2; tld <= 4; ++tld) {
        // The tail needs its dot and at least one domain character before it, so "b.co" with 4
        // units is the shortest that passes.
        if (rest.size() < tld + 2)
            break;
        // For "b.c.com", 7 units, a tail of 2 looks at index 4 and finds no dot; a tail of 3 looks
        // at index 3, finds one, and "com" is all letters.
        const std::size_t dot = rest.size() - tld - 1;
        if (rest[dot] == '.' && std::all_of(rest.begin() + dot + 1, rest.end(), letter))
            return true; // the domain part (rest before the dot) is non-empty and of domain characters
    }
    return false;
}

bool isMobile(std::string_view text)
{
    const auto units = utf::toUtf16(text);
    if (!units || units->size() != 11)
        return false;
    const std::u16string& u = *units;
    const std::u16string second = u"345789";
    // The length of 11 is settled above, so units 0 and 1 exist and exactly nine are left for the
    // digit test.
    return u[0] == '1' && second.find(u[1]) != std::u16string::npos && std::all_of(u.begin() + 2, u.end(), digit);
}

bool isVaildUserName(std::string_view text)
{
    const auto units = utf::toUtf16(text);
    if (!units || units->size() < 4 || units->size() > 30)
        return false;
    const std::u16string& u = *units;
    auto allowed = [](char16_t c) { return letter(c) || digit(c) || c == '_'; };
    // The second test refuses names that could be taken for a number: "1234" fails, "a123" and
    // "____" pass.
    return std::all_of(u.begin(), u.end(), allowed) && !std::all_of(u.begin(), u.end(), digit);
}

bool isValidIdCardNUm(std::string_view text)
{
    const auto units = utf::toUtf16(text);
    if (!units)
        return false;
    const std::u16string& u = *units;
    if (u.size() == 15)
        return std::all_of(u.begin(), u.end(), digit);
    // The last place may hold an upper-case "X"; a lower-case "x" is refused.
    if (u.size() == 18)
        return std::all_of(u.begin(), u.begin() + 17, digit) && (digit(u[17]) || u[17] == 'X');
    return false;
}

bool isValidIdCardName(std::string_view text)
{
    const auto units = utf::toUtf16(text);
    if (!units || units->empty() || units->size() > 20)
        return false;
    // Halves of surrogate pairs lie outside both ranges, so a name with a character above U+FFFF
    // fails, as does one with a blank or a dot.
    return std::all_of(units->begin(), units->end(),
                       [](char16_t c) { return letter(c) || (c >= 0x4E00 && c <= 0x9FA5); });
}

bool isChineseWord(std::string_view text)
{
    const auto units = utf::toUtf16(text);
    if (!units)
        return false;
    // One such unit anywhere is enough: "abc世" passes. The test goes by range, so kana and
    // full-width punctuation count too.
    return std::any_of(units->begin(), units->end(),
                       [](char16_t c) { return c >= 0x0800 && !(c >= 0xD800 && c <= 0xDFFF); });
}

bool isPureInt(std::string_view text)
{
    const auto units = utf::toUtf16(utf::trimWhitespaceAndNewlines(text));
    if (!units || units->empty())
        return false;
    const std::u16string& u = *units;
    std::size_t i = (u[0] == '+' || u[0] == '-') ? 1 : 0;
    // A sign alone leaves no digit for the run, which gives npos and so false.
    return runOf(u, i, 1, u.size(), digit) == u.size();
}

} // namespace sdk::Tools
