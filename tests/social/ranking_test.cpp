// The ranking boards: what a board reply lists and which rank it gives the
// player, and the screen driven as a player (X, tabs, visit buttons) and a
// server (board replies, the player's own values) would.
#include "FamilyFixture.h"

#include "social/rankingList.h"

#include <gtest/gtest.h>

namespace familytest {
namespace {

// Checks the ranking boards on two levels: makeBoard and readEntries called directly with made-up
// data, and the whole screen driven through the fixture. In the screen tests rank() builds the
// byte records, fnet_ delivers them under a message name, and the tests read back rows, texts and
// sent messages. Rows exist only once a board was delivered, so a test opens the screen with X,
// delivers, and then looks for a button. fnet_.sent gathers messages until it is cleared, so it is
// emptied before a step whose messages are compared.
constexpr int kKeyX = 88, kKeyEsc = 27;

// Packs one entry as a board reply carries it: 4 bytes id, 32 bytes GBK name, 4 bytes level and 4
// bytes value, 44 in all. A board is such entries joined end to end.
std::string rank(int id, const std::wstring& name, int level, int value)
{
    return le32(id) + gbk(name, 32) + le32(level) + le32(value);
}

TEST(RankingBoard, RowsAndTheOwnRank)
{
    using ranking::RankEntry;
    // The level is fixed at 1 because no case in the table looks at it.
    auto e = [](int id, const char* name, int value) { return RankEntry{id, name, 1, value}; };
    const struct {
        const char* what;
        std::vector<RankEntry> received;
        int own;
        std::vector<int> rows;
        // The 1-based place in the received list, not among the rows, with 0 for a player who is
        // not found. In the second case b has value 0 and gets no row but still holds place 2, so
        // the player is third although shown as the second row.
        int ownRank;
    } cases[] = {
        {"the player third of five", {e(1, "a", 9), e(2, "b", 8), e(42, "me", 7), e(4, "d", 6), e(5, "e", 5)}, 42,
         {1, 2, 42, 4, 5}, 3},
        {"a value of 0 is not listed but counts for the rank", {e(1, "a", 9), e(2, "b", 0), e(42, "me", 7)}, 42,
         {1, 42}, 3},
        {"not on the board", {e(1, "a", 9)}, 42, {1}, 0},
        {"an empty board", {}, 42, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ranking::Board board = ranking::makeBoard(c.received, c.own);
        std::vector<int> ids;
        for (const RankEntry& r : board.rows)
            ids.push_back(r.id);
        EXPECT_EQ(c.rows, ids);
        EXPECT_EQ(c.ownRank, board.ownRank);
    }
    EXPECT_EQ("77", ranking::makeBoard({e(77, "", 3)}, 0).rows.at(0).name) << "a nameless entry shows its id";
    // 44 bytes an entry, trailing bytes ignored; a part of one is none.
    const std::string two = rank(1, L"甲", 2, 3) + rank(4, L"乙", 5, 6) + "xyz";
    // Two entries and "xyz" make 91 bytes, which hold two whole entries of 44 and a rest of 3.
    const auto read = ranking::readEntries(two.data(), int(two.size()));
    ASSERT_EQ(2u, read.size());
    EXPECT_EQ(4, read[1].id);
    EXPECT_EQ(5, read[1].level);
    EXPECT_EQ(6, read[1].value);
    EXPECT_EQ(wideToGbk(L"乙"), read[1].name);
    // The length given decides, not the buffer: 43 is one byte short of the first entry, although
    // more bytes follow.
    EXPECT_TRUE(ranking::readEntries(two.data(), 43).empty());
}

class RankingTest : public FamilyTest {
protected:
    // The cast is unchecked, so it relies on ui_->ranking() really being a rankingList.
    rankingList& boards() { return *static_cast<rankingList*>(ui_->ranking()); }
    // The ids of the rows that are rows, and of those with a visit button.
    std::vector<int> ids(bool visit)
    {
        // rows() holds a row and its visit button as separate items under the same id; the flag
        // picks one kind, and the order of the board is kept.
        std::vector<int> out;
        for (const auto& r : boards().rows())
            if (r.visit == visit)
                out.push_back(r.id);
        return out;
    }
    // Returns null when no row with that id has a visit button. The row still owns the button, so
    // fetch it anew after each board, which replaces the rows.
    SelectButtonWithTxt* visitButton(int id)
    {
        for (const auto& r : boards().rows())
            if (r.visit && r.id == id)
                return r.button.get();
        return nullptr;
    }
    // Four entries in falling value, one for each case: another player, the player (42) in second
    // place, an entry without a name, and one of value 0.
    std::string homeBoard()
    {
        return rank(7, L"花园", 12, 88) + rank(42, L"我", 10, 25) + rank(8, L"", 8, 17) + rank(9, L"石屋", 5, 0);
    }
};

TEST_F(RankingTest, XOpensTheHomeBoardWithTheOwnRankAndVisitButtonsOnOtherRows)
{
    startInMap(42);
    fnet_.sent.clear();
    ui_->eventKey(release(kKeyX));
    ASSERT_TRUE(boards().isOpen());
    EXPECT_EQ((std::vector<std::wstring>{L"获取家园点赞排行榜"}), fnet_.sentNames());
    EXPECT_EQ(L"榜外", std::wstring(boards().rankText()->getText())) << "until the board arrives";

    fnet_.deliver(L"家园点赞排行榜", homeBoard());
    EXPECT_EQ((std::vector<int>{7, 42, 8}), ids(false)) << "the entry of value 0 is not listed";
    EXPECT_EQ((std::vector<int>{7, 8}), ids(true)) << "no visit button on the player's own row";
    EXPECT_EQ(L"2", std::wstring(boards().rankText()->getText()));
    const auto& rows = boards().rows();
    // rowTexts takes an index into rows(), where visit buttons are counted too, so the third row
    // need not be at index 2 and is searched for by id.
    std::size_t third = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].visit && rows[i].id == 8)
            third = i;
    EXPECT_EQ((std::vector<std::wstring>{L"8", L"8", L"17", L"3"}), boards().rowTexts(third))
        << "name (the id for a nameless entry), level, value, rank";

    // The server answers twice: the second board replaces the first.
    fnet_.deliver(L"家园点赞排行榜", rank(5, L"五", 1, 3));
    EXPECT_EQ((std::vector<int>{5}), ids(false));
    // The second board does not hold 42, so the rank falls back from 2 to the text for an unranked
    // player.
    EXPECT_EQ(L"榜外", std::wstring(boards().rankText()->getText()));

    // The own value: a short "个人家园点赞数" is read nowhere; the JSON values replace it.
    fnet_.deliver(L"个人家园点赞数", rank(42, L"我", 10, 25));
    EXPECT_EQ(L"25", std::wstring(boards().valueText()->getText()));
    // One byte short of an entry, and filled with 0x7f so that a value read from it by mistake
    // would not show as 25.
    fnet_.deliver(L"个人家园点赞数", std::string(43, '\x7f'));
    EXPECT_EQ(L"25", std::wstring(boards().valueText()->getText()));
    fnet_.deliverJson(L"个人家族功勋数", L"120");
    EXPECT_EQ(L"120", std::wstring(boards().valueText()->getText()));

    ui_->eventKey(release(kKeyX));
    EXPECT_FALSE(boards().isOpen());
    EXPECT_EQ(nullptr, boards().panel());
    ui_->eventKey(release(kKeyX));
    ui_->eventKey(release(kKeyEsc));
    EXPECT_FALSE(boards().isOpen()) << "Esc closes it too";
}

TEST_F(RankingTest, TabsChooseBoardsAndVisitsTakeThePlayerThere)
{
    startInMap(42);
    // The family id differs from the player id 42, so the family board below shows which of the
    // two it is compared with.
    ui_->rankingSetOwnFamilyId(3);
    ui_->eventKey(release(kKeyX));
    fnet_.deliver(L"家园点赞排行榜", homeBoard());

    // The home board's visit: the owner's home, and the screen closes.
    tap(visitButton(7));
    EXPECT_EQ((std::vector<std::wstring>{L"Home=7"}), fnet_.entered);
    EXPECT_FALSE(boards().isOpen());
    // A home the server does not know (181, code 6): the player is told.
    ASSERT_TRUE(fnet_.onMsgBack);
    // The code sits above the low 16 bits: (6 << 16) | 3 is 393219, and shifting that right by 16
    // gives 6 again.
    fnet_.onMsgBack((6 << 16) | 3);
    EXPECT_EQ(L"没有这个玩家数据", tipShown());

    ui_->eventKey(release(kKeyX));
    // Cleared after the key, because opening the screen sends a board request of its own.
    fnet_.sent.clear();
    tap(boards().tabs()[0].get());
    EXPECT_TRUE(fnet_.sent.empty()) << "the tab of the board shown sends nothing";
    tap(boards().tabs()[2].get());
    EXPECT_EQ((std::vector<std::wstring>{L"获取家族功勋排行榜"}), fnet_.sentNames());
    EXPECT_TRUE(boards().rows().empty()) << "a new board starts empty";
    fnet_.deliver(L"家族功勋排行榜", rank(12, L"Builders", 3, 300) + rank(3, L"星火", 1, 40));
    EXPECT_EQ((std::vector<int>{12}), ids(true)) << "the family boards compare with the own family";
    EXPECT_EQ(L"2", std::wstring(boards().rankText()->getText()));

    tap(visitButton(12));
    EXPECT_EQ(request(12, 0, 0), fnet_.last(L"enter_family_home"));
    EXPECT_FALSE(boards().isOpen());
}

TEST_F(RankingTest, RowsDragAndSnapBack)
{
    startInMap(42);
    ui_->eventKey(release(kKeyX));
    std::string many;
    for (int i = 0; i < 12; ++i)
        many += rank(100 + i, L"家" + std::to_wstring(i), 1, 50 - i);
    fnet_.deliver(L"家园点赞排行榜", many);
    // Twelve entries, none of value 0 and none the player's own, give a row and a visit button
    // each: 12 * 2 = 24.
    ASSERT_EQ(24u, boards().rows().size());
    const int top = boards().rows().front().button->getRect().y1;
    const Rect2D area = boards().listArea()->getAbsoluteRect();
    const int x = area.x1 + 100, y = area.y1 + 200;
    // The same event serves for touching and for moving: a second press at another height drags
    // the rows.
    auto press = [&](int py) { ui_->eventTouch(touch(x, py, xEvent::TOUCH_PRESSED_DOWN)); };
    press(y);
    press(y - 150);
    EXPECT_EQ(top - 150, boards().rows().front().button->getRect().y1) << "the rows follow the finger";
    ui_->eventTouch(touch(x, y - 150, xEvent::TOUCH_LEFT_UP));
    EXPECT_EQ(top - 150, boards().rows().front().button->getRect().y1) << "within the list: they stay";
    press(y - 150);
    // From y - 150 to y + 100 is 250 down, so the offset goes from -150 to +100, which is past the
    // top, and the lift takes it back to 0.
    press(y + 100);
    ui_->eventTouch(touch(x, y + 100, xEvent::TOUCH_LEFT_UP));
    EXPECT_EQ(top, boards().rows().front().button->getRect().y1) << "pulled below the top: back to it";
}

} // namespace
} // namespace familytest
