// The recharge page: a tier's buy button pays through the SDK module, and the
// pay result credits that tier's silver, asks for the total and reports the
// payment; a second buy while a payment runs is refused.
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
        silver.push_back("increase " + std::to_string(amount));
        return true;
    }
    bool totalSilver() override
    {
        silver.push_back("total");
        return true;
    }
    std::vector<std::string> silver;
};

class StoreRecharge : public StoreTest {
protected:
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

TEST_F(StoreRecharge, EachTierPaysItsPriceAndItsResultCreditsItsSilver)
{
    const struct {
        int card;
        const char* pay;
        const char* report;
        int silver;
    } tiers[] = {
        {0, "vdrn_quenrix_chs6 600 1", "vdrn_quenrix_chs6 6", 75},
        {5, "vdrn_quenrix_chs1 64800 1", "vdrn_quenrix_chs1 648", 8100},
    };
    storeUI& s = make();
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
        s.onPayResult(true, "p1001", "role-7", "ORDER1");
        EXPECT_EQ((std::vector<std::string>{"increase " + std::to_string(t.silver), "total"}), silverNet.silver);
        EXPECT_EQ(std::vector<std::string>{std::string("p1001 role-7 ORDER1 ") + t.report}, sdk.reports);
    }
}

TEST_F(StoreRecharge, AFailedResultOrASecondBuyWhileOneRunsCreditsNothingElse)
{
    storeUI& s = make();
    s.eventKey(key(80));
    s.openPage(kStorePageRecharge);
    ASSERT_TRUE(tap(s.rechargeButton(0)));
    s.onPayResult(false, "", "", "");
    EXPECT_TRUE(silverNet.silver.empty());
    s.onPayResult(true, "p", "r", "o");
    EXPECT_TRUE(silverNet.silver.empty()) << "no tier is pending after a result";

    // The second press while the first payment runs is refused, so the first
    // result credits the first tier, not the second.
    ASSERT_TRUE(tap(s.rechargeButton(0)));
    tap(s.rechargeButton(5));
    EXPECT_EQ(2u, sdk.pays.size());
    s.onPayResult(true, "p", "r", "o");
    EXPECT_EQ((std::vector<std::string>{"increase 75", "total"}), silverNet.silver);
    ASSERT_TRUE(tap(s.rechargeButton(5)));
    EXPECT_EQ(3u, sdk.pays.size()) << "after the result a new payment may start";
}
