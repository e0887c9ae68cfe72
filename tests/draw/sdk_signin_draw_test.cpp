// The sign-in container over the game window (under Xvfb): the quick-login
// screen as the player first sees it, then a click on its quick-login button
// whose reply (verification level 1, an unverified account) brings up the
// real-name form, typed into with the keyboard. Then the provider's page with
// its landing port taken, an alert over a form typed into, and an alert
// message of two lines. Screenshots in test-output/ (sdk_quick_login.png,
// sdk_real_name.png, sdk_third_login_port_taken.png, sdk_phone_form_*.png,
// sdk_alert_two_lines.png).
#include "SdkDrawFixture.h"

#include "sdk/core/SdkTexts.h"
#include "sdk/login/IDVerifyViewController.h"
#include "sdk/login/LoginViewController.h"
#include "sdk/login/ThirdLoginViewController.h"
#include "sdk/util/Base64.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace irr;
using drawtest::area;
using drawtest::count;
using sdkdraw::dark;
using sdkdraw::orange;
using sdkdraw::rectOf;

namespace {

bool accountBlue(video::SColor c) { return c.getRed() < 40 && c.getGreen() > 90 && c.getGreen() < 130 && c.getBlue() > 160; }
bool brightWhite(video::SColor c) { return c.getRed() > 245 && c.getGreen() > 245 && c.getBlue() > 245; }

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
    EXPECT_GT(count(shot, quickArea, brightWhite), 20) << "its white title";
    const Rect2D account = rectOf(gui->pixelRect(*quick->outlet<sdk::Button>("muvPermitbutton")));
    EXPECT_GT(count(shot, account, accountBlue), area(account) / 2) << "the blue account button";
    for (const char* name : {"QQbuttonLogin", "sinaButtonLogin"}) {
        const Rect2D r = rectOf(gui->pixelRect(*quick->outlet<sdk::Button>(name)));
        EXPECT_GT(count(shot, r, brightWhite), area(r) / 2) << name;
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

// The provider's page when the landing port is taken: the line saying the
// result cannot be received stands on its own, clear of the page's other
// lines, and no line promises the automatic return that cannot come.
TEST_F(SdkSignInDraw, WithTheLandingPortTakenTheFailureLineStandsClearOfTheOtherLines)
{
    const int taken = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(taken, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::bind(taken, reinterpret_cast<sockaddr*>(&addr), sizeof addr));
    ASSERT_EQ(0, ::listen(taken, 1));
    socklen_t len = sizeof addr;
    ASSERT_EQ(0, ::getsockname(taken, reinterpret_cast<sockaddr*>(&addr), &len));
    config.landingUrl = "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/";
    useNetwork(transport);

    ASSERT_TRUE(presentContainerInWindow());
    auto quick = shown<sdk::LoginViewController>();
    ASSERT_TRUE(quick);
    transport->reply("api/v1/ThirdLogin.ashx",
                     {{"code", 1}, {"desc", sdk::base64::encode("https://provider.example/authorize?app=1")}});
    click(gui->pixelRect(*quick->outlet<sdk::Button>("QQbuttonLogin")));
    auto page = shown<sdk::ThirdLoginViewController>();
    ASSERT_TRUE(page);
    auto status = page->outlet<sdk::Label>("statusLabel");
    ASSERT_EQ(sdk::tr("无法接收授权结果"), status->text);
    EXPECT_TRUE(opener->opened.empty()) << "no page opened that could not come back";

    video::IImage* shot = shoot("sdk_third_login_port_taken.png", 2);
    ASSERT_NE(nullptr, shot);
    // Every row of the page's middle with ink of some line: the failure
    // line's ink and every other line's lie in rows of their own.
    const core::recti failure = gui->pixelRect(*status);
    const Rect2D failureArea = rectOf(failure);
    EXPECT_GT(count(shot, failureArea, dark), 30) << "the failure line is drawn";
    for (const auto& [name, view] : page->outlets()) {
        auto label = std::dynamic_pointer_cast<sdk::Label>(view);
        if (!label || label == status || label->hidden || label->text.empty())
            continue;
        const core::recti r = gui->pixelRect(*label);
        EXPECT_FALSE(r.isRectCollided(failure)) << name;
        EXPECT_NE(sdk::tr("授权完成后将自动回到游戏"), label->text) << name << ": no return is coming";
    }
    shot->drop();
    ::close(taken);
}

namespace {

// The window's alert box, as the host lays it out: 270 x 140 points in the middle.
core::recti alertBox(sdk::GuiScreenHost& host, IrrlichtDevice* device)
{
    const float s = host.scale();
    const auto size = device->getVideoDriver()->getScreenSize();
    const int w = int(270 * s), h = int(140 * s);
    return core::recti((int(size.Width) - w) / 2, (int(size.Height) - h) / 2, (int(size.Width) + w) / 2,
                       (int(size.Height) + h) / 2);
}

bool ink(video::SColor c) { return c.getRed() < 40 && c.getGreen() < 40 && c.getBlue() < 40; }

} // namespace

// An alert over the phone form: the form stays as it was under the dim,
// the digits typed into its fields included.
TEST_F(SdkSignInDraw, AnAlertOverAFormLeavesItsTypedTextsUnderTheDim)
{
    ASSERT_TRUE(presentContainerInWindow());
    click(gui->pixelRect(*shown<sdk::LoginViewController>()->outlet<sdk::Button>("muvPermitbutton")));
    auto permit = shown<sdk::PermitViewController>();
    ASSERT_TRUE(permit);
    click(gui->pixelRect(*permit->outlet<sdk::Button>("quickButton")));
    auto form = gui->topScreen();
    ASSERT_EQ("PhoneRegViewController", form->identifier());
    auto phone = form->outlet<sdk::TextField>("phoneTextField");
    click(gui->pixelRect(*phone));
    for (wchar_t c : {L'1', L'3', L'9', L'1', L'2', L'3'})
        type(c, EKEY_CODE(KEY_KEY_0 + (c - L'0')));
    gui->syncFields();
    ASSERT_EQ("139123", phone->text);

    // The part of the field above where the alert will lie.
    const core::recti box = alertBox(*gui, engine_.device());
    const core::recti field = gui->pixelRect(*phone);
    const Rect2D clear{field.UpperLeftCorner.X, field.UpperLeftCorner.Y, field.LowerRightCorner.X,
                       std::min(field.LowerRightCorner.Y, box.UpperLeftCorner.Y)};
    ASSERT_GT(clear.y2 - clear.y1, 4);
    video::IImage* shot = shoot("sdk_phone_form_typed.png", 2);
    ASSERT_NE(nullptr, shot);
    const int typedInk = count(shot, clear, ink);
    shot->drop();
    EXPECT_GT(typedInk, 20) << "the digits above where the alert will lie";

    click(gui->pixelRect(*form->outlet<sdk::Button>("getCodeButton"))); // too short a number
    ASSERT_EQ(1u, gui->alerts().size());
    shot = shoot("sdk_phone_form_alert.png", 2);
    ASSERT_NE(nullptr, shot);
    EXPECT_GT(count(shot, clear, ink), typedInk / 2) << "the typed digits stay, dimmed with the form";
    shot->drop();
    EXPECT_EQ("139123", phone->text);

    // 确定: the field takes the keys again with what it held.
    gui->answerAlert(0);
    dispatch->runMain();
    type(L'4', KEY_KEY_4);
    gui->syncFields();
    EXPECT_EQ("1391234", phone->text);
}

// A message two lines long never leaves a single character on its second
// line: the line breaks where the sentence does.
TEST_F(SdkSignInDraw, AnAlertMessageOfTwoLinesBreaksAtItsClauseNotBeforeItsLastCharacter)
{
    gui = std::make_shared<sdk::GuiScreenHost>(dispatch, engine_.device(), block_.eventReceiver);
    sdk::setScreenHost(gui);
    gui->showAlert({sdk::tr("温馨提示"), sdk::tr("无法连接到账号服务器，请检查网络后重试"),
                    {sdk::tr("重试"), sdk::tr("退出")}, {}});
    dispatch->runMain();
    video::IImage* shot = shoot("sdk_alert_two_lines.png", 2);
    ASSERT_NE(nullptr, shot);
    const core::recti box = alertBox(*gui, engine_.device());
    const float s = gui->scale();
    const int top = box.UpperLeftCorner.Y + int(40 * s), bottom = box.LowerRightCorner.Y - int(48 * s);
    // The message's lines: runs of rows with its grey ink, each with its width.
    auto message = [](video::SColor c) { return c.getRed() < 140 && c.getRed() > 20 && c.getBlue() < 140; };
    std::vector<int> widths;
    bool inLine = false;
    for (int y = top; y < bottom; ++y) {
        int left = box.LowerRightCorner.X, right = box.UpperLeftCorner.X;
        for (int x = box.UpperLeftCorner.X; x < box.LowerRightCorner.X; ++x)
            if (message(shot->getPixel(u32(x), u32(y)))) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        if (right >= left) {
            if (!inLine)
                widths.push_back(0);
            widths.back() = std::max(widths.back(), right - left + 1);
        }
        inLine = right >= left;
    }
    shot->drop();
    ASSERT_EQ(2u, widths.size());
    EXPECT_GT(widths[1] * 2, widths[0]) << "the second line is no leftover: " << widths[0] << " / " << widths[1];
    const sdk::BoxText laid = sdk::layOutText(
        engine_.device(), sdk::tr("无法连接到账号服务器，请检查网络后重试"),
        core::recti(box.UpperLeftCorner.X + int(10 * s), top, box.LowerRightCorner.X - int(10 * s), bottom),
        std::max(8, int(14 * s)));
    ASSERT_EQ(2u, laid.lines.size());
    EXPECT_EQ(L"无法连接到账号服务器，", laid.lines[0]);
}
