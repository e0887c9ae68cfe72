/*
 * Shows the bound address and, on the confirm button, leaves the page and opens the account web
 * site in the browser. The other two buttons only go back.
 */
#include "sdk/login/VerifyEmailViewController.h"

#include "platform/UrlOpener.h"
#include "sdk/core/SdkConfig.h"
#include "sdk/core/SdkLog.h"

namespace sdk {

namespace {
[[maybe_unused]] const bool kRegistered =
    (registerScreen("VerifyEmailViewController", [] { return std::make_shared<VerifyEmailViewController>(); }), true);
} // namespace

// The shift is added to the panel's position, so it belongs here and not in viewWillAppear, where
// each appearance would move the panel again. A height of 390 gives (390 - 290) / 2 = 50 points.
void VerifyEmailViewController::viewDidLoad()
{
    createUI();
    if (auto b = outlet<Button>("nowGobutton"))
        b->onTouchUpInside = [this](Button&) { nowGoButtonClick(); };
    if (auto b = outlet<Button>("backButton"))
        b->onTouchUpInside = [this](Button&) { backButtonClick(); };
    if (auto b = outlet<Button>("nilButton"))
        b->onTouchUpInside = [this](Button&) { nilButtonClick(); };
    // Centred once: the panel is laid out for 290 points.
    if (auto bg = outlet<View>("bgView"))
        addOriginY(*bg, (bg->frame.height - 290) / 2);
}

void VerifyEmailViewController::createUI()
{
    if (auto b = outlet<Button>("nowGobutton")) {
        setMyButtonLayer(*b);
        createBlueButton(*b, 17.5);
    }
}

void VerifyEmailViewController::viewWillAppear()
{
    // The address is set after the scene loads, before the screen shows.
    if (auto l = outlet<Label>("emailLabel"))
        l->text = emailString;
}

void VerifyEmailViewController::nowGoButtonClick()
{
    // The page goes back first, so a browser that fails to open leaves only a log line.
    back();
    auto opener = platform::urlOpener();
    if (!opener || !opener->open(sdkConfig()->accountUrl))
        sdkLog("the account web site could not be opened");
}

} // namespace sdk
