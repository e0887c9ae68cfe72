// `ThirdLoginViewController`: the QQ or Weibo authorisation page. On this
// system the page opens in the user's browser, and while this screen is up
// the client listens on the loopback landing address (LoopbackLanding); when
// the provider sends the browser to a landing page carrying the state of the
// page opened here, its code (and for QQ its state) go to the delegate after
// the screen has closed itself. A landing with any other state, or none, is
// refused and the listener waits on. Action
// types: 1 Weibo login, 2 QQ login, 3 Weibo binding, 4 QQ binding.
// Main thread only.
#pragma once

#include "sdk/core/Screens.h"
#include "sdk/login/LoopbackLanding.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace sdk {

class QXThirdLoginDelegate {
public:
    virtual void thirdLoginSuccess(std::int64_t actionType, const std::string& state, const std::string& code) = 0;
    virtual void thirdLoginError() = 0;
    virtual ~QXThirdLoginDelegate() = default;
};

class QXThirdBindCodeGetDelegate {
public:
    virtual void thirdBindCodeGetSuccess(std::int64_t actionType, const std::string& state, const std::string& code) = 0;
    virtual ~QXThirdBindCodeGetDelegate() = default;
};

class ThirdLoginViewController : public ViewController {
public:
    static constexpr const char* kQQPath = "/pages/ThirdParty/qq.html";
    static constexpr const char* kWeiboPath = "/pages/ThirdParty/weibo.html";
    // Before the presentation has completed, an address is looked at this much later.
    static constexpr int kEarlyDelayMs = 500;

    ~ThirdLoginViewController() override;

    // Asks the web API for the provider's page ("ThirdLogin" with the web
    // API's type: "1" Weibo, "2" QQ; with the waiting indicator) and hands
    // its decoded address on. A refused request, or an address that does not
    // decode, ends silently.
    static void requestPage(const std::string& type, std::function<void(const std::string& url)> onPage);
    // Makes the page for the address and action type, tells it its delegates
    // and presents it on the host; it knows it is shown once the presentation
    // has completed. Null when the scene is missing.
    static std::shared_ptr<ThirdLoginViewController> present(I_ScreenHost& host, const std::string& url,
                                                             std::int64_t actionType,
                                                             std::weak_ptr<QXThirdLoginDelegate> login,
                                                             std::weak_ptr<QXThirdBindCodeGetDelegate> bind);

    std::weak_ptr<QXThirdLoginDelegate> thirdLoginDelegate;
    std::weak_ptr<QXThirdBindCodeGetDelegate> thirdBindCodeGetDelegate;
    std::string loginURL;
    std::int64_t actionType = 0;
    bool isShowComplate = false;

    void viewDidLoad() override;
    // The first appearance opens the page: the landing listener, then the browser.
    void viewWillAppear() override;
    void viewDidDisappear() override;
    void createNaviGationBar();
    void backClick();
    // An address the browser reached (the landing listener's report).
    void webViewShouldStartLoad(const std::string& url);
    // Landing-page detection.
    void doBack(const std::string& url);
    // The query of the address as key -> decoded value; an address without
    // "?" gives nothing, a pair without "=" or whose value does not decode
    // is left out.
    static std::map<std::string, std::string> parseUrl(const std::string& url);
    // The page's address with a state its landing must carry: the one it has
    // (not empty), else a new random one added to its query. `state` is set
    // to it; an empty address when no random state can be had.
    static std::string withState(const std::string& url, std::string& state);

    // Where the landing listener listens ("http://127.0.0.1:PORT"), once open.
    std::string landingBase() const { return landing_ ? landing_->base() : std::string(); }
    bool landingOpen() const { return landing_ && landing_->listening(); }

private:
    void openPage();
    void closeLanding();
    bool opened_ = false;
    bool done_ = false;
    std::unique_ptr<LoopbackLanding> landing_;
};

} // namespace sdk
