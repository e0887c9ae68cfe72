// The mobile binding at sign-in on the headless host with scripted web API
// replies, reached by the token screen's bind button: the checks, the SMS
// code request with its table and countdown, the invalid-token alert, and a
// binding that records the number and ends the sign-in through the account
// login's real-name gate.
#include "sdk/SdkScreenFixture.h"

#include "sdk/login/BindMobileViewController.h"
#include "sdk/login/LoginViewController.h"
#include "sdk/login/PermitViewController.h"
#include "sdk/login/TokenViewController.h"
#include "sdk/util/StringHashes.h"

#include <gtest/gtest.h>

using namespace sdk;

namespace {

// These three paths select which scripted reply a request gets and filter the recorded requests in
// the assertions. The binding request also carries its own path as a field, so kBind appears again
// in the expected body.
constexpr const char* kVerify = "api/v1/VerifyToken.ashx";
constexpr const char* kSms = "api/v1/SendBindSMS.ashx";
constexpr const char* kBind = "api/v1/BindMobile.ashx";

// Each test seeds an account, walks to the binding form through the real screens and then presses
// its buttons. The transport, the alert list and the recorded sign-in results come from the
// fixture base, so a test can check what was sent, what was shown and what the game was told.
class BindMobileAtSignIn : public ::testing::Test, public sdktest::SdkScreens {
protected:
    // A stored guest account, the token screen, then its bind button.
    std::shared_ptr<BindMobileViewController> open(int isIdVerify = 0)
    {
        // The token stored here is the one the later requests must carry, which is why the tests
        // look for "tok-42" in what was sent.
        VZUserInfo u;
        u.accountName = "muv000042";
        u.accountId = "42";
        u.token = "tok-42";
        VZUserData::sharedUserData().addUserInfo(u);
        presentContainer(false);
        // The reply is scripted before the press, so that it is already waiting when the token
        // check goes out. isIdVerify goes into this reply, which is how a test makes the account
        // count as verified or not.
        transport->reply(kVerify, sdktest::loginReply("muv000042", "42", isIdVerify));
        press(top<TokenViewController>(), "bindButton");
        return top<BindMobileViewController>();
    }
    static void fill(const std::shared_ptr<BindMobileViewController>& s, const std::string& mobile,
                     const std::string& code, const std::string& pwd)
    {
        // Text is set straight on the outlets, so no editing event runs and the button's own
        // checks see exactly these strings. The outlet names must match the screen's spelling,
        // including the small t in "phonetextField".
        s->outlet<TextField>("phonetextField")->text = mobile;
        s->outlet<TextField>("codeTextField")->text = code;
        s->outlet<TextField>("pwdTextField")->text = pwd;
    }
};

} // namespace

TEST_F(BindMobileAtSignIn, TheChecksRunInOrderAndTheCodeRequestHasItsOwnText)
{
    const std::string badMobile = "请输入有效的手机号码";
    const std::string badCode = "请输入6位有效的手机验证码";
    const std::string badPwd = "密码为6-16位字符";
    // The number is judged first, then the code, then the password. The last row breaks all three
    // rules and must give the number's message. The password rows sit on both sides of the limits:
    // 5 and 17 characters are refused, 16 pass.
    struct Case {
        std::string mobile, code, pwd, message; // message empty: sent
    } cases[] = {
        {"1391234567", "123456", "secret1", badMobile},
        {"13912345678", "12345", "secret1", badCode},
        {"13912345678", "1234567", "secret1", badCode},
        {"13912345678", "a b?c!", "secret1", ""}, // six characters of any kind
        {"13912345678", "123456", "12345", badPwd},
        {"13912345678", "123456", std::string(16, 'x'), ""},
        {"13912345678", "123456", std::string(17, 'x'), badPwd},
        {"abc", "1", "1", badMobile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mobile + " / " + c.code + " / " + c.pwd);
        EXPECT_EQ(c.message, BindMobileViewController::bindError(c.mobile, c.code, c.pwd));
    }
    // The same ten-digit number that gives badMobile when binding gives another text when a code
    // is requested, so the two checks can't share one message.
    EXPECT_EQ("请输入常用手机号", BindMobileViewController::codeRequestError("1391234567"));
    EXPECT_EQ("", BindMobileViewController::codeRequestError("13912345678"));

    auto screen = open();
    ASSERT_TRUE(screen);
    // The code and password are valid here, so both buttons can fail on the number alone. Each
    // press must raise its own text, and lastAlert() is read after each one because the second
    // alert hides the first.
    fill(screen, "1391234567", "123456", "secret1");
    press(screen, "getCodeButton");
    EXPECT_EQ("请输入常用手机号", lastAlert());
    press(screen, "bindPhoneButton");
    EXPECT_EQ(badMobile, lastAlert());
    // A failed check has to stop before the network: neither path may have been asked.
    EXPECT_TRUE(transport->sentTo(kSms).empty());
    EXPECT_TRUE(transport->sentTo(kBind).empty());
}

TEST_F(BindMobileAtSignIn, TheCodeRequestCarriesTheTokenAndCountsDownOnlyWhenAccepted)
{
    // Code 14 has no text of its own and falls through to the general one, which appends the
    // number. The codes for success and for an invalid token are left out because they take other
    // routes, tested through the screen.
    struct Case {
        std::int64_t code;
        const char* text;
    } refusals[] = {
        {2, "appid不存在"},
        {3, "签名错误"},
        {4, "消息版本不匹配"},
        {7, "账号已绑定"},
        {8, "绑定数据与数据库不一致"},
        {9, "绑定数据格式不正确"},
        {10, "其他错误"},
        {11, "手机号已被其他用户绑定"},
        {12, "验证码获取频繁"},
        {13, "验证码获取失败\n每日最多获取10条验证码"},
        {14, "获取验证码失败,Error Code:14"},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.text, BindMobileViewController::codeFailureText(c.code));
    }

    auto screen = open();
    ASSERT_TRUE(screen);
    auto button = screen->outlet<Button>("getCodeButton");
    // The title is read before the first press, so the comparison after the refusal doesn't depend
    // on what the screen calls the button.
    const std::string idle = button->title();
    screen->outlet<TextField>("phonetextField")->text = "13912345678";
    transport->reply(kSms, {{"code", 13}});
    press(screen, "getCodeButton");
    EXPECT_EQ("验证码获取失败\n每日最多获取10条验证码", lastAlert());
    // A countdown's first tick is due at once, so a full second followed by the main queue would
    // have changed the title if the refusal had started one.
    dispatch->advanceMs(1000);
    dispatch->runMain();
    EXPECT_EQ(idle, button->title());

    host->answerAlert(0);
    transport->reply(kSms, {{"code", 1}});
    press(screen, "getCodeButton");
    const auto sent = transport->sentTo(kSms);
    // The refused request was recorded too, so the accepted one is the second entry, at index 1.
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ("10", sent[1]["method"]);
    EXPECT_EQ("13912345678", sent[1]["bind"]);
    EXPECT_EQ("tok-42", sent[1]["token"]);
    EXPECT_EQ("验证码已发送", lastAlert());
    // Advancing by zero fires the tick that is already due, and runMain() then applies it to the
    // button. Without both steps the title would still be the idle one.
    dispatch->advanceMs(0);
    dispatch->runMain();
    EXPECT_EQ("(60)秒", button->title());
    EXPECT_FALSE(button->userInteractionEnabled);
}

TEST_F(BindMobileAtSignIn, AnInvalidTokenLeadsToTheQuickLogin)
{
    // Both requests must treat code 6 alike, so the whole path from the stored account to the
    // alert is walked once for each.
    for (const char* path : {kSms, kBind}) {
        SCOPED_TRACE(path);
        auto screen = open();
        ASSERT_TRUE(screen);
        fill(screen, "13912345678", "123456", "secret1");
        transport->reply(path, {{"code", 6}});
        // One side is made a std::string so that the text is compared and not the two pointers.
        press(screen, path == std::string(kSms) ? "getCodeButton" : "bindPhoneButton");
        // The constant and the literal are both checked: the first ties the alert to the class,
        // the second pins the wording itself.
        EXPECT_EQ(BindMobileViewController::kInvalidToken, lastAlert());
        EXPECT_EQ("token无效,请重新登录", lastAlert()); // an ASCII comma here
        host->answerAlert(0);
        dispatch->runMain();
        EXPECT_TRUE(top<LoginViewController>());
        // Going back to the quick login is not an outcome of the sign-in, so no result may have
        // been reported yet.
        EXPECT_TRUE(login->codes.empty());
        // The login screen is taken down so that the next pass opens its own screens on an empty
        // host.
        host->dismiss(host->topScreen(), false, {});
        dispatch->runMain();
    }
}

TEST_F(BindMobileAtSignIn, ABindingRecordsTheNumberAndEndsTheSignInWithTheStoredAccount)
{
    auto screen = open();
    ASSERT_TRUE(screen);
    fill(screen, "13912345678", "654321", "n3w-Secret");
    transport->reply(kBind, {{"code", 1}});
    press(screen, "bindPhoneButton");

    const auto sent = transport->sentTo(kBind);
    ASSERT_EQ(1u, sent.size());
    // The whole body is compared, so an extra or missing field fails as well. The password must
    // leave as its MD5 text. The version field is removed from a copy first, which keeps the
    // expectation independent of its value.
    EXPECT_EQ((nlohmann::json{{"token", "tok-42"},
                              {"bind", "13912345678"},
                              {"randomnum", "654321"},
                              {"resetpassword", "true"},
                              {"password", Extension::MD5("n3w-Secret")},
                              {"method", "4"},
                              {"path", kBind}}),
              [&] {
                  nlohmann::json f = sent[0];
                  f.erase("version");
                  return f;
              }());
    EXPECT_TRUE(historyHas("overlay 绑定成功"));
    const VZUserInfo stored = VZUserData::sharedUserData().getUserByAccountName("muv000042");
    EXPECT_EQ(1, stored.isBind);
    EXPECT_EQ("13912345678", stored.mobile);
    // The new password went to the server, but the stored account must not keep it.
    EXPECT_TRUE(stored.password.empty());
    EXPECT_EQ("13912345678", VZUserData::sharedUserData().getUserDataForStringKey("vz_mobile"));
    // Exactly one result may reach the game, carrying the token and id of the account that was
    // stored before the binding.
    ASSERT_EQ(std::vector<std::int64_t>{3}, login->codes);
    EXPECT_EQ((nlohmann::json{{"token", "tok-42"}, {"accountID", "42"}}), login->results[0]);
    EXPECT_FALSE(login->shownAtCall[0]);
    EXPECT_TRUE(host->stacks().empty());
    // Neither the password nor the full number may appear in any log line, whichever step wrote
    // it.
    for (const auto& l : log) {
        EXPECT_EQ(std::string::npos, l.find("n3w-Secret")) << l;
        EXPECT_EQ(std::string::npos, l.find("13912345678")) << l;
    }

    // The account screen now lists the account by its number.
    presentContainer();
    press(top<LoginViewController>(), "muvPermitbutton");
    auto permit = top<PermitViewController>();
    ASSERT_TRUE(permit);
    // One row shows that the binding updated the existing account and did not add a second one
    // under the number.
    ASSERT_EQ(1u, permit->arrData().size());
    EXPECT_EQ(" 手机:13912345678", permit->showCellTextForType(0));
}

TEST_F(BindMobileAtSignIn, AtTheAccountLevelAnUnverifiedAccountGoesToTheRealNameForm)
{
    // The level is set before the form is opened. With level 1 and isIdVerify 0, a successful
    // binding must lead to the real-name form where it would otherwise end the sign-in.
    IDCardVerifyModel::sharedInstance().setLoginVerifyLel(1);
    auto screen = open(0);
    ASSERT_TRUE(screen);
    fill(screen, "13912345678", "654321", "secret1");
    transport->reply(kBind, {{"code", 1}});
    press(screen, "bindPhoneButton");
    EXPECT_EQ("IDVerifyViewController", host->topScreen()->identifier());
    // The result is held back while the form is up, yet the binding is already stored: the server
    // has accepted it whether or not the real-name step is finished.
    EXPECT_TRUE(login->codes.empty());
    EXPECT_EQ(1, VZUserData::sharedUserData().getUserByAccountName("muv000042").isBind);
}

TEST_F(BindMobileAtSignIn, RefusalsShowTheirTextAndKeepTheForm)
{
    // The binding has its own table, and the same number can mean something else than in the code
    // request: 7 is a mail error here and an already bound account there. Codes 11 and 13 have no
    // entry and get the general text with the number appended.
    struct Case {
        std::int64_t code;
        const char* text;
    } cases[] = {
        {2, "appid不存在"}, {3, "签名错误"},       {4, "消息版本不匹配"}, {7, "邮箱错误"},
        {8, "手机号错误"},  {9, "验证码不存在"},   {10, "验证码过期"},    {11, "其他错误,Error Code:11"},
        {12, "密码格式不正确"}, {13, "其他错误,Error Code:13"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.text, BindMobileViewController::bindFailureText(c.code));
    }
    auto screen = open();
    ASSERT_TRUE(screen);
    fill(screen, "13912345678", "654321", "secret1");
    transport->reply(kBind, {{"code", 11}});
    press(screen, "bindPhoneButton");
    EXPECT_EQ("其他错误,Error Code:11", lastAlert());
    // The typed code and the very same screen object must survive the refusal, so the player can
    // correct the form and press again.
    EXPECT_EQ("654321", screen->outlet<TextField>("codeTextField")->text);
    EXPECT_EQ(screen, top<BindMobileViewController>());
    EXPECT_EQ(0, VZUserData::sharedUserData().getUserByAccountName("muv000042").isBind);
    EXPECT_TRUE(login->codes.empty());
}
