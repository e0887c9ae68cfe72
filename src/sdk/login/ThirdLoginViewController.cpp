/*
 * Runs a QQ or Weibo authorisation through the browser and a local listener. requestPage gets the
 * provider's address, present shows the screen, and its first appearance starts the listener and
 * then opens the browser. A landing goes through webViewShouldStartLoad to doBack, which closes
 * the screen and then hands the code to the login or the binding delegate. One state ties the
 * opened page to its landing, and done_ lets one outcome through: a recognised landing or the
 * player closing the screen.
 */
#include "sdk/login/ThirdLoginViewController.h"

#include "platform/Crypto.h"
#include "platform/UrlOpener.h"
#include "sdk/core/Dispatch.h"
#include "sdk/core/SdkConfig.h"
#include "sdk/core/SdkLog.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/core/myNetWork.h"
#include "sdk/util/Utils.h"
#include "sdk/util/Utf16.h"

#include <optional>

namespace sdk {

namespace {
[[maybe_unused]] const bool kRegistered =
    (registerScreen("ThirdLoginViewController", [] { return std::make_shared<ThirdLoginViewController>(); }), true);
} // namespace

ThirdLoginViewController::~ThirdLoginViewController() = default;

void ThirdLoginViewController::requestPage(const std::string& type, std::function<void(const std::string& url)> onPage)
{
    nlohmann::json request = {{"path", "api/v1/ThirdLogin.ashx"}, {"method", "28"}, {"type", type}};
    myNetWork::sharedManager().networkWithLoadingWithGetParam(
        std::move(request),
        [onPage](const std::optional<nlohmann::json>& reply, std::int64_t code) {
            if (code != 1 || !reply || !onPage)
                return;
            auto it = reply->find("desc");
            if (it == reply->end() || !it->is_string())
                return;
            // "desc" carries the address as Base64; `onPage` gets it decoded.
            if (auto url = Utils::textFromBase64String(it->get<std::string>()))
                onPage(*url);
        },
        [](const NetError&) {});
}

std::shared_ptr<ThirdLoginViewController> ThirdLoginViewController::present(
    I_ScreenHost& host, const std::string& url, std::int64_t actionType, std::weak_ptr<QXThirdLoginDelegate> login,
    std::weak_ptr<QXThirdBindCodeGetDelegate> bind)
{
    auto page = std::dynamic_pointer_cast<ThirdLoginViewController>(
        StoryboardFactory::instantiate("DODEV", "ThirdLoginViewController"));
    if (!page)
        return nullptr;
    // Filled in before the presentation, because the first appearance already opens loginURL, and
    // a landing reads the action type and the delegates.
    page->loginURL = url;
    page->actionType = actionType;
    page->thirdLoginDelegate = std::move(login);
    page->thirdBindCodeGetDelegate = std::move(bind);
    std::weak_ptr<ViewController> weakPage = page;
    host.present(page, true, [weakPage] {
        if (auto p = std::dynamic_pointer_cast<ThirdLoginViewController>(weakPage.lock()))
            p->isShowComplate = true;
    });
    return page;
}

void ThirdLoginViewController::viewDidLoad() { createNaviGationBar(); }

void ThirdLoginViewController::createNaviGationBar()
{
    for (const char* name : {"backButton", "closeButton"})
        if (auto b = outlet<Button>(name))
            b->onTouchUpInside = [this](Button&) { backClick(); };
}

void ThirdLoginViewController::viewWillAppear()
{
    // The screen can come into view more than once; a second pass would replace the listener and
    // open another browser page.
    if (!opened_) {
        opened_ = true;
        openPage();
    }
}

void ThirdLoginViewController::viewDidDisappear() { closeLanding(); }

std::string ThirdLoginViewController::withState(const std::string& url, std::string& state)
{
    const auto query = parseUrl(url);
    if (auto it = query.find("state"); it != query.end() && !it->second.empty()) {
        state = it->second; // the page's own, which its grant will be checked against
        return url;
    }
    unsigned char bytes[16];
    // 16 bytes become 32 hexadecimal digits. Without them the address comes back empty, which
    // openPage treats as a page that can't be opened.
    if (!platform::randomBytes(bytes, sizeof bytes)) {
        state.clear();
        return std::string();
    }
    state = platform::lowerHex(bytes, sizeof bytes);
    // Added to the query, ahead of any fragment; an empty "state" gives way.
    const std::size_t hash = url.find('#');
    // Without a '#', `hash` is npos and substr takes the whole address.
    std::string head = url.substr(0, hash);
    const std::string tail = hash == std::string::npos ? std::string() : url.substr(hash);
    const std::size_t q = head.find('?');
    if (q != std::string::npos) {
        std::string kept;
        std::size_t from = q + 1;
        // Copies the pairs worth keeping: "h?a=1&state=" keeps "a=1" and becomes "h?a=1&state="
        // plus the new digits. The bound is <= so that a trailing '&' ends in one empty pair,
        // which is dropped; after the last pair `from` is size + 1 and the loop stops.
        while (from <= head.size()) {
            std::size_t amp = head.find('&', from);
            if (amp == std::string::npos)
                amp = head.size();
            const std::string pair = head.substr(from, amp - from);
            if (!pair.empty() && pair != "state" && pair.rfind("state=", 0) != 0)
                kept += (kept.empty() ? "" : "&") + pair;
            from = amp + 1;
        }
        head = head.substr(0, q + 1) + kept + (kept.empty() ? "" : "&");
    } else {
        head += '?';
    }
    return head + "state=" + state + tail;
}

void ThirdLoginViewController::openPage()
{
    landing_ = std::make_unique<LoopbackLanding>();
    std::string state;
    const std::string page = withState(loginURL, state);
    std::weak_ptr<ViewController> weak = weak_from_this();
    // Only the answer to the page opened here is taken: its state, once.
    auto ownLanding = [state](const std::string& url) {
        const auto query = parseUrl(url);
        const auto it = query.find("state");
        // An empty state matches nothing, so a landing without a value can't pass by being equal
        // to it.
        return !state.empty() && it != query.end() && platform::equalInConstantTime(it->second, state);
    };
    // The listener starts before the browser opens, so that even an immediate redirect finds it.
    // With an empty address neither is started.
    const bool listening =
        !page.empty() && landing_->start(
                             sdkConfig()->landingUrl, {kQQPath, kWeiboPath},
                             [weak](const std::string& url) {
                                 if (auto me = std::dynamic_pointer_cast<ThirdLoginViewController>(weak.lock()))
                                     me->webViewShouldStartLoad(url);
                             },
                             ownLanding);
    auto opener = platform::urlOpener();
    const bool shown = listening && opener && opener->open(page);
    // Never the address itself: it carries the state.
    sdkLog(shown ? "third-party sign-in page opened in the browser" : "third-party sign-in page could not be opened");
    if (shown)
        return;
    // Tells the two failures apart: listening but no browser, or no way to receive the answer.
    if (auto l = outlet<Label>("statusLabel"))
        l->text = listening ? tr("无法打开浏览器") : tr("无法接收授权结果");
    // Nothing brings the player back from a page never opened: the line
    // promising it goes, and the failure line stands alone.
    if (auto hint = outlet<Label>("hintLabel"))
        hint->hidden = true;
}

void ThirdLoginViewController::closeLanding()
{
    // Reached from backClick, doBack and viewDidDisappear, so one landing may be stopped more than
    // once. It is null when the screen never opened its page.
    if (landing_)
        landing_->stop();
}

void ThirdLoginViewController::backClick()
{
    closeLanding();
    // A landing already waiting in webViewShouldStartLoad's delay finds this set and delivers
    // nothing after the player has closed the screen.
    done_ = true;
    if (host())
        host()->dismiss(shared_from_this(), true, {});
}

void ThirdLoginViewController::webViewShouldStartLoad(const std::string& url)
{
    // doBack dismisses the screen, so a landing that comes before the presentation has completed
    // is held back for kEarlyDelayMs. The flag isn't looked at again after the wait.
    if (isShowComplate) {
        doBack(url);
        return;
    }
    std::weak_ptr<ViewController> weak = weak_from_this();
    dispatch()->afterOnMain(kEarlyDelayMs, [weak, url] {
        if (auto me = std::dynamic_pointer_cast<ThirdLoginViewController>(weak.lock()))
            me->doBack(url);
    });
}

void ThirdLoginViewController::doBack(const std::string& url)
{
    if (done_)
        return; // recognised once: nothing goes further
    // The listener's address once it had its port ("port 0" configured), else the configured one.
    const std::string base =
        landing_ && !landing_->base().empty() ? landing_->base() : sdkConfig()->landingUrl;
    // At most one of the two is true, and from here `qq` alone says which provider answered.
    const bool qq = isLandingUrl(url, base, kQQPath);
    const bool weibo = !qq && isLandingUrl(url, base, kWeiboPath);
    if (!qq && !weibo)
        return;
    done_ = true;
    closeLanding();
    const auto query = parseUrl(url);
    auto value = [&](const char* key) -> std::optional<std::string> {
        auto it = query.find(key);
        return it == query.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    // Absent and empty differ here: "code=" gives an empty string and goes on, a missing "code"
    // ends in the log line below. Weibo needs no state, so it gets an empty one in place of a
    // missing value.
    const std::optional<std::string> code = value("code");
    const std::optional<std::string> state = qq ? value("state") : std::optional<std::string>(std::string());
    // Copied into locals because `after` runs once the screen is dismissed and must not reach back
    // into it. The delegates stay weak and are skipped if they are gone by then.
    const std::int64_t type = actionType;
    auto login = thirdLoginDelegate;
    auto bind = thirdBindCodeGetDelegate;
    auto after = [qq, code, state, type, login, bind] {
        if (!code || !state) {
            sdkLog(qq ? "ThirdLoginViewController::doBack qqCode or qqState is nil "
                      : "ThirdLoginViewController::doBack sinaCodeis nil ");
            return;
        }
        // The provider and the action type have to agree: a QQ landing serves types 2 and 4, a
        // Weibo landing 1 and 3. A QQ landing on a screen opened with type 1 reaches neither
        // delegate.
        if (type == (qq ? 2 : 1)) {
            if (auto d = login.lock())
                d->thirdLoginSuccess(type, *state, *code);
        } else if (type == (qq ? 4 : 3)) {
            if (auto d = bind.lock())
                d->thirdBindCodeGetSuccess(type, *state, *code);
        }
    };
    if (host())
        host()->dismiss(shared_from_this(), qq, after);
    else
        dispatch()->toMain(after);
}

std::map<std::string, std::string> ThirdLoginViewController::parseUrl(const std::string& url)
{
    std::map<std::string, std::string> out;
    const std::size_t q = url.find('?');
    if (q == std::string::npos)
        return out;
    std::string rest = url.substr(q + 1);
    auto take = [&](const std::string& pair) {
        // Splits at the first '=', so "a=b=c" gives "b=c" for "a". An empty value is kept, an
        // empty key is not, and a repeated key keeps its last value.
        const std::size_t eq = pair.find('=');
        std::optional<std::string> value;
        if (eq != std::string::npos) {
            std::string decoded = UrlEncodeDecode::URLDecodedString(pair.substr(eq + 1));
            if (utf::isValidUtf8(decoded))
                value = std::move(decoded);
        }
        if (eq == std::string::npos || eq == 0 || !value) {
            sdkLog("ThirdLoginViewController parseUrl key or value is nil");
            return;
        }
        out[pair.substr(0, eq)] = *value;
    };
    std::size_t amp;
    while ((amp = rest.find('&')) != std::string::npos) {
        take(rest.substr(0, amp));
        rest = rest.substr(amp + 1);
    }
    // The last pair has no '&' behind it. An address ending in "?" arrives here as an empty pair
    // and is left out.
    take(rest);
    return out;
}

} // namespace sdk
