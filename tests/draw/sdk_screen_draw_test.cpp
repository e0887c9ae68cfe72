// An SDK screen in the game window (under Xvfb): the sign-in scene drawn as a
// modal layer over the dimmed game, a click on its password field and typed
// keys going into it as stars, then an alert over the screen answered with a
// click. Screenshots in test-output/ (sdk_login.png, sdk_alert.png).
#include "SdkDrawFixture.h"

#include "sdk/core/Dispatch.h"
#include "sdk/core/GuiScreenHost.h"
#include "sdk/core/StoryboardFactory.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

using namespace irr;
using drawtest::area;
using drawtest::count;
using sdkdraw::dark;
using sdkdraw::orange;
using sdkdraw::rectOf;

namespace {

// Each channel must exceed 235, so 236 to 255 passes and pure white counts too; this tells a light
// panel from dark text or a dimmed scene, not grey from white.
bool panelGrey(video::SColor c) { return c.getRed() > 235 && c.getGreen() > 235 && c.getBlue() > 235; }

class SdkScreenDraw : public sdkdraw::SdkDraw {
protected:
    SdkScreenDraw() : SdkDraw(L"sdk screen") {}
};

} // namespace

// The steps share one host and build on each other: the login screen stays presented while the
// alert is shown, so the button's press count from the first half also shows whether the alert
// blocks clicks.
TEST_F(SdkScreenDraw, TheSignInSceneTakesTypedTextAndAnAlertOverTheGame)
{
    auto dispatch = std::make_shared<sdk::ManualDispatch>();
    sdk::GuiScreenHost host(dispatch, engine_.device(), block_.eventReceiver);
    // Taken before the screen is presented and held until the brightness comparison below, so it
    // is dropped later than its use here suggests.
    video::IImage* before = shoot("sdk_before.png");
    ASSERT_NE(nullptr, before);

    auto login = sdk::StoryboardFactory::instantiate("DODEV", "PermitViewController");
    ASSERT_TRUE(login);
    host.present(login, true, {});
    auto pwd = login->outlet<sdk::TextField>("pwdTextField");
    auto loginButton = login->outlet<sdk::Button>("promptlyLoginButton");
    int pressed = 0;
    // Counts by reference, so the same counter can prove one press now and no further press once
    // the alert is up.
    loginButton->onTouchUpInside = [&](sdk::Button&) { ++pressed; };

    const core::recti field = host.pixelRect(*pwd);
    // An empty rectangle would leave the click and the later pixel counts with nothing to hit.
    ASSERT_GT(field.getArea(), 0);
    click(field);
    for (wchar_t c : {L'a', L'b', L'c'})
        type(c, EKEY_CODE(KEY_KEY_A + (c - L'a')));
    host.syncFields();
    EXPECT_EQ("abc", pwd->text);

    video::IImage* shot = shoot("sdk_login.png", 2);
    ASSERT_NE(nullptr, shot);
    const core::recti button = host.pixelRect(*loginButton);
    const Rect2D buttonArea = rectOf(button);
    // Half the area is enough, since the white title covers part of the orange.
    EXPECT_GT(count(shot, buttonArea, orange), area(buttonArea) / 2) << "the orange login button";
    EXPECT_GT(count(shot, buttonArea, [](video::SColor c) { return c.getBlue() > 200; }), 20) << "its white title";
    const Rect2D stars = rectOf(field);
    EXPECT_GT(count(shot, stars, dark), 10) << "the password's stars";
    const core::recti account = host.pixelRect(*login->outlet<sdk::TextField>("accountTextfield"));
    const Rect2D hint = rectOf(account);
    // Red from 141 to 199 leaves out both the white ground and dark typed text.
    EXPECT_GT(count(shot, hint, [](video::SColor c) { return c.getRed() > 140 && c.getRed() < 200; }), 20)
        << "the empty account field's grey placeholder";
    const core::recti quick = host.pixelRect(*login->outlet<sdk::Button>("quickButton"));
    const Rect2D quickArea = rectOf(quick);
    EXPECT_GT(count(shot, quickArea, dark), 20) << "a dark title on the white button";
    const Rect2D corner{0, 0, 100, 100};
    const int brightBefore = count(before, corner, [](video::SColor c) { return c.getLuminance() > 40; });
    const int brightAfter = count(shot, corner, [](video::SColor c) { return c.getLuminance() > 40; });
    // A corner with no pixel above luminance 40 cannot get darker by this count, so a black game
    // picture passes without a comparison.
    EXPECT_TRUE(brightBefore == 0 || brightAfter < brightBefore) << "the game is dimmed beneath";
    shot->drop();
    before->drop();

    click(button);
    EXPECT_EQ(1, pressed);

    // Starts at -1 because 0 is a real answer, the index of the first button.
    int answered = -1;
    host.showAlert({"温馨提示", "密码错误", {"取消", "确定"}, [&](int b) { answered = b; }});
    shot = shoot("sdk_alert.png", 2);
    ASSERT_NE(nullptr, shot);
    const core::recti panel = host.pixelRect(*login->view());
    const Rect2D middle{panel.getCenter().X - 100, panel.getCenter().Y - 40, panel.getCenter().X + 100,
                        panel.getCenter().Y + 20};
    EXPECT_GT(count(shot, middle, panelGrey), area(middle) / 2) << "the alert box";
    EXPECT_GT(count(shot, middle, dark), 30) << "its title and message";
    shot->drop();
    click(button); // nothing beneath the alert answers
    EXPECT_EQ(1, pressed);

    // The alert's right button.
    const core::recti box(panel.getCenter().X, panel.getCenter().Y + int(70 * host.scale()) - int(20 * host.scale()),
                          panel.getCenter().X + int(135 * host.scale()), panel.getCenter().Y + int(70 * host.scale()));
    // At a scale of 2 the box runs from the centre to 270 pixels right of it, and from 100 to 140
    // pixels below it.
    click(box);
    // Index 1 is "确定", the second entry in the alert's button list.
    EXPECT_EQ(1, answered);
    EXPECT_TRUE(host.alerts().empty());
}
