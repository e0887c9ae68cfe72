// Recharges on the player's road against the test peer (game server,
// publisher web API and middleware): the game as it starts ("GameSDK"
// published, then the UI, then the SDK initialised and signed in through its
// quick-login screen), the store opened with P, the recharge tab and a card's
// buy button clicked. The middleware gives the order, the sandbox store or
// the publisher currency pays for it, the pay result reaches the store, which
// asks the game server for the tier's silver; the server credits only the
// order its middleware confirmed, and its balance is what the store shows. A
// cancelled, refused or failed payment is told and leaves the page free for
// the next tier.
#include "ui/UiFixture.h"

#include "core/data/DataCenter.h"
#include "inventory/BagKit.h"
#include "net/NetClient.h"
#include "net/PeerProcess.h"
#include "quests/store/StoreUI.h"
#include "sdk/PublisherPeerFixture.h"
#include "sdk/bridge/GameSDK.h"
#include "sdk/bridge/SDKBridge.h"
#include "sdk/core/Dispatch.h"
#include "sdk/core/QuenrixPlatform.h"
#include "sdk/core/Screens.h"
#include "sdk/core/SdkConfig.h"
#include "sdk/login/LoginViewController.h"
#include "sdk/pay/BuyItemViewController.h"
#include "sdk/pay/QXIAPHelper.h"
#include "sdk/pay/StoreKit.h"
#include "sdk/pay/VZPostLog.h"
#include "support/ModuleDoubles.h"
#include "support/ScopedDataDir.h"
#include "widgets/LightButton.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using testsupport::ScopedPublish;

class RechargePlay : public uitest::UiTest, protected bagtest::BagKit {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(peer_.ok());
        PhoneKnapsack::resetShared();
        sdktest::enterPeerSdk(dispatch_, host_, sdkConfig());
        store_ = *sdk::storekit::SandboxStore::parse(
            R"({"products": [{"id": "vdrn_quenrix_chs6", "price": "6.00"}, {"id": "vdrn_quenrix_chs5", "price": "30.00"}]})");
        sdk::storekit::setStoreBackend(store_);
        sdk::storekit::SKPaymentQueue::setDefaultQueue(nullptr);
        sdk::QXIAPHelper::resetShared();
        sdk::VZPostLog::resetShared();
        PlatformSDK::resetShared();

        netScope_.reset();
        netScope_ = std::make_unique<ScopedPublish>(svc::NetClient, static_cast<I_NetClient*>(&client_));
        langScope_ = std::make_unique<ScopedPublish>(svc::MultiLanguage, static_cast<I_MultiLanguage*>(&lang_));
        dataScope_ = std::make_unique<ScopedPublish>(svc::DataCenter, static_cast<I_DataCenter*>(&data_));
        inputScope_ = std::make_unique<ScopedPublish>(svc::TxtInput, static_cast<I_TxtInput*>(nullptr));
        makeBag(4);
        bagScope_ = std::make_unique<ScopedPublish>(svc::Knapsack, static_cast<I_Knapsack*>(bag.get()));

        // As the game starts: "GameSDK" first, the UI after it, then the SDK.
        ui_.reset();
        sdkScope_ = std::make_unique<ScopedPublish>(svc::GameSDK, static_cast<I_GameSDK*>(&game_));
        ui_ = std::make_unique<UI>();
        game_.initSDK();

        client_.init();
        client_.onConnect = [this](bool ok) {
            if (ok)
                client_.login(L"10086");
        };
        ASSERT_TRUE(client_.start("127.0.0.1", peer_.port()));
        ui_->start();
        enterMap();
    }
    void TearDown() override
    {
        ui_.reset();
        sdkScope_.reset();
        SDKBridge::shared().onConnect = nullptr;
        SDKBridge::shared().payCb = nullptr;
        PlatformSDK::resetShared();
        sdk::QXIAPHelper::resetShared();
        sdk::VZPostLog::resetShared();
        sdk::storekit::SKPaymentQueue::setDefaultQueue(nullptr);
        sdk::storekit::setStoreBackend(nullptr);
        sdktest::clearSdkGlobals();
        bagScope_.reset();
        bag.reset();
        PhoneKnapsack::resetShared();
        inputScope_.reset();
        dataScope_.reset();
        langScope_.reset();
        UiTest::TearDown();
    }
    virtual sdk::SdkConfig sdkConfig() { return sdktest::peerSdkConfig(peer_); }

    void idle()
    {
        dispatch_->runMain();
        client_.update();
        peer_.drain();
    }
    bool until(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        idle();
        return done();
    }
    std::optional<nlohmann::json> event(const std::function<bool(const nlohmann::json&)>& match)
    {
        return peer_.waitFor(match, 60000, [this] { idle(); });
    }
    std::optional<nlohmann::json> served(const std::string& what)
    {
        return event([&](const nlohmann::json& e) { return e.value("ev", "") == "served" && e.value("what", "") == what; });
    }
    // Signed in through the SDK's quick-login screen, as the start screen asks.
    void signIn()
    {
        game_.login();
        ASSERT_TRUE(until([&] { return std::dynamic_pointer_cast<sdk::LoginViewController>(host_->topScreen()) != nullptr; }));
        auto quick = host_->topScreen()->outlet<sdk::Button>("quickButton");
        ASSERT_TRUE(quick);
        quick->touchUpInside();
        ASSERT_TRUE(peer_.waitEvent("middleware login", nettest::kWaitMs, [this] { idle(); }));
        ASSERT_TRUE(until([&] { return PlatformSDK::sharedInstance()->m_session.has_value(); }));
    }
    void tap(PanelImg* widget)
    {
        ASSERT_NE(nullptr, widget);
        const Rect2D r = widget->getImage()->getAbsoluteRect();
        const int x = (r.x1 + r.x2) / 2, y = (r.y1 + r.y2) / 2;
        ui_->eventTouch(touch(x, y, xEvent::TOUCH_PRESSED_DOWN));
        ui_->eventTouch(touch(x, y, xEvent::TOUCH_LEFT_UP));
    }
    storeUI& store() { return *static_cast<storeUI*>(ui_->store()); }
    std::wstring tip() { return ui_->tipText() ? ui_->tipText()->getText() : L""; }
    // P, then the recharge tab.
    void openRecharge()
    {
        ui_->eventKey(release(80));
        ASSERT_TRUE(store().isOpen());
        tap(store().tab(1));
        ASSERT_EQ(kStorePageRecharge, store().pageType());
    }
    // The card's buy button: the middleware's order for its product, then
    // the payment, until the store has its result.
    nlohmann::json buy(int card, const std::string& product)
    {
        tap(store().rechargeButton(card));
        EXPECT_EQ(card + 1, store().pendingTier());
        auto order = event([&](const nlohmann::json& e) {
            return e.value("ev", "") == "middleware order" && e.value("productid", "") == product;
        });
        EXPECT_TRUE(order) << "no middleware order for " << product;
        EXPECT_TRUE(until([&] { return store().pendingTier() == 0; })) << "the payment never ended";
        return order.value_or(nlohmann::json::object());
    }
    // The silver the server credited against a confirmed order (that one
    // when given), and the balance the store shows after it.
    void expectCredited(const nlohmann::json& order, int silver, int total)
    {
        auto credited = served("silver");
        ASSERT_TRUE(credited) << "no \"increaseSilver\" the server took";
        EXPECT_EQ(silver, credited->value("amount", 0));
        if (order.contains("order"))
            EXPECT_EQ(order.value("order", "?"), credited->value("order", ""));
        ASSERT_TRUE(served("total silver"));
        ASSERT_TRUE(until([&] { return store().coins() == total; }));
        EXPECT_EQ(std::to_wstring(total), std::wstring(store().coinText()->getText()));
        EXPECT_TRUE(uitest::textShown(store().coinText()));
    }
    std::string lastAlert() const
    {
        return host_->alerts().empty() ? "" : host_->alerts().back().title + "|" + host_->alerts().back().message;
    }

    testsupport::ScopedDataDir dirs_;
    testpeer::PeerProcess peer_{{"--serve", "--publisher", "--middleware"}};
    std::shared_ptr<sdk::ManualDispatch> dispatch_ = std::make_shared<sdk::ManualDispatch>();
    std::shared_ptr<sdk::HeadlessScreenHost> host_ = std::make_shared<sdk::HeadlessScreenHost>(dispatch_);
    std::shared_ptr<sdk::storekit::SandboxStore> store_;
    GameSDK game_;
    NetClient client_;
    testsupport::KeyTexts lang_;
    DataCenter data_;
    std::unique_ptr<ScopedPublish> sdkScope_, langScope_, dataScope_, inputScope_, bagScope_;
};

TEST_F(RechargePlay, ACancelledTierCreditsNothingAndTheNextTierIsBoughtAndShown)
{
    signIn();
    openRecharge();

    store_->setOutcome("vdrn_quenrix_chs6", "cancelled");
    const nlohmann::json cancelled = buy(0, "vdrn_quenrix_chs6");
    ASSERT_TRUE(until([&] { return tip() == L"充值未完成"; }));
    EXPECT_TRUE(host_->alerts().empty()) << "the player cancelled: no alert";

    const nlohmann::json paid = buy(1, "vdrn_quenrix_chs5");
    auto confirmed = event([](const nlohmann::json& e) { return e.value("ev", "") == "middleware confirmed"; });
    ASSERT_TRUE(confirmed);
    expectCredited(paid, 375, 375);
    EXPECT_NE(cancelled.value("order", ""), paid.value("order", ""));
    EXPECT_EQ(paid.value("order", "?"), confirmed->value("order", ""));
}

TEST_F(RechargePlay, RefusedAndFailedPaymentsAreToldAndThePageTakesTheNextTier)
{
    signIn();
    openRecharge();
    const struct {
        const char* outcome;
        const char* alert;
    } endings[] = {
        {"notallowed", "温馨提示|设备不支持支付"},
        {"failed", "温馨提示|errorCode=110,网络异常,请重试"},
    };
    for (const auto& e : endings) {
        SCOPED_TRACE(e.outcome);
        store_->setOutcome("vdrn_quenrix_chs6", e.outcome);
        ui_->showTip(L"", 1, nullptr);
        buy(0, "vdrn_quenrix_chs6");
        ASSERT_TRUE(until([&] { return lastAlert() == e.alert; })) << lastAlert();
        ASSERT_TRUE(until([&] { return tip() == L"充值未完成"; }));
        host_->answerAlert(0);
    }

    // The peer's middleware confirms an order when the store order is made,
    // so the server may credit an older order of the same tier.
    store_->setOutcome("vdrn_quenrix_chs6", "purchased");
    buy(0, "vdrn_quenrix_chs6");
    expectCredited(nlohmann::json::object(), 75, 75);
}

// The publisher-currency purchase: "IsJailBreak" on, the facade's pay call
// queries the product and presents the purchase page, whose button buys.
class CurrencyRechargePlay : public RechargePlay {
protected:
    sdk::SdkConfig sdkConfig() override
    {
        sdk::SdkConfig c = sdktest::peerSdkConfig(peer_);
        c.jailBreak = true;
        return c;
    }
};

TEST_F(CurrencyRechargePlay, TheCurrencyPageBuysTheTierAndTheGameCreditsIt)
{
    signIn();
    openRecharge();
    tap(store().rechargeButton(0));
    auto order = event([](const nlohmann::json& e) { return e.value("ev", "") == "middleware order"; });
    ASSERT_TRUE(order);

    std::shared_ptr<sdk::BuyItemViewController> page;
    ASSERT_TRUE(until([&] {
        page = std::dynamic_pointer_cast<sdk::BuyItemViewController>(host_->topScreen());
        return page && page->outlet<sdk::Button>("buyButton")->title() == "确认购买";
    }));
    EXPECT_EQ("6元购买", page->outlet<sdk::Label>("productNameLab")->text);
    EXPECT_EQ("600澜星币", page->outlet<sdk::Label>("orderMoneyLab")->text);
    EXPECT_EQ("1000澜星币", page->outlet<sdk::Label>("muvBalanceLab")->text);
    page->outlet<sdk::Button>("buyButton")->touchUpInside();

    auto created = event([](const nlohmann::json& e) {
        return e.value("ev", "") == "publisher request" && e.value("path", "").find("CreateOrder") != std::string::npos;
    });
    ASSERT_TRUE(created) << "no \"CreateOrder\" at the publisher";
    EXPECT_EQ(1, created->value("code", 0));
    auto bought = event([](const nlohmann::json& e) { return e.value("ev", "") == "publisher buy"; });
    ASSERT_TRUE(bought) << "no \"Buy\" at the publisher";
    EXPECT_EQ("vdrn_quenrix_chs6", bought->value("product", ""));
    EXPECT_EQ(400, bought->value("coins", -1)) << "the balance falls by the price";
    EXPECT_FALSE(bought->value("order", "").empty());
    auto confirmed = event([](const nlohmann::json& e) { return e.value("ev", "") == "middleware confirmed"; });
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(order->value("order", "?"), confirmed->value("order", ""));
    ASSERT_TRUE(until([&] { return store().pendingTier() == 0; }));
    expectCredited(*order, 75, 75);
    EXPECT_FALSE(host_->anythingShown());
}

} // namespace
