// A recharge tier bought end to end against the test peer: the buy button of
// the store pays through "GameSDK", the middleware gives the order, the
// sandbox store takes the payment against the publisher's order (which tells
// the middleware that the order is paid for), the pay result credits the
// tier's silver at the game server, which credits only the confirmed order and
// only once.
#include "StoreFixture.h"

#include "net/NetClient.h"
#include "net/PeerProcess.h"
#include "sdk/PublisherPeerFixture.h"
#include "sdk/bridge/GameSDK.h"
#include "sdk/bridge/SDKBridge.h"
#include "sdk/core/Dispatch.h"
#include "sdk/core/QuenrixPlatform.h"
#include "sdk/core/Screens.h"
#include "sdk/core/SdkConfig.h"
#include "sdk/core/VZUserData.h"
#include "sdk/core/myNetWork.h"
#include "sdk/login/LoginViewController.h"
#include "sdk/pay/QXIAPHelper.h"
#include "sdk/pay/StoreKit.h"
#include "sdk/pay/VZPostLog.h"
#include "support/ScopedDataDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace storetest;

namespace {

class RechargeE2E : public StoreTest {
protected:
    void SetUp() override
    {
        StoreTest::SetUp();
        ASSERT_TRUE(peer.ok());
        sdktest::enterPeerSdk(dispatch, host, sdktest::peerSdkConfig(peer));
        auto store = sdk::storekit::SandboxStore::parse(
            R"({"products": [{"id": "vdrn_quenrix_chs6", "price": "6.00"}, {"id": "vdrn_quenrix_chs1", "price": "648.00"}]})");
        ASSERT_TRUE(store);
        sdk::storekit::setStoreBackend(*store);
        sdk::storekit::SKPaymentQueue::setDefaultQueue(nullptr);
        sdk::QXIAPHelper::resetShared();
        PlatformSDK::resetShared();

        // The game server's link, published as the network client.
        game_net.onConnect = [this](bool ok) { connected = ok; };
        game_net.init();
        ASSERT_TRUE(game_net.start("127.0.0.1", peer.port()));
        ASSERT_TRUE(until([&] { return connected; }));
        net_.reset();
        net_ = std::make_unique<ScopedPublish>(svc::NetClient, static_cast<I_NetClient*>(&game_net));
        sdk_ = std::make_unique<ScopedPublish>(svc::GameSDK, static_cast<I_GameSDK*>(&game));
    }
    void TearDown() override
    {
        store.reset();
        sdk_.reset();
        SDKBridge::shared().onConnect = nullptr;
        SDKBridge::shared().payCb = nullptr;
        PlatformSDK::resetShared();
        sdk::QXIAPHelper::resetShared();
        sdk::VZPostLog::resetShared();
        sdk::storekit::SKPaymentQueue::setDefaultQueue(nullptr);
        sdk::storekit::setStoreBackend(nullptr);
        sdktest::clearSdkGlobals();
        StoreTest::TearDown();
    }
    void idle()
    {
        dispatch->runMain();
        game_net.update();
        peer.drain();
    }
    bool until(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        idle();
        return done();
    }
    // Signed in through the SDK's quick-login screen.
    void signIn()
    {
        game.login();
        ASSERT_TRUE(until([&] { return std::dynamic_pointer_cast<sdk::LoginViewController>(host->topScreen()) != nullptr; }));
        auto quick = host->topScreen()->outlet<sdk::Button>("quickButton");
        ASSERT_TRUE(quick);
        quick->touchUpInside();
        ASSERT_TRUE(peer.waitEvent("middleware login", nettest::kWaitMs, [this] { idle(); }));
        ASSERT_TRUE(until([&] { return PlatformSDK::sharedInstance()->m_session.has_value(); }));
    }
    std::optional<nlohmann::json> silver()
    {
        return peer.waitFor(
            [](const nlohmann::json& e) { return e.value("what", "") == "silver"; }, 30000, [this] { idle(); });
    }

    testsupport::ScopedDataDir dirs;
    testpeer::PeerProcess peer{{"--serve", "--publisher", "--middleware"}};
    std::shared_ptr<sdk::ManualDispatch> dispatch = std::make_shared<sdk::ManualDispatch>();
    std::shared_ptr<sdk::HeadlessScreenHost> host = std::make_shared<sdk::HeadlessScreenHost>(dispatch);
    NetClient game_net;
    bool connected = false;
    GameSDK game;
    std::unique_ptr<ScopedPublish> sdk_;
};

} // namespace

TEST_F(RechargeE2E, ABoughtTierIsCreditedOnlyAfterTheMiddlewareConfirmedItsOrder)
{
    // As the UI does: the pay callback goes to the store, then the SDK starts.
    storeUI& s = make();
    game.payCb = [this](bool ok, const char* pid, const char* role, const char* order) {
        if (store)
            store->onPayResult(ok, pid, role, order);
    };
    game.initSDK();
    dispatch->runMain(); // the facade's initialisation goes out
    signIn();

    // The client's word alone credits nothing.
    game_net.getBackPack()->increaseSilver(75);
    auto early = peer.waitFor([](const nlohmann::json& e) { return e.value("ev", "") == "refused"; },
                              nettest::kWaitMs, [this] { idle(); });
    ASSERT_TRUE(early);
    EXPECT_EQ("silver", early->value("what", ""));

    s.eventKey(key(80));
    s.openPage(kStorePageRecharge);
    ASSERT_TRUE(tap(s.rechargeButton(0)));
    auto order = peer.waitEvent("middleware order", nettest::kWaitMs, [this] { idle(); });
    ASSERT_TRUE(order);
    EXPECT_EQ("600", order->value("money", ""));
    auto confirmed = peer.waitEvent("middleware confirmed", nettest::kWaitMs, [this] { idle(); });
    ASSERT_TRUE(confirmed);
    EXPECT_EQ(order->value("order", "?"), confirmed->value("order", ""));
    auto credited = silver();
    ASSERT_TRUE(credited);
    EXPECT_EQ(75, credited->value("amount", 0));
    EXPECT_EQ(order->value("order", "?"), credited->value("order", ""));
    auto total = peer.waitFor([](const nlohmann::json& e) { return e.value("what", "") == "total silver"; },
                              nettest::kWaitMs, [this] { idle(); });
    ASSERT_TRUE(total);
    EXPECT_EQ(75, total->value("silver", 0));

    // The same order does not pay twice.
    game_net.getBackPack()->increaseSilver(75);
    auto again = peer.waitFor([](const nlohmann::json& e) { return e.value("ev", "") == "refused"; },
                              nettest::kWaitMs, [this] { idle(); });
    ASSERT_TRUE(again);
    EXPECT_EQ("silver", again->value("what", ""));
}
