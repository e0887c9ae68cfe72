// The server's records of the events panel, the activities window and the
// daily sign-in as they are read from their payloads, and the activity times:
// the layouts and the bounds of every length, count and text field, as tables.
#include "quests/events/ActivityTime.h"
#include "quests/events/EventRecords.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Writes the lowest byte first whatever the host's order: 300 becomes 2C 01 00 00. Going through
// an unsigned value keeps the shifts well defined for negatives, and -1 becomes four FF bytes. The
// buffer must already reach at + 4.
void putI32(Bytes& b, std::size_t at, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = static_cast<unsigned char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
}

// No terminator is written; the zeros the buffer was filled with end the text.
void putText(Bytes& b, std::size_t at, const std::string& text) { std::memcpy(b.data() + at, text.data(), text.size()); }

// A level race of `rows` whole rows (row i: current 10 + i, target 20 + i,
// state i % 2, rewards (r, 100 + r, 1000 * i + r)) that says it has `count`.
Bytes race(int count, int rows, int extra = 0)
{
    // The head is 282 bytes: texts of 64, 64 and 150, then the count at 278. A row is 48: three
    // numbers and three rewards of three numbers each. With two rows and 47 extra bytes the
    // payload is 282 + 96 + 47 = 425, one byte short of a third row.
    Bytes b(std::size_t(282 + 48 * rows + std::max(extra, 0)), 0);
    putText(b, 0, "title");
    putText(b, 64, "time");
    putText(b, 128, "description");
    putI32(b, 278, count);
    for (int i = 0; i < rows; ++i) {
        const std::size_t at = std::size_t(282 + 48 * i);
        putI32(b, at, 10 + i);
        putI32(b, at + 4, 20 + i);
        putI32(b, at + 8, i % 2);
        for (int r = 0; r < 3; ++r) {
            putI32(b, at + 12 + 12 * r, r);
            putI32(b, at + 16 + 12 * r, 100 + r);
            putI32(b, at + 20 + 12 * r, 1000 * i + r);
        }
    }
    // A negative extra cuts bytes off the end, so -1 with no rows leaves 281 bytes, one short of
    // the head.
    if (extra < 0)
        b.resize(b.size() - std::size_t(-extra));
    return b;
}

// The rows read are the smaller of the count and the whole rows that fit, with a negative count
// taken as none. A count of 9 over 378 bytes gives (378 - 282) / 48 = 2 rows.
TEST(LevelRaceRecord, RowsAreTheCountBoundedByWhatThePayloadHolds)
{
    struct Case {
        const char* what;
        int count, rows, extra;
        bool read;
        std::size_t expected;
    } cases[] = {
        {"head only, no rows", 0, 0, 0, true, 0},
        {"as many rows as counted", 3, 3, 0, true, 3},
        {"a count past the payload", 9, 2, 0, true, 2},
        {"a part row at the end", 3, 2, 47, true, 2},
        {"a negative count", -1, 2, 0, true, 0},
        {"fewer counted than sent", 1, 3, 0, true, 1},
        {"the head one byte short", 0, 0, -1, false, 0},
    };
    for (const Case& c : cases) {
        events::LevelRace out;
        // A mark left in the output beforehand, which shows whether a refused payload wrote to it.
        out.title = "kept";
        const Bytes b = race(c.count, c.rows, c.extra);
        EXPECT_EQ(c.read, events::readLevelRace(b.data(), int(b.size()), out)) << c.what;
        EXPECT_EQ(c.expected, out.rows.size()) << c.what;
        if (!c.read) {
            EXPECT_EQ("kept", out.title) << c.what << ": a refused payload changes nothing";
        }
    }
    // The length alone would be enough for the head, so this refusal comes from the null pointer.
    events::LevelRace out;
    EXPECT_FALSE(events::readLevelRace(nullptr, 400, out));
}

// The second row is the one checked, since its values are told apart more easily: it starts at
// byte 330, has state 1, and its reward amounts start at 1000 where the first row's start at 0.
TEST(LevelRaceRecord, FieldsLieAtTheirOffsets)
{
    const Bytes b = race(2, 2);
    events::LevelRace out;
    ASSERT_TRUE(events::readLevelRace(b.data(), int(b.size()), out));
    EXPECT_EQ("title", out.title);
    EXPECT_EQ("time", out.time);
    EXPECT_EQ("description", out.description);
    ASSERT_EQ(2u, out.rows.size());
    const events::ConditionItem& r = out.rows[1];
    EXPECT_EQ(11, r.current);
    EXPECT_EQ(21, r.target);
    EXPECT_EQ(1, r.state);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(k, r.reward[k][0]);
        EXPECT_EQ(100 + k, r.reward[k][1]);
        EXPECT_EQ(1000 + k, r.reward[k][2]);
    }
}

// Each text fills its field to the last byte, so no zero separates it from the next. A reader that
// looked only for a terminator would run from the title into the time; the expected lengths of 64,
// 64 and 150 rule that out.
TEST(LevelRaceRecord, UnterminatedTextsStopAtTheirFields)
{
    Bytes b = race(0, 0);
    std::memset(b.data(), 'a', 64);
    std::memset(b.data() + 64, 'b', 64);
    std::memset(b.data() + 128, 'c', 150);
    events::LevelRace out;
    ASSERT_TRUE(events::readLevelRace(b.data(), int(b.size()), out));
    EXPECT_EQ(std::string(64, 'a'), out.title);
    EXPECT_EQ(std::string(64, 'b'), out.time);
    EXPECT_EQ(std::string(150, 'c'), out.description);
}

TEST(ActivityRecord, FiftySixByteRecordsWithBoundedTimeTexts)
{
    // Two records and 30 bytes over, 142 in all, so 142 / 56 gives 2. Within a record the id is at
    // 0, the start text at 4, the end text at 28 and the remaining count at 52, each text having
    // 24 bytes.
    Bytes b(56 * 2 + 30, 0);
    putI32(b, 0, 7);
    putText(b, 4, "10:00:00");
    putText(b, 28, "22:00:00");
    putI32(b, 52, -1);
    putI32(b, 56, 8);
    // The second record begins at 56, so its start text fills bytes 60 to 83 and the end text
    // follows at once at 84. Reading past the field would join the two.
    std::memset(b.data() + 60, '1', 24); // no NUL inside its field
    putText(b, 84, "2016-05-01 10:00:00");
    putI32(b, 108, 3);
    const auto records = events::readActivities(b.data(), int(b.size()));
    ASSERT_EQ(2u, records.size()) << "the part record at the end is not read";
    EXPECT_EQ(7, records[0].aid);
    EXPECT_EQ("10:00:00", records[0].start);
    EXPECT_EQ("22:00:00", records[0].end);
    EXPECT_EQ(-1, records[0].remaining);
    EXPECT_EQ(std::string(24, '1'), records[1].start);
    EXPECT_EQ("2016-05-01 10:00:00", records[1].end);
    EXPECT_EQ(3, records[1].remaining);
    // One byte less than a record gives an empty list, not a partly filled entry.
    EXPECT_TRUE(events::readActivities(b.data(), 55).empty());
}

TEST(CheckInRecord, ThirtyFourByteDaysWithTheirFlagsAndBoundedNames)
{
    // Two days of 34 bytes and 33 over, one short of a third. A day holds four numbers, a 16-byte
    // name at 16, then the claimed flag at 32 and the available flag at 33.
    Bytes b(34 * 2 + 33, 0);
    putI32(b, 0, 3);
    putI32(b, 4, 2);
    putI32(b, 8, 6101);
    putI32(b, 12, 100);
    putText(b, 16, "\xbd\xf0\xb1\xd2"); // 金币 in GBK
    b[32] = 0;
    b[33] = 1;
    // The second day begins at 34, which is not a multiple of four, so its numbers lie unaligned
    // in the payload.
    putI32(b, 34, 4);
    // The name fills bytes 50 to 65 completely and is followed directly by a flag of 1, which
    // would be taken into the name if the length were not bounded.
    std::memset(b.data() + 50, 'n', 16);
    b[66] = 1;
    b[67] = 0;
    const auto days = events::readCheckInDays(b.data(), int(b.size()));
    ASSERT_EQ(2u, days.size());
    EXPECT_EQ(3, days[0].day);
    EXPECT_EQ(2, days[0].kind);
    EXPECT_EQ(6101, days[0].itemId);
    EXPECT_EQ(100, days[0].count);
    // The name keeps its raw GBK bytes; the record reader does no conversion.
    EXPECT_EQ("\xbd\xf0\xb1\xd2", days[0].name);
    EXPECT_FALSE(days[0].claimed);
    EXPECT_TRUE(days[0].available);
    EXPECT_EQ(std::string(16, 'n'), days[1].name) << "the name stops at its 16 bytes";
    EXPECT_TRUE(days[1].claimed);
    EXPECT_FALSE(days[1].available);
}

TEST(ActivityTimeText, ParsesDailyAndDatedTimesAndRefusesTheRest)
{
    // One row per text. For refused texts only the text and the ok column matter, the rest being
    // filler. The labels pin the format: a daily time shows hour and minutes, a dated one month
    // and day, with only the second number padded to two digits.
    struct Case {
        const wchar_t* text;
        bool ok;
        bool timeOnly;
        int year, month, day;
        long long minutes; // of the time of day
        const wchar_t* label;
    } cases[] = {
        {L"20:30:00", true, true, 0, 0, 0, 20 * 60 + 30, L"20 : 30"},
        {L"9:05", true, true, 0, 0, 0, 9 * 60 + 5, L"9 : 05"},
        {L"10:00:00", true, true, 0, 0, 0, 600, L"10 : 00"},
        {L"2016-05-01 10:00:00", true, false, 2016, 5, 1, 600, L"5 - 01"},
        {L"2016-12-25 23:59:00", true, false, 2016, 12, 25, 23 * 60 + 59, L"12 - 25"},
        {L"2024-02-29 00:00:00", true, false, 2024, 2, 29, 0, L"2 - 29"},
        {L"2016-05-01", true, false, 2016, 5, 1, 60, L"5 - 01"}, // the day text is also read as the time
        {L"2023-02-29 10:00:00", false, true, 0, 0, 0, 0, L""},                        // no such day
        {L"2016-13-01 10:00:00", false, true, 0, 0, 0, 0, L""},
        {L"1399-05-01 10:00:00", false, true, 0, 0, 0, 0, L""},
        {L"2016/05/01 10:00:00", false, true, 0, 0, 0, 0, L""},
        {L"20x6-05-01 10:00:00", false, true, 0, 0, 0, 0, L""},
        {L"ab:cd", false, true, 0, 0, 0, 0, L""},
        {L"10:zz:00", false, true, 0, 0, 0, 0, L""},
        // Every field is a number of the int range, read whole.
        {L"99999:59", true, true, 0, 0, 0, 99999LL * 60 + 59, L"99999 : 59"},
        {L"2016-05-01 2147483647:59", true, false, 2016, 5, 1, 2147483647LL * 60 + 59, L"5 - 01"},
        {L"2016-05-01 2147483648:00", false, true, 0, 0, 0, 0, L""},
        {L"2016-05-01 51712:6553500000", false, true, 0, 0, 0, 0, L""},
        {L"10::00", false, true, 0, 0, 0, 0, L""},
        {L"10:-5", false, true, 0, 0, 0, 0, L""},
        {L"1:0:0:0", false, true, 0, 0, 0, 0, L""},
        {L"", false, true, 0, 0, 0, 0, L""},
        {L"2016-05-99999999999 10:00", false, true, 0, 0, 0, 0, L""},
    };
    for (const Case& c : cases) {
        events::ActivityTime t;
        // An impossible year that must survive a refusal, showing that parse leaves its output
        // alone when it fails.
        t.year = -5; // untouched by a refused text
        EXPECT_EQ(c.ok, events::ActivityTime::parse(c.text, t)) << c.text;
        if (!c.ok) {
            EXPECT_EQ(-5, t.year) << c.text;
            // Nothing more is compared for a refused text, since its output holds no parsed time.
            continue;
        }
        EXPECT_EQ(c.timeOnly, t.timeOnly) << c.text;
        EXPECT_EQ(c.year, t.year) << c.text;
        EXPECT_EQ(c.month, t.month) << c.text;
        EXPECT_EQ(c.day, t.day) << c.text;
        // Minutes become microseconds, so 10:00 is 600 * 60000000 = 36000000000, beyond 32 bits.
        // The largest row, 2147483647 hours and 59 minutes, comes to about 7.7e18 and still fits a
        // signed 64-bit value.
        EXPECT_EQ(c.minutes * 60000000LL, t.micros) << c.text;
        EXPECT_EQ(std::wstring(c.label), t.toLabel()) << c.text;
    }
}

TEST(ActivityTimeText, ComparesByTimeAloneWhenEitherSideIsDaily)
{
    // Parses a text for the comparisons below and reports the text itself if it is refused, so a
    // typing slip in the table is not mistaken for a wrong comparison.
    auto at = [](const wchar_t* text) {
        events::ActivityTime t;
        EXPECT_TRUE(events::ActivityTime::parse(text, t)) << text;
        return t;
    };
    // A date counts only when both sides have one. The 2030 row is before 10:00 because 9:00 is
    // earlier in the day, while 23:00 on 1 May is before 01:00 on 2 May because there the dates
    // decide.
    struct Case {
        const wchar_t *a, *b;
        bool before;
    } cases[] = {
        {L"09:59:00", L"10:00:00", true},
        {L"10:00:00", L"10:00:00", false},
        {L"2016-05-01 09:00:00", L"10:00:00", true},   // daily: the date does not count
        {L"2030-01-01 09:00:00", L"10:00:00", true},
        {L"2016-05-01 23:00:00", L"2016-05-02 01:00:00", true},
        {L"2016-05-02 01:00:00", L"2016-05-01 23:00:00", false},
        {L"2016-05-01 10:00:00", L"2016-05-01 10:00:00", false},
        {L"2016-05-01 09:00:00", L"2016-05-01 10:00:00", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.before, at(c.a).isBefore(at(c.b))) << c.a << " before " << c.b;
        // The two methods must be exact opposites, so equal times are "not before" and never
        // "before".
        EXPECT_EQ(!c.before, at(c.a).isNotBefore(at(c.b))) << c.a << " not before " << c.b;
    }
}

} // namespace
