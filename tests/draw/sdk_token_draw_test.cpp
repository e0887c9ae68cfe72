// The stored-accounts screen over the game window (under Xvfb) with its
// drop-down opened by a click: each record row with its delete button and the
// blue "其他登录方式" row. A click on a row's delete button asks first and
// its "确定" removes the account. Screenshot in test-output/ (sdk_token_login.png).
#include "SdkDrawFixture.h"

#include "sdk/login/TokenViewController.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

using namespace irr;
using drawtest::area;
using drawtest::count;
using sdkdraw::dark;
using sdkdraw::rectOf;

namespace {

bool sky(video::SColor c) { return c.getRed() < 90 && c.getGreen() > 150 && c.getBlue() > 200; }

class SdkTokenDraw : public sdkdraw::SdkScreensDraw {
protected:
    SdkTokenDraw() : SdkScreensDraw(L"sdk token login") {}
    // The delete button the row carries.
    static std::shared_ptr<sdk::Button> deleteButton(sdk::TableView& t, int row)
    {
        for (const auto& v : t.viewsOfRow(row))
            if (auto b = std::dynamic_pointer_cast<sdk::Button>(v); b && b->tag == sdk::TokenViewController::kDeleteTag)
                return b;
        return nullptr;
    }
};

} // namespace

TEST_F(SdkTokenDraw, TheDropDownRowsCarryDeleteButtonsThatAClickPresses)
{
    for (const char* name : {"player01", "player02"}) {
        sdk::VZUserInfo u;
        u.accountName = name;
        u.accountId = std::string("id-") + name;
        u.token = std::string("tok-") + name;
        sdk::VZUserData::sharedUserData().addUserInfo(u);
    }
    ASSERT_TRUE(presentContainerInWindow(false));
    auto screen = std::dynamic_pointer_cast<sdk::TokenViewController>(gui->topScreen());
    ASSERT_TRUE(screen);
    click(gui->pixelRect(*screen->outlet<sdk::Button>("listButton")).getCenter());
    ASSERT_TRUE(screen->isAccountListShow());

    video::IImage* shot = shoot("sdk_token_login.png", 2);
    ASSERT_NE(nullptr, shot);
    auto table = screen->accountTableView();
    const core::recti list = gui->pixelRect(*table);
    const int rowPx = list.getHeight() / 3;
    ASSERT_GT(rowPx, 0);
    const Rect2D records = rectOf(core::recti(list.UpperLeftCorner, core::position2di(list.LowerRightCorner.X,
                                                                                  list.UpperLeftCorner.Y + 2 * rowPx)));
    EXPECT_GT(count(shot, records, dark), 60) << "the two records' texts";
    const Rect2D last = rectOf(core::recti(list.UpperLeftCorner.X, list.UpperLeftCorner.Y + 2 * rowPx + 2,
                                           list.LowerRightCorner.X, list.LowerRightCorner.Y - 2));
    EXPECT_GT(count(shot, last, sky), area(last) / 2) << "the blue last row";
    auto del = deleteButton(*table, 0);
    ASSERT_TRUE(del);
    const Rect2D delRect = rectOf(gui->rowViewRect(*table, 0, *del));
    EXPECT_GT(count(shot, delRect, dark), 3) << "the delete mark of the first row";
    shot->drop();

    // A click on the first row's delete button asks; "确定" (the right half) removes that account.
    const std::string first = screen->showCellText(0);
    click(gui->rowViewRect(*table, 0, *del).getCenter());
    ASSERT_EQ(1u, gui->alerts().size());
    EXPECT_EQ("确定要删除该账号", gui->alerts()[0].message);
    const auto size = engine_.device()->getVideoDriver()->getScreenSize();
    const float s = gui->scale();
    click(core::position2di(int(size.Width) / 2 + int(70 * s), int(size.Height) / 2 + int(70 * s) - int(22 * s)));
    EXPECT_TRUE(gui->alerts().empty());
    ASSERT_EQ(1u, screen->arrData().size());
    EXPECT_NE(first, screen->showCellText(0));
    EXPECT_TRUE(sdk::VZUserData::sharedUserData().getUserByAccountName(first).accountName.empty());
    EXPECT_TRUE(screen->isAccountListShow()) << "a delete button does not pick its row";
}

// With a phone bound there is no 绑定手机 button, and no empty row where it
// was: the row under it moves up under "进入游戏" and the screen ends below it.
TEST_F(SdkTokenDraw, ABoundPhoneLeavesNoGapWhereItsButtonWas)
{
    sdk::VZUserInfo u;
    u.accountName = "player03";
    u.accountId = "id-player03";
    u.token = "tok-player03";
    u.isBind = 1;
    u.mobile = "13800000000";
    sdk::VZUserData::sharedUserData().addUserInfo(u);
    ASSERT_TRUE(presentContainerInWindow(false));
    auto screen = std::dynamic_pointer_cast<sdk::TokenViewController>(gui->topScreen());
    ASSERT_TRUE(screen);
    video::IImage* shot = shoot("sdk_token_bound.png", 2);
    ASSERT_NE(nullptr, shot);
    shot->drop();
    EXPECT_TRUE(screen->outlet<sdk::Button>("bindButton")->hidden);
    const core::recti login = gui->pixelRect(*screen->outlet<sdk::Button>("loginButton"));
    const core::recti qq = gui->pixelRect(*screen->outlet<sdk::Button>("butQQBind"));
    const core::recti panel = gui->pixelRect(*screen->outlet<sdk::View>("bgView"));
    EXPECT_LT(qq.UpperLeftCorner.Y - login.LowerRightCorner.Y, login.getHeight() / 2) << "no empty row between";
    EXPECT_LT(panel.LowerRightCorner.Y - qq.LowerRightCorner.Y, login.getHeight() / 2) << "the screen ends below it";
}

