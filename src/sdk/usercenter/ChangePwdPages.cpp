/*
 * Resets the password of a bound account, and leads an unbound one to the binding page. An
 * accepted code request starts the button's countdown; an accepted reset updates the stored record
 * and shows an alert, whose closing dismisses the screen and then reports the sign-out. Keyboard
 * handling differs from the base page: each change of height may add to the lift, and
 * fchangedHight holds the total until the keyboard hides.
 */
#include "sdk/usercenter/ChangePwdPages.h"

#include "sdk/core/QuenrixPlatform.h"
#include "sdk/core/SdkLog.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/util/StringHashes.h"

#include <cstdio>

namespace sdk {

using usercenter::CodeTable;
using usercenter::currentAccount;
using usercenter::onTap;

namespace {

// Static initialisation runs this constructor, so both screens are registered by name without a
// call from elsewhere.
const struct Registrar {
    Registrar()
    {
        registerScreen("ChangePwdViewController", [] { return std::make_shared<ChangePwdViewController>(); });
        registerScreen("NotBindChangePwdViewController",
                       [] { return std::make_shared<NotBindChangePwdViewController>(); });
    }
} g_registrar;

std::string liftLine(const char* what, double value)
{
    char line[64];
    // snprintf cuts the text to 63 characters and the terminator, so a very large value is
    // shortened rather than written past the buffer.
    std::snprintf(line, sizeof line, "%s fchangedHight:%f", what, value);
    return line;
}

} // namespace

// ---- the change page

const CodeTable& ChangePwdViewController::codeTable()
{
    // Static because the reply handler in ask keeps only a reference to the table, which must
    // outlive the request. With NoMessage, a code that has neither a row nor a shared text gives
    // an empty notice.
    static const CodeTable t{{{5, "账号名不存在"},
                              {6, "账号未绑定"},
                              {7, "提交的绑定号码与数据库中的不一致"},
                              {8, "其他错误,8"},
                              {9, "验证码获取频繁"},
                              {11, "验证码获取失败\n每日最多获取10条验证码"}},
                             CodeTable::Others::NoMessage};
    return t;
}

const CodeTable& ChangePwdViewController::resetTable()
{
    // Codes 5 to 9 have other meanings here than in codeTable, so the two requests cannot share a
    // table. A code unknown to this one shows the general error text.
    static const CodeTable t{{5, "验证码不存在"},
                             {6, "验证码过期"},
                             {7, "账号不存在"},
                             {8, "账号未绑定"},
                             {9, "绑定的手机或邮箱与数据库内数据不一致"}};
    return t;
}

void ChangePwdViewController::viewDidLoad()
{
    createUI();
    getaccount();
    title = tr("修改密码");
    onTap(*this, "getCodeButton", &ChangePwdViewController::getCodeButtonClick);
    onTap(*this, "resetPwdButton", &ChangePwdViewController::resetButtonClick);
    onTap(*this, "boradButton", &ChangePwdViewController::boardButtonClick);
    onTap(*this, "selectButton", &ChangePwdViewController::selectButtonClick);
    onTap(*this, "backButton", &ChangePwdViewController::backButtonClick);
}

void ChangePwdViewController::createUI()
{
    styleFieldFrame(outlet<View>("CodeView").get());
    styleFieldFrame(outlet<View>("pwdView").get());
    styleCodeButton(outlet<Button>("getCodeButton").get());
    styleActionButton(outlet<Button>("resetPwdButton").get());
}

void ChangePwdViewController::getaccount()
{
    const VZUserInfo u = currentAccount();
    setLabel("accountLab", u.accountName);
    // Without a bound, stored mobile the label keeps whatever text it already has.
    if (u.isBind == 1 && !u.mobile.empty())
        setLabel("accountLabel", usercenter::maskedMobile(u.mobile));
}

void ChangePwdViewController::getCodeButtonClick()
{
    // Read at the tap rather than kept from viewDidLoad, so the request carries the record as it
    // stands now.
    const VZUserInfo u = currentAccount();
    ask({{"path", "api/v1/SendResetPwdSMS.ashx"}, {"method", "9"}, {"accountname", u.accountName}, {"bind", u.mobile}},
        codeTable(), &ChangePwdViewController::codeAccepted);
}

void ChangePwdViewController::resetButtonClick()
{
    // The mobile again comes from the stored record, not from the page, so it matches the code
    // request as long as the record has not changed in between.
    const VZUserInfo u = currentAccount();
    ask({{"path", "api/v1/ResetPassword.ashx"},
         {"method", "5"},
         {"accountname", u.accountName},
         {"bind", u.mobile},
         {"randomnum", fieldText("codeTextField")},
         {"password", Extension::MD5(fieldText("pwdTextField"))}},
        resetTable(), &ChangePwdViewController::reset);
}

void ChangePwdViewController::reset()
{
    // The store keeps no passwords: the record's password stays empty.
    VZUserData::sharedUserData().upDateUserPwdByaccountName(currentAccount().accountName, fieldText("pwdTextField"));
    auto h = host();
    // Without a host there is no alert, and so neither the dismissal nor the sign-out report that
    // hang on it.
    if (!h)
        return;
    // The alert holds the page weakly: it does not keep it alive, and if the page is gone when the
    // alert closes, nothing more happens.
    std::weak_ptr<ViewController> self = shared_from_this();
    h->showAlert({tr("温馨提示"), tr(kDoneMessage), {tr("确定")}, [self](int) {
                      if (auto p = std::dynamic_pointer_cast<ChangePwdViewController>(self.lock()))
                          p->alertViewDidDismiss();
                  }});
}

void ChangePwdViewController::alertViewDidDismiss()
{
    if (auto h = host())
        h->dismiss(shared_from_this(), true, [] { p_AccoutLoginOut(); });
}

void ChangePwdViewController::p_AccoutLoginOut()
{
    auto& global = VZGlobalData::sharedGlobaDataInstance();
    // The state is stored before the report goes out, and the same value serves as the report's
    // code.
    global.userState = 1;
    QuenrixPlatform::sharedUserData().sendCutResult(global.userState, usercenter::signOutRecord(currentAccount()));
}

void ChangePwdViewController::boardButtonClick()
{
    // After a tap on either button, selectButton is visible exactly when the typed password is
    // readable.
    if (auto b = outlet<Button>("selectButton"))
        b->hidden = false;
    if (auto f = outlet<TextField>("pwdTextField"))
        f->secureTextEntry = false;
}

void ChangePwdViewController::selectButtonClick()
{
    if (auto b = outlet<Button>("selectButton"))
        b->hidden = true;
    if (auto f = outlet<TextField>("pwdTextField"))
        f->secureTextEntry = true;
}

void ChangePwdViewController::keyboardWillChangeFrame(double height)
{
    // A height near zero is not treated as a keyboard on screen; bringing the form down is left to
    // keyboardWillHide.
    if (height < 0.01)
        return;
    auto field = outlet<TextField>("pwdTextField");
    // The field's top as it stands now, the form's lift so far taken off.
    double lift = 0;
    if (field && view()) {
        // liftForm moves the scroll view and not the field's own frame, hence the subtraction.
        // View 375, field at 200: a keyboard of 216 lifts by 81; if it grows to 250, the room is
        // now 216 and 34 more are added, 115 in total. If it shrinks, the form stays where it is.
        const double room = view()->frame.height - (field->frame.y - fchangedHight) - 40;
        lift = height > room ? height - room : 0;
    }
    if (lift > 0) {
        // Added rather than assigned, because hiding moves the form down by this total in one
        // step.
        fchangedHight += lift;
        sdkLog(liftLine("change", fchangedHight));
        liftForm(lift);
    }
    isKeyBoardShow = true;
    if (auto scroll = outlet<View>("scrollView"))
        scroll->userInteractionEnabled = false;
}

void ChangePwdViewController::keyboardWillHide()
{
    if (!isKeyBoardShow)
        return;
    // Logged first, since the base method sets fchangedHight back to zero.
    sdkLog(liftLine("hide", fchangedHight));
    AccountFormPage::keyboardWillHide();
}

// ---- the page for accounts without a mobile

void NotBindChangePwdViewController::viewDidLoad()
{
    createUI();
    createNav();
    onTap(*this, "bindPhoneButton", &NotBindChangePwdViewController::bindButtonClick);
    onTap(*this, "backButton", &NotBindChangePwdViewController::backButtonClick);
}

void NotBindChangePwdViewController::viewWillAppear()
{
    if (auto a = value<std::string>("accountString"))
        accountString = *a;
    // Run again because viewDidLoad filled the label before the passed accountString was read.
    createUI();
}

void NotBindChangePwdViewController::createUI()
{
    usercenter::AccountFormPage::styleActionButton(outlet<Button>("bindPhoneButton").get());
    if (auto l = outlet<Label>("accountLab"))
        l->text = accountString;
}

void NotBindChangePwdViewController::bindButtonClick()
{
    auto page = StoryboardFactory::instantiate(storyboard(), "BindPhoneViewController");
    // If the storyboard yields no page or there is no host, the tap does nothing.
    if (page && host())
        host()->push(page, true);
}

void NotBindChangePwdViewController::backButtonClick()
{
    if (host())
        host()->pop(true);
}

} // namespace sdk
