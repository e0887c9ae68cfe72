// Shared ground for the sign-in screen tests: a fresh account store, the
// headless host on a hand-moved clock, a web API whose replies are scripted
// per path, a browser opener that only records, and a login delegate that
// notes what it hears and whether anything was still shown then.
#pragma once

#include "sdk/SdkDoubles.h"

#include "platform/UrlOpener.h"
#include "sdk/core/Dispatch.h"
#include "sdk/core/QuenrixPlatform.h"
#include "sdk/core/Screens.h"
#include "sdk/core/SdkConfig.h"
#include "sdk/core/SdkLog.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/core/VZUserData.h"
#include "sdk/core/myNetWork.h"
#include "sdk/login/BGViewController.h"
#include "sdk/login/IDCardVerifyModel.h"
#include "sdk/login/LoginViewController.h"
#include "sdk/login/PermitViewController.h"
#include "support/ScopedDataDir.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace sdktest {

// Answers each request with the next reply scripted for its path (a failed
// transfer when there is none), through the main queue.
class PathTransport : public sdk::I_HttpTransport {
public:
    explicit PathTransport(std::shared_ptr<sdk::ManualDispatch> d) : d_(std::move(d)) {}
    void send(sdk::HttpRequest req, std::function<void(sdk::HttpReply)> done) override
    {
        const std::string path = pathOf(req.url);
        sent.push_back({path, fieldsOf(req.url)});
        sdk::HttpReply r;
        auto& q = replies[path];
        if (!q.empty()) {
            r.ok = true;
            r.status = 200;
            r.body = q.front();
            q.pop_front();
        } else {
            r.errorCode = sdk::kHttpCannotConnect;
        }
        d_->toMain([done, r] { done(r); });
    }
    void reply(const std::string& path, const nlohmann::json& body) { replies[path].push_back(body.dump()); }
    // A sign-in's reply on the path, then the message check's that follows it: no new message.
    void replySignIn(const std::string& path, const nlohmann::json& body)
    {
        reply(path, body);
        reply("api/v1/GetHasMsg.ashx", {{"code", 1}, {"hasmsg", 0}});
    }
    // The signed fields of the requests to a path, oldest first.
    std::vector<nlohmann::json> sentTo(const std::string& path) const
    {
        std::vector<nlohmann::json> out;
        for (const auto& s : sent)
            if (s.first == path)
                out.push_back(s.second);
        return out;
    }
    static std::string pathOf(const std::string& url)
    {
        const std::size_t a = url.find("api/v1/");
        const std::size_t q = url.find('?');
        return a == std::string::npos ? url : url.substr(a, q == std::string::npos ? std::string::npos : q - a);
    }
    static nlohmann::json fieldsOf(const std::string& url)
    {
        const std::size_t d = url.find("data=");
        if (d == std::string::npos)
            return nlohmann::json();
        const std::size_t end = url.find('&', d);
        const std::string data = url.substr(d + 5, end == std::string::npos ? std::string::npos : end - d - 5);
        return nlohmann::json::parse(sdk::UrlEncodeDecode::URLDecodedString(data), nullptr, false);
    }

    std::vector<std::pair<std::string, nlohmann::json>> sent;
    std::map<std::string, std::deque<std::string>> replies;

private:
    std::shared_ptr<sdk::ManualDispatch> d_;
};

struct LoginRecorder : sdk::QuenrixPlatformLoginDelegate {
    void quenrixLoginCallBack(std::int64_t code, const sdk::ResultDict& result) override
    {
        codes.push_back(code);
        results.push_back(result ? *result : nlohmann::json());
        auto h = sdk::screenHost();
        shownAtCall.push_back(h && !h->stacks().empty());
    }
    std::vector<std::int64_t> codes;
    std::vector<nlohmann::json> results;
    std::vector<bool> shownAtCall;
};

// The web API's account sign-in and its token check.
constexpr const char* kLogin = "api/v1/Login.ashx";
constexpr const char* kVerify = "api/v1/VerifyToken.ashx";

inline nlohmann::json loginReply(const std::string& name, const std::string& id, int isIdVerify = 0)
{
    return {{"code", 1},       {"message", "ok"},  {"accountid", id},        {"realaccountname", name},
            {"token", "tok-" + id}, {"isbind", 0}, {"mobile", ""},           {"email", ""},
            {"usertype", 0},   {"isbindemail", 0}, {"isidverify", isIdVerify}};
}

// The ground every sign-in screen test stands on; `config` may be changed
// before `useNetwork`.
class SdkScreens {
public:
    SdkScreens()
    {
        sdk::VZUserData::resetShared();
        sdk::setDispatch(dispatch);
        sdk::setScreenHost(host);
        sdk::setSdkLogSink([this](const std::string& l) { log.push_back(l); });
        platform::setUrlOpener(opener);
        config.appId = "10086";
        config.appKey = "k3y";
        config.apiUrls = {"https://a.example/", "https://b.example/", "https://c.example/"};
        config.apiTestUrl = "https://test.example/";
        config.landingUrl = "http://127.0.0.1:0/";
        config.accountUrl = "https://account.example/";
        useNetwork(transport);
        sdk::QuenrixPlatform::sharedUserData().reset();
        sdk::QuenrixPlatform::sharedUserData().setQuenrixLoginDelegate(login);
        sdk::IDCardVerifyModel::sharedInstance().reset();
        sdk::VZGlobalData::sharedGlobaDataInstance().userState = 0;
        sdk::BGViewController::deviceTraits() = {};
    }
    ~SdkScreens()
    {
        sdk::myNetWork::setSharedManager(nullptr);
        sdk::setSdkConfig(nullptr);
        platform::setUrlOpener(nullptr);
        sdk::setSdkLogSink(nullptr);
        sdk::setScreenHost(nullptr);
        sdk::setDispatch(nullptr);
        sdk::QuenrixPlatform::sharedUserData().reset();
        sdk::IDCardVerifyModel::sharedInstance().reset();
        sdk::VZUserData::resetShared();
    }
    void useNetwork(std::shared_ptr<sdk::I_HttpTransport> t)
    {
        sdk::setSdkConfig(std::make_shared<sdk::SdkConfig>(config));
        sdk::myNetWork::setSharedManager(std::make_shared<sdk::myNetWork>(config, std::move(t)));
    }
    // The container presented as the facade presents it (on the headless
    // host, or on the one given).
    std::shared_ptr<sdk::BGViewController> presentContainer(bool isNewLogin = true)
    {
        return presentContainerOn(*host, isNewLogin);
    }
    std::shared_ptr<sdk::BGViewController> presentContainerOn(sdk::ScreenHost& on, bool isNewLogin)
    {
        auto bg = std::dynamic_pointer_cast<sdk::BGViewController>(
            sdk::StoryboardFactory::instantiate("DODEV", "BGViewController"));
        if (!bg)
            return nullptr;
        bg->isNewLogin = isNewLogin;
        on.present(bg, true, {});
        dispatch->runMain();
        return bg;
    }
    // The container, then the account screen through the quick-login screen's button.
    std::shared_ptr<sdk::PermitViewController> openAccountScreen()
    {
        presentContainer();
        press(top<sdk::LoginViewController>(), "muvPermitbutton");
        return top<sdk::PermitViewController>();
    }
    template <class T> std::shared_ptr<T> top() const { return std::dynamic_pointer_cast<T>(host->topScreen()); }
    void press(const sdk::ViewControllerPtr& vc, const std::string& button)
    {
        auto b = vc ? vc->outlet<sdk::Button>(button) : nullptr;
        if (b)
            b->touchUpInside();
        dispatch->runMain();
    }
    std::string currentAccountName() const
    {
        return sdk::VZUserData::sharedUserData().getUserDataForStringKey("vz_accountname");
    }
    bool historyHas(const std::string& entry) const
    {
        const auto& h = host->history();
        return std::find(h.begin(), h.end(), entry) != h.end();
    }
    // The message of the alert on top, "" when none is shown.
    std::string lastAlert() const { return host->alerts().empty() ? std::string() : host->alerts().back().message; }
    // Pumps the main queue until the condition holds or a generous deadline
    // passes (replies of a real transport arrive from its own threads).
    bool pumpUntil(const std::function<bool()>& done, int seconds = 60)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            dispatch->runMain();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        dispatch->runMain();
        return done();
    }
    bool logMentions(const std::string& text) const
    {
        for (const auto& l : log)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }

    testsupport::ScopedDataDir dirs;
    sdk::SdkConfig config;
    std::shared_ptr<sdk::ManualDispatch> dispatch = std::make_shared<sdk::ManualDispatch>();
    std::shared_ptr<sdk::HeadlessScreenHost> host = std::make_shared<sdk::HeadlessScreenHost>(dispatch);
    std::shared_ptr<PathTransport> transport = std::make_shared<PathTransport>(dispatch);
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    std::shared_ptr<LoginRecorder> login = std::make_shared<LoginRecorder>();
    std::vector<std::string> log;
};

} // namespace sdktest
