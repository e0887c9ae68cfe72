// The registration-by-mobile screen over the game window (under Xvfb),
// reached by clicks from the quick-login and account screens, with its code
// button counting down after an accepted request and the agreement ticked.
// Screenshot in test-output/ (sdk_phone_register.png).
#include "SdkDrawFixture.h"

#include "sdk/login/LoginViewController.h"
#include "sdk/login/PermitViewController.h"
#include "sdk/login/PhoneRegViewController.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

using namespace irr;
using drawtest::area;
using drawtest::count;
using sdkdraw::orange;
using sdkdraw::rectOf;

namespace {

// Each channel gets a bound of its own, so blends with a white background drop out: (30,120,200)
// counts, while (140,185,225) fails on red.
bool blue(video::SColor c) { return c.getRed() < 60 && c.getGreen() > 90 && c.getGreen() < 160 && c.getBlue() > 150; }
bool lightGrey(video::SColor c)
{
    // All three channels must lie within 151 to 189, which keeps this apart from white, where each
    // is above 230; no pixel counts as both.
    return c.getRed() > 150 && c.getRed() < 190 && c.getGreen() > 150 && c.getGreen() < 190 && c.getBlue() > 150 &&
           c.getBlue() < 190;
}
bool white(video::SColor c) { return c.getRed() > 230 && c.getGreen() > 230 && c.getBlue() > 230; }

class SdkPhoneRegisterDraw : public sdkdraw::SdkScreensDraw {
protected:
    SdkPhoneRegisterDraw() : SdkScreensDraw(L"sdk phone registration") {}
};

} // namespace

// Each cast gives null when another screen is on top, so the assert after it stops the test at the
// click that failed to navigate.
TEST_F(SdkPhoneRegisterDraw, TheRegistrationScreenCountingDownWithTheAgreementTicked)
{
    ASSERT_TRUE(presentContainerInWindow());
    auto quick = std::dynamic_pointer_cast<sdk::LoginViewController>(gui->topScreen());
    ASSERT_TRUE(quick);
    click(gui->pixelRect(*quick->outlet<sdk::Button>("muvPermitbutton")));
    auto permit = std::dynamic_pointer_cast<sdk::PermitViewController>(gui->topScreen());
    ASSERT_TRUE(permit);
    click(gui->pixelRect(*permit->outlet<sdk::Button>("quickButton")));
    auto screen = std::dynamic_pointer_cast<sdk::PhoneRegViewController>(gui->topScreen());
    ASSERT_TRUE(screen) << "the account screen's registration button opens the registration screen";

    // Both fields are set in the model, without key events; typing is not what this test is about.
    screen->outlet<sdk::TextField>("phoneTextField")->text = "13912345678";
    screen->outlet<sdk::TextField>("pwdTextField")->text = "secret1";
    // The reply has to be in place before the click that sends the request.
    transport->reply("api/v1/SendRegisterSMS.ashx", {{"code", 1}});
    click(gui->pixelRect(*screen->outlet<sdk::Button>("getCodeButton")));
    ASSERT_EQ(1u, gui->alerts().size());
    EXPECT_EQ("验证码发送成功", gui->alerts()[0].message);
    gui->answerAlert(0);
    // Three seconds on the test's clock, with no real waiting, bring the count to 57; runMain then
    // runs what has come due on the main queue.
    dispatch->advanceMs(3000);
    dispatch->runMain();
    EXPECT_EQ("(57)秒", screen->outlet<sdk::Button>("getCodeButton")->title());

    // A click on the check mark unticks the agreement, one on the box ticks it again.
    click(gui->pixelRect(*screen->outlet<sdk::Button>("eyeObv")));
    EXPECT_FALSE(screen->BtnCheckSelect);
    // This second click also leaves the box ticked for the screenshot, which the blue count on the
    // mark relies on.
    click(gui->pixelRect(*screen->outlet<sdk::Button>("bgBoardClick")));
    EXPECT_TRUE(screen->BtnCheckSelect);

    video::IImage* shot = shoot("sdk_phone_register.png", 2);
    ASSERT_NE(nullptr, shot);
    const Rect2D code = rectOf(gui->pixelRect(*screen->outlet<sdk::Button>("getCodeButton")));
    // Half the area is enough, since the white digits and the edges take up the rest.
    EXPECT_GT(count(shot, code, lightGrey), area(code) / 2) << "the grey button while it counts down";
    EXPECT_GT(count(shot, code, white), 20) << "the seconds left";
    const Rect2D enter = rectOf(gui->pixelRect(*screen->outlet<sdk::Button>("enterGameButton")));
    EXPECT_GT(count(shot, enter, orange), area(enter) / 2) << "the orange register button";
    const Rect2D mark = rectOf(gui->pixelRect(*screen->outlet<sdk::Button>("eyeObv")));
    EXPECT_GT(count(shot, mark, blue), area(mark) / 3) << "the ticked box";
    const Rect2D link = rectOf(gui->pixelRect(*screen->outlet<sdk::Label>("protocolLabel")));
    EXPECT_GT(count(shot, link, blue), 40) << "the agreement's underlined title";
    // The checks above are EXPECTs, so a failed one still reaches this release of the image.
    shot->drop();
}
