#include "sdk/usercenter/MobileBindPages.h"

#include "sdk/core/QXWidgetLayerDesigner.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/util/StringHashes.h"
#include "sdk/util/Utf16.h"
#include "sdk/util/Validators.h"

namespace sdk {

using usercenter::CodeTable;
using usercenter::currentAccount;
using usercenter::notice;
using usercenter::onTap;

namespace {

const struct Registrar {
    Registrar()
    {
        registerScreen("BindPhoneViewController", [] { return std::make_shared<BindPhoneViewController>(); });
        registerScreen("ChangeBindViewController", [] { return std::make_shared<ChangeBindViewController>(); });
        registerScreen("OtherChangeBindViewController",
                       [] { return std::make_shared<OtherChangeBindViewController>(); });
    }
} g_registrar;

} // namespace

// ---- binding a mobile

const CodeTable& BindPhoneViewController::codeTable()
{
    static const CodeTable t{{5, "token不存在,请重新登录"},
                             {6, "token过期,请重新登录"},
                             {7, "账号已绑定"},
                             {8, "绑定数据与数据库不一致"},
                             {9, "绑定数据格式不正确"},
                             {11, "手机号已被其他用户绑定"},
                             {12, "验证码获取频繁"},
                             {13, "验证码获取失败\n每日最多获取10条验证码"}};
    return t;
}

const CodeTable& BindPhoneViewController::bindTable()
{
    static const CodeTable t{
        {5, "token不存在,请重新登录"}, {6, "token过期,请重新登录"}, {7, "邮箱错误"},       {8, "手机号错误"},
        {9, "验证码不存在"},           {10, "验证码过期"},          {12, "密码格式不正确"}};
    return t;
}

void BindPhoneViewController::viewDidLoad()
{
    createUI();
    createNav();
    onTap(*this, "getCodeButton", &BindPhoneViewController::getCodeButtonClick);
    onTap(*this, "bindPhoneButton", &BindPhoneViewController::bindPhoneButtonClick);
    onTap(*this, "backButton", &BindPhoneViewController::backButtonClick);
}

void BindPhoneViewController::createUI()
{
    for (const char* frame : {"accountView", "codeView", "passwordView"})
        styleFieldFrame(outlet<View>(frame).get());
    styleCodeButton(outlet<Button>("getCodeButton").get());
    styleActionButton(outlet<Button>("bindPhoneButton").get());
    setLabel("accountLab", currentAccount().accountName);
}

std::shared_ptr<TextField> BindPhoneViewController::trackedField() const
{
    auto password = outlet<TextField>("passwordTextField");
    if (password && currentTextfield.lock() == password)
        return password;
    return outlet<TextField>("codeTextField");
}

void BindPhoneViewController::getCodeButtonClick()
{
    const std::string number = fieldText("phoneTextField");
    if (!Tools::isMobile(number)) {
        notice(tr("请输入常用手机号"));
        return;
    }
    ask({{"path", "api/v1/SendBindSMS.ashx"}, {"method", "10"}, {"token", currentAccount().token}, {"bind", number}},
        codeTable(), &BindPhoneViewController::codeAccepted);
}

void BindPhoneViewController::bindPhoneButtonClick()
{
    const std::string number = fieldText("phoneTextField");
    const std::string code = fieldText("codeTextField");
    if (!Tools::isMobile(number)) {
        notice(tr("请输入有效的手机号码"));
        return;
    }
    if (utf::utf16Length(code) != 6) {
        notice(tr("请输入6位有效的手机验证码"));
        return;
    }
    boundNumber_ = number;
    ask({{"path", "api/v1/BindMobile.ashx"},
         {"method", "4"},
         {"token", currentAccount().token},
         {"bind", number},
         {"randomnum", code},
         {"resetpassword", "true"},
         {"password", Extension::MD5(fieldText("passwordTextField"))}},
        bindTable(), &BindPhoneViewController::bound);
}

void BindPhoneViewController::bound()
{
    auto& users = VZUserData::sharedUserData();
    users.setUserDataForLocalDataIntegerKey(currentAccount().accountName, "vz_isbind", 1, boundNumber_);
    QXWidgetLayerDesigner::GetInstance().showAlertViewMessage(tr("绑定成功"), outlet<View>("bgView").get());
    if (host())
        usercenter::popToRoot(*host());
}

// ---- the old number: steps 1 and 2

const CodeTable& ChangeBindViewController::step1Table()
{
    static const CodeTable t{{5, "token不存在"},
                             {6, "token过期"},
                             {7, "手机格式错误"},
                             {8, "账号未绑定手机"},
                             {9, "账号绑定的手机号与输入不一致"},
                             {11, "验证码获取频繁"},
                             {12, "验证码获取失败\n每日最多获取10条验证码"}};
    return t;
}

const CodeTable& ChangeBindViewController::step2Table()
{
    static const CodeTable t{
        {5, "token不存在,请重新登录"}, {6, "token过期,请重新登录"},         {7, "手机格式错误"},
        {8, "账号未绑定手机"},         {9, "账号绑定的手机号与输入不一致"}, {10, "验证码不正确"},
        {11, "验证码已过期"}};
    return t;
}

void ChangeBindViewController::viewDidLoad()
{
    createUI();
    createNav();
    onTap(*this, "getCodeButton", &ChangeBindViewController::getcodeButtonClick);
    onTap(*this, "passVerifyButton", &ChangeBindViewController::passVerifyButtonClick);
    onTap(*this, "backButton", &ChangeBindViewController::backButtonClick);
}

void ChangeBindViewController::createUI()
{
    styleFieldFrame(outlet<View>("codeView").get());
    styleCodeButton(outlet<Button>("getCodeButton").get());
    styleActionButton(outlet<Button>("passVerifyButton").get());
    setAccountAndCoin();
}

void ChangeBindViewController::setAccountAndCoin()
{
    const VZUserInfo u = currentAccount();
    setLabel("accountLab", u.accountName);
    if (!u.mobile.empty())
        setLabel("bindPhonedLab", usercenter::maskedMobile(u.mobile));
}

void ChangeBindViewController::getcodeButtonClick()
{
    const VZUserInfo u = currentAccount();
    ask({{"path", "api/v1/ChangeMobileStep1.ashx"}, {"method", "35"}, {"token", u.token}, {"mobile", u.mobile}},
        step1Table(), &ChangeBindViewController::codeAccepted);
}

void ChangeBindViewController::passVerifyButtonClick()
{
    const std::string code = fieldText("codeTextField");
    if (code.empty()) {
        notice(tr("请输入验证码"));
        return;
    }
    const VZUserInfo u = currentAccount();
    ask({{"path", "api/v1/ChangeMobileStep2.ashx"},
         {"method", "36"},
         {"token", u.token},
         {"mobile", u.mobile},
         {"randomnum", code}},
        step2Table(), &ChangeBindViewController::verified);
}

void ChangeBindViewController::verified()
{
    auto next = StoryboardFactory::instantiate(storyboard(), "OtherChangeBindViewController");
    if (!next || !host())
        return;
    next->setValue("hidesBottomBarWhenPushed", true);
    host()->push(next, true);
}

// ---- the new number: steps 3 and 4

const CodeTable& OtherChangeBindViewController::step3Table()
{
    static const CodeTable t{{{5, "token不存在,请重新登录"},
                              {6, "token过期,请重新登录"},
                              {7, "手机格式错误"},
                              {8, "账号未绑定手机不可以换绑"},
                              {9, "换绑前验证码检测失败"},
                              {10, "手机已被占用"},
                              {11, "其他错误,11"},
                              {12, "验证码发送频繁"},
                              {13, "验证码获取失败\n每日最多获取10条验证码"}},
                             CodeTable::Others::NoMessage};
    return t;
}

const CodeTable& OtherChangeBindViewController::step4Table()
{
    static const CodeTable t{{5, "token不存在,请重新登录"}, {6, "token过期,请重新登录"},
                             {7, "手机格式错误"},           {8, "账号未绑定手机不可以换绑"},
                             {9, "换绑前验证码检测失败"},   {10, "手机已被占用"},
                             {11, "验证码不正确"},          {12, "验证码已过期"}};
    return t;
}

void OtherChangeBindViewController::viewDidLoad()
{
    createUI();
    createNav();
    onTap(*this, "getcodeButton", &OtherChangeBindViewController::getCodeButtonClick);
    onTap(*this, "bindButton", &OtherChangeBindViewController::bindButtonClick);
    onTap(*this, "backButton", &OtherChangeBindViewController::backButtonClick);
}

void OtherChangeBindViewController::createUI()
{
    styleFieldFrame(outlet<View>("accountView").get());
    styleFieldFrame(outlet<View>("codeView").get());
    styleCodeButton(outlet<Button>("getcodeButton").get());
    styleActionButton(outlet<Button>("bindButton").get());
    setLabel("accountLab", currentAccount().accountName);
}

void OtherChangeBindViewController::getCodeButtonClick()
{
    ask({{"path", "api/v1/ChangeMobileStep3.ashx"},
         {"method", "37"},
         {"token", currentAccount().token},
         {"mobile", fieldText("phoneTextField")}},
        step3Table(), &OtherChangeBindViewController::codeAccepted);
}

void OtherChangeBindViewController::bindButtonClick()
{
    newNumber_ = fieldText("phoneTextField");
    ask({{"path", "api/v1/ChangeMobileStep4.ashx"},
         {"method", "38"},
         {"token", currentAccount().token},
         {"mobile", newNumber_},
         {"randomnum", fieldText("codeTextField")}},
        step4Table(), &OtherChangeBindViewController::moved);
}

void OtherChangeBindViewController::moved()
{
    VZUserData::sharedUserData().updateUserMobileByAccountName(currentAccount().accountName, newNumber_);
    QXWidgetLayerDesigner::GetInstance().showAlertViewMessage(tr("帐号换绑成功"), outlet<View>("bgView").get());
    if (host())
        usercenter::popToRoot(*host());
}

} // namespace sdk
