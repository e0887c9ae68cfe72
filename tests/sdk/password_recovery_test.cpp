// Password recovery on the headless host with scripted web API replies: the
// bound-number check, the reset screen's first code request without a tap
// and its countdown, the form's checks, the reset and the sign-in with the
// new password (never stored), and the customer-service page.
#include "sdk/SdkScreenFixture.h"

#include "sdk/login/FindPwdViewController.h"
#include "sdk/login/IDVerifyViewController.h"
#include "sdk/login/OtherFindPwdViewController.h"
#include "sdk/login/ResetPwdViewController.h"
#include "sdk/util/StringHashes.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace sdk;

namespace {

// Walks password recovery from the account entry to the signed-in state and checks requests,
// alerts, overlays and stored data on the way. The bound-number check supplies the account name
// and number that the reset screen then uses for the code request, the reset and the login.
// Replies are scripted per path before the press that triggers the request. Alerts stay up until a
// test answers them, so each is answered before the next check that expects exactly one.
constexpr const char* kIsBind = "api/v1/IsBindMobile.ashx";
constexpr const char* kSms = "api/v1/SendResetPwdSMS.ashx";
constexpr const char* kReset = "api/v1/ResetPassword.ashx";
constexpr const char* kLogin = "api/v1/Login.ashx";

class PasswordRecovery : public ::testing::Test, public sdktest::SdkScreens {
protected:
    // Returns null when there is no container or the pushed screen has another type; callers
    // assert on the result.
    std::shared_ptr<FindPwdViewController> openFind()
    {
        auto bg = presentContainer();
        if (!bg)
            return nullptr;
        return std::dynamic_pointer_cast<FindPwdViewController>(bg->pushScreen("FindPwdViewController"));
    }
    // The bound-number check answered for a bound account; the reset screen on top.
    std::shared_ptr<ResetPwdViewController> openReset(const nlohmann::json& smsReply = {{"code", 1}})
    {
        auto find = openFind();
        if (!find)
            return nullptr;
        find->outlet<TextField>("accountTexefield")->text = "13900000001";
        // The real name muv7 differs from the typed number, so later checks can tell which of the
        // two was sent.
        transport->reply(kIsBind, {{"code", 1}, {"isbind", 1}, {"mobile", "13900000001"}, {"realaccountname", "muv7"}});
        // Scripted before the press, because the reset screen asks for its code as it opens,
        // without a tap of its own.
        transport->reply(kSms, smsReply);
        press(find, "verifyButton");
        return top<ResetPwdViewController>();
    }
    // Replaces both fields' text directly, so nothing from an earlier attempt remains.
    void fill(const std::shared_ptr<ResetPwdViewController>& s, const std::string& code, const std::string& pwd)
    {
        s->outlet<TextField>("accountTextField")->text = code;
        s->outlet<TextField>("pwdTextField")->text = pwd;
    }
};

} // namespace

TEST_F(PasswordRecovery, TheBoundNumberCheckLeadsOnlyABoundAccountToTheResetScreen)
{
    auto find = openFind();
    ASSERT_TRUE(find);
    // The field is still empty: the tap must end in an alert and send nothing.
    press(find, "verifyButton");
    ASSERT_EQ(1u, host->alerts().size());
    EXPECT_EQ("请输入已绑定的手机号", host->alerts()[0].message);
    EXPECT_TRUE(transport->sent.empty());
    host->answerAlert(0);

    find->outlet<TextField>("accountTexefield")->text = "someone";
    // toast tells whether the "not bound" overlay is expected; only the reply with isbind 0 shows
    // it.
    struct Case {
        nlohmann::json reply;
        bool toast;
    } cases[] = {
        {{{"code", 1}, {"isbind", 0}, {"mobile", ""}, {"realaccountname", "someone"}}, true},
        {{{"code", 5}}, false},
        {{{"code", 1}, {"isbind", 1}, {"mobile", "13900000001"}}, false}, // no real name: refused
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.dump());
        // The history keeps growing, so each case searches from this point on; otherwise the first
        // case's overlay would be found again in the later ones.
        const std::size_t shown = host->history().size();
        transport->reply(kIsBind, c.reply);
        press(find, "verifyButton");
        EXPECT_EQ(find, top<FindPwdViewController>());
        EXPECT_TRUE(host->alerts().empty());
        const bool toast = std::find(host->history().begin() + shown, host->history().end(),
                                     "overlay 账号未绑定") != host->history().end();
        EXPECT_EQ(c.toast, toast);
    }
    const auto sent = transport->sentTo(kIsBind);
    // Three for the three cases; the tap on the empty field added none.
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ("someone", sent[0]["accountname"]);
    EXPECT_EQ("33", sent[0]["method"]);
    // No code request means that no case opened the reset screen.
    EXPECT_TRUE(transport->sentTo(kSms).empty());
}

TEST_F(PasswordRecovery, TheResetScreenAsksForACodeAtOnceAndCountsDownOnlyWhenSent)
{
    auto reset = openReset();
    ASSERT_TRUE(reset);
    EXPECT_EQ("muv7", reset->accountName);
    EXPECT_EQ("13900000001", reset->accountMobile);
    auto sms = transport->sentTo(kSms);
    ASSERT_EQ(1u, sms.size()) << "one request without a tap";
    EXPECT_EQ("muv7", sms[0]["accountname"]) << "the server's real name, not the typed text";
    EXPECT_EQ("13900000001", sms[0]["bind"]);
    EXPECT_EQ("9", sms[0]["method"]);
    ASSERT_EQ(1u, host->alerts().size());
    EXPECT_EQ("验证码发送成功", host->alerts()[0].message);
    // The success alert is answered and due work run before the button is examined.
    host->answerAlert(0);
    dispatch->advanceMs(0);
    dispatch->runMain();
    auto button = reset->outlet<Button>("getCodeButton");
    EXPECT_FALSE(button->userInteractionEnabled) << "counting down";
    // Only a change of title is checked, not the countdown's exact text.
    EXPECT_NE("获取验证码", button->title());

    // A refused request leaves the button as it was.
    auto refused = openReset({{"code", 9}});
    ASSERT_TRUE(refused);
    ASSERT_FALSE(host->alerts().empty());
    // back() picks the newest alert, the one from this refusal.
    EXPECT_EQ("验证码获取频繁", host->alerts().back().message);
    dispatch->advanceMs(0);
    dispatch->runMain();
    EXPECT_TRUE(refused->outlet<Button>("getCodeButton")->userInteractionEnabled);
    EXPECT_EQ("获取验证码", refused->outlet<Button>("getCodeButton")->title());
}

TEST_F(PasswordRecovery, TheFormIsCheckedBeforeAnythingIsSent)
{
    auto reset = openReset();
    ASSERT_TRUE(reset);
    // Clears the "code sent" alert, so the single alert expected in the loop is the form's.
    host->answerAlert(0);
    // Each case is a pair of pairs: first the code and password typed, then the expected alert
    // with an unused second half. The values sit just outside the limits: 5 and 7 digits around 6,
    // and 5 and 17 characters around 6 to 16.
    const std::pair<const char*, const char*> cases[][2] = {
        {{"12345", "goodpass"}, {"请输入6位有效验证码", nullptr}},
        {{"1234567", "goodpass"}, {"请输入6位有效验证码", nullptr}},
        {{"123456", "12345"}, {"密码限6-16位字符", nullptr}},
        {{"123456", "12345678901234567"}, {"密码限6-16位字符", nullptr}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0].first);
        fill(reset, c[0].first, c[0].second);
        press(reset, "resetPwdButton");
        ASSERT_EQ(1u, host->alerts().size());
        EXPECT_EQ(c[1].first, host->alerts()[0].message);
        host->answerAlert(0);
    }
    EXPECT_TRUE(transport->sentTo(kReset).empty());
    // An empty text means no error; 16 characters is the longest password accepted.
    EXPECT_EQ("", ResetPwdViewController::validationError("123456", "1234567890123456"));
}

TEST_F(PasswordRecovery, AResetSignsInWithTheNewPasswordAndStoresNone)
{
    auto reset = openReset();
    ASSERT_TRUE(reset);
    host->answerAlert(0);

    // A refused reset shows its text and sends no login.
    fill(reset, "000000", "newpass1");
    transport->reply(kReset, {{"code", 6}});
    press(reset, "resetPwdButton");
    ASSERT_EQ(1u, host->alerts().size());
    EXPECT_EQ("验证码过期", host->alerts()[0].message);
    host->answerAlert(0);
    EXPECT_TRUE(transport->sentTo(kLogin).empty());

    fill(reset, "123456", "newpass1");
    transport->reply(kReset, {{"code", 1}});
    // Both replies are scripted before the press, because a successful reset goes on to the login
    // without another tap.
    transport->replySignIn(kLogin, sdktest::loginReply("muv7", "700"));
    press(reset, "resetPwdButton");
    dispatch->runMain();
    const auto resetSent = transport->sentTo(kReset);
    const auto loginSent = transport->sentTo(kLogin);
    // The refused attempt counts too, so index 1 is the reset that succeeded.
    ASSERT_EQ(2u, resetSent.size());
    ASSERT_EQ(1u, loginSent.size());
    EXPECT_EQ("123456", resetSent[1]["randomnum"]);
    EXPECT_EQ("muv7", resetSent[1]["accountname"]);
    EXPECT_EQ("13900000001", resetSent[1]["bind"]);
    // The password leaves as its MD5, in the reset and in the login alike.
    EXPECT_EQ(Extension::MD5("newpass1"), resetSent[1]["password"]);
    EXPECT_EQ(Extension::MD5("newpass1"), loginSent[0]["password"]) << "the same new password";
    EXPECT_EQ("muv7", loginSent[0]["accountname"]);
    EXPECT_EQ("3", loginSent[0]["method"]);

    EXPECT_TRUE(historyHas("overlay 重置密码并登录成功"));
    // Exactly one result with code 3: the refused reset reported nothing to the game.
    ASSERT_EQ(std::vector<std::int64_t>{3}, login->codes);
    EXPECT_EQ((nlohmann::json{{"token", "tok-700"}, {"accountID", "700"}}), login->results[0]);
    // With the sign-in finished, no screen may be left open.
    EXPECT_TRUE(host->stacks().empty());
    EXPECT_EQ("muv7", currentAccountName());
    const auto& stored = VZUserData::sharedUserData().readUserdata();
    const platform::PlistValue* rec = stored.find("muv7");
    ASSERT_TRUE(rec);
    const platform::PlistValue* pwd = rec->find("vz_password");
    ASSERT_TRUE(pwd) << "the record keeps its keys";
    // The key has to be there with empty text; find() alone could not tell a cleared password from
    // a stored one.
    EXPECT_EQ("", pwd->text());
    // Neither the bound number nor the typed password may appear in any log line.
    for (const auto& l : log) {
        EXPECT_EQ(std::string::npos, l.find("13900000001")) << l;
        EXPECT_EQ(std::string::npos, l.find("newpass1")) << l;
    }
}

TEST_F(PasswordRecovery, ALoginAfterTheResetPassesTheRealNameGate)
{
    // With level 1 set and 0 as the last argument of loginReply() below, the sign-in has to stop
    // at the ID screen.
    IDCardVerifyModel::sharedInstance().setLoginVerifyLel(1);
    auto reset = openReset();
    ASSERT_TRUE(reset);
    host->answerAlert(0);
    fill(reset, "123456", "newpass1");
    transport->reply(kReset, {{"code", 1}});
    transport->replySignIn(kLogin, sdktest::loginReply("muv7", "700", 0));
    press(reset, "resetPwdButton");
    dispatch->runMain();
    EXPECT_TRUE(top<IDVerifyViewController>());
    // The login result is held back while the ID screen is up.
    EXPECT_TRUE(login->codes.empty());
}

TEST(PasswordRecoveryTexts, EachRequestHasItsRefusalTexts)
{
    // Codes 8 and 10 get the general text with their number, while 11 has its own daily-limit
    // text. Code 9 is covered by the refused request in the countdown test.
    const std::pair<std::int64_t, const char*> sms[] = {
        {2, "appid不存在"}, {5, "账号名不存在"}, {6, "账号未绑定"}, {7, "提交的绑定号码与数据库中的不一致"},
        {8, "获取验证码失败,Error Code:8"}, {10, "获取验证码失败,Error Code:10"},
        {11, "验证码获取失败\n每日最多获取10条验证码"}};
    for (const auto& [code, text] : sms)
        EXPECT_EQ(text, ResetPwdViewController::smsFailureText(code)) << code;
    // The same code can mean something else here: 11 falls to the general text. Code 6 is covered
    // by the refused reset above.
    const std::pair<std::int64_t, const char*> reset[] = {
        {4, "消息版本不匹配"}, {5, "验证码不存在"}, {7, "账号不存在"}, {8, "账号未绑定"},
        {9, "绑定的手机或邮箱与数据库内数据不一致"}, {11, "其他错误,Error Code:11"}};
    for (const auto& [code, text] : reset)
        EXPECT_EQ(text, ResetPwdViewController::resetFailureText(code)) << code;
}

TEST_F(PasswordRecovery, TheOtherWaysLinkShowsTheCustomerService)
{
    // Filled in before useNetwork() and before any screen opens, so the page can show these
    // values.
    config.serviceUrl = "https://help.example.com/service?from=sdk";
    config.servicePhone = "400-123-4567";
    useNetwork(transport);
    auto find = openFind();
    ASSERT_TRUE(find);
    press(find, "otherWayTap");
    auto other = top<OtherFindPwdViewController>();
    ASSERT_TRUE(other);
    auto url = other->outlet<Button>("urlButton");
    ASSERT_TRUE(url->attributedTitle);
    // The button shows only the host, but the tap below must open the full address with its path
    // and query.
    EXPECT_EQ("help.example.com", url->attributedTitle->text);
    press(other, "urlButton");
    EXPECT_EQ(std::vector<std::string>{"https://help.example.com/service?from=sdk"}, opener->opened);
    press(other, "phoneNumberButton");
    ASSERT_EQ(1u, host->alerts().size());
    EXPECT_EQ("400-123-4567", host->alerts()[0].message);
    host->answerAlert(0);
    press(other, "backButton");
    // The same screen object as before: going back returns to it rather than opening a new one.
    EXPECT_EQ(find, top<FindPwdViewController>());
}
