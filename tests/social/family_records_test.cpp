// The family records as the server sends them: their layouts, the lists'
// record counts from the payload length (and the first id -1 of an empty
// list), the orders the screen keeps, the GBK fields read within their size
// and written with their terminator, and the 13-byte request.
#include "social/FamilyRecords.h"

#include "core/text/TextConv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace family;

// Copies the integer's bytes as they lie in memory, which is the wire order on a little-endian
// machine. A value of -1 becomes four FF bytes, which is how the empty-list mark is built below.
std::string le32(std::int32_t v)
{
    std::string s(4, '\0');
    std::memcpy(&s[0], &v, 4);
    return s;
}

// Cuts or zero-fills to exactly the given size. The cut counts bytes, so a text as long as the
// field or longer leaves no terminator; gbkFieldBytes, tested further down, has to keep one.
std::string field(const std::string& gbk, std::size_t size)
{
    std::string s = gbk.substr(0, size);
    s.resize(size, '\0');
    return s;
}

// One member or applicant record: 4 + 32 + 4 + 1 + 4 = 45 bytes. The single offline byte puts the
// post at offset 41, so no padding may creep in between the fields.
std::string member(std::int32_t id, const std::string& name, std::int32_t level, std::uint8_t offline,
                   std::int32_t post)
{
    return le32(id) + field(wideToGbk(utf8ToWide(name)), 32) + le32(level) + std::string(1, char(offline)) +
           le32(post);
}

// One entry of the list of all families: 4 + 32 + 4 + 4 + 128 = 172 bytes. The partial records
// below are one byte less, 171.
std::string listEntry(std::int32_t id, const std::string& name, std::int32_t count, std::int32_t max,
                      const std::string& notice)
{
    return le32(id) + field(wideToGbk(utf8ToWide(name)), 32) + le32(count) + le32(max) +
           field(wideToGbk(utf8ToWide(notice)), 128);
}

// The size is the sum of the fields in wire order: 4 + 32 + 4 + 4 + 4 + 128 + 4 = 180. Each field
// gets its own check, so two swapped fields would show.
TEST(FamilyRecords, TheOwnFamilyIs180BytesAndAShorterReplyIsNotRead)
{
    const std::string bytes = le32(7) + field(wideToGbk(L"青山会"), 32) + le32(3) + le32(50) + le32(501) +
                              field(wideToGbk(L"欢迎"), 128) + le32(3);
    ASSERT_EQ(180u, bytes.size());
    FamilyInfo info;
    ASSERT_TRUE(readInfo(bytes.data(), 180, info));
    EXPECT_EQ(7, info.id);
    EXPECT_EQ(L"青山会", gbkToWide(info.name));
    EXPECT_EQ(3, info.memberCount);
    EXPECT_EQ(50, info.memberMax);
    EXPECT_EQ(501, info.leaderId);
    EXPECT_EQ(L"欢迎", gbkToWide(info.notice));
    EXPECT_EQ(3, info.territory);

    FamilyInfo untouched;
    // A mark that is not a default value: a refused read must leave the caller's record as it was,
    // so 99 has to survive both calls below.
    untouched.id = 99;
    EXPECT_FALSE(readInfo(bytes.data(), 179, untouched));
    EXPECT_FALSE(readInfo(nullptr, 0, untouched));
    EXPECT_EQ(99, untouched.id);
}

TEST(FamilyRecords, ListsCountWholeRecordsAndTheFirstIdMinusOneMeansNone)
{
    struct Case {
        std::string payload;
        std::size_t families;
    };
    const std::string a = listEntry(3, "星火", 2, 50, "每晚八点");
    const std::string b = listEntry(12, "Builders", 1, 80, "castles");
    // The expected count is the payload length divided by 172, rounded down: 344 gives 2, 515
    // still gives 2, 171 gives 0. A first id of -1 empties the whole list, even when a complete
    // record follows it.
    const Case cases[] = {
        {a + b, 2},
        {a + b + std::string(171, 'x'), 2}, // a partial trailing record is ignored
        {a.substr(0, 171), 0},
        {listEntry(-1, "", 0, 0, ""), 0},
        {listEntry(-1, "", 0, 0, "") + a, 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.families, readFamilies(c.payload.data(), int(c.payload.size())).size()) << c.payload.size();

    // The joined payload is a temporary that is gone after this statement, so the checks below
    // also need entries that hold their own copy of the texts.
    const auto list = readFamilies((a + b).data(), int(a.size() + b.size()));
    EXPECT_EQ(12, list[1].id);
    EXPECT_EQ("Builders", list[1].name);
    EXPECT_EQ(80, list[1].memberMax);
    EXPECT_EQ("castles", list[1].notice);

    // Members and applicants: 45 bytes each, with the same empty-list rule.
    const std::string m = member(501, "山主", 30, 0, 0) + member(502, "石头", 21, 1, 1);
    ASSERT_EQ(90u, m.size());
    const auto members = readMembers(m.data(), int(m.size()) + 0);
    ASSERT_EQ(2u, members.size());
    EXPECT_EQ(502, members[1].playerId);
    EXPECT_EQ(L"石头", gbkToWide(members[1].name));
    EXPECT_EQ(21, members[1].level);
    EXPECT_TRUE(members[1].offline);
    EXPECT_EQ(Elder, members[1].post);
    EXPECT_TRUE(readMembers(member(-1, "", 0, 0, 0).data(), 45).empty());
    // 89 bytes are one whole record of 45 and 44 bytes of a second one, which must not be read.
    EXPECT_EQ(1u, readMembers(m.data(), 89).size());

    // The other lists: merits 48, goods 16, expansion items 8, tasks 36, donations 17, events 128.
    EXPECT_EQ(2u, readMerits(std::string(96 + 47, '\0').data(), 96 + 47).size());
    // The lengths mix whole and partial records: 50 = 3 * 16 + 2, 23 = 2 * 8 + 7, 71 = 36 + 35 and
    // 255 = 128 + 127, while 34 = 2 * 17 leaves nothing over. Zero bytes make a first id of 0,
    // which is not the empty mark of -1, so these records count.
    EXPECT_EQ(3u, readGoods(std::string(50, '\0').data(), 50).size());
    EXPECT_EQ(2u, readExpandItems(std::string(23, '\0').data(), 23).size());
    EXPECT_EQ(1u, readTasks(std::string(71, '\0').data(), 71).size());
    EXPECT_EQ(2u, readDonations(std::string(34, '\0').data(), 34).size());
    EXPECT_EQ(1u, readEvents(std::string(255, 'e').data(), 255).size());
}

TEST(FamilyRecords, NamesAreReadWithinTheirFieldWithoutATerminator)
{
    // A name field of 32 bytes with no zero byte: the name is the whole field,
    // not whatever follows it.
    std::string m = le32(5) + std::string(32, 'N') + le32(7) + std::string(1, '\0') + le32(2);
    // The level 7 follows the name directly, so a read that ran on to the next zero byte would add
    // a byte of value 7 to the 32 letters.
    const auto members = readMembers(m.data(), int(m.size()));
    ASSERT_EQ(1u, members.size());
    EXPECT_EQ(std::string(32, 'N'), members[0].name);
    EXPECT_EQ(7, members[0].level);
    // An event of 128 bytes without a terminator stays 128 bytes.
    EXPECT_EQ(128u, readEvents(std::string(128, 'e').data(), 128)[0].size());
}

TEST(FamilyRecords, TypedTextsAreCutOnACharacterAndKeepTheirTerminator)
{
    struct Case {
        std::wstring in;
        std::size_t size;
        std::size_t used;
    };
    // One byte of the field is kept for the terminator and a two-byte character is never split.
    // Sixteen such characters need 32 bytes, 31 are free, so 15 remain and use 30. With a one-byte
    // letter in front, 1 + 15 * 2 = 31 fits exactly.
    const Case cases[] = {
        {L"青山会", 32, 6},
        {std::wstring(16, L'名'), 32, 30}, // 32 bytes: one character goes so a zero byte fits
        {L"a" + std::wstring(16, L'名'), 32, 31},
        {std::wstring(40, L'x'), 32, 31},
        {L"", 32, 0},
        {std::wstring(64, L'告'), 128, 126}, // 64 characters of a notice: 128 bytes do not fit
        {std::wstring(64, L'n'), 128, 64},
    };
    for (const Case& c : cases) {
        const std::string f = gbkFieldBytes(c.in, c.size);
        ASSERT_EQ(c.size, f.size());
        // strlen stops at the first zero byte, so this checks the length of the text and that a
        // terminator lies inside the field.
        EXPECT_EQ(c.used, std::strlen(f.c_str())) << c.in.size();
        EXPECT_EQ(std::string(c.size - c.used, '\0'), f.substr(c.used)) << "zero-filled";
    }
}

TEST(FamilyRecords, TheRequestIsThirteenLittleEndianBytes)
{
    const std::string b = FamilyRequest{0x01020304, -2, 1}.bytes();
    ASSERT_EQ(13u, b.size());
    // The length 13 has to be given, since the literal holds zero bytes and would otherwise end at
    // the first one. The two ids take bytes 0 to 7, four zero bytes follow, and the third value is
    // the last byte.
    EXPECT_EQ(std::string("\x04\x03\x02\x01\xfe\xff\xff\xff\0\0\0\0\x01", 13), b);
    EXPECT_EQ(std::string(13, '\0'), FamilyRequest{}.bytes());
}

TEST(FamilyRecords, FamiliesAndMembersKeepTheirOrders)
{
    // The larger member limit goes first and the smaller id breaks a tie: 9 leads with 80, then 3
    // comes before 7 at 50 each.
    std::vector<FamilyListEntry> families(3);
    families[0].id = 7, families[0].memberMax = 50;
    families[1].id = 3, families[1].memberMax = 50;
    families[2].id = 9, families[2].memberMax = 80;
    sortFamilies(families);
    EXPECT_EQ(9, families[0].id);
    EXPECT_EQ(3, families[1].id);
    EXPECT_EQ(7, families[2].id);

    struct M {
        int id, post, level;
        bool offline;
    };
    // The post decides first, with the lower number on top, then online before offline, then the
    // higher level. Player 5 has the highest level of post 2 but is offline, so 4 and 1 pass it;
    // player 6 has level 50 and still comes last because of post 4.
    const M in[] = {{1, 2, 10, false}, {2, 1, 5, false}, {3, 0, 1, true},
                    {4, 2, 20, false}, {5, 2, 30, true}, {6, 4, 50, false}};
    std::vector<FamilyMember> members;
    for (const M& m : in) {
        FamilyMember f;
        f.playerId = m.id;
        f.post = m.post;
        f.level = m.level;
        f.offline = m.offline;
        members.push_back(f);
    }
    sortMembers(members);
    std::vector<int> order;
    for (const auto& m : members)
        order.push_back(m.playerId);
    // An offline leader before an online elder; online members by level, then the offline one.
    EXPECT_EQ((std::vector<int>{3, 2, 4, 1, 5, 6}), order);
}

TEST(FamilyRecords, ActionButtonsFollowThePosts)
{
    struct Case {
        int mine, memberPost;
        bool self, buttons;
    };
    // The leader manages everyone else, an elder the posts below its own, and a member visitors
    // and the unknown post 7 but not temporaries. Temporaries and visitors manage nobody in these
    // cases. Being oneself overrules the posts, as the last case shows with a leader looking at a
    // record of its own that says member.
    const Case cases[] = {
        {Leader, Elder, false, true},      {Leader, Visitor, false, true}, {Leader, Leader, true, false},
        {Elder, Elder, false, false},      {Elder, Member, false, true},   {Elder, Temporary, false, true},
        {Member, Temporary, false, false}, {Member, Visitor, false, true}, {Temporary, Visitor, false, false},
        {Member, 7, false, true},          {Visitor, 7, false, false},     {Elder, 7, false, true},
        {Elder, Leader, false, false},     {Leader, Member, true, false},
    };
    for (const Case& c : cases) {
        FamilyMember m;
        // 42 is the id passed to mayManage as the player's own, so 43 stands for somebody else.
        m.playerId = c.self ? 42 : 43;
        m.post = c.memberPost;
        EXPECT_EQ(c.buttons, mayManage(c.mine, 42, m)) << c.mine << " on " << c.memberPost;
    }
}

} // namespace
