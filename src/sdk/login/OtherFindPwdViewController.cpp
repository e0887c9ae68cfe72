/*
 * Puts the two customer-service contacts on their buttons when the view loads and wires the taps.
 * Both handlers read the configuration again when tapped: one hands the web address to the
 * platform's URL opener, the other shows the telephone number in an alert.
 */
#include "sdk/login/OtherFindPwdViewController.h"

#include "platform/UrlOpener.h"
#include "sdk/core/SdkConfig.h"
#include "sdk/core/SdkLog.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/login/LoopbackLanding.h"

namespace sdk {

namespace {

[[maybe_unused]] const bool kRegistered = (registerScreen("OtherFindPwdViewController",
                                                          [] { return std::make_shared<OtherFindPwdViewController>(); }),
                                           true);

} // namespace

void OtherFindPwdViewController::viewDidLoad()
{
    const auto config = sdkConfig();
    if (auto b = outlet<Button>("urlButton")) {
        // Parsing only shortens the caption to the host; an address that does not parse is shown
        // whole. The tap still opens the full configured address.
        const UrlParts site = parseUrlParts(config->serviceUrl);
        addButtonUnderline(*b, site.valid ? site.host : config->serviceUrl);
    }
    if (auto b = outlet<Button>("phoneNumberButton"))
        addButtonUnderline(*b, config->servicePhone);
    onTap(*this, "urlButton", &OtherFindPwdViewController::GuestUrlButton);
    onTap(*this, "phoneNumberButton", &OtherFindPwdViewController::GuestPhoneButton);
    onTap(*this, "backButton", &OtherFindPwdViewController::backButtonClick);
    onTap(*this, "nilButton", &OtherFindPwdViewController::nilButtonClick);
    if (auto bg = outlet<View>("bgView"))
        addOriginY(*bg, (bg->frame.height - 290) / 2);
}

void OtherFindPwdViewController::GuestUrlButton()
{
    // A null opener and a failed open end alike, in a log line only.
    auto opener = platform::urlOpener();
    if (!opener || !opener->open(sdkConfig()->serviceUrl))
        sdkLog("customer-service site not opened");
}

void OtherFindPwdViewController::GuestPhoneButton()
{
    // An empty number raises no alert.
    const std::string number = sdkConfig()->servicePhone;
    if (!number.empty())
        if (auto* h = anyHost())
            h->showAlert({tr("客服电话"), number, {tr("确定")}, {}});
}

} // namespace sdk
