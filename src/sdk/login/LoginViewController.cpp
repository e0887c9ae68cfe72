/*
 * Offers the ways into a new login and carries two of them out itself. Quick login is a single
 * request with the device's identifiers. QQ and Weibo take several steps: the page address is
 * requested for the kind, the page is presented with this screen as its delegate, and the code it
 * brings back is exchanged in thirdLoginSuccess(). Both routes hand an accepted reply to
 * completeLogin() and show a text for a refused one.
 */
#include "sdk/login/LoginViewController.h"

#include "sdk/core/DeviceIDTool.h"
#include "sdk/core/ReplyCodes.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/core/myNetWork.h"
#include "sdk/login/IDCardVerifyModel.h"
#include "sdk/login/LoginCompletion.h"
#include "sdk/util/Tools.h"
#include "sdk/util/Utils.h"

namespace sdk {

namespace {

[[maybe_unused]] const bool kRegistered =
    (registerScreen("LoginViewController", [] { return std::make_shared<LoginViewController>(); }), true);

// Percent-escaped before it goes into the request, as device information may hold characters that
// have a meaning in a query.
std::string escapedDevice() { return Utils::encodeToPercentEscapeString(Tools::getDeviceInfo()); }

} // namespace

void LoginViewController::viewDidLoad()
{
    createUI();
    onTap(*this, "quickButton", &LoginViewController::quickButtonClick);
    onTap(*this, "muvPermitbutton", &LoginViewController::muvPremitButtonClick);
    onTap(*this, "QQbuttonLogin", &LoginViewController::qqLoginButtonClick);
    onTap(*this, "sinaButtonLogin", &LoginViewController::sinaLoginButtonClick);
    // Centred once: the panel is laid out for 290 points.
    if (auto bg = outlet<View>("bgView"))
        addOriginY(*bg, (bg->frame.height - 290) / 2);
}

void LoginViewController::createUI()
{
    // The two main buttons get the blue style on top of the common layer; the provider buttons get
    // the layer only, and their border is drawn by buttonLayer().
    for (const char* name : {"quickButton", "muvPermitbutton"})
        if (auto b = outlet<Button>(name)) {
            setMyButtonLayer(*b);
            createBlueButton(*b, 17.5);
        }
    for (const char* name : {"QQbuttonLogin", "sinaButtonLogin"})
        if (auto b = outlet<Button>(name))
            setMyButtonLayer(*b);
}

// A tap on a provider button leaves its border in the pressed colour. Drawing the idle border on
// each appearance clears that when the player comes back to this screen.
void LoginViewController::viewWillAppear()
{
    for (const char* name : {"QQbuttonLogin", "sinaButtonLogin"})
        if (auto b = outlet<Button>(name))
            buttonLayer(*b);
}

void LoginViewController::buttonLayer(View& v)
{
    v.cornerRadius = 17;
    v.clipsToBounds = true;
    v.borderWidth = 1;
    v.borderColor = idleBorder();
}

// Codes 5 to 7 have meanings of their own for this request, so they are looked up before the
// shared texts; a code known to neither gets the generic text.
std::string LoginViewController::quickLoginFailureText(std::int64_t code)
{
    switch (code) {
    case 5:
        return tr("账号不存在");
    case 6:
        return tr("密码错误");
    case 7:
        return tr("其他错误");
    default:
        return sharedReplyText(code).value_or(otherErrorText(code));
    }
}

// The same numbers mean other things than in quickLoginFailureText(): 5 is an invalid code here
// and an unknown account there, so the two tables cannot be merged.
std::string LoginViewController::thirdVerifyFailureText(std::int64_t code)
{
    switch (code) {
    case 5:
        return tr("code无效");
    case 6:
        return tr("获取第三方账号信息失败");
    case 7:
        return tr("注册系统账号失败");
    case 8:
        return tr("绑定的用户id不存在");
    case 9:
        return tr("第三方账号已绑定其他{AccountBrand}账号");
    case 10:
        return tr("已经绑定,不需要重新绑定");
    default:
        return sharedReplyText(code).value_or(otherErrorText(code));
    }
}

void LoginViewController::quickButtonClick()
{
    nlohmann::json request = {{"path", "api/v1/QuickLogin.ashx"},
                              {"method", "30"},
                              {"deviceid", Tools::getDeviceIdentifier()},
                              {"newdeviceid", DeviceIDTool::getIDFA()},
                              {"mobile", escapedDevice()}};
    // The callback must not keep a closed screen alive; if the screen is gone by the time of the
    // reply, neither login nor dialog follows.
    std::weak_ptr<ViewController> weak = weak_from_this();
    myNetWork::sharedManager().networkWithLoadingWithGetParam(
        std::move(request),
        [weak](const std::optional<nlohmann::json>& reply, std::int64_t code) {
            auto me = std::dynamic_pointer_cast<LoginViewController>(weak.lock());
            if (!me)
                return;
            if (code == 1) {
                LoginFlow flow;
                // Picks the quick-login level for the real-name gate; the type stays 0, so the
                // reply's own user type is stored.
                flow.level = LoginFlow::Level::QuickLogin;
                flow.animated = false;
                completeLogin(*me, *reply, flow);
                return;
            }
            me->SimpleDialog(quickLoginFailureText(code));
        },
        [](const NetError&) {});
}

void LoginViewController::muvPremitButtonClick() { pushScreen("PermitViewController"); }

void LoginViewController::qqLoginButtonClick()
{
    // Marks the button as pressed until viewWillAppear() draws it idle again.
    if (auto b = outlet<Button>("QQbuttonLogin"))
        b->borderColor = pressedBorder();
    thirdLogin(kQQ);
}

void LoginViewController::sinaLoginButtonClick()
{
    if (auto b = outlet<Button>("sinaButtonLogin"))
        b->borderColor = pressedBorder();
    thirdLogin(kWeibo);
}

// First step of a provider login: asks for the page address of this kind. The kind is captured, as
// the answer brings only the address, and the overload below needs both.
void LoginViewController::thirdLogin(std::int64_t type)
{
    std::weak_ptr<ViewController> weak = weak_from_this();
    ThirdLoginViewController::requestPage(std::to_string(type), [weak, type](const std::string& url) {
        if (auto me = std::dynamic_pointer_cast<LoginViewController>(weak.lock()))
            me->thirdLogin(url, type);
    });
}

// Second step: shows the page with this object as delegate, so its result arrives in
// thirdLoginSuccess() or thirdLoginError(). Without a host there is nowhere to show it and the
// call does nothing.
void LoginViewController::thirdLogin(const std::string& url, std::int64_t type)
{
    if (auto* h = anyHost())
        ThirdLoginViewController::present(*h, url, type,
                                          std::dynamic_pointer_cast<LoginViewController>(shared_from_this()), {});
}

// Last step: sends the provider's code, and the state in "other", to be exchanged for an account.
// actionType is the same kind number that thirdLogin() was given, 1 for Weibo and 2 for QQ.
void LoginViewController::thirdLoginSuccess(std::int64_t actionType, const std::string& state,
                                            const std::string& code)
{
    nlohmann::json request = {{"path", "api/v1/ThirdVerify.ashx"},
                              {"method", "29"},
                              {"type", std::to_string(actionType)},
                              {"code", code},
                              {"other", state},
                              {"mobile", escapedDevice()},
                              {"action", "1"},
                              {"platformid", ""}};
    std::weak_ptr<ViewController> weak = weak_from_this();
    myNetWork::sharedManager().networkWithGetParam(
        std::move(request),
        [weak, actionType](const std::optional<nlohmann::json>& reply, std::int64_t code) {
            auto me = std::dynamic_pointer_cast<LoginViewController>(weak.lock());
            if (!me)
                return;
            if (code == 1) {
                LoginFlow flow;
                // Provider logins pass the gate with the ordinary login level, not the quick-login
                // one.
                flow.level = LoginFlow::Level::Login;
                flow.animated = true;
                // Stored in place of the reply's user type: Weibo gives 4, and the other kind, QQ,
                // gives 5.
                flow.userType = actionType == kWeibo ? 4 : 5;
                completeLogin(*me, *reply, flow);
                return;
            }
            me->SimpleDialog(thirdVerifyFailureText(code));
        },
        [](const NetError&) {});
}

} // namespace sdk
