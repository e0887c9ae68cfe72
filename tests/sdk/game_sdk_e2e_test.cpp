// Sign-in through the SDK end to end against the test peer: the start screen
// asks "GameSDK" to sign in, the SDK's quick-login screen opens (headless
// host), a press on its button signs in at the publisher's web API, the
// middleware verifies it, and the central server, which checks the session's
// middleware sign, answers and lists its servers; an account switch signs in
// again and sends a second record; a record with a forged session is refused.
#include "net/CenSvrRecords.h"
#include "net/NetClient.h"
#include "net/PeerProcess.h"
#include "sdk/PublisherPeerFixture.h"
#include "net/StartScreenFixture.h"
#include "sdk/bridge/GameSDK.h"
#include "sdk/bridge/GameSDKIOS.h"
#include "sdk/bridge/SDKBridge.h"
#include "sdk/core/Dispatch.h"
#include "sdk/core/QuenrixPlatform.h"
#include "sdk/core/Screens.h"
#include "sdk/core/SdkConfig.h"
#include "sdk/core/VZUserData.h"
#include "sdk/core/myNetWork.h"
#include "sdk/login/LoginViewController.h"
#include "sdk/login/TokenViewController.h"
#include "net/I_CenSvrClient.h"
#include "support/ScopedDataDir.h"
#include "support/ScopedPublish.h"

using testpeer::PeerProcess;

namespace {

class GameSdkE2E : public StartScreenFixture {
protected:
    void SetUp() override
    {
        StartScreenFixture::SetUp();
        ASSERT_TRUE(peer.ok());
        ASSERT_GT(peer.middlewarePort(), 0);
        ASSERT_TRUE(platform::setCenterServerOverride("127.0.0.1:" + std::to_string(peer.centralPort())));
        sdktest::enterPeerSdk(dispatch, host, sdktest::peerSdkConfig(peer));
        PlatformSDK::resetShared();
        game.initSDK();
    }
    void TearDown() override
    {
        ui_.reset();
        SDKBridge::shared().onConnect = nullptr;
        SDKBridge::shared().payCb = nullptr;
        PlatformSDK::resetShared();
        sdktest::clearSdkGlobals();
        StartScreenFixture::TearDown();
    }
    // The start screen's ticks with the SDK's main-thread work between them.
    bool until(const std::function<bool()>& done)
    {
        return pumpUntil(
            [&] {
                dispatch->runMain();
                peer.drain();
                return done();
            },
            nettest::kWaitMs);
    }
    void idle()
    {
        pump();
        dispatch->runMain();
    }
    template <class T> std::shared_ptr<T> top() const { return std::dynamic_pointer_cast<T>(host->topScreen()); }
    static void press(const sdk::ViewControllerPtr& vc, const std::string& name)
    {
        auto b = vc ? vc->outlet<sdk::Button>(name) : nullptr;
        ASSERT_TRUE(b) << name;
        b->touchUpInside();
    }
    std::optional<nlohmann::json> centralSession()
    {
        return peer.waitEvent("central session", nettest::kWaitMs, [this] { idle(); });
    }

    testsupport::ScopedDataDir dirs;
    PeerProcess peer{{"--serve", "--central", "--publisher", "--middleware"}};
    std::shared_ptr<sdk::ManualDispatch> dispatch = std::make_shared<sdk::ManualDispatch>();
    std::shared_ptr<sdk::HeadlessScreenHost> host = std::make_shared<sdk::HeadlessScreenHost>(dispatch);
    GameSDK game;
};

} // namespace

TEST_F(GameSdkE2E, QuickLoginLeadsToTheServerListAndAnAccountSwitchSignsInAgain)
{
    startScreen(&game);
    pastSplash();
    // The central server connected: the start screen's sign-in opened the
    // quick-login screen once the SDK had initialised.
    ASSERT_TRUE(until([&] { return top<sdk::LoginViewController>() != nullptr; }));
    EXPECT_FALSE(listShown());
    press(top<sdk::LoginViewController>(), "quickButton");
    ASSERT_TRUE(until([&] { return listShown(); }));

    auto first = centralSession();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->value("valid", false));
    const std::wstring account = option(L"set.main_account");
    EXPECT_FALSE(account.empty());

    // Later, in the game: a central-server link of its own (the start
    // screen's has served its list).
    std::shared_ptr<I_CenSvrClient> link(Plug::create(mod::CenSvrClient), [](I_CenSvrClient* c) {
        if (c && Plug::g_manager)
            Plug::g_manager->freeInstance(static_cast<void*>(c));
    });
    ASSERT_TRUE(link);
    bool linked = false;
    link->onConnect = [&](bool ok) { linked = ok; };
    ASSERT_TRUE(link->start("127.0.0.1", peer.centralPort()));
    ASSERT_TRUE(until([&] {
        link->update();
        return linked;
    }));
    testsupport::ScopedPublish published(svc::CenSvrClient, link.get());
    auto pumpLink = [&] {
        idle();
        link->update();
    };

    // The player signs out in the user centre: its cut code 1 opens the
    // sign-in again (the stored account's token screen), and the new sign-in
    // sends a second record, which the central server accepts too.
    sdk::QuenrixPlatform::sharedUserData().sendCutResult(1, std::nullopt);
    ASSERT_TRUE(until([&] { return top<sdk::TokenViewController>() != nullptr; }));
    press(top<sdk::TokenViewController>(), "loginButton");
    auto second = peer.waitEvent("central session", nettest::kWaitMs, pumpLink);
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->value("valid", false));
    auto answer = peer.waitFor([](const nlohmann::json& e) { return e.value("what", "") == "sign-in answer"; },
                               nettest::kWaitMs, pumpLink);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->value("accepted", false));

    // A record whose session the middleware did not make is refused.
    _login3sdkRequest forged;
    ASSERT_TRUE(GameSDKIOS::buildRecord(forged, "10.0.0.2", "device", "eyJzaWduIjogIngifQ=="));
    link->signInWithSdk(&forged);
    auto refused = peer.waitEvent("central session", nettest::kWaitMs, pumpLink);
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->value("valid", true));
}

// The start screen and the quick login with the game's network client in
// place, as in the program: the central server sees one connection, and on it
// only the sign-in record (3) and the list request (2). Its link closing
// after the list, and time passing well beyond a reconnection's delay, start
// no other link: no game message reaches either of the peer's servers.
TEST_F(GameSdkE2E, SigningInUsesOneCentralLinkAndItsLossStartsNoOther)
{
    NetClient net;
    net.setTimerFactory(&timers_);
    ASSERT_TRUE(net.init());
    testsupport::ScopedPublish publishedNet(svc::NetClient, &net);
    startScreen(&game);
    pastSplash();
    ASSERT_TRUE(until([&] { return top<sdk::LoginViewController>() != nullptr; }));
    press(top<sdk::LoginViewController>(), "quickButton");
    ASSERT_TRUE(until([&] { return listShown(); }));
    for (int second = 0; second < 3 * NetClient::kReconnectDelayMs / 1000; ++second) {
        clock_.advanceMs(1000);
        pumpTicks();
        dispatch->runMain();
        net.update();
        peer.drain();
    }

    peer.command("ping end");
    std::vector<nlohmann::json> central, game;
    ASSERT_TRUE(peer.waitFor(
        [&](const nlohmann::json& e) {
            const std::string ev = e.value("ev", "");
            if (ev == "central accepted" || ev == "central frame")
                central.push_back(e);
            else if (ev == "accepted" || ev == "frame")
                game.push_back(e);
            return ev == "pong";
        },
        nettest::kWaitMs, [this] { idle(); }));
    std::vector<int> ids;
    int connections = 0;
    for (const nlohmann::json& e : central) {
        if (e.value("ev", "") == "central accepted") {
            ++connections;
            EXPECT_EQ(1, e.value("open", 0)) << "two central links at once";
        } else {
            ids.push_back(e.value("id", -1));
        }
    }
    EXPECT_EQ(1, connections);
    EXPECT_EQ((std::vector<int>{3, 2}), ids);
    EXPECT_TRUE(game.empty()) << game.front().dump();
}
