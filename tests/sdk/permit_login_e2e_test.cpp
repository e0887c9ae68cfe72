// The account-and-password screen against the test peer's publisher web API:
// a number registered by SMS code signs in by its password through the
// screen's own button, then by its stored token; an unknown account, a wrong
// password and an expired token show their texts.
#include "sdk/PublisherPeerFixture.h"

#include "sdk/login/LoginViewController.h"
#include "sdk/login/PermitViewController.h"
#include "sdk/login/TokenViewController.h"

#include <gtest/gtest.h>

using namespace sdk;

namespace {

class PermitLoginE2E : public sdktest::PublisherPeerTest {
protected:
    void tryLogin(const std::shared_ptr<PermitViewController>& s, const std::string& account, const std::string& pwd)
    {
        s->outlet<TextField>("accountTextfield")->text = account;
        s->outlet<TextField>("pwdTextField")->text = pwd;
        press(s, "promptlyLoginButton");
    }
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
