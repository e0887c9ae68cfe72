/*
 * Takes the ID-card number and name, checks their form locally and has the shared model send them.
 * The button and the Return key both lead to verifyButClick(). On success the sign-in ends with
 * the account that is current at that moment; on refusal failureText() picks the message and the
 * form stays open for another try.
 */
#include "sdk/login/IDVerifyViewController.h"

#include "sdk/core/QXWidgetLayerDesigner.h"
#include "sdk/core/ReplyCodes.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/myNetWork.h"
#include "sdk/login/IDCardVerifyModel.h"
#include "sdk/login/SmsCodeForms.h"
#include "sdk/util/Validators.h"

namespace sdk {

namespace {
[[maybe_unused]] const bool kRegistered =
    (registerScreen("IDVerifyViewController", [] { return std::make_shared<IDVerifyViewController>(); }), true);
} // namespace

void IDVerifyViewController::viewDidLoad()
{
    if (auto v = outlet<View>("viewIdNum"))
        setMyViewLayer(*v);
    if (auto v = outlet<View>("viewIdName"))
        setMyViewLayer(*v);
    if (auto b = outlet<Button>("butVerify")) {
        createBlueButton(*b, 17.5);
        b->onTouchUpInside = [this](Button&) { verifyButClick(); };
    }
}

// The order decides: a text shared by all requests wins, then the token text for codes 5 and 6,
// then the reply's own message, and last the generic text with the code. So a message sent along
// with code 5 is not shown.
std::string IDVerifyViewController::failureText(const nlohmann::json& reply)
{
    if (auto shared = sharedReplyText(myNetWork::codeOf(reply)))
        return *shared;
    switch (myNetWork::codeOf(reply)) {
    case 5:
    case 6:
        return tr("token错误,请重新登录");
    default: {
        auto it = reply.find("message");
        return it != reply.end() && it->is_string() ? it->get<std::string>()
                                                    : otherErrorText(myNetWork::codeOf(reply));
    }
    }
}

bool IDVerifyViewController::textFieldShouldReturn(TextField& field)
{
    returnInForm(field, [this] { verifyButClick(); });
    return true;
}

void IDVerifyViewController::verifyButClick()
{
    const std::string idnum = smsforms::fieldText(*this, "textFieldIdCardNum");
    const std::string idname = smsforms::fieldText(*this, "textFieldIdCardName");
    // Both values must pass before a request is made; one dialog covers either mistake.
    if (!Tools::isValidIdCardNUm(idnum) || !Tools::isValidIdCardName(idname)) {
        QXWidgetLayerDesigner::GetInstance().SimpleDialog(tr("请输入正确的身份证号或者姓名"));
        return;
    }
    // Both callbacks hold the screen weakly, as it may be closed while the request is under way.
    std::weak_ptr<ViewController> weak = weak_from_this();
    IDCardVerifyModel::sharedInstance().VerifyWithParams(
        {{"idnum", idnum}, {"idname", idname}},
        [weak] {
            auto me = std::dynamic_pointer_cast<IDVerifyViewController>(weak.lock());
            if (!me || !me->host())
                return; // the form is gone: nothing to close, nothing to hand back
            // Read when the reply arrives, because the success callback carries no account data of
            // its own.
            const auto [token, accountId] = currentAccount();
            me->endSignIn(token, accountId, true);
        },
        [weak](const nlohmann::json& reply) {
            // Once the form is gone its refusal is dropped, so no dialog appears over another
            // screen.
            if (!weak.lock())
                return;
            QXWidgetLayerDesigner::GetInstance().SimpleDialog(failureText(reply));
        });
}

} // namespace sdk
