/*
 * Decodes fixed-layout byte payloads into plain records. The readers step through the payload by
 * record size and take only records that fit whole, reading integers through WireReader and texts
 * through fieldText. Results are copies, so the payload is not needed afterwards.
 */
#include "quests/events/EventRecords.h"

#include "net/WireReader.h"

#include <algorithm>

namespace events {

// Stops at size when there is no NUL, so a full field is never read past its end.
std::string fieldText(const unsigned char* p, int size)
{
    int n = 0;
    while (n < size && p[n] != 0)
        ++n;
    return std::string(reinterpret_cast<const char*>(p), std::size_t(n));
}

bool readLevelRace(const void* data, int len, LevelRace& out)
{
    if (!data || len < kLevelRaceHead)
        return false;
    const auto* p = static_cast<const unsigned char*>(data);
    LevelRace race;
    race.title = fieldText(p, 64);
    race.time = fieldText(p + 64, 64);
    race.description = fieldText(p + 128, 150);
    WireReader head(p + 278, 4);
    const int counted = head.i32();
    const int whole = (len - kLevelRaceHead) / kConditionSize;
    // Takes the smaller of the stated count and the rows present: for len 400 and a count of 5,
    // (400 - 282) / 48 = 2 rows are read. A negative count gives none.
    const int n = counted < 0 ? 0 : std::min(counted, whole);
    WireReader r(p + kLevelRaceHead, n * kConditionSize);
    for (int i = 0; i < n; ++i) {
        ConditionItem row;
        row.current = r.i32();
        row.target = r.i32();
        row.state = r.i32();
        for (auto& reward : row.reward)
            for (std::int32_t& v : reward)
                v = r.i32();
        race.rows.push_back(row);
    }
    out = std::move(race);
    return true;
}

std::vector<ActivityRecord> readActivities(const void* data, int len)
{
    std::vector<ActivityRecord> out;
    if (!data || len <= 0)
        return out;
    const auto* p = static_cast<const unsigned char*>(data);
    // A trailing partial record is ignored: 130 bytes give two records and leave 18 unread.
    for (int at = 0; at + kActivityRecordSize <= len; at += kActivityRecordSize) {
        ActivityRecord rec;
        rec.aid = WireReader(p + at, 4).i32();
        rec.start = fieldText(p + at + 4, 24);
        rec.end = fieldText(p + at + 28, 24);
        rec.remaining = WireReader(p + at + 52, 4).i32();
        out.push_back(std::move(rec));
    }
    return out;
}

std::vector<CheckInDay> readCheckInDays(const void* data, int len)
{
    std::vector<CheckInDay> out;
    if (!data || len <= 0)
        return out;
    const auto* p = static_cast<const unsigned char*>(data);
    for (int at = 0; at + kCheckInDaySize <= len; at += kCheckInDaySize) {
        // Four integers fill the first 16 bytes; the name follows at 16 and the two flags at 32
        // and 33.
        WireReader r(p + at, 16);
        CheckInDay day;
        day.day = r.i32();
        day.kind = r.i32();
        day.itemId = r.i32();
        day.count = r.i32();
        day.name = fieldText(p + at + 16, 16);
        day.claimed = p[at + 32] != 0;
        day.available = p[at + 33] != 0;
        out.push_back(std::move(day));
    }
    return out;
}

} // namespace events
