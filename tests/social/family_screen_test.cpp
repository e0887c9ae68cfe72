// The family screen driven as a player and a server would: K and the replies
// open its pages, touches act on them, and every reply handler takes only
// what its payload holds.
#include "FamilyFixture.h"

#include <gtest/gtest.h>

namespace familytest {
namespace {

constexpr int kKeyEsc = 27, kKeyW = 87;

TEST_F(FamilyTest, EveryReplyIsRegisteredOnceInOrder)
{
    startInMap();
    // The vectors are compared as a whole, so a handler that is added, dropped or moved fails
    // here. Names marked N are fed with bytes through deliver in these tests, and 功勋不足, marked J,
    // goes through deliverJson.
    const std::vector<std::wstring> expected = {
        L"N get_player_family", L"N 家族其他属性",
        L"N family_state_msg",  L"N 家族任务状态机",
        L"N 家族任务数据",      L"N 任务刷新剩余时间",
        L"N get_all_family",    L"N get_family_member",
        L"N get_apply_player",  L"N get_family_home_exp_items",
        L"N 钱币数量同步",      L"N updataFeats",
        L"N 家族所有事件",      L"N donateMg",
        L"J 家族事件",          L"N 家族所有成员功勋",
        L"N 家族商城出售物品",  L"N 家族商城更新",
        L"J 功勋不足",          L"J 购买成功",
        L"J 家族等级不足",      L"J 没有物品",
    };
    // The screen's registrations, from its first on (the UI registers replies of its own before).
    auto first = std::find(fnet_.registered.begin(), fnet_.registered.end(), expected.front());
    ASSERT_NE(fnet_.registered.end(), first);
    // The slice stops at the end of the registrations if fewer than 22 follow, so a missing
    // handler shows as a failed comparison and not as a read past the vector.
    const std::vector<std::wstring> family(first,
                                           first + std::min<std::ptrdiff_t>(22, fnet_.registered.end() - first));
    EXPECT_EQ(expected, family);
    EXPECT_EQ(1, std::count(fnet_.registered.begin(), fnet_.registered.end(), L"N get_player_family"));
}

TEST_F(FamilyTest, ResultCodesBecomeTipsAndShortRepliesAreIgnored)
{
    startInMap();
    struct Case {
        std::string payload;
        std::wstring tip;
    };
    // The codes without a text are placed after one that has a text: 16 comes right after 33, so
    // its empty tip must also take the earlier tip off the screen.
    const Case cases[] = {
        {le32(0), L"操作成功"},
        {le32(18), L"不是族长"},
        {le32(26), L"不是长老管理员"},
        {le32(28), L"无法修改职位，可能该职位已经是最高或者该职位是最低"},
        {le32(33), L"美刀不足"},
        {le32(16), L""},
        {le32(34), L""},
        {le32(-1), L""},
    };
    for (const Case& c : cases) {
        fnet_.deliver(L"family_state_msg", c.payload);
        EXPECT_EQ(c.tip, tipShown());
    }
    // With a known tip on the screen, a handler that reacted to a short payload would be seen to
    // replace it. The payloads stop just below what is needed: 3 of 4 bytes, 179 of 180, and two
    // integers of three.
    ui_->showTip(L"before", 3000, nullptr);
    fnet_.deliver(L"family_state_msg", std::string(3, '\0'));
    fnet_.deliver(L"get_player_family", std::string(179, '\0'));
    fnet_.deliver(L"家族其他属性", le32(0) + le32(5));
    EXPECT_EQ(L"before", tipShown()) << "a short reply is read nowhere";
    EXPECT_FALSE(family().isOpen());
    EXPECT_EQ(0, family().familyLevel());
    // With the third integer the reply is complete. The second one is the level and the third one
    // the merit; until now the level had stayed 0.
    fnet_.deliver(L"家族其他属性", le32(0) + le32(5) + le32(77));
    EXPECT_EQ(5, family().familyLevel());
    EXPECT_EQ(77, family().familyMerit());

    // The body is empty, so the tip is the name of the reply itself.
    fnet_.deliverJson(L"功勋不足", L"");
    EXPECT_EQ(L"功勋不足", tipShown());
}

TEST_F(FamilyTest, KWithoutAFamilyShowsTheSortedListSixRowsAtOnceAndTheRestLater)
{
    startInMap();
    fnet_.sent.clear();
    ui_->eventKey(release(kKeyK));
    EXPECT_EQ((std::vector<std::wstring>{L"获取家族其他属性", L"select_player_family"}), fnet_.sentNames());
    // A family id of 0 means that the player has none, so the screen opens and asks for the list
    // of all families instead of showing the information page.
    fnet_.deliver(L"get_player_family", info(0, L"", 0, 0, 0, L"", 0));
    EXPECT_EQ(L"select_all_family", fnet_.sentNames().back());
    EXPECT_TRUE(family().isOpen());

    std::string list;
    // The ids come unsorted and just family 9 has the limit 80. It must lead, and the others
    // follow by id, which leaves family 8 as the seventh row.
    for (int id : {7, 3, 9, 1, 5, 2, 8})
        list += entry(id, L"家族" + std::to_wstring(id), 1, id == 9 ? 80 : 50, L"公告" + std::to_wstring(id));
    fnet_.deliver(L"get_all_family", list);
    ASSERT_NE(nullptr, family().listPage());
    // Checked before any time passes: these six rows are built while the reply is handled, and the
    // seventh needs the runFor below.
    EXPECT_EQ((std::vector<int>{9, 1, 2, 3, 5, 7}), rowIds()) << "larger limit first, then smaller id";
    runFor(400);
    ASSERT_EQ((std::vector<int>{9, 1, 2, 3, 5, 7, 8}), rowIds());
    const Rect2D seventh = family().rows()[6].button->getRect();
    EXPECT_EQ(437, seventh.y1);
    EXPECT_EQ(498, seventh.y2);
    EXPECT_EQ((std::vector<std::wstring>{L"8", L"家族8", L"1/50"}), family().rowTexts(6));

    // The second half of a list whose page closed meanwhile goes nowhere.
    fnet_.deliver(L"get_all_family", list);
    ui_->eventKey(release(kKeyEsc));
    EXPECT_FALSE(family().isOpen());
    // Family 8 was still waiting when Esc closed the page. Letting the same time pass as above
    // shows that the waiting row neither comes up on a closed screen nor opens the page again.
    runFor(400);
    EXPECT_TRUE(family().rows().empty());
    EXPECT_EQ(nullptr, family().listPage());

    // An empty list: the page with no rows.
    fnet_.deliver(L"get_all_family", entry(-1, L"", 0, 0, L""));
    EXPECT_NE(nullptr, family().listPage());
    EXPECT_TRUE(family().rows().empty());
}

TEST_F(FamilyTest, VisitAndApplyNameTheRowChosenOnThisPage)
{
    startInMap();
    fnet_.deliver(L"get_all_family",
                  entry(3, L"星火", 2, 50, L"每晚八点集合") + entry(12, L"Builders", 1, 80, L"castles"));
    fnet_.sent.clear();
    // Both buttons need a chosen row. Without one they send nothing, show a tip and leave the page
    // open, so the player can still choose.
    tap(button(L"申请加入1.png"));
    tap(button(L"参观领地1.png"));
    EXPECT_TRUE(fnet_.sent.empty()) << "no row chosen yet";
    EXPECT_EQ(L"请先选择一个家族", tipShown());
    EXPECT_TRUE(family().isOpen());

    // The rows are sorted, not in the order of the reply: Builders has the limit 80 and takes row
    // 0, so row 1 is family 3.
    tap(family().rows()[1].button.get());
    EXPECT_EQ(3, family().selectedId());
    EXPECT_EQ(L"每晚八点集合", std::wstring(family().noticeText()->getText()));
    EXPECT_TRUE(family().rows()[1].button->isPressedVisible()) << "the chosen row is marked";
    tapAt(5, 5); // empty space keeps the choice
    EXPECT_EQ(3, family().selectedId());

    tap(button(L"申请加入1.png"));
    // The family id travels in the first number of the request and the other two stay 0. The visit
    // below uses the same form under another name.
    EXPECT_EQ(request(3, 0, 0), fnet_.last(L"apply_to_family"));
    EXPECT_TRUE(family().isOpen()) << "the page stays";
    tap(button(L"参观领地1.png"));
    EXPECT_EQ(request(3, 0, 0), fnet_.last(L"enter_family_home"));
    // Unlike applying, a visit closes the screen, and the id of the family visited has to outlive
    // the page.
    EXPECT_EQ(3, family().visitedFamilyId());
    EXPECT_FALSE(family().isOpen());

    // The choice belongs to the page it was made on.
    fnet_.deliver(L"get_all_family", entry(3, L"星火", 2, 50, L""));
    fnet_.sent.clear();
    // The new list holds family 3 again, so an id kept from the old page would still match a row
    // and be sent. An empty outbox shows that the choice was forgotten.
    tap(button(L"申请加入1.png"));
    EXPECT_TRUE(fnet_.sent.empty());
}

TEST_F(FamilyTest, TheFoundingDialogSendsTheNameCutToItsField)
{
    startInMap();
    fnet_.deliver(L"get_all_family", entry(-1, L"", 0, 0, L""));
    tap(button(L"创建家族1.png"));
    ASSERT_NE(nullptr, family().buildDialog());
    ASSERT_NE(nullptr, family().nameField().frame());
    // The typed name takes 1 + 20 * 2 = 41 bytes. The field has 32, of which 31 are for text, so
    // the letter and 15 characters stay: 1 + 15 * 2 = 31.
    family().nameField().frame()->setPreText((L"x" + std::wstring(20, L'名')).c_str());
    tap(button(L"创建家族/创建1.png"));
    const std::string sent = fnet_.last(L"create_family");
    ASSERT_EQ(32u, sent.size());
    EXPECT_EQ("x" + wideToGbk(std::wstring(15, L'名')) + std::string(1, '\0'), sent)
        << "31 bytes and the terminator";
    EXPECT_FALSE(family().isOpen());

    // Opened again the field is empty: an empty name leaves as 32 zero bytes.
    fnet_.deliver(L"get_all_family", entry(-1, L"", 0, 0, L""));
    tap(button(L"创建家族1.png"));
    tap(button(L"创建家族/创建1.png"));
    EXPECT_EQ(std::string(32, '\0'), fnet_.last(L"create_family"));
}

// Adds the player's own family to the fixture. The player is always 42, so a test picks its role
// through the leader id: openInfo(42) makes the player the leader, openInfo(501) leaves the role
// to the post in the member list.
class FamilyMemberTest : public FamilyTest {
protected:
    // The player (42) in family 7, whose leader is `leader`; the members of the list.
    void openInfo(int leader)
    {
        startInMap(42);
        // Level 4 and merit 120 arrive before the reply that opens the page, so they are known
        // when its texts are made.
        fnet_.deliver(L"家族其他属性", le32(0) + le32(4) + le32(120));
        fnet_.deliver(L"get_player_family", info(7, L"青山会", 4, 50, leader, L"欢迎", 3));
    }
    // One member for each post from 0 to 4 and one with the unknown post 7, with 45 and 46 out of
    // post order so that the sorting shows. Players 501 and 47 are offline, which leaves four
    // online.
    std::string members()
    {
        return member(501, L"山主", 30, true, 0) + member(42, L"我", 10, false, 1) +
               member(44, L"小溪", 12, false, 2) + member(45, L"过客", 3, false, 4) +
               member(46, L"临", 5, false, 3) + member(47, L"怪", 8, true, 7);
    }
};

TEST_F(FamilyMemberTest, TheInformationPageShowsTheFamilyAndAsksForItsMembers)
{
    openInfo(42);
    ASSERT_NE(nullptr, family().infoPage());
    // The page asks for its members by itself as soon as it opens, naming the family in the first
    // number.
    EXPECT_EQ(request(7, 0, 0), fnet_.last(L"select_family_member"));
    std::vector<std::wstring> shown;
    for (I_Text* t : family().texts())
        shown.push_back(t->getText());
    // The texts are searched in any order, so a changed layout does not fail this; a missing value
    // does.
    for (const wchar_t* want : {L": 青山会", L": 42", L": 4", L": 4/50", L": 7", L": 6*6", L": 120"})
        EXPECT_NE(shown.end(), std::find(shown.begin(), shown.end(), want)) << want;

    fnet_.deliver(L"get_family_member", members());
    // Each post occurs once, so the post alone gives this order. The reply had 45 with post 4
    // ahead of 46 with post 3.
    EXPECT_EQ((std::vector<int>{501, 42, 44, 46, 45, 47}), rowIds());
    // Counted from the records: 42, 44, 45 and 46 are online, 501 and 47 are not.
    EXPECT_EQ(L"4", std::wstring(family().onlineText()->getText()));
    EXPECT_EQ((std::vector<std::wstring>{L"怪", L"LV8", L"离线"}), family().rowTexts(5))
        << "post 7 has no post text";
    EXPECT_EQ((std::vector<std::wstring>{L"山主", L"LV30", L"族长", L"离线"}), family().rowTexts(0));
    // A second list replaces the rows; a list whose first id is -1 is empty.
    fnet_.deliver(L"get_family_member", members());
    // The same list came twice, so rows that were added instead of replaced would make twelve.
    EXPECT_EQ(6u, family().rows().size());
    fnet_.deliver(L"get_family_member", member(-1, L"", 0, false, 0));
    EXPECT_TRUE(family().rows().empty());
    EXPECT_EQ(L"0", std::wstring(family().onlineText()->getText()));
}

TEST_F(FamilyMemberTest, OnlyTheLeaderEditsTheNoticeAndItLeavesCutTo64Characters)
{
    openInfo(501);
    EXPECT_FALSE(family().noticeField().frame()->getText().empty());
    // A new reply names player 42 as the leader, so the rest of the test edits the notice in that
    // role.
    fnet_.deliver(L"get_player_family", info(7, L"青山会", 4, 50, 42, L"欢迎", 3));
    // The hundred characters are first limited to 64, which would fill all 128 bytes. The
    // terminator needs one of them and half a character may not stay, so 63 characters or 126
    // bytes leave.
    family().onTextDone(std::wstring(100, L'告').c_str());
    const std::string notice = fnet_.last(L"updata_family_notice");
    ASSERT_EQ(128u, notice.size());
    EXPECT_EQ(wideToGbk(std::wstring(63, L'告')), std::string(notice.c_str())) << "64 characters cut to 127 bytes";
    family().onTextDone(L"short");
    EXPECT_EQ("short" + std::string(123, '\0'), fnet_.last(L"updata_family_notice"));
}

TEST_F(FamilyMemberTest, TheWayHomeWaitsForTheBackBarAndAnyKeyStopsIt)
{
    openInfo(42);
    fnet_.sent.clear();
    tap(button(L"家族信息/返回家族1.png"));
    EXPECT_FALSE(family().isOpen());
    EXPECT_TRUE(fnet_.sent.empty()) << "nothing before the bar completes";
    ASSERT_TRUE(uitest::shown(ui_->hotbar().backBar()));
    xEvent::xKeyInput w;
    w.Key = kKeyW;
    // A press, while the other keys in these tests act on their release: the bar has to stop as
    // soon as a key goes down.
    w.PressedDown = true;
    ui_->eventKey(w);
    EXPECT_FALSE(uitest::shown(ui_->hotbar().backBar()));
    EXPECT_EQ(L"终止操作", tipShown());
    // Longer than the bar needs, as the second half of the test shows, so a bar that was merely
    // hidden and still running would send its request here.
    runFor(5000);
    EXPECT_TRUE(fnet_.sent.empty());

    ui_->eventKey(release(kKeyK));
    fnet_.deliver(L"get_player_family", info(7, L"青山会", 4, 50, 42, L"欢迎", 3));
    tap(button(L"家族信息/返回家族1.png"));
    // Cleared after the tap, so the requests made by opening the page again do not count below.
    fnet_.sent.clear();
    // Nothing may leave after 3900 and the request must be out after 4200, so the bar has to
    // complete between the two.
    runFor(3900);
    EXPECT_TRUE(fnet_.sent.empty());
    runFor(300);
    EXPECT_EQ((std::vector<std::wstring>{L"enter_family_home"}), fnet_.sentNames());
    EXPECT_EQ(request(7, 0, 0), fnet_.last(L"enter_family_home"));
}

TEST_F(FamilyMemberTest, TheMembersTabOffersWhatThePostAllowsAndKicksAtOnce)
{
    openInfo(501);
    tap(family().tabButtons()[1].get());
    ASSERT_NE(nullptr, family().memberPage());
    EXPECT_TRUE(family().tabButtons()[1]->getImage() != nullptr);
    fnet_.deliver(L"get_family_member", members());
    // The player's post comes from its own record in the list, where 42 has post 1. The buttons
    // below depend on it.
    EXPECT_EQ(1, family().myPost());
    // An elder: buttons on members, temporaries, visitors and post 7; none on the leader or itself.
    std::map<int, int> buttons;
    // rows() holds the member rows and their action buttons together, each with the player's id,
    // and isRow tells them apart. This counts the buttons of each player.
    for (const auto& r : family().rows())
        if (!r.isRow)
            ++buttons[r.id];
    // Players 501 and 42 are missing from the map altogether, so they have no buttons at all
    // rather than disabled ones.
    EXPECT_EQ((std::map<int, int>{{44, 4}, {45, 4}, {46, 4}, {47, 4}}), buttons);

    // Promote leaves with the row's member and asks for the list again.
    fnet_.sent.clear();
    const auto& rows = family().rows();
    // Finds the nth action button of a player, counted from 0, and returns null when there are
    // fewer. Button 1 promotes and button 3 opens the kick popup.
    auto actionOf = [&](int id, int nth) -> SelectButtonWithTxt* {
        int seen = 0;
        for (const auto& r : rows)
            if (!r.isRow && r.id == id && seen++ == nth)
                return r.button.get();
        return nullptr;
    };
    tap(actionOf(44, 1));
    EXPECT_EQ((std::vector<std::wstring>{L"updata_family_player_job", L"select_family_member"}),
              fnet_.sentNames());
    // The member goes in the second number and the last byte 1 asks for a promotion. The family id
    // stays 0 here, while the list request that follows has to name family 7.
    EXPECT_EQ(request(0, 44, 1), fnet_.sent[0].second);
    EXPECT_EQ(request(7, 0, 0), fnet_.sent[1].second);

    // Kick: the popup, then the row goes at once and the popup stays.
    fnet_.sent.clear();
    // This tap just opens the popup; the button inside it sends the request.
    tap(actionOf(45, 3));
    ASSERT_NE(nullptr, family().operatePage());
    tap(button(L"成员列表/家族转让/踢出1.png"));
    EXPECT_EQ(request(0, 45, 0), fnet_.last(L"kick_out_family"));
    // The row is gone although the server has not answered yet.
    EXPECT_EQ((std::vector<int>{501, 42, 44, 46, 47}), rowIds());
    EXPECT_NE(nullptr, family().operatePage());
    // The server's success shows the members tab afresh.
    fnet_.deliver(L"family_state_msg", le32(3));
    EXPECT_EQ(L"成功踢出", tipShown());
    // Code 3 closes the popup and brings the members page back, so the player need not open it
    // again.
    EXPECT_EQ(nullptr, family().operatePage());
    ASSERT_NE(nullptr, family().memberPage());
}

TEST_F(FamilyMemberTest, AnswersToApplicantsRemoveEveryRowOfThatPlayer)
{
    openInfo(42);
    tap(family().tabButtons()[1].get());
    tap(family().memberTabs()[1].get()); // the list is asked for
    fnet_.deliver(L"get_apply_player",
                  member(80, L"甲", 5, false, 4) + member(81, L"乙", 6, true, 4) + member(80, L"甲", 5, false, 4));
    ASSERT_NE(nullptr, family().memberPage());
    // Applicants stay as they were sent, double entries included. Sorted like members, the offline
    // 81 would stand behind both entries of 80.
    EXPECT_EQ((std::vector<int>{80, 81, 80}), rowIds());
    // Index 3 is the second applicant, because the first one's row and its buttons take the places
    // before it.
    EXPECT_EQ((std::vector<std::wstring>{L"乙", L"LV6", L"游客", L"离线"}), family().rowTexts(3));
    SelectButtonWithTxt* agree = nullptr;
    // The first entry of player 80 that is not a row is the agree button, so the search stops
    // there.
    for (const auto& r : family().rows())
        if (!r.isRow && r.id == 80) {
            agree = r.button.get();
            break;
        }
    tap(agree);
    EXPECT_EQ(request(0, 80, 1), fnet_.last(L"add_to_family"));
    // One answer removes both entries of player 80, on the screen and in the stored applicants, so
    // the same player cannot be answered twice.
    EXPECT_EQ((std::vector<int>{81}), rowIds());
    EXPECT_EQ(1u, family().applicants().size());
}

TEST_F(FamilyMemberTest, LeavingAsksFirstAndTheServerDecides)
{
    openInfo(42);
    tap(family().tabButtons()[1].get());
    tap(button(L"成员列表/离开家族.png"));
    ASSERT_NE(nullptr, family().promptPage());
    // Cleared once the prompt is up, so what is checked below is the effect of the cancel button
    // alone.
    fnet_.sent.clear();
    tap(button(L"家族信息/二级界面/取消2.png"));
    EXPECT_TRUE(fnet_.sent.empty());
    // Cancelling closes the whole screen, not just the prompt.
    EXPECT_FALSE(family().isOpen());
}

} // namespace
} // namespace familytest
