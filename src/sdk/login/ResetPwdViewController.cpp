/*
 * Recovers a password with two requests and then signs in with it. The presenter hands over the
 * account through mobile(), the first appearance asks for an SMS code, and resetButtonClick checks
 * the form and sends the code with the new password. A reply of 1 leads straight into login(),
 * whose reply goes to completeLogin. Both requests carry the stored account name and number, so
 * mobile() has to run before the screen appears.
 */
#include "sdk/login/ResetPwdViewController.h"

#include "sdk/core/ButtonCountdown.h"
#include "sdk/core/ReplyCodes.h"
#include "sdk/core/SdkLog.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/myNetWork.h"
#include "sdk/login/IDCardVerifyModel.h"
#include "sdk/login/LoginCompletion.h"
#include "sdk/login/PermitViewController.h"
#include "sdk/login/SmsCodeForms.h"
#include "sdk/util/StringHashes.h"
#include "sdk/util/Utf16.h"

namespace sdk {

namespace {

// Evaluated during static initialisation, so the screen can be made by name without other code
// mentioning the class. The comma expression turns the call into a bool that a constant can hold.
[[maybe_unused]] const bool kRegistered =
    (registerScreen("ResetPwdViewController", [] { return std::make_shared<ResetPwdViewController>(); }), true);

std::string text(const nlohmann::json& dict, const char* key)
{
    // A missing key and a value of another JSON type both give "", so get<std::string>() is never
    // reached with something it would throw on.
    auto it = dict.find(key);
    return it != dict.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

void ResetPwdViewController::mobile(const nlohmann::json& dict)
{
    accountMobile = text(dict, "mobile");
    accountName = text(dict, "accountname");
    // The account and its number are personal: only that they came is logged.
    sdkLog("reset screen given its account");
}

void ResetPwdViewController::viewDidLoad()
{
    createUI();
    // Wired by hand, not through onTap, because its handler takes the button whose countdown is to
    // start.
    if (auto b = outlet<Button>("getCodeButton"))
        b->onTouchUpInside = [this](Button&) { getCodeButtonClick(outlet<Button>("getCodeButton")); };
    onTap(*this, "resetPwdButton", &ResetPwdViewController::resetButtonClick);
    onTap(*this, "backButton", &ResetPwdViewController::backButtonClick);
    onTap(*this, "nilButton", &ResetPwdViewController::nilButtonClick);
    if (auto bg = outlet<View>("bgView"))
        addOriginY(*bg, (bg->frame.height - 290) / 2);
}

void ResetPwdViewController::viewWillAppear()
{
    // The scene is loaded before the presenter hands over the account, so the
    // first code goes out when the screen first comes into view.
    if (codeRequested_)
        return;
    // Set before the request goes out: coming into view again sends no second code, even if the
    // first request failed. Further codes come from the button alone.
    codeRequested_ = true;
    getCodeButtonClick(outlet<Button>("getCodeButton"));
}

void ResetPwdViewController::createUI()
{
    for (const char* name : {"accountView", "pwdView"})
        if (auto v = outlet<View>(name))
            setMyViewLayer(*v);
    if (auto b = outlet<Button>("getCodeButton")) {
        setMyButtonLayer(*b);
        createBlueButton(*b, 20);
    }
    if (auto b = outlet<Button>("resetPwdButton")) {
        setMyButtonLayer(*b);
        createBlueButton(*b, 17.5);
    }
}

void ResetPwdViewController::getCodeButtonClick(const std::shared_ptr<Button>& sender)
{
    // Only a reply of 1 starts the countdown on `sender`; a refusal leaves the button as it was. A
    // null `sender` is allowed, the success message is then shown without a countdown.
    smsforms::requestCode(*this,
                          {{"accountname", accountName},
                           {"bind", accountMobile},
                           {"method", "9"},
                           {"path", "api/v1/SendResetPwdSMS.ashx"}},
                          sender, "验证码发送成功", [](ResetPwdViewController& me, std::int64_t code) {
                              me.SimpleDialog(smsFailureText(code));
                          });
}

std::string ResetPwdViewController::validationError(const std::string& code, const std::string& password)
{
    // Counts UTF-16 units and does not look for digits, so "12ab56" passes and the server decides.
    // The code is checked before the password: with both wrong, only the message about the code
    // appears.
    if (utf::utf16Length(code) != 6)
        return tr("请输入6位有效验证码");
    const std::size_t p = utf::utf16Length(password);
    // Both ends are allowed: 6 and 16 units pass, 5 and 17 are refused.
    if (p < 6 || p > 16)
        return tr("密码限6-16位字符");
    return std::string();
}

void ResetPwdViewController::resetButtonClick()
{
    hideKeyBoard();
    const std::string code = smsforms::fieldText(*this, "accountTextField");
    const std::string password = smsforms::fieldText(*this, "pwdTextField");
    const std::string error = validationError(code, password);
    if (!error.empty()) {
        SimpleDialog(error);
        return;
    }
    nlohmann::json request = {{"accountname", accountName},
                              {"bind", accountMobile},
                              {"randomnum", code},
                              {"password", Extension::MD5(password)},
                              {"method", "5"},
                              {"path", "api/v1/ResetPassword.ashx"}};
    // The typed password is captured by value because this method has returned when the reply
    // arrives, and login() needs it as typed, not the MD5 sent above.
    smsforms::ask(
        *this, std::move(request),
        [password](ResetPwdViewController& me, const std::optional<nlohmann::json>&, std::int64_t replyCode) {
            if (replyCode != 1) {
                me.SimpleDialog(resetFailureText(replyCode));
                return;
            }
            me.login(me.accountName, password);
        });
}

void ResetPwdViewController::login(const std::string& name, const std::string& password)
{
    smsforms::ask(*this, PermitViewController::loginRequest(name, password),
                  [](ResetPwdViewController& me, const std::optional<nlohmann::json>& reply, std::int64_t code) {
                      // A code of 1 without a body is refused too, since completeLogin is given
                      // the dereferenced reply.
                      if (code != 1 || !reply) {
                          me.SimpleDialog(PermitViewController::loginFailureText(code));
                          return;
                      }
                      // Stored like every sign-in (no password kept); a password
                      // login passes the real-name gate of the account login.
                      LoginFlow flow;
                      flow.toast = tr("重置密码并登录成功");
                      flow.level = LoginFlow::Level::Login;
                      flow.animated = true;
                      completeLogin(me, *reply, flow);
                  });
}

bool ResetPwdViewController::textFieldShouldReturn(TextField& field)
{
    returnInForm(field, [this] { resetButtonClick(); });
    return true;
}

std::string ResetPwdViewController::smsFailureText(std::int64_t code)
{
    // The shared texts are asked first, so a code they cover never reaches the switch.
    if (auto t = sharedReplyText(code))
        return *t;
    switch (code) {
    case 5:
        return tr("账号名不存在");
    case 6:
        return tr("账号未绑定");
    case 7:
        return tr("提交的绑定号码与数据库中的不一致");
    case 9:
        return tr("验证码获取频繁");
    case 11:
        return tr("验证码获取失败\n每日最多获取10条验证码");
    default:
        // Unlisted codes keep their number visible: 12 gives the prefix followed by "12".
        return tr("获取验证码失败,Error Code:") + std::to_string(code);
    }
}

// The numbers mean something else than in smsFailureText: 5 is an unknown account there and an
// unknown code here, so the two tables can't be merged.
std::string ResetPwdViewController::resetFailureText(std::int64_t code)
{
    if (auto t = sharedReplyText(code))
        return *t;
    switch (code) {
    case 5:
        return tr("验证码不存在");
    case 6:
        return tr("验证码过期");
    case 7:
        return tr("账号不存在");
    case 8:
        return tr("账号未绑定");
    case 9:
        return tr("绑定的手机或邮箱与数据库内数据不一致");
    default:
        return otherErrorText(code);
    }
}

} // namespace sdk
