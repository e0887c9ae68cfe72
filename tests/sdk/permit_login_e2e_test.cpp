// The account-and-password screen against the test peer's publisher web API:
// a number registered by SMS code signs in by its password through the
// screen's own button, then by its stored token; an unknown account, a wrong
// password and an expired token show their texts.
#include "net/PeerProcess.h"
#include "sdk/SdkScreenFixture.h"

#include "sdk/login/LoginViewController.h"
#include "sdk/login/PermitViewController.h"
#include "sdk/login/TokenViewController.h"
#include "sdk/util/StringHashes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace sdk;

namespace {

class PermitLoginE2E : public ::testing::Test, public sdktest::SdkScreens {
protected:
    void SetUp() override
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
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        dispatch->runMain();
        return done();
    }
    // The peer's answer code to a request sent straight through the web API client.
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
    // A number registered with the code the peer logs as sent.
    void registerNumber(const std::string& mobile, const std::string& password)
    {
        ASSERT_EQ(1, call({{"path", "api/v1/SendRegisterSMS.ashx"}, {"method", "27"}, {"bind", mobile}}));
        auto sms = peer.waitEvent("publisher sms", 10000);
        ASSERT_TRUE(sms);
        ASSERT_EQ(1, call({{"path", "api/v1/Register.ashx"},
                           {"method", "2"},
                           {"accountname", mobile},
                           {"password", Extension::MD5(password)},
                           {"randomnum", (*sms)["code"].get<std::string>()}}));
    }
    std::shared_ptr<PermitViewController> openAccountScreen()
    {
        presentContainer();
        press(top<LoginViewController>(), "muvPermitbutton");
        return top<PermitViewController>();
    }
    void tryLogin(const std::shared_ptr<PermitViewController>& s, const std::string& account, const std::string& pwd)
    {
        s->outlet<TextField>("accountTextfield")->text = account;
        s->outlet<TextField>("pwdTextField")->text = pwd;
        press(s, "promptlyLoginButton");
    }
    testpeer::PeerProcess peer{{"--publisher"}};
};

} // namespace

TEST_F(PermitLoginE2E, ARegisteredNumberSignsInByItsPasswordAndRefusalsShowTheirTexts)
{
    const std::string mobile = "13912345678";
    registerNumber(mobile, "right-pw1");

    auto screen = openAccountScreen();
    ASSERT_TRUE(screen);
    struct Case {
        const char* account;
        const char* password;
        const char* text;
    } refusals[] = {{"13900000000", "right-pw1", "账号不存在"}, {"13912345678", "wrong-pw1", "密码错误"}};
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.text);
        tryLogin(screen, c.account, c.password);
        ASSERT_TRUE(until([&] { return !host->alerts().empty(); }));
        EXPECT_EQ(c.text, host->alerts().back().message);
        host->answerAlert(0);
        EXPECT_EQ(screen, top<PermitViewController>());
    }
    EXPECT_TRUE(login->codes.empty());

    tryLogin(screen, mobile, "right-pw1");
    ASSERT_TRUE(until([&] { return !login->codes.empty(); }));
    EXPECT_EQ(std::vector<std::int64_t>{3}, login->codes);
    EXPECT_TRUE(host->stacks().empty());
    EXPECT_EQ(mobile, currentAccountName());
    const VZUserInfo stored = VZUserData::sharedUserData().getUserByAccountName(mobile);
    EXPECT_EQ(stored.token, login->results[0]["token"]);
    EXPECT_EQ(stored.accountId, login->results[0]["accountID"]);
    EXPECT_TRUE(stored.password.empty());

    // The next sign-in offers the number in the account field.
    login->codes.clear();
    auto again = openAccountScreen();
    ASSERT_TRUE(again);
    EXPECT_EQ(mobile, again->outlet<TextField>("accountTextfield")->text);
    again->outlet<TextField>("pwdTextField")->text = "right-pw1";
    press(again, "promptlyLoginButton");
    ASSERT_TRUE(until([&] { return !login->codes.empty(); }));

    // Back with the account stored: the stored token signs in without a password.
    login->codes.clear();
    presentContainer(false);
    auto token = top<TokenViewController>();
    ASSERT_TRUE(token);
    EXPECT_EQ(mobile, token->outlet<Label>("accountLab")->text);
    press(token, "loginButton");
    ASSERT_TRUE(until([&] { return !login->codes.empty(); }));
    EXPECT_EQ(mobile, currentAccountName());

    // A token the server no longer knows sends the player to the quick login.
    VZUserInfo stale = VZUserData::sharedUserData().getUserByAccountName(mobile);
    stale.token = "expired-token";
    VZUserData::sharedUserData().addUserInfo(stale);
    login->codes.clear();
    presentContainer(false);
    token = top<TokenViewController>();
    ASSERT_TRUE(token);
    press(token, "loginButton");
    ASSERT_TRUE(until([&] { return !host->alerts().empty(); }));
    EXPECT_EQ("token无效，请重新登录", host->alerts().back().message);
    host->answerAlert(0);
    dispatch->runMain();
    EXPECT_TRUE(top<LoginViewController>());
    EXPECT_TRUE(login->codes.empty());
}
