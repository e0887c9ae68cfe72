// The user centre's account page and the pages of a change of the bound
// mobile in the game window (under Xvfb): the blue bar, the new-message dot,
// the masked number, the code and action buttons, and the bind button's
// click leading to the first step. Screenshots in test-output/
// (usercenter_account.png, usercenter_change_bind_old.png,
// usercenter_change_bind_new.png), and the password page of an account
// with no bound mobile with its picture (usercenter_password_unbound.png).
#include "SdkDrawFixture.h"

#include "sdk/core/Dispatch.h"
#include "sdk/core/GuiScreenHost.h"
#include "sdk/core/QuenrixPlatform.h"
#include "sdk/core/SdkConfig.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/core/VZUserData.h"
#include "sdk/core/myNetWork.h"
#include "sdk/usercenter/MobileBindPages.h"
#include "sdk/usercenter/UserCenterMain.h"
#include "support/ScopedDataDir.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

using namespace irr;
using drawtest::area;
using drawtest::count;
using sdkdraw::rectOf;

namespace {

bool barBlue(video::SColor c) { return c.getRed() < 30 && c.getGreen() > 95 && c.getGreen() < 125 && c.getBlue() > 165 && c.getBlue() < 195; }
bool buttonBlue(video::SColor c) { return c.getRed() < 30 && c.getGreen() > 135 && c.getGreen() < 165 && c.getBlue() > 205; }
bool ink(video::SColor c) { return c.getLuminance() < 120; }

class SdkAccountPagesDraw : public sdkdraw::SdkPagesDraw {
protected:
    SdkAccountPagesDraw() : SdkPagesDraw(L"sdk account pages") {}
    void SetUp() override
    {
        SdkPagesDraw::SetUp();
        sdk::VZUserData::resetShared();
        // The balance request fails at once and changes nothing.
        sdk::SdkConfig config;
        config.jailBreak = true;
        withoutWebApi(config);
        nlohmann::json r = {{"code", 1},     {"accountid", "7"}, {"realaccountname", "muv100001"},
                            {"token", "t"},  {"isbind", 1},      {"mobile", "13812345678"}};
        sdk::VZLogInfo l;
        l.parse(&r);
        sdk::VZUserData::sharedUserData().saveUserDataAccountName(l);
        sdk::VZUserData::sharedUserData().upDateUserIsMsgByAccountName("muv100001", 60);
    }
    void TearDown() override
    {
        sdk::VZUserData::resetShared();
        SdkPagesDraw::TearDown();
    }
    testsupport::ScopedDataDir dirs;
};

} // namespace

TEST_F(SdkAccountPagesDraw, TheAccountPageAndTheTwoPagesOfAChangeOfTheBoundMobile)
{
    sdk::GuiScreenHost host(dispatch, engine_.device(), block_.eventReceiver);
    auto nav = std::dynamic_pointer_cast<sdk::TabbarViewController>(
        sdk::StoryboardFactory::instantiate("UserCenter", "NavViewController"));
    ASSERT_TRUE(nav);
    nav->setValue("navigationTitle", std::string("主页"));
    host.present(nav, true, {});
    dispatch->runMain();
    // What the balance reply would have shown.
    nav->outlet<sdk::Label>("accountLab")->text = "13812345678";
    nav->outlet<sdk::Label>("muvCoinLab")->text = "250 澜星币";

    video::IImage* shot = shoot("usercenter_account.png", 2);
    ASSERT_NE(nullptr, shot);
    const Rect2D bar = rectOf(host.pixelRect(*nav->outlet<sdk::View>("barView")));
    EXPECT_GT(count(shot, bar, barBlue), area(bar) / 2) << "the blue bar";
    const Rect2D title = rectOf(host.pixelRect(*nav->outlet<sdk::Label>("titleLabel")));
    EXPECT_GT(count(shot, title, [](video::SColor c) { return c.getLuminance() > 230; }), 20) << "its white title";
    const Rect2D message = rectOf(host.pixelRect(*nav->outlet<sdk::Label>("isMessageLab")));
    EXPECT_GT(count(shot, message, sdkdraw::red), 20) << "the new-message dot";
    EXPECT_GT(count(shot, message, ink), 20) << "有新消息";
    const Rect2D coins = rectOf(host.pixelRect(*nav->outlet<sdk::Label>("muvCoinLab")));
    EXPECT_GT(count(shot, coins, [](video::SColor c) { return c.getRed() > 200 && c.getBlue() < 80; }), 10)
        << "the orange balance";
    const Rect2D bind = rectOf(host.pixelRect(*nav->outlet<sdk::Button>("bindPhoneButton")));
    EXPECT_GT(count(shot, bind, buttonBlue), area(bind) / 2) << "the blue bind button";
    shot->drop();

    // The bind button of a bound account: the first step of the change.
    click(host.pixelRect(*nav->outlet<sdk::Button>("bindPhoneButton")));
    auto old = std::dynamic_pointer_cast<sdk::ChangeBindViewController>(host.topScreen());
    ASSERT_TRUE(old);
    EXPECT_EQ("138****5678", old->outlet<sdk::Label>("bindPhonedLab")->text);
    shot = shoot("usercenter_change_bind_old.png", 2);
    ASSERT_NE(nullptr, shot);
    const Rect2D masked = rectOf(host.pixelRect(*old->outlet<sdk::Label>("bindPhonedLab")));
    EXPECT_GT(count(shot, masked, ink), 30) << "the masked number";
    for (const char* name : {"getCodeButton", "passVerifyButton"}) {
        const Rect2D b = rectOf(host.pixelRect(*old->outlet<sdk::Button>(name)));
        EXPECT_GT(count(shot, b, buttonBlue), area(b) / 3) << name;
    }
    const Rect2D codeFrame = rectOf(host.pixelRect(*old->outlet<sdk::View>("codeView")));
    EXPECT_GT(count(shot, codeFrame, [](video::SColor c) { return c.getLuminance() > 240; }), area(codeFrame) / 2)
        << "the code field's light frame";
    shot->drop();

    // The second page, as a checked code leads to it.
    auto fresh = sdk::StoryboardFactory::instantiate("UserCenter", "OtherChangeBindViewController");
    ASSERT_TRUE(fresh);
    host.push(fresh, true);
    fresh->outlet<sdk::TextField>("phoneTextField")->text = "13900001111";
    shot = shoot("usercenter_change_bind_new.png", 2);
    ASSERT_NE(nullptr, shot);
    const Rect2D number = rectOf(host.pixelRect(*fresh->outlet<sdk::TextField>("phoneTextField")));
    EXPECT_GT(count(shot, number, ink), 30) << "the typed number";
    const Rect2D confirm = rectOf(host.pixelRect(*fresh->outlet<sdk::Button>("bindButton")));
    EXPECT_GT(count(shot, confirm, buttonBlue), area(confirm) / 3) << "the confirm button";
    shot->drop();

    // Back twice: the account page again.
    click(host.pixelRect(*fresh->outlet<sdk::Button>("backButton")));
    EXPECT_EQ(old, host.topScreen());
    click(host.pixelRect(*old->outlet<sdk::Button>("backButton")));
    EXPECT_EQ(nav, host.topScreen());

    // The password page of an account with no bound mobile: its picture, an
    // amber disc with a white phone (round: its corners are the page's).
    auto unbound = sdk::StoryboardFactory::instantiate("UserCenter", "NotBindChangePwdViewController");
    ASSERT_TRUE(unbound);
    host.push(unbound, true);
    shot = shoot("usercenter_password_unbound.png", 2);
    ASSERT_NE(nullptr, shot);
    const Rect2D icon = rectOf(host.pixelRect(*unbound->outlet<sdk::View>("plaitImage")));
    auto amber = [](video::SColor c) { return c.getRed() > 200 && c.getGreen() > 140 && c.getBlue() < 110; };
    auto white = [](video::SColor c) { return c.getLuminance() > 245; };
    EXPECT_GT(count(shot, icon, amber), area(icon) / 3) << "the disc";
    const int w = icon.x2 - icon.x1, h = icon.y2 - icon.y1;
    const Rect2D middle{icon.x1 + w / 3, icon.y1 + h / 5, icon.x2 - w / 3, icon.y2 - h / 5};
    EXPECT_GT(count(shot, middle, white), area(middle) / 8) << "the phone on it";
    const Rect2D corner{icon.x1, icon.y1, icon.x1 + w / 6, icon.y1 + h / 6};
    EXPECT_LT(count(shot, corner, amber), area(corner) / 4) << "a square, not a disc";
    shot->drop();
}
