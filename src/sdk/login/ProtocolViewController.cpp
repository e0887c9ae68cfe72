/*
 * Opens the bundled user agreement through the platform's URL opener as soon as the view loads,
 * and uses the screen itself to tell whether that worked and to offer a way back.
 */
#include "sdk/login/ProtocolViewController.h"

#include "base/Platform.h"
#include "platform/UrlOpener.h"
#include "sdk/core/SdkLog.h"
#include "sdk/core/SdkTexts.h"

namespace sdk {

namespace {
[[maybe_unused]] const bool kRegistered =
    (registerScreen("ProtocolViewController", [] { return std::make_shared<ProtocolViewController>(); }), true);
} // namespace

std::string ProtocolViewController::protocolPath()
{
    return platform::getResourceDir() + "/DodevResource.bundle/quenrixProtocol.html";
}

void ProtocolViewController::viewDidLoad()
{
    // Every control of the bar closes the page: its subviews, and the
    // scene's buttons named after it ("navigationBarClose").
    if (auto bar = outlet<View>("navigationBar"))
        for (const auto& sub : bar->subviews)
            if (auto b = std::dynamic_pointer_cast<Button>(sub))
                b->onTouchUpInside = [this](Button&) { backClick(); };
    // This second pass reaches buttons that are not direct subviews of the bar. Searching at
    // position 0 only makes it a prefix test; a button found by both passes just gets the same
    // handler again.
    for (const auto& [name, v] : outlets())
        if (name.rfind("navigationBar", 0) == 0)
            if (auto b = std::dynamic_pointer_cast<Button>(v))
                b->onTouchUpInside = [this](Button&) { backClick(); };
    if (auto title = outlet<Label>("titleLabel"))
        title->text = sdkText(textkey::AccountAgreement);
    auto opener = platform::urlOpener();
    // A missing opener counts as a failed open.
    pageOpened_ = opener && opener->openFile(protocolPath());
    if (!pageOpened_)
        sdkLog("the user agreement could not be opened");
    if (auto hint = outlet<Label>("webView"))
        hint->text = pageOpened_ ? tr("协议已在浏览器中打开") : tr("协议页面无法打开");
}

void ProtocolViewController::backClick()
{
    // shared_from_this needs a shared owner, which the factory's make_shared provides.
    if (auto* h = anyHost())
        h->dismiss(shared_from_this(), true, {});
}

} // namespace sdk
