// An activity's start or end as the server writes it: a daily time of day
// ("20:30:00") or a date with a time ("2016-05-01 10:00:00"), compared with
// the local clock to say whether the activity has started or ended.
#pragma once

#include <cstdint>
#include <string>

namespace events {

struct ActivityTime {
    // 0 until a date is parsed; a valid Gregorian day once it is.
    int year = 0, month = 0, day = 0;
    bool timeOnly = true;
    std::int64_t micros = 0; // the time of day (may be negative or past 24 h)

    // Reads `text` (at most 24 bytes as sent); false, with `out` untouched,
    // when a field is not a number or the date is not a real day.
    static bool parse(const std::wstring& text, ActivityTime& out);
    // The local date and time of the program's time of day (util::readWallClock).
    static ActivityTime now();

    // Either side time-only: the times alone; else date, then time.
    bool isBefore(const ActivityTime& other) const;
    bool isNotBefore(const ActivityTime& other) const { return !isBefore(other); }
    // "9 : 05" for a daily time, "5 - 01" (month - day) for a dated one.
    std::wstring toLabel() const;
};

} // namespace events
