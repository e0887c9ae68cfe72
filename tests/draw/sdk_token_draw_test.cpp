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


// The screen is laid out for the account picked, not the one shown first: with
// a phone account last signed in, the guest picked from the list brings back
// 绑定手机 whole, under "进入游戏" where a guest start has it, and the phone
// account picked again leaves no empty band where 绑定手机 was.
TEST_F(SdkTokenDraw, TheAccountPickedFromTheListGetsItsOwnLayout)
{
    sdk::VZUserInfo guest;
    guest.accountName = "guest01";
    guest.accountId = "id-guest01";
    guest.token = "tok-guest01";
    sdk::VZUserData::sharedUserData().addUserInfo(guest);
    sdk::VZUserData::sharedUserData().saveUserDataAccountName([] {
        sdk::VZLogInfo i;
        i.accountName = "phone01";
        i.accountId = "id-phone01";
        i.token = "tok-phone01";
        i.isBind = 1;
        i.mobile = "13800000001";
        return i;
    }());
    ASSERT_TRUE(presentContainerInWindow(false));
    auto screen = std::dynamic_pointer_cast<sdk::TokenViewController>(gui->topScreen());
    ASSERT_TRUE(screen);
    ASSERT_TRUE(screen->outlet<sdk::Button>("bindButton")->hidden) << "the phone account shown first";

    const auto size = engine_.device()->getVideoDriver()->getScreenSize();
    const float s = gui->scale();
    // Where a guest start draws its panel: the scene's whole height, centred.
    const int guestTop = (int(size.Height) - int(290 * s)) / 2;
    auto bluePress = [](video::SColor c) {
        return c.getRed() < 40 && c.getGreen() > 80 && c.getGreen() < 140 && c.getBlue() > 150;
    };
    auto pick = [&](const std::string& text) {
        click(gui->pixelRect(*screen->outlet<sdk::Button>("listButton")).getCenter());
        ASSERT_TRUE(screen->isAccountListShow());
        auto table = screen->accountTableView();
        int row = -1;
        for (int i = 0; i < int(screen->arrData().size()); ++i)
            if (screen->showCellText(i) == text)
                row = i;
        ASSERT_GE(row, 0) << text;
        const core::recti list = gui->pixelRect(*table);
        const int rowPx = int(table->rowHeight * s);
        click(core::position2di(list.UpperLeftCorner.X + rowPx, list.UpperLeftCorner.Y + rowPx * row + rowPx / 2));
        ASSERT_FALSE(screen->isAccountListShow());
        ASSERT_EQ(text, screen->outlet<sdk::Label>("accountLab")->text);
    };

    pick("guest01");
    video::IImage* shot = shoot("sdk_token_picked_guest.png", 2);
    ASSERT_NE(nullptr, shot);
    auto bind = screen->outlet<sdk::Button>("bindButton");
    ASSERT_FALSE(bind->hidden);
    const core::recti bindPx = gui->pixelRect(*bind);
    for (const char* name : {"butQQBind", "butSinaWeiboBind"})
        EXPECT_FALSE(bindPx.isRectCollided(gui->pixelRect(*screen->outlet<sdk::Button>(name))))
            << name << " over 绑定手机";
    // 绑定手机's blue from its left end to its right end, not a strip between two buttons.
    for (const Rect2D& part : {rectOf(core::recti(bindPx.UpperLeftCorner.X + 4, bindPx.UpperLeftCorner.Y + 4,
                                                  bindPx.UpperLeftCorner.X + bindPx.getWidth() / 4,
                                                  bindPx.LowerRightCorner.Y - 4)),
                               rectOf(core::recti(bindPx.LowerRightCorner.X - bindPx.getWidth() / 4,
                                                  bindPx.UpperLeftCorner.Y + 4, bindPx.LowerRightCorner.X - 4,
                                                  bindPx.LowerRightCorner.Y - 4))})
        EXPECT_GT(count(shot, part, bluePress), area(part) / 2) << "绑定手机 drawn at " << part.x1;
    shot->drop();
    const core::recti login = gui->pixelRect(*screen->outlet<sdk::Button>("loginButton"));
    EXPECT_EQ(guestTop + int(130 * s), login.UpperLeftCorner.Y) << "进入游戏 where a guest start has it";
    EXPECT_EQ(guestTop, gui->pixelRect(*screen->outlet<sdk::View>("bgView")).UpperLeftCorner.Y);

    // A click where 进入游戏 lies on a guest start signs the guest in.
    transport->replySignIn(sdktest::kVerify, sdktest::loginReply("guest01", "77"));
    click(core::position2di(int(size.Width) / 2, guestTop + int(152 * s)));
    const auto sent = transport->sentTo(sdktest::kVerify);
    ASSERT_EQ(1u, sent.size()) << "the click landed on nothing";
    EXPECT_EQ("tok-guest01", sent[0]["token"]);
}

TEST_F(SdkTokenDraw, ThePhoneAccountPickedAfterAGuestStartLeavesNoGap)
{
    sdk::VZUserInfo phone;
    phone.accountName = "phone01";
    phone.accountId = "id-phone01";
    phone.token = "tok-phone01";
    phone.isBind = 1;
    phone.mobile = "13800000001";
    sdk::VZUserData::sharedUserData().addUserInfo(phone);
    sdk::VZUserData::sharedUserData().saveUserDataAccountName([] {
        sdk::VZLogInfo i;
        i.accountName = "guest01";
        i.accountId = "id-guest01";
        i.token = "tok-guest01";
        return i;
    }());
    ASSERT_TRUE(presentContainerInWindow(false));
    auto screen = std::dynamic_pointer_cast<sdk::TokenViewController>(gui->topScreen());
    ASSERT_TRUE(screen);
    ASSERT_FALSE(screen->outlet<sdk::Button>("bindButton")->hidden) << "the guest shown first";
    const float s = gui->scale();
    click(gui->pixelRect(*screen->outlet<sdk::Button>("listButton")).getCenter());
    auto table = screen->accountTableView();
    int row = -1;
    for (int i = 0; i < int(screen->arrData().size()); ++i)
        if (screen->showCellText(i) == "13800000001")
            row = i;
    ASSERT_GE(row, 0);
    const core::recti list = gui->pixelRect(*table);
    const int rowPx = int(table->rowHeight * s);
    click(core::position2di(list.UpperLeftCorner.X + rowPx, list.UpperLeftCorner.Y + rowPx * row + rowPx / 2));
    ASSERT_EQ("13800000001", screen->outlet<sdk::Label>("accountLab")->text);
    video::IImage* shot = shoot("sdk_token_picked_phone.png", 2);
    ASSERT_NE(nullptr, shot);
    shot->drop();
    EXPECT_TRUE(screen->outlet<sdk::Button>("bindButton")->hidden);
    const core::recti login = gui->pixelRect(*screen->outlet<sdk::Button>("loginButton"));
    const core::recti qq = gui->pixelRect(*screen->outlet<sdk::Button>("butQQBind"));
    const core::recti panel = gui->pixelRect(*screen->outlet<sdk::View>("bgView"));
    EXPECT_LT(qq.UpperLeftCorner.Y - login.LowerRightCorner.Y, login.getHeight() / 2) << "no empty band";
    EXPECT_LT(panel.LowerRightCorner.Y - qq.LowerRightCorner.Y, login.getHeight() / 2) << "the screen ends below it";
}

// Two stored accounts, a phone account first in the list and a guest signed
// in last: the panel lies where a guest start draws it, 欢迎回来 at its top
// with no empty band above it and the last row inside it; the phone account
// picked then ends the panel below its last row.
TEST_F(SdkTokenDraw, APhoneAccountFirstInTheListLeavesNoBandAboveTheTitle)
{
    sdk::VZUserInfo phone;
    phone.accountName = "a-phone01"; // first among the stored accounts
    phone.accountId = "id-a-phone01";
    phone.token = "tok-a-phone01";
    phone.isBind = 1;
    phone.mobile = "13800000002";
    sdk::VZUserData::sharedUserData().addUserInfo(phone);
    sdk::VZUserData::sharedUserData().saveUserDataAccountName([] {
        sdk::VZLogInfo i;
        i.accountName = "guest02";
        i.accountId = "id-guest02";
        i.token = "tok-guest02";
        return i;
    }());
    ASSERT_TRUE(presentContainerInWindow(false));
    auto screen = std::dynamic_pointer_cast<sdk::TokenViewController>(gui->topScreen());
    ASSERT_TRUE(screen);
    ASSERT_EQ(2u, screen->arrData().size());
    ASSERT_EQ("13800000002", screen->showCellText(0)) << "the phone account first in the list";
    ASSERT_FALSE(screen->outlet<sdk::Button>("bindButton")->hidden) << "the guest shown";

    const auto size = engine_.device()->getVideoDriver()->getScreenSize();
    const float s = gui->scale();
    auto expectNoBand = [&](const char* shotFile) {
        video::IImage* shot = shoot(shotFile, 2);
        ASSERT_NE(nullptr, shot);
        shot->drop();
        const core::recti panel = gui->pixelRect(*screen->outlet<sdk::View>("bgView"));
        const core::recti title = gui->pixelRect(*screen->outlet<sdk::Label>("titleLabel"));
        const core::recti login = gui->pixelRect(*screen->outlet<sdk::Button>("loginButton"));
        const core::recti qq = gui->pixelRect(*screen->outlet<sdk::Button>("butQQBind"));
        EXPECT_NEAR(int(16 * s), title.UpperLeftCorner.Y - panel.UpperLeftCorner.Y, 1) << "a band above 欢迎回来";
        EXPECT_LE(qq.LowerRightCorner.Y, panel.LowerRightCorner.Y) << "the last row out of the panel";
        EXPECT_LT(panel.LowerRightCorner.Y - qq.LowerRightCorner.Y, login.getHeight() / 2) << "a band at the foot";
        // The panel centred on the screen.
        EXPECT_NEAR(int(size.Height) - panel.LowerRightCorner.Y, panel.UpperLeftCorner.Y, 2);
    };
    {
        SCOPED_TRACE("the guest");
        expectNoBand("sdk_token_phone_first.png");
        EXPECT_EQ((int(size.Height) - int(290 * s)) / 2,
                  gui->pixelRect(*screen->outlet<sdk::View>("bgView")).UpperLeftCorner.Y)
            << "where a guest start draws it";
    }

    click(gui->pixelRect(*screen->outlet<sdk::Button>("listButton")).getCenter());
    ASSERT_TRUE(screen->isAccountListShow());
    auto table = screen->accountTableView();
    const core::recti list = gui->pixelRect(*table);
    const int rowPx = int(table->rowHeight * s);
    click(core::position2di(list.UpperLeftCorner.X + rowPx, list.UpperLeftCorner.Y + rowPx / 2));
    ASSERT_EQ("13800000002", screen->outlet<sdk::Label>("accountLab")->text);
    SCOPED_TRACE("the phone account picked");
    EXPECT_TRUE(screen->outlet<sdk::Button>("bindButton")->hidden);
    expectNoBand("sdk_token_phone_first_picked.png");
}
