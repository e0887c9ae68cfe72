// The personal home on the UI's roads: the visitor-log notices and the
// permits they hand the edit filter, the owner's permission rows and what
// their buttons send, the application prompt and its 30-second pause, agreeing
// and refusing from the log, visits by a typed id through the back bar, the
// expansion's checks, and the boundary walls of the map entered.
#include "HomeFixture.h"

#include "ui/hud/SettingPanel.h"

#include <irrlicht.h>

#include <gtest/gtest.h>

namespace hometest {
namespace {

TEST_F(HomeTest, VisitorLogNoticesAreKeptAndMoveThePermits)
{
    std::vector<int> added, removed;
    ui_->onPermitAdded = [&](int id) { added.push_back(id); };
    ui_->onPermitRemoved = [&](int id) { removed.push_back(id); };
    startIn(1, 77);
    struct Case {
        int kind;
        bool mapReady;
        std::vector<int> added, removed;
        std::wstring tip;
    };
    const Case cases[] = {
        {0, true, {}, {}, L"(none)"},       {1, true, {}, {}, L"收到权限申请打开家园查看"},
        {2, true, {}, {77}, L"申请未通过"}, {3, true, {77}, {}, L"权限已获得"},
        {3, false, {77}, {}, L"(none)"}, // granted while the map loads: no tip yet
        {9, true, {}, {}, L"(none)"},    // an unknown kind is kept, nothing more
    };
    std::size_t logged = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        added.clear();
        removed.clear();
        ui_->showTip(nullptr, 0, nullptr);
        block_.mapReady = c.mapReady;
        hnet_.log(c.kind, 77, L"阿木");
        EXPECT_EQ(++logged, home().visitorLog().size());
        EXPECT_EQ(c.kind, home().visitorLog().back().kind);
        EXPECT_EQ(c.added, added);
        EXPECT_EQ(c.removed, removed);
        EXPECT_EQ(c.tip, tipShown());
    }
}

TEST_F(HomeTest, PermissionRowsShowTheRightAndSendTheKindTheirButtonsName)
{
    startIn(1, kMe);
    key(kKeyJ);
    ASSERT_TRUE(home().isHomePanelOpen());
    tap(home().permissionButton());
    EXPECT_FALSE(home().isHomePanelOpen());
    ASSERT_TRUE(home().isPermissionPanelOpen());
    home().openPermissionPanel(); // open already: nothing more is asked
    EXPECT_EQ(1, sentCount(L"select_home_permission"));

    auto entry = [](int id, const std::wstring& name, int kind) {
        return familytest::le32(id) + familytest::gbk(name, 32) + familytest::le32(kind);
    };
    hnet_.deliver(L"get_home_permission_player",
                  entry(501, L"山主", 1) + entry(502, L"石头", 2) + entry(503, L"小溪", 0) + "xyz");
    ASSERT_EQ(3u, home().rows().size());

    struct Row {
        std::vector<std::wstring> texts;
        std::vector<std::wstring> buttons; // pictures
        std::vector<int> sends;            // the kind each button sends
    };
    const Row expected[] = {
        {{L"山主", L"501", L"临时"}, {L"永久1.png", L"移除1.png"}, {2, 0}},
        {{L"石头", L"502", L"永久"}, {L"临时1.png", L"移除1.png"}, {1, 0}},
        {{L"小溪", L"503"}, {L"移除1.png"}, {0}},
    };
    const int top = home().rows()[0]->getRect().y1;
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        JurisdictionBar& row = *home().rows()[i];
        EXPECT_EQ(top + 70 * static_cast<int>(i), row.getRect().y1); // 70 design units apart at scale 1
        std::vector<std::wstring> texts;
        for (I_Text* t : row.texts())
            texts.push_back(t->getText());
        EXPECT_EQ(expected[i].texts, texts);
        ASSERT_EQ(expected[i].buttons.size(), row.buttons().size());
        for (std::size_t b = 0; b < row.buttons().size(); ++b) {
            EXPECT_NE(std::wstring::npos, picture(row.buttons()[b].get()).find(expected[i].buttons[b]));
            tap(row.buttons()[b].get());
            const std::string sent = hnet_.last(L"update_player_permission");
            EXPECT_EQ(familytest::le32(501 + static_cast<int>(i)) + std::string(32, '\0') +
                          familytest::le32(expected[i].sends[b]),
                      sent);
        }
    }
    // The row stays until the server answers; then the list is asked for again.
    EXPECT_EQ(3u, home().rows().size());
    hnet_.deliver(L"home_opt_permission_state", familytest::le32(0));
    EXPECT_EQ(L"权限操作成功", tipShown());
    EXPECT_EQ(2, sentCount(L"select_home_permission"));
    EXPECT_TRUE(home().rows().empty());
    hnet_.deliver(L"home_opt_permission_state", familytest::le32(1));
    EXPECT_EQ(L"权限操作失败", tipShown());
    // An answer after the panel closed opens nothing; a list that comes late is only kept.
    key(kKeyEsc);
    EXPECT_FALSE(home().isOpen());
    hnet_.deliver(L"home_opt_permission_state", familytest::le32(0));
    hnet_.deliver(L"get_home_permission_player",
                  familytest::le32(9) + std::string(32, '\0') + familytest::le32(1));
    EXPECT_FALSE(home().isOpen());
    EXPECT_EQ(1u, home().permissions().size());
    EXPECT_TRUE(home().rows().empty());
}

// The rows begin 158 design units below the panel's top: a touch near a row's
// lower edge acts on that row, not on the next player's.
TEST_F(HomeTest, ATouchNearARowsLowerEdgeActsOnThatRow)
{
    startIn(1, kMe);
    key(kKeyJ);
    tap(home().permissionButton());
    hnet_.deliver(L"get_home_permission_player", familytest::le32(601) + familytest::gbk(L"a", 32) +
                                                     familytest::le32(0) + familytest::le32(602) +
                                                     familytest::gbk(L"b", 32) + familytest::le32(0));
    ASSERT_EQ(2u, home().rows().size());
    UIButton* remove = home().rows()[0]->buttons()[0].get();
    const Rect2D r = remove->getImage()->getAbsoluteRect();
    tapAt((r.x1 + r.x2) / 2, r.y2 - 3);
    EXPECT_EQ(familytest::le32(601), hnet_.last(L"update_player_permission").substr(0, 4));
    // The list is dragged down and snaps back to its first place.
    const int top = home().rows()[0]->getRect().y1;
    const Rect2D list = home().permissionList()->getAbsoluteRect();
    const int x = list.x1 + 5, y = list.y1 + 300;
    ui_->eventTouch(touch(x, y, xEvent::TOUCH_PRESSED_DOWN));
    ui_->eventTouch(touch(x, y + 60, xEvent::TOUCH_MOVED));
    EXPECT_EQ(top + 60, home().rows()[0]->getRect().y1);
    ui_->eventTouch(touch(x, y + 60, xEvent::TOUCH_LEFT_UP));
    EXPECT_EQ(top, home().rows()[0]->getRect().y1);
}

TEST_F(HomeTest, ARefusedEditOffersTheApplicationInAPersonalHomeOnceEvery30Seconds)
{
    startIn(3, 77); // a family territory: no prompt
    ui_->permissionDialog(1);
    EXPECT_EQ(nullptr, home().promptBox());

    enter(1, 77);
    ui_->onMsgBack((1 << 16) | 3); // the server's refusal
    ASSERT_NE(nullptr, home().promptBox());
    tap(home().okButton());
    EXPECT_EQ(nullptr, home().promptBox());
    EXPECT_EQ(std::vector<int>{77}, hnet_.applied);

    ui_->permissionDialog(1);
    tap(home().okButton()); // within the pause: only closes
    EXPECT_EQ(nullptr, home().promptBox());
    EXPECT_EQ(1u, hnet_.applied.size());

    runFor(30500);
    ui_->permissionDialog(1);
    ASSERT_NE(nullptr, home().promptBox());
    tap(home().okButton());
    EXPECT_EQ((std::vector<int>{77, 77}), hnet_.applied);
}

TEST_F(HomeTest, AgreeingSendsTheApplicantAndRefusingOnlyDropsTheLine)
{
    startIn(1, kMe);
    hnet_.log(1, 5001, L"amin");
    hnet_.log(1, 5002, L"ahong");
    hnet_.log(0, 5003, L"kei");
    hnet_.log(0, kMe, L"我");
    key(kKeyJ);
    std::vector<std::wstring> lines;
    for (I_Text* t : home().logTexts())
        lines.push_back(t->getText());
    EXPECT_EQ((std::vector<std::wstring>{L"amin5001申请权限", L"ahong5002申请权限", L"kei5003来访", L"我回家了"}),
              lines);
    ASSERT_EQ(4u, home().logButtons().size());
    // The buttons lie right of their line: agree, then refuse.
    const Rect2D line = home().logTexts()[0]->getRect();
    EXPECT_GT(home().logButtons()[0]->getRect().x1, line.x2);
    EXPECT_GT(home().logButtons()[1]->getRect().x1, home().logButtons()[0]->getRect().x2);

    tapLogButton(3); // refuse ahong
    EXPECT_EQ(3u, home().visitorLog().size());
    EXPECT_TRUE(hnet_.allowed.empty());
    ASSERT_EQ(2u, home().logButtons().size());

    tapLogButton(0); // agree amin
    ASSERT_NE(nullptr, home().confirmBox());
    tap(home().okButton());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{5001, 1}}), hnet_.allowed);
    EXPECT_EQ(nullptr, home().confirmBox());
    EXPECT_EQ(2u, home().visitorLog().size());
    EXPECT_TRUE(home().logButtons().empty());
}

// Only a whole id above 0 that fits 32 bits is visited, sent as the number
// read; the visit waits for the back bar's 41st step.
TEST_F(HomeTest, AVisitByTypedIdSendsOnlyAWholeIdWhenTheBackBarCompletes)
{
    startIn(1, kMe);
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"12abc", L""},
        {L" 42 ", L"42"},
        {L"007", L"7"},
        {L"0", L""},
        {L"-5", L""},
        {L"2147483648", L""},
        {L"2147483647", L"2147483647"},
        {L"", L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        hnet_.entered.clear();
        key(kKeyJ);
        ASSERT_TRUE(home().isHomePanelOpen());
        ASSERT_NE(nullptr, home().idField().frame());
        home().idField().setText(c.first);
        tap(home().enterButton());
        if (c.second.empty()) {
            EXPECT_EQ(L"输入ID不存在", promptShown());
            EXPECT_TRUE(home().isHomePanelOpen());
            key(kKeyJ);
            runFor(5000);
            EXPECT_TRUE(hnet_.entered.empty());
            continue;
        }
        EXPECT_FALSE(home().isHomePanelOpen());
        runFor(3900);
        EXPECT_TRUE(hnet_.entered.empty());
        runFor(100);
        EXPECT_EQ((std::vector<std::pair<std::wstring, std::wstring>>{{L"Home", c.second}}), hnet_.entered);
    }
}

TEST_F(HomeTest, TheWayHomeRunsThroughTheBackBarAndAKeyStopsIt)
{
    startIn(1, 77);
    key(kKeyJ);
    tap(home().returnHomeButton());
    runFor(2000);
    key(65); // any key: the bar stops
    EXPECT_EQ(L"终止操作", tipShown());
    runFor(5000);
    EXPECT_TRUE(hnet_.entered.empty());

    key(kKeyJ);
    tap(home().returnHomeButton());
    runFor(4000);
    EXPECT_EQ((std::vector<std::pair<std::wstring, std::wstring>>{{L"Home", L"(null)"}}), hnet_.entered);

    // Already home: the bar only brings the panels back. N in a home leads to the main world.
    hnet_.entered.clear();
    enter(1, kMe);
    key(kKeyJ);
    tap(home().returnHomeButton());
    runFor(4000);
    EXPECT_TRUE(hnet_.entered.empty());
    key(kKeyN);
    runFor(4000);
    EXPECT_EQ((std::vector<std::pair<std::wstring, std::wstring>>{{L"MainMap", L"(null)"}}), hnet_.entered);

    // In the main world N's bar only brings the panels back.
    hnet_.entered.clear();
    enter(0, 0);
    key(kKeyN);
    ASSERT_TRUE(ui_->hotbar().backBar());
    EXPECT_TRUE(ui_->hotbar().backBar()->isVisible());
    EXPECT_FALSE(ui_->sideBar()->isShown());
    runFor(5000);
    EXPECT_FALSE(ui_->hotbar().backBar()->isVisible());
    EXPECT_TRUE(ui_->sideBar()->isShown());
    EXPECT_TRUE(hnet_.entered.empty());
}

TEST_F(HomeTest, ExpansionChecksTheHomeTheTableAndTheBag)
{
    std::vector<int> bought;
    struct Case {
        int owner, size, have; // the map's owner and size; pieces of item 4 in the bag
        std::wstring prompt;   // the short prompt shown at once, or "" for the question
        std::wstring sent;     // the size sent on OK, or "" for the store
    };
    const Case cases[] = {
        {77, 20, 99, L"请返回家园再进行家园扩张", L""},
        {kMe, 30, 99, L"家园已达到最大范围", L""},
        {kMe, 20, 10, L"", L"20"},
        {kMe, 21, 10, L"", L"21"},
        {kMe, 22, 10, L"", L""}, // level 2 needs 20
    };
    startIn(1, kMe);
    home().buyInStore = [&](int item) { bought.push_back(item); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        enter(1, c.owner, c.size);
        bag_.counts[4] = c.have;
        hnet_.commands.clear();
        bought.clear();
        key(kKeyJ);
        tap(home().expandButton());
        if (!c.prompt.empty()) {
            EXPECT_EQ(c.prompt, promptShown());
            EXPECT_EQ(nullptr, home().promptBox());
            key(kKeyJ);
            continue;
        }
        ASSERT_NE(nullptr, home().promptBox());
        tap(home().okButton());
        EXPECT_EQ(nullptr, home().promptBox());
        if (c.sent.empty()) {
            EXPECT_EQ(L"材料不足家园扩张失败", promptShown());
            EXPECT_EQ(std::vector<int>{7021}, bought);
            EXPECT_FALSE(home().isHomePanelOpen());
            EXPECT_TRUE(hnet_.commands.empty());
        } else {
            EXPECT_EQ((std::vector<std::pair<std::wstring, std::wstring>>{{L"家园扩充", c.sent}}), hnet_.commands);
            EXPECT_TRUE(bought.empty());
            key(kKeyJ);
        }
    }
    EXPECT_EQ(5, home().expansionMax());
    EXPECT_EQ(4, home().expansionCosts().at(1).itemId);
}

// Expansion asked while the application prompt is open keeps that prompt: the
// home screen still takes its touches, Esc closes one window at a time, and
// the HUD comes back once both are gone.
TEST_F(HomeTest, ExpansionAskedOverTheApplicationPromptLeavesTheScreenWorking)
{
    startIn(1, kMe);
    bag_.counts[4] = 99;
    ui_->permissionDialog(1);
    I_GUIImage* application = home().promptBox();
    ASSERT_NE(nullptr, application);
    key(kKeyJ);
    ASSERT_TRUE(home().isHomePanelOpen());
    EXPECT_FALSE(ui_->hotbar().isVisible());
    tap(home().expandButton());
    EXPECT_EQ(application, home().promptBox()); // no second prompt over the first

    // The screen's own buttons still act: the random visit asks the server.
    tap(home().randomButton());
    EXPECT_EQ(1, sentCount(L"获取随机家园"));
    key(kKeyEsc);
    EXPECT_EQ(nullptr, home().promptBox());
    EXPECT_TRUE(home().isHomePanelOpen());
    EXPECT_FALSE(ui_->hotbar().isVisible());
    key(kKeyEsc);
    EXPECT_FALSE(home().isHomePanelOpen());
    EXPECT_TRUE(ui_->hotbar().isVisible());
    EXPECT_TRUE(ui_->sideBar()->isShown());

    // The prompt alone: Esc closes it, and the exit dialog only with the next Esc.
    ui_->permissionDialog(1);
    ASSERT_NE(nullptr, home().promptBox());
    key(kKeyEsc);
    EXPECT_EQ(nullptr, home().promptBox());
    EXPECT_FALSE(ui_->panel(UI::Panel::ExitDialog)->isOpen());
    EXPECT_TRUE(ui_->hotbar().isVisible());
}

TEST_F(HomeTest, AHomeOrTerritoryIsWalledAndTheMainWorldIsNot)
{
    startIn(0, 0);
    EXPECT_TRUE(home().walls().empty());
    const MapInitInfor m = mapRecord(1, 77, 20, {1000, 2000, 3000, 4000}, 30);
    ui_->onMapInit(&m);
    ASSERT_EQ(4u, home().walls().size());
    struct Wall {
        irr::core::vector3df scale, position;
    };
    const Wall expected[] = {
        {{20, 3, 0}, {2000, 3250, 2000}},
        {{0, 3, 20}, {3000, 3250, 3000}},
        {{0, 3, 20}, {1000, 3250, 3000}},
        {{20, 3, 0}, {2000, 3250, 4000}},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        irr::scene::ISceneNode* wall = home().walls()[i];
        EXPECT_EQ(expected[i].scale, wall->getScale());
        EXPECT_EQ(expected[i].position, wall->getPosition());
        EXPECT_EQ(irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL, wall->getMaterial(0).MaterialType);
        EXPECT_FALSE(wall->getMaterial(0).Lighting);
    }
    enter(3, 5); // a territory has walls too
    EXPECT_EQ(4u, home().walls().size());
    enter(0, 0);
    EXPECT_TRUE(home().walls().empty());
}

// Hooks are optional: an object the UI never wired takes notices, prompts and
// the expansion's failure without calling anything.
TEST_F(HomeTest, AnUnwiredHomeCallsNoEmptyHook)
{
    PersonalHome bare;
    bare.start();
    const MapInitInfor m = mapRecord(1, kMe, 22);
    bare.updateProperty(L"id", std::to_wstring(kMe).c_str());
    bare.onEnterMapInfo(&m);
    hnet_.log(3, 77, L"x");
    hnet_.log(2, 77, L"x");
    bare.PermissionDialog(1);
    ASSERT_NE(nullptr, bare.promptBox());
    bare.closePrompt();
    bare.CreateBg();
    bare.PostExpand();
    ASSERT_NE(nullptr, bare.okButton());
    const Rect2D r = bare.okButton()->getImage()->getAbsoluteRect();
    bare.eventTouch(true, float(r.x1 + 2), float(r.y1 + 2));
    bare.eventTouch(false, float(r.x1 + 2), float(r.y1 + 2));
    EXPECT_EQ(nullptr, bare.promptBox());
    EXPECT_EQ(2u, bare.visitorLog().size());
    EXPECT_EQ(22, bare.homeSize());
}

} // namespace
} // namespace hometest
