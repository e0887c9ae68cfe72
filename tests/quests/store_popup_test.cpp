// The purchase popup: quantity, total, the funds rules of each page and what
// confirm sends, through taps on its buttons.
#include "StoreFixture.h"

#include "engine/gui/I_Text.h"
#include "widgets/UIButton.h"

#include <gtest/gtest.h>

namespace storetest {
namespace {

// Drives a PropsPurchase through simulated taps and checks its quantity, total, tips and outgoing
// messages. Each test opens the popup with CreatePopup, presses buttons by index, then compares
// the texts on screen, the tips caught by the showTip hook and the lines recorded in net.sent. The
// tips and net.sent accumulate within a test, so exact comparisons depend on what was cleared or
// sent before.
class PopupTest : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        // Tips are collected here for the tests to compare, and each one must ask for 3000 ms.
        popup.showTip = [this](const wchar_t* t, int ms, const void*) {
            tips.push_back(t);
            EXPECT_EQ(3000, ms);
        };
    }
    void TearDown() override
    {
        popup.closePopup();
        StoreTest::TearDown();
    }
    // Taps a button: 0 confirm, 1 cancel, 2 minus, 3 plus (the popup sits at the root).
    void press(int i)
    {
        // The tap lands on the centre of the button's absolute rectangle, and the popup must take
        // both the touch down and the release. A failed ASSERT leaves only this helper, so the
        // calling test carries on.
        const Rect2D r = popup.button(i)->getImage()->getAbsoluteRect();
        const float x = (r.x1 + r.x2) / 2.0f, y = (r.y1 + r.y2) / 2.0f;
        ASSERT_TRUE(popup.eventTouch(true, x, y));
        ASSERT_TRUE(popup.eventTouch(false, x, y));
    }
    std::wstring quantity() { return popup.quantityText()->getText(); }
    std::wstring total() { return popup.totalText()->getText(); }

    PropsPurchase popup;
};

TEST_F(PopupTest, PlusStopsAtTheFundsAndConfirmSendsTheStorePurchaseAndSaysOnlyThatItLeft)
{
    // Price 30 against funds of 100: three cost 90 and fit, a fourth would not.
    popup.CreatePopup(kStorePageGoods, -1, 3, 30, 100, L"苹果", nullptr);
    ASSERT_TRUE(popup.isOpen());
    EXPECT_EQ(L"1", quantity());
    EXPECT_EQ(L"30", total());
    EXPECT_EQ(L"请选择购买苹果", std::wstring(popup.promptText()->getText()));
    press(3);
    press(3);
    EXPECT_EQ(L"3", quantity());
    EXPECT_EQ(L"90", total());
    press(3);
    EXPECT_EQ(L"3", quantity()) << "120 would pass the funds";
    EXPECT_EQ(std::vector<std::wstring>{L"金钱不足"}, tips);
    press(2);
    EXPECT_EQ(L"2", quantity());
    EXPECT_EQ(L"60", total());
    press(2);
    press(2);
    EXPECT_EQ(L"1", quantity()) << "minus at 1 does nothing";
    press(3);
    press(3);
    press(0);
    press(0);
    // Two plus taps from 1 give quantity 3, and since the popup stays open the second confirm
    // sends the same line again.
    EXPECT_EQ((std::vector<std::wstring>{L"buy 3,3", L"buy 3,3"}), net.sent) << "the goods index is b";
    EXPECT_EQ(L"购买请求已发出", tips.back()) << "the server, not the popup, says a purchase succeeded";
    EXPECT_TRUE(popup.isOpen()) << "the popup stays open after a purchase";
}

TEST_F(PopupTest, ConfirmBeyondTheFundsSendsNothingWithThePagesOwnWords)
{
    const struct {
        storePageType page;
        const wchar_t* tip;
        const wchar_t* plusTip;
    } cases[] = {{kStorePageGoods, L"金钱不足", L"金钱不足"},
                 // Nothing is sold for points: 确定 says so whatever the points.
                 {kStorePagePoints, L"积分不能购买", L"积分不足"},
                 {kStorePageFamily, L"功勋不足", L"金钱不足"}};
    for (const auto& c : cases) {
        tips.clear();
        // With a price of 50 and funds of 49 even a single item is out of reach, so both confirm
        // and plus must be refused.
        popup.CreatePopup(c.page, 2, 7, 50, 49, L"x", nullptr);
        press(0);
        EXPECT_EQ(std::vector<std::wstring>{c.tip}, tips);
        press(3);
        EXPECT_EQ(c.plusTip, tips.back());
    }
    EXPECT_TRUE(net.sent.empty());
    // A price times a quantity beyond 32 bits is still judged, not wrapped round.
    popup.CreatePopup(kStorePageGoods, -1, 0, 2147483647, 2147483647, L"x", nullptr);
    // Two would cost 4294967294, which wraps to -2 in a signed 32-bit int and would then pass as
    // affordable.
    press(3);
    EXPECT_EQ(L"1", quantity());
    EXPECT_TRUE(net.sent.empty());
}

TEST_F(PopupTest, TheFamilyPageBuysWithBothIdsAndThePointsPageSendsNothingAndSaysSo)
{
    popup.CreatePopup(kStorePageFamily, 2, 57, 10, 100, L"x", nullptr);
    press(3);
    tips.clear();
    press(0);
    // The line carries both ids and then the quantity, which one plus tap raised to 2.
    EXPECT_EQ(std::vector<std::wstring>{L"family 2,57,2"}, net.sent);
    EXPECT_TRUE(tips.empty()) << "the family server's answer is the only word on a family purchase";
    popup.CreatePopup(kStorePagePoints, -1, 4, 10, 100, L"x", nullptr);
    tips.clear();
    press(0);
    // The one entry is the family purchase sent above, so an unchanged count means this confirm
    // added nothing.
    EXPECT_EQ(1u, net.sent.size()) << "the points page has no purchase message";
    EXPECT_EQ(std::vector<std::wstring>{L"积分不能购买"}, tips) << "said plainly, no success claimed";
    EXPECT_TRUE(popup.isOpen());
}

TEST_F(PopupTest, CancelClosesAndTheNextPopupStartsAtOneWithItsOwnPrice)
{
    popup.CreatePopup(kStorePageGoods, -1, 1, 10, 100, L"x", nullptr);
    // Quantity goes to 2 before the cancel, so the 1 expected after reopening shows a reset.
    press(3);
    press(1);
    EXPECT_FALSE(popup.isOpen());
    EXPECT_EQ(nullptr, popup.background());
    EXPECT_FALSE(popup.eventTouch(true, 500, 300)) << "a closed popup takes no touch";
    popup.CreatePopup(kStorePageGoods, -1, 2, 25, 100, L"y", nullptr);
    EXPECT_EQ(L"1", quantity());
    EXPECT_EQ(L"25", total());
    // A second opening over an open popup leaves one popup, for the new goods.
    popup.CreatePopup(kStorePageGoods, -1, 5, 40, 100, L"z", nullptr);
    EXPECT_EQ(L"40", total());
    press(0);
    EXPECT_EQ(std::vector<std::wstring>{L"buy 5,1"}, net.sent);
}

} // namespace
} // namespace storetest
