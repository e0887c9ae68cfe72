// The user centre's account pages against the test peer's publisher web API,
// by button presses from the floating toolbar's home entry: a quick-login
// account binds a mobile with the code the peer logs, moves the binding to
// another number in four steps, changes its password (signed out, then
// signed in with the new one), and the account switch signs out and back in.
#include "sdk/PublisherPeerFixture.h"

#include "sdk/login/LoginViewController.h"
#include "sdk/login/PermitViewController.h"
#include "sdk/login/TokenViewController.h"
#include "sdk/usercenter/ChangePwdPages.h"
#include "sdk/usercenter/MobileBindPages.h"
#include "sdk/usercenter/TabbarMenuView.h"
#include "sdk/usercenter/UserCenterMain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace sdk;

namespace {

// Keeps codes, results and shownAtCall in step: each callback adds one entry to all three, a null
// JSON standing for an empty result, so the same index always means the same call.
struct CutRecorder : QuenrixPlatformCutDelegate {
    void quenrixCutCallBack(std::int64_t code, const ResultDict& result) override
    {
        codes.push_back(code);
        results.push_back(result ? *result : nlohmann::json());
        // Looked up during the callback itself, because only then can it be told whether the user
        // centre had already closed. Without a host it counts as nothing shown.
        auto h = screenHost();
        shownAtCall.push_back(h && !h->stacks().empty());
        // Runs last, since the hook may open new sign-in screens, and those must not show up in
        // shownAtCall.
        if (then)
            then(code);
    }
    std::vector<std::int64_t> codes;
    std::vector<nlohmann::json> results;
    std::vector<bool> shownAtCall;
    std::function<void(std::int64_t)> then;
};

class AccountPagesE2E : public sdktest::PublisherPeerTest {
protected:
    void SetUp() override
    {
        PublisherPeerTest::SetUp();
        // A failed ASSERT inside connect() returns from connect() only, so the failure has to be
        // looked for here or the set-up would go on without a peer.
        if (HasFatalFailure())
            return;
        auto game = std::make_shared<ViewController>();
        Storyboard::loadScene(*game, "{\"frame\":[0,0,853,480]}");
        QuenrixPlatform::sharedUserData().setGameViewController(game);
        QuenrixPlatform::sharedUserData().setQuenrixCutDelegate(cut);
    }
    // Hides the base fixture's until, which also drains the peer on every turn; this one only
    // pumps the main queue and leaves the peer's events to smsCode. The last pump and second look
    // at the condition let a reply that arrives right at the deadline still count.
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
    // Signs in by the device through the quick-login screen, as a first start does.
    void quickSignIn()
    {
        // Waiting for the count to grow, not for a non-empty list, keeps an earlier sign-in's
        // callback from ending the wait. The ASSERTs leave this helper only, so tests call it
        // inside ASSERT_NO_FATAL_FAILURE.
        const std::size_t before = login->codes.size();
        presentContainer();
        press(top<LoginViewController>(), "quickButton");
        ASSERT_TRUE(until([&] { return login->codes.size() > before; }));
        ASSERT_EQ(3, login->codes.back());
        VZGlobalData::sharedGlobaDataInstance().userState = 3;
    }
    // The floating toolbar's home entry: the user centre's account page.
    std::shared_ptr<TabbarViewController> openUserCentre()
    {
        auto& platform = QuenrixPlatform::sharedUserData();
        platform.quenrixShowToolBar(1);
        if (!platform.fbut)
            return nullptr;
        // Both taps go straight to the buttons without the pumping that press does, so the account
        // page has to be on top as soon as the second one returns.
        platform.fbut->touchUpInside();
        platform.tabmenuview->buthome.lock()->touchUpInside();
        auto nav = top<TabbarViewController>();
        // The result is not checked: if the label stays empty until the deadline, the page is
        // returned as it is and the caller's own comparisons report it.
        if (nav)
            until([&] { return !nav->outlet<Label>("accountLab")->text.empty(); });
        return nav;
    }
    // The code the peer says it sent to the number.
    std::string smsCode(const std::string& mobile)
    {
        // Matches by number, where the base fixture's smsCode, hidden here, matches by purpose.
        // The main queue is pumped during the wait so that the request can make progress; a
        // timeout gives "".
        auto sms = peer.waitFor(
            [&](const nlohmann::json& e) {
                return e.value("ev", "") == "publisher sms" && e.value("mobile", "") == mobile;
            },
            nettest::kWaitMs, [this] { dispatch->runMain(); });
        return sms ? (*sms)["code"].get<std::string>() : std::string();
    }
    void type(const ViewControllerPtr& vc, const char* field, const std::string& text)
    {
        // Nothing is checked for null here, so a test must have made sure of its page first.
        vc->outlet<TextField>(field)->text = text;
    }
    VZUserInfo account() const { return VZUserData::sharedUserData().getUserByAccountName(currentAccountName()); }
    bool alertSays(const std::string& text) const
    {
        // Only the newest alert is compared, and the whole message must match.
        return !host->alerts().empty() && host->alerts().back().message == text;
    }
    void closeAlerts()
    {
        // Called between steps because several of them end in the same message; an alert left over
        // from one code request would satisfy the next wait at once.
        while (!host->alerts().empty())
            host->answerAlert(0);
        dispatch->runMain();
    }

    std::shared_ptr<CutRecorder> cut = std::make_shared<CutRecorder>();
};

} // namespace

TEST_F(AccountPagesE2E, BindChangeTheMobileChangeThePasswordAndSignInAgainWithIt)
{
    ASSERT_NO_FATAL_FAILURE(quickSignIn());
    const std::string name = currentAccountName();
    ASSERT_FALSE(name.empty());

    auto nav = openUserCentre();
    ASSERT_TRUE(nav);
    EXPECT_EQ(name, nav->outlet<Label>("accountLab")->text);
    EXPECT_EQ("未绑定", nav->outlet<Label>("isBindLab")->text);

    // Bind a mobile: the code from the peer's log, a password with it.
    press(nav, "bindPhoneButton");
    auto bind = top<BindPhoneViewController>();
    ASSERT_TRUE(bind);
    type(bind, "phoneTextField", "13711112222");
    press(bind, "getCodeButton");
    const std::string bindCode = smsCode("13711112222");
    ASSERT_EQ(6u, bindCode.size());
    // The peer can log the code before its reply has reached the screen, so the alert is awaited
    // separately.
    ASSERT_TRUE(until([&] { return alertSays("验证码发送成功"); }));
    closeAlerts();
    type(bind, "codeTextField", bindCode);
    type(bind, "passwordTextField", "first-pw1");
    press(bind, "bindPhoneButton");
    // Waits for the page to close and for the label to be refreshed, as one may come before the
    // other.
    ASSERT_TRUE(until([&] { return host->topScreen() == nav && nav->outlet<Label>("isBindLab")->text == "已绑定"; }));
    EXPECT_EQ("13711112222", account().mobile);
    EXPECT_EQ(1, account().isBind);
    EXPECT_EQ("换绑手机", nav->outlet<Button>("bindPhoneButton")->title());

    // Move it to another number in four steps.
    press(nav, "bindPhoneButton");
    auto old = top<ChangeBindViewController>();
    ASSERT_TRUE(old);
    // The mask keeps the first three and last four digits: 13711112222 shows as 137****2222.
    EXPECT_EQ("137****2222", old->outlet<Label>("bindPhonedLab")->text);
    press(old, "getCodeButton");
    const std::string oldCode = smsCode("13711112222");
    ASSERT_TRUE(until([&] { return alertSays("验证码发送成功"); }));
    closeAlerts();
    // Picks a six-digit code sure to be wrong: "000000", or "111111" if the peer happened to send
    // "000000".
    type(old, "codeTextField", oldCode == "000000" ? "111111" : "000000");
    press(old, "passVerifyButton");
    ASSERT_TRUE(until([&] { return alertSays("验证码不正确"); })) << "a wrong code is the server's to refuse";
    closeAlerts();
    // The right code must still be accepted after one refused attempt.
    type(old, "codeTextField", oldCode);
    press(old, "passVerifyButton");
    ASSERT_TRUE(until([&] { return top<OtherChangeBindViewController>() != nullptr; }));
    auto fresh = top<OtherChangeBindViewController>();
    type(fresh, "phoneTextField", "13733334444");
    press(fresh, "getcodeButton");
    const std::string newCode = smsCode("13733334444");
    ASSERT_TRUE(until([&] { return alertSays("验证码发送成功"); }));
    closeAlerts();
    type(fresh, "codeTextField", newCode);
    press(fresh, "bindButton");
    ASSERT_TRUE(until([&] { return host->topScreen() == nav && account().mobile == "13733334444"; }));
    // Unchecked on purpose: the comparison below prints the actual text if the label never
    // changes.
    until([&] { return nav->outlet<Label>("accountLab")->text == "13733334444"; });
    EXPECT_EQ("13733334444", nav->outlet<Label>("accountLab")->text);

    // Change the password: signed out once the user centre has closed.
    press(nav, "changePwdButton");
    auto pwd = top<ChangePwdViewController>();
    ASSERT_TRUE(pwd);
    EXPECT_EQ("137****4444", pwd->outlet<Label>("accountLabel")->text);
    press(pwd, "getCodeButton");
    // The code now has to go to the second number, which also shows that the binding has moved on
    // the server.
    const std::string resetCode = smsCode("13733334444");
    ASSERT_TRUE(until([&] { return alertSays("验证码发送成功"); }));
    closeAlerts();
    type(pwd, "codeTextField", resetCode);
    type(pwd, "pwdTextField", "second-pw2");
    press(pwd, "resetPwdButton");
    ASSERT_TRUE(until([&] { return alertSays(ChangePwdViewController::kDoneMessage); }));
    EXPECT_TRUE(account().password.empty()) << "no password is stored";
    host->answerAlert(0);
    ASSERT_TRUE(until([&] { return !cut->codes.empty(); }));
    EXPECT_EQ(std::vector<std::int64_t>{1}, cut->codes);
    EXPECT_EQ(std::vector<bool>{false}, cut->shownAtCall) << "the user centre closed first";
    // The account keeps its quick-login name here, although the page shows the mobile as its
    // label.
    EXPECT_EQ(name, cut->results[0]["realaccountname"]);
    EXPECT_EQ(1, VZGlobalData::sharedGlobaDataInstance().userState);

    // Sign in again by account and password: the old one is refused, the new one taken.
    login->codes.clear();
    presentContainer();
    press(top<LoginViewController>(), "muvPermitbutton");
    auto permit = top<PermitViewController>();
    ASSERT_TRUE(permit);
    type(permit, "accountTextfield", name);
    // The password set while binding; its refusal shows that the change took effect on the server.
    type(permit, "pwdTextField", "first-pw1");
    press(permit, "promptlyLoginButton");
    ASSERT_TRUE(until([&] { return alertSays("密码错误"); }));
    closeAlerts();
    type(permit, "pwdTextField", "second-pw2");
    press(permit, "promptlyLoginButton");
    ASSERT_TRUE(until([&] { return !login->codes.empty(); }));
    EXPECT_EQ(3, login->codes[0]);
    EXPECT_EQ(name, currentAccountName());
    // The search text is the start of 13733334444. The masked form 137****4444 does not contain
    // it, so a masked number in the log passes.
    for (const auto& line : log)
        EXPECT_EQ(std::string::npos, line.find("1373333")) << line;
}

TEST_F(AccountPagesE2E, TheSwitchSignsOutAndTheGameSignsInAgain)
{
    ASSERT_NO_FATAL_FAILURE(quickSignIn());
    const std::string name = currentAccountName();
    // The game's part: a sign-out starts a new sign-in.
    cut->then = [](std::int64_t code) {
        // Runs inside the sign-out callback, after CutRecorder has noted what was shown, so the
        // screens opened here leave shownAtCall false.
        if (code == QuenrixPlatform::kCutSignedOut)
            QuenrixPlatform::sharedUserData().quenrixLogin(false);
    };
    auto nav = openUserCentre();
    ASSERT_TRUE(nav);
    press(nav, "switchButton");
    // Checked without waiting: the one pump in press must be enough to bring up the question.
    ASSERT_TRUE(alertSays(TabbarViewController::kSwitchQuestion));
    login->codes.clear();
    // Answer 1 goes ahead with the switch; closeAlerts would give answer 0.
    host->answerAlert(1);
    ASSERT_TRUE(until([&] { return !cut->codes.empty(); }));
    EXPECT_EQ(1, cut->codes[0]);
    EXPECT_EQ(std::vector<bool>{false}, cut->shownAtCall);
    EXPECT_EQ(name, cut->results[0]["realaccountname"]);
    // The account and its token stay stored after the sign-out, and the token screen below relies
    // on that to sign in without a password.
    EXPECT_EQ(account().token, cut->results[0]["token"]);

    // The new sign-in offers the stored account; its token signs in again.
    auto token = top<TokenViewController>();
    ASSERT_TRUE(token);
    press(token, "loginButton");
    ASSERT_TRUE(until([&] { return !login->codes.empty(); }));
    EXPECT_EQ(3, login->codes[0]);
    EXPECT_EQ(name, currentAccountName());
}
