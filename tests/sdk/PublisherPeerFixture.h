// Ground for SDK tests against the test peer's publisher web API: the web
// API client pointed at the peer, waiting with a generous deadline while the
// main queue is pumped, requests sent straight through the client, the SMS
// codes the peer logs as sent, and a browser that follows the peer's
// authorisation page to the loopback landing; and, for tests of the whole
// game, the SDK's globals pointed at the peer's web API and middleware.
#pragma once

#include "net/PeerProcess.h"
#include "sdk/SdkScreenFixture.h"

#include "sdk/core/Dispatch.h"
#include "sdk/core/QuenrixPlatform.h"
#include "sdk/core/Screens.h"
#include "sdk/core/SdkConfig.h"
#include "sdk/core/VZUserData.h"
#include "sdk/core/myNetWork.h"
#include "sdk/login/LoginViewController.h"
#include "sdk/login/PermitViewController.h"
#include "sdk/login/ThirdLoginViewController.h"
#include "sdk/util/StringHashes.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace sdktest {

// A browser that follows redirects; the final page's body.
inline std::string browse(const std::string& url)
{
    std::string body;
    CURL* c = curl_easy_init();
    if (!c)
        return body;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, +[](char* p, size_t s, size_t n, void* out) {
        static_cast<std::string*>(out)->append(p, s * n);
        return s * n;
    });
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    curl_easy_perform(c);
    curl_easy_cleanup(c);
    return body;
}

class PublisherPeer : public SdkScreens {
protected:
    void connect()
    {
        ASSERT_TRUE(peer.ok());
        ASSERT_GT(peer.publisherPort(), 0);
        const std::string base = "http://127.0.0.1:" + std::to_string(peer.publisherPort()) + "/";
        config.appKey = "peer-app-key";
        config.apiUrls = {base, base, base};
        useNetwork(std::make_shared<sdk::CurlTransport>());
    }
    // Pumps the main queue until the condition holds (or a generous deadline).
    bool until(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            dispatch->runMain();
            peer.drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        dispatch->runMain();
        return done();
    }
    std::int64_t call(const nlohmann::json& fields)
    {
        std::int64_t code = -1;
        bool done = false;
        sdk::myNetWork::sharedManager().networkWithGetParam(
            fields,
            [&](const std::optional<nlohmann::json>&, std::int64_t c) {
                code = c;
                done = true;
            },
            [&](const sdk::NetError&) { done = true; });
        EXPECT_TRUE(until([&] { return done; })) << fields.dump();
        return code;
    }
    // The code the peer logs as sent for that purpose.
    std::string smsCode(const std::string& purpose)
    {
        auto sms = peer.waitFor(
            [&](const nlohmann::json& e) {
                return e.value("ev", "") == "publisher sms" && e.value("purpose", "") == purpose;
            },
            nettest::kWaitMs, [this] { dispatch->runMain(); });
        return sms ? sms->value("code", "") : std::string();
    }
    void registerNumber(const std::string& mobile, const std::string& password)
    {
        ASSERT_EQ(1, call({{"path", "api/v1/SendRegisterSMS.ashx"}, {"method", "27"}, {"bind", mobile}}));
        const std::string code = smsCode("register");
        ASSERT_FALSE(code.empty());
        ASSERT_EQ(1, call({{"path", "api/v1/Register.ashx"},
                           {"method", "2"},
                           {"accountname", mobile},
                           {"password", sdk::Extension::MD5(password)},
                           {"randomnum", code}}));
    }
    bool signedIn() const { return !login->codes.empty(); }
    // The page the screen opened, answered by a browser through the peer's redirect.
    void passThirdPartyPage()
    {
        ASSERT_TRUE(until([&] { return top<sdk::ThirdLoginViewController>() != nullptr && !opener->opened.empty(); }));
        auto page = top<sdk::ThirdLoginViewController>();
        ASSERT_TRUE(page->landingOpen());
        peer.command("publisher landing " + page->landingBase());
        peer.command("ping landing");
        ASSERT_TRUE(
            peer.waitFor([](const nlohmann::json& e) { return e.value("ev", "") == "pong"; }, nettest::kWaitMs));
        const std::string landed = browse(opener->opened.back());
        EXPECT_NE(std::string::npos, landed.find("请返回游戏")) << landed;
    }
    testpeer::PeerProcess peer{{"--publisher"}};
};

// A test on the publisher peer, its web API client connected before the test.
class PublisherPeerTest : public ::testing::Test, public PublisherPeer {
protected:
    void SetUp() override { connect(); }
};

// The game's SDK settings for the peer: its publisher web API and middleware,
// with the keys the peer checks.
inline sdk::SdkConfig peerSdkConfig(testpeer::PeerProcess& peer)
{
    sdk::SdkConfig c;
    c.appId = "10086";
    c.appKey = "peer-app-key";
    c.gameId = "7001";
    c.gameKey = "peer-game-key";
    const std::string api = "http://127.0.0.1:" + std::to_string(peer.publisherPort()) + "/";
    c.apiUrls = {api, api, api};
    c.middlewareUrl = "http://127.0.0.1:" + std::to_string(peer.middlewarePort());
    return c;
}

// Points the SDK's globals at the peer for one test: the main queue, the
// screen host, the settings and a web API client over curl, on a fresh
// account store and a signed-out platform. `clearSdkGlobals` puts them back.
inline void enterPeerSdk(std::shared_ptr<sdk::ManualDispatch> dispatch, std::shared_ptr<sdk::ScreenHost> host,
                         const sdk::SdkConfig& c)
{
    sdk::setDispatch(std::move(dispatch));
    sdk::setScreenHost(std::move(host));
    sdk::setSdkConfig(std::make_shared<const sdk::SdkConfig>(c));
    sdk::myNetWork::setSharedManager(std::make_shared<sdk::myNetWork>(c, std::make_shared<sdk::CurlTransport>()));
    sdk::VZUserData::resetShared();
    sdk::QuenrixPlatform::sharedUserData().reset();
    sdk::VZGlobalData::sharedGlobaDataInstance().userState = 0;
}

} // namespace sdktest
