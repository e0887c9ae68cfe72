// Against the test peer's publisher web API, by button presses on the
// headless host: a forgotten password recovered through the code the peer
// "sends" to the bound number (read from its log), then the sign-in with the
// new one; a QQ identity bound from the stored-accounts screen through the
// authorisation page and the loopback landing; an expired token's text.
#include "sdk/PublisherPeerFixture.h"

#include "sdk/login/FindPwdViewController.h"
#include "sdk/login/ResetPwdViewController.h"
#include "sdk/login/TokenViewController.h"

#include <gtest/gtest.h>

using namespace sdk;

namespace {

using PasswordRecoveryE2E = sdktest::PublisherPeerTest;
using TokenBindE2E = sdktest::PublisherPeerTest;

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
