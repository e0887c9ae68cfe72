// The contacts screen driven as a player and a server would: key I and the
// replies build it, touches act on its rows, tabs and lists, and the lists
// that outside reports fill stay bounded.
#include "ContactsFixture.h"

#include <gtest/gtest.h>

namespace contactstest {
namespace {

constexpr int kKeyI = 73, kKeyEsc = 27;

class FriendScreen : public ContactsTest {
protected:
    // The key comes first, because the rows are drawn on an open screen and the friends are
    // forgotten while it is closed. The ASSERT ends just this helper when it fails; the calling
    // test goes on.
    void openWith(const std::string& friends)
    {
        startInMap();
        ui_->eventKey(release(kKeyI));
        ASSERT_TRUE(contacts().isOpen());
        fnet_.deliver(L"好友信息数据", friends);
    }
    // Builds n records with consecutive ids, names 友0, 友1 and so on, and levels from 10 upwards:
    // some(2, 500) gives the ids 500 and 501. The number in a name is the friend's index in the
    // list, which the page tests rely on.
    static std::string some(int n, int firstId = 100)
    {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += friendRecord(firstId + i, L"友" + std::to_wstring(i), 10 + i);
        return s;
    }
    // The name shown on each friend row, in order.
    std::vector<std::wstring> rowNames()
    {
        std::vector<std::wstring> out;
        for (I_GUIImage* row : contacts().friendRows()) {
            const auto texts = contacts().textsUnder(row);
            // The name is the first text of a row. A row without texts gives an empty name, so the
            // result still has one entry for each row.
            out.push_back(texts.empty() ? L"" : texts[0]);
        }
        return out;
    }
    // True taps the button for the next page, false the one for the previous page.
    void turn(bool next) { tap(contacts().button(next ? L"好友/翻页1.png" : L"好友/翻页2.png")); }
};

TEST_F(FriendScreen, KeyIOpensAndAsksForTheFriendsEscapeCloses)
{
    startInMap();
    const auto registered = fnet_.registered;
    // A second registration under the same name would count 2, a missing one 0.
    for (const wchar_t* name : {L"N 好友信息数据", L"N 申请好友信息", L"N 好友操作状态机"})
        EXPECT_EQ(1, std::count(registered.begin(), registered.end(), name)) << std::wstring(name);
    ui_->eventKey(release(kKeyI));
    ASSERT_TRUE(contacts().isOpen());
    EXPECT_EQ(L"获取好友信息", fnet_.sent.back().first);
    // The request has no payload; its name says everything.
    EXPECT_TRUE(fnet_.sent.back().second.empty());
    EXPECT_EQ(1, contacts().currentTab());
    // The hotbar gives way while the screen is open and has to come back on closing, which is
    // checked after Esc.
    EXPECT_FALSE(ui_->hotbar().isVisible());
    ui_->eventKey(release(kKeyEsc));
    EXPECT_FALSE(contacts().isOpen());
    EXPECT_EQ(nullptr, contacts().panel());
    EXPECT_TRUE(ui_->hotbar().isVisible());
    ui_->eventKey(release(kKeyI));
    // The same key opens and closes, so two releases in a row end with a closed screen.
    ui_->eventKey(release(kKeyI));
    EXPECT_FALSE(contacts().isOpen());
}

TEST_F(FriendScreen, SixFriendsAPageInTwoColumnsAndThePageButtons)
{
    openWith(some(7));
    ASSERT_EQ(6u, contacts().friendRows().size());
    // Column 0 holds the first three, column 1 the next three.
    const Rect2D r0 = contacts().friendRows()[0]->getRect(), r3 = contacts().friendRows()[3]->getRect();
    // The columns are 479 - 15 = 464 apart at the same height, so friend 3 starts the second
    // column level with friend 0.
    EXPECT_EQ((std::vector<int>{15, 15, 444, 121}), v(r0));
    EXPECT_EQ((std::vector<int>{479, 15, 908, 121}), v(r3));
    // The rows are 130 - 15 = 115 apart: each is 106 high and 9 pixels stay free below it.
    EXPECT_EQ(130, contacts().friendRows()[1]->getRect().y1);

    turn(true);
    EXPECT_EQ(std::vector<std::wstring>{L"友6"}, rowNames());
    EXPECT_EQ((std::vector<int>{15, 15, 444, 121}), v(contacts().friendRows()[0]->getRect()));
    turn(true);
    // pageStart is the index of the first friend shown, not a page number. The next page would
    // start at 12, past the seven friends, so it stays at 6.
    EXPECT_EQ(6, contacts().pageStart()) << "no page past the last friend";
    turn(false);
    EXPECT_EQ(6u, rowNames().size());
    EXPECT_EQ(L"友0", rowNames()[0]);
    turn(false);
    EXPECT_EQ(0, contacts().pageStart());

    // Exactly six: the next page changes nothing.
    fnet_.deliver(L"好友信息数据", some(6));
    turn(true);
    // A page starting at 6 would need a seventh friend, so the button must not lead to an empty
    // page.
    EXPECT_EQ(0, contacts().pageStart());
    EXPECT_EQ(6u, contacts().friendRows().size());
}

// A visit goes out as the map entry of the friend's home, the screen stays;
// a home the server does not know (181, code 6) is told over the screen.
TEST_F(FriendScreen, AVisitEntersTheFriendsHomeOrTellsWhyNot)
{
    openWith(friendRecord(9, L"老友", 12) + friendRecord(11, L"旧友", 8));
    // Index 1 takes the visit button of the second row, friend 11, so a handler that used the
    // first friend or the row number would show in the entry below.
    tap(contacts().button(L"添加/参观.png", 1));
    EXPECT_EQ((std::vector<std::wstring>{L"Home=11"}), fnet_.entered);
    EXPECT_TRUE(contacts().isOpen());
    // Hidden first, so that the tip found below can come from nothing but the answer.
    ui_->tipText()->setVisible(false);
    // The screen has to have installed its callback with the visit; the next line calls it
    // directly in place of the server.
    ASSERT_TRUE(fnet_.onMsgBack);
    // The code 6 lies in the upper 16 bits of the answer, so a handler that compared the whole
    // number, 393219, with 6 would miss it.
    fnet_.onMsgBack((6 << 16) | 3);
    EXPECT_EQ(L"没有这个玩家数据", tipShown());
    EXPECT_TRUE(contacts().isOpen());
}

TEST_F(FriendScreen, ARowShowsHeadLevelOnlineStateAndPlace)
{
    struct Case {
        int sex, online, place;
        std::wstring head;
        std::vector<std::wstring> texts;
    };
    // States and places by their table keys ("set.位置" + the place).
    const Case cases[] = {
        {2, 1, 0, L"女头像.png", {L"名", L"12", L"在线", L"位置世界"}},
        {1, 0, 1, L"男头像.png", {L"名", L"12", L"离线", L"位置家园"}},
        {0, 5, 4, L"男头像.png", {L"名", L"12", L"在线"}},
        {2, 0, 7, L"女头像.png", {L"名", L"12", L"离线", L"位置未知"}},
    };
    openWith("");
    for (const Case& c : cases) {
        fnet_.deliver(L"好友信息数据", friendRecord(9, L"名", 12, c.online != 0, c.sex, c.place));
        // Each reply replaces the one before, so there is one row in every round and not one more
        // each time.
        ASSERT_EQ(1u, contacts().friendRows().size());
        EXPECT_EQ(c.texts, contacts().textsUnder(contacts().friendRows()[0])) << c.place;
        ASSERT_EQ(1u, contacts().heads().size());
        EXPECT_NE(std::wstring::npos, path(contacts().heads()[0]).find(c.head)) << c.sex;
    }
    // An empty payload is a valid answer, a player without friends, and must clear the row that is
    // still shown.
    fnet_.deliver(L"好友信息数据", "");
    EXPECT_TRUE(contacts().friendRows().empty());
}

TEST_F(FriendScreen, ResultCodesBecomeTips)
{
    startInMap();
    const std::pair<std::string, std::wstring> cases[] = {
        {le32(0), L"好友满了"},           {le32(5), L"添加好友成功"},
        {le32(9), L"对方不在线"},         {le32(10), L"已经成功将申请发送给对方"},
        {le32(11), L"(none)"},            {le32(-1), L"(none)"},
        {std::string(3, '\5'), L"(none)"},
    };
    for (const auto& c : cases) {
        // Each round starts without a tip; otherwise the text of the case before would be taken
        // for the result of a code that has none. A hidden tip reads as (none).
        ui_->showTip(L"", 0, nullptr);
        ui_->tipText()->setVisible(false);
        fnet_.deliver(L"好友操作状态机", c.first);
        EXPECT_EQ(c.second, tipShown()) << c.first.size();
    }
}

TEST_F(FriendScreen, DeletingAFriendSendsTheIdAsksAgainAndReopensOnTheFriendsTab)
{
    openWith(some(2, 500));
    clearSent();
    // Index 1 is the delete button of the second row, so the id sent must be 501 and not 500.
    tap(contacts().button(L"好友/关闭.png", 1));
    // The order counts: the list is asked for after the deletion, so that the answer no longer
    // holds the friend.
    ASSERT_EQ((std::vector<std::wstring>{L"删除好友", L"获取好友信息"}), sent());
    EXPECT_EQ(le32(501), fnet_.sent[0].second);
    EXPECT_TRUE(contacts().isOpen());
    EXPECT_EQ(1, contacts().currentTab());
    EXPECT_TRUE(contacts().friendRows().empty()) << "the rows come with the next reply";
}

TEST_F(FriendScreen, AnsweringARequestSendsItDropsItAndCloses)
{
    startInMap();
    fnet_.deliver(L"申请好友信息", applyRecord(77, L"阿明") + applyRecord(78, L"小红") + applyRecord(77, L"阿明"));
    ASSERT_EQ(2u, contacts().applies().size()) << "a request told twice is listed once";
    ui_->eventKey(release(kKeyI));
    clearSent();
    // Without an index the first button is taken, which belongs to the oldest request, player 77.
    tap(contacts().button(L"好友/同意.png"));
    ASSERT_EQ(std::vector<std::wstring>{L"同意添加好友"}, sent());
    EXPECT_EQ(le32(77), fnet_.sent[0].second);
    EXPECT_FALSE(contacts().isOpen());
    ASSERT_EQ(1u, contacts().applies().size());
    // Just the answered request is dropped; 78 waits through the closing and is the one refused
    // after the screen opens again.
    EXPECT_EQ(78, contacts().applies()[0].playerId);

    ui_->eventKey(release(kKeyI));
    clearSent();
    tap(contacts().button(L"好友/拒绝.png"));
    ASSERT_EQ(std::vector<std::wstring>{L"拒绝添加好友"}, sent());
    EXPECT_EQ(le32(78), fnet_.sent[0].second);
    EXPECT_TRUE(contacts().applies().empty());
    ui_->eventKey(release(kKeyI));
    // With no requests left there is no row, so the button cannot be found.
    EXPECT_EQ(nullptr, contacts().button(L"好友/同意.png"));

    // Requests that keep coming are capped, the oldest dropped.
    std::string many;
    // Five more than the list may hold, with ids from 1000 on. Dropping the oldest five, 1000 to
    // 1004, leaves 1005 in front.
    for (int i = 0; i < int(Friend::kMaxApplies) + 5; ++i)
        many += applyRecord(1000 + i, L"x");
    fnet_.deliver(L"申请好友信息", many);
    EXPECT_EQ(Friend::kMaxApplies, contacts().applies().size());
    EXPECT_EQ(1005, contacts().applies().front().playerId);
}

TEST_F(FriendScreen, TheIdFieldTakesDigitsOnly)
{
    startInMap();
    ui_->eventKey(release(kKeyI));
    tap(contacts().tabs()[1].get());
    ASSERT_EQ(2, contacts().currentTab());
    ASSERT_NE(nullptr, contacts().idField().frame());
    struct Case {
        const wchar_t* typed;
        std::string sent; // "" none, with the tip
    };
    // The whole text must be a positive number: 12ab is refused and not read as 12, and neither 0
    // nor -5 is an id. A space in front is accepted, so the last case sends 42.
    for (const Case& c : {Case{L"abc", ""}, Case{L"", ""}, Case{L"12ab", ""}, Case{L"0", ""}, Case{L"-5", ""},
                          Case{L"5678", le32(5678)}, Case{L" 42", le32(42)}}) {
        // The outbox and the tip are reset in each round, since the page stays open and the same
        // field is used for all cases.
        clearSent();
        ui_->tipText()->setVisible(false);
        contacts().idField().frame()->setPreText(c.typed);
        tap(contacts().button(L"添加/添加1.png"));
        if (c.sent.empty()) {
            EXPECT_TRUE(sent().empty()) << std::string(wideToUtf8(c.typed));
            EXPECT_EQ(L"输入ID不存在", tipShown());
        } else {
            ASSERT_EQ(std::vector<std::wstring>{L"申请添加好友"}, sent());
            EXPECT_EQ(c.sent, fnet_.sent[0].second);
        }
        EXPECT_TRUE(contacts().isOpen());
    }
}

TEST_F(FriendScreen, NearbyPlayersAreListedOnceWithoutFriendsAndCanBeAsked)
{
    openWith(friendRecord(5, L"老友", 3));
    ui_->addNearbyPlayer(5, L"老友", 3); // a friend while the list is known
    ui_->addNearbyPlayer(7, L"路人", 8);
    ui_->addNearbyPlayer(7, L"路人", 8);
    ui_->addNearbyPlayer(9, L"旅人", 4);
    // Of the four reports two remain: 5 is already a friend and the second report of 7 is a
    // repeat.
    ASSERT_EQ(2u, contacts().nearbyPlayers().size());
    EXPECT_EQ(7, contacts().nearbyPlayers()[0].playerId);

    tap(contacts().tabs()[1].get());
    ASSERT_NE(nullptr, contacts().nearbyList());
    ui_->addNearbyPlayer(11, L"后来", 1); // shown when the tab is drawn again
    // The tab was drawn with two players, so the buttons have the indexes 0 and 1. Player 11 is
    // stored but has no row yet.
    EXPECT_EQ(nullptr, contacts().button(L"添加/添加好友.png", 2));
    clearSent();
    tap(contacts().button(L"添加/添加好友.png", 1));
    ASSERT_EQ((std::vector<std::wstring>{L"申请添加好友", L"获取好友信息"}), sent());
    // Index 1 is the second player listed, 9, as friend 5 never took a place.
    EXPECT_EQ(le32(9), fnet_.sent[0].second);
    EXPECT_TRUE(contacts().isOpen());
    EXPECT_EQ(1, contacts().currentTab());
    // The player who was asked leaves the list, so 7 and 11 remain and 11 moves up to index 1.
    ASSERT_EQ(2u, contacts().nearbyPlayers().size());
    EXPECT_EQ(11, contacts().nearbyPlayers()[1].playerId);

    // With false the id names the one player to remove; with true, as at the end of this test, the
    // whole list is emptied and the id does not matter.
    ui_->removeNearbyPlayer(7, false);
    EXPECT_EQ(1u, contacts().nearbyPlayers().size());
    // More new players than the list may hold, on top of the one still in it, so the limit has to
    // act several times.
    for (int i = 0; i < int(Friend::kMaxNearby) + 3; ++i)
        ui_->addNearbyPlayer(100 + i, L"p", 1);
    EXPECT_EQ(Friend::kMaxNearby, contacts().nearbyPlayers().size());
    ui_->removeNearbyPlayer(0, true);
    EXPECT_TRUE(contacts().nearbyPlayers().empty());
}

TEST_F(FriendScreen, ALiftAfterADragOfMoreThanTenPixelsFiresNoButton)
{
    startInMap();
    fnet_.deliver(L"申请好友信息", applyRecord(77, L"阿明"));
    ui_->eventKey(release(kKeyI));
    const Rect2D accept = abs(contacts().button(L"好友/同意.png"));
    const int x = midX(accept), y = midY(accept);

    clearSent();
    // The drag starts 20 pixels above the button and ends on its middle, so the lift lands where
    // it would normally press. The distance travelled has to decide, not the place of the lift.
    drag(x, y - 20, y);
    EXPECT_TRUE(sent().empty()) << "a 20-pixel drag keeps the buttons still";
    // A value of 0 means that no drag is under way, so the next touch starts fresh.
    EXPECT_EQ(0, contacts().dragLastY());
    EXPECT_EQ(0, contacts().applyList()->getRect().y1) << "snapped back";
    // Five pixels stay within the limit of ten, so the slight slip of a finger still counts as a
    // tap.
    drag(x, y - 5, y);
    EXPECT_EQ(std::vector<std::wstring>{L"同意添加好友"}, sent());
}

TEST_F(FriendScreen, TheNearbyListSnapsToWholeRowsAndAPressOutsideStartsAnew)
{
    startInMap();
    for (int i = 0; i < 10; ++i)
        ui_->addNearbyPlayer(200 + i, L"p", 1);
    ui_->eventKey(release(kKeyI));
    tap(contacts().tabs()[1].get());
    I_GUIImage* list = contacts().nearbyList();
    ASSERT_NE(nullptr, list);
    const Rect2D before = list->getRect();
    const Rect2D a = list->getAbsoluteRect();
    // The distance from one row to the next, 63 pixels, in which the list's position is checked
    // below.
    const int step = 5 + 58;

    drag(a.x1 + 10, a.y1 + 300, a.y1 + 100); // up by 200
    // 200 pixels are a little more than three rows, since 3 * 63 = 189, so the list rests at -189
    // and no row is left cut at the top.
    EXPECT_EQ(-3 * step, list->getRect().y1);
    // Scrolling moves the list without changing its height.
    EXPECT_EQ(before.y2 - before.y1, list->getRect().y2 - list->getRect().y1);
    // From -189 a pull of 300 would end at 111 and leave a gap above the first row, so the
    // position is held at 0.
    drag(a.x1 + 10, a.y1 + 50, a.y1 + 350); // down past the top
    EXPECT_EQ(0, list->getRect().y1) << "never below its first position";

    // A press outside forgets where the last one was.
    ui_->eventTouch(touch(a.x1 + 10, a.y1 + 60, xEvent::TOUCH_PRESSED_DOWN));
    EXPECT_NE(0, contacts().dragLastY());
    ui_->eventTouch(touch(a.x1 + 10, a.y1 - 100, xEvent::TOUCH_MOVED)); // above the list
    EXPECT_EQ(0, contacts().dragLastY());
    ui_->eventTouch(touch(a.x1 + 10, a.y1 + 200, xEvent::TOUCH_MOVED));
    EXPECT_EQ(0, list->getRect().y1) << "the first press back inside only starts a drag";
    ui_->eventTouch(touch(a.x1 + 10, a.y1 + 200, xEvent::TOUCH_LEFT_UP));
}

TEST_F(FriendScreen, AShorterListThanThePageShownShowsTheLastPageWithFriends)
{
    openWith(some(8));
    turn(true);
    // Eight friends: the second page starts at index 6 and shows two of them.
    ASSERT_EQ(6, contacts().pageStart());
    fnet_.deliver(L"好友信息数据", some(5));
    // With five friends nothing is left at index 6, so the page falls back to 0 instead of showing
    // an empty one.
    EXPECT_EQ(0, contacts().pageStart());
    EXPECT_EQ(5u, contacts().friendRows().size());
    ui_->eventKey(release(kKeyI));
    EXPECT_FALSE(contacts().isOpen());
    // The list is asked for again at the next opening, so nothing old is kept in between.
    EXPECT_TRUE(contacts().friends().empty()) << "forgotten while closed";
}

} // namespace
} // namespace contactstest
