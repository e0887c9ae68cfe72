/*
 * Asks the server whether a mobile number is bound to the account typed, and opens the reset
 * screen when it is. viewDidLoad() styles the outlets and wires the taps; the verify button and
 * the Return key both end in verifySelfButtonClick(), which sends the request. An accepted reply
 * goes to boundNumberReply(), which checks its fields before it builds and pushes the next screen.
 */
#include "sdk/login/FindPwdViewController.h"

#include "sdk/core/QXWidgetLayerDesigner.h"
#include "sdk/core/SdkLog.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/core/myNetWork.h"
#include "sdk/login/ResetPwdViewController.h"
#include "sdk/login/SmsCodeForms.h"

namespace sdk {

namespace {

// The comma expression calls registerScreen() and then yields true, so initialising this constant
// is what registers the screen under its name.
[[maybe_unused]] const bool kRegistered =
    (registerScreen("FindPwdViewController", [] { return std::make_shared<FindPwdViewController>(); }), true);

// A reply field as text: texts as they are, integers written out; else nothing.
std::optional<std::string> textField(const nlohmann::json& reply, const char* key)
{
    // On a value that is not an object find() gives end(), so such a reply yields nothing instead
    // of throwing.
    auto it = reply.find(key);
    if (it == reply.end())
        return std::nullopt;
    if (it->is_string())
        return it->get<std::string>();
    if (it->is_number_integer())
        return it->dump(); // the digits as they came, whatever their size
    return std::nullopt;
}

} // namespace

void FindPwdViewController::viewDidLoad()
{
    createUI();
    if (auto l = outlet<Label>("otherWayLab"))
        addLabelUnderline(*l, tr("其他方式"));
    onTap(*this, "verifyButton", &FindPwdViewController::verifySelfButtonClick);
    onTap(*this, "backButton", &FindPwdViewController::backButonClick);
    onTap(*this, "nilButton", &FindPwdViewController::nilButtonClick);
    // The label's tap: a clear button laid over it.
    onTap(*this, "otherWayTap", &FindPwdViewController::otherWayLabClick);
    // The panel is laid out for 290 points: in a view 390 high the offset is (390 - 290) / 2 = 50.
    if (auto bg = outlet<View>("bgView"))
        addOriginY(*bg, (bg->frame.height - 290) / 2);
}

void FindPwdViewController::createUI()
{
    if (auto v = outlet<View>("viewAccount"))
        setMyViewLayer(*v);
    if (auto b = outlet<Button>("verifyButton")) {
        setMyButtonLayer(*b);
        createBlueButton(*b, 17.5);
    }
}

bool FindPwdViewController::textFieldShouldReturn(TextField& field)
{
    returnInForm(field, [this] { verifySelfButtonClick(); });
    return true;
}

void FindPwdViewController::verifySelfButtonClick()
{
    const std::string account = smsforms::fieldText(*this, "accountTexefield");
    if (account.empty()) {
        SimpleDialog(tr("请输入已绑定的手机号"));
        return;
    }
    nlohmann::json request = {{"accountname", account}, {"method", "33"}, {"path", "api/v1/IsBindMobile.ashx"}};
    // The reply may come after the screen is closed; a weak pointer neither keeps the screen alive
    // nor leaves the callback with a dangling one.
    std::weak_ptr<ViewController> weak = weak_from_this();
    myNetWork::sharedManager().networkWithGetParam(
        std::move(request),
        [weak](const std::optional<nlohmann::json>& reply, std::int64_t code) {
            auto me = std::dynamic_pointer_cast<FindPwdViewController>(weak.lock());
            // Any other code, or a reply without a body, leaves the screen as it is.
            if (me && code == 1 && reply)
                me->boundNumberReply(*reply);
        },
        [](const NetError&) {});
}

void FindPwdViewController::boundNumberReply(const nlohmann::json& reply)
{
    const auto isbind = textField(reply, "isbind");
    // textField() makes the text "1" and the integer 1 the same, so either form counts as bound; a
    // missing field counts as unbound.
    if (!isbind || *isbind != "1") {
        QXWidgetLayerDesigner::GetInstance().showAlertViewMessage(tr("账号未绑定"), nullptr);
        return;
    }
    // The reset screen's requests carry both values: without them it cannot work.
    const auto name = textField(reply, "realaccountname");
    const auto mobile = textField(reply, "mobile");
    if (!name || name->empty() || !mobile || mobile->empty()) {
        sdkLog("bound-number reply without the account or its number: refused");
        return;
    }
    auto next = std::dynamic_pointer_cast<ResetPwdViewController>(
        StoryboardFactory::instantiate("DODEV", "ResetPwdViewController"));
    auto* h = anyHost();
    if (!next || !h)
        return;
    // The account name comes from the reply, not from the field, since the player may have typed
    // the bound number instead. Values and container are set before the push, so the screen has
    // them once it is shown.
    next->mobile({{"accountname", *name}, {"mobile", *mobile}});
    next->setContainer(container());
    h->push(next, false);
}

} // namespace sdk
