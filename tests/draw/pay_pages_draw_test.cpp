// The pay pages in the game window (under Xvfb): the currency purchase page
// with a short balance, then the recharge centre over it, a click on a preset
// amount highlighting it. Screenshots in test-output/ (pay_buy_item.png,
// pay_center.png).
#include "SdkDrawFixture.h"

#include "sdk/core/Dispatch.h"
#include "sdk/core/GuiScreenHost.h"
#include "sdk/core/SdkConfig.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/core/myNetWork.h"
#include "sdk/pay/BuyItemViewController.h"
#include "sdk/pay/PayCenterViewController.h"
#include "sdk/util/Utils.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

using namespace irr;
using drawtest::area;
using drawtest::count;
using sdkdraw::orange;
using sdkdraw::rectOf;

namespace {

bool blue(video::SColor c) { return c.getRed() < 40 && c.getGreen() > 110 && c.getGreen() < 160 && c.getBlue() > 190; }
bool reddish(video::SColor c) { return c.getRed() > 180 && c.getGreen() < 90 && c.getBlue() < 90; }

class PayPagesDraw : public sdkdraw::SdkPagesDraw {
protected:
    PayPagesDraw() : SdkPagesDraw(L"pay pages") {}
    void SetUp() override
    {
        SdkPagesDraw::SetUp();
        // The balance requests fail at once and change nothing.
        withoutWebApi();
    }
};

} // namespace

TEST_F(PayPagesDraw, TheBuyPageAndTheRechargeCentreOverIt)
{
    sdk::GuiScreenHost host(dispatch, engine_.device(), block_.eventReceiver);
    auto page = std::dynamic_pointer_cast<sdk::BuyItemViewController>(
        sdk::StoryboardFactory::instantiate("UserCenter", "BuyItemViewController"));
    ASSERT_TRUE(page);
    page->productId = "gem300";
    page->itemInfo = {{"productprice", 3000}, {"productname", sdk::Utils::base64StringFromText("三百宝石")}};
    host.present(page, true, {});
    dispatch->runMain();
    // The balance the page would have read: short of the price.
    page->nRemainningMuvMoney = 1000;
    page->outlet<sdk::Label>("muvBalanceLab")->text = "1000澜星币";
    page->outlet<sdk::Label>("isBlanceFullLab")->hidden = false;
    page->outlet<sdk::Button>("buyButton")->setTitle("立即充值", sdk::ControlState::Normal);

    video::IImage* shot = shoot("pay_buy_item.png", 2);
    ASSERT_NE(nullptr, shot);
    const Rect2D buy = rectOf(host.pixelRect(*page->outlet<sdk::Button>("buyButton")));
    EXPECT_GT(count(shot, buy, orange), area(buy) / 2) << "the orange confirm button";
    const Rect2D warning = rectOf(host.pixelRect(*page->outlet<sdk::Label>("isBlanceFullLab")));
    EXPECT_GT(count(shot, warning, reddish), 10) << "the red shortage notice";
    shot->drop();

    click(host.pixelRect(*page->outlet<sdk::Button>("buyButton")));
    auto pc = std::dynamic_pointer_cast<sdk::PayCenterViewController>(host.topScreen());
    ASSERT_TRUE(pc);
    EXPECT_EQ(20, pc->nMoneyToBePaid);
    auto but100 = pc->outlet<sdk::Button>("but100RMB");
    click(host.pixelRect(*but100));
    EXPECT_EQ(100, pc->nMoneyToBePaid);
    EXPECT_EQ("100", pc->outlet<sdk::TextField>("textPayMoney")->text);

    shot = shoot("pay_center.png", 2);
    ASSERT_NE(nullptr, shot);
    const Rect2D chosen = rectOf(host.pixelRect(*but100));
    EXPECT_GT(count(shot, chosen, blue), area(chosen) / 2) << "the chosen amount filled blue";
    const Rect2D plain = rectOf(host.pixelRect(*pc->outlet<sdk::Button>("but30RMB")));
    EXPECT_LT(count(shot, plain, blue), area(plain) / 4) << "the others plain";
    // Drawing frames leaves the text the page set in its field (and the amount).
    EXPECT_EQ("100", pc->outlet<sdk::TextField>("textPayMoney")->text);
    EXPECT_EQ(100, pc->nMoneyToBePaid);
    const Rect2D payArea = rectOf(host.pixelRect(*pc->outlet<sdk::Button>("butPayMoney")));
    EXPECT_GT(count(shot, payArea, orange), area(payArea) / 2) << "the orange pay button";
    shot->drop();

    click(host.pixelRect(*pc->outlet<sdk::Button>("backButton")));
    EXPECT_EQ(page, host.topScreen());
}
