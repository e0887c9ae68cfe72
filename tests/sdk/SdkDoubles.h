// Doubles for the SDK's tests: a transport answering from a script through
// the main queue, a browser opener that records, delegates that record, and
// a fixture with a fresh data folder, a headless host, a manual clock and the
// shared web API client on the scripted transport.
#pragma once

#include "platform/UrlOpener.h"
#include "sdk/core/Dispatch.h"
#include "sdk/core/QuenrixPlatform.h"
#include "sdk/core/Screens.h"
#include "sdk/core/SdkConfig.h"
#include "sdk/core/SdkLog.h"
#include "sdk/core/VZUserData.h"
#include "sdk/core/myNetWork.h"
#include "sdk/pay/QXIAPHelper.h"
#include "sdk/pay/StoreKit.h"
#include "support/ScopedDataDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sdktest {

class ScriptedTransport : public sdk::I_HttpTransport {
public:
    explicit ScriptedTransport(std::shared_ptr<sdk::ManualDispatch> d) : d_(std::move(d)) {}
    void send(sdk::HttpRequest req, std::function<void(sdk::HttpReply)> done) override
    {
        sent.push_back(req);
        sdk::HttpReply r;
        if (!replies.empty()) {
            r = replies.front();
            replies.pop_front();
        } else {
            r.errorCode = sdk::kHttpCannotConnect;
        }
        d_->toMain([done, r] { done(r); });
    }
    void reply(const nlohmann::json& body)
    {
        sdk::HttpReply r;
        r.ok = true;
        r.status = 200;
        r.body = body.dump();
        replies.push_back(r);
    }
    // A failed transfer on each of the three base URLs: the request fails.
    void fail()
    {
        sdk::HttpReply r;
        r.errorCode = sdk::kHttpCannotConnect;
        for (int i = 0; i < 3; ++i)
            replies.push_back(r);
    }
    // The request fields of a sent GET ("data" of its query, unescaped).
    static nlohmann::json fieldsOf(const sdk::HttpRequest& req);
    std::vector<nlohmann::json> sentFields() const
    {
        std::vector<nlohmann::json> out;
        for (const auto& r : sent)
            out.push_back(fieldsOf(r));
        return out;
    }
    std::vector<sdk::HttpRequest> sent;
    std::deque<sdk::HttpReply> replies;

private:
    std::shared_ptr<sdk::ManualDispatch> d_;
};

inline nlohmann::json ScriptedTransport::fieldsOf(const sdk::HttpRequest& req)
{
    std::string query = req.post ? req.body : req.url.substr(req.url.find('?') + 1);
    std::size_t at = query.find("data=");
    if (at == std::string::npos)
        return nullptr;
    std::string data = query.substr(at + 5);
    data = data.substr(0, data.find('&'));
    std::string out;
    for (std::size_t i = 0; i < data.size(); ++i) {
        if (data[i] == '%' && i + 2 < data.size()) {
            out += static_cast<char>(std::stoi(data.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += data[i] == '+' ? ' ' : data[i];
        }
    }
    return nlohmann::json::parse(out, nullptr, false);
}

// The browser opener of SDK tests (one class for every fixture): records
// what it would open; `works` false plays a browser that does not start.
class RecordingOpener : public platform::I_UrlOpener {
public:
    bool canOpen(const std::string& url) override { return platform::isOpenableUrl(url); }
    bool open(const std::string& url) override
    {
        if (!canOpen(url))
            return false;
        opened.push_back(url);
        if (onOpen)
            onOpen(url);
        return works;
    }
    bool openFile(const std::string& path) override
    {
        if (!platform::isOpenableFile(path))
            return false;
        openedFiles.push_back(path);
        return works;
    }
    std::vector<std::string> opened;
    std::vector<std::string> openedFiles;
    bool works = true;
    std::function<void(const std::string&)> onOpen;
};

struct Call {
    std::int64_t code;
    sdk::ResultDict result;
};

class RecordingDelegates : public sdk::QuenrixPlatformInitDelegate,
                           public sdk::QuenrixPlatformLoginDelegate,
                           public sdk::QuenrixPlatformPayDelegate,
                           public sdk::QuenrixPlatformCutDelegate {
public:
    void quenrixInitCallBack(std::int64_t c, const sdk::ResultDict& r) override { init.push_back({c, r}); }
    void quenrixLoginCallBack(std::int64_t c, const sdk::ResultDict& r) override
    {
        login.push_back({c, r});
        if (onLogin)
            onLogin(c, r);
    }
    void quenrixPayCallBack(std::int64_t c, const sdk::ResultDict& r) override { pay.push_back({c, r}); }
    void quenrixCutCallBack(std::int64_t c, const sdk::ResultDict& r) override { cut.push_back({c, r}); }
    std::vector<Call> init, login, pay, cut;
    std::function<void(std::int64_t, const sdk::ResultDict&)> onLogin;
};

// Puts the SDK's process-wide state back as a process starts: no main queue,
// screen host, settings or web API client; a signed-out platform and a fresh
// account store.
inline void clearSdkGlobals()
{
    sdk::QuenrixPlatform::sharedUserData().reset();
    sdk::VZGlobalData::sharedGlobaDataInstance() = sdk::VZGlobalData();
    sdk::myNetWork::setSharedManager(nullptr);
    sdk::setSdkConfig(nullptr);
    sdk::setScreenHost(nullptr);
    sdk::setDispatch(nullptr);
    sdk::VZUserData::resetShared();
    // The store's queue keeps the path of the data folder it was first asked
    // in, and the purchase helper watches the queue of its day.
    sdk::QXIAPHelper::resetShared();
    sdk::storekit::SKPaymentQueue::setDefaultQueue(nullptr);
}

// A fresh SDK for each test: data folder, stored accounts, configuration,
// manual clock, headless host, browser double, facade with recording delegates.
class SdkFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        sdk::VZUserData::resetShared();
        sdk::QuenrixPlatform::sharedUserData().reset();
        sdk::VZGlobalData::sharedGlobaDataInstance() = sdk::VZGlobalData();
        sdk::setDispatch(dispatch);
        sdk::setScreenHost(host);
        platform::setUrlOpener(opener);
        sdk::setSdkLogSink([this](const std::string& l) { log.push_back(l); });
        useConfig(config());
        auto& p = sdk::QuenrixPlatform::sharedUserData();
        p.setQuenrixInitDelegate(delegates);
        p.setQuenrixLoginDelegate(delegates);
        p.setQuenrixPayDelegate(delegates);
        p.setQuenrixCutDelegate(delegates);
    }
    void TearDown() override
    {
        sdk::setSdkLogSink(nullptr);
        platform::setUrlOpener(nullptr);
        clearSdkGlobals();
    }
    virtual sdk::SdkConfig config() const
    {
        sdk::SdkConfig c;
        c.appId = "10086";
        c.appKey = "k3y";
        c.apiUrls = {"https://a.example/", "https://b.example/", "https://c.example/"};
        c.serviceUrl = "https://service.example/help";
        c.servicePhone = "400-123-4567";
        c.registerUrl = "https://account.example/register?from=sdk";
        return c;
    }
    void useConfig(const sdk::SdkConfig& c)
    {
        sdk::setSdkConfig(std::make_shared<sdk::SdkConfig>(c));
        sdk::myNetWork::setSharedManager(std::make_shared<sdk::myNetWork>(c, transport));
    }
    void pump() { dispatch->runMain(); }
    // Stores a signed-in account as the current one.
    void storeAccount(const std::string& name, const std::string& token, std::int64_t msg = 61)
    {
        nlohmann::json r = {{"code", 1}, {"accountid", "7"}, {"realaccountname", name}, {"token", token},
                            {"isbind", 0}};
        sdk::VZLogInfo l;
        l.parse(&r);
        l.isMsg = msg;
        sdk::VZUserData::sharedUserData().saveUserDataAccountName(l);
        sdk::VZUserData::sharedUserData().upDateUserIsMsgByAccountName(name, msg);
    }

    testsupport::ScopedDataDir dirs;
    std::shared_ptr<sdk::ManualDispatch> dispatch = std::make_shared<sdk::ManualDispatch>();
    std::shared_ptr<sdk::HeadlessScreenHost> host = std::make_shared<sdk::HeadlessScreenHost>(dispatch);
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(dispatch);
    std::shared_ptr<RecordingOpener> opener = std::make_shared<RecordingOpener>();
    std::shared_ptr<RecordingDelegates> delegates = std::make_shared<RecordingDelegates>();
    std::vector<std::string> log;
};

} // namespace sdktest
