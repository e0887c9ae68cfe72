// The registration-by-mobile screen on the headless host with scripted web
// API replies: the form's checks in order, the SMS code request and its
// countdown, the reply-code tables, registration followed by the login and
// the shared completion (with the registration's real-name levels), and the
// agreement page.
#include "sdk/SdkScreenFixture.h"

#include "sdk/core/SdkTexts.h"
#include "sdk/login/LoginViewController.h"
#include "sdk/login/PermitViewController.h"
#include "sdk/login/PhoneRegViewController.h"
#include "sdk/login/ProtocolViewController.h"
#include "sdk/util/StringHashes.h"

#include <gtest/gtest.h>

using namespace sdk;

namespace {

// Both paths serve twice in each test that uses them: as the key under which a reply is scripted,
// and as the key by which the sent requests are looked up afterwards.
constexpr const char* kSms = "api/v1/SendRegisterSMS.ashx";
constexpr const char* kRegister = "api/v1/Register.ashx";
using sdktest::kLogin;

// Works by scripting the web API's replies before a button press and reading back what the press
// caused: requests from the transport, alerts and overlays from the host, completion codes from
// the login record. Time and the main queue are moved by hand through the dispatch, so a countdown
// of a minute costs no real waiting.
class PhoneRegister : public ::testing::Test, public sdktest::SdkScreens {
protected:
    // The container, the account screen, then its registration link.
    std::shared_ptr<PhoneRegViewController> open()
    {
        // The registration screen is reached by real presses, so a broken link on the way leaves
        // another screen on top. Callers therefore check the returned pointer before they use it.
        press(openAccountScreen(), "quickButton");
        return top<PhoneRegViewController>();
    }
    // Writes straight into the text fields and presses nothing, so no check runs and no request
    // leaves until the test presses a button. The agreement's tick is not touched.
    static void fill(const std::shared_ptr<PhoneRegViewController>& s, const std::string& mobile,
                     const std::string& code, const std::string& pwd)
    {
        s->outlet<TextField>("phoneTextField")->text = mobile;
        s->outlet<TextField>("codeTextField")->text = code;
        s->outlet<TextField>("pwdTextField")->text = pwd;
    }
};

} // namespace

TEST_F(PhoneRegister, TheFormIsCheckedInOrderAndTheAgreementMustBeTicked)
{
    const std::string badMobile = "请输入有效的手机号码";
    const std::string badCode = "请输入6位有效的手机验证码";
    const std::string badPwd = "密码限6-16位字符";
    const std::string agree = "请同意" + sdkText(textkey::ServiceAgreement);
    // The expected message is built from the shared text table; this line pins its full wording,
    // so a changed table entry shows up here and not only as two equal wrong strings.
    EXPECT_EQ("请同意《澜星游戏服务协议》", agree);
    // Rows with several faults fix the order of the checks. The last row is wrong in number, code,
    // password and agreement, yet only the number's message is expected. The limits are tried from
    // both sides: passwords of 5 and 17 characters are refused, 6 and 16 pass. The first row has
    // eleven digits and still fails, so length alone does not make a mobile number.
    struct Case {
        std::string mobile, code, pwd;
        bool agreed;
        std::string message; // empty: sent
    } cases[] = {
        {"12345678901", "123456", "secret1", true, badMobile},
        {"1391234567", "123456", "secret1", true, badMobile},
        {"13912345678", "12345", "secret1", true, badCode},
        {"13912345678", "1234567", "secret1", true, badCode},
        {"13912345678", "ab c!d", "secret1", true, ""}, // six characters of any kind
        {"13912345678", "123456", "12345", true, badPwd},
        {"13912345678", "123456", "123456", true, ""},
        {"13912345678", "123456", std::string(16, 'x'), true, ""},
        {"13912345678", "123456", std::string(17, 'x'), true, badPwd},
        {"13912345678", "123456", "secret1", false, agree},
        {"13912345678", "123456", std::string(17, 'x'), false, badPwd}, // the password's check comes first
        {"139123", "12", "1", false, badMobile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mobile + " / " + c.code + " / " + c.pwd);
        // The check takes the tick as an argument and needs no screen, which lets the whole table
        // run before a screen is opened.
        EXPECT_EQ(c.message, PhoneRegViewController::registrationError(c.mobile, c.code, c.pwd, c.agreed));
    }

    // On the screen: the agreement starts ticked; the check mark unticks it,
    // the empty box ticks it again.
    auto screen = open();
    ASSERT_TRUE(screen);
    EXPECT_TRUE(screen->BtnCheckSelect);
    EXPECT_EQ(sdkText(textkey::AccountAgreement), screen->outlet<Label>("protocolLabel")->attributedText->text);
    fill(screen, "13912345678", "123456", "secret1");
    // Two buttons share the tick: this one is visible while the agreement is accepted and hides
    // itself when pressed, and bgBoardClick brings it back. The flag and the hidden state must
    // change together.
    press(screen, "eyeObv");
    EXPECT_FALSE(screen->BtnCheckSelect);
    EXPECT_TRUE(screen->outlet<Button>("eyeObv")->hidden);
    // Number, code and password are valid here, so the missing tick is the one thing that can stop
    // the request.
    press(screen, "enterGameButton");
    EXPECT_EQ(agree, lastAlert());
    EXPECT_TRUE(transport->sentTo(kRegister).empty());
    press(screen, "bgBoardClick");
    EXPECT_TRUE(screen->BtnCheckSelect);
    EXPECT_FALSE(screen->outlet<Button>("eyeObv")->hidden);

    for (const char* code : {"12345", "1234567"}) {
        screen->outlet<TextField>("codeTextField")->text = code;
        press(screen, "enterGameButton");
        EXPECT_EQ(badCode, lastAlert());
    }
    EXPECT_TRUE(transport->sentTo(kRegister).empty());
}

TEST_F(PhoneRegister, OnlyAnAcceptedCodeRequestStartsTheCountdown)
{
    auto screen = open();
    ASSERT_TRUE(screen);
    auto button = screen->outlet<Button>("getCodeButton");
    // Read before any press, so the later comparison does not depend on what the idle title says.
    const std::string idle = button->title();

    // A number that is no mobile number sends nothing.
    screen->outlet<TextField>("phoneTextField")->text = "2391234567";
    press(screen, "getCodeButton");
    EXPECT_EQ("请输入有效的手机号码", lastAlert());
    EXPECT_TRUE(transport->sentTo(kSms).empty());

    // A refusal shows its text and leaves the button alone.
    screen->outlet<TextField>("phoneTextField")->text = "13912345678";
    transport->reply(kSms, {{"code", 8}});
    press(screen, "getCodeButton");
    EXPECT_EQ("验证码发送频繁", lastAlert());
    // Two seconds on the manual clock would be enough for a wrongly started countdown to change
    // the title. The timer count then shows that none is left waiting either.
    dispatch->advanceMs(2000);
    dispatch->runMain();
    EXPECT_EQ(idle, button->title());
    EXPECT_EQ(0u, dispatch->activeTimers());

    transport->reply(kSms, {{"code", 1}});
    press(screen, "getCodeButton");
    const auto sent = transport->sentTo(kSms);
    // The transport keeps the requests of the whole test: the invalid number added none, the
    // refused request is entry 0, and the accepted one is entry 1.
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ("27", sent[1]["method"]);
    EXPECT_EQ("13912345678", sent[1]["bind"]);
    EXPECT_EQ("验证码发送成功", lastAlert());
    // No time passes here, yet the title must already show 60: the first tick is due at once and
    // not a second later. Running the main queue lets the queued work reach the button.
    dispatch->advanceMs(0);
    dispatch->runMain();
    EXPECT_EQ("(60)秒", button->title());
    EXPECT_FALSE(button->userInteractionEnabled);
    // Sixty seconds use up the countdown, after which the button must take presses again or the
    // user could not ask for another code.
    dispatch->advanceMs(60000);
    dispatch->runMain();
    EXPECT_EQ("重新获取", button->title());
    EXPECT_TRUE(button->userInteractionEnabled);
}

TEST_F(PhoneRegister, EachRequestHasItsOwnCodeTable)
{
    // One number means different things to different requests: 8 is too many SMS requests, an
    // already registered number at registration, and an unknown error at login. For unknown codes
    // the first two tables append the number, each with its own wording and spacing, while login
    // leaves it out. The row with -3 shows that negative codes take the same fallback.
    struct Case {
        std::int64_t code;
        const char* sms;
        const char* reg;
        const char* login;
    } cases[] = {
        {2, "appid不存在", "appid不存在", "appid不存在"},
        {3, "签名错误", "签名错误", "签名错误"},
        {4, "消息版本不匹配", "消息版本不匹配", "消息版本不匹配"},
        {5, "手机号已被绑定", "账号已存在", "账号不存在"},
        {6, "绑定数据格式不正确", "密码错误", "密码错误"},
        {7, "其他错误,Error Code:7", "注册失败,Error Code :7", "其他错误"},
        {8, "验证码发送频繁", "手机号已注册", "其他错误"},
        {9, "其他错误,Error Code:9", "验证码不正确", "其他错误"},
        {10, "其他错误,Error Code:10", "验证码已过期", "其他错误"},
        {11, "其他错误,Error Code:11", "账号格式不允许注册", "其他错误"},
        {-3, "其他错误,Error Code:-3", "注册失败,Error Code :-3", "其他错误"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(c.sms, PhoneRegViewController::smsFailureText(c.code));
        EXPECT_EQ(c.reg, PhoneRegViewController::registerFailureText(c.code));
        EXPECT_EQ(c.login, PhoneRegViewController::loginFailureText(c.code));
    }
}

TEST_F(PhoneRegister, ARegistrationLogsInWithTheSameNumberAndPasswordAndEndsTheSignIn)
{
    auto screen = open();
    ASSERT_TRUE(screen);
    fill(screen, "13912345678", "654321", "s3cret-Pw");
    // Both replies have to be in place before the press, because that one press carries the
    // registration and, once it is accepted, the login as well.
    transport->reply(kRegister, {{"code", 1}});
    transport->replySignIn(kLogin, sdktest::loginReply("13912345678", "77"));
    press(screen, "enterGameButton");

    const auto reg = transport->sentTo(kRegister);
    ASSERT_EQ(1u, reg.size());
    EXPECT_EQ("2", reg[0]["method"]);
    EXPECT_EQ("13912345678", reg[0]["accountname"]);
    EXPECT_EQ("654321", reg[0]["randomnum"]);
    // The password travels as its MD5 digest in both requests; the login must send the same digest
    // as the registration, or the new account could not be entered.
    EXPECT_EQ(Extension::MD5("s3cret-Pw"), reg[0]["password"]);
    const auto in = transport->sentTo(kLogin);
    ASSERT_EQ(1u, in.size());
    EXPECT_EQ("3", in[0]["method"]);
    EXPECT_EQ("13912345678", in[0]["accountname"]);
    EXPECT_EQ(Extension::MD5("s3cret-Pw"), in[0]["password"]);
    // Only a non-empty string is required, so the test does not depend on the value sent in this
    // field.
    EXPECT_FALSE(in[0]["mobile"].get<std::string>().empty());
    // Goes through every request of the test, not just the two above, so the plain password cannot
    // slip out in some other field.
    for (const auto& [path, fields] : transport->sent)
        EXPECT_EQ(std::string::npos, fields.dump().find("s3cret-Pw")) << path;

    EXPECT_TRUE(historyHas("overlay 登录成功"));
    EXPECT_EQ("13912345678", currentAccountName());
    EXPECT_EQ(3, VZGlobalData::sharedGlobaDataInstance().userState);
    // Comparing the whole list also catches a completion that is reported twice.
    ASSERT_EQ(std::vector<std::int64_t>{3}, login->codes);
    // The id 77 given to the scripted login reply comes back as the account id and within the
    // token, which shows that the result is taken from the login's reply.
    EXPECT_EQ((nlohmann::json{{"token", "tok-77"}, {"accountID", "77"}}), login->results[0]);
    EXPECT_FALSE(login->shownAtCall[0]);
    EXPECT_TRUE(VZUserData::sharedUserData().getUserByAccountName("13912345678").password.empty());
    for (const auto& l : log) {
        EXPECT_EQ(std::string::npos, l.find("s3cret-Pw")) << l;
        EXPECT_EQ(std::string::npos, l.find("13912345678")) << l;
    }
}

TEST_F(PhoneRegister, RegistrationLevelsOneAndTwoAskForTheRealNameForm)
{
    for (std::uint64_t level : {1u, 2u}) {
        SCOPED_TRACE(level);
        login->codes.clear();
        // The model is a shared instance that outlives a pass of the loop, so both levels are set
        // anew each time.
        IDCardVerifyModel::sharedInstance().setRegVerifyLev(level);
        IDCardVerifyModel::sharedInstance().setLoginVerifyLel(0); // only the registration's level counts here
        auto screen = open();
        ASSERT_TRUE(screen);
        fill(screen, "13912345678", "654321", "secret1");
        transport->reply(kRegister, {{"code", 1}});
        transport->replySignIn(kLogin, sdktest::loginReply("13912345678", "77", 0));
        press(screen, "enterGameButton");
        EXPECT_EQ("IDVerifyViewController", host->topScreen()->identifier());
        // The completion is held back while the real-name form is open, although the account is
        // already stored as the current one.
        EXPECT_TRUE(login->codes.empty());
        EXPECT_EQ("13912345678", currentAccountName());
        // Closes the form so that the next pass can open the screens from the start.
        host->dismiss(host->topScreen(), false, {});
        dispatch->runMain();
    }
}

TEST_F(PhoneRegister, RefusalsKeepTheFormAndAFailedLoginStoresNothing)
{
    auto screen = open();
    ASSERT_TRUE(screen);
    fill(screen, "13912345678", "654321", "secret1");
    transport->reply(kRegister, {{"code", 9}});
    press(screen, "enterGameButton");
    EXPECT_EQ("验证码不正确", lastAlert());
    EXPECT_EQ("验证码不正确", screen->strTitle);
    // The login may follow only an accepted registration; reply code 9 must end the chain here.
    EXPECT_TRUE(transport->sentTo(kLogin).empty());
    EXPECT_EQ("654321", screen->outlet<TextField>("codeTextField")->text);

    // Registered, but the login that follows is refused: a notice, not an
    // alert, user state 2, and no account on the device.
    host->answerAlert(0);
    // The first refusal's alert was answered just above. Without that, the check for an empty
    // alert list below could not tell whether the failed login had raised one.
    transport->reply(kRegister, {{"code", 1}});
    transport->reply(kLogin, {{"code", 6}});
    press(screen, "enterGameButton");
    EXPECT_TRUE(historyHas("overlay 密码错误"));
    EXPECT_TRUE(host->alerts().empty());
    EXPECT_EQ(2, VZGlobalData::sharedGlobaDataInstance().userState);
    EXPECT_TRUE(VZUserData::sharedUserData().readUserdata().entries().empty());
    EXPECT_TRUE(currentAccountName().empty());
    // The very same screen object is still on top, so the form has not been closed or rebuilt.
    EXPECT_EQ(screen, top<PhoneRegViewController>());
    EXPECT_TRUE(login->codes.empty());
}

TEST_F(PhoneRegister, TheAgreementOpensInTheBrowserOverTheScreenAndItsBarClosesIt)
{
    auto screen = open();
    ASSERT_TRUE(screen);
    press(screen, "protocolButton");
    auto page = top<ProtocolViewController>();
    ASSERT_TRUE(page);
    EXPECT_TRUE(historyHas("present ProtocolViewController"));
    ASSERT_EQ(1u, opener->openedFiles.size());
    EXPECT_EQ(ProtocolViewController::protocolPath(), opener->openedFiles[0]);
    EXPECT_TRUE(page->pageOpened());
    EXPECT_EQ(sdkText(textkey::AccountAgreement), page->outlet<Label>("titleLabel")->text);
    press(page, "navigationBarClose");
    EXPECT_EQ(screen, top<PhoneRegViewController>());
    // Reading the agreement must not change the tick.
    EXPECT_TRUE(screen->BtnCheckSelect);
}

TEST_F(PhoneRegister, ReturnWalksTheFieldsAsDrawnAndThePasswordFieldRegisters)
{
    auto screen = open();
    ASSERT_TRUE(screen);
    auto phone = screen->outlet<TextField>("phoneTextField");
    auto pwd = screen->outlet<TextField>("pwdTextField");
    auto code = screen->outlet<TextField>("codeTextField");
    // The order follows the drawing, with the code between number and password; Return moves the
    // focus along this list.
    EXPECT_EQ((std::vector<std::shared_ptr<TextField>>{phone, code, pwd}), screen->fieldsInDrawnOrder());
    EXPECT_TRUE(screen->textFieldShouldReturn(*phone));
    EXPECT_EQ(code, screen->firstResponder());
    EXPECT_TRUE(screen->textFieldShouldReturn(*code));
    EXPECT_EQ(pwd, screen->firstResponder());
    EXPECT_TRUE(transport->sentTo(kRegister).empty());
    fill(screen, "13912345678", "654321", "secret1");
    transport->reply(kRegister, {{"code", 5}});
    // On the last field Return submits the form. The scripted code 5 yields the registration
    // table's text, not the SMS or login one.
    EXPECT_TRUE(screen->textFieldShouldReturn(*pwd));
    dispatch->runMain();
    EXPECT_EQ(1u, transport->sentTo(kRegister).size());
    // Return in the code field moved the focus on without asking for an SMS.
    EXPECT_TRUE(transport->sentTo(kSms).empty());
    EXPECT_EQ("账号已存在", lastAlert());
}
