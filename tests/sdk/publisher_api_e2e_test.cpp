// The web API client over libcurl against the test peer's publisher API,
// which checks every signature: sign-ups by SMS code, logins, token checks,
// balances and a purchase, and the refusal of a wrongly signed request.
#include "net/PeerProcess.h"
#include "sdk/core/Dispatch.h"
#include "sdk/core/SdkLog.h"
#include "sdk/core/myNetWork.h"
#include "sdk/util/StringHashes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace sdk;

namespace {

// Starts with a code of -1, which no test here expects, so a call that failed or timed out cannot
// pass for an answered one.
struct Result {
    bool done = false, failed = false;
    std::optional<nlohmann::json> reply;
    std::int64_t code = -1;
};

// Runs the client against a live peer process on the local machine. Replies reach the callbacks
// through a manually driven main queue, so a test sees a result only while it pumps that queue.
class PublisherApiE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        setDispatch(dispatch);
        // The sink captures this fixture, so it must be removed in TearDown before the log it
        // writes to is destroyed.
        setSdkLogSink([this](const std::string& l) { log.push_back(l); });
        ASSERT_TRUE(peer.ok());
        ASSERT_GT(peer.publisherPort(), 0);
    }
    void TearDown() override
    {
        setSdkLogSink(nullptr);
        setDispatch(nullptr);
    }
    // The default key is the one the peer accepts; passing another yields requests whose signature
    // it refuses.
    SdkConfig config(const std::string& key = "peer-app-key") const
    {
        SdkConfig c;
        c.appId = "10086";
        c.appKey = key;
        const std::string base = "http://127.0.0.1:" + std::to_string(peer.publisherPort()) + "/";
        // The same address fills all three places, so a test can spoil one entry and still leave a
        // working one behind it.
        c.apiUrls = {base, base, base};
        return c;
    }
    void pump() { dispatch->runMain(); }
    // Sends by GET (or POST) and waits for the reply on the main queue.
    Result call(myNetWork& net, const nlohmann::json& fields, bool post = false)
    {
        Result r;
        auto finish = [&r](const std::optional<nlohmann::json>& reply, std::int64_t code) {
            r.done = true;
            r.reply = reply;
            r.code = code;
        };
        // A network failure also counts as done, which ends the wait at once instead of after
        // twenty seconds.
        auto failure = [&r](const NetError&) { r.done = r.failed = true; };
        if (post)
            net.networkWithPostParam(fields, finish, failure);
        else
            net.networkWithGetParam(fields, finish, failure);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!r.done && std::chrono::steady_clock::now() < deadline) {
            // Nothing else runs the manual queue, so without this the callbacks would never fire
            // and the loop would run to its deadline. The short sleep keeps it from spinning.
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(r.done) << fields.dump();
        return r;
    }
    std::shared_ptr<ManualDispatch> dispatch = std::make_shared<ManualDispatch>();
    // gtest builds a new fixture for each test, so each test starts a peer of its own.
    testpeer::PeerProcess peer{{"--publisher"}};
    std::vector<std::string> log;
};

} // namespace

TEST_F(PublisherApiE2E, ASignUpBySmsCodeLogsInAndSpendsTheBalance)
{
    myNetWork net(config(), std::make_shared<CurlTransport>());
    EXPECT_EQ(1, call(net, {{"path", "api/v1/Initialize.ashx"}, {"method", "1"}, {"appversion", "1.0"}, {"app", "1"}}).code);

    const std::string mobile = "13812345678";
    EXPECT_EQ(1, call(net, {{"path", "api/v1/SendRegisterSMS.ashx"}, {"method", "27"}, {"bind", mobile}}).code);
    auto sms = peer.waitEvent("publisher sms", nettest::kWaitMs);
    ASSERT_TRUE(sms);
    // The code is read from the event the peer reports, which stands for the message on the user's
    // phone.
    const std::string code = (*sms)["code"];
    EXPECT_EQ(6u, code.size());

    // The caller hashes the password itself; the same digest has to go into the registration and
    // the later login.
    const std::string pwd = encrypto::md5("secret1");
    Result reg = call(net, {{"path", "api/v1/Register.ashx"}, {"method", "2"}, {"accountname", mobile},
                            {"password", pwd}, {"randomnum", code}},
                      true);
    // Has to be an assertion that stops the test, because the next line reads the reply.
    ASSERT_EQ(1, reg.code);
    const std::string token = (*reg.reply)["token"];

    // A number registers once ("手机号已注册").
    EXPECT_EQ(8, call(net, {{"path", "api/v1/Register.ashx"}, {"method", "2"}, {"accountname", mobile},
                             {"password", pwd}, {"randomnum", code}})
                      .code);
    EXPECT_EQ(6, call(net, {{"path", "api/v1/Login.ashx"}, {"method", "3"}, {"accountname", mobile},
                             {"password", encrypto::md5("wrong")}, {"mobile", "desk"}},
                       true)
                      .code);
    // The login before this one used a wrong password and got 6, so that refusal did not lock the
    // account.
    Result login = call(net, {{"path", "api/v1/Login.ashx"}, {"method", "3"}, {"accountname", mobile},
                              {"password", pwd}, {"mobile", "desk"}},
                        true);
    EXPECT_EQ(1, login.code);
    EXPECT_EQ(mobile, (*login.reply)["realaccountname"]);

    // This is the registration's token, still accepted after the login above.
    EXPECT_EQ(1, call(net, {{"path", "api/v1/VerifyToken.ashx"}, {"method", "31"}, {"token", token}, {"mobile", "d"}}).code);
    EXPECT_EQ(5, call(net, {{"path", "api/v1/VerifyToken.ashx"}, {"method", "31"}, {"token", "nope"}, {"mobile", "d"}}).code);

    Result coins = call(net, {{"path", "api/v1/GetUserCoins.ashx"}, {"method", "24"}, {"token", token}});
    EXPECT_EQ(1000, (*coins.reply)["coin"]);
    Result order = call(net, {{"path", "api/v1/CreateOrder.ashx"}, {"method", "20"}, {"token", token}});
    ASSERT_EQ(1, order.code);
    // The order number from the previous reply ties the purchase to that order. The balance falls
    // from 1000 to 400, so gem60 costs 600 here.
    EXPECT_EQ(1, call(net, {{"path", "api/v1/Buy.ashx"}, {"method", "22"}, {"token", token}, {"productid", "gem60"},
                            {"order", (*order.reply)["order"]}, {"self", ""}})
                     .code);
    coins = call(net, {{"path", "api/v1/GetUserCoins.ashx"}, {"method", "24"}, {"token", token}});
    EXPECT_EQ(400, (*coins.reply)["coin"]);

    // Nothing logged carries the token, the password digest or the code.
    for (const auto& line : log) {
        // The token, digest and code were produced during this test, so the search is for the
        // values actually sent.
        EXPECT_EQ(std::string::npos, line.find(token)) << line;
        EXPECT_EQ(std::string::npos, line.find(pwd)) << line;
        EXPECT_EQ(std::string::npos, line.find(code)) << line;
    }
}

TEST_F(PublisherApiE2E, QuickLoginKeepsTheDeviceAccountAndABadSignIsRefused)
{
    myNetWork net(config(), std::make_shared<CurlTransport>());
    const nlohmann::json quick = {{"path", "api/v1/QuickLogin.ashx"}, {"method", "30"}, {"deviceid", "dev-1"},
                                  {"newdeviceid", "dev-1"}, {"mobile", "desk"}};
    Result a = call(net, quick);
    Result b = call(net, quick);
    ASSERT_EQ(1, a.code);
    // The same device id leads to the same account, while each login hands out a new token.
    EXPECT_EQ((*a.reply)["accountid"], (*b.reply)["accountid"]);
    EXPECT_NE((*a.reply)["token"], (*b.reply)["token"]);

    // Only the key differs from the client above and the fields are the same, so code 3 can come
    // only from the signature. It is tried by GET and by POST.
    myNetWork forged(config("other-key"), std::make_shared<CurlTransport>());
    Result refused = call(forged, quick);
    EXPECT_EQ(3, refused.code);
    EXPECT_EQ("签名错误", myNetWork::codeText(refused.code));
    EXPECT_EQ(3, call(forged, quick, true).code);
}

TEST_F(PublisherApiE2E, ADeadBaseUrlIsPassedForTheNextOne)
{
    SdkConfig c = config();
    // Port 1: nothing listens there.
    c.apiUrls[0] = "http://127.0.0.1:1/";
    myNetWork net(c, std::make_shared<CurlTransport>());
    EXPECT_EQ(1, call(net, {{"path", "api/v1/AppWebSite.ashx"}, {"method", "34"}, {"type", "1"}}).code);
    // Index 1 is the second address: the client moved past the dead entry 0 and keeps the position
    // of the one that answered.
    EXPECT_EQ(1, net.indexHostUrl());
}
