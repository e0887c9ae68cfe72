// The pay flows end to end against the test peer's publisher web API (orders,
// products, balances, recharges) and the sandbox store: a store purchase from
// the order to the report, a cancelled one, a failing products request, a
// currency purchase paid from the balance and one that goes through the
// recharge centre and the web payment page. A paid purchase of an earlier run
// is played from the game's start in the recharge tests of the store.
#include "net/PeerProcess.h"
#include "platform/UrlOpener.h"
#include "sdk/core/Dispatch.h"
#include "sdk/core/QuenrixPlatform.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/core/VZUserData.h"
#include "sdk/core/myNetWork.h"
#include "sdk/pay/BuyItemViewController.h"
#include "sdk/pay/PayCenterViewController.h"
#include "sdk/pay/QXIAPHelper.h"
#include "sdk/pay/StoreKit.h"
#include "sdk/pay/VZPostLog.h"
#include "sdk/util/Utils.h"
#include "support/ScopedDataDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace sdk;
using namespace sdk::storekit;

namespace {

// Keeps the pay delegate's calls in the order they arrive. The tests wait for the first entry and
// then read the code and the dictionary from it.
class PayE2eRecorder : public QuenrixPlatformPayDelegate {
public:
    void quenrixPayCallBack(std::int64_t code, const ResultDict& result) override
    {
        // A report without a dictionary is stored as a JSON null, so it still counts as one
        // report.
        reports.push_back({code, result.value_or(nlohmann::json())});
    }
    std::vector<std::pair<std::int64_t, nlohmann::json>> reports;
};

// Stands in for the browser: it notes each address and opens nothing, so the test has to visit the
// page itself.
class PayE2eOpener : public platform::I_UrlOpener {
public:
    bool canOpen(const std::string& url) override { return platform::isOpenableUrl(url); }
    bool open(const std::string& url) override
    {
        opened.push_back(url);
        return canOpen(url);
    }
    std::vector<std::string> opened;
};

class PayE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp at once. GoogleTest then skips the test body but still
        // runs TearDown, so TearDown must cope with a half-built fixture.
        ASSERT_TRUE(peer.ok());
        setDispatch(dispatch);
        setScreenHost(host);
        SdkConfig c;
        c.appId = "10086";
        c.appKey = "peer-app-key";
        // The three API addresses all lead to the peer's port on the loopback interface, so
        // whichever one the SDK picks reaches the same publisher.
        const std::string base = "http://127.0.0.1:" + std::to_string(peer.publisherPort()) + "/";
        c.apiUrls = {base, base, base};
        setSdkConfig(std::make_shared<const SdkConfig>(c));
        myNetWork::setSharedManager(std::make_shared<myNetWork>(c, std::make_shared<CurlTransport>()));
        VZUserData::resetShared();
        QuenrixPlatform::sharedUserData().reset();
        QuenrixPlatform::sharedUserData().setQuenrixPayDelegate(pay);
        store = *SandboxStore::parse(R"({"products": [{"id": "gem60", "price": "6.00"}, {"id": "gem300", "price": "30"}]})");
        setStoreBackend(store);
        SKPaymentQueue::setDefaultQueue(nullptr);
        QXIAPHelper::resetShared();
        VZPostLog::resetShared();
        platform::setUrlOpener(opener);
        // Signing in comes last because it is a real request: it needs the peer, the dispatch and
        // the shared network manager set above.
        signIn();
    }
    void TearDown() override
    {
        // The singletons outlive the test, so each one is put back. The dispatch goes last, while
        // the others are reset with it still in place.
        platform::setUrlOpener(nullptr);
        QXIAPHelper::resetShared();
        VZPostLog::resetShared();
        SKPaymentQueue::setDefaultQueue(nullptr);
        setStoreBackend(nullptr);
        QuenrixPlatform::sharedUserData().reset();
        VZUserData::resetShared();
        myNetWork::setSharedManager(nullptr);
        setSdkConfig(nullptr);
        setScreenHost(nullptr);
        setDispatch(nullptr);
    }
    // Pumps the main queue until the condition holds (generous deadline).
    bool waitUntil(const std::function<bool()>& cond)
    {
        // The steady clock keeps the deadline independent of changes to the system time. The 30
        // seconds are spent only when the condition stays false.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            dispatch->runMain();
            peer.drain();
            if (cond())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // One last look, for a condition that became true during the final sleep.
        return cond();
    }
    // Turns the asynchronous request into a blocking one by pumping until an answer is there. A
    // network error and an empty reply both give an empty object, so callers read their defaults
    // instead of hanging.
    nlohmann::json call(const nlohmann::json& fields)
    {
        std::optional<nlohmann::json> got;
        myNetWork::sharedManager().networkWithGetParam(
            fields, [&](const std::optional<nlohmann::json>& r, std::int64_t) { got = r.value_or(nlohmann::json::object()); },
            [&](const NetError&) { got = nlohmann::json::object(); });
        // EXPECT and not ASSERT, since ASSERT returns without a value and this function has to
        // return one.
        EXPECT_TRUE(waitUntil([&] { return got.has_value(); }));
        return got.value_or(nlohmann::json::object());
    }
    void signIn()
    {
        nlohmann::json r = call({{"path", "api/v1/QuickLogin.ashx"}, {"method", "30"}, {"deviceid", "pay-device"},
                                 {"newdeviceid", "pay-device"}, {"mobile", "desk"}});
        // A failed request arrives as an empty object, so the default 0 stops the sign-in here
        // before the token is read.
        ASSERT_EQ(1, r.value("code", 0));
        VZLogInfo l;
        l.parse(&r);
        VZUserData::sharedUserData().saveUserDataAccountName(l);
        // Kept for balance(), which asks the publisher itself and so does not depend on what a
        // page shows.
        token = r["token"];
        accountId = r["accountid"];
    }
    std::int64_t balance()
    {
        // A reply without a coin gives -1, which cannot be mistaken for the real balance of 0 that
        // the last test expects.
        return call({{"path", "api/v1/GetUserCoins.ashx"}, {"method", "24"}, {"token", token}}).value("coin", -1);
    }
    // Returns as soon as one report exists. A test that waits a second time must clear the reports
    // first, or the old one satisfies the wait at once.
    bool reported() { return waitUntil([&] { return !pay->reports.empty(); }); }
    // The facade's pay call with "IsJailBreak" on: the product query, then
    // the page over the game.
    std::shared_ptr<BuyItemViewController> openBuyPage(const std::string& product)
    {
        // The shared configuration is const, so it is copied, changed and installed again as a
        // whole.
        SdkConfig c = *sdkConfig();
        c.jailBreak = true;
        setSdkConfig(std::make_shared<const SdkConfig>(c));
        QuenrixPlatform::sharedUserData().quenrixPayWithView(nullptr, product, "");
        std::shared_ptr<BuyItemViewController> page;
        // The assignment inside the condition keeps the page that was found. After a timeout the
        // result is null, which the callers check before using it.
        waitUntil([&] { return (page = std::dynamic_pointer_cast<BuyItemViewController>(host->topScreen())) != nullptr; });
        return page;
    }

    testsupport::ScopedDataDir dirs;
    testpeer::PeerProcess peer{{"--publisher"}};
    std::shared_ptr<ManualDispatch> dispatch = std::make_shared<ManualDispatch>();
    // The host is built from the dispatch, so the dispatch has to be declared before it: members
    // are initialised in the order of declaration.
    std::shared_ptr<HeadlessScreenHost> host = std::make_shared<HeadlessScreenHost>(dispatch);
    std::shared_ptr<PayE2eRecorder> pay = std::make_shared<PayE2eRecorder>();
    std::shared_ptr<SandboxStore> store;
    std::shared_ptr<PayE2eOpener> opener = std::make_shared<PayE2eOpener>();
    std::string token, accountId;
};

} // namespace

TEST_F(PayE2E, AStorePurchaseGoesFromThePublishersOrderToReport100)
{
    QXIAPHelper::sharedIAPHelper().requestOrderID(nullptr, "gem60", "");
    // The wait for the peer's event gets a pump of its own, because the order request only moves
    // on while the main queue runs.
    auto created = peer.waitEvent("publisher order", nettest::kWaitMs, [&] { dispatch->runMain(); });
    ASSERT_TRUE(created);
    ASSERT_TRUE(reported());
    ASSERT_EQ(1u, pay->reports.size());
    EXPECT_EQ(100, pay->reports[0].first);
    EXPECT_EQ((*created)["order"], pay->reports[0].second["order"]);
    EXPECT_EQ((*created)["order"], QXIAPHelper::sharedIAPHelper().orderId);
    // The store lists the product at "6.00", which is 600 hundredths.
    EXPECT_EQ(600, QXIAPHelper::sharedIAPHelper().productPrice);
    // Open until the game credited it.
    ASSERT_EQ(1u, SKPaymentQueue::defaultQueue().transactions().size());
    EXPECT_TRUE(QXIAPHelper::sharedIAPHelper().finishPaid(pay->reports[0].second.value("transaction", "")));
    EXPECT_TRUE(SKPaymentQueue::defaultQueue().transactions().empty());
    EXPECT_TRUE(host->alerts().empty());

    // A product the publisher does not sell: the order is refused.
    pay->reports.clear();
    // The refusal comes from the publisher at the order step, hence 103 and not one of the codes
    // for a failed store payment.
    QXIAPHelper::sharedIAPHelper().requestOrderID(nullptr, "nothing", "");
    ASSERT_TRUE(reported());
    EXPECT_EQ(103, pay->reports[0].first);
    EXPECT_EQ("商品ID不存在", pay->reports[0].second["message"]);
}

TEST_F(PayE2E, ACancelledStorePaymentReports101AndAFailingProductsRequest121)
{
    store->setOutcome("gem60", "cancelled");
    QXIAPHelper::sharedIAPHelper().requestOrderID(nullptr, "gem60", "");
    ASSERT_TRUE(reported());
    EXPECT_EQ(101, pay->reports[0].first);
    EXPECT_EQ("user cancel!", pay->reports[0].second["message"]);
    EXPECT_TRUE(host->alerts().empty());
    EXPECT_TRUE(SKPaymentQueue::defaultQueue().transactions().empty());

    pay->reports.clear();
    // The cancelled outcome is still set, but the failing products request ends the purchase
    // before any payment, so the count of payments stays at 1.
    store->setProductsRequestFails(true);
    QXIAPHelper::sharedIAPHelper().requestOrderID(nullptr, "gem60", "");
    ASSERT_TRUE(reported());
    EXPECT_EQ(121, pay->reports[0].first);
    EXPECT_FALSE(pay->reports[0].second.value("message", "").empty());
    EXPECT_EQ(1, store->paymentsTaken()); // only the cancelled one reached the store
}

TEST_F(PayE2E, ACurrencyPurchaseWithEnoughBalanceSpendsItAtThePublisher)
{
    ASSERT_EQ(1000, balance());
    auto page = openBuyPage("gem60");
    ASSERT_TRUE(page);
    auto button = page->outlet<Button>("buyButton");
    ASSERT_TRUE(waitUntil([&] { return page->outlet<Label>("muvBalanceLab")->text == "1000澜星币"; }));
    EXPECT_EQ("确认购买", button->title());
    EXPECT_EQ("六十宝石", page->outlet<Label>("productNameLab")->text);
    button->touchUpInside();
    // The second tap must not buy again. The balance of 1000 - 600 = 400 and the single report
    // below show that it did not.
    button->touchUpInside();
    ASSERT_TRUE(reported());
    auto bought = peer.waitEvent("publisher buy", nettest::kWaitMs);
    ASSERT_TRUE(bought);
    EXPECT_EQ(100, pay->reports[0].first);
    EXPECT_EQ((*bought)["order"], pay->reports[0].second["order"]);
    EXPECT_EQ(400, balance());
    EXPECT_FALSE(host->anythingShown());
    // One more pump gives a late second report the chance to turn up before the count is checked.
    dispatch->runMain();
    EXPECT_EQ(1u, pay->reports.size());
}

TEST_F(PayE2E, AShortBalanceGoesThroughTheRechargeCentreAndTheWebPayment)
{
    auto page = openBuyPage("gem300");
    ASSERT_TRUE(page);
    auto button = page->outlet<Button>("buyButton");
    ASSERT_TRUE(waitUntil([&] { return button->title() == "立即充值"; }));
    EXPECT_FALSE(page->outlet<Label>("isBlanceFullLab")->hidden);
    // The price of 30 is 3000 coins against a balance of 1000, so this tap leads to the recharge
    // centre instead of buying.
    button->touchUpInside();

    auto pc = std::dynamic_pointer_cast<PayCenterViewController>(host->topScreen());
    ASSERT_TRUE(pc);
    // The recharge centre lies on the buy page's own navigation stack, above the game's, which is
    // why going back later ends at the same buy page.
    ASSERT_EQ(2u, host->stacks().size());
    EXPECT_EQ("BuyItemNavViewController", host->stacks()[1][0]->identifier());
    EXPECT_EQ(20, pc->nMoneyToBePaid); // (3000 - 1000) / 100 yuan
    EXPECT_EQ("2000澜星币", pc->outlet<Label>("labelOrderMoney")->text);

    pc->outlet<Button>("butMo9")->touchUpInside();
    pc->outlet<Button>("butPayMoney")->touchUpInside();
    ASSERT_TRUE(waitUntil([&] { return !opener->opened.empty(); }));
    auto mo9 = std::dynamic_pointer_cast<Mo9PayViewController>(host->topScreen());
    ASSERT_TRUE(mo9);
    // The player pays on the page the browser opened.
    sdk::HttpRequest visit;
    // The test plays the browser: requesting the address is what makes the publisher credit the
    // recharge.
    visit.url = opener->opened[0];
    EXPECT_EQ(200, CurlTransport::perform(visit).status);
    auto credited = peer.waitEvent("publisher recharge", nettest::kWaitMs);
    ASSERT_TRUE(credited);
    // The old 1000 coins plus 20 yuan at 100 coins each.
    EXPECT_EQ(3000, (*credited)["coins"]);

    mo9->outlet<Button>("backButton")->touchUpInside();
    EXPECT_EQ(pc, host->topScreen());
    pc->outlet<Button>("backButton")->touchUpInside();
    EXPECT_EQ(page, host->topScreen());
    // The page reads the balance again when it reappears, so the button changes without the page
    // being opened anew.
    ASSERT_TRUE(waitUntil([&] { return button->title() == "确认购买"; }));
    EXPECT_TRUE(pay->reports.empty()); // recharging reports nothing

    button->touchUpInside();
    ASSERT_TRUE(reported());
    EXPECT_EQ(100, pay->reports[0].first);
    // The price of 3000 uses up the whole recharged balance.
    EXPECT_EQ(0, balance());
}
