/*
 * Turns clock values, heights and texts into game values, with each function working from its
 * arguments alone. The clock goes through one sine curve and a clamp to become a light level,
 * which the darkness formula then takes as its input. The text checks answer false for input they
 * refuse.
 */
#include "game/WorldRules.h"

#include "core/text/TextConv.h"
#include "net/GbkCut.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <cwctype>

namespace worldrules {

namespace {

// The float pi widened to double: the day curve has always used this value.
constexpr double kPi = 3.1415927410125732;

bool hostChar(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'.' ||
           c == L'-';
}

int clampLevel(double v)
{
    const double t = std::trunc(v);
    return static_cast<int>(std::min(100.0, std::max(0.0, t)));
}

} // namespace

// The curve peaks at hour 12 and is 0 up to hour 4 and from hour 20. Hour 6 gives 0.7071 * 300 -
// 150 = 62.13, cut to 62.
int dayLevelAtHour(double h) { return clampLevel(std::sin((h * kPi) / 24.0) * 300.0 - 150.0); }

int serverTimeLevel(int t) { return dayLevelAtHour(t / 3.0); }

// Level 55 gives 40.5, cut to 40; level 6 gives 84 and is held at 80.
int chunkDarkness(int level)
{
    const int c = static_cast<int>(static_cast<float>(100 - level) * 0.9f);
    return std::min(80, std::max(0, c));
}

int fallDamage(int fall, int currentHp, int maxHp)
{
    // A bound belongs to the band above it and fractions are dropped: with 95 maximum HP, a fall
    // of 600 costs 28.
    if (fall < 500)
        return 0;
    if (fall < 600)
        return static_cast<int>(maxHp * 0.1);
    if (fall < 700)
        return static_cast<int>(maxHp * 0.3);
    if (fall < 800)
        return static_cast<int>(maxHp * 0.6);
    // From this height a healthy player is left at 1 HP and a weak one dies.
    return currentHp < 50 ? maxHp : currentHp - 1;
}

void roleNameField(const std::wstring& name, char (&field)[72])
{
    std::memset(field, 0, sizeof field);
    const std::string gbk = wideToGbk(name);
    // One byte is held back, so the zero left by the memset ends even a full field.
    const std::size_t n = gbkCutLength(gbk.data(), gbk.size(), sizeof field - 1);
    std::memcpy(field, gbk.data(), n);
}

bool isHttpsLink(const std::wstring& link)
{
    static const std::wstring scheme = L"https://";
    if (link.size() <= scheme.size())
        return false;
    for (std::size_t i = 0; i < scheme.size(); ++i)
        if (static_cast<wchar_t>(std::towlower(static_cast<wint_t>(link[i]))) != scheme[i])
            return false;
    for (wchar_t c : link)
        if (c <= L' ' || c == 0x7f || std::iswspace(c))
            return false;
    // The host: letters, digits, dots and dashes, up to a port, a path, a query or the end.
    std::size_t i = scheme.size();
    const std::size_t hostStart = i;
    while (i < link.size() && hostChar(link[i]))
        ++i;
    if (i == hostStart || link[hostStart] == L'.' || link[hostStart] == L'-')
        return false;
    // A host scan that stops at any other character, such as '@' or '_', refuses the link.
    return i == link.size() || link[i] == L'/' || link[i] == L':' || link[i] == L'?' || link[i] == L'#';
}

bool readInt(const wchar_t* text, int& out)
{
    if (!text || !*text)
        return false;
    const wchar_t* s = text;
    const bool negative = *s == L'-';
    if (*s == L'-' || *s == L'+')
        ++s;
    if (!*s)
        return false;
    long long v = 0;
    for (; *s; ++s) {
        if (*s < L'0' || *s > L'9')
            return false;
        v = v * 10 + (*s - L'0');
        // Stops long before v can overflow, yet lets 2147483648 through, which fits an int only
        // with a minus sign; the range check below settles that.
        if (v > 2147483648LL)
            return false;
    }
    v = negative ? -v : v;
    if (v < INT_MIN || v > INT_MAX)
        return false;
    // out is written on success alone, so a caller's default survives bad text.
    out = static_cast<int>(v);
    return true;
}

} // namespace worldrules
