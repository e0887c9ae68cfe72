/*
 * Registers an account under a mobile number and then logs in with it. Three requests follow one
 * another: the SMS code on its own button, the registration once the whole form has passed its
 * checks, and the login started from the registration's successful reply. Each has its own table
 * of failure texts, because the server's numbers mean different things per request. The
 * agreement's state is held in BtnCheckSelect, which the check reads, and is mirrored by two
 * overlapping buttons.
 */
#include "sdk/login/PhoneRegViewController.h"

#include "sdk/core/ButtonCountdown.h"
#include "sdk/core/QXWidgetLayerDesigner.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/core/VZUserData.h"
#include "sdk/core/myNetWork.h"
#include "sdk/login/LoginCompletion.h"
#include "sdk/login/PermitViewController.h"
#include "sdk/login/SmsCodeForms.h"
#include "sdk/util/StringHashes.h"
#include "sdk/util/Tools.h"
#include "sdk/util/Utils.h"
#include "sdk/util/Validators.h"

namespace sdk {

namespace {

// PermitViewController pushes this screen by the same name, so the two strings have to match.
[[maybe_unused]] const bool kRegistered =
    (registerScreen("PhoneRegViewController", [] { return std::make_shared<PhoneRegViewController>(); }), true);

using smsforms::fieldText;
using smsforms::replyText;
using smsforms::withCode;

} // namespace

void PhoneRegViewController::viewDidLoad()
{
    createUI();
    if (auto label = outlet<Label>("protocolLabel"))
        addLabelUnderline(*label, sdkText(textkey::AccountAgreement));
    if (auto code = outlet<Button>("getCodeButton")) {
        // The handler is stored in the button itself; a shared pointer captured there would make
        // the button own itself and never be freed. The weak one is locked at the tap to give the
        // shared pointer that getCodeButtonClick takes.
        std::weak_ptr<Button> weakButton = code;
        code->onTouchUpInside = [this, weakButton](Button&) {
            if (auto b = weakButton.lock())
                getCodeButtonClick(b);
        };
    }
    onTap(*this, "enterGameButton", &PhoneRegViewController::enterGameButtonClick);
    onTap(*this, "eyeObv", &PhoneRegViewController::BtnCheck);
    onTap(*this, "bgBoardClick", &PhoneRegViewController::BtnCheck1);
    // The link is a label; the scene lays a plain button over it to take the tap.
    onTap(*this, "protocolButton", &PhoneRegViewController::protocolClick);
    onTap(*this, "backButton", &PhoneRegViewController::backButtonClick);
    onTap(*this, "nilButton", &PhoneRegViewController::backButtonClick);
    // The panel is laid out for 290 points; moved once (a second layout pass
    // must not walk it further down).
    if (auto bg = outlet<View>("bgView"))
        addOriginY(*bg, (bg->frame.height - 290) / 2);
}

void PhoneRegViewController::createUI()
{
    for (const char* name : {"accountView", "codeView", "pwdView"})
        if (auto v = outlet<View>(name))
            setMyViewLayer(*v);
    if (auto b = outlet<Button>("getCodeButton")) {
        setMyButtonLayer(*b);
        createBlueButton(*b, 20);
    }
    if (auto b = outlet<Button>("enterGameButton")) {
        setMyButtonLayer(*b);
        createBlueButton(*b, 17.5);
    }
    // The agreement starts ticked. The flag and the picture are set separately, here and in both
    // tap handlers, and registrationError sees just the flag.
    BtnCheckSelect = true;
    showCheckMark(true);
}

void PhoneRegViewController::showCheckMark(bool shown)
{
    // Exactly one of the two buttons is visible at a time: the mark when ticked, the box when not.
    if (auto mark = outlet<Button>("eyeObv"))
        mark->hidden = !shown;
    // The empty box lies under the mark: out of the way while the mark
    // covers it, so a tap there reaches the mark.
    if (auto box = outlet<Button>("bgBoardClick"))
        box->hidden = shown;
}

void PhoneRegViewController::BtnCheck()
{
    showCheckMark(false);
    BtnCheckSelect = false;
}

void PhoneRegViewController::BtnCheck1()
{
    showCheckMark(true);
    BtnCheckSelect = true;
}

void PhoneRegViewController::protocolClick()
{
    // The page is presented only if both it and a host exist; otherwise the tap has no effect.
    auto page = StoryboardFactory::instantiate("DODEV", "ProtocolViewController");
    if (auto* h = anyHost(); page && h)
        h->present(page, true, {});
}

bool PhoneRegViewController::textFieldShouldReturn(TextField& field)
{
    returnInForm(field, [this] { enterGameButtonClick(); });
    return true;
}

std::string PhoneRegViewController::codeRequestError(const std::string& mobile)
{
    return Tools::isMobile(mobile) ? std::string() : tr("请输入有效的手机号码");
}

std::string PhoneRegViewController::registrationError(const std::string& mobile, const std::string& code,
                                                      const std::string& password, bool agreed)
{
    // The first failing check decides the message: a bad number together with a short password
    // reports just the number. The agreement comes last, so its message means the three fields
    // have passed.
    if (!Tools::isMobile(mobile))
        return tr("请输入有效的手机号码");
    if (!smsforms::isCodeLength(code))
        return tr("请输入6位有效的手机验证码");
    if (!smsforms::isPasswordLength(password))
        return tr("密码限6-16位字符");
    if (!agreed)
        return tr("请同意{ServiceAgreement}");
    return std::string();
}

std::string PhoneRegViewController::smsFailureText(std::int64_t code)
{
    // The fallback text is built with the code in it, so an unlisted failure can still be told
    // apart.
    return replyText(code, {{5, "手机号已被绑定"}, {6, "绑定数据格式不正确"}, {8, "验证码发送频繁"}},
                     withCode(tr("其他错误,Error Code:"), code));
}

std::string PhoneRegViewController::registerFailureText(std::int64_t code)
{
    // The same number reads differently per request: 5 is a number already bound when asking for
    // the SMS, an existing account here and an unknown account in loginFailureText. The tables
    // cannot be merged.
    return replyText(code,
                     {{5, "账号已存在"},
                      {6, "密码错误"},
                      {8, "手机号已注册"},
                      {9, "验证码不正确"},
                      {10, "验证码已过期"},
                      {11, "账号格式不允许注册"}},
                     withCode(tr("注册失败,Error Code :"), code));
}

std::string PhoneRegViewController::loginFailureText(std::int64_t code)
{
    return replyText(code, {{5, "账号不存在"}, {6, "密码错误"}}, tr("其他错误"));
}

void PhoneRegViewController::getCodeButtonClick(const std::shared_ptr<Button>& sender)
{
    // Only the number is checked here, as the code cannot have been typed yet; the password and
    // the agreement wait for the registration.
    const std::string mobile = fieldText(*this, "phoneTextField");
    if (const std::string error = codeRequestError(mobile); !error.empty()) {
        SimpleDialog(error);
        return;
    }
    // The button is passed along for the countdown that follows an accepted request.
    smsforms::requestCode(*this, {{"bind", mobile}, {"method", "27"}, {"path", "api/v1/SendRegisterSMS.ashx"}},
                          sender, "验证码发送成功", [](PhoneRegViewController& me, std::int64_t code) {
                              me.SimpleDialog(smsFailureText(code));
                          });
}

void PhoneRegViewController::enterGameButtonClick()
{
    const std::string mobile = fieldText(*this, "phoneTextField");
    const std::string code = fieldText(*this, "codeTextField");
    const std::string password = fieldText(*this, "pwdTextField");
    if (const std::string error = registrationError(mobile, code, password, BtnCheckSelect); !error.empty()) {
        SimpleDialog(error);
        return;
    }
    // The number serves as the account name and the typed SMS code travels as "randomnum". Only
    // the digest goes into this request; the plain password is kept for the login.
    nlohmann::json request = {{"accountname", mobile},
                              {"password", Extension::MD5(password)},
                              {"randomnum", code},
                              {"method", "2"},
                              {"path", "api/v1/Register.ashx"}};
    // The login that follows uses what was registered, not what the fields
    // hold by the time the reply comes.
    smsforms::ask(
        *this, std::move(request),
        [mobile, password](PhoneRegViewController& me, const std::optional<nlohmann::json>&, std::int64_t code) {
            // Code 1 is enough here, since the reply's body is not used; login fetches the one
            // completeLogin needs.
            if (code == 1) {
                me.login(mobile, password);
                return;
            }
            // Kept in strTitle as well, so the text can still be read after the dialog.
            me.strTitle = registerFailureText(code);
            me.SimpleDialog(me.strTitle);
        });
}

void PhoneRegViewController::login(const std::string& mobile, const std::string& password)
{
    // The plain password is passed on because loginRequest hashes it; an MD5 given here would be
    // hashed twice and not match the digest sent at registration.
    smsforms::ask(*this, PermitViewController::loginRequest(mobile, password),
                  [](PhoneRegViewController& me, const std::optional<nlohmann::json>& reply, std::int64_t code) {
                      if (code == 1 && reply) {
                          LoginFlow flow;
                          flow.toast = tr("登录成功");
                          // The one setting that differs from the flow of the ordinary password
                          // login, which uses Level::Login.
                          flow.level = LoginFlow::Level::Register;
                          flow.animated = true;
                          completeLogin(me, *reply, flow);
                          return;
                      }
                      // By now the account exists and just the login has failed, so the player can
                      // still sign in with the same number and password.
                      QXWidgetLayerDesigner::GetInstance().showAlertViewMessage(loginFailureText(code), nullptr);
                      VZGlobalData::sharedGlobaDataInstance().userState = 2;
                  });
}

} // namespace sdk
