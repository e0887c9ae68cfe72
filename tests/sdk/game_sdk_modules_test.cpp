// The game's side of the SDK: "GameSDK" and its platform module, the sign-in
// record, and the bridge between them and the facade (initialisation,
// waiting sign-in, verification, pay orders and results, account switch),
// on the headless host with hand-answered requests.
#include "core/plug/Plug.h"
#include "net/CenSvrRecords.h"
#include "net/I_CenSvrClient.h"
#include "platform/NetInfo.h"
#include "sdk/SdkScreenFixture.h"
#include "sdk/bridge/GameSDK.h"
#include "sdk/bridge/GameSDKIOS.h"
#include "sdk/bridge/SDKBridge.h"
#include "sdk/util/StringHashes.h"
#include "support/ScopedPublish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace sdk;

namespace {

class RecordingCentral : public I_CenSvrClient {
public:
    bool start(const char*, int) override { return true; }
    void signInWithSdk(const void* record) override
    {
        _login3sdkRequest r;
        std::memcpy(&r, record, sizeof r);
        records.push_back(r);
    }
    void requestServerList() override {}
    void sendText(const char*) override {}
    void login(const char*, const char*) override {}
    void sendZipped(const char*, const void*, int) override {}
    void update() override {}
    void close() override {}
    int lastStartError() const override { return kStartOk; }

    std::vector<_login3sdkRequest> records;
};

// The middleware: requests are kept until the test answers them.
class HeldMiddleware : public I_HttpTransport {
public:
    void send(sdk::HttpRequest request, std::function<void(HttpReply)> done) override
    {
        urls.push_back(request.url);
        pending.push_back(std::move(done));
    }
    void answer(const nlohmann::json& body)
    {
        ASSERT_FALSE(pending.empty());
        HttpReply r;
        r.ok = true;
        r.status = 200;
        r.body = body.dump();
        auto done = std::move(pending.front());
        pending.erase(pending.begin());
        done(r);
    }
    std::vector<std::string> urls;
    std::vector<std::function<void(HttpReply)>> pending;
};

// The store-kit pay flow as the facade reaches it: records the orders.
class PayFlow : public I_StorePayFlow {
public:
    void requestOrderID(const ViewControllerPtr&, const std::string& productId, const std::string& extra) override
    {
        asked.push_back(productId + "|" + extra);
    }
    // The store's open purchases, reported again as a store would.
    void reportOpenPurchases() override
    {
        for (const auto& r : open)
            QuenrixPlatform::sharedUserData().sendPayResult(100, r);
    }
    bool finishPaid(const std::string& transaction) override
    {
        finished.push_back(transaction);
        return true;
    }
    std::vector<std::string> asked, finished;
    std::vector<nlohmann::json> open;
};

class GameSdkModules : public ::testing::Test, public sdktest::SdkScreens {
protected:
    GameSdkModules()
    {
        config.gameId = "7001";
        config.gameKey = "g4me";
        config.middlewareUrl = "http://127.0.0.1:9/";
        useNetwork(transport);
        PlatformSDK::resetShared();
        middleware = std::make_shared<HeldMiddleware>();
        PlatformSDK::sharedInstance()->setTransport(middleware);
        SDKBridge::shared().onConnect = nullptr;
        SDKBridge::shared().payCb = nullptr;
        QuenrixPlatform::sharedUserData().setStorePayFlowMaker([this] { return payFlow; });
    }
    ~GameSdkModules() override
    {
        SDKBridge::shared().onConnect = nullptr;
        SDKBridge::shared().payCb = nullptr;
        PlatformSDK::resetShared();
    }
    void initialised()
    {
        transport->reply("api/v1/Initialize.ashx", {{"code", 1}});
        SDKBridge::shared().initSDK();
        dispatch->runMain();
    }
    std::size_t initRequests() const { return transport->sentTo("api/v1/Initialize.ashx").size(); }
    // The SDK's screens hand a sign-in back; the middleware verifies it.
    void signIn(const std::string& account, const std::string& token = "tok")
    {
        QuenrixPlatform::sharedUserData().sendLoginResult(3, nlohmann::json{{"token", token}, {"accountID", account}});
        middleware->answer({{"code", 1}, {"platformid", "p" + account}, {"logintime", "1700000000"}, {"sign", "s1"}});
    }

    std::shared_ptr<HeldMiddleware> middleware;
    std::shared_ptr<PayFlow> payFlow = std::make_shared<PayFlow>();
    RecordingCentral central;
    testsupport::ScopedPublish published{svc::CenSvrClient, &central};
};

} // namespace

TEST(GameSdkRecord, CarriesAddressDeviceGameCodeAndSessionAndRefusesASessionThatDoesNotFit)
{
    _login3sdkRequest r;
    const std::string id = "0F8FAD5B-D9CB-469F-A165-70867728950E"; // 36 characters
    ASSERT_TRUE(GameSDKIOS::buildRecord(r, "192.168.1.20", id, "c2Vzc2lvbg=="));
    EXPECT_EQ("192.168.1.20", fieldText(r.ip));
    EXPECT_EQ(id + "_ios", fieldText(r.deviceId));
    EXPECT_EQ(40u, fieldText(r.deviceId).size());
    EXPECT_EQ("235426772", fieldText(r.gameCode));
    EXPECT_EQ("c2Vzc2lvbg==", fieldText(r.session));
    const std::string bytes(reinterpret_cast<const char*>(&r), sizeof r);
    EXPECT_EQ(704u, bytes.size());
    EXPECT_EQ(std::string(64 - 12, '\0'), bytes.substr(12, 64 - 12));
    EXPECT_EQ(std::string(512 - 12, '\0'), bytes.substr(192 + 12));

    // The session field holds 511 bytes and its NUL; a longer session is not cut.
    EXPECT_TRUE(GameSDKIOS::buildRecord(r, "10.0.0.1", id, std::string(511, 'A')));
    EXPECT_EQ(std::string(511, 'A'), fieldText(r.session));
    EXPECT_FALSE(GameSDKIOS::buildRecord(r, "10.0.0.1", id, std::string(512, 'A')));
}

TEST(GameSdkBridge, TheLocalAddressIsTheMachinesOrTheFixedPrivateOne)
{
    const auto saved = platform::networkInterfaceName();
    platform::setNetworkInterfaceName("no-such-interface0");
    EXPECT_EQ(SDKBridge::kFallbackIp, SDKBridge::shared().getLocalIp());
    platform::setNetworkInterfaceName("lo"); // loopback never counts
    EXPECT_EQ(SDKBridge::kFallbackIp, SDKBridge::shared().getLocalIp());
    platform::setNetworkInterfaceName(saved);
    EXPECT_EQ(platform::localIPv4().value_or(SDKBridge::kFallbackIp), SDKBridge::shared().getLocalIp());
}

TEST_F(GameSdkModules, GameSdkForwardsOnlyOnceItsPlatformExistsAndCopiesPayCbAtInit)
{
    GameSDK game;
    EXPECT_TRUE(game.start());
    // Before initSDK there is no platform: nothing is forwarded, nothing breaks.
    game.login();
    game.pay("p", "n", "d", 600, 1, 1, "", "r", 5, 0, "1", "cp");
    game.reportPay("a", "b", "c", "d", 1, "e", "", "f", "6");
    game.setRoleInfo("匿名玩家", "1");
    EXPECT_EQ(nullptr, game.platform);
    EXPECT_TRUE(middleware->urls.empty());
    EXPECT_EQ(0u, initRequests());

    std::vector<std::string> heard;
    game.payCb = [&](bool, const char*, const char*, const char* order) {
        heard.push_back(std::string("first ") + order);
    };
    game.initSDK();
    ASSERT_NE(nullptr, game.platform);
    EXPECT_EQ(1u, initRequests());
    EXPECT_TRUE(game.platform->start());
    game.payCb = [&](bool, const char*, const char*, const char* order) {
        heard.push_back(std::string("late ") + order);
    };
    ASSERT_TRUE(game.platform->payCb);
    game.platform->payCb(true, "p", "1", "MW1");
    EXPECT_EQ(std::vector<std::string>{"first MW1"}, heard);
    // Made once only.
    I_GameSDKIOS* made = game.platform;
    game.initSDK();
    EXPECT_EQ(made, game.platform);
}

// A sign-in that waits on a refused initialisation is told why, with 重试 and
// 退出; nothing is asked again behind the player's back, and 重试 asks once more.
TEST_F(GameSdkModules, AnEarlySignInWaitsForTheInitialisationAndItsFailureIsToldWithARetry)
{
    int connects = 0;
    SDKBridge::shared().onConnect = [&] { ++connects; };
    transport->reply("api/v1/Initialize.ashx", {{"code", 3}, {"message", "签名错误"}});
    SDKBridge::shared().initSDK();
    SDKBridge::shared().login(); // returns at once: nothing waits on the main thread
    EXPECT_TRUE(PlatformSDK::sharedInstance()->loginPending);
    dispatch->runMain();
    EXPECT_FALSE(PlatformSDK::sharedInstance()->isInitSuccess);
    EXPECT_EQ(1u, initRequests()); // no second attempt at once from the bridge
    EXPECT_TRUE(host->stacks().empty());
    ASSERT_EQ(1u, host->alerts().size());
    EXPECT_EQ("温馨提示", host->alerts()[0].title);
    EXPECT_EQ("账号服务拒绝了本游戏：签名错误", host->alerts()[0].message);
    EXPECT_EQ((std::vector<std::string>{"重试", "退出"}), host->alerts()[0].buttons);

    transport->reply("api/v1/Initialize.ashx", {{"code", 1}});
    dispatch->advanceMs(QuenrixPlatform::kInitRetryMostMs);
    dispatch->runMain();
    EXPECT_EQ(1u, initRequests());
    ASSERT_TRUE(host->answerAlert(0));
    dispatch->runMain();
    EXPECT_EQ(2u, initRequests());
    EXPECT_TRUE(PlatformSDK::sharedInstance()->isInitSuccess);
    // The waiting sign-in opened the SDK's sign-in screens.
    EXPECT_FALSE(PlatformSDK::sharedInstance()->loginPending);
    EXPECT_FALSE(host->stacks().empty());
    EXPECT_EQ(0, connects);
}

TEST_F(GameSdkModules, AVerifiedSignInSendsTheRecordWithTheSessionAndSecretsStayOutOfTheLog)
{
    initialised();
    GameSDKIOS ios;
    ios.login();
    signIn("1001", "secret-token");
    // The verification request: signed, every value escaped.
    ASSERT_EQ(1u, middleware->urls.size());
    const std::string& url = middleware->urls[0];
    EXPECT_EQ(0u, url.find("http://127.0.0.1:9/login?channel=quenrix&appid=10086&gameid=7001&uid=1001&name=&sessionid=secret-token&extra=&extra2=&sign="));
    EXPECT_NE(std::string::npos, url.find(encrypto::md5(std::string("quenrix100867001") + "1001" + "g4me")));

    ASSERT_EQ(1u, central.records.size());
    const _login3sdkRequest& r = central.records[0];
    EXPECT_EQ("235426772", fieldText(r.gameCode));
    EXPECT_EQ(SDKBridge::shared().getLocalIp(), fieldText(r.ip));
    const std::string session = fieldText(r.session);
    EXPECT_EQ(PlatformSDK::sharedInstance()->m_session.value_or(""), session);
    const auto json = nlohmann::json::parse(SDKUtils::decodeBase64String(session));
    EXPECT_EQ("p1001", json["platformid"]);
    EXPECT_EQ("s1", json["sign"]);
    EXPECT_EQ(std::string(fieldText(r.deviceId)).substr(fieldText(r.deviceId).size() - 4), "_ios");
    // The toolbar came up with the sign-in.
    EXPECT_TRUE(QuenrixPlatform::sharedUserData().fbut);
    for (const auto& l : log) {
        EXPECT_EQ(std::string::npos, l.find("secret-token")) << l;
        EXPECT_EQ(std::string::npos, l.find(session)) << l;
        EXPECT_EQ(std::string::npos, l.find("g4me")) << l;
    }

    // A failed sign-in or a refused verification sends nothing.
    QuenrixPlatform::sharedUserData().sendLoginResult(2, std::nullopt);
    QuenrixPlatform::sharedUserData().sendLoginResult(3, nlohmann::json{{"token", "t"}, {"accountID", "9"}});
    middleware->answer({{"code", 4}, {"message", "bad token"}});
    EXPECT_EQ(1u, central.records.size());
}

// ... and the player is told the sign-in was not confirmed, with 重试, which
// verifies again.
TEST_F(GameSdkModules, ASessionTooLongForItsFieldIsNotSentIsToldAndOnlyItsLengthIsLogged)
{
    initialised();
    GameSDKIOS ios;
    ios.login();
    QuenrixPlatform::sharedUserData().sendLoginResult(3, nlohmann::json{{"token", "t"}, {"accountID", "1001"}});
    // A sign of 400 characters makes the Base64 session longer than 511 bytes.
    middleware->answer({{"code", 1}, {"platformid", "p1001"}, {"logintime", "1"}, {"sign", std::string(400, 'x')}});
    const std::size_t length = PlatformSDK::sharedInstance()->m_session.value_or("").size();
    ASSERT_GE(length, 512u);
    EXPECT_TRUE(central.records.empty());
    EXPECT_TRUE(logMentions(std::to_string(length) + " bytes"));
    EXPECT_FALSE(logMentions(std::string(40, 'x')));
    ASSERT_EQ(1u, host->alerts().size());
    EXPECT_EQ("登录验证失败，请稍后重试", host->alerts()[0].message);
    EXPECT_EQ((std::vector<std::string>{"重试", "退出"}), host->alerts()[0].buttons);

    ASSERT_TRUE(host->answerAlert(0));
    middleware->answer({{"code", 1}, {"platformid", "p1001"}, {"logintime", "1"}, {"sign", "short"}});
    EXPECT_EQ(1u, central.records.size());
    EXPECT_TRUE(host->alerts().empty());
}

TEST_F(GameSdkModules, APaymentReachesTheGameWithTheRoleIdOfItsOwnOrder)
{
    initialised();
    GameSDKIOS ios;
    ios.login();
    signIn("1001");
    std::vector<std::string> results;
    ios.payCb = [&](bool ok, const char* pid, const char* role, const char* order) {
        results.push_back(std::string(ok ? "ok " : "no ") + pid + " " + role + " " + order);
    };
    ios.pay("vdrn_quenrix_chs6", "6元购买", "desc", 600, 1, 1, "", "匿名玩家", 5, 0, "1", "ignored cp");
    ASSERT_EQ(2u, middleware->urls.size());
    const std::string& url = middleware->urls[1];
    EXPECT_NE(std::string::npos, url.find("&productid=vdrn_quenrix_chs6&productcount=1&originalmoney=600&money=600&cpinfo="));
    // The bridge's own record, Base64 and escaped; the store's cp is not sent.
    EXPECT_NE(std::string::npos,
              url.find("cpinfo=" + SDKUtils::UrlEncode(SDKUtils::encodeBase64String(SDKBridge::kCpRecord)) + "&"));
    middleware->answer({{"order", "MW000001"}});
    // The order reply cleared the role fields; the pay flow got the order.
    EXPECT_FALSE(PlatformSDK::sharedInstance()->roleId);
    ASSERT_EQ(1u, payFlow->asked.size());
    EXPECT_EQ(0u, payFlow->asked[0].find("vdrn_quenrix_chs6|"));

    const std::string extra = payFlow->asked[0].substr(payFlow->asked[0].find('|') + 1);
    EXPECT_EQ("MW000001", SDKUtils::decodeBase64String(extra));

    // Paid results of other orders (a purchase of an earlier run, another
    // game order) pay for nothing, and the payment stays open.
    auto& facade = QuenrixPlatform::sharedUserData();
    facade.sendPayResult(100, nlohmann::json{{"order", "OLD"}, {"productid", "vdrn_quenrix_chs5"}});
    facade.sendPayResult(100, nlohmann::json{{"order", "P9"}, {"extraData", SDKUtils::encodeBase64String("MW000009")}});
    EXPECT_TRUE(results.empty());
    // A second payment, whoever asks, is refused with a notice while it is open.
    ios.pay("vdrn_quenrix_chs1", "648元购买", "desc", 64800, 1, 1, "", "匿名玩家", 5, 0, "1", "");
    EXPECT_EQ(2u, middleware->urls.size()) << "no order for the second payment";
    ASSERT_FALSE(host->alerts().empty());
    EXPECT_EQ("上一笔支付尚未完成,请稍候再试", host->alerts().back().message);
    host->answerAlert(0);

    facade.sendPayResult(100, nlohmann::json{{"order", "P1"}, {"extraData", extra}});
    EXPECT_EQ(std::vector<std::string>{"ok p1001 1 MW000001"}, results);
    // Once ended, a payment takes no second result.
    facade.sendPayResult(100, nlohmann::json{{"order", "P1"}, {"extraData", extra}});
    EXPECT_EQ(1u, results.size());

    // Every other way a payment ends reaches the game too, once, as a failure.
    int n = 1;
    for (int code : {101, 102, 103, 104, 110, 120, 121}) {
        SCOPED_TRACE(code);
        const std::string order = "MW00000" + std::to_string(++n);
        ios.pay("vdrn_quenrix_chs6", "6元购买", "desc", 600, 1, 1, "", "匿名玩家", 5, 0, "1", "");
        middleware->answer({{"order", order}});
        QuenrixPlatform::sharedUserData().sendPayResult(code, nlohmann::json{{"message", "m"}});
        QuenrixPlatform::sharedUserData().sendPayResult(code, nlohmann::json{{"message", "m"}});
        ASSERT_EQ(static_cast<std::size_t>(n), results.size());
        EXPECT_EQ("no p1001 1 " + order, results.back());
    }

    // An order reply without an order starts no pay flow and ends the payment.
    const std::size_t flows = payFlow->asked.size();
    ios.pay("vdrn_quenrix_chs5", "30元购买", "desc", 3000, 1, 1, "", "匿名玩家", 5, 0, "1", "");
    middleware->answer({{"order", ""}});
    EXPECT_EQ(flows, payFlow->asked.size());
    ASSERT_EQ(static_cast<std::size_t>(n + 1), results.size());
    EXPECT_EQ(0u, results.back().find("no "));
}

TEST_F(GameSdkModules, TheStoresPurchasesReachTheGameOnceTakenAndEachCreditedOneIsFinished)
{
    GameSDKIOS ios;
    transport->reply("api/v1/Initialize.ashx", {{"code", 1}});
    ios.initSDK();
    dispatch->runMain();
    ios.login();
    signIn("1001");
    std::vector<std::string> told, results;
    ios.purchaseCb = [&](int state, const char* product, const char* pid, const char* role, const char* order,
                         const char* transaction) {
        told.push_back(std::to_string(state) + " " + product + " " + pid + " " + role + " " + order + " " +
                       transaction);
    };
    ios.payCb = [&](bool ok, const char*, const char*, const char* order) {
        results.push_back(std::string(ok ? "ok " : "no ") + order);
    };
    auto& facade = QuenrixPlatform::sharedUserData();

    // Paid before the game takes purchases (an earlier run's, at start): kept
    // by the store, told when the game takes them, once.
    const nlohmann::json old = {{"order", "OLD"}, {"productid", "vdrn_quenrix_chs5"}, {"transaction", "T1"}};
    payFlow->open = {old};
    facade.sendPayResult(100, old);
    EXPECT_TRUE(told.empty());
    ios.takePurchases();
    EXPECT_EQ(std::vector<std::string>{"1 vdrn_quenrix_chs5 p1001 1 OLD T1"}, told);
    facade.sendPayResult(100, old);
    EXPECT_EQ(1u, told.size()) << "told once a run";
    EXPECT_TRUE(payFlow->finished.empty()) << "finished only once credited";
    ios.reportPay("p1001", "1", "匿名玩家", "1", 1, "OLD", "", "vdrn_quenrix_chs5", "30");
    EXPECT_EQ(std::vector<std::string>{"T1"}, payFlow->finished);

    // The payment asked for waits: told, it ends there, and another may start.
    told.clear();
    ios.pay("vdrn_quenrix_chs6", "6元购买", "desc", 600, 1, 1, "", "匿名玩家", 5, 0, "1", "");
    middleware->answer({{"order", "MW000001"}});
    const std::string extra = payFlow->asked.back().substr(payFlow->asked.back().find('|') + 1);
    const nlohmann::json waiting = {{"order", "P1"}, {"productid", "vdrn_quenrix_chs6"}, {"transaction", "T2"}, {"extraData", extra}};
    facade.sendPayResult(107, waiting);
    EXPECT_EQ(std::vector<std::string>{"0 vdrn_quenrix_chs6 p1001 1 MW000001 T2"}, told);
    EXPECT_TRUE(results.empty());
    const std::size_t orders = middleware->urls.size();
    ios.pay("vdrn_quenrix_chs1", "648元购买", "desc", 64800, 1, 1, "", "匿名玩家", 5, 0, "1", "");
    EXPECT_EQ(orders + 1, middleware->urls.size()) << "the next payment is asked for";
    EXPECT_TRUE(host->alerts().empty());
    middleware->answer({{"order", "MW000002"}});

    // The waiting one paid while the next is open: told with its own order,
    // product and transaction; the open payment goes on.
    facade.sendPayResult(100, waiting);
    EXPECT_EQ("1 vdrn_quenrix_chs6 p1001 1 MW000001 T2", told.back());
    EXPECT_TRUE(results.empty());
    ios.reportPay("p1001", "1", "匿名玩家", "1", 1, "MW000001", "", "vdrn_quenrix_chs6", "6");
    EXPECT_EQ((std::vector<std::string>{"T1", "T2"}), payFlow->finished);
    // Another waiting one refused: told, and the open payment still goes on.
    facade.sendPayResult(101, nlohmann::json{{"message", "user cancel!"}, {"order", "P0"}, {"productid", "vdrn_quenrix_chs5"}, {"transaction", "T0"}});
    EXPECT_EQ("2 vdrn_quenrix_chs5 p1001 1 P0 T0", told.back());
    EXPECT_TRUE(results.empty());

    // The open payment paid: credited as a purchase, then ended.
    const std::string extra2 = payFlow->asked.back().substr(payFlow->asked.back().find('|') + 1);
    facade.sendPayResult(100, nlohmann::json{{"order", "P2"}, {"productid", "vdrn_quenrix_chs1"}, {"transaction", "T3"}, {"extraData", extra2}});
    EXPECT_EQ("1 vdrn_quenrix_chs1 p1001 1 MW000002 T3", told.back());
    EXPECT_EQ(std::vector<std::string>{"ok MW000002"}, results);
}

TEST_F(GameSdkModules, AnAccountSwitchSignsInAgainAndSendsASecondRecord)
{
    initialised();
    GameSDKIOS ios;
    ios.login();
    signIn("1001");
    ASSERT_EQ(1u, central.records.size());
    auto containers = [&] {
        return std::count(host->history().begin(), host->history().end(), "present BGViewController");
    };
    ASSERT_EQ(1, containers());
    QuenrixPlatform::sharedUserData().sendCutResult(2, std::nullopt);
    dispatch->runMain();
    EXPECT_EQ(1, containers());
    QuenrixPlatform::sharedUserData().sendCutResult(1, std::nullopt);
    dispatch->runMain();
    EXPECT_EQ(2, containers()); // the sign-in screens again
    signIn("2002");
    ASSERT_EQ(2u, central.records.size());
    const auto json = nlohmann::json::parse(SDKUtils::decodeBase64String(fieldText(central.records[1].session)));
    EXPECT_EQ("p2002", json["platformid"]);
}
