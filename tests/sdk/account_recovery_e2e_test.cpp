// Against the test peer's publisher web API, by button presses on the
// headless host: a forgotten password recovered through the code the peer
// "sends" to the bound number (read from its log), then the sign-in with the
// new one; a QQ identity bound from the stored-accounts screen through the
// authorisation page and the loopback landing; an expired token's text.
#include "net/PeerProcess.h"
#include "sdk/SdkScreenFixture.h"

#include "sdk/login/FindPwdViewController.h"
#include "sdk/login/LoginViewController.h"
#include "sdk/login/PermitViewController.h"
#include "sdk/login/ResetPwdViewController.h"
#include "sdk/login/ThirdLoginViewController.h"
#include "sdk/login/TokenViewController.h"
#include "sdk/util/StringHashes.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace sdk;

namespace {

// A browser that follows redirects; the final page's body.
std::string browse(const std::string& url)
{
    std::string body;
    CURL* c = curl_easy_init();
    if (!c)
        return body;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, +[](char* p, size_t s, size_t n, void* out) {
        static_cast<std::string*>(out)->append(p, s * n);
        return s * n;
    });
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    curl_easy_perform(c);
    curl_easy_cleanup(c);
    return body;
}

class PublisherPeer : public sdktest::SdkScreens {
protected:
    void connect()
    {
        ASSERT_TRUE(peer.ok());
        ASSERT_GT(peer.publisherPort(), 0);
        const std::string base = "http://127.0.0.1:" + std::to_string(peer.publisherPort()) + "/";
        config.appKey = "peer-app-key";
        config.apiUrls = {base, base, base};
        useNetwork(std::make_shared<CurlTransport>());
    }
    // Pumps the main queue until the condition holds (or a generous deadline).
    bool until(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            dispatch->runMain();
            peer.drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        dispatch->runMain();
        return done();
    }
    std::int64_t call(const nlohmann::json& fields)
    {
        std::int64_t code = -1;
        bool done = false;
        myNetWork::sharedManager().networkWithGetParam(
            fields,
            [&](const std::optional<nlohmann::json>&, std::int64_t c) {
                code = c;
                done = true;
            },
            [&](const NetError&) { done = true; });
        EXPECT_TRUE(until([&] { return done; })) << fields.dump();
        return code;
    }
    // The code the peer logs as sent for that purpose.
    std::string smsCode(const std::string& purpose)
    {
        auto sms = peer.waitFor(
            [&](const nlohmann::json& e) { return e.value("ev", "") == "publisher sms" && e.value("purpose", "") == purpose; },
            10000, [this] { dispatch->runMain(); });
        return sms ? sms->value("code", "") : std::string();
    }
    void registerNumber(const std::string& mobile, const std::string& password)
    {
        ASSERT_EQ(1, call({{"path", "api/v1/SendRegisterSMS.ashx"}, {"method", "27"}, {"bind", mobile}}));
        const std::string code = smsCode("register");
        ASSERT_FALSE(code.empty());
        ASSERT_EQ(1, call({{"path", "api/v1/Register.ashx"},
                           {"method", "2"},
                           {"accountname", mobile},
                           {"password", Extension::MD5(password)},
                           {"randomnum", code}}));
    }
    std::shared_ptr<PermitViewController> openAccountScreen()
    {
        presentContainer();
        press(top<LoginViewController>(), "muvPermitbutton");
        return top<PermitViewController>();
    }
    bool signedIn() const { return !login->codes.empty(); }
    // The page the screen opened, answered by a browser through the peer's redirect.
    void passThirdPartyPage()
    {
        ASSERT_TRUE(until([&] { return top<ThirdLoginViewController>() != nullptr && !opener->opened.empty(); }));
        auto page = top<ThirdLoginViewController>();
        ASSERT_TRUE(page->landingOpen());
        peer.command("publisher landing " + page->landingBase());
        peer.command("ping landing");
        ASSERT_TRUE(peer.waitFor([](const nlohmann::json& e) { return e.value("ev", "") == "pong"; }, 10000));
        const std::string landed = browse(opener->opened.back());
        EXPECT_NE(std::string::npos, landed.find("请返回游戏")) << landed;
    }
    testpeer::PeerProcess peer{{"--publisher"}};
};

class PasswordRecoveryE2E : public ::testing::Test, public PublisherPeer {
protected:
    void SetUp() override { connect(); }
};

class TokenBindE2E : public ::testing::Test, public PublisherPeer {
protected:
    void SetUp() override { connect(); }
};

} // namespace

TEST_F(PasswordRecoveryE2E, AForgottenPasswordIsResetByTheSmsCodeAndTheNewOneSignsIn)
{
    const std::string mobile = "13911112222";
    registerNumber(mobile, "old-pass1");

    auto account = openAccountScreen();
    ASSERT_TRUE(account);
    press(account, "forgetPwdButton");
    auto find = top<FindPwdViewController>();
    ASSERT_TRUE(find);
    find->outlet<TextField>("accountTexefield")->text = mobile;
    press(find, "verifyButton");
    ASSERT_TRUE(until([&] { return top<ResetPwdViewController>() != nullptr; }));
    auto reset = top<ResetPwdViewController>();
    const std::string code = smsCode("reset");
    ASSERT_EQ(6u, code.size()) << "the code went out without a tap";
    ASSERT_TRUE(until([&] { return !host->alerts().empty(); }));
    EXPECT_EQ("验证码发送成功", host->alerts().back().message);
    host->answerAlert(0);

    // A wrong code is refused with its text; the right one resets and signs in.
    reset->outlet<TextField>("accountTextField")->text = code == "000000" ? "111111" : "000000";
    reset->outlet<TextField>("pwdTextField")->text = "new-pass1";
    press(reset, "resetPwdButton");
    ASSERT_TRUE(until([&] { return !host->alerts().empty(); }));
    EXPECT_EQ("验证码不存在", host->alerts().back().message);
    host->answerAlert(0);
    reset->outlet<TextField>("accountTextField")->text = code;
    press(reset, "resetPwdButton");
    ASSERT_TRUE(until([&] { return signedIn(); }));
    EXPECT_EQ(std::vector<std::int64_t>{3}, login->codes);
    EXPECT_TRUE(host->stacks().empty());
    EXPECT_EQ(mobile, currentAccountName());
    EXPECT_TRUE(VZUserData::sharedUserData().getUserByAccountName(mobile).password.empty());

    // The old password no longer works; the new one does.
    login->codes.clear();
    account = openAccountScreen();
    ASSERT_TRUE(account);
    for (const char* pwd : {"old-pass1", "new-pass1"}) {
        SCOPED_TRACE(pwd);
        account->outlet<TextField>("accountTextfield")->text = mobile;
        account->outlet<TextField>("pwdTextField")->text = pwd;
        press(account, "promptlyLoginButton");
        ASSERT_TRUE(until([&] { return !host->alerts().empty() || signedIn(); }));
        if (std::string(pwd) == "old-pass1") {
            ASSERT_FALSE(host->alerts().empty());
            EXPECT_EQ("密码错误", host->alerts().back().message);
            host->answerAlert(0);
        }
    }
    EXPECT_EQ(std::vector<std::int64_t>{3}, login->codes);
    for (const auto& l : log)
        EXPECT_EQ(std::string::npos, l.find(mobile)) << l;
}

TEST_F(TokenBindE2E, AQQIdentityBoundFromTheTokenScreenSignsInToThatAccount)
{
    // A stored account from a quick login.
    presentContainer();
    press(top<LoginViewController>(), "quickButton");
    ASSERT_TRUE(until([&] { return signedIn(); }));
    const std::string accountId = login->results[0]["accountID"];
    const std::string name = currentAccountName();

    // An expired token shows its text and opens no page.
    VZUserInfo stored = VZUserData::sharedUserData().getUserByAccountName(name);
    const std::string token = stored.token;
    stored.token = "expired-token";
    VZUserData::sharedUserData().addUserInfo(stored);
    presentContainer(false);
    auto screen = top<TokenViewController>();
    ASSERT_TRUE(screen);
    press(screen, "butQQBind");
    ASSERT_TRUE(until([&] { return !host->alerts().empty(); }));
    EXPECT_EQ("token无效，请重新登录", host->alerts().back().message);
    host->answerAlert(0);
    dispatch->runMain();
    EXPECT_TRUE(top<LoginViewController>());
    EXPECT_TRUE(opener->opened.empty());
    host->dismiss(screen, false, {});
    dispatch->runMain();

    // With its token back, the QQ button binds through the page and the landing.
    stored.token = token;
    VZUserData::sharedUserData().addUserInfo(stored);
    *login = sdktest::LoginRecorder();
    presentContainer(false);
    screen = top<TokenViewController>();
    ASSERT_TRUE(screen);
    press(screen, "butQQBind");
    passThirdPartyPage();
    ASSERT_TRUE(until([&] { return signedIn(); }));
    EXPECT_EQ(accountId, login->results[0]["accountID"]);
    EXPECT_TRUE(host->stacks().empty());
    EXPECT_EQ(name, currentAccountName());

    // The bound identity now signs in to the same account from the quick-login screen.
    *login = sdktest::LoginRecorder();
    presentContainer();
    press(top<LoginViewController>(), "QQbuttonLogin");
    passThirdPartyPage();
    ASSERT_TRUE(until([&] { return signedIn(); }));
    EXPECT_EQ(accountId, login->results[0]["accountID"]);
}
