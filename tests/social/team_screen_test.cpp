// The team screen and the dungeon vote driven as a player and a server
// would: key T and the replies build them, touches act on tabs, rows and the
// dialog, the HUD label follows the own team, and every handler reads only
// what its payload holds.
#include "ContactsFixture.h"

#include "engine/camera/I_Camera.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

namespace contactstest {
namespace {

// Drives the team screen, the HUD label and the vote dialog through the whole UI, with fnet_ in
// place of the server. A test delivers a payload under a message name, which rebuilds the lists or
// changes the dialog, then taps a button and compares the name and the raw bytes of what was sent.
// The own team is kept while the screen is closed, since both the label and the vote answer need
// it. The screen and the dialog can be open together, and several tests check that closing one
// leaves the other in force.
constexpr int kKeyT = 84, kKeyEsc = 27, kKeyF = 70;

// Adds short forms for this screen's messages and texts to the contacts fixture, which supplies
// the UI, the network double and the touches.
class TeamScreen : public ContactsTest {
protected:
    // Enters the map as the given player and opens the screen by lifting T. A failed ASSERT
    // returns from this helper only, so the calling test would still go on.
    void openScreen(int me = 42)
    {
        startInMap(me);
        ui_->eventKey(release(kKeyT));
        ASSERT_NE(nullptr, team().mainFrame());
    }
    // Returns the payload bytes of the last message of that name, not a number; compare it with
    // le32().
    std::string sentInt(const std::wstring& name) const { return fnet_.last(name); }
    // The leader name shown on each team row, top to bottom.
    std::vector<std::wstring> rowLeaders()
    {
        std::vector<std::wstring> out;
        // A bar without texts yields "?", so the result keeps one item for each row and its
        // indexes match those of the join buttons.
        for (I_GUIImage* bar : team().rowBars()) {
            const auto texts = team().textsUnder(bar);
            out.push_back(texts.empty() ? L"?" : texts[0]);
        }
        return out;
    }
    // "(none)" marks a missing label and so keeps it apart from a label with empty text.
    std::wstring label() { return team().teamLabel() ? team().teamLabel()->getText() : L"(none)"; }
    void state(int s) { fnet_.deliver(L"team_opt_state_msg", le32(s)); }
    void vote(int s) { fnet_.deliver(L"team_copy_opt_state_msg", le32(s)); }
};

TEST_F(TeamScreen, RegistersItsRepliesAndKeyTTogglesOnTheLift)
{
    startInMap();
    const std::vector<std::wstring> expected = {L"N get_all_teams", L"N get_one_player_team",
                                                L"N disagree_teamcopy_in", L"N team_opt_state_msg",
                                                L"N team_copy_opt_state_msg"};
    auto first = std::find(fnet_.registered.begin(), fnet_.registered.end(), expected.front());
    // find gives end() for a missing name, which makes the distance 0; without this check first +
    // 5 could run past the end.
    ASSERT_LE(5, fnet_.registered.end() - first);
    // The five names must stand next to each other and in this order, not merely be present.
    EXPECT_EQ(expected, std::vector<std::wstring>(first, first + 5));

    // The same key going down must do nothing; otherwise one stroke would open the screen and
    // close it again on the lift.
    xEvent::xKeyInput press = release(kKeyT);
    press.PressedDown = true;
    ui_->eventKey(press);
    EXPECT_EQ(nullptr, team().mainFrame());
    team().eventKey(release(kKeyEsc)); // closed: Esc leaves the screen alone
    EXPECT_EQ(nullptr, team().mainFrame());
    clearSent();
    ui_->eventKey(release(kKeyT));
    ASSERT_TRUE(team().screenOpen());
    EXPECT_EQ((std::vector<std::wstring>{L"select_team", L"find_team"}), sent());
    // -1 asks for teams of every type, the same filter the first tab sends.
    EXPECT_EQ(le32(-1), sentInt(L"select_team"));
    EXPECT_FALSE(ui_->hotbar().isVisible());
    ui_->eventKey(release(kKeyEsc));
    EXPECT_FALSE(team().screenOpen());
    EXPECT_EQ(nullptr, team().mainFrame());
    EXPECT_TRUE(ui_->hotbar().isVisible());
    ui_->eventKey(release(kKeyT));
    ui_->eventKey(release(kKeyT));
    EXPECT_FALSE(team().screenOpen());
}

TEST_F(TeamScreen, TeamsWithRoomComeFirstAndAJoinNamesItsRowsLeader)
{
    openScreen();
    // The payload tries three things at once: a full team sent first, a leader listed after a
    // member (team 2), and trailing bytes too few for another record.
    fnet_.deliver(L"get_all_teams",
                  teamRecord(1, {{1, L"满"}, {11, L"a"}, {12, L"b"}, {13, L"c"}, {14, L"d"}}) +
                      teamRecord(2, {{21, L"x"}, {2, L"二"}}) +
                      teamRecord(3, {{3, L"四"}, {31, L"a"}, {32, L"b"}, {33, L"c"}}) + "tail");
    // The teams have 4, 2 and 5 members in this order, so the full one is last although it came
    // first.
    EXPECT_EQ((std::vector<std::wstring>{L"四", L"二", L"满"}), rowLeaders());
    ASSERT_EQ(3u, team().joinButtons().size());
    EXPECT_EQ(L"2 / 5", team().textsUnder(team().rowBars()[1])[1]);
    clearSent();
    // Button 1 belongs to the second row after sorting, and its message carries the leader's id 2,
    // not the row index.
    tap(team().joinButtons()[1].get());
    ASSERT_EQ(std::vector<std::wstring>{L"add_to_team"}, sent());
    EXPECT_EQ(le32(2), sentInt(L"add_to_team"));
    // The team listed full (5 / 5) is asked all the same, as the list may be
    // old by now; the player is told what the list shows.
    clearSent();
    tap(team().joinButtons()[2].get());
    ASSERT_EQ(std::vector<std::wstring>{L"add_to_team"}, sent());
    EXPECT_EQ(le32(1), sentInt(L"add_to_team"));
    EXPECT_EQ(L"队伍已满", tipShown());

    // State 16 drops the list together with its area, so code that holds listArea() must expect
    // null afterwards.
    state(16);
    EXPECT_TRUE(team().teams().empty());
    EXPECT_EQ(nullptr, team().listArea());
    fnet_.deliver(L"get_all_teams", "");
    EXPECT_TRUE(team().rowBars().empty());
}

TEST_F(TeamScreen, TypeTabsFilterAndChooseTheTypeAFoundingSends)
{
    openScreen();
    struct Case {
        int tab;
        // filter is what the list request carries, type what a later founding sends. They differ
        // for the first tab, which filters by -1 but founds with type 0.
        int filter, type;
    };
    // Tab 0 comes last, right after tab 2, so the type has to go from 2 back to 0 and cannot pass
    // by being left untouched.
    for (const Case& c : {Case{3, 3, 3}, Case{4, 0, 0}, Case{1, 1, 1}, Case{2, 2, 2}, Case{0, -1, 0}}) {
        clearSent();
        tap(team().typeButtons()[std::size_t(c.tab)].get());
        ASSERT_EQ((std::vector<std::wstring>{L"select_team", L"find_team"}), sent()) << c.tab;
        EXPECT_EQ(le32(c.filter), sentInt(L"select_team"));
        EXPECT_EQ(c.type, team().teamType());
        clearSent();
        tap(team().fixedButtons()[0].get()); // found
        EXPECT_EQ(le32(c.type), sentInt(L"create_team"));
    }
    // The type survives a closing; the tab "全部" is lit again.
    tap(team().typeButtons()[3].get());
    ui_->eventKey(release(kKeyT));
    ui_->eventKey(release(kKeyT));
    // Reopening has sent its own list requests; they are cleared so that the founding stands
    // alone.
    clearSent();
    tap(team().fixedButtons()[0].get());
    EXPECT_EQ(le32(3), sentInt(L"create_team"));
}

TEST_F(TeamScreen, TheOwnTeamShowsTheLeaderFirstAndKicksOnlyForTheLeader)
{
    // The leader is in the second slot and the third slot is empty (id -1), so the rows have to be
    // reordered and the gap skipped: four slots, three rows.
    const std::string mine = teamRecord(42, {{7, L"队员"}, {42, L"我"}, {-1, L""}, {8, L"另一个"}});
    openScreen(42);
    fnet_.deliver(L"get_one_player_team", mine);
    ASSERT_EQ(3u, team().myRows().size());
    EXPECT_EQ(std::vector<std::wstring>{L"我"}, team().textsUnder(team().myRows()[0]));
    EXPECT_EQ(5, team().myRows()[0]->getRect().y1);
    EXPECT_EQ(std::vector<std::wstring>{L"队员"}, team().textsUnder(team().myRows()[1]));
    // Rows are 72 apart starting at 5: 5, 77, 149. The empty slot leaves no gap between them.
    EXPECT_EQ(77, team().myRows()[1]->getRect().y1);
    EXPECT_EQ(149, team().myRows()[2]->getRect().y1);
    // Two buttons for three rows: the leader gets none for himself.
    ASSERT_EQ(2u, team().kickButtons().size());
    EXPECT_EQ(L"我的队伍3/5", label());

    clearSent();
    // With the leader's row left out, the buttons belong to members 7 and 8, so index 1 kicks 8.
    tap(team().kickButtons()[1].get());
    EXPECT_EQ(le32(8), sentInt(L"kick_team"));
    clearSent();
    tap(team().fixedButtons().back().get()); // leave
    EXPECT_EQ(le32(42), sentInt(L"exit_team"));

    // Another player's view of the same team: no kick buttons.
    team().setPlayerId(7);
    // The team is delivered again after the id change, so that the rows are built for the new
    // player.
    fnet_.deliver(L"get_one_player_team", mine);
    EXPECT_TRUE(team().kickButtons().empty());
    EXPECT_EQ(3u, team().myRows().size());
}

TEST_F(TeamScreen, TeamStatesActAndShortRepliesAreIgnored)
{
    openScreen();
    fnet_.deliver(L"get_one_player_team", teamRecord(42, {{42, L"我"}, {5, L"伙伴"}}));
    ASSERT_NE(nullptr, team().myTeamArea());

    // Cut short: nothing read.
    fnet_.deliver(L"get_one_player_team", teamRecord(9, {{9, L"别人"}}).substr(0, 191));
    // Three bytes are one short of the 4-byte state.
    fnet_.deliver(L"team_opt_state_msg", std::string(3, '\x09'));
    EXPECT_EQ(L"我的队伍2/5", label());
    EXPECT_EQ(42, team().myLeaderId());

    clearSent();
    state(4);
    EXPECT_EQ(L"你已加入队伍无法重复", tipShown());
    // Each of these states makes the client ask again for both the team list and the own team.
    for (int s : {0, 2, 3, 6, 7, 10}) {
        clearSent();
        state(s);
        EXPECT_EQ((std::vector<std::wstring>{L"select_team", L"find_team"}), sent()) << s;
    }
    for (int s : {1, 5, 8, 11, 17, -1}) {
        clearSent();
        state(s);
        EXPECT_TRUE(sent().empty()) << s;
    }
    clearSent();
    // Makes sure the button exists before the state, so that the null check further down shows it
    // was removed.
    ASSERT_NE(nullptr, team().leaveButton());
    state(9);
    // State 9 asks for the list alone; the own team is dropped at once, without waiting for a
    // reply.
    EXPECT_EQ(std::vector<std::wstring>{L"select_team"}, sent());
    EXPECT_EQ(nullptr, team().myTeamArea());
    EXPECT_EQ(nullptr, team().leaveButton()) << "a leave button for no team";
    EXPECT_EQ(L"(none)", label());

    fnet_.deliver(L"get_one_player_team", teamRecord(42, {{42, L"我"}}));
    // One window at a time takes the keys: F acts once the team screen is closed (T).
    if (team().isOpen())
        ui_->eventKey(release(84));
    ASSERT_FALSE(team().isOpen());
    ui_->eventKey(release(kKeyF)); // the HUD toggle hides the label with the HUD
    EXPECT_FALSE(uitest::textShown(team().teamLabel()));
    ui_->eventKey(release(kKeyF));
    EXPECT_TRUE(uitest::textShown(team().teamLabel()));
    // State 15 also ends the own team, here with the screen closed, so the label must go without a
    // screen to rebuild.
    state(15);
    EXPECT_EQ(nullptr, team().myTeamArea());
    EXPECT_EQ(L"(none)", label());
}

TEST_F(TeamScreen, DraggedRowsSnapBackWithinTheList)
{
    openScreen();
    std::string list;
    for (int i = 0; i < 8; ++i)
        list += teamRecord(100 + i, {{100 + i, L"t"}});
    fnet_.deliver(L"get_all_teams", list);
    ASSERT_EQ(8u, team().rowBars().size());
    const Rect2D area = team().listArea()->getAbsoluteRect();
    const int x = area.x1 + 100; // left of the join buttons
    const int top = team().rowBars().front()->getRect().y1;
    // Row rectangles count from the top of the list area, so a last row whose y2 equals this
    // height touches the bottom edge.
    const int height = area.y2 - area.y1;

    drag(x, area.y1 + 50, area.y1 + 150);
    EXPECT_EQ(top, team().rowBars().front()->getRect().y1) << "pulled back to the first position";
    // Drags up by nearly the whole height of the area, further than the list can go, so that the
    // lift has to correct it.
    drag(x, area.y2 - 10, area.y1 + 10);
    EXPECT_EQ(height, team().rowBars().back()->getRect().y2) << "the last row meets the bottom";
    const Rect2D join = team().joinButtons().back()->getRect();
    EXPECT_EQ(team().rowBars().back()->getRect().y1 + 12, join.y1) << "the buttons move with their rows";
}

TEST_F(TeamScreen, TheVoteDialogAsksOnceAndTheAnswerNamesTheLeaderOfTheOwnTeam)
{
    // The player is 42 and the leader 31, so the answers below show which of the two ids they
    // carry.
    startInMap(42);
    // The own team arrives while the screen is closed.
    fnet_.deliver(L"get_one_player_team", teamRecord(31, {{31, L"队长"}, {42, L"我"}}));
    EXPECT_EQ(31, team().myLeaderId());
    vote(0);
    I_GUIImage* dialog = team().voteDialog();
    ASSERT_NE(nullptr, dialog);
    // 300 by 200, centred on (640, 360).
    EXPECT_EQ((std::vector<int>{490, 260, 790, 460}), v(dialog->getAbsoluteRect()));
    EXPECT_FALSE(ui_->hotbar().isVisible());
    EXPECT_EQ(L"队长发起副本请求是否同意进入\n任意队员拥有一票否决权", std::wstring(team().voteText()->getText()));
    vote(0);
    EXPECT_EQ(dialog, team().voteDialog()) << "a second ask keeps the dialog shown";
    // A second ask must not add another pair of buttons to the dialog already shown.
    EXPECT_EQ(2u, team().voteButtons().size());

    clearSent();
    tap(team().voteButtons()[0].get());
    ASSERT_EQ(std::vector<std::wstring>{L"agreeEnterTeamCopy"}, sent());
    EXPECT_EQ(le32(31), sentInt(L"agreeEnterTeamCopy"));
    // The answer removes the dialog and its buttons, so a voteButtons() pointer is not to be used
    // after the tap.
    EXPECT_EQ(nullptr, team().voteDialog());
    EXPECT_TRUE(ui_->hotbar().isVisible());

    // The first answer closed the dialog, so a new ask is needed before the other button can be
    // tried.
    vote(0);
    clearSent();
    tap(team().voteButtons()[1].get());
    EXPECT_EQ(le32(31), sentInt(L"disagreeEnterTeamCopy"));
}

TEST_F(TeamScreen, VoteStatesBecomeTipsAndADeclineNamesTheMember)
{
    startInMap();
    vote(0);
    // States that only inform: each shows its text and leaves the dialog waiting for an answer.
    const std::pair<int, std::wstring> tips[] = {
        {1, L"等待队员操作"},         {2, L"有队员离线无法进入副本"}, {4, L"没有队长权限不可进行此操作"},
        {5, L"该副本入口已被占用"},   {6, L"准备超时"},
    };
    for (const auto& t : tips) {
        vote(t.first);
        EXPECT_EQ(t.second, tipShown());
        EXPECT_NE(nullptr, team().voteDialog()) << t.first;
    }
    fnet_.deliver(L"disagree_teamcopy_in", gbk(L"阿明", 32));
    EXPECT_EQ(L"阿明选择取消进入副本", tipShown());
    fnet_.deliver(L"disagree_teamcopy_in", "ab"); // no terminator: the payload only
    EXPECT_EQ(L"ab选择取消进入副本", tipShown());
    fnet_.deliver(L"disagree_teamcopy_in", "");
    EXPECT_EQ(L"选择取消进入副本", tipShown());
    // State 3 closes the dialog, so a dialog that survives three bytes of 3 shows that nothing was
    // read.
    fnet_.deliver(L"team_copy_opt_state_msg", std::string(3, '\3'));
    EXPECT_NE(nullptr, team().voteDialog()) << "a short state is not read";
    vote(3);
    EXPECT_EQ(nullptr, team().voteDialog());
    EXPECT_EQ(L"玩家中途离开游戏进入失败", tipShown());
    // The dialog is already gone here; state 7 must not bring one up.
    vote(7);
    EXPECT_EQ(nullptr, team().voteDialog());
}

TEST_F(TeamScreen, AnsweringTheVoteOverTheOpenScreenKeepsTheScreenModal)
{
    I_Camera* camera = engine_->createCamera();
    ASSERT_NE(nullptr, camera);
    // The scene node behind the camera just created; its input receiver tells whether the UI holds
    // back camera control.
    irr::scene::ICameraSceneNode* node = engine_->device()->getSceneManager()->getActiveCamera();
    openScreen();
    vote(0);
    tap(team().voteButtons()[0].get());
    ASSERT_EQ(nullptr, team().voteDialog());
    // The dialog is gone, but the open screen still needs the hotbar hidden and the camera held,
    // so the answer must not release them.
    EXPECT_FALSE(ui_->hotbar().isVisible());
    EXPECT_FALSE(node->isInputReceiverEnabled());
    ui_->eventKey(release(kKeyT));
    EXPECT_TRUE(ui_->hotbar().isVisible());
    EXPECT_TRUE(node->isInputReceiverEnabled());

    // And the other way round: the screen closed under an open dialog.
    ui_->eventKey(release(kKeyT));
    vote(0);
    ui_->eventKey(release(kKeyT));
    // The reverse order: the dialog alone keeps both held. They come back only when neither window
    // is left.
    EXPECT_FALSE(node->isInputReceiverEnabled());
    EXPECT_FALSE(ui_->hotbar().isVisible());
}

// The vote waits for its answer: Esc closes the screen over it first, then
// opens and closes the exit dialog, and the vote is still asked.
TEST_F(TeamScreen, EscLeavesTheVoteWaitingAndReachesTheExitDialog)
{
    openScreen();
    vote(0);
    I_HudPanel* exit = ui_->panel(UI::Panel::ExitDialog);
    ASSERT_NE(nullptr, exit);
    // Each Esc does one thing: the first closes the screen and must not reach the exit dialog as
    // well.
    ui_->eventKey(release(kKeyEsc));
    EXPECT_FALSE(team().screenOpen());
    EXPECT_FALSE(exit->isOpen());
    ui_->eventKey(release(kKeyEsc));
    EXPECT_TRUE(exit->isOpen());
    EXPECT_NE(nullptr, team().voteDialog());
    ui_->eventKey(release(kKeyEsc));
    EXPECT_FALSE(exit->isOpen());
    EXPECT_NE(nullptr, team().voteDialog());
}

} // namespace
} // namespace contactstest
