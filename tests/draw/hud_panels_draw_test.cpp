// The side button bar, the notice board with a Chinese announcement, the exit
// dialog and the reconnecting notice in a real OpenGL window (under Xvfb), on
// the pictures the build drew; each kept as a screenshot in test-output/ and
// checked for where its ink landed.
#include "PanelDraw.h"

#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "ui/UI.h"
#include "ui/hud/Billboard.h"
#include "ui/hud/GameDisconnectUI.h"
#include "ui/hud/GameExitContinue.h"
#include "ui/hud/SettingPanel.h"
#include "widgets/ORButton.h"
#include "widgets/UIButton.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <chrono>
#include <string>

using namespace irr;

namespace {

using drawtest::area;
using drawtest::count;

// The engine clears the screen to dark green; anything else is ink.
bool ink(video::SColor c)
{
    // The clear colour counts as background within a small tolerance: (0, 100, 0) is not ink,
    // while (0, 120, 0) or (20, 100, 0) already is.
    return !(c.getRed() < 16 && c.getBlue() < 16 && c.getGreen() > 84 && c.getGreen() < 116);
}
bool white(video::SColor c) { return c.getRed() > 220 && c.getGreen() > 220 && c.getBlue() > 220; }
bool alertRed(video::SColor c) { return c.getRed() > 180 && c.getGreen() < 120 && c.getBlue() < 120; }
// Green must exceed 120 while the cleared screen is recognised only below 116, so bare background
// cannot pass for a green button.
bool green(video::SColor c) { return c.getGreen() > 120 && c.getRed() < 140 && c.getBlue() < 100; }
// Blue below 90 keeps white out, and green above 140 keeps out what alertRed accepts, so no pixel
// counts as both.
bool amber(video::SColor c) { return c.getRed() > 200 && c.getGreen() > 140 && c.getBlue() < 90; }

class HudPanelsDraw : public drawtest::PanelDraw {
protected:
    HudPanelsDraw() : PanelDraw(L"hud panels", "<set><language>cn</language></set>") {}
    void SetUp() override
    {
        PanelDraw::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the set-up would carry on. TearDown still runs afterwards, with lang_ null.
        if (HasFatalFailure())
            return;
        lang_ = std::make_unique<MultiLanguage>();
        // Only a raw pointer is published; lang_ remains the owner and has to outlive its use as a
        // service.
        publish(svc::MultiLanguage, static_cast<I_MultiLanguage*>(lang_.get()));
    }
    void TearDown() override
    {
        // The order matters: the services are withdrawn first, then the language object they point
        // to is destroyed, and the base is torn down last.
        unpublish();
        lang_.reset();
        PanelDraw::TearDown();
    }
    // Keeps updating the timers without sleeping until at least ms milliseconds of real time have
    // passed; zero or less does nothing.
    void runFor(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
            timers_.update();
    }

    std::unique_ptr<MultiLanguage> lang_;
};

TEST_F(HudPanelsDraw, TheSideBarShowsBothRowsAndTheHoldButtonsOnTheirPictures)
{
    SettingPanel bar;
    bar.start();
    bar.setVisible(true);
    bar.initButtonVisible();
    bar.setFlyState(true);
    bar.open(); // both rows
    video::IImage* shot = shoot("side_bar.png");
    ASSERT_NE(nullptr, shot);
    // A copy, so that the second row and the four single buttons can be appended and all of them
    // checked by one loop.
    std::vector<UIButton*> buttons = bar.topButtons();
    buttons.insert(buttons.end(), bar.moreButtons().begin(), bar.moreButtons().end());
    for (UIButton* b : {bar.hideButton(), bar.returnButton(), static_cast<UIButton*>(bar.onlineRewardButton()),
                        static_cast<UIButton*>(bar.signInButton())})
        buttons.push_back(b);
    for (UIButton* b : buttons) {
        const Rect2D r = b->getRect();
        // Whole-number form of "more than 60 percent ink": a button of 84 x 73, about 6132 pixels,
        // needs at least 3680.
        EXPECT_GT(count(shot, r, ink) * 10, area(r) * 6) << r.x1 << "," << r.y1;
        EXPECT_GT(count(shot, r, white), 20) << "a label at " << r.x1 << "," << r.y1;
    }
    for (UIButton* b : {static_cast<UIButton*>(bar.jumpButton()), static_cast<UIButton*>(bar.flyUpButton()),
                        static_cast<UIButton*>(bar.flyDownButton())}) {
        const Rect2D r = b->getRect();
        EXPECT_GT(count(shot, r, white), 200) << "an arrow at " << r.x1 << "," << r.y1;
    }
    // Nothing in the middle of the screen.
    EXPECT_EQ(0, count(shot, {300, 250, 900, 450}, ink));
    shot->drop();
}

class HudPanelsDrawSmall : public HudPanelsDraw {
protected:
    // googletest constructs the fixture before it calls SetUp, so the size is already changed when
    // the set-up begins.
    HudPanelsDrawSmall()
    {
        width_ = 1024;
        height_ = 768;
    }
};

// In a window of other proportions the side bar keeps its buttons' shapes:
// the jump button round, the top row's buttons as wide for their height as
// at 1280 x 720 (84 x 73), all inside the window.
TEST_F(HudPanelsDrawSmall, TheSideBarKeepsItsButtonsShapesAt1024x768)
{
    SettingPanel bar;
    bar.start();
    bar.setVisible(true);
    bar.initButtonVisible();
    video::IImage* shot = shoot("side_bar_1024.png");
    ASSERT_NE(nullptr, shot);
    const Rect2D jump = bar.jumpButton()->getRect();
    // The search box reaches four pixels past the button on each side, so a disc spilling over its
    // rectangle is measured too.
    EXPECT_TRUE(drawtest::squareInk(drawtest::inkBox(shot, {jump.x1 - 4, jump.y1 - 4, jump.x2 + 4, jump.y2 + 4}, ink),
                                    (jump.x2 - jump.x1) * 2 / 3))
        << "the jump button's disc";
    for (UIButton* b : bar.topButtons()) {
        const Rect2D r = b->getRect();
        const int w = r.x2 - r.x1, h = r.y2 - r.y1;
        // 84 / 73 is about 1.15, so ratios from roughly 1.10 to 1.20 pass. Scaling each axis by
        // itself would give about 67 x 78, or 0.86, and fail.
        EXPECT_NEAR(84.0 / 73.0, double(w) / double(h), 0.05) << r.x1 << "," << r.y1;
        EXPECT_TRUE(r.x1 >= 0 && r.y1 >= 0 && r.x2 <= width_ && r.y2 <= height_) << r.x1 << "," << r.y1;
    }
    shot->drop();
}

TEST_F(HudPanelsDraw, TheNoticeBoardShowsAChineseAnnouncementAndItsCloseButton)
{
    UI ui;
    int closed = 0;
    // The items arrive run together with no line breaks, so the three rows checked below can only
    // come from the board splitting the text.
    ui.showBillboard(L"1维护公告：1、今天十点停机维护两个小时2、维护后登录送一百金币3、新的家园地图开放",
                     [&] { ++closed; });
    Billboard* board = ui.billboard();
    ASSERT_NE(nullptr, board);
    video::IImage* shot = shoot("notice_board.png");
    ASSERT_NE(nullptr, shot);
    const Rect2D bg = board->background()->getRect();
    const Rect2D mask = board->mask()->getRect();
    const Rect2D text = board->bodyText()->getRect();
    // The text box on the screen: board corner + panel corner + its place.
    const Rect2D textOnScreen{bg.x1 + mask.x1 + text.x1, bg.y1 + mask.y1 + text.y1, bg.x1 + mask.x1 + text.x2,
                              bg.y1 + mask.y1 + text.y2};
    EXPECT_GT(count(shot, textOnScreen, white), 800) << "Chinese lines in white";
    // One line per item: the head with the first, then the second and the third below it.
    for (int line = 0; line < 3; ++line) {
        // Rows are taken as 25 pixels apart: the third is searched from 52 to 74 below the box's
        // top. The later check wants no white from 80 down, so a fourth row would fail.
        const int top = textOnScreen.y1 + line * 25;
        EXPECT_GT(count(shot, {textOnScreen.x1, top + 2, textOnScreen.x1 + 200, top + 24}, white), 80) << line;
    }
    EXPECT_EQ(0, count(shot, {textOnScreen.x1, textOnScreen.y1 + 80, textOnScreen.x2, textOnScreen.y2}, white));
    const Rect2D button = board->closeButton()->getRect();
    // The button's rectangle is offset by the board's corner alone, unlike the text, which also
    // adds the panel's.
    const Rect2D buttonOnScreen{bg.x1 + button.x1, bg.y1 + button.y1, bg.x1 + button.x2, bg.y1 + button.y2};
    EXPECT_GT(count(shot, buttonOnScreen, green) * 2, area(buttonOnScreen));
    shot->drop();
    // Showing and drawing the board must not run the close callback by itself.
    EXPECT_EQ(0, closed);
}

TEST_F(HudPanelsDraw, TheExitDialogShowsContinueInGreenAndQuitInRedWithTheirLabels)
{
    GameExitContinue dialog;
    dialog.open();
    video::IImage* shot = shoot("exit_dialog.png");
    ASSERT_NE(nullptr, shot);
    // Fatal, because the next lines index both buttons.
    ASSERT_EQ(2u, dialog.buttons().size());
    const Rect2D go = dialog.buttons()[0]->getRect();
    const Rect2D quit = dialog.buttons()[1]->getRect();
    // More than half of the first button must be green, but only over a third of the second red;
    // the rest leaves room for labels and edges.
    EXPECT_GT(count(shot, go, green) * 2, area(go));
    EXPECT_GT(count(shot, quit, alertRed) * 3, area(quit));
    EXPECT_GT(count(shot, go, white), 400);
    EXPECT_GT(count(shot, quit, white), 400);
    // Nothing between them.
    EXPECT_EQ(0, count(shot, {go.x1, go.y2 + 10, go.x2, quit.y1 - 10}, ink));
    shot->drop();
}

TEST_F(HudPanelsDraw, TheReconnectingNoticeShowsItsMessageBoardAndLoadingBar)
{
    GameDisconnectUI notice;
    notice.start();
    notice.show();
    // The pictures and the message may appear only after some timer updates, so the loop polls in
    // 20 ms steps and stops as soon as all are there. The minute is just an upper limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(notice.background() && notice.frameImage() && notice.message()->getText()[0] != L'\0') &&
           std::chrono::steady_clock::now() < deadline)
        runFor(20);
    // The loop may also have ended at the deadline, so the background is checked again before
    // anything is drawn.
    ASSERT_NE(nullptr, notice.background());
    video::IImage* shot = shoot("reconnect_notice.png");
    ASSERT_NE(nullptr, shot);
    EXPECT_NE(std::wstring::npos, std::wstring(notice.message()->getText()).find(L"正在重连"));
    // These areas are fixed screen positions for a window 1280 wide, not taken from the notice's
    // own rectangles; another window size would need other numbers.
    EXPECT_GT(count(shot, {0, 210, 1280, 270}, alertRed), 100) << "the red message";
    EXPECT_GT(count(shot, {600, 320, 680, 400}, amber), 20) << "the loading bar's bright block";
    EXPECT_GT(count(shot, {340, 130, 940, 510}, ink) * 2, area({340, 130, 940, 510})) << "the board";
    shot->drop();
    notice.hide();
}

} // namespace
