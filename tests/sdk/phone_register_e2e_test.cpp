// Registration by mobile number and mobile binding at sign-in against the
// test peer's publisher web API, by button presses only: a new number is
// registered through the screens (with the SMS code the peer logs) and then
// signs in by its password; a quick-login account binds a number from the
// token screen and then signs in by that number and the new password.
#include "sdk/PublisherPeerFixture.h"

#include "sdk/login/BindMobileViewController.h"
#include "sdk/login/LoginViewController.h"
#include "sdk/login/PermitViewController.h"
#include "sdk/login/PhoneRegViewController.h"
#include "sdk/login/TokenViewController.h"

#include <gtest/gtest.h>

using namespace sdk;

namespace {

class PhoneRegisterE2E : public sdktest::PublisherPeerTest {
protected:
    // The code the peer "sent" to the number for that purpose.
    std::string smsCode(const std::string& purpose, const std::string& mobile)
    {
        auto ev = peer.waitFor(
            [&](const nlohmann::json& e) {
                return e.value("ev", "") == "publisher sms" && e.value("purpose", "") == purpose &&
                       e.value("mobile", "") == mobile;
            },
            30000, [this] { dispatch->runMain(); });
        return ev ? ev->value("code", "") : std::string();
    }
    // Presses the button and waits for the alert it leads to; answers it.
    std::string alertAfter(const ViewControllerPtr& screen, const std::string& button)
    {
        const std::size_t before = host->history().size();
        press(screen, button);
        auto alerted = [&] {
            for (std::size_t i = before; i < host->history().size(); ++i)
                if (host->history()[i].rfind("alert ", 0) == 0)
                    return true;
            return false;
        };
        if (!pumpUntil(alerted))
            return std::string();
        const std::string text = host->alerts().back().message;
        host->answerAlert(0);
        return text;
    }
    void signInByPassword(const std::string& account, const std::string& password)
    {
        login->codes.clear();
        auto permit = openAccountScreen();
        ASSERT_TRUE(permit);
        permit->outlet<TextField>("accountTextfield")->text = account;
        permit->outlet<TextField>("pwdTextField")->text = password;
        press(permit, "promptlyLoginButton");
        ASSERT_TRUE(pumpUntil([&] { return !login->codes.empty(); }));
        EXPECT_EQ(std::vector<std::int64_t>{3}, login->codes);
    }
};

} // namespace

TEST_F(PhoneRegisterE2E, ANewNumberRegistersThroughTheScreensAndThenSignsInByItsPassword)
{
    const std::string mobile = "13712345678";
    presentContainer();
    press(top<LoginViewController>(), "muvPermitbutton");
    press(top<PermitViewController>(), "quickButton");
    auto screen = top<PhoneRegViewController>();
    ASSERT_TRUE(screen);

    screen->outlet<TextField>("phoneTextField")->text = mobile;
    EXPECT_EQ("验证码发送成功", alertAfter(screen, "getCodeButton"));
    const std::string code = smsCode("register", mobile);
    ASSERT_EQ(6u, code.size());

    // A wrong code first: the server's refusal keeps the form.
    screen->outlet<TextField>("codeTextField")->text = code == "000000" ? "111111" : "000000";
    screen->outlet<TextField>("pwdTextField")->text = "reg-pass1";
    EXPECT_EQ("验证码不正确", alertAfter(screen, "enterGameButton"));
    EXPECT_TRUE(login->codes.empty());

    screen->outlet<TextField>("codeTextField")->text = code;
    press(screen, "enterGameButton");
    ASSERT_TRUE(pumpUntil([&] { return !login->codes.empty(); }));
    EXPECT_EQ(std::vector<std::int64_t>{3}, login->codes);
    EXPECT_TRUE(host->stacks().empty());
    EXPECT_EQ(mobile, currentAccountName());
    const VZUserInfo stored = VZUserData::sharedUserData().getUserByAccountName(mobile);
    EXPECT_EQ(stored.token, login->results[0]["token"]);
    EXPECT_TRUE(stored.password.empty());

    // The number is taken now: a second code request is refused.
    presentContainer();
    press(top<LoginViewController>(), "muvPermitbutton");
    press(top<PermitViewController>(), "quickButton");
    auto again = top<PhoneRegViewController>();
    ASSERT_TRUE(again);
    again->outlet<TextField>("phoneTextField")->text = mobile;
    EXPECT_EQ("手机号已被绑定", alertAfter(again, "getCodeButton"));
    host->dismiss(again, false, {});
    dispatch->runMain();

    signInByPassword(mobile, "reg-pass1");
    EXPECT_EQ(mobile, currentAccountName());
    for (const auto& l : log) {
        EXPECT_EQ(std::string::npos, l.find(mobile)) << l;
        EXPECT_EQ(std::string::npos, l.find("reg-pass1")) << l;
    }
}

TEST_F(PhoneRegisterE2E, AQuickLoginAccountBindsANumberAtSignInAndSignsInByIt)
{
    const std::string mobile = "15812345678";
    // A quick login makes a guest account on the device.
    presentContainer();
    press(top<LoginViewController>(), "quickButton");
    ASSERT_TRUE(pumpUntil([&] { return !login->codes.empty(); }));
    const std::string guest = currentAccountName();
    ASSERT_FALSE(guest.empty());

    // Next time the token screen's bind button leads to the binding.
    login->codes.clear();
    presentContainer(false);
    auto token = top<TokenViewController>();
    ASSERT_TRUE(token);
    press(token, "bindButton");
    ASSERT_TRUE(pumpUntil([&] { return top<BindMobileViewController>() != nullptr; }));
    auto screen = top<BindMobileViewController>();
    EXPECT_TRUE(login->codes.empty());

    screen->outlet<TextField>("phonetextField")->text = mobile;
    EXPECT_EQ("验证码已发送", alertAfter(screen, "getCodeButton"));
    const std::string code = smsCode("bind", mobile);
    ASSERT_EQ(6u, code.size());
    screen->outlet<TextField>("codeTextField")->text = code;
    screen->outlet<TextField>("pwdTextField")->text = "bind-pass1";
    press(screen, "bindPhoneButton");
    ASSERT_TRUE(pumpUntil([&] { return !login->codes.empty(); }));
    EXPECT_EQ(std::vector<std::int64_t>{3}, login->codes);
    EXPECT_TRUE(host->stacks().empty());
    const VZUserInfo stored = VZUserData::sharedUserData().getUserByAccountName(guest);
    EXPECT_EQ(1, stored.isBind);
    EXPECT_EQ(mobile, stored.mobile);
    EXPECT_EQ(stored.token, login->results.back()["token"]);
    EXPECT_EQ(stored.accountId, login->results.back()["accountID"]);

    // The token screen now shows the number and offers no binding.
    presentContainer(false);
    token = top<TokenViewController>();
    ASSERT_TRUE(token);
    EXPECT_EQ(mobile, token->outlet<Label>("accountLab")->text);
    EXPECT_TRUE(token->outlet<Button>("bindButton")->hidden);
    host->dismiss(token, false, {});
    dispatch->runMain();

    signInByPassword(mobile, "bind-pass1");
    EXPECT_EQ(guest, currentAccountName());
    for (const auto& l : log) {
        EXPECT_EQ(std::string::npos, l.find(mobile)) << l;
        EXPECT_EQ(std::string::npos, l.find("bind-pass1")) << l;
    }
}
