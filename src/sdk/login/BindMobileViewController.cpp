/*
 * Runs the form that ties a phone number and a new password to an account. Both requests are held
 * back until their fields pass the checks; the code of the answer then leads to a dialog, the
 * quick login or success. Reply handlers receive the screen as an argument instead of capturing
 * it. On success the stored account is updated first, then read back to choose between the
 * identity form and the end of the sign-in.
 */
#include "sdk/login/BindMobileViewController.h"

#include "sdk/core/ButtonCountdown.h"
#include "sdk/core/QXWidgetLayerDesigner.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/VZUserData.h"
#include "sdk/core/myNetWork.h"
#include "sdk/login/IDCardVerifyModel.h"
#include "sdk/login/SmsCodeForms.h"
#include "sdk/util/StringHashes.h"
#include "sdk/util/Validators.h"

namespace sdk {

namespace {

[[maybe_unused]] const bool kRegistered =
    (registerScreen("BindMobileViewController", [] { return std::make_shared<BindMobileViewController>(); }), true);

using smsforms::fieldText;
using smsforms::replyText;
using smsforms::withCode;

} // namespace

void BindMobileViewController::viewDidLoad()
{
    createUI();
    if (auto code = outlet<Button>("getCodeButton")) {
        // The handler is stored in the button itself, so a strong reference here would be a cycle
        // that keeps the button alive for good.
        std::weak_ptr<Button> weakButton = code;
        code->onTouchUpInside = [this, weakButton](Button&) {
            if (auto b = weakButton.lock())
                getCodeButtonClick(b);
        };
    }
    if (auto b = outlet<Button>("bindPhoneButton"))
        b->onTouchUpInside = [this](Button&) { promptlyBindButtonClick(); };
    for (const char* name : {"backButton", "nilButton"})
        if (auto b = outlet<Button>(name))
            b->onTouchUpInside = [this](Button&) { backButtonClick(); };
    // The panel is laid out for 290 points; moved once.
    if (auto bg = outlet<View>("bgView"))
        addOriginY(*bg, (bg->frame.height - 290) / 2);
}

void BindMobileViewController::createUI()
{
    for (const char* name : {"accountView", "codeView", "pwdView"})
        if (auto v = outlet<View>(name))
            setMyViewLayer(*v);
    if (auto b = outlet<Button>("getCodeButton"))
        createBlueButton(*b, 20);
    if (auto b = outlet<Button>("bindPhoneButton"))
        createBlueButton(*b, 17.5);
}

bool BindMobileViewController::textFieldShouldReturn(TextField& field)
{
    returnInForm(field, [this] { promptlyBindButtonClick(); });
    return true;
}

std::string BindMobileViewController::codeRequestError(const std::string& mobile)
{
    return Tools::isMobile(mobile) ? std::string() : tr("请输入常用手机号");
}

// The checks follow the order of the fields and only the first failure is told: a bad number
// together with a short password gives the number's message. An empty text means that all three
// passed.
std::string BindMobileViewController::bindError(const std::string& mobile, const std::string& code,
                                                const std::string& password)
{
    if (!Tools::isMobile(mobile))
        return tr("请输入有效的手机号码");
    if (!smsforms::isCodeLength(code))
        return tr("请输入6位有效的手机验证码");
    if (!smsforms::isPasswordLength(password))
        return tr("密码为6-16位字符");
    return std::string();
}

// Codes 5 and 6 have no entry because the caller takes them as an invalid token first. The numbers
// hold for this request only: 7 is an account already bound here, but a wrong e-mail address in
// bindFailureText, so the two tables cannot be merged.
std::string BindMobileViewController::codeFailureText(std::int64_t code)
{
    return replyText(code,
                     {{7, "账号已绑定"},
                      {8, "绑定数据与数据库不一致"},
                      {9, "绑定数据格式不正确"},
                      {10, "其他错误"},
                      {11, "手机号已被其他用户绑定"},
                      {12, "验证码获取频繁"},
                      {13, "验证码获取失败\n每日最多获取10条验证码"}},
                     withCode(tr("获取验证码失败,Error Code:"), code));
}

std::string BindMobileViewController::bindFailureText(std::int64_t code)
{
    // The last argument carries the code itself, for numbers the table does not list, such as 11.
    // Codes 1, 5 and 6 are dealt with by the caller.
    return replyText(code, {{7, "邮箱错误"}, {8, "手机号错误"}, {9, "验证码不存在"}, {10, "验证码过期"}, {12, "密码格式不正确"}},
                     withCode(tr("其他错误,Error Code:"), code));
}

void BindMobileViewController::showInvalidToken()
{
    auto* h = anyHost();
    if (!h)
        return;
    // The alert may be answered after this screen is gone, so its handler holds a weak reference
    // and then does nothing. Button 0 is the only button offered.
    std::weak_ptr<ViewController> weak = weak_from_this();
    h->showAlert({tr("温馨提示"), tr(kInvalidToken), {tr("确定")}, [weak](int button) {
                      auto me = std::dynamic_pointer_cast<BindMobileViewController>(weak.lock());
                      if (me && button == 0)
                          me->pushScreen("LoginViewController");
                  }});
}

void BindMobileViewController::getCodeButtonClick(const std::shared_ptr<Button>& sender)
{
    const std::string mobile = fieldText(*this, "phonetextField");
    if (const std::string error = codeRequestError(mobile); !error.empty()) {
        SimpleDialog(error);
        return;
    }
    nlohmann::json request = {{"token", VZUserData::sharedUserData().getUserDataForStringKey("vz_token")},
                              {"bind", mobile},
                              {"method", "10"},
                              {"path", "api/v1/SendBindSMS.ashx"}};
    smsforms::requestCode(*this, std::move(request), sender, "验证码已发送",
                          [](BindMobileViewController& me, std::int64_t code) {
                              me.hideKeyBoard();
                              // Both codes mean that the token was refused. Another number or a
                              // second try would not help, so the player is sent to sign in again.
                              if (code == 5 || code == 6)
                                  me.showInvalidToken();
                              else
                                  me.SimpleDialog(codeFailureText(code));
                          });
}

void BindMobileViewController::promptlyBindButtonClick()
{
    const std::string mobile = fieldText(*this, "phonetextField");
    const std::string code = fieldText(*this, "codeTextField");
    const std::string password = fieldText(*this, "pwdTextField");
    if (const std::string error = bindError(mobile, code, password); !error.empty()) {
        SimpleDialog(error);
        return;
    }
    // Every value is a text, "true" included, since the client takes an object of texts. The token
    // is that of the stored current account, and the password is hashed here, before it enters the
    // request.
    nlohmann::json request = {{"token", currentAccount().first},
                              {"bind", mobile},
                              {"randomnum", code},
                              {"resetpassword", "true"},
                              {"password", Extension::MD5(password)},
                              {"method", "4"},
                              {"path", "api/v1/BindMobile.ashx"}};
    // The number is copied into the handler, so the one recorded on success is the one that was
    // sent, even if the field has been edited since.
    smsforms::ask(*this, std::move(request),
                  [mobile](BindMobileViewController& me, const std::optional<nlohmann::json>&, std::int64_t code) {
                      if (code == 1)
                          me.bound(mobile);
                      else if (code == 5 || code == 6)
                          me.showInvalidToken();
                      else
                          me.SimpleDialog(bindFailureText(code));
                  });
}

void BindMobileViewController::bound(const std::string& mobile)
{
    QXWidgetLayerDesigner::GetInstance().showAlertViewMessage(tr("绑定成功"), nullptr);
    auto& users = VZUserData::sharedUserData();
    const std::string name = users.getUserDataForStringKey("vz_accountname");
    // Has to come before the account is read below, so that the copy used for the gate and the
    // hand-back is taken after the update.
    users.setUserDataForLocalDataIntegerKey(users.getUserByAccountName(name).accountName, "vz_isbind", 1, mobile);
    // The binding ends a sign-in that began with a token login, so the
    // account login's real-name gate applies to it as to that login.
    const VZUserInfo account = users.getUserByAccountName(name);
    // The gate weighs the verification level for logins against the account's own verified state.
    // When it asks for the form, returning here matters: going on to endSignIn would dismiss the
    // container together with the form just pushed.
    if (IDCardVerifyModel::gate(IDCardVerifyModel::sharedInstance().loginVerifyLel(), account.isIdVerify) ==
        IDCardVerifyModel::Gate::Form) {
        pushScreen("IDVerifyViewController");
        return;
    }
    // The body of the bind reply is not used; the token and id handed back come from the stored
    // account.
    endSignIn(account.token, account.accountId, false);
}

} // namespace sdk
