// The sign-in container over the game window (under Xvfb): the quick-login
// screen as the player first sees it, then a click on its quick-login button
// whose reply (verification level 1, an unverified account) brings up the
// real-name form, typed into with the keyboard. Screenshots in test-output/
// (sdk_quick_login.png, sdk_real_name.png).
#include "SdkDrawFixture.h"

#include "sdk/login/IDVerifyViewController.h"
#include "sdk/login/LoginViewController.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

using namespace irr;
using drawtest::area;
using drawtest::count;
using sdkdraw::dark;
using sdkdraw::orange;
using sdkdraw::rectOf;

namespace {

bool blue(video::SColor c) { return c.getRed() < 40 && c.getGreen() > 90 && c.getGreen() < 130 && c.getBlue() > 160; }
bool white(video::SColor c) { return c.getRed() > 245 && c.getGreen() > 245 && c.getBlue() > 245; }

class SdkSignInDraw : public sdkdraw::SdkScreensDraw {
protected:
    SdkSignInDraw() : SdkScreensDraw(L"sdk sign-in") {}
};

} // namespace

TEST_F(SdkSignInDraw, TheQuickLoginScreenAndTheRealNameFormOverTheGame)
{
    ASSERT_TRUE(presentContainerInWindow());
    auto quick = std::dynamic_pointer_cast<sdk::LoginViewController>(gui->topScreen());
    ASSERT_TRUE(quick);

    video::IImage* shot = shoot("sdk_quick_login.png", 2);
    ASSERT_NE(nullptr, shot);
    const Rect2D quickArea = rectOf(gui->pixelRect(*quick->outlet<sdk::Button>("quickButton")));
    EXPECT_GT(count(shot, quickArea, orange), area(quickArea) / 2) << "the orange quick-login button";
    EXPECT_GT(count(shot, quickArea, white), 20) << "its white title";
    const Rect2D account = rectOf(gui->pixelRect(*quick->outlet<sdk::Button>("muvPermitbutton")));
    EXPECT_GT(count(shot, account, blue), area(account) / 2) << "the blue account button";
    for (const char* name : {"QQbuttonLogin", "sinaButtonLogin"}) {
        const Rect2D r = rectOf(gui->pixelRect(*quick->outlet<sdk::Button>(name)));
        EXPECT_GT(count(shot, r, white), area(r) / 2) << name;
        EXPECT_GT(count(shot, r, dark), 20) << name << ": a dark title";
    }
    const Rect2D title = rectOf(gui->pixelRect(*quick->outlet<sdk::Label>("titleLabel")));
    EXPECT_GT(count(shot, title, dark), 30) << "the welcome line";
    shot->drop();

    sdk::IDCardVerifyModel::sharedInstance().setQLoginVerifyLev(1);
    transport->replySignIn("api/v1/QuickLogin.ashx", sdktest::loginReply("muv1", "1", 0));
    click(gui->pixelRect(*quick->outlet<sdk::Button>("quickButton")));
    dispatch->runMain();
    auto form = std::dynamic_pointer_cast<sdk::IDVerifyViewController>(gui->topScreen());
    ASSERT_TRUE(form) << "the real-name form follows the quick login";
    EXPECT_TRUE(login->codes.empty());

    auto num = form->outlet<sdk::TextField>("textFieldIdCardNum");
    click(gui->pixelRect(*num));
    for (wchar_t c : {L'1', L'1', L'0', L'1', L'0', L'1'})
        type(c, EKEY_CODE(KEY_KEY_0 + (c - L'0')));
    gui->syncFields();
    EXPECT_EQ("110101", num->text);

    shot = shoot("sdk_real_name.png", 2);
    ASSERT_NE(nullptr, shot);
    const Rect2D digits = rectOf(gui->pixelRect(*num));
    EXPECT_GT(count(shot, digits, dark), 20) << "the typed digits";
    const Rect2D name = rectOf(gui->pixelRect(*form->outlet<sdk::TextField>("textFieldIdCardName")));
    EXPECT_GT(count(shot, name, [](video::SColor c) { return c.getRed() > 140 && c.getRed() < 200; }), 20)
        << "the empty name field's grey placeholder";
    const Rect2D verify = rectOf(gui->pixelRect(*form->outlet<sdk::Button>("butVerify")));
    EXPECT_GT(count(shot, verify, orange), area(verify) / 2) << "the verify button";
    shot->drop();

    // An incomplete form is refused on the spot.
    click(gui->pixelRect(*form->outlet<sdk::Button>("butVerify")));
    ASSERT_EQ(1u, gui->alerts().size());
    EXPECT_EQ("请输入正确的身份证号或者姓名", gui->alerts()[0].message);
}
