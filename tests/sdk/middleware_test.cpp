// The bridge's middleware requests: the login verification and its session
// text, the pay order, the loading overlay, with a transport that answers by
// hand; then both against the test peer's middleware, which checks the signs.
#include "net/PeerProcess.h"
#include "sdk/bridge/BasePlatformSDK.h"
#include "sdk/core/Dispatch.h"
#include "sdk/core/Screens.h"
#include "sdk/core/SdkConfig.h"
#include "sdk/core/SdkLog.h"
#include "sdk/core/myNetWork.h"
#include "sdk/util/StringHashes.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

using namespace sdk;

namespace {

// Drives the bridge's login verification and pay order requests and checks the URLs, the signs and
// the state each reply leaves behind. Four tests use a transport that holds each callback until
// the test answers it, so the time between request and reply can be examined. The fixture installs
// config, dispatch, screen host and log sink as SDK-wide state before it makes the bridge, and
// removes them after the bridge is gone. The last fixture reuses that setup against a peer
// process, where a test has to pump the main queue until a reply has taken effect.
class HandTransport : public I_HttpTransport {
public:
    void send(sdk::HttpRequest request, std::function<void(HttpReply)> done) override
    {
        urls.push_back(request.url);
        pending.push_back(std::move(done));
    }
    // Answers the oldest request.
    void answer(bool ok, const std::string& body, long status = 200)
    {
        // A failed ASSERT leaves only this helper, not the test; it keeps front() off an empty
        // vector.
        ASSERT_FALSE(pending.empty());
        HttpReply r;
        // answer(true, body, 500) gives ok false, status 500, kHttpBadStatus and the body kept;
        // answer(false, ...) gives status 0, kHttpCannotConnect and no body.
        r.ok = ok && status >= 200 && status < 300;
        r.status = ok ? status : 0;
        r.errorCode = ok ? (r.ok ? 0 : kHttpBadStatus) : kHttpCannotConnect;
        r.body = ok ? body : "";
        // Taken out of the list before it runs, because a callback that sends another request
        // would push into the same vector.
        auto done = std::move(pending.front());
        pending.erase(pending.begin());
        done(r);
    }
    // Grows for the whole test, so urls[0] stays the first request; pending shrinks with each
    // answer.
    std::vector<std::string> urls;
    std::vector<std::function<void(HttpReply)>> pending;
};

class Bridge : public BasePlatformSDK {
public:
    void _doPay() override
    {
        // Copied into text during the call, because the payment's fields are cleared afterwards.
        // "-" marks an absent field, which an empty one would not show.
        paid.push_back(order + "|" + productId.value_or("-") + "|" + roleId.value_or("-"));
    }
    void _payOrderFailed() override { ++orderFailures; }
    std::vector<std::string> paid;
    int orderFailures = 0;
};

// The two pay counters differ: an empty order followed by a transport failure gives one payFails
// here but two orderFailures in the bridge.
class Listener : public IResultListener {
public:
    void onLoginFail() override { ++fails; }
    void onPayFail(const std::string&) override { ++payFails; }
    int fails = 0, payFails = 0;
};

class MiddlewareTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto c = std::make_shared<SdkConfig>();
        c->appId = "10086";
        c->gameId = "7001";
        c->gameKey = "peer-game-key";
        // Virtual, and called from SetUp rather than a constructor, so a derived fixture's address
        // is the one used.
        c->middlewareUrl = middlewareBase();
        setSdkConfig(c);
        setDispatch(dispatch);
        setScreenHost(host);
        // The sink captures this fixture, so TearDown has to remove it before the log vector dies.
        setSdkLogSink([this](const std::string& l) { log.push_back(l); });
        bridge = std::make_unique<Bridge>();
        bridge->setTransport(transport);
        bridge->listener = listener;
    }
    void TearDown() override
    {
        // The bridge goes first, while the config, dispatch and host it worked with are still
        // installed.
        bridge.reset();
        setSdkLogSink(nullptr);
        setScreenHost(nullptr);
        setDispatch(nullptr);
        setSdkConfig(nullptr);
    }
    virtual std::string middlewareBase() const { return "https://middleware.example/"; }
    // The value of `key` in the query of `url`.
    static std::string queryValue(const std::string& url, const std::string& key)
    {
        // Without a '?' find gives npos, and npos + 1 wraps to 0, so the whole text is searched.
        const std::string q = url.substr(url.find('?') + 1);
        std::size_t at = 0;
        // The last pair ends at q.size(), which moves at to size + 1 and ends the loop; at == size
        // is still a valid start for substr.
        while (at <= q.size()) {
            const std::size_t end = std::min(q.find('&', at), q.size());
            const std::string pair = q.substr(at, end - at);
            // The '=' is part of the comparison, so "extra" does not match "extra2=". The value
            // comes back still percent-escaped.
            if (pair.compare(0, key.size() + 1, key + "=") == 0)
                return pair.substr(key.size() + 1);
            at = end + 1;
        }
        // Tells a missing key from an empty one: "name=" returns "".
        return "<absent>";
    }
    // Looks for each secret as a substring, so an empty secret would match any line and fail.
    void expectNoSecretLogged(const std::vector<std::string>& secrets) const
    {
        for (const auto& line : log)
            for (const auto& s : secrets)
                EXPECT_EQ(std::string::npos, line.find(s)) << line;
    }

    // Declared before host, whose initializer takes it; members are initialized in declaration
    // order.
    std::shared_ptr<ManualDispatch> dispatch = std::make_shared<ManualDispatch>();
    std::shared_ptr<HeadlessScreenHost> host = std::make_shared<HeadlessScreenHost>(dispatch);
    std::shared_ptr<HandTransport> transport = std::make_shared<HandTransport>();
    std::shared_ptr<Listener> listener = std::make_shared<Listener>();
    std::unique_ptr<Bridge> bridge;
    std::vector<std::string> log;
};

} // namespace

TEST_F(MiddlewareTest, AVerificationSignsItsPartsAndMakesTheSessionFromTheReply)
{
    int connected = 0;
    bridge->onConect = [&connected] { ++connected; };
    // The '+' and '/' make the escaping visible: the token must leave as tok%2Ben%2F1.
    bridge->_doLoginVerify("1001", "tok+en/1");
    ASSERT_EQ(1u, transport->urls.size());
    const std::string url = transport->urls[0];
    EXPECT_EQ(0u, url.find("https://middleware.example/login?channel=quenrix&appid=10086&gameid=7001&uid=1001"
                           "&name=&sessionid=tok%2Ben%2F1&extra=&extra2=&sign="))
        << url;
    // The sign is the MD5 of channel, appid, gameid, uid and game key joined without separators:
    // quenrix, 10086, 7001, 1001, peer-game-key.
    EXPECT_EQ(encrypto::md5("quenrix100867001" "1001" "peer-game-key"), queryValue(url, "sign"));
    EXPECT_EQ(1u, host->visibleOverlays().size()) << "the loading overlay while the middleware answers";

    transport->answer(true, R"({"code":1,"platformid":"p1001","logintime":"1700000000","sign":"abc123"})");
    EXPECT_TRUE(host->visibleOverlays().empty());
    EXPECT_EQ(1, connected);
    ASSERT_TRUE(bridge->m_session);
    EXPECT_EQ("p1001", bridge->platformId.value_or(""));
    const auto json = nlohmann::json::parse(SDKUtils::decodeBase64String(*bridge->m_session));
    // Compared as parsed JSON, so key order does not matter. Fields the reply lacks, such as name
    // and avatar, must be present as empty text, and the reply's code must not be carried over.
    EXPECT_EQ(nlohmann::json({{"channel", "quenrix"}, {"appid", "10086"}, {"platformid", "p1001"}, {"name", ""},
                              {"avatar", ""}, {"sex", ""}, {"nick", ""}, {"logintime", "1700000000"},
                              {"cpinfo", ""}, {"sign", "abc123"}}),
              json);
    EXPECT_NE(std::string::npos, SDKUtils::decodeBase64String(*bridge->m_session).find("\n  \"")) << "pretty-printed";
    expectNoSecretLogged({"tok+en", "tok%2Ben", "abc123", *bridge->m_session, "peer-game-key",
                          queryValue(url, "sign")});
}

TEST_F(MiddlewareTest, AFailedVerificationLeavesNoSession)
{
    // A null body stands for the deep one built below. 18446744073709551617 is 2^64 + 1, which
    // would become the success code 1 if it were wrapped to 64 bits.
    struct Case {
        bool transportOk;
        const char* body;
        long status;
    } cases[] = {
        {true, R"({"code":2,"message":"no"})", 200},
        {true, R"({"code":"2"})", 200},
        {true, "<html>not json</html>", 200},
        {true, R"({"platformid":"p1"})", 200},
        {true, R"({"code":2})", 500},
        {false, "", 0},
        // Hostile: a code past any integer, one nesting deeper than any reply.
        {true, R"({"code":1e300,"platformid":"p1","logintime":"1","sign":"s"})", 200},
        {true, R"({"code":18446744073709551617,"platformid":"p1"})", 200},
        {true, nullptr, 200},
    };
    // Balanced JSON with code 1 and the fields of a good reply, so its depth is what has to get it
    // refused.
    const std::string deep =
        R"({"code":1,"platformid":"p1","logintime":"1","sign":"s","x":)" + std::string(100000, '[') +
        std::string(100000, ']') + "}";
    int connected = 0;
    bridge->onConect = [&connected] { ++connected; };
    int n = 0;
    for (const Case& c : cases) {
        const std::string body = c.body ? c.body : deep;
        // Cut to 60 characters, or the deep case would print 200000 brackets on a failure.
        SCOPED_TRACE(body.substr(0, 60));
        bridge->_doLoginVerify("1001", "t");
        transport->answer(c.transportOk, body, c.status);
        ++n;
        EXPECT_FALSE(bridge->m_session);
        EXPECT_TRUE(host->visibleOverlays().empty());
        // One bridge serves all cases, so the count must rise by exactly one each time; a case
        // reported twice or not at all shows here.
        EXPECT_EQ(n, listener->fails);
    }
    EXPECT_EQ(0, connected);

    // A reply with an error status and a good body still counts: the status is not read.
    bridge->_doLoginVerify("1001", "t");
    // The code is the text "1" here, which has to count like the number 1.
    transport->answer(true, R"({"code":"1","platformid":"p1","logintime":"1","sign":"s"})", 500);
    EXPECT_TRUE(bridge->m_session);
    EXPECT_EQ(1, connected);
}

TEST_F(MiddlewareTest, APayOrderSendsThePriceInFenAndTheCpRecordEscaped)
{
    // Set by hand because no verification ran; it goes into both the URL and the sign.
    bridge->platformId = "p1001";
    const std::string cp = "0.0.0.0|235426772|1001|0.0.0.0|aabbccddee|";
    bridge->pay(600, 1, "tier6", "六元", cp, "role-7", "阿明", "s1");
    ASSERT_EQ(1u, transport->urls.size());
    const std::string url = transport->urls[0];
    EXPECT_EQ(0u, url.find("https://middleware.example/pay?channel=quenrix&appid=10086&gameid=7001"
                           "&platformid=p1001&productid=tier6&productcount=1&originalmoney=600&money=600&cpinfo="))
        << url;
    // Here the parts are channel, appid, gameid, platformid, productid and game key, again without
    // separators.
    EXPECT_EQ(encrypto::md5("quenrix100867001p1001tier6peer-game-key"), queryValue(url, "sign"));
    const std::string cpinfo = queryValue(url, "cpinfo");
    EXPECT_EQ(SDKUtils::UrlEncode(SDKUtils::encodeBase64String(cp)), cpinfo);
    // Checked apart from the SDK's own encoder: a bare '+', '/' or '=' from Base64 could be
    // misread in a query.
    EXPECT_EQ(std::string::npos, cpinfo.find_first_of("+/=")) << cpinfo;

    // An empty order starts nothing, keeps the payment and ends it for the game.
    transport->answer(true, R"({"order":""})");
    EXPECT_TRUE(bridge->paid.empty());
    EXPECT_EQ("tier6", bridge->productId.value_or(""));
    EXPECT_EQ(1, bridge->orderFailures);

    // An order starts the pay flow with the payment's fields, then they go.
    bridge->pay(600, 1, "tier6", "六元", cp, "role-7", "阿明", "s1");
    transport->answer(true, R"({"order":"MW000001"})");
    ASSERT_EQ(1u, bridge->paid.size());
    EXPECT_EQ("MW000001|tier6|role-7", bridge->paid[0]);
    EXPECT_FALSE(bridge->productId);
    EXPECT_FALSE(bridge->roleId);
    // The amount and the platform id outlast the payment; the next pay() needs the platform id
    // again.
    EXPECT_EQ(600, bridge->productAmount);
    EXPECT_EQ("p1001", bridge->platformId.value_or(""));

    // A transport failure tells the listener and clears the payment.
    bridge->pay(3000, 2, "tier30", "三十元", cp, "role-7", "阿明", "s1");
    transport->answer(false, "");
    EXPECT_EQ(1, listener->payFails);
    EXPECT_FALSE(bridge->productId);
    EXPECT_EQ(1u, bridge->paid.size());
    // Cumulative: one from the empty order, one from this failure.
    EXPECT_EQ(2, bridge->orderFailures);
}

TEST_F(MiddlewareTest, AReplyAfterTheBridgeIsGoneDoesNothing)
{
    bridge->_doLoginVerify("1001", "t");
    // The transport belongs to the fixture, so the held callback outlives the bridge. Touching the
    // dead bridge would show as a crash, not as a failed expectation.
    bridge.reset();
    transport->answer(true, R"({"code":1,"platformid":"p","logintime":"1","sign":"s"})");
    SUCCEED();
}

namespace {

class MiddlewareAgainstPeer : public MiddlewareTest {
protected:
    std::string middlewareBase() const override
    {
        // No trailing slash here, while the other base has one, so both forms are exercised.
        return "http://127.0.0.1:" + std::to_string(peer.middlewarePort());
    }
    void SetUp() override
    {
        // Checked before the base SetUp, which reads the peer's port through middlewareBase(). A
        // fatal failure here keeps the test body from running.
        ASSERT_TRUE(peer.ok());
        ASSERT_GT(peer.middlewarePort(), 0);
        MiddlewareTest::SetUp();
        bridge->setTransport(nullptr); // libcurl
    }
    template <class Pred> bool pumpUntil(Pred done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            dispatch->runMain();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Asked once more after the loop, so a condition met by the last pump still counts.
        return done();
    }
    // A publisher account by quick login: its id and token.
    std::pair<std::string, std::string> signIn()
    {
        // A separate config for the publisher's API; the one installed for the bridge is not
        // touched.
        SdkConfig c;
        c.appId = "10086";
        c.appKey = "peer-app-key";
        const std::string base = "http://127.0.0.1:" + std::to_string(peer.publisherPort()) + "/";
        c.apiUrls = {base, base, base};
        myNetWork net(c, std::make_shared<CurlTransport>());
        std::optional<nlohmann::json> reply;
        net.networkWithGetParam({{"path", "api/v1/QuickLogin.ashx"}, {"method", "30"}, {"deviceid", "dev-mw"},
                                 {"newdeviceid", "dev-mw"}, {"mobile", "desk"}},
                                [&reply](const std::optional<nlohmann::json>& r, std::int64_t) {
                                    // A missing reply and an error both become an empty object,
                                    // which ends the wait; the token check then returns an empty
                                    // pair.
                                    reply = r ? *r : nlohmann::json::object();
                                },
                                [&reply](const NetError&) { reply = nlohmann::json::object(); });
        EXPECT_TRUE(pumpUntil([&reply] { return reply.has_value(); }));
        if (!reply || !reply->contains("token"))
            return {};
        const auto& r = *reply;
        // dump() would put quotes around a string, so it is used only when the id is not one: the
        // number 1001 becomes 1001.
        return {r["accountid"].is_string() ? r["accountid"].get<std::string>() : r["accountid"].dump(),
                r["token"].get<std::string>()};
    }
    // A member, so the process is started when the fixture is constructed, before SetUp asks for
    // its ports.
    testpeer::PeerProcess peer{{"--publisher", "--middleware"}};
};

} // namespace

TEST_F(MiddlewareAgainstPeer, AVerifiedSignInGetsASessionAndAnOrder)
{
    const auto [account, token] = signIn();
    ASSERT_FALSE(token.empty());

    // A token that is not the account's is refused.
    bridge->_doLoginVerify(account, "not-a-token");
    ASSERT_TRUE(pumpUntil([this] { return listener->fails > 0; }));
    EXPECT_FALSE(bridge->m_session);

    int connected = 0;
    bridge->onConect = [&connected] { ++connected; };
    bridge->_doLoginVerify(account, token);
    ASSERT_TRUE(pumpUntil([&connected] { return connected > 0; }));
    ASSERT_TRUE(bridge->m_session);
    const auto session = nlohmann::json::parse(SDKUtils::decodeBase64String(*bridge->m_session));
    EXPECT_EQ("p" + account, session["platformid"]);
    // Recomputed from the session's own fields, since the peer chooses the login time.
    EXPECT_EQ(encrypto::md5(session["platformid"].get<std::string>() + session["logintime"].get<std::string>() +
                            "peer-game-key"),
              session["sign"]);

    bridge->pay(600, 1, "tier6", "六元", "0.0.0.0|235426772|1001|0.0.0.0|aabbccddee|", "r", "n", "s1");
    ASSERT_TRUE(pumpUntil([this] { return !bridge->paid.empty(); }));
    // Only the prefix is fixed; the peer picks the rest of the order number.
    EXPECT_EQ(0u, bridge->paid[0].find("MW"));
    auto ev = peer.waitEvent("middleware order", nettest::kWaitMs);
    ASSERT_TRUE(ev);
    EXPECT_EQ("600", (*ev)["money"]);
    expectNoSecretLogged({token, *bridge->m_session, "peer-game-key"});
}
