/*
 * Builds the user centre's screens and registers them by name. Loading a page binds its buttons
 * through onTap and sets its title. The forum, zone and feedback pages also run jumpurl, whose
 * answer arrives in a callback and goes on to createUIurl; that hands the address to openWebPage
 * and changes the hint when it reports true. The about and e-mail pages read their addresses from
 * sdkConfig instead. Leaving a page goes through its host.
 */
#include "sdk/usercenter/UserCenterPages.h"

#include "sdk/core/QXWidgetLayerDesigner.h"
#include "sdk/core/SdkConfig.h"
#include "sdk/core/SdkLog.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/usercenter/AccountForms.h"
#include "sdk/usercenter/FeedbackSite.h"

#include "platform/UrlOpener.h"

namespace sdk {

namespace {

using usercenter::onTap;

// A page whose layout lacks the outlet is left as it is.
void setLabel(ViewController& page, const char* outlet, const std::string& text)
{
    if (auto l = page.outlet<Label>(outlet))
        l->text = text;
}

// The constructor runs during static initialisation, so the names are registered without an
// explicit call. The factories use make_shared because the pages call shared_from_this, which
// needs an object owned by a shared_ptr.
const struct Registrar {
    Registrar()
    {
        registerScreen("BBSViewController", [] { return std::make_shared<BBSViewController>(); });
        registerScreen("ZoneViewController", [] { return std::make_shared<ZoneViewController>(); });
        registerScreen("UserFeedViewController", [] { return std::make_shared<UserFeedViewController>(); });
        registerScreen("MoreViewController", [] { return std::make_shared<MoreViewController>(); });
        registerScreen("AboutUsViewController", [] { return std::make_shared<AboutUsViewController>(); });
        registerScreen("EmailViewController", [] { return std::make_shared<EmailViewController>(); });
    }
} g_registrar;

} // namespace

std::string hostOfUrl(const std::string& url)
{
    const std::size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return "";
    std::string rest = url.substr(scheme + 3);
    // This cut comes before the search for '@', so an '@' or ':' in a path or query cannot be
    // taken for part of the host.
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (const std::size_t at = rest.rfind('@'); at != std::string::npos)
        rest = rest.substr(at + 1);
    // A bracketed IPv6 host holds colons itself, so it must return before the port cut below.
    // Without a closing bracket, npos + 1 wraps to 0 and the result is "".
    if (!rest.empty() && rest[0] == '[')
        return rest.substr(0, rest.find(']') + 1);
    return rest.substr(0, rest.find(':'));
}

// ---- forum and zone

BBSViewController::BBSViewController() : SitePageController(site::kForum, "论坛", false) {}
// Passing true here makes a failed opening show the overlay in createUIurl; the forum page passes
// false and stays silent.
ZoneViewController::ZoneViewController() : SitePageController(site::kZone, "专区", true) {}

void SitePageController::viewDidLoad()
{
    onTap(*this, "backButton", &SitePageController::back);
    jumpurl();
    title = tr(title_);
}

// Dismissing is the fallback for a pop that returns false; without a host nothing happens.
void SitePageController::back()
{
    if (host() && !host()->pop(true))
        host()->dismiss(shared_from_this(), true, {});
}

void SitePageController::jumpurl()
{
    // The callback holds a weak reference, so a pending request does not keep a closed page alive.
    // An answer that comes after the page is gone is dropped.
    std::weak_ptr<ViewController> self = shared_from_this();
    requestSiteAddress(
        type_, false,
        [self](const std::string& url) {
            if (auto p = std::static_pointer_cast<SitePageController>(self.lock()))
                p->createUIurl(url);
        },
        {});
}

// The hint and opened_ change only after openWebPage returns true, so a refused address leaves the
// earlier values in place.
void SitePageController::createUIurl(const std::string& url)
{
    std::weak_ptr<ViewController> self = shared_from_this();
    // A raw pointer does not keep the view alive; the callback uses it only after lock() has shown
    // that the page still exists.
    const View* page = view().get();
    const bool opening = openWebPage(url, page, [self, page] {
        auto p = std::static_pointer_cast<SitePageController>(self.lock());
        if (p && p->showFailure_)
            if (auto host = screenHost())
                host->showOverlay(page, tr("加载失败"), false, 1000);
    });
    if (!opening)
        return;
    opened_ = url;
    setLabel(*this, "hintLabel", tr("已在浏览器中打开"));
}

// ---- feedback page

void UserFeedViewController::viewDidLoad()
{
    title = tr("用户反馈");
    onTap(*this, "backButton", &UserFeedViewController::backButtonClick);
    onTap(*this, "closeButton", &UserFeedViewController::pageClose);
    jumpurl();
}

void UserFeedViewController::jumpurl()
{
    std::weak_ptr<ViewController> self = shared_from_this();
    // Unlike the forum and zone pages, which pass an empty failure handler, this request reports
    // its failure in an alert.
    requestSiteAddress(
        site::kFeedback, true,
        [self](const std::string& url) {
            if (auto p = std::static_pointer_cast<UserFeedViewController>(self.lock()))
                p->createUIurl(url);
        },
        [] { QXWidgetLayerDesigner::GetInstance().showAlertViewMessage(tr("网络访问出错!"), nullptr); });
}

void UserFeedViewController::createUIurl(const std::string& url)
{
    if (openWebPage(url, view().get(), {}))
        setLabel(*this, "hintLabel", tr("已在浏览器中打开"));
}

void UserFeedViewController::backButtonClick() { pageClose(); }

void UserFeedViewController::pageClose()
{
    auto h = host();
    if (!h)
        return;
    // The root of its stack is dismissed; a pushed page is popped.
    auto top = h->topScreen();
    // pop is not told which page to remove, so it is tried only while this page is on top.
    // Otherwise, or when pop returns false, the page is dismissed by reference.
    if (top.get() == this && h->pop(true))
        return;
    h->dismiss(shared_from_this(), true, {});
}

// ---- more and about

void MoreViewController::viewDidLoad()
{
    title = tr("更多");
    for (const char* name : {"userFeed", "aboutUs"})
        if (auto b = outlet<Button>(name))
            QXWidgetLayerDesigner::GetInstance().setWidget(*b, 20, true, Color::rgb255(224, 224, 224), 1);
    onTap(*this, "userFeed", &MoreViewController::userFeedback);
    onTap(*this, "backButton", &MoreViewController::back);
    onTap(*this, "aboutUs", &MoreViewController::aboutUs);
}

void MoreViewController::back()
{
    if (host() && !host()->pop(true))
        host()->dismiss(shared_from_this(), true, {});
}

void MoreViewController::aboutUs()
{
    // The name must match the one given to registerScreen above.
    auto about = StoryboardFactory::instantiate(storyboard(), "AboutUsViewController");
    if (about && host())
        host()->push(about, true);
}

// The feedback button ends here through userFeedback; it goes to FeedbackSite and pushes no
// UserFeedViewController.
void MoreViewController::p_JumpUrl() { FeedbackSite::open(); }

void AboutUsViewController::viewDidLoad()
{
    setLabel(*this, "currentVersionLabel", kVersion);
    title = tr("关于我们");
    onTap(*this, "backButton", &AboutUsViewController::backUp);
    onTap(*this, "qxUrlButton", &AboutUsViewController::GuestUrlButton);
    onTap(*this, "phoneNumberButton", &AboutUsViewController::GuestPhoneButton);
    // Without a configured number the button keeps the title it already has, and GuestPhoneButton
    // ignores the tap.
    if (auto b = outlet<Button>("phoneNumberButton"); b && !sdkConfig()->servicePhone.empty())
        b->setTitle(tr("客服电话 ") + sdkConfig()->servicePhone, ControlState::Normal);
}

void AboutUsViewController::backUp()
{
    if (host())
        host()->pop(true);
}

void AboutUsViewController::GuestUrlButton()
{
    if (!platform::urlOpener()->open(sdkConfig()->serviceUrl))
        sdkLog("customer-service site not opened");
}

void AboutUsViewController::GuestPhoneButton()
{
    const std::string number = sdkConfig()->servicePhone;
    if (!number.empty())
        if (auto h = host())
            h->showAlert({tr("客服电话"), number, {tr("确定")}, {}});
}

// ---- e-mail notice

void EmailViewController::viewDidLoad()
{
    title = tr("绑定手机");
    onTap(*this, "bindButton", &EmailViewController::bindButtonClick);
    onTap(*this, "backButton", &EmailViewController::backButtonClick);
    createUI();
}

// viewDidLoad has already drawn the page with the emailString of that time, so the texts are set
// again once the passed value is read. If no value was passed, the former address stays.
void EmailViewController::viewWillAppear()
{
    if (auto e = value<std::string>("emailString"))
        emailString = *e;
    createUI();
}

// Runs more than once per page, so it must stay limited to setting texts.
void EmailViewController::createUI()
{
    if (auto b = outlet<Button>("bindButton"))
        b->setTitle(hostOfUrl(sdkConfig()->registerUrl), ControlState::Normal);
    setLabel(*this, "accountLab", emailString);
}

// The page is popped before the browser is asked. Code after the pop should not touch members, as
// the host may have held the last reference; what follows uses free functions only.
void EmailViewController::bindButtonClick()
{
    if (host())
        host()->pop(true);
    if (!platform::urlOpener()->open(sdkConfig()->registerUrl))
        sdkLog("account site not opened");
}

void EmailViewController::backButtonClick()
{
    if (host())
        host()->pop(true);
}

} // namespace sdk
