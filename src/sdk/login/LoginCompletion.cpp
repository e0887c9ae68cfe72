/*
 * Turns a successful login reply into a stored account and then either ends the sign-in or pushes
 * the real-name form. The steps run in a fixed order: the account is saved before the gate is
 * applied, because the form's request takes its token from the stored current account.
 */
#include "sdk/login/LoginCompletion.h"

#include "sdk/core/QXWidgetLayerDesigner.h"
#include "sdk/core/VZUserData.h"
#include "sdk/login/IDCardVerifyModel.h"
#include "sdk/usercenter/IsNewMessage.h"

namespace sdk {

// None gives 0, the level that gate() lets through.
std::uint64_t verifyLevel(LoginFlow::Level level)
{
    auto& m = IDCardVerifyModel::sharedInstance();
    switch (level) {
    case LoginFlow::Level::QuickLogin:
        return m.qLoginVerifyLev();
    case LoginFlow::Level::Login:
        return m.loginVerifyLel();
    case LoginFlow::Level::Register:
        return m.regVerifyLev();
    case LoginFlow::Level::None:
        break;
    }
    return 0;
}

LoginOutcome completeLogin(BestViewController& screen, const nlohmann::json& reply, const LoginFlow& flow)
{
    if (!flow.toast.empty())
        QXWidgetLayerDesigner::GetInstance().showAlertViewMessage(flow.toast, nullptr);
    VZLogInfo info;
    info.parse(&reply);
    // Overrides the reply's type before the save, so the stored account carries the flow's value.
    if (flow.userType != 0)
        info.userType = flow.userType;
    VZUserData::sharedUserData().saveUserDataAccountName(info);
    VZGlobalData::sharedGlobaDataInstance().userState = 3;
    IsNewMessage::isMessage();
    if (flow.level != LoginFlow::Level::None &&
        IDCardVerifyModel::gate(verifyLevel(flow.level), info.isIdVerify) == IDCardVerifyModel::Gate::Form) {
        screen.pushScreen("IDVerifyViewController");
        // The sign-in is still open here; the pushed form ends it after a successful verification.
        return LoginOutcome::FormShown;
    }
    screen.endSignIn(info.token.value_or(""), info.accountId.value_or(""), flow.animated);
    return LoginOutcome::SignedIn;
}

} // namespace sdk
