// The recharge page: a tier's buy button pays through the SDK module, and a
// paid purchase credits the silver of its own product's tier, asks for the
// total and reports the payment once the total's answer shows the server
// read the credit; a second buy while a payment is being asked
// for is refused, also after the store was closed and opened again, while a
// payment that waits for approval is marked on its card and leaves the page
// free; lifting a drag of the card strip over a button buys nothing.
#include "StoreFixture.h"

#include "contracts/I_GameSDK.h"

#include <gtest/gtest.h>

using namespace storetest;

namespace {

class PayingSdk : public I_GameSDK {
public:
    bool start() override { return true; }
    void initSDK() override {}
    void onLaunch() override {}
    void login() override {}
    void reserved() override {}
    void pay(const char* productId, const char*, const char*, int price, int count, int, const char*,
             const char* roleName, int, int, const char* serverId, const char* cpinfo) override
    {
        pays.push_back(std::string(productId) + " " + std::to_string(price) + " " + std::to_string(count) + " " +
                       roleName + " " + serverId + " " + cpinfo);
    }
    void reportPay(const char* platformId, const char* roleId, const char*, const char*, int, const char* order,
                   const char*, const char* productId, const char* price) override
    {
        reports.push_back(std::string(platformId) + " " + roleId + " " + order + " " + productId + " " + price);
    }
    void setRoleInfo(const char*, const char*) override {}
    std::vector<std::string> pays, reports;
};

class SilverNet : public ShopNet, public testsupport::NullBackPack {
public:
    I_BACK_PACK* getBackPack() override { return this; }
    bool increaseSilver(int amount) override
    {
        if (refuse)
            return false; // the link is down
        silver.push_back("increase " + std::to_string(amount));
        return true;
    }
    bool refuse = false;
    bool totalSilver() override
    {
        silver.push_back("total");
        return true;
    }
    std::vector<std::string> silver;
};

class StoreRecharge : public StoreTest {
protected:
    // A coin count of the server: the answer to a "totalSilver", or one it sends by itself.
    void coins(int n) { silverNet.deliver(L"钱币数量同步", le32(n)); }
    // The store as the UI starts it in the world, where the map entry's count came.
    storeUI& ready(int balance = 0)
    {
        storeUI& s = make();
        coins(balance);
        return s;
    }
    void link(I_NetClient::LinkEvent e) { silverNet.link(e); }
    void SetUp() override
    {
        StoreTest::SetUp();
        net_.reset(); // back to the world before the fixture's net, then ours
        net_ = std::make_unique<ScopedPublish>(svc::NetClient, static_cast<I_NetClient*>(&silverNet));
        sdk_ = std::make_unique<ScopedPublish>(svc::GameSDK, static_cast<I_GameSDK*>(&sdk));
    }
    void TearDown() override
    {
        store.reset();
        sdk_.reset();
        StoreTest::TearDown();
    }
    SilverNet silverNet;
    PayingSdk sdk;
    std::unique_ptr<ScopedPublish> sdk_;
};

} // namespace

TEST_F(StoreRecharge, EachTierPaysItsPriceAndItsPaidPurchaseCreditsItsSilver)
{
    const struct {
        int card;
        const char* product;
        const char* pay;
        const char* report;
        int silver;
    } tiers[] = {
        {0, "vdrn_quenrix_chs6", "vdrn_quenrix_chs6 600 1", "vdrn_quenrix_chs6 6", 75},
        {5, "vdrn_quenrix_chs1", "vdrn_quenrix_chs1 64800 1", "vdrn_quenrix_chs1 648", 8100},
    };
    storeUI& s = ready();
    int balance = 0;
    s.eventKey(key(80));
    s.payRecharge(0);
    EXPECT_TRUE(sdk.pays.empty()) << "the recharge page is hidden: nothing is bought";
    s.openPage(kStorePageRecharge);
    for (const auto& t : tiers) {
        sdk.pays.clear();
        sdk.reports.clear();
        silverNet.silver.clear();
        ASSERT_TRUE(tap(s.rechargeButton(t.card)));
        ASSERT_EQ(1u, sdk.pays.size());
        EXPECT_EQ(std::string(t.pay) + " 匿名玩家 1 0.0.0.0|215500000|1001|0.0.0.0|aabbccddee|", sdk.pays[0]);
        EXPECT_TRUE(silverNet.silver.empty()) << "nothing is credited before the result";
        const std::string order = "ORDER" + std::to_string(t.card);
        s.onPurchase(I_GameSDK::kPurchasePaid, t.product, "p1001", "role-7", order.c_str());
        s.onPayResult(true, "p1001", "role-7", order.c_str());
        EXPECT_EQ((std::vector<std::string>{"increase " + std::to_string(t.silver), "total"}), silverNet.silver);
        EXPECT_TRUE(sdk.reports.empty()) << "reported before the server answered";
        coins(balance += t.silver);
        EXPECT_EQ(std::vector<std::string>{std::string("p1001 role-7 ORDER") + std::to_string(t.card) + " " +
                                           t.report},
                  sdk.reports);
        EXPECT_EQ(0, s.pendingTier());
    }
    // The end of the payment asked for credits nothing by itself, and a
    // product of no tier is left alone.
    silverNet.silver.clear();
    s.onPayResult(true, "p", "r", "o");
    s.onPurchase(I_GameSDK::kPurchasePaid, "another_product", "p", "r", "o");
    EXPECT_TRUE(silverNet.silver.empty());
}

TEST_F(StoreRecharge, ABuyWhileOneIsAskedForIsRefusedButAWaitingPaymentLeavesThePageFree)
{
    storeUI& s = ready();
    s.eventKey(key(80));
    s.openPage(kStorePageRecharge);
    // Refused while the first payment is asked for, across closing the store.
    ASSERT_TRUE(tap(s.rechargeButton(0)));
    for (int closeKey : {27, 80}) {
        s.eventKey(key(closeKey));
        ASSERT_FALSE(s.isOpen());
        s.eventKey(key(80));
        s.openPage(kStorePageRecharge);
        tips.clear();
        ASSERT_TRUE(tap(s.rechargeButton(5)));
        EXPECT_EQ(1u, sdk.pays.size());
        EXPECT_EQ(1, s.pendingTier());
        EXPECT_EQ(std::vector<std::wstring>{L"充值进行中"}, tips);
    }

    // The store leaves it waiting: said, marked on its card, the page free.
    tips.clear();
    s.onPurchase(I_GameSDK::kPurchaseWaiting, "vdrn_quenrix_chs6", "p", "r", "MW1");
    EXPECT_EQ(std::vector<std::wstring>{L"充值等待确认"}, tips);
    EXPECT_TRUE(s.waitingMark(0)->guiElement()->isVisible());
    EXPECT_FALSE(s.waitingMark(5)->guiElement()->isVisible());
    ASSERT_TRUE(tap(s.rechargeButton(5)));
    EXPECT_EQ(2u, sdk.pays.size());
    EXPECT_EQ(6, s.pendingTier());

    // Each purchase credits its own tier, whichever ends first, one after the other.
    s.onPurchase(I_GameSDK::kPurchasePaid, "vdrn_quenrix_chs6", "p", "r", "MW1");
    EXPECT_EQ((std::vector<std::string>{"increase 75", "total"}), silverNet.silver);
    EXPECT_FALSE(s.waitingMark(0)->guiElement()->isVisible());
    EXPECT_EQ(6, s.pendingTier()) << "the open payment goes on";
    s.onPurchase(I_GameSDK::kPurchasePaid, "vdrn_quenrix_chs1", "p", "r", "MW2");
    s.onPayResult(true, "p", "r", "MW2");
    EXPECT_EQ(2u, silverNet.silver.size()) << "the second credit waits for the first one's proof";
    coins(75);
    coins(8175);
    EXPECT_EQ((std::vector<std::string>{"increase 75", "total", "increase 8100", "total"}), silverNet.silver);
    EXPECT_EQ((std::vector<std::string>{"p r MW1 vdrn_quenrix_chs6 6", "p r MW2 vdrn_quenrix_chs1 648"}), sdk.reports);

    // A waiting payment refused: said, and its mark goes.
    s.onPurchase(I_GameSDK::kPurchaseWaiting, "vdrn_quenrix_chs5", "p", "r", "MW3");
    EXPECT_TRUE(s.waitingMark(1)->guiElement()->isVisible());
    tips.clear();
    s.onPurchase(I_GameSDK::kPurchaseDeclined, "vdrn_quenrix_chs5", "p", "r", "MW3");
    EXPECT_EQ(std::vector<std::wstring>{L"充值未完成"}, tips);
    EXPECT_FALSE(s.waitingMark(1)->guiElement()->isVisible());
    EXPECT_EQ(4u, silverNet.silver.size());
}

// A paid purchase is reported (and so finished at the store) only on a coin
// count that may answer the "totalSilver" sent after its credit (as many
// counts came since the login as such requests went out up to it) and shows
// the balance its credit makes. A count the server sends by itself comes on
// top, or shows the old balance; a refused credit's answer shows the old
// balance: either way the purchase stays open, is told, and goes again once
// the network client says the server took the player back.
TEST_F(StoreRecharge, APaidPurchaseIsReportedOnlyOnAnAnswerThatShowsItsCredit)
{
    using E = I_NetClient::LinkEvent;
    const std::vector<std::string> credit75{"increase 75", "total"};
    struct Road {
        const char* name;
        std::vector<int> countsBeforeTheLinkGoes; // after the credit left; the balance was 100
        bool refusedByTheLink;
        bool told;
    } roads[] = {
        {"a count of the old balance: the server's own, or the answer to a refused credit", {100}, false, true},
        {"no count before the link goes", {}, false, false},
        {"the link refuses the credit", {}, true, true},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        sdk.reports.clear();
        silverNet.silver.clear();
        storeUI& s = ready(100);
        tips.clear();
        silverNet.refuse = road.refusedByTheLink;
        s.onPurchase(I_GameSDK::kPurchasePaid, "vdrn_quenrix_chs6", "p", "r", "MW1");
        for (int c : road.countsBeforeTheLinkGoes)
            coins(c);
        EXPECT_TRUE(sdk.reports.empty());
        EXPECT_EQ(road.told ? std::vector<std::wstring>{L"充值待到账"} : std::vector<std::wstring>{}, tips);
        silverNet.refuse = false;
        link(E::Lost);
        coins(175); // a count between the links proves nothing
        EXPECT_TRUE(sdk.reports.empty());
        silverNet.silver.clear();
        link(E::Back);
        link(E::LoggedIn);
        EXPECT_EQ(std::vector<std::string>{"total"}, silverNet.silver) << "the balance is asked for first";
        coins(100);
        EXPECT_EQ((std::vector<std::string>{"total", "increase 75", "total"}), silverNet.silver);
        coins(100); // the server's own count, the old balance
        EXPECT_TRUE(sdk.reports.empty());
        coins(175);
        EXPECT_EQ(std::vector<std::string>{"p r MW1 vdrn_quenrix_chs6 6"}, sdk.reports);
        store.reset();
        silverNet.linkListeners.clear();
    }
}

// Two credits: one at a time, so a balance shows whose credit it is; one
// whose answer came without it keeps the next one back on that link.
TEST_F(StoreRecharge, ACreditWithoutProofKeepsTheNextOneForTheNextLogin)
{
    storeUI& s = ready(0);
    s.onPurchase(I_GameSDK::kPurchasePaid, "vdrn_quenrix_chs6", "p", "r", "MW1");
    s.onPurchase(I_GameSDK::kPurchasePaid, "vdrn_quenrix_chs5", "p", "r", "MW2");
    coins(0); // MW1's answer: refused
    EXPECT_EQ((std::vector<std::string>{"increase 75", "total"}), silverNet.silver);
    EXPECT_EQ(std::vector<std::wstring>{L"充值待到账"}, tips);
    silverNet.silver.clear();
    silverNet.link(I_NetClient::LinkEvent::LoggedIn); // the next login, on the same link
    coins(0);
    // MW1 went out on one link already: MW2 goes first now.
    EXPECT_EQ((std::vector<std::string>{"total", "increase 375", "total"}), silverNet.silver);
    coins(375);
    EXPECT_EQ(std::vector<std::string>{"p r MW2 vdrn_quenrix_chs5 30"}, sdk.reports);
    coins(450);
    EXPECT_EQ((std::vector<std::string>{"p r MW2 vdrn_quenrix_chs5 30", "p r MW1 vdrn_quenrix_chs6 6"}), sdk.reports);
}

TEST_F(StoreRecharge, ALiftThatEndsADragOfTheStripBuysNothing)
{
    storeUI& s = make();
    s.eventKey(key(80));
    s.openPage(kStorePageRecharge);
    const Rect2D page = s.rechargePage()->getAbsoluteRect();
    const float y = page.y1 + 356 * s.scale(), x = page.x1 + 600 * s.scale(); // the strip's middle
    const Rect2D before = s.rechargeButton(0)->getImage()->getAbsoluteRect();

    // Pressed on the strip, dragged right, then down onto the first card's
    // button, where the finger lifts.
    s.eventTouch(true, x, y);
    s.eventTouch(true, x + 150, y);
    const Rect2D dragged = s.rechargeButton(0)->getImage()->getAbsoluteRect();
    EXPECT_EQ(before.x1 + 150, dragged.x1) << "the strip follows the finger";
    const float bx = (dragged.x1 + dragged.x2) / 2.0f, by = (dragged.y1 + dragged.y2) / 2.0f;
    EXPECT_TRUE(s.eventTouch(true, bx, by));
    EXPECT_TRUE(s.eventTouch(false, bx, by));
    EXPECT_TRUE(sdk.pays.empty()) << "the lift ends the drag: no purchase";
    const Rect2D snapped = s.rechargeButton(0)->getImage()->getAbsoluteRect();
    EXPECT_LT(snapped.x1, before.x1) << "the first card snaps to the strip's left edge";

    // A drag that starts on a button buys nothing either; a tap does.
    const float sx = (snapped.x1 + snapped.x2) / 2.0f, sy = (snapped.y1 + snapped.y2) / 2.0f;
    s.eventTouch(true, sx, sy);
    s.eventTouch(true, sx, y);
    s.eventTouch(true, sx - 100, y);
    s.eventTouch(true, sx, sy);
    s.eventTouch(false, sx, sy);
    EXPECT_TRUE(sdk.pays.empty());
    ASSERT_TRUE(tap(s.rechargeButton(0)));
    EXPECT_EQ(1u, sdk.pays.size());
}
