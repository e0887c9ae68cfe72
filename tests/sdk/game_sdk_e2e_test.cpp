// Sign-in through the SDK end to end against the test peer: the start screen
// asks "GameSDK" to sign in, the SDK's quick-login screen opens (headless
// host), a press on its button signs in at the publisher's web API, the
// middleware verifies it, and the central server, which checks the session's
// middleware sign, answers and lists its servers; a record with a forged
// session is refused. The switch in the user centre reaches the server list
// with the new account; made in the world, it starts the program again;
// a publisher that is away or answers "Initialize" with nothing usable, a
// middleware whose verification answer cannot be used (no JSON, a session too
// long to send) and a list without servers each say so and offer a retry that
// works once the server answers.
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
#include "engine/UserEvents.h"
#include "engine/gui/I_Text.h"
#include "sdk/login/PermitViewController.h"
#include "sdk/login/PhoneRegViewController.h"
#include "sdk/usercenter/FloatButton.h"
#include "sdk/usercenter/TabbarMenuView.h"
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
    }
    // What the peer is to do before the SDK's first request ("Initialize"
    // leaves as the SDK starts).
    virtual void beforeSdkStarts() {}
    void TearDown() override
    {
        ui_.reset();
        SDKBridge::shared().onConnect = nullptr;
        SDKBridge::shared().payCb = nullptr;
        PlatformSDK::resetShared();
        sdktest::clearSdkGlobals();
        StartScreenFixture::TearDown();
    }
    // The program's start: the SDK initialises once a run (its first request
    // to the publisher leaves at once), then the start screen opens. What a
    // test makes of the peer before it is in place for that first request.
    StartUI& launch()
    {
        if (!sdkStarted_) {
            sdkStarted_ = true;
            beforeSdkStarts();
            game.initSDK();
        }
        return startScreen(&game);
    }
    bool sdkStarted_ = false;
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
    // A command the peer has carried out before the next request reaches it.
    void peerDoes(const std::string& command)
    {
        peer.command(command);
        peer.command("ping " + std::to_string(++pings_));
        ASSERT_TRUE(peer.waitFor([&](const nlohmann::json& e) {
            noteRequest(e);
            return e.value("ev", "") == "pong" && e.value("tag", "") == std::to_string(pings_);
        }));
    }
    int pings_ = 0;
    // The "Initialize" requests among the events the waits above went past.
    void noteRequest(const nlohmann::json& e)
    {
        if (e.value("ev", "") == "publisher request" && e.value("path", "") == "api/v1/Initialize.ashx")
            ++initializeSeen_;
    }
    int initializeSeen_ = 0;
    // The code the peer's publisher would text to the number.
    std::string smsCode(const std::string& mobile)
    {
        auto ev = peer.waitFor(
            [&](const nlohmann::json& e) { return e.value("ev", "") == "publisher sms" && e.value("mobile", "") == mobile; },
            nettest::kWaitMs, [this] { idle(); });
        return ev ? ev->value("code", "") : std::string();
    }
    // The SDK's alert that came last, once one is up.
    std::optional<sdk::AlertSpec> alertShown()
    {
        if (!until([&] { return !host->alerts().empty(); }))
            return std::nullopt;
        return host->alerts().back();
    }
    // The quick login, whose verification the middleware fails: 登录验证失败
    // with 重试 and 退出, no server list; once the peer is told `heal`, 重试
    // verifies again and the list comes, with a session the central server takes.
    void quickLoginFailsVerificationThenRetrySignsIn(const std::string& heal)
    {
        launch();
        pastSplash();
        ASSERT_TRUE(until([&] { return top<sdk::LoginViewController>() != nullptr; }));
        press(top<sdk::LoginViewController>(), "quickButton");
        auto alert = alertShown();
        ASSERT_TRUE(alert);
        EXPECT_EQ("登录验证失败，请稍后重试", alert->message);
        EXPECT_EQ((std::vector<std::string>{"重试", "退出"}), alert->buttons);
        EXPECT_FALSE(listShown());

        peerDoes(heal);
        ASSERT_TRUE(host->answerAlert(0));
        ASSERT_TRUE(until([&] { return listShown(); }));
        auto session = centralSession();
        ASSERT_TRUE(session && session->value("valid", false));
    }
    // A click on one of the start screen's buttons, through the engine.
    void clickOn(I_Text* button)
    {
        ASSERT_TRUE(button);
        click(centreX(button->getRect()), centreY(button->getRect()));
    }

    testsupport::ScopedDataDir dirs;
    PeerProcess peer{{"--serve", "--central", "--publisher", "--middleware"}};
    std::shared_ptr<sdk::ManualDispatch> dispatch = std::make_shared<sdk::ManualDispatch>();
    std::shared_ptr<sdk::HeadlessScreenHost> host = std::make_shared<sdk::HeadlessScreenHost>(dispatch);
    GameSDK game;
};

} // namespace

TEST_F(GameSdkE2E, QuickLoginLeadsToTheServerListAndAForgedSessionIsRefused)
{
    launch();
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

    // A record whose session the middleware did not make is refused.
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
    _login3sdkRequest forged;
    ASSERT_TRUE(GameSDKIOS::buildRecord(forged, "10.0.0.2", "device", "eyJzaWduIjogIngifQ=="));
    link->signInWithSdk(&forged);
    auto refused = peer.waitEvent("central session", nettest::kWaitMs, [&] {
        idle();
        link->update();
    });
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
    launch();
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

// At the server list, with the announcement still open, the player switches
// account in the user centre and registers a new number: the new account
// signs in on a central link of its own and its list shows once the
// announcement is closed, with nothing of the start screen drawn over it.
TEST_F(GameSdkE2E, SwitchingAccountReachesTheServerListSignedInWithTheNewAccount)
{
    StartUI& ui = launch();
    std::vector<std::function<void()>> announcements; // each open until its button
    ui.onShowNotice = [&](std::function<void()> done) { announcements.push_back(std::move(done)); };
    pastSplash();
    ASSERT_TRUE(until([&] { return top<sdk::LoginViewController>() != nullptr; }));
    press(top<sdk::LoginViewController>(), "quickButton");
    auto first = centralSession();
    ASSERT_TRUE(first && first->value("valid", false));
    ASSERT_TRUE(until([&] { return announcements.size() == 1; }));
    EXPECT_FALSE(listShown());
    // The central server's account number of the player ("p" and the number).
    auto accountOf = [](const std::string& player) { return utf8ToWide(player.substr(1)); };
    EXPECT_EQ(accountOf(first->value("platformid", "")), option(L"set.main_account"));

    // The floating button, the user centre, 切换账号 and its 确定.
    auto& platform = sdk::QuenrixPlatform::sharedUserData();
    ASSERT_TRUE(platform.fbut);
    platform.fbut->touchUpInside();
    platform.tabmenuview->buthome.lock()->touchUpInside();
    press(host->topScreen(), "switchButton");
    ASSERT_TRUE(alertShown());
    ASSERT_TRUE(host->answerAlert(1));

    // The sign-in opens again; the player takes another way in: a new number.
    ASSERT_TRUE(until([&] { return top<sdk::TokenViewController>() != nullptr; }));
    auto token = top<sdk::TokenViewController>();
    press(token, "listButton");
    token->accountTableView()->selectRow(token->accountTableView()->numberOfRows() - 1);
    ASSERT_TRUE(until([&] { return top<sdk::LoginViewController>() != nullptr; }));
    press(top<sdk::LoginViewController>(), "muvPermitbutton");
    press(top<sdk::PermitViewController>(), "quickButton");
    auto form = top<sdk::PhoneRegViewController>();
    ASSERT_TRUE(form);
    const std::string mobile = "13912345678";
    form->outlet<sdk::TextField>("phoneTextField")->text = mobile;
    press(form, "getCodeButton");
    const std::string code = smsCode(mobile);
    ASSERT_EQ(6u, code.size());
    ASSERT_TRUE(alertShown()); // the code is on its way
    host->answerAlert(0);
    form->outlet<sdk::TextField>("codeTextField")->text = code;
    form->outlet<sdk::TextField>("pwdTextField")->text = "switch-pass1";
    press(form, "enterGameButton");

    auto second = centralSession();
    ASSERT_TRUE(second && second->value("valid", false));
    const std::string newPlayer = second->value("platformid", "");
    EXPECT_NE(first->value("platformid", ""), newPlayer);
    EXPECT_EQ("p" + sdk::VZUserData::sharedUserData().getUserByAccountName(mobile).accountId, newPlayer);
    ASSERT_TRUE(until([&] { return !ui.servers().empty() && option(L"set.main_account") == accountOf(newPlayer); }));
    // The announcement is still open: no list, no button over it; then closed, the list.
    for (int i = 0; i < 20; ++i)
        idle();
    EXPECT_FALSE(listShown());
    EXPECT_EQ(nullptr, ui.retryButton());
    EXPECT_EQ(1u, announcements.size());
    announcements[0]();
    EXPECT_TRUE(listShown());
    EXPECT_EQ(nullptr, ui.retryButton());
}

// In the world (a server chosen, the map loaded) the player switches account
// in the user centre: a cancelled question changes nothing; a confirmed one
// ends this run of the program for a new one, whose start screen signs the
// account in up to its own server list. Nothing is sent to the central
// server meanwhile: no world is played under the account that left.
TEST_F(GameSdkE2E, SwitchingAccountInTheWorldStartsTheProgramAgain)
{
    StartUI& ui = launch();
    ui.onShowNotice = [](std::function<void()> done) { done(); };
    pastSplash();
    ASSERT_TRUE(until([&] { return top<sdk::LoginViewController>() != nullptr; }));
    press(top<sdk::LoginViewController>(), "quickButton");
    ASSERT_TRUE(until([&] { return listShown(); }));
    const Rect2D ok = ui.listWindow()->okScreenRect();
    click(centreX(ok), centreY(ok));
    ASSERT_EQ(1u, entered_.size());
    engine_->postUserEvent(userevent::MapFirstLoadDone, 0);
    ASSERT_FALSE(ui.active()) << "the map is loaded: the game runs";
    peer.command("ping world");
    ASSERT_TRUE(peer.waitFor([](const nlohmann::json& e) { return e.value("ev", "") == "pong"; }, nettest::kWaitMs,
                             [this] { idle(); }));

    auto& platform = sdk::QuenrixPlatform::sharedUserData();
    ASSERT_TRUE(platform.fbut);
    for (int answer : {0, 1}) { // 取消, then 确定
        platform.fbut->touchUpInside();
        platform.tabmenuview->buthome.lock()->touchUpInside();
        press(host->topScreen(), "switchButton");
        ASSERT_TRUE(alertShown());
        ASSERT_TRUE(host->answerAlert(answer));
        for (int i = 0; i < 20; ++i)
            idle();
        EXPECT_EQ(answer == 1, platform::quitRequested()) << "answer " << answer;
        EXPECT_EQ(answer == 1, platform::restartRequested()) << "answer " << answer;
        EXPECT_EQ(0, platform::exitStatus());
        if (answer == 0) { // the user centre stays until its back button
            press(host->topScreen(), "backButton");
            ASSERT_TRUE(until([&] { return host->topScreen() == nullptr; }));
        }
    }

    peer.command("ping end");
    std::vector<std::string> central;
    ASSERT_TRUE(peer.waitFor(
        [&](const nlohmann::json& e) {
            const std::string ev = e.value("ev", "");
            if (ev.rfind("central", 0) == 0 && ev != "central closed")
                central.push_back(ev);
            return ev == "pong";
        },
        nettest::kWaitMs, [this] { idle(); }));
    EXPECT_TRUE(central.empty()) << central.front();
}

// A list that names no server (count 0, a count of -1, or hidden servers
// only) says so with a retry, which signs in again and asks for the list once more.
TEST_F(GameSdkE2E, AServerListWithoutServersSaysSoAndItsRetryAsksAgain)
{
    for (const char* empty : {"central servers []", "central count -1", R"(central servers [["戊",6],["己",6]])"}) {
        SCOPED_TRACE(empty);
        peerDoes(empty);
        StartUI& ui = launch();
        pastSplash();
        ASSERT_TRUE(until([&] { return top<sdk::LoginViewController>() || top<sdk::TokenViewController>(); }));
        if (auto login = top<sdk::LoginViewController>())
            press(login, "quickButton");
        else
            press(top<sdk::TokenViewController>(), "loginButton");
        ASSERT_TRUE(until([&] { return ui.retryButton() != nullptr; }));
        EXPECT_EQ(text(L"set.没有可用的游戏服务器"), ui.labelText());
        EXPECT_TRUE(ui.labelVisible());
        EXPECT_FALSE(listShown());

        peerDoes("central count list");
        peerDoes(R"(central servers [["一区", 2], ["二区", 1]])");
        clickOn(ui.retryButton());
        EXPECT_EQ(nullptr, ui.retryButton());
        ASSERT_TRUE(until([&] { return top<sdk::TokenViewController>() != nullptr; }));
        press(top<sdk::TokenViewController>(), "loginButton");
        ASSERT_TRUE(until([&] { return listShown(); }));
        EXPECT_EQ(2u, ui.servers().size());
    }
}

// The publisher's web API away at start: the sign-in that waits on the SDK's
// initialisation says why, with 重试 and 退出; 重试 once it is back opens the
// sign-in.
namespace {

class PublisherAwayE2E : public GameSdkE2E {
protected:
    void beforeSdkStarts() override { peerDoes("publisher down"); }
};

} // namespace

TEST_F(PublisherAwayE2E, AnUnreachablePublisherIsToldAndItsRetryOpensTheSignInOnceItAnswers)
{
    launch();
    pastSplash();
    auto alert = alertShown();
    ASSERT_TRUE(alert);
    EXPECT_EQ("温馨提示", alert->title);
    EXPECT_EQ("无法连接到账号服务器，请检查网络后重试", alert->message);
    EXPECT_EQ((std::vector<std::string>{"重试", "退出"}), alert->buttons);
    EXPECT_EQ(nullptr, top<sdk::LoginViewController>());

    // Nothing is asked again behind the player's back.
    dispatch->advanceMs(60000);
    for (int i = 0; i < 10; ++i)
        idle();
    EXPECT_EQ(1u, host->alerts().size());

    peerDoes("publisher up");
    ASSERT_TRUE(host->answerAlert(0));
    ASSERT_TRUE(until([&] { return top<sdk::LoginViewController>() != nullptr; }));
    press(top<sdk::LoginViewController>(), "quickButton");
    ASSERT_TRUE(until([&] { return listShown(); }));
}

namespace {

// The peer command that has it answer with these bytes as they are.
std::string answerWith(const std::string& command, const std::string& bytes)
{
    return command + " " + (bytes.empty() ? std::string("empty") : testpeer::hex(bytes));
}

struct AnswerCase {
    const char* name;
    std::string body;
};

std::ostream& operator<<(std::ostream& out, const AnswerCase& c) { return out << c.name; }

// An object whose every member named holds the same text.
std::string everyKeyText(std::initializer_list<const char*> keys, const std::string& text)
{
    nlohmann::json reply = nlohmann::json::object();
    for (const char* key : keys)
        reply[key] = text;
    return reply.dump();
}

const char* const kInitKeys[] = {"code", "message", "regverifylevel", "quickloginverifylevel", "loginverifylevel"};

std::string initWithCode(const std::string& code) { return R"({"code":)" + code + R"(,"message":"ok"})"; }

// Answers to "Initialize" that are no initialisation the SDK can use.
std::vector<AnswerCase> unusableInitAnswers()
{
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    return {
        {"NoJson", "<html>busy</html>"},
        {"EmptyBody", ""},
        {"JsonArray", R"([{"code":1}])"},
        {"JsonString", R"("ok")"},
        {"BadUtf8", "{\"code\":1,\"message\":\"\xff\xfe\"}"},
        {"CutShort", R"({"code":1,"message":"o)"},
        {"MissingKeys", R"({"message":"ok"})"},
        {"NestedDeep", R"({"code":1,"x":)" + deep + "}"},
        {"CodeNull", initWithCode("null")},
        {"CodeHuge", initWithCode("1e300")},
        {"CodeHugeNegative", initWithCode("-1e300")},
        {"CodePastUnsigned64", initWithCode("184467440737095516160")},
        {"CodeSmallestInt64", initWithCode("-9223372036854775808")},
        {"CodeMinusOne", initWithCode("-1")},
        {"CodeText", initWithCode(R"("ok")")},
        {"CodeTextWithNul", initWithCode(R"("\u00001")")},
        {"CodeArray", initWithCode("[1]")},
        {"CodeObject", initWithCode(R"({"code":1})")},
        {"CodeEmptyText", initWithCode(R"("")")},
        {"EveryKeyTextWithNul", everyKeyText({kInitKeys[0], kInitKeys[1], kInitKeys[2], kInitKeys[3], kInitKeys[4]},
                                             std::string("\0", 1) + "1")},
    };
}

// The publisher answers every "Initialize" with body() until the test mends it.
class UnusableInitializeE2E : public GameSdkE2E {
protected:
    virtual std::string body() const = 0;
    void beforeSdkStarts() override { peerDoes(answerWith("publisher init", body())); }
    // The peer tells a request before it answers, and the SDK's requests
    // leave one after the other: once an answer has had its effect, every
    // request before it is counted. The peer's "Initialize" requests since
    // the test began.
    int initializeRequests()
    {
        peer.command("ping count");
        EXPECT_TRUE(peer.waitFor(
            [&](const nlohmann::json& e) {
                noteRequest(e);
                return e.value("ev", "") == "pong" && e.value("tag", "") == "count";
            },
            nettest::kWaitMs, [this] { idle(); }));
        return initializeSeen_;
    }
    // The start's sign-in waits on the initialisation and tells it as a
    // publisher that cannot be reached, with 重试 and 退出.
    void toldAsUnreachable()
    {
        launch();
        pastSplash();
        auto alert = alertShown();
        ASSERT_TRUE(alert);
        EXPECT_EQ("温馨提示", alert->title);
        EXPECT_EQ("无法连接到账号服务器，请检查网络后重试", alert->message);
        EXPECT_EQ((std::vector<std::string>{"重试", "退出"}), alert->buttons);
        EXPECT_EQ(nullptr, top<sdk::LoginViewController>());
    }
    // 重试 once the publisher answers well opens the sign-in, after exactly
    // `before` requests that came to nothing, and signs in.
    void retrySignsIn(int before)
    {
        peerDoes("publisher init ok");
        ASSERT_TRUE(host->answerAlert(0));
        ASSERT_TRUE(until([&] { return top<sdk::LoginViewController>() != nullptr; }));
        EXPECT_EQ(before + 1, initializeRequests());
        EXPECT_TRUE(host->alerts().empty());
        press(top<sdk::LoginViewController>(), "quickButton");
        ASSERT_TRUE(until([&] { return listShown(); }));
    }
};

class InitializeAnswerE2E : public UnusableInitializeE2E, public ::testing::WithParamInterface<AnswerCase> {
protected:
    std::string body() const override { return GetParam().body; }
};

class InitializeAnswerNoJsonE2E : public UnusableInitializeE2E {
protected:
    std::string body() const override { return "<html>busy</html>"; }
};

} // namespace

// A publisher whose "Initialize" answer cannot be used is told as one that
// cannot be reached: 重试 and 退出; 重试 once the answer is good opens the
// sign-in.
TEST_P(InitializeAnswerE2E, IsToldWithRetryAndQuitAndItsRetryOpensTheSignInOnceItAnswers)
{
    toldAsUnreachable();
    retrySignsIn(1);
}

// While the alert is up nothing is asked again behind the player's back: the
// SDK's clock runs past the longest pause between its own attempts, and the
// request of 重试 is only the second one.
TEST_F(InitializeAnswerNoJsonE2E, NothingIsAskedAgainWhileItsAlertWaitsForThePlayer)
{
    toldAsUnreachable();
    dispatch->advanceMs(2 * sdk::QuenrixPlatform::kInitRetryMostMs);
    dispatch->runMain();
    EXPECT_EQ(1u, host->alerts().size());
    retrySignsIn(1);
}

INSTANTIATE_TEST_SUITE_P(Unusable, InitializeAnswerE2E, ::testing::ValuesIn(unusableInitAnswers()),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });

// The middleware answers the verification with a web page: the SDK says the
// sign-in was not confirmed; 重试 once it answers again goes on to the list.
TEST_F(GameSdkE2E, AMiddlewareAnswerThatIsNoJsonIsToldAndItsRetryVerifiesAgain)
{
    peerDoes("middleware garbage on");
    quickLoginFailsVerificationThenRetrySignsIn("middleware garbage off");
}

namespace {

// Verification answers the game cannot go on with, however long: each a
// failed verification to the player.
std::vector<AnswerCase> unusableVerifyAnswers()
{
    const char* keys[] = {"code", "platformid", "logintime", "sign", "message"};
    auto every = [&](const std::string& text) { return everyKeyText({keys[0], keys[1], keys[2], keys[3], keys[4]}, text); };
    nlohmann::json longId = {{"code", 1}, {"platformid", std::string(70000, '7')}, {"logintime", "1700000000"},
                             {"sign", "0123456789abcdef0123456789abcdef"}};
    return {
        {"EveryKeyLongTextReadAsCodeOne", every("1" + std::string(69999, 'x'))},
        {"EveryKeyLongDigits", every(std::string(70000, '1'))},
        {"EveryKeyLongLetters", every(std::string(70000, 'x'))},
        {"CodeOneWithALongPlatformId", longId.dump()},
    };
}

class VerifyAnswerE2E : public GameSdkE2E, public ::testing::WithParamInterface<AnswerCase> {};

} // namespace

// The middleware's answer to the verification, whatever its size, either signs
// in or is told: 登录验证失败 with 重试, which verifies again once it answers well.
TEST_P(VerifyAnswerE2E, IsToldWithRetryAndItsRetrySignsInOnceItAnswers)
{
    peerDoes(answerWith("middleware login", GetParam().body));
    quickLoginFailsVerificationThenRetrySignsIn("middleware login ok");
    if (HasFatalFailure())
        return;
    EXPECT_TRUE(host->alerts().empty());
}

INSTANTIATE_TEST_SUITE_P(Unusable, VerifyAnswerE2E, ::testing::ValuesIn(unusableVerifyAnswers()),
                         [](const ::testing::TestParamInfo<AnswerCase>& info) { return info.param.name; });
