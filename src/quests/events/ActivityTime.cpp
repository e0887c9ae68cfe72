/*
 * Turns the server's time texts into values that can be compared with the local clock and shown as
 * short labels. Parsing splits off a date when the text is long enough to hold one, and the rest
 * goes through one time-of-day reader that works in microseconds. timeOnly records which of the
 * two forms was read, and both comparison and label depend on it.
 */
#include "quests/events/ActivityTime.h"

#include "core/text/TextConv.h"
#include "core/util/high_resolution_timer.h"

#include <boost/date_time/gregorian/gregorian.hpp>

#include <charconv>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>

namespace events {

namespace {

// A decimal integer of the int range with an optional '-', the whole text
// (ASCII digits only); nothing otherwise.
std::optional<int> wholeNumber(const std::wstring& text)
{
    std::string s;
    for (wchar_t c : text) {
        // wchar_t may be signed, and a byte above 0x7F widened from a signed char comes out
        // negative, so both ends are tested before the narrowing cast.
        if (c < 0 || c > 0x7F)
            return std::nullopt;
        s += static_cast<char>(c);
    }
    int v = 0;
    const char* end = s.data() + s.size();
    const auto [at, err] = std::from_chars(s.data(), end, v, 10);
    if (s.empty() || err != std::errc() || at != end)
        return std::nullopt;
    return v;
}

// A time of day as "[-]H[:M[:S[.fraction]]]" in microseconds; each field
// a number of the int range (hours past 24 are kept), the fraction's first
// six digits. Nothing for any other text.
std::optional<std::int64_t> timeOfDay(std::wstring text)
{
    const bool negative = !text.empty() && text[0] == L'-';
    if (negative)
        text.erase(0, 1);
    std::wstring fraction;
    if (const std::size_t dot = text.find(L'.'); dot != std::wstring::npos) {
        fraction = text.substr(dot + 1);
        text.erase(dot);
        if (fraction.empty() || text.find(L':') == std::wstring::npos)
            return std::nullopt;
    }
    std::int64_t micros = 0;
    std::size_t fields = 0;
    // from may equal the size, so the empty field after a trailing colon is still visited and
    // refused, as is an empty text. The loop goes as far as a fourth field just to detect it.
    for (std::size_t from = 0; from <= text.size() && fields < 4; ++fields) {
        std::size_t to = text.find(L':', from);
        if (to == std::wstring::npos)
            to = text.size();
        const std::wstring field = text.substr(from, to - from);
        const std::optional<int> v = field.empty() || field[0] == L'-' ? std::nullopt : wholeNumber(field);
        if (!v)
            return std::nullopt;
        // Each field within the int range: the sum stays far inside 64 bits.
        static const std::int64_t unit[] = {3600000000LL, 60000000LL, 1000000LL};
        if (fields < 3)
            micros += *v * unit[fields];
        from = to + 1;
    }
    if (fields > 3)
        return std::nullopt;
    if (!fraction.empty()) {
        // Cut or padded to six digits so that the number is microseconds: "5" becomes 500000. The
        // digit test below looks at the whole fraction, so a bad seventh character is refused too.
        const std::wstring six = (fraction.size() > 6 ? fraction.substr(0, 6) : fraction) +
                                 std::wstring(fraction.size() < 6 ? 6 - fraction.size() : 0, L'0');
        const std::optional<int> v = fraction[0] == L'-' ? std::nullopt : wholeNumber(six);
        if (!v || fraction.find_first_not_of(L"0123456789") != std::wstring::npos)
            return std::nullopt;
        micros += *v;
    }
    return negative ? -micros : micros;
}

std::wstring twoDigits(long v) { return v == 0 ? L"00" : v > 9 ? std::to_wstring(v) : L"0" + std::to_wstring(v); }

} // namespace

// Ten characters or more are read as a date, less as a time alone. In "2016-05-01 10:00:00" the
// dashes stand at 4 and 7 and the space at 10, which leaves "01" for the day and "10:00:00",
// 36000000000 microseconds, for the time. out is written only after every part has been read.
bool ActivityTime::parse(const std::wstring& text, ActivityTime& out)
{
    try {
        ActivityTime t;
        std::wstring timeText = text;
        if (text.size() >= 10) {
            t.timeOnly = false;
            const std::size_t d1 = text.find(L'-');
            const std::size_t d2 = d1 == std::wstring::npos ? d1 : text.find(L'-', d1 + 1);
            if (d2 == std::wstring::npos)
                return false;
            const std::size_t sp = text.find(L' ', d2 + 1);
            const std::wstring dayText = text.substr(d2 + 1, sp == std::wstring::npos ? std::wstring::npos : sp - d2 - 1);
            const std::optional<int> y = wholeNumber(text.substr(0, d1));
            const std::optional<int> m = wholeNumber(text.substr(d1 + 1, d2 - d1 - 1));
            const std::optional<int> d = wholeNumber(dayText);
            // The ranges are tested before the casts to unsigned short, which would otherwise
            // wrap: 67552 would turn into 2016.
            if (!y || !m || !d || *y < 1400 || *y > 10000 || *m < 1 || *m > 12 || *d < 1 || *d > 31)
                return false;
            const boost::gregorian::date checked(static_cast<unsigned short>(*y), static_cast<unsigned short>(*m),
                                                 static_cast<unsigned short>(*d)); // throws for a day past the month
            t.year = checked.year();
            t.month = checked.month();
            t.day = checked.day();
            timeText = sp == std::wstring::npos ? dayText : text.substr(sp + 1);
        }
        const std::optional<std::int64_t> micros = timeOfDay(timeText);
        if (!micros)
            return false;
        t.micros = *micros;
        out = t;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// If the clock cannot be read, the result is a time-only midnight, so comparisons with it look at
// the time of day alone.
ActivityTime ActivityTime::now()
{
    ActivityTime t;
    util::WallTime wall;
    if (!util::readWallClock(wall))
        return t;
    const std::time_t secs = static_cast<std::time_t>(wall.sec);
    std::tm local{};
    localtime_r(&secs, &local);
    t.timeOnly = false;
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.micros = ((local.tm_hour * 60LL + local.tm_min) * 60LL + local.tm_sec) * 1000000LL + wall.usec;
    return t;
}

bool ActivityTime::isBefore(const ActivityTime& other) const
{
    if (timeOnly || other.timeOnly)
        return micros < other.micros;
    // tie compares from left to right, so the time decides only between equal dates.
    return std::tie(year, month, day, micros) < std::tie(other.year, other.month, other.day, other.micros);
}

std::wstring ActivityTime::toLabel() const
{
    if (timeOnly) {
        // For 9:05:00, 32700000000 microseconds give 9 hours and 545 - 60 * 9 = 5 minutes, shown
        // as "9 : 05". Seconds are dropped.
        const long hours = static_cast<long>(micros / 3600000000LL);
        const long minutes = static_cast<long>(micros / 60000000LL) - 60 * hours;
        return std::to_wstring(hours) + L" : " + twoDigits(minutes);
    }
    return std::to_wstring(month) + L" - " + twoDigits(day);
}

} // namespace events
