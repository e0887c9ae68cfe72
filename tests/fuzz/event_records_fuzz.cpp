// libFuzzer target: the server's records of the events panel, the activities
// window and the daily sign-in, and the activity times they carry.
//
// Input: an op byte, then the payload. Op 0 reads it as "全民冲级" (head and
// rows), op 1 as "获取所有活动" (and parses each record's start and end),
// op 2 as "每日签到数据" (and converts each name from GBK), op 3 parses it
// (at most 24 bytes) as one activity time and labels it.
#include "core/text/TextConv.h"
#include "quests/events/ActivityTime.h"
#include "quests/events/EventRecords.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

std::wstring bytesAsText(const std::string& s) { return std::wstring(s.begin(), s.end()); }

void parseTime(const std::wstring& text)
{
    events::ActivityTime t;
    if (events::ActivityTime::parse(text, t))
        (void)t.toLabel();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t* p = data + 1;
    const int len = static_cast<int>(std::min<std::size_t>(size - 1, 1 << 20));
    switch (data[0] % 4) {
    case 0: {
        events::LevelRace race;
        if (events::readLevelRace(p, len, race))
            for (const std::string* s : {&race.title, &race.time, &race.description})
                (void)utf8ToWide(*s);
        break;
    }
    case 1:
        for (const events::ActivityRecord& rec : events::readActivities(p, len)) {
            parseTime(bytesAsText(rec.start));
            parseTime(bytesAsText(rec.end));
        }
        break;
    case 2:
        for (const events::CheckInDay& day : events::readCheckInDays(p, len))
            (void)gbkToWide(day.name);
        break;
    default:
        parseTime(bytesAsText(std::string(reinterpret_cast<const char*>(p), std::size_t(std::min(len, 24)))));
        break;
    }
    return 0;
}
