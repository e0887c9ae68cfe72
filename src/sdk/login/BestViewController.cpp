/*
 * Gives the sign-in screens their shared styling, overlays, alerts and navigation. Alerts and
 * overlays go through the host that anyHost finds, and are skipped when there is none. The
 * progress and notice calls share the overlay in hud_, reusing one that is showing instead of
 * stacking a second. A screen is tied to its container as it is pushed, and going back, keyboard
 * moves and the end of the sign-in all use that link.
 */
#include "sdk/login/BestViewController.h"

#include "sdk/core/Dispatch.h"
#include "sdk/core/QuenrixPlatform.h"
#include "sdk/core/SdkLog.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/core/VZControl.h"
#include "sdk/core/VZUserData.h"
#include "sdk/login/BGViewController.h"
#include "sdk/util/Utf16.h"

namespace sdk {

namespace {

// "Until it is hidden": a day.
constexpr int kForeverMs = 24 * 60 * 60 * 1000;
constexpr int kNoticeMs = 1000;

// The run covers the whole text, and its length is counted in UTF-16 units, not UTF-8 bytes: "确定"
// takes 6 bytes but gives a length of 2.
AttributedText underlined(const std::string& text)
{
    AttributedText a;
    a.text = text;
    AttributedText::Run run;
    run.range = {0, utf::utf16Length(text)};
    run.underline = true;
    a.runs.push_back(run);
    return a;
}

} // namespace

void BestViewController::setMyButtonLayer(View& v)
{
    v.cornerRadius = 17.5;
    v.clipsToBounds = true;
}

void BestViewController::setMyViewLayer(View& v)
{
    v.cornerRadius = 20;
    v.clipsToBounds = true;
    v.borderWidth = 1;
    v.borderColor = panelGrey();
}

void BestViewController::setMyLabLayer(View& v)
{
    v.cornerRadius = 20;
    v.clipsToBounds = true;
    v.borderColor = systemBlue();
    v.borderWidth = 1;
}

void BestViewController::setMyCellLayer(View& v)
{
    v.clipsToBounds = true;
    v.cornerRadius = 4;
    v.borderWidth = 0.5;
    v.borderColor = panelGrey();
}

void BestViewController::createBlueButton(Button& b, double radius)
{
    b.cornerRadius = radius;
    b.clipsToBounds = true;
    b.setBackgroundImage(createImageWithColor(buttonBlue()), ControlState::Highlighted);
}

ImagePtr BestViewController::createImageWithColor(const Color& c) { return VZControl::createImageWithColor(c); }

void BestViewController::addButtonUnderline(Button& b, const std::string& text) { b.attributedTitle = underlined(text); }

void BestViewController::addLabelUnderline(Label& l, const std::string& text) { l.attributedText = underlined(text); }

I_ScreenHost* BestViewController::anyHost() const
{
    // The screen's own host comes first, then the shared one. The result can still be null, so
    // callers test it.
    if (host())
        return host();
    return screenHost().get();
}

void BestViewController::SimpleDialog(const std::string& message)
{
    if (auto* h = anyHost())
        h->showAlert({tr("温馨提示"), message, {tr("确定")}, {}});
}

void BestViewController::ErrorDialog(const std::string& message)
{
    if (auto* h = anyHost())
        h->showAlert({tr("错误"), message, {tr("确定")}, {}});
}

// An overlay marked hidden counts as none, even while hud_ still points to it.
OverlayPtr BestViewController::HUD() const { return hud_ && !hud_->hidden ? hud_ : nullptr; }

void BestViewController::showHUD()
{
    auto* h = anyHost();
    if (!h || HUD())
        return;
    hud_ = h->showOverlay(view().get(), tr("加载中..."), true, kForeverMs);
}

void BestViewController::hideHUD()
{
    if (!HUD())
        return;
    if (auto* h = anyHost())
        h->hideOverlays(view().get());
    // The host hides overlays by view. Marking this one as well covers a missing host and lets a
    // pending notice timer see that it is gone.
    hud_->hidden = true;
    hud_.reset();
}

void BestViewController::showFail() { showOnlyText(tr("加载失败")); }

void BestViewController::showOnlyText(const std::string& text)
{
    auto* h = anyHost();
    if (!h)
        return;
    if (OverlayPtr shown = HUD()) {
        // The overlay on screen takes the text and goes a second later.
        shown->text = text;
        shown->spinner = false;
        std::weak_ptr<Overlay> weakHud = shown;
        std::weak_ptr<ViewController> self = weak_from_this();
        // The timer holds weak references, so it keeps neither screen nor overlay alive. It acts
        // only when the overlay is still showing and still this screen's; without that last test
        // it could take down a newer overlay put up within the second.
        dispatch()->afterOnMain(kNoticeMs, [weakHud, self] {
            auto o = weakHud.lock();
            auto me = std::dynamic_pointer_cast<BestViewController>(self.lock());
            if (!o || o->hidden || !me || me->hud_ != o)
                return;
            me->hideHUD();
        });
        return;
    }
    hud_ = h->showOverlay(view().get(), text, false, kNoticeMs);
}

void BestViewController::back()
{
    auto c = container();
    if (c && c->navRoot().get() == this)
        return; // the first screen of the stack stays
    if (auto* h = anyHost())
        h->pop(false);
}

void BestViewController::hideKeyBoard()
{
    endEditing();
    if (auto* h = dynamic_cast<ScreenHost*>(anyHost())) {
        // The container's view holds the shown screen's: its editing ends too.
        if (auto top = h->topScreen())
            top->endEditing();
        h->keyboardHidden();
    }
}

ViewControllerPtr BestViewController::pushScreen(const std::string& identifier)
{
    auto vc = StoryboardFactory::instantiate("DODEV", identifier);
    if (!vc)
        return nullptr;
    if (auto best = std::dynamic_pointer_cast<BestViewController>(vc)) {
        auto c = container();
        // A screen without a container may be the container itself, pushing its first screen. For
        // any other screen the cast gives null, and the new screen has no container either.
        if (!c)
            c = std::dynamic_pointer_cast<BGViewController>(shared_from_this());
        // Linked before the push, so that code run while the screen is being shown can already
        // reach the container.
        best->setContainer(c);
    }
    if (auto* h = anyHost())
        h->push(vc, false);
    return vc;
}

void BestViewController::endSignIn(const std::string& token, const std::string& accountId, bool animated)
{
    ViewControllerPtr target = container();
    if (!target)
        target = shared_from_this();
    const nlohmann::json result = {{"token", token}, {"accountID", accountId}};
    // Holds its own copy of the token and id and no reference to the screen, because the dismissal
    // may release this screen before the hand-back runs.
    auto handBack = [result] {
        if (!QuenrixPlatform::sharedUserData().sendLoginResult(QuenrixPlatform::kLoginDone, result))
            sdkLog("sign-in ended with no login delegate to hear it");
    };
    sdkLog("sign-in ended");
    // Without a host there is nothing to dismiss, yet the result still goes out, queued on the
    // main thread.
    if (auto* h = anyHost())
        h->dismiss(target, animated, handBack);
    else
        dispatch()->toMain(handBack);
}

std::pair<std::string, std::string> BestViewController::currentAccount()
{
    // The account is looked up by the stored current name. The pair is token first, id second, the
    // same order as the parameters of endSignIn.
    auto& users = VZUserData::sharedUserData();
    const VZUserInfo u = users.getUserByAccountName(users.getUserDataForStringKey("vz_accountname"));
    return {u.token, u.accountId};
}

void BestViewController::keyboardWillShow(double height)
{
    if (auto c = container())
        c->keyboardWillBeShow(height);
}

void BestViewController::keyboardWillHide()
{
    if (auto c = container())
        c->keyboardWillBeHidden();
}

} // namespace sdk
