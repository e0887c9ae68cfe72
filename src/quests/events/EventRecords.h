// The server's records for the events panel, the activities window and the
// daily sign-in, read from their payloads with every length, count and text
// field bounded by the payload and the field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace events {

// One reward row of the level race, 48 bytes on the wire.
struct ConditionItem {
    std::int32_t current = 0; // the player's level
    std::int32_t target = 0;  // the level to reach
    std::int32_t state = 0;   // 0 not claimed, 1 claimed
    // Three rewards: kind (0 gold, 1 dollars, 2 item, 3 experience), item id, amount.
    std::int32_t reward[3][3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
};

// "全民冲级": the head (title, time, description as UTF-8 in fields of 64, 64
// and 150 bytes, the row count at 278) and the rows from 282.
struct LevelRace {
    std::string title, time, description; // UTF-8
    std::vector<ConditionItem> rows;
};
constexpr int kLevelRaceHead = 282;
constexpr int kConditionSize = 48;
// False (out untouched) for a payload too short for the head; else the rows
// that lie wholly inside the payload, at most as many as the head counts.
bool readLevelRace(const void* data, int len, LevelRace& out);

// One record of "获取所有活动", 56 bytes.
struct ActivityRecord {
    std::int32_t aid = 0;
    std::string start, end; // byte texts, each within its 24 bytes
    std::int32_t remaining = -1; // -1 unlimited
};
constexpr int kActivityRecordSize = 56;
std::vector<ActivityRecord> readActivities(const void* data, int len);

// One day of "每日签到数据", 34 bytes.
struct CheckInDay {
    std::int32_t day = 0; // 1 for the first day
    std::int32_t kind = 0; // 2 money, else an item
    std::int32_t itemId = 0;
    std::int32_t count = 0;
    std::string name; // GBK, within its 16 bytes
    bool claimed = false;
    bool available = false;
};
constexpr int kCheckInDaySize = 34;
std::vector<CheckInDay> readCheckInDays(const void* data, int len);

// A byte text field: up to its first NUL or its end.
std::string fieldText(const unsigned char* p, int size);

} // namespace events
