// The SDK's floating toolbar over the game window (under Xvfb): the button
// at the right edge with its red dot, a click opening the menu in the middle
// of the window, a drag settling the button against the left edge without
// opening the menu, and the home entry opening the user centre. Screenshots
// in test-output/ (sdk_toolbar.png, sdk_toolbar_menu.png, sdk_toolbar_home.png).
#include "SdkDrawFixture.h"

#include "sdk/core/Dispatch.h"
#include "sdk/core/GuiScreenHost.h"
#include "sdk/core/QuenrixPlatform.h"
#include "sdk/core/VZUserData.h"
#include "sdk/usercenter/GuiFloatToolbar.h"
#include "sdk/usercenter/TabbarMenuView.h"
#include "support/ScopedDataDir.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

using namespace irr;
using drawtest::area;
using drawtest::count;
using sdkdraw::orange;
using sdkdraw::rectOf;

namespace {

bool blue(video::SColor c) { return c.getBlue() > 180 && c.getRed() < 90; }
bool menuDark(video::SColor c) { return c.getRed() < 70 && c.getGreen() < 70 && c.getBlue() < 80; }

class SdkToolbarDraw : public sdkdraw::SdkPagesDraw {
protected:
    SdkToolbarDraw() : SdkPagesDraw(L"sdk toolbar") {}
    void SetUp() override
    {
        SdkPagesDraw::SetUp();
        sdk::VZUserData::resetShared();
        sdk::QuenrixPlatform::sharedUserData().reset();
    }
    void TearDown() override
    {
        sdk::setScreenHost(nullptr);
        sdk::QuenrixPlatform::sharedUserData().reset();
        sdk::VZGlobalData::sharedGlobaDataInstance() = sdk::VZGlobalData();
        sdk::VZUserData::resetShared();
        SdkPagesDraw::TearDown();
    }
    testsupport::ScopedDataDir dirs;
};

} // namespace

TEST_F(SdkToolbarDraw, TheButtonAndItsMenuOverTheGameTakeTheirClicksFirst)
{
    auto host = std::make_shared<sdk::GuiScreenHost>(dispatch, engine_.device(), block_.eventReceiver);
    sdk::setScreenHost(host);
    sdk::GuiFloatToolbar toolbar(engine_.device(), block_.eventReceiver);
    // What the game gets of the clicks: only those beside the toolbar.
    int gameTouches = 0;
    block_.eventReceiver->regTouchEvent(
        [&](const xEvent::xTouchInput& t) {
            gameTouches += t.Event == xEvent::TOUCH_PRESSED_DOWN;
            return true;
        },
        1);

    // Signed in with unread messages.
    nlohmann::json reply = {{"code", 1}, {"accountid", "7"}, {"realaccountname", "player1"}, {"token", "t"}};
    sdk::VZLogInfo info;
    info.parse(&reply);
    sdk::VZUserData::sharedUserData().saveUserDataAccountName(info);
    sdk::VZUserData::sharedUserData().upDateUserIsMsgByAccountName("player1", 60);
    sdk::VZGlobalData::sharedGlobaDataInstance().userState = 3;
    auto& platform = sdk::QuenrixPlatform::sharedUserData();
    platform.quenrixShowToolBar(1);
    ASSERT_TRUE(platform.fbut);
    auto menu = platform.tabmenuview;

    video::IImage* shot = shoot("sdk_toolbar.png", 2);
    ASSERT_NE(nullptr, shot);
    const core::recti button = toolbar.pixelRect(*platform.fbut);
    EXPECT_NEAR(1280, button.LowerRightCorner.X, 1) << "at the right edge";
    EXPECT_NEAR(360, button.getCenter().Y, 2) << "in the middle";
    EXPECT_GT(count(shot, rectOf(button), orange), area(rectOf(button)) / 3) << "the round orange button";
    EXPECT_GT(count(shot, rectOf(button), [](video::SColor c) { return c.getLuminance() > 230; }), 100)
        << "its white ring and star";
    EXPECT_GT(count(shot, rectOf(toolbar.pixelRect(*platform.tipsView)), sdkdraw::red), 20) << "its red dot";
    const Rect2D homeArea = rectOf(toolbar.pixelRect(*menu->buthome.lock()));
    EXPECT_LT(count(shot, homeArea, orange), area(homeArea) / 10) << "the menu starts hidden";
    shot->drop();

    // A click on the button opens the menu in the middle of the window.
    click(button);
    EXPECT_FALSE(menu->hidden);
    shot = shoot("sdk_toolbar_menu.png", 2);
    ASSERT_NE(nullptr, shot);
    const core::recti box = toolbar.pixelRect(*menu);
    EXPECT_NEAR(640, box.getCenter().X, 2);
    EXPECT_NEAR(360, box.getCenter().Y, 2);
    EXPECT_EQ(int(180 * toolbar.scale()), box.getWidth());
    const Rect2D gap{box.UpperLeftCorner.X + 2, box.UpperLeftCorner.Y + 2, box.LowerRightCorner.X - 2,
                     box.UpperLeftCorner.Y + int(10 * toolbar.scale())};
    EXPECT_GT(count(shot, gap, menuDark), area(gap) / 2) << "the menu's dark ground above its entries";
    const core::recti home = toolbar.pixelRect(*menu->buthome.lock());
    EXPECT_GT(count(shot, rectOf(home), orange), area(rectOf(home)) / 2) << "the orange home entry";
    EXPECT_GT(count(shot, rectOf(home), [](video::SColor c) { return c.getLuminance() > 230; }), 20) << "its title";
    EXPECT_GT(count(shot, rectOf(toolbar.pixelRect(*menu->butbbs.lock())), blue), 100) << "the blue forum entry";
    EXPECT_GT(count(shot, rectOf(toolbar.pixelRect(*platform.tipsView2)), sdkdraw::red), 20)
        << "the menu's red dot";
    shot->drop();
    EXPECT_EQ(0, gameTouches);

    // A click beside the menu closes it and reaches the game.
    click(core::recti(100, 600, 110, 610));
    EXPECT_TRUE(menu->hidden);
    EXPECT_EQ(1, gameTouches);

    // Dragged to the left half, the button settles at the left edge; no menu.
    mouse(EMIE_LMOUSE_PRESSED_DOWN, button.getCenter());
    for (int x = button.getCenter().X; x > 200; x -= 60)
        mouse(EMIE_MOUSE_MOVED, core::position2di(x, 300));
    mouse(EMIE_MOUSE_MOVED, core::position2di(200, 300));
    mouse(EMIE_LMOUSE_LEFT_UP, core::position2di(200, 300));
    EXPECT_TRUE(menu->hidden) << "a drag is no tap";
    const core::recti moved = toolbar.pixelRect(*platform.fbut);
    EXPECT_NEAR(0, moved.UpperLeftCorner.X, 1);
    EXPECT_NEAR(300, moved.getCenter().Y, 2);
    EXPECT_EQ(1, gameTouches);

    // Open the menu again and choose home: the user centre comes up modal.
    click(moved);
    ASSERT_FALSE(menu->hidden);
    click(toolbar.pixelRect(*menu->buthome.lock()));
    ASSERT_TRUE(host->topScreen());
    EXPECT_EQ("NavViewController", host->topScreen()->identifier());
    EXPECT_TRUE(menu->hidden);
    shot = shoot("sdk_toolbar_home.png", 2);
    ASSERT_NE(nullptr, shot);
    const core::recti panel = host->pixelRect(*host->topScreen()->view());
    EXPECT_GT(count(shot, rectOf(panel), [](video::SColor c) { return c.getLuminance() > 235; }),
              area(rectOf(panel)) / 2)
        << "the user centre's light page";
    shot->drop();
    click(moved);
    EXPECT_TRUE(menu->hidden) << "the modal page takes the click";
    EXPECT_EQ(1, gameTouches);
}

// Over an open game window the button stands aside: not drawn, and a click
// where it was reaches the game. While the user centre is up no key reaches
// the game (its Esc would open the exit dialog under the page).
TEST_F(SdkToolbarDraw, TheButtonStandsAsideOverAGameWindowAndTheUserCentreKeepsTheKeys)
{
    auto host = std::make_shared<sdk::GuiScreenHost>(dispatch, engine_.device(), block_.eventReceiver);
    sdk::setScreenHost(host);
    sdk::GuiFloatToolbar toolbar(engine_.device(), block_.eventReceiver);
    bool windowOpen = false;
    toolbar.standAside = [&] { return windowOpen; };
    int gameTouches = 0;
    std::vector<int> gameKeys;
    block_.eventReceiver->regTouchEvent(
        [&](const xEvent::xTouchInput& t) {
            gameTouches += t.Event == xEvent::TOUCH_PRESSED_DOWN;
            return true;
        },
        1);
    block_.eventReceiver->regKeyEvent([&](const xEvent::xKeyInput& k) {
        gameKeys.push_back(k.Key);
        return false;
    });
    auto& platform = sdk::QuenrixPlatform::sharedUserData();
    platform.quenrixShowToolBar(1);
    ASSERT_TRUE(platform.fbut);
    const core::recti button = toolbar.pixelRect(*platform.fbut);

    windowOpen = true;
    video::IImage* shot = shoot("sdk_toolbar_aside.png", 2);
    ASSERT_NE(nullptr, shot);
    EXPECT_LT(count(shot, rectOf(button), orange), area(rectOf(button)) / 20) << "drawn over the window";
    shot->drop();
    click(button);
    EXPECT_EQ(1, gameTouches) << "the window under it gets the click";
    EXPECT_TRUE(platform.tabmenuview->hidden);

    windowOpen = false;
    shot = shoot("sdk_toolbar_back.png", 2);
    ASSERT_NE(nullptr, shot);
    EXPECT_GT(count(shot, rectOf(button), orange), area(rectOf(button)) / 3) << "back with the window closed";
    shot->drop();

    auto key = [this](irr::EKEY_CODE code) {
        for (bool down : {true, false}) {
            SEvent e{};
            e.EventType = EET_KEY_INPUT_EVENT;
            e.KeyInput.Key = code;
            e.KeyInput.PressedDown = down;
            engine_.receiver().OnEvent(e);
        }
    };
    key(KEY_ESCAPE);
    EXPECT_EQ((std::vector<int>{KEY_ESCAPE, KEY_ESCAPE}), gameKeys) << "no page: the game's keys";
    gameKeys.clear();
    click(button);
    ASSERT_FALSE(platform.tabmenuview->hidden);
    click(toolbar.pixelRect(*platform.tabmenuview->buthome.lock()));
    ASSERT_TRUE(host->topScreen());
    key(KEY_KEY_O);
    key(KEY_ESCAPE);
    EXPECT_TRUE(gameKeys.empty()) << "a key went to the game under the user centre";
    EXPECT_FALSE(host->topScreen()) << "Esc closes the user centre as its 返回 does";
}
