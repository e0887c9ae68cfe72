// What the HUD and the windows draw over each other, in a real OpenGL window
// (under Xvfb) at 1280 x 720 and 1024 x 768, in Chinese and in English: the
// guide's card beside the position and task lines (neither drawn over the
// other), the chat lines clear of the arrow pad, the held item's name giving
// way to the eat bar, the tips and the hunger line clear of what a window or
// the hotbar shows, and the red close buttons that hang over a window's
// corner drawn whole. Screenshots go to test-output/.
#include "PanelDraw.h"

#include "base/SItem.h"
#include "contracts/I_Task.h"
#include "core/data/DataCenter.h"
#include "core/data/I_DataCenter.h"
#include "core/msg/LiteMsg.h"
#include "engine/UserEvents.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "player/DebugDisplay.h"
#include "social/Friend.h"
#include "social/PersonalHome.h"
#include "social/Team.h"
#include "support/NetDoubles.h"
#include "ui/UI.h"
#include "ui/chat/ChatForm.h"
#include "ui/controls/ControlMethod.h"
#include "ui/controls/OnScreenControls.h"
#include "ui/hud/GameDisconnectUI.h"
#include "ui/guide/GuideCard.h"
#include "quests/MainTask.h"
#include "quests/events/OnlineRewards.h"
#include "quests/events/QianDaoReward.h"
#include "quests/store/PropsPurchase.h"
#include "quests/store/StoreUI.h"
#include "support/ModuleDoubles.h"
#include "support/ScopedPublish.h"
#include "ui/hud/Avatar.h"
#include "ui/hud/SettingPanel.h"
#include "widgets/ORButton.h"
#include "widgets/UIButton.h"

#include <boost/property_tree/ptree.hpp>

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstring>
#include <cwchar>
#include <map>
#include <vector>

using namespace irr;

namespace {

using drawtest::count;
using drawtest::gbk;
using drawtest::le32;
using drawtest::inkBox;

struct Screen {
    int width, height, language;
};

std::string screenName(const ::testing::TestParamInfo<Screen>& info)
{
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
           (info.param.language ? "_en" : "_cn");
}

bool red(video::SColor c) { return c.getRed() > 180 && c.getGreen() < 90 && c.getBlue() < 90; }
bool taskGreen(video::SColor c) { return c.getGreen() > 200 && c.getRed() < 90 && c.getBlue() < 90; }

bool meet(const Rect2D& a, const Rect2D& b) { return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2; }

class ReplyNet : public testsupport::NullNet {
public:
    std::map<std::wstring, std::function<void(void*, int)>> named;
    void regNetCallback(const wchar_t* name, std::function<void(void*, int)> fn, int) override { named[name] = fn; }
    bool sendNamedMsg(const wchar_t*, const void*, int) override { return true; }
    void deliver(const std::wstring& name, std::string bytes)
    {
        auto it = named.find(name);
        if (it != named.end())
            it->second(&bytes[0], int(bytes.size()));
    }
};

class HudOverlap : public drawtest::PanelDraw, public ::testing::WithParamInterface<Screen> {
protected:
    // A returning player's options: the control scheme chosen, so no
    // first-run choice lies over the HUD.
    HudOverlap() : PanelDraw(L"hud overlap", "<set><operatorMethod>1</operatorMethod></set>\n")
    {
        width_ = GetParam().width;
        height_ = GetParam().height;
        language_ = GetParam().language;
    }
    void SetUp() override
    {
        PanelDraw::SetUp();
        if (HasFatalFailure())
            return;
        lang_ = std::make_unique<MultiLanguage>();
        publish(svc::MultiLanguage, static_cast<I_MultiLanguage*>(lang_.get()));
        publish(svc::DataCenter, static_cast<I_DataCenter*>(&data_));
        publish(svc::NetClient, static_cast<I_NetClient*>(&net_));
        publish(svc::TxtInput, nullptr);
        bus_.init();
        publish(svc::LiteMsg, static_cast<I_LiteMsg*>(&bus_));
        block_.mapReady = true;
    }
    void TearDown() override
    {
        unpublish();
        lang_.reset();
        delete block_.configCache;
        block_.configCache = nullptr;
        PanelDraw::TearDown();
    }
    bool english() const { return language_ == 1; }
    std::string shotName(const std::string& what) const
    {
        return "overlap_" + what + "_" + std::to_string(width_) + (english() ? "_en.png" : "_cn.png");
    }
    // The UI as the player finds it in the map.
    void enterMap(UI& ui)
    {
        ui.start();
        boost::any none;
        bus_.sendMsg(bus_.getMsgId(L"_msg_game_camera_start"), none);
        ui.eventUser(userevent::TimeElapsed, 0);
    }
    // The close button's red disc drawn whole and round where the button is.
    void expectWholeButton(video::IImage* shot, UIButton* button)
    {
        ASSERT_NE(nullptr, button);
        const Rect2D b = button->getImage()->getAbsoluteRect();
        EXPECT_TRUE(b.x1 >= 0 && b.y1 >= 0 && b.x2 <= width_ && b.y2 <= height_) << "on the screen";
        // The discs' reds: the panels' close buttons and the friend card's darker delete (176, 58, 46).
        auto discRed = [](video::SColor c) { return c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90; };
        const Rect2D disc = inkBox(shot, b, discRed);
        EXPECT_TRUE(drawtest::squareInk(disc, (b.x2 - b.x1) * 2 / 3)) << "the close button's disc";
    }
    // A text's drawn extent: its rectangle cut to the width of its words.
    static Rect2D drawn(I_Text* t)
    {
        Rect2D r = t->getRect();
        r.x2 = std::min(r.x2, r.x1 + t->getTextWidth());
        return r;
    }

    std::unique_ptr<MultiLanguage> lang_;
    DataCenter data_;
    ReplyNet net_;
    LiteMsg bus_;
};

// The newbie task's line, its hint and the position line on the left; the
// guide's card beside them, left of the side bar; no green task letter under
// the card.
TEST_P(HudOverlap, TheGuideCardLiesBesideTheTaskAndPositionLines)
{
    UI ui;
    enterMap(ui);
    ui.taskSetCurrent(102); // follow the newbie guide
    ui.eventUser(userevent::TimeElapsed, 0);
    ASSERT_NE(nullptr, ui.guideCard());
    I_GUIImage* card = ui.guideCard()->image();
    ASSERT_NE(nullptr, card);
    ASSERT_TRUE(card->isVisible());
    video::IImage* shot = shoot(shotName("guide_card"), 2);
    ASSERT_NE(nullptr, shot);
    const Rect2D c = card->getAbsoluteRect();
    EXPECT_GT(c.x2 - c.x1, width_ / 8) << "a card still worth reading";
    std::vector<I_Text*> left;
    if (Avatar* a = ui.avatar())
        left.push_back(a->coordsLabel());
    ASSERT_NE(nullptr, ui.task());
    EXPECT_GT(ui.task()->lineRight(), 0) << "the task line shown";
    EXPECT_LE(ui.task()->lineRight(), c.x1) << "the card over the task line";
    for (I_Text* t : left)
        if (t && t->guiElement()->isVisible() && t->getTextWidth() > 0)
            EXPECT_FALSE(meet(c, drawn(t))) << "the card over the position line";
    EXPECT_EQ(0, count(shot, c, taskGreen)) << "a green line drawn over the card";
    // Left of the side bar's first row.
    for (UIButton* b : ui.sideBar()->topButtons())
        EXPECT_FALSE(meet(c, b->getImage()->getAbsoluteRect())) << "the card under the side bar";
    shot->drop();
}

// In a territory the side bar holds eight buttons. Where that leaves the
// card too little room beside the left column's texts (a small screen, the
// English task line), it lies whole below the side bar, unfolded or not,
// left of the flight buttons: its words near their design size, over
// nothing the player reads or touches.
TEST_P(HudOverlap, TheGuideCardKeepsItsSizeBesideASideBarOfEightButtons)
{
    UI ui;
    enterMap(ui);
    ui.taskSetCurrent(102); // follow the newbie guide
    ui.eventUser(userevent::TimeElapsed, 0);
    ASSERT_NE(nullptr, ui.guideCard());
    ASSERT_NE(nullptr, ui.guideCard()->image());
    MapInitInfor territory{};
    territory.mapType = 3;
    ui.onMapInit(&territory);
    ui.eventUser(userevent::TimeElapsed, 0);
    SettingPanel* side = ui.sideBar();
    ASSERT_NE(nullptr, side);
    ASSERT_TRUE(side->returnButton()->isVisible()) << "the way back to the world: the eighth button";
    I_GUIImage* card = ui.guideCard()->image();
    ASSERT_NE(nullptr, card);
    ASSERT_TRUE(card->isVisible());
    video::IImage* shot = shoot(shotName("guide_card_territory"), 2);
    ASSERT_NE(nullptr, shot);
    const Rect2D c = card->getAbsoluteRect();
    // Its design size: 280 of the 1280 x 720 screen's pixels wide.
    const int full = static_cast<int>(280 * std::min(width_ / 1280.0f, height_ / 720.0f));
    EXPECT_GE((c.x2 - c.x1) * 10, full * 9) << "the card shrank past easy reading";
    EXPECT_TRUE(c.x1 >= 0 && c.y1 >= 0 && c.x2 <= width_ && c.y2 <= height_) << "on the screen";
    std::vector<UIButton*> bar = side->topButtons();
    bar.insert(bar.end(), side->moreButtons().begin(), side->moreButtons().end());
    bar.push_back(side->returnButton());
    bar.insert(bar.end(), {side->flyUpButton(), side->flyDownButton(), side->jumpButton()});
    for (UIButton* b : bar)
        EXPECT_FALSE(meet(c, b->getImage()->getAbsoluteRect()))
            << "the card under the side bar (unfolded or not) or the flight and jump buttons";
    EXPECT_GE(c.x1, ui.task()->lineRight()) << "the card over the task line";
    if (Avatar* a = ui.avatar())
        if (I_Text* coords = a->coordsLabel(); coords && coords->guiElement()->isVisible())
            EXPECT_FALSE(meet(c, drawn(coords))) << "the card over the position line";
    EXPECT_EQ(0, count(shot, c, taskGreen)) << "a green line drawn over the card";
    shot->drop();
}

// The chat lines lie under the arrow pad, not over its buttons.
TEST_P(HudOverlap, TheChatLinesLeaveTheArrowPadFree)
{
    UI ui;
    enterMap(ui);
    ui.setControlMethod(false); // the arrow pad
    auto* form = static_cast<ChatForm*>(ui.chatForm());
    ASSERT_NE(nullptr, form);
    form->onUserEvent(userevent::MapFirstLoadDone, 0);
    ASSERT_NE(nullptr, form->list(5));
    const auto p = form->list(5)->getRelativePosition();
    const Rect2D lines{p.UpperLeftCorner.X, p.UpperLeftCorner.Y, p.LowerRightCorner.X, p.LowerRightCorner.Y};
    // The pad's four buttons on the 1280 x 720 design, each axis scaled.
    const float sx = width_ / 1280.0f, sy = height_ / 720.0f;
    for (const Rect2D& d : {Rect2D{158, 236, 286, 364}, Rect2D{158, 492, 286, 620}, Rect2D{30, 364, 158, 492},
                            Rect2D{286, 364, 414, 492}}) {
        const Rect2D r{int(d.x1 * sx), int(d.y1 * sy), int(d.x2 * sx), int(d.y2 * sy)};
        EXPECT_FALSE(meet(lines, r)) << "the chat lines over the pad's button at " << r.x1 << "," << r.y1;
    }
    EXPECT_LE(lines.y2, height_);
    EXPECT_GT(lines.y2 - lines.y1, height_ / 10) << "room for a few lines";
    video::IImage* shot = shoot(shotName("chat_lines"));
    ASSERT_NE(nullptr, shot);
    shot->drop();
}

// The hotbar shows four cells and a half: the half cell at an edge says the
// strip goes on. The forward arrow steps four cells, then to the last rest;
// a click on a cell picks it and leaves the strip where it was; the back
// arrow then shown lies clear of the chat lines.
TEST_P(HudOverlap, TheHotbarShowsFourCellsAndAHalfAndItsArrowsStepBesideTheChatLines)
{
    UI ui;
    enterMap(ui);
    auto* form = static_cast<ChatForm*>(ui.chatForm());
    ASSERT_NE(nullptr, form);
    form->onUserEvent(userevent::MapFirstLoadDone, 0);
    ASSERT_NE(nullptr, form->list(5));
    ShortcutBar& bar = ui.hotbar();
    for (int i = 0; i < ShortcutBar::kCells; ++i)
        ui.setShortcutSlot(i, 100 + i, 1, 0, L"item", L"", false);
    const Rect2D win = bar.window()->getRect();
    EXPECT_EQ(423, win.x2 - win.x1);
    // The cells whole in the window, and the one cut at its edge.
    auto cells = [&](bool whole) {
        std::vector<int> out;
        const int sx = bar.strip()->getRect().x1, w = win.x2 - win.x1;
        for (int i = 0; i < ShortcutBar::kCells; ++i) {
            const Rect2D icon = bar.currentPage()->slots[i].image->getRect();
            const bool in = icon.x1 + sx >= 0 && icon.x2 + sx <= w;
            const bool cut = !in && icon.x2 + sx > 0 && icon.x1 + sx < w;
            if (whole ? in : cut)
                out.push_back(i);
        }
        return out;
    };
    auto click = [&](const Rect2D& r) {
        xEvent::xTouchInput t;
        t.X = (r.x1 + r.x2) / 2;
        t.Y = (r.y1 + r.y2) / 2;
        for (auto e : {xEvent::TOUCH_PRESSED_DOWN, xEvent::TOUCH_MOVED, xEvent::TOUCH_LEFT_UP}) {
            t.Event = e;
            ui.eventTouch(t);
            t.X += 1; // a mouse moves a pixel on the way
        }
    };
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), cells(true)) << "at rest";
    EXPECT_EQ(std::vector<int>{4}, cells(false)) << "the fifth cell halved at the bar's end";
    video::IImage* shot = shoot(shotName("hotbar_rest"));
    ASSERT_NE(nullptr, shot);
    shot->drop();

    const Rect2D forward = bar.rightArrow()->getRect();
    EXPECT_EQ(win.x2, forward.x1) << "the forward arrow right after the half cell";
    click(forward);
    EXPECT_EQ(-376, bar.strip()->getRect().x1) << "four cells on";
    EXPECT_EQ((std::vector<int>{4, 5, 6, 7}), cells(true));
    shot = shoot(shotName("hotbar_step"));
    ASSERT_NE(nullptr, shot);
    shot->drop();
    click(forward);
    const Rect2D strip = bar.strip()->getRect();
    EXPECT_EQ(-423, strip.x1) << "the last rest";
    EXPECT_EQ((std::vector<int>{5, 6, 7, 8}), cells(true));
    EXPECT_EQ(std::vector<int>{4}, cells(false)) << "the fifth cell halved at the bar's start";
    ASSERT_TRUE(bar.leftArrow()->isVisible());
    EXPECT_FALSE(bar.rightArrow()->isVisible());
    const auto p = form->list(5)->getRelativePosition();
    const Rect2D lines{p.UpperLeftCorner.X, p.UpperLeftCorner.Y, p.LowerRightCorner.X, p.LowerRightCorner.Y};
    EXPECT_FALSE(meet(lines, bar.leftArrow()->getRect())) << "the back arrow over the chat lines";
    EXPECT_GT(lines.x2 - lines.x1, width_ / 6) << "room for a line";
    shot = shoot(shotName("hotbar_slid"));
    ASSERT_NE(nullptr, shot);
    shot->drop();

    // A click on the seventh cell as it lies now.
    const Rect2D icon = bar.currentPage()->slots[6].image->getRect();
    click({win.x1 + strip.x1 + icon.x1, win.y1 + icon.y1, win.x1 + strip.x1 + icon.x2, win.y1 + icon.y2});
    EXPECT_EQ(6, ui.getShortcutIndex()) << "the click picked the cell under it";
    EXPECT_EQ(strip.x1, bar.strip()->getRect().x1) << "a click does not slide the bar";
    shot = shoot(shotName("hotbar_clicked"));
    ASSERT_NE(nullptr, shot);
    shot->drop();
}

// The held item's name gives way to the eat bar that lies in its band.
TEST_P(HudOverlap, TheEatBarTakesTheHeldItemsNamePlace)
{
    UI ui;
    enterMap(ui);
    ui.setShortcutSlot(1, 6101, 1, 0, english() ? L"Apple" : L"苹果", L"", false);
    ShortcutBar& bar = ui.hotbar();
    const Rect2D win = bar.window()->getRect();
    const Rect2D icon = bar.currentPage()->slots[1].image->getRect();
    const int sx = bar.strip()->getRect().x1;
    const int x = win.x1 + sx + (icon.x1 + icon.x2) / 2, y = win.y1 + (icon.y1 + icon.y2) / 2;
    xEvent::xTouchInput t;
    t.X = x;
    t.Y = y;
    t.Event = xEvent::TOUCH_PRESSED_DOWN;
    ui.eventTouch(t);
    t.Event = xEvent::TOUCH_LEFT_UP;
    ui.eventTouch(t);
    ASSERT_TRUE(bar.caption()->guiElement()->isVisible());
    ui.showEatBar(2000);
    video::IImage* shot = shoot(shotName("eat_bar"));
    ASSERT_NE(nullptr, shot);
    EXPECT_FALSE(bar.caption()->guiElement()->isVisible()) << "the name under the eat bar";
    shot->drop();
}

TEST_P(HudOverlap, TheTeamAndHomeCloseButtonsAndTheFriendsDeleteAreWhole)
{
    Team team;
    team.start();
    team.open();
    video::IImage* shot = shoot(shotName("team"), 2);
    ASSERT_NE(nullptr, shot);
    ASSERT_FALSE(team.fixedButtons().empty());
    UIButton* close = nullptr;
    for (const auto& b : team.fixedButtons())
        if (!close || b->getImage()->getAbsoluteRect().y1 < close->getImage()->getAbsoluteRect().y1)
            close = b.get(); // the one over the top edge
    expectWholeButton(shot, close);
    shot->drop();
    team.close();

    PersonalHome home;
    home.start();
    xEvent::xKeyInput j;
    j.Key = 74;
    j.PressedDown = false;
    home.eventKey(j);
    shot = shoot(shotName("home"), 2);
    ASSERT_NE(nullptr, shot);
    expectWholeButton(shot, home.closeButton());
    shot->drop();
    home.eventKey(j);

    Friend f;
    f.start();
    f.showPanel(true);
    std::string friends;
    friends += std::string(1, '\1') + le32(3001) + le32(1) + le32(10) + le32(0) + gbk(L"Lily", 32);
    net_.deliver(L"好友信息数据", friends);
    shot = shoot(shotName("friend_card"), 2);
    ASSERT_NE(nullptr, shot);
    UIButton* remove = f.button(L"好友/关闭.png");
    ASSERT_NE(nullptr, remove);
    expectWholeButton(shot, remove);
    shot->drop();
}

// The task line and its hint as high as their letters draw; the status
// panel's three numbers each in its own row; the tip clear of the guide's
// card and of a window's heading; the card's words drawn large enough to
// keep the dots of their letters.
TEST_P(HudOverlap, LinesKeepTheirLettersAndTheTipKeepsClear)
{
    UI ui;
    enterMap(ui);
    ui.taskSetCurrent(102);
    ui.eventUser(userevent::TimeElapsed, 0);
    auto* task = dynamic_cast<Task*>(ui.task());
    ASSERT_NE(nullptr, task);
    for (I_Text* t : {task->lineText(), task->hintText()}) {
        ASSERT_NE(nullptr, t);
        const Rect2D r = t->getRect();
        EXPECT_GE(r.y2 - r.y1, t->getTextHeight()) << "a task line cut below its letters";
    }
    EXPECT_LE(task->lineText()->getRect().y2, task->hintText()->getRect().y1);

    Avatar* avatar = ui.avatar();
    ASSERT_NE(nullptr, avatar);
    avatar->setHp(100);
    avatar->setHunger(100);
    avatar->setThirst(100);
    std::vector<Rect2D> rows;
    for (I_Text* t : {avatar->hpText(), avatar->hungerText(), avatar->thirstText()}) {
        ASSERT_NE(nullptr, t);
        const Rect2D r = t->getRect();
        EXPECT_LE(t->getTextHeight(), r.y2 - r.y1) << "a number higher than its row";
        EXPECT_LE(t->getTextWidth(), r.x2 - r.x1) << "a number wider than its row";
        rows.push_back(r);
    }
    EXPECT_LE(rows[0].y2, rows[1].y1);
    EXPECT_LE(rows[1].y2, rows[2].y1);

    ASSERT_NE(nullptr, ui.guideCard());
    I_GUIImage* card = ui.guideCard()->image();
    ASSERT_NE(nullptr, card);
    ui.showTip(english() ? L"You are already in the main world" : L"已在主世界", 3000, nullptr);
    const Rect2D tip = ui.tipText()->getRect();
    EXPECT_FALSE(meet(tip, card->getAbsoluteRect())) << "the tip over the guide's card";
    video::IImage* shot = shoot(shotName("tip_and_card"), 2);
    ASSERT_NE(nullptr, shot);
    // The card's words: white ink in its lower band, at least 12 pixels high.
    const Rect2D c = card->getAbsoluteRect();
    const Rect2D band{c.x1, c.y1 + (c.y2 - c.y1) * 2 / 3, c.x2, c.y2};
    auto white = [](video::SColor p) { return p.getRed() > 200 && p.getGreen() > 200 && p.getBlue() > 200; };
    const Rect2D words = drawtest::inkBox(shot, band, white);
    EXPECT_GE(words.y2 - words.y1, 12) << "the card's words drawn too small to keep their dots";
    shot->drop();

    // A window's heading: the home screen's first line stays clear of the tip.
    auto* home = static_cast<PersonalHome*>(ui.personalHome());
    ASSERT_NE(nullptr, home);
    xEvent::xKeyInput j;
    j.Key = 74;
    j.PressedDown = false;
    home->eventKey(j);
    ASSERT_TRUE(home->isHomePanelOpen());
    ui.showTip(english() ? L"You are already in the main world" : L"已在主世界", 3000, nullptr);
    const Rect2D panel = home->homePanel()->getAbsoluteRect();
    EXPECT_GT(ui.tipText()->getRect().y1, panel.y1 + (panel.y2 - panel.y1) / 4) << "the tip over the heading";
    home->eventKey(j);
}

// In the arrow pad's scheme a tip over the world keeps clear of the pad's
// buttons: the leaving of the safe zone, said while the player walks with
// them, hid the → button for three seconds.
TEST_P(HudOverlap, ATipOverTheWorldKeepsClearOfTheArrowPad)
{
    UI ui;
    enterMap(ui);
    OnScreenControls* controls = ui.onScreenControls();
    ASSERT_NE(nullptr, controls);
    controls->setControlMethod(false);
    ASSERT_TRUE(controls->pad().isShown());
    for (const wchar_t* words : {L"You have left the safe zone", L"您已经离开安全区",
                                 L"The cube is too far away to reach from here, come closer first"}) {
        ui.showTip(words, 3000, nullptr);
        const Rect2D tip = ui.tipText()->getRect();
        for (const auto& b : controls->pad().buttons())
            EXPECT_FALSE(meet(tip, b->getRect())) << "the tip over an arrow button";
        EXPECT_LE(tip.x2, width_);
        EXPECT_LE(ui.tipText()->getTextWidth(), tip.x2 - tip.x1) << "the tip's words cut";
    }
    ui.showTip(english() ? L"You have left the safe zone" : L"您已经离开安全区", 3000, nullptr);
    video::IImage* shot = shoot(shotName("tip_and_pad"), 2);
    ASSERT_NE(nullptr, shot);
    shot->drop();
}

// The inventory as open or closed, for where the tips go.
class OpenBag : public testsupport::NullBag {
public:
    bool open = false;
    bool isOpen() override { return open; }
};

// A tip over a window lies at the screen's foot, clear of what the window
// shows (the task panel's rewards, the sign-in days, the purchase popup's
// total, the furnace's cells), and back below the middle once the window
// closes; the hunger line lies clear of the held item's name and the eat
// bar, and is not drawn over a window.
TEST_P(HudOverlap, TipsAndTheHungerLineCoverNothingThePlayerReads)
{
    OpenBag bag;
    publish(svc::Knapsack, static_cast<I_Knapsack*>(&bag));
    UI ui;
    enterMap(ui);
    const wchar_t* words = english() ? L"Not enough points" : L"积分不足";
    auto tipOver = [&](const Rect2D& r) { return meet(ui.tipText()->getRect(), r); };

    // The hunger line over the hotbar with the held item's name and the eat bar.
    ShortcutBar& bar = ui.hotbar();
    ui.setShortcutSlot(1, 6101, 1, 0, english() ? L"Apple" : L"苹果", L"", false);
    const Rect2D win = bar.window()->getRect();
    const Rect2D icon = bar.currentPage()->slots[1].image->getRect();
    xEvent::xTouchInput t;
    t.X = win.x1 + bar.strip()->getRect().x1 + (icon.x1 + icon.x2) / 2;
    t.Y = win.y1 + (icon.y1 + icon.y2) / 2;
    for (auto e : {xEvent::TOUCH_PRESSED_DOWN, xEvent::TOUCH_LEFT_UP}) {
        t.Event = e;
        ui.eventTouch(t);
    }
    ASSERT_TRUE(bar.caption()->guiElement()->isVisible());
    bar.Onhunger(1);
    ASSERT_NE(nullptr, bar.warning());
    EXPECT_TRUE(bar.warning()->guiElement()->isVisible());
    EXPECT_FALSE(meet(drawn(bar.warning()), bar.caption()->getRect())) << "the hunger line over the item's name";
    ui.showEatBar(2000);
    ASSERT_NE(nullptr, bar.eatBar());
    EXPECT_FALSE(meet(drawn(bar.warning()), bar.eatBar()->getAbsoluteRect())) << "the hunger line over the eat bar";
    video::IImage* shot = shoot(shotName("hunger_line"));
    ASSERT_NE(nullptr, shot);
    shot->drop();
    ui.hideEatBar();

    // The task panel: its rewards at the panel's foot.
    ui.taskSetCurrent(101);
    auto* task = dynamic_cast<Task*>(ui.task());
    ASSERT_NE(nullptr, task);
    ASSERT_TRUE(task->showPanel(true));
    ui.showTip(words, 3000, nullptr);
    const Rect2D taskPanel = task->panelImage()->getAbsoluteRect();
    EXPECT_FALSE(tipOver(taskPanel)) << "the tip over the task panel";
    shot = shoot(shotName("tip_task_panel"));
    ASSERT_NE(nullptr, shot);
    shot->drop();
    task->showPanel(false);
    ui.eventUser(userevent::TimeElapsed, 0);
    EXPECT_EQ(height_ * 3 / 5, ui.tipText()->getRect().y1) << "the tip back below the middle";

    // The sign-in days.
    auto* signIn = dynamic_cast<QianDaoReward*>(ui.panel(UI::Panel::SignIn));
    ASSERT_NE(nullptr, signIn);
    signIn->showPanel(true);
    ASSERT_NE(nullptr, signIn->background());
    ui.eventUser(userevent::TimeElapsed, 0); // the tip shown before the window moves off it
    EXPECT_FALSE(tipOver(signIn->background()->getAbsoluteRect())) << "the tip over the sign-in days";
    signIn->showPanel(false);

    // The online rewards: the line under the list (today's minutes) and the
    // close switch over the window's top edge stay clear and whole.
    auto* rewards = dynamic_cast<OnlineRewards*>(ui.panel(UI::Panel::OnlineRewards));
    ASSERT_NE(nullptr, rewards);
    OnlineReward rows[3];
    for (int i = 0; i < 3; ++i) {
        rows[i].head[0] = i + 1;
        rows[i].head[1] = 30 * (i + 1);
        rows[i].experience = 10;
    }
    rewards->onRewardList(rows, 3);
    rewards->showPanel(true);
    ASSERT_NE(nullptr, rewards->minutesText());
    ui.showTip(words, 3000, nullptr);
    const core::recti today = rewards->minutesText()->guiElement()->getAbsolutePosition();
    EXPECT_FALSE(tipOver({today.UpperLeftCorner.X, today.UpperLeftCorner.Y, today.LowerRightCorner.X,
                          today.LowerRightCorner.Y}))
        << "the tip over the line of today's minutes";
    EXPECT_LE(today.LowerRightCorner.Y + 2, ui.tipText()->getRect().y1) << "the tip touching today's minutes";
    // The window comes down near the screen's foot: the tip lies under its
    // bottom frame line, whole on the screen, its words not cut.
    const Rect2D frame = rewards->frame()->getAbsoluteRect();
    EXPECT_FALSE(tipOver(frame)) << "the tip over the window's bottom edge at " << frame.y2;
    EXPECT_LE(ui.tipText()->getRect().y2, height_);
    EXPECT_LE(ui.tipText()->getTextWidth(), ui.tipText()->getRect().x2 - ui.tipText()->getRect().x1);
    EXPECT_GE(ui.tipText()->getFontSize(), 18) << "readable";
    shot = shoot(shotName("tip_online_rewards"), 2);
    ASSERT_NE(nullptr, shot);
    expectWholeButton(shot, rewards->closeButton());
    shot->drop();
    rewards->showPanel(false);

    // The store's purchase popup, with its total; the hunger line stays off it.
    auto* store = dynamic_cast<storeUI*>(ui.store());
    ASSERT_NE(nullptr, store);
    SItem apple;
    apple.id = 6101;
    std::wcsncpy(apple.name, english() ? L"Apple" : L"苹果", SItem::NameChars - 1);
    store->itemLookupHook = [&apple](int id) { return id == apple.id ? &apple : nullptr; };
    std::string goods(21, '\0');
    const std::int32_t record[5] = {6101, 5, 20, 0, 2};
    std::memcpy(&goods[0], record, 20);
    store->onGoodsList(goods.data(), int(goods.size()), false);
    ui.storeShowItem(6101);
    auto* popup = dynamic_cast<PropsPurchase*>(store->popup());
    ASSERT_NE(nullptr, popup);
    ASSERT_TRUE(popup->isOpen());
    ui.showTip(words, 3000, nullptr);
    EXPECT_FALSE(tipOver(popup->background()->getAbsoluteRect())) << "the tip over the purchase popup";
    EXPECT_FALSE(tipOver(store->mainPanel()->getAbsoluteRect())) << "the tip over the store";
    bar.Onhunger(1);
    EXPECT_FALSE(bar.warning()->guiElement()->isVisible()) << "the hunger line over the store";
    shot = shoot(shotName("tip_purchase_popup"), 2);
    ASSERT_NE(nullptr, shot);
    shot->drop();
    store->close();

    // The inventory's furnace page: its lowest cells (fuel and output) end
    // at 492 of the 720 design's height.
    bag.open = true;
    ui.showTip(words, 3000, nullptr);
    EXPECT_GT(ui.tipText()->getRect().y1, 492 * height_ / 720) << "the tip over the furnace's cells";
    EXPECT_LE(ui.tipText()->getRect().y2, height_);
}

// The windows the player opens with a key (friends I, ranking boards X, team
// T, family K) lie over the status panel and a visited home's like heart:
// neither is drawn over or around an open window, and both are back when it
// closes. A visit chosen on the friends screen ends with the screen still
// open: the heart, made then, waits for it to close.
TEST_P(HudOverlap, TheStatusPanelAndTheLikeHeartGiveWayToAWindow)
{
    UI ui;
    enterMap(ui);
    Avatar* avatar = ui.avatar();
    ASSERT_NE(nullptr, avatar);
    ASSERT_TRUE(avatar->visible());
    auto press = [&ui](int key) {
        xEvent::xKeyInput k;
        k.Key = key;
        k.PressedDown = true;
        ui.eventKey(k);
        k.PressedDown = false;
        ui.eventKey(k);
        ui.eventUser(userevent::TimeElapsed, 0);
    };
    auto pink = [](video::SColor c) { return c.getRed() > 200 && c.getGreen() < 150 && c.getBlue() > 80; };

    press('I');
    I_HudPanel* friends = ui.panel(UI::Panel::Friend);
    ASSERT_NE(nullptr, friends);
    ASSERT_TRUE(friends->isOpen());
    ui.showHomePraise(4242); // the leap into the neighbour's home ends
    ui.eventUser(userevent::TimeElapsed, 0);
    ASSERT_NE(nullptr, ui.likeButton());
    const Rect2D heart = ui.likeButton()->getImage()->getAbsoluteRect();
    video::IImage* shot = shoot(shotName("visit_from_friends"), 2);
    ASSERT_NE(nullptr, shot);
    EXPECT_EQ(0, count(shot, heart, pink)) << "the heart drawn over the friends screen";
    shot->drop();
    EXPECT_FALSE(ui.likeButton()->isVisible());
    EXPECT_FALSE(avatar->visible()) << "the status panel around the friends screen";
    press('I');
    ASSERT_FALSE(friends->isOpen());
    EXPECT_TRUE(ui.likeButton()->isVisible()) << "the heart back with the screen closed";
    EXPECT_TRUE(avatar->visible()) << "the status panel back";
    shot = shoot(shotName("heart_over_world"), 2);
    ASSERT_NE(nullptr, shot);
    EXPECT_GT(count(shot, heart, pink), drawtest::area(heart) / 20) << "the heart drawn over the world";
    shot->drop();

    struct Window {
        const char* name;
        int key;
        UI::Panel panel;
        std::function<void()> answer; // the server's answer that opens it
    };
    const Window windows[] = {
        {"friends", 'I', UI::Panel::Friend, nullptr},
        {"ranking", 'X', UI::Panel::Ranking, nullptr},
        {"team", 'T', UI::Panel::Team, nullptr},
        {"family", 'K', UI::Panel::Family,
         [this] {
             net_.deliver(L"get_all_family", le32(10) + gbk(L"青山会", 32) + le32(3) + le32(50) + gbk(L"欢迎", 128));
         }},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        press(w.key);
        if (w.answer)
            w.answer();
        ui.eventUser(userevent::TimeElapsed, 0);
        I_HudPanel* window = ui.panel(w.panel);
        ASSERT_NE(nullptr, window);
        ASSERT_TRUE(window->isOpen());
        EXPECT_FALSE(avatar->visible()) << "the status panel over the window";
        EXPECT_FALSE(ui.likeButton()->isVisible()) << "the like heart over the window";
        shot = shoot(shotName(std::string("under_") + w.name), 2);
        ASSERT_NE(nullptr, shot);
        EXPECT_EQ(0, count(shot, heart, pink)) << "the heart drawn with the window open";
        shot->drop();
        press(w.key);
        ASSERT_FALSE(window->isOpen());
        EXPECT_TRUE(avatar->visible()) << "the status panel back";
        EXPECT_TRUE(ui.likeButton()->isVisible()) << "the like heart back";
    }
}

// The team line ("<leader>的队伍n/5") is part of the HUD: it goes with the
// rest of it under the team window and the chat window, and comes back when
// they close.
TEST_P(HudOverlap, TheTeamLineGoesWithTheHudUnderAWindow)
{
    UI ui;
    enterMap(ui);
    std::string team = le32(42) + le32(0) + le32(0);
    const wchar_t* names[] = {L"船长", L"水手"};
    for (int i = 0; i < 5; ++i)
        team += le32(i < 2 ? 42 + i : -1) + gbk(i < 2 ? names[i] : L"", 32);
    net_.deliver(L"get_one_player_team", team);
    auto* label = static_cast<Team*>(ui.team())->teamLabel();
    ASSERT_NE(nullptr, label);
    ASSERT_TRUE(label->guiElement()->isVisible());
    const Rect2D line = drawn(label);
    // All of it: the words as wide and high as their box lets them be.
    const Rect2D box = label->getRect();
    EXPECT_LE(label->getTextWidth(), box.x2 - box.x1) << "the team line cut";
    EXPECT_LE(label->getTextHeight(), box.y2 - box.y1) << "the team line cut";
    auto labelGreen = [](video::SColor c) { return c.getGreen() > 200 && c.getRed() < 60 && c.getBlue() < 60; };
    auto tap = [&ui](const Rect2D& r) {
        xEvent::xTouchInput t;
        t.X = (r.x1 + r.x2) / 2;
        t.Y = (r.y1 + r.y2) / 2;
        for (auto e : {xEvent::TOUCH_PRESSED_DOWN, xEvent::TOUCH_LEFT_UP}) {
            t.Event = e;
            ui.eventTouch(t);
        }
        ui.eventUser(userevent::TimeElapsed, 0);
    };
    SettingPanel* side = ui.sideBar();
    ASSERT_NE(nullptr, side);
    const Rect2D teamButton = side->moreButtons()[4]->getRect();
    const Rect2D chatButton = side->topButtons()[0]->getRect();
    struct Window {
        const char* name;
        UI::Panel panel;
        std::function<void()> open; // by the side bar's buttons
    };
    const Window windows[] = {
        {"team", UI::Panel::Team, [&] { tap(side->showButton()->getRect()); tap(teamButton); }},
        {"chat", UI::Panel::Chat, [&] { tap(chatButton); }},
    };
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        w.open();
        ASSERT_TRUE(ui.panel(w.panel)->isOpen());
        EXPECT_FALSE(label->guiElement()->isVisible()) << "the team line over the window";
        video::IImage* shot = shoot(shotName(std::string("team_line_under_") + w.name), 2);
        ASSERT_NE(nullptr, shot);
        EXPECT_EQ(0, count(shot, line, labelGreen)) << "the team line drawn with the window open";
        shot->drop();
        xEvent::xKeyInput esc;
        esc.Key = 27;
        for (bool down : {true, false}) {
            esc.PressedDown = down;
            ui.eventKey(esc);
        }
        ui.eventUser(userevent::TimeElapsed, 0);
        ASSERT_FALSE(ui.panel(w.panel)->isOpen());
        EXPECT_TRUE(label->guiElement()->isVisible()) << "the team line back with the window closed";
    }
}

// The developer's debug lines, shown, lie below the side bar's buttons (both
// rows, the return button among them), not under them.
TEST_P(HudOverlap, TheDebugLinesKeepClearOfTheSideBar)
{
    UI ui;
    testsupport::ScopedPublish published(svc::UI, static_cast<I_UI*>(&ui));
    enterMap(ui);
    SettingPanel* side = ui.sideBar();
    ASSERT_NE(nullptr, side);
    side->setMoreVisible(true);
    side->setReturnVisible(true);
    DebugDisplay debug(engine_.device());
    debug.create();
    debug.show(true);
    const float picked[3] = {-123456.789f, 98765.4321f, -1234.5f}, camera[3] = {-123456.789f, 9876.5f, 4321.25f};
    debug.update(picked, camera, 12.5f);
    video::IImage* shot = shoot(shotName("debug_lines"), 2);
    ASSERT_NE(nullptr, shot);
    shot->drop();
    std::vector<UIButton*> buttons = side->topButtons();
    buttons.insert(buttons.end(), side->moreButtons().begin(), side->moreButtons().end());
    for (UIButton* b : {side->showButton(), side->hideButton(), side->returnButton(),
                        static_cast<UIButton*>(side->onlineRewardButton()), static_cast<UIButton*>(side->signInButton())})
        buttons.push_back(b);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Rect2D line = debug.lineRect(i);
        EXPECT_TRUE(line.x1 >= 0 && line.y1 >= 0 && line.x2 <= width_ && line.y2 <= height_ / 2) << "on the screen's top half";
        for (UIButton* b : buttons)
            EXPECT_FALSE(meet(line, b->getRect())) << "the line under the button at " << b->getRect().x1;
    }
}

// The reconnecting notice over the first entry's scheme choice: nothing of
// the choice shows around the notice's board (its OK button lies below the
// board), and the choice is back as it was when the link is.
TEST_P(HudOverlap, TheReconnectingNoticeCoversTheSchemeChoice)
{
    UI ui;
    enterMap(ui);
    auto* choice = dynamic_cast<ControlMethod*>(ui.panel(UI::Panel::ControlMethod));
    ASSERT_NE(nullptr, choice);
    choice->createControlMethod();
    choice->setVisible(true);
    ASSERT_NE(nullptr, choice->okButton());
    const Rect2D ok = choice->okButton()->getImage()->getAbsoluteRect();
    auto okGreen = [](video::SColor c) { return c.getGreen() > 150 && c.getRed() < 120 && c.getBlue() < 100; };
    video::IImage* shot = shoot(shotName("scheme_choice"));
    ASSERT_NE(nullptr, shot);
    const int shown = count(shot, ok, okGreen);
    shot->drop();
    ASSERT_GT(shown, (ok.x2 - ok.x1) * (ok.y2 - ok.y1) / 3) << "the choice's OK button";

    ui.showDisconnectNotice(true);
    ui.reconnectNotice()->showBackground();
    shot = shoot(shotName("notice_over_choice"));
    ASSERT_NE(nullptr, shot);
    EXPECT_LT(count(shot, ok, okGreen), shown / 10) << "the choice's OK button beside the notice's board";
    shot->drop();
    EXPECT_TRUE(choice->isOpen()) << "the choice still to be made";

    ui.showDisconnectNotice(false);
    EXPECT_TRUE(choice->background()->isVisible()) << "the choice back with the link";
}

INSTANTIATE_TEST_SUITE_P(Screens, HudOverlap,
                         ::testing::Values(Screen{1280, 720, 0}, Screen{1024, 768, 0}, Screen{1280, 720, 1},
                                           Screen{1024, 768, 1}),
                         screenName);

} // namespace
