#include "quests/events/ActivityTime.h"

#include "core/text/TextConv.h"
#include "core/util/high_resolution_timer.h"

#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>

#include <ctime>
#include <stdexcept>
#include <tuple>

namespace events {

namespace {

// A decimal integer with an optional sign, the whole text; throws otherwise.
int wholeNumber(const std::wstring& s)
{
    std::size_t used = 0;
    const int v = std::stoi(s, &used, 10);
    if (used != s.size())
        throw std::invalid_argument("not a number");
    return v;
}

std::wstring twoDigits(long v) { return v == 0 ? L"00" : v > 9 ? std::to_wstring(v) : L"0" + std::to_wstring(v); }

} // namespace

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
            const int y = wholeNumber(text.substr(0, d1));
            const int m = wholeNumber(text.substr(d1 + 1, d2 - d1 - 1));
            const int d = wholeNumber(dayText);
            if (y < 1400 || y > 10000 || m < 1 || m > 12)
                return false;
            const boost::gregorian::date checked(static_cast<unsigned short>(y), static_cast<unsigned short>(m),
                                                 static_cast<unsigned short>(d)); // throws for a day past the month
            t.year = checked.year();
            t.month = checked.month();
            t.day = checked.day();
            timeText = sp == std::wstring::npos ? dayText : text.substr(sp + 1);
        }
        const boost::posix_time::time_duration dur = boost::posix_time::duration_from_string(wideToGbk(timeText));
        if (dur.is_special())
            return false;
        t.micros = dur.total_microseconds();
        out = t;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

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
    return std::tie(year, month, day, micros) < std::tie(other.year, other.month, other.day, other.micros);
}

std::wstring ActivityTime::toLabel() const
{
    if (timeOnly) {
        const long hours = static_cast<long>(micros / 3600000000LL);
        const long minutes = static_cast<long>(micros / 60000000LL) - 60 * hours;
        return std::to_wstring(hours) + L" : " + twoDigits(minutes);
    }
    return std::to_wstring(month) + L" - " + twoDigits(day);
}

} // namespace events
