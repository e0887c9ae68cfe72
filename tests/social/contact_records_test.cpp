// The friend and team records read from their wire layouts: unaligned
// fields, names held within their fields, lists as long as the payload
// holds, whole records or nothing; the team order and the typed player id.
#include "social/ContactRecords.h"

#include "core/text/TextConv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace contacts;

// Copies the integer's own bytes in memory, so the record comes out little-endian only on a
// little-endian host. Negative ids such as -1 become their two's complement bytes.
std::string le32(std::int32_t v)
{
    std::string s(4, '\0');
    std::memcpy(&s[0], &v, 4);
    return s;
}

// Cuts or zero-pads to exactly the given size, which keeps every later field at its offset. Text
// that fills the size gets no terminator.
std::string field(const std::string& bytes, std::size_t size)
{
    std::string s = bytes.substr(0, size);
    s.resize(size, '\0');
    return s;
}

// The size counts encoded GBK bytes, not characters, so a cut could split a two-byte character.
std::string gbk(const std::wstring& text, std::size_t size) { return field(wideToGbk(text), size); }

// The one-byte flag comes first, so the integers start at offsets 1, 5, 9 and 13 and the name at
// 17. The name must already be 32 bytes, since nothing pads it here: 1 + 16 + 32 = 49.
std::string friendBytes(unsigned char online, int id, int sex, int level, int place, const std::string& name32)
{
    return std::string(1, char(online)) + le32(id) + le32(sex) + le32(level) + le32(place) + name32;
}

std::string slot(int id, const std::wstring& name) { return le32(id) + gbk(name, 32); }

// Builds 12 header bytes and five 36-byte slots, 192 in all. More than five members would make the
// record longer than that.
std::string team(int leader, std::initializer_list<std::pair<int, std::wstring>> members)
{
    std::string s = le32(leader) + le32(77) + le32(88);
    int n = 0;
    for (const auto& m : members) {
        s += slot(m.first, m.second);
        ++n;
    }
    // Goes on from the count the loop above reached, filling the unused slots with id -1, which
    // marks a slot as empty.
    for (; n < 5; ++n)
        s += slot(-1, L"");
    return s;
}

TEST(ContactRecords, FriendInfoReadsItsUnalignedFieldsAndListsAsManyAsFit)
{
    // The flag is 3 rather than 1 because a non-zero byte must read as online. The id has four
    // different bytes, so a shifted or swapped read shows up.
    const std::string one = friendBytes(3, 0x01020304, 2, 0x7fffffff, -5, gbk(L"小红", 32));
    ASSERT_EQ(49u, one.size());
    const std::string two = friendBytes(0, 9, 1, 1, 4, field("abc", 32));
    struct Case {
        std::string payload;
        std::size_t count;
    };
    // The third payload is 97 bytes, one short of two records, and must still give the first one.
    for (const Case& c : {Case{one, 1}, Case{one + two, 2}, Case{one + two.substr(0, 48), 1}, Case{"", 0},
                          Case{one.substr(0, 48), 0}}) {
        const auto list = readFriends(c.payload.data(), int(c.payload.size()));
        ASSERT_EQ(c.count, list.size()) << c.payload.size() << " bytes";
    }
    const std::string both = one + two;
    const auto list = readFriends(both.data(), int(both.size()));
    EXPECT_TRUE(list[0].online);
    EXPECT_EQ(0x01020304, list[0].playerId);
    EXPECT_EQ(2, list[0].sex);
    EXPECT_EQ(0x7fffffff, list[0].level);
    EXPECT_EQ(-5, list[0].place);
    EXPECT_EQ(L"小红", gbkToWide(list[0].name));
    EXPECT_FALSE(list[1].online);
    EXPECT_EQ(9, list[1].playerId);
    EXPECT_EQ(4, list[1].place);
    EXPECT_EQ("abc", list[1].name);
    // A null payload gives an empty list even when the length claims a whole record.
    EXPECT_EQ(0u, readFriends(nullptr, 49).size());
}

TEST(ContactRecords, NamesStayWithinTheirFields)
{
    // A name filling its whole field without a terminator ends at the field.
    const std::string full(32, 'x');
    // A second record follows directly, so a read running past the full name would pick up its
    // bytes and fail the comparison.
    const std::string f = friendBytes(1, 1, 1, 1, 0, full) + friendBytes(1, 2, 1, 1, 0, field("next", 32));
    EXPECT_EQ(full, readFriends(f.data(), int(f.size()))[0].name);
    const std::string a = le32(5) + full + le32(6) + field("b", 32);
    const auto applies = readApplies(a.data(), int(a.size()));
    ASSERT_EQ(2u, applies.size());
    EXPECT_EQ(full, applies[0].name);
    EXPECT_EQ(6, applies[1].playerId);
    // A request takes 4 + 32 = 36 bytes, so 35 hold none.
    EXPECT_EQ(0u, readApplies(a.data(), 35).size());
}

TEST(ContactRecords, TeamDataSlotsLeaderAndCount)
{
    // The empty slot sits between members on purpose: it isn't counted despite its name, and the
    // member after it keeps index 3.
    const std::string t = team(8, {{3, L"甲"}, {8, L"队长"}, {-1, L"空"}, {4, L"乙"}});
    ASSERT_EQ(192u, t.size());
    TeamData data;
    ASSERT_TRUE(readTeam(t.data(), int(t.size()), data));
    EXPECT_EQ(8, data.leaderId);
    EXPECT_EQ(3, data.memberCount());
    ASSERT_NE(nullptr, data.leader());
    EXPECT_EQ(L"队长", gbkToWide(data.leader()->name));
    EXPECT_EQ(4, data.members[3].playerId);
    EXPECT_EQ(-1, data.members[4].playerId);

    // No slot holds the leader; a record cut short is not read at all.
    const std::string orphan = team(99, {{3, L"甲"}});
    ASSERT_TRUE(readTeam(orphan.data(), int(orphan.size()), data));
    EXPECT_EQ(nullptr, data.leader());
    TeamData untouched;
    untouched.leaderId = 1234;
    // One byte short of 192: the read fails and must leave the caller's record as it was.
    EXPECT_FALSE(readTeam(t.data(), 191, untouched));
    EXPECT_EQ(1234, untouched.leaderId);
    // The four bytes after the second record are too few for a third and are dropped.
    EXPECT_EQ(2u, readTeams((t + orphan + "tail").data(), int(2 * 192 + 4)).size());
}

TEST(ContactRecords, TeamsWithRoomComeFirstFullerFirstThenFullTeams)
{
    // Relies on the slots of a new TeamData counting as empty; n must not exceed five.
    auto withMembers = [](int leader, int n) {
        TeamData t;
        t.leaderId = leader;
        for (int i = 0; i < n; ++i)
            t.members[i].playerId = leader * 10 + i;
        return t;
    };
    struct Case {
        std::vector<std::pair<int, int>> teams; // leader, members
        std::vector<int> order;
    };
    // In the second case team 4 (three members) precedes team 1 (one member), then full teams 2
    // and 3 keep their given order.
    for (const Case& c : {Case{{{1, 5}, {2, 2}, {3, 4}}, {3, 2, 1}}, Case{{{1, 1}, {2, 5}, {3, 5}, {4, 3}}, {4, 1, 2, 3}},
                          Case{{{1, 0}, {2, 1}}, {2, 1}}, Case{{}, {}}}) {
        std::vector<TeamData> teams;
        for (const auto& t : c.teams)
            teams.push_back(withMembers(t.first, t.second));
        sortTeams(teams);
        std::vector<int> order;
        for (const TeamData& t : teams)
            order.push_back(t.leaderId);
        EXPECT_EQ(c.order, order);
    }
}

TEST(ContactRecords, ATypedIdIsDigitsOnly)
{
    struct Case {
        const wchar_t* text;
        std::int32_t id;
    };
    // Outer spaces are accepted, but signs, full-width digits and values above 2147483647 give 0.
    // A typed "0" therefore looks the same as a rejected text.
    for (const Case& c : {Case{L"5678", 5678}, Case{L" 42 ", 42}, Case{L"12ab", 0}, Case{L"abc", 0}, Case{L"", 0},
                          Case{L"0", 0}, Case{L"-3", 0}, Case{L"+7", 0}, Case{L"2147483647", 2147483647},
                          Case{L"2147483648", 0}, Case{L"99999999999999999999", 0}, Case{L"１２", 0}})
        EXPECT_EQ(c.id, parsePlayerId(c.text)) << std::string(wideToUtf8(c.text));
}

TEST(ContactRecords, PlacesAndResultKeys)
{
    EXPECT_EQ(L"世界", placeText(0));
    EXPECT_EQ(L"家族", placeText(3));
    // Place 4 has an empty text, unlike values outside the known places, which read as unknown.
    EXPECT_EQ(L"", placeText(4));
    EXPECT_EQ(L"未知", placeText(7));
    EXPECT_EQ(L"未知", placeText(-1));
    EXPECT_STREQ(L"set.好友满了", friendResultKey(0));
    EXPECT_STREQ(L"set.对方不在线", friendResultKey(9));
    EXPECT_STREQ(L"set.已经成功将申请发送给对方", friendResultKey(10));
    // Codes just outside 0 to 10 give a null key, so callers must check before using it.
    EXPECT_EQ(nullptr, friendResultKey(11));
    EXPECT_EQ(nullptr, friendResultKey(-1));
}

} // namespace
