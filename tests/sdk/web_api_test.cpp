// The signed web API client: the request's JSON, escaping and signature, the
// GET and POST forms, the rotation over the three base URLs, the reply codes,
// and what it refuses to send or log.
#include "sdk/core/Dispatch.h"
#include "sdk/core/Screens.h"
#include "sdk/core/SdkLog.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/core/myNetWork.h"
#include "sdk/util/StringHashes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

namespace sdk {

namespace {

// Answers each transfer with the next scripted reply, through the main queue.
class ScriptedTransport : public I_HttpTransport {
public:
    // The dispatcher must be the one the test runs, because replies wait in its main queue.
    explicit ScriptedTransport(std::shared_ptr<ManualDispatch> d) : d_(std::move(d)) {}
    // The request is recorded at once, but the reply is only queued: nothing reaches the client
    // until runMain(), which lets a test look at the state in between. With no scripted reply left
    // the transfer fails as kHttpCannotConnect, so a missing script shows up as a failure and not
    // as a hang.
    void send(HttpRequest req, std::function<void(HttpReply)> done) override
    {
        sent.push_back(req);
        HttpReply r;
        if (!replies.empty()) {
            r = replies.front();
            replies.pop_front();
        } else {
            r.errorCode = kHttpCannotConnect;
        }
        d_->toMain([done, r] { done(r); });
    }
    static HttpReply ok(const std::string& body)
    {
        HttpReply r;
        r.ok = true;
        r.status = 200;
        r.body = body;
        return r;
    }
    // A failed transfer has only an error code; the ok flag, status and body keep their defaults.
    static HttpReply fail(int code)
    {
        HttpReply r;
        r.errorCode = code;
        return r;
    }
    // Holds one entry per attempt, so its size also counts the retries on other base URLs.
    std::vector<HttpRequest> sent;
    std::deque<HttpReply> replies;

private:
    std::shared_ptr<ManualDispatch> d_;
};

// The three bases have different hosts, so the start of a sent URL tells which one was used. The
// test base is separate and comes into play with debug only.
SdkConfig testConfig()
{
    SdkConfig c;
    c.appId = "10086";
    c.appKey = "k3y";
    c.apiTestUrl = "http://127.0.0.1:9/test/";
    c.apiUrls = {"https://a.example/", "https://b.example/", "https://c.example/"};
    return c;
}

// Counters instead of flags, so that a callback running twice is noticed. The code starts at -99,
// a value none of the scripted replies gives, so an untouched outcome cannot pass for a reply with
// code 0.
struct Outcome {
    int finished = 0, failed = 0;
    std::optional<nlohmann::json> reply;
    std::int64_t code = -99;
    NetError error;
};

// Installs the dispatcher and the log sink globally for one test. The client, its transport and
// the test all share one manual queue, so a reply or a retry moves on only when the test runs it.
class WebApi : public ::testing::Test {
protected:
    void SetUp() override
    {
        setDispatch(dispatch_);
        setSdkLogSink([this](const std::string& l) { log.push_back(l); });
    }
    void TearDown() override
    {
        // The sink holds a pointer to this fixture and must be gone before the fixture is. The
        // screen host is cleared as well, although only the overlay tests set one.
        setSdkLogSink(nullptr);
        setScreenHost(nullptr);
        setDispatch(nullptr);
    }
    // A new client starts at the first base URL, so cases that create their own do not inherit a
    // rotation.
    std::unique_ptr<myNetWork> client(const SdkConfig& c = testConfig())
    {
        return std::make_unique<myNetWork>(c, transport);
    }
    // The callback writes through a reference, so the Outcome must outlive the runMain() that
    // delivers the reply.
    myNetWork::FinishBlock finish(Outcome& o)
    {
        return [&o](const std::optional<nlohmann::json>& r, std::int64_t code) {
            ++o.finished;
            o.reply = r;
            o.code = code;
        };
    }
    myNetWork::FailureBlock failure(Outcome& o)
    {
        return [&o](const NetError& e) {
            ++o.failed;
            o.error = e;
        };
    }
    std::shared_ptr<ManualDispatch> dispatch_ = std::make_shared<ManualDispatch>();
    // Must stay below dispatch_: members are initialised in the order of declaration, and the
    // transport takes the dispatcher.
    std::shared_ptr<ScriptedTransport> transport = std::make_shared<ScriptedTransport>(dispatch_);
    std::vector<std::string> log;
};

const nlohmann::json kCoins = {{"path", "api/v1/GetUserCoins.ashx"}, {"method", "24"}, {"token", "T0K"}};

} // namespace

TEST_F(WebApi, TheSignedRequestCarriesVersionEscapedDataAndTheSignOfTheEscapedText)
{
    auto net = client();
    const auto s = net->signFields(kCoins);
    const auto j = nlohmann::json::parse(s.json);
    // The three fields of kCoins and the version the client adds.
    EXPECT_EQ(4u, j.size());
    EXPECT_EQ("1000", j["version"]);
    EXPECT_EQ("24", j["method"]);
    EXPECT_EQ("api/v1/GetUserCoins.ashx", j["path"]);
    EXPECT_EQ("T0K", j["token"]);
    EXPECT_EQ(std::string::npos, s.json.find(' ')); // compact
    // The escaped form of an opening brace and a quote, which is how the data of a non-empty JSON
    // object begins.
    EXPECT_EQ(0u, s.data.rfind("%7B%22", 0));
    EXPECT_EQ(std::string::npos, s.data.find_first_of("{}\""));
    // The signature is the MD5 of key, application id and escaped data joined without separators,
    // here "k3y" + "10086" + data. The next check makes sure that signing the plain JSON would not
    // pass as well.
    EXPECT_EQ(encrypto::md5("k3y10086" + s.data), s.sign);
    EXPECT_NE(encrypto::md5("k3y10086" + s.json), s.sign);

    Outcome o;
    net->networkWithGetParam(kCoins, finish(o), failure(o));
    // The request leaves inside the call itself; only its reply needs the main queue.
    ASSERT_EQ(1u, transport->sent.size());
    const HttpRequest& get = transport->sent[0];
    EXPECT_FALSE(get.post);
    EXPECT_EQ(5000, get.timeoutMs);
    // The caller's fields follow the signature once more in alphabetical order, with the slashes
    // of the path escaped. The version is not among them and travels only inside data.
    EXPECT_EQ("https://a.example/api/v1/GetUserCoins.ashx?appid=10086&data=" + s.data + "&sign=" + s.sign +
                  "&method=24&path=api%2Fv1%2FGetUserCoins.ashx&token=T0K",
              get.url);
}

TEST_F(WebApi, PostSendsTheUnescapedJsonAsAFormToThePathWithASlash)
{
    auto net = client();
    Outcome o;
    net->networkWithPostParam({{"path", "api/v1/Login.ashx"}, {"method", "3"}, {"accountname", "a b"}}, finish(o),
                              failure(o));
    ASSERT_EQ(1u, transport->sent.size());
    const HttpRequest& post = transport->sent[0];
    EXPECT_TRUE(post.post);
    EXPECT_EQ("https://a.example/api/v1/Login.ashx/", post.url);
    EXPECT_EQ("application/x-www-form-urlencoded; charset=utf-8", post.contentType);
    // Signing the same fields again gives the same text and signature, so the result can be
    // compared with what was posted.
    const auto s = net->signFields({{"path", "api/v1/Login.ashx"}, {"method", "3"}, {"accountname", "a b"}});
    EXPECT_EQ("appid=10086&data=" + UrlEncodeDecode::URLEncodedString(s.json) + "&sign=" + s.sign, post.body);
}

TEST_F(WebApi, FailedTransfersMoveThroughTheBaseUrls)
{
    struct Case {
        const char* what;
        std::int64_t startIndex;
        std::vector<HttpReply> replies;
        int finished, failed;
        std::size_t attempts;
        std::int64_t indexAfter;
    };
    const HttpReply down = ScriptedTransport::fail(kHttpCannotConnect);
    const HttpReply ok = ScriptedTransport::ok("{\"code\":1}");
    // A failed transfer moves on to the next base until the index wraps to 0, and the failure is
    // then reported once. From entry 0 that allows three tries, from entry 1 only the two on b and
    // c. A reply leaves the index on the base that answered, hence 2 in the first case. Having no
    // network at all ends the request after one try without moving.
    const std::vector<Case> cases = {
        {"third base answers", 0, {down, down, ok}, 1, 0, 3, 2},
        {"all three down", 0, {down, down, down}, 0, 1, 3, 0},
        {"no network", 0, {ScriptedTransport::fail(kHttpNotConnected)}, 0, 1, 1, 0},
        {"a start on entry 1 gets two tries", 1, {down, down}, 0, 1, 2, 0},
        {"first answers", 0, {ok}, 1, 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        transport->sent.clear();
        transport->replies.assign(c.replies.begin(), c.replies.end());
        auto net = client();
        // Each call moves the client on by one base, which brings it to the starting entry of the
        // case.
        for (std::int64_t i = 0; i < c.startIndex; ++i)
            net->shouldHostResolveStop();
        Outcome o;
        net->networkWithGetParam(kCoins, finish(o), failure(o));
        dispatch_->runMain();
        EXPECT_EQ(c.finished, o.finished);
        EXPECT_EQ(c.failed, o.failed);
        EXPECT_EQ(c.attempts, transport->sent.size());
        EXPECT_EQ(c.indexAfter, net->indexHostUrl());
        EXPECT_EQ(net->arrayHostUrl()[c.indexAfter], net->apiUrl());
        // Attempt i must go to base (startIndex + i) % 3, so a start on 1 uses entries 1 and 2.
        // Searching backwards from position 0 tests whether the URL begins with that base.
        for (std::size_t i = 0; i < transport->sent.size(); ++i)
            EXPECT_EQ(0u, transport->sent[i].url.rfind(net->arrayHostUrl()[(c.startIndex + i) % 3], 0));
    }
}

TEST_F(WebApi, DebugKeepsEveryRotationOnTheTestBase)
{
    SdkConfig c = testConfig();
    c.debug = true;
    auto net = client(c);
    // Four rounds go past the three configured bases, so the wrap back to the start is covered
    // too.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ("http://127.0.0.1:9/test/", net->apiUrl());
        net->shouldHostResolveStop();
    }
}

TEST_F(WebApi, RepliesGiveTheirCodeAsAnInteger)
{
    struct Case {
        const char* body;
        bool hasReply;
        std::int64_t code;
    };
    // Hostile shapes: numbers past the range of a code, and nesting deeper
    // than any reply (a failed request, not a stack overflow).
    const std::string deep = "{\"code\":1,\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}";
    // The counterpart to the text above: 60 levels must still be accepted, so a depth limit must
    // not be set so low that it refuses this.
    const std::string nested = "{\"code\":1,\"x\":" + std::string(60, '[') + std::string(60, ']') + "}";
    // Digits at the start of a text count, so " 12abc" gives 12, and a fraction is cut off, so 1.9
    // gives 1. A missing code or one that does not fit a signed 64-bit integer gives 0. A body
    // that is no JSON object gives no reply at all. The last two rows point into the strings
    // above, which must therefore outlive the loop.
    for (const Case& c : std::vector<Case>{{"{\"code\":\"1\"}", true, 1},
                                           {"{\"code\":7,\"message\":\"m\"}", true, 7},
                                           {"{\"code\":\" 12abc\"}", true, 12},
                                           {"{\"message\":\"none\"}", true, 0},
                                           {"<html>busy</html>", false, 0},
                                           {"[1,2]", false, 0},
                                           {"{\"code\":1e300}", true, 0},
                                           {"{\"code\":-1e300}", true, 0},
                                           {"{\"code\":18446744073709551615}", true, 0},
                                           {"{\"code\":9.3e18}", true, 0},
                                           {"{\"code\":1.9}", true, 1},
                                           {deep.c_str(), false, 0},
                                           {nested.c_str(), true, 1}}) {
        // Cut to 40 characters, because the deeply nested body is over 200,000 long.
        SCOPED_TRACE(std::string(c.body).substr(0, 40));
        transport->replies = {ScriptedTransport::ok(c.body)};
        auto net = client();
        Outcome o;
        net->networkWithGetParam(kCoins, finish(o), failure(o));
        dispatch_->runMain();
        // An unreadable body still ends in the finish callback, with an empty reply: the transfer
        // itself worked, so this is no network failure.
        EXPECT_EQ(1, o.finished);
        EXPECT_EQ(c.hasReply, o.reply.has_value());
        EXPECT_EQ(c.code, o.code);
    }
    EXPECT_EQ("签名错误", myNetWork::codeText(3));
    EXPECT_EQ("token过期", myNetWork::codeText(6));
    // A code without a text of its own gets the general one with its number appended.
    EXPECT_EQ("其他错误,Error Code:42", myNetWork::codeText(42));
}

TEST_F(WebApi, WithoutAnApplicationKeyNothingIsSentAndTheFailureComesAtOnce)
{
    SdkConfig c = testConfig();
    c.appKey.clear();
    auto net = client(c);
    Outcome o;
    net->networkWithGetParam(kCoins, finish(o), failure(o));
    net->networkWithPostParam(kCoins, finish(o), failure(o));
    dispatch_->runMain();
    // Both forms report into the same Outcome, so 2 means one failure each.
    EXPECT_EQ(2, o.failed);
    EXPECT_EQ(myNetWork::kNotConfigured, o.error.code);
    EXPECT_TRUE(transport->sent.empty());
    // Two refused requests, yet a single line in the log.
    EXPECT_EQ(std::vector<std::string>{"Error:appKey is nil"}, log);
}

TEST_F(WebApi, TheLogNamesMethodAndPathButNoSecret)
{
    // The first attempt fails on purpose, so that the retry is logged too and two lines are
    // expected.
    transport->replies = {ScriptedTransport::fail(kHttpCannotConnect), ScriptedTransport::ok("{\"code\":1}")};
    auto net = client();
    Outcome o;
    nlohmann::json f = kCoins;
    f["password"] = encrypto::md5("secret");
    net->networkWithGetParam(f, finish(o), failure(o));
    dispatch_->runMain();
    ASSERT_EQ(2u, log.size());
    for (const auto& line : log) {
        // Comparing the whole line also rules out the password hash and the host, which have no
        // check of their own.
        EXPECT_EQ("GET api/v1/GetUserCoins.ashx", line);
        EXPECT_EQ(std::string::npos, line.find("T0K"));
    }
}

TEST_F(WebApi, TheLoadingGetShowsTheOverlayAndTheFailureNotice)
{
    auto host = std::make_shared<HeadlessScreenHost>(dispatch_);
    setScreenHost(host);
    transport->replies = {ScriptedTransport::ok("{\"code\":1}")};
    auto net = client();
    Outcome o;
    net->networkWithLoadingWithGetParam(kCoins, finish(o), failure(o));
    // The reply is still waiting in the queue here, so this is the moment at which the spinner
    // must be visible.
    ASSERT_EQ(1u, host->visibleOverlays().size());
    EXPECT_TRUE(host->visibleOverlays()[0]->spinner);
    dispatch_->runMain();
    EXPECT_EQ(1, o.finished);
    EXPECT_TRUE(host->visibleOverlays().empty());

    transport->replies = {ScriptedTransport::fail(kHttpNotConnected)};
    net->networkWithLoadingWithGetParam(kCoins, finish(o), failure(o));
    dispatch_->runMain();
    EXPECT_EQ(1, o.failed);
    // The spinner has gone and a plain text notice has taken its place, so exactly one overlay is
    // left.
    ASSERT_EQ(1u, host->visibleOverlays().size());
    EXPECT_EQ("网络连接失败!", host->visibleOverlays()[0]->text);
    EXPECT_FALSE(host->visibleOverlays()[0]->spinner);
}

TEST_F(WebApi, UnreachableBaseUrlsFailOnceAsNotConnectedWithOneNotice)
{
    auto host = std::make_shared<HeadlessScreenHost>(dispatch_);
    setScreenHost(host);
    const HttpReply noHost = ScriptedTransport::fail(kHttpCannotFindHost);
    const HttpReply refused = ScriptedTransport::fail(kHttpCannotConnect);
    const HttpReply slow = ScriptedTransport::fail(kHttpTimedOut);
    // The notices add up as one for each timeout and one for a last attempt that cannot reach its
    // host: slow, slow, refused gives 1 + 1 + 1 = 3, while refused, slow, slow gives 0 + 1 + 1 =
    // 2. Only when no attempt got further than an unreachable host does the failure become
    // kHttpNotConnected; with a timeout among them, the error of the last attempt is kept.
    struct Case {
        const char* what;
        std::vector<HttpReply> replies;
        int finished, failed;
        int errorCode; // of the failure
        long notices;
    } cases[] = {
        {"offline: no name, then no connection", {noHost, refused, refused}, 0, 1, kHttpNotConnected, 1},
        {"one base down, the next answers", {refused, ScriptedTransport::ok("{\"code\":1}")}, 1, 0, 0, 0},
        {"down, then two timeouts", {refused, slow, slow}, 0, 1, kHttpTimedOut, 2},
        {"two timeouts, then down", {slow, slow, refused}, 0, 1, kHttpCannotConnect, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        transport->sent.clear();
        transport->replies.assign(c.replies.begin(), c.replies.end());
        // The host and its history are shared by all cases, so only the notices added by this one
        // are counted.
        const auto before = std::count(host->history().begin(), host->history().end(), "overlay 网络连接失败!");
        auto net = client();
        Outcome o;
        net->networkWithLoadingWithGetParam(kCoins, finish(o), failure(o));
        dispatch_->runMain();
        EXPECT_EQ(c.finished, o.finished);
        EXPECT_EQ(c.failed, o.failed);
        if (c.failed)
            EXPECT_EQ(c.errorCode, o.error.code);
        // Every scripted reply must be used up, with no attempt beyond them.
        EXPECT_EQ(c.replies.size(), transport->sent.size());
        EXPECT_EQ(c.notices,
                  std::count(host->history().begin(), host->history().end(), "overlay 网络连接失败!") - before);
    }
}

TEST(HttpTransportAddresses, OnlyHttpsOrLoopbackHttpGoesOut)
{
    // Plain http is accepted only when the host itself is a loopback name or address, with or
    // without a port.
    for (const char* ok : {"https://api.example/x", "http://127.0.0.1:8080/a", "http://localhost/a", "http://[::1]:9/"})
        EXPECT_TRUE(httpUrlAllowed(ok)) << ok;
    for (const char* bad : {"http://api.example/x", "http://127.0.0.1.evil.example/", "http://localhost@evil/",
                            "ftp://127.0.0.1/", "file:///etc/passwd", "https://", "https://a.example/\r\nX: y",
                            "http://127.0.0.1:1@evil/"})
        EXPECT_FALSE(httpUrlAllowed(bad)) << bad;
}

} // namespace sdk
