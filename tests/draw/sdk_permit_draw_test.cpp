// The account-and-password screen over the game window (under Xvfb), reached
// by a click on the quick-login screen's account button, with its drop-down
// of stored bound accounts opened by a click. Screenshot in test-output/
// (sdk_permit_login.png).
#include "SdkDrawFixture.h"

#include "sdk/login/LoginViewController.h"
#include "sdk/login/PermitViewController.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

using namespace irr;
using drawtest::area;
using drawtest::count;
using sdkdraw::dark;
using sdkdraw::orange;
using sdkdraw::rectOf;

namespace {


class SdkPermitDraw : public sdkdraw::SdkScreensDraw {
protected:
    SdkPermitDraw() : SdkScreensDraw(L"sdk account login") {}
};

} // namespace

TEST_F(SdkPermitDraw, TheAccountScreenWithItsDropDownOpen)
{
    for (const char* m : {"13800000001", "13800000002"}) {
        sdk::VZUserInfo u;
        u.accountName = std::string("p") + m;
        u.accountId = m;
        u.isBind = 1;
        u.mobile = m;
        sdk::VZUserData::sharedUserData().addUserInfo(u);
    }
    ASSERT_TRUE(presentContainerInWindow());
    auto quick = std::dynamic_pointer_cast<sdk::LoginViewController>(gui->topScreen());
    ASSERT_TRUE(quick);
    click(gui->pixelRect(*quick->outlet<sdk::Button>("muvPermitbutton")));
    auto screen = std::dynamic_pointer_cast<sdk::PermitViewController>(gui->topScreen());
    ASSERT_TRUE(screen) << "the account button opens the account screen";

    click(gui->pixelRect(*screen->outlet<sdk::Button>("listButton")));
    ASSERT_TRUE(screen->accountShow());
    video::IImage* shot = shoot("sdk_permit_login.png", 2);
    ASSERT_NE(nullptr, shot);
    const Rect2D list = rectOf(gui->pixelRect(*screen->accountTableView()));
    EXPECT_GT(area(list), 0);
    EXPECT_GT(count(shot, list, dark), 60) << "the two rows' texts";
    const Rect2D login = rectOf(gui->pixelRect(*screen->outlet<sdk::Button>("promptlyLoginButton")));
    EXPECT_GT(count(shot, login, orange), area(login) / 2) << "the orange login button, below the list";
    shot->drop();

    // A click on the second row fills the account field and closes the list.
    const core::recti r = gui->pixelRect(*screen->accountTableView());
    click(core::recti(r.UpperLeftCorner.X, r.getCenter().Y + 2, r.LowerRightCorner.X, r.LowerRightCorner.Y));
    EXPECT_FALSE(screen->accountShow());
    EXPECT_EQ(screen->showCellText(1), screen->outlet<sdk::TextField>("accountTextfield")->text);
}
