// The QQ and Weibo sign-in page: its query parser, the landing recognition by
// scheme, host, port and path, what reaches which delegate after the page has
// closed, and the loopback listener the browser lands on.
#include "sdk/SdkScreenFixture.h"

#include "sdk/login/LoopbackLanding.h"
#include "sdk/login/ThirdLoginViewController.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace sdk;

namespace {

struct Heard : QXThirdLoginDelegate, QXThirdBindCodeGetDelegate {
    void thirdLoginSuccess(std::int64_t t, const std::string& s, const std::string& c) override
    {
        calls.push_back("login " + std::to_string(t) + " [" + s + "] [" + c + "] shown " + shown());
    }
    void thirdLoginError() override { calls.push_back("error"); }
    void thirdBindCodeGetSuccess(std::int64_t t, const std::string& s, const std::string& c) override
    {
        calls.push_back("bind " + std::to_string(t) + " [" + s + "] [" + c + "] shown " + shown());
    }
    static std::string shown()
    {
        auto h = screenHost();
        return h && !h->stacks().empty() ? "yes" : "no";
    }
    std::vector<std::string> calls;
};

class ThirdLoginPage : public ::testing::Test, public sdktest::SdkScreens {
protected:
    ThirdLoginPage() { config.landingUrl = "http://127.0.0.1:47231/"; }
    void SetUp() override { useNetwork(transport); }
    std::shared_ptr<ThirdLoginViewController> page(std::int64_t type, bool presented = true)
    {
        auto p = std::dynamic_pointer_cast<ThirdLoginViewController>(
            StoryboardFactory::instantiate("DODEV", "ThirdLoginViewController"));
        p->actionType = type;
        p->thirdLoginDelegate = heard;
        p->thirdBindCodeGetDelegate = heard;
        p->loginURL = "https://auth.example/authorize";
        if (presented) {
            host->present(p, true, [p] { p->isShowComplate = true; });
            dispatch->runMain();
        }
        return p;
    }
    std::shared_ptr<Heard> heard = std::make_shared<Heard>();
};

// One HTTP exchange with the listener: the whole answer, or "" when nothing listens.
std::string fetch(int port, const std::string& target)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return "";
    }
    const std::string req = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    if (::send(fd, req.data(), req.size(), MSG_NOSIGNAL) < 0) {
    }
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0)
        out.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    return out;
}

} // namespace

TEST(ThirdLoginQuery, PairsAreSplitAtTheirFirstEqualsAndOnlyValuesAreDecoded)
{
    using M = std::map<std::string, std::string>;
    struct Case {
        const char* url;
        M want;
    } cases[] = {
        {"http://h/p?code=abc&state=xyz", {{"code", "abc"}, {"state", "xyz"}}},
        {"http://h/p?code=%E4%B8%AD%20x", {{"code", "中 x"}}},
        {"http://h/p?c%6Fde=1", {{"c%6Fde", "1"}}},          // keys stay as they are
        {"http://h/p?a=1=2&a=3", {{"a", "3"}}},             // a later pair wins
        {"http://h/p?flag&code=1", {{"code", "1"}}},        // no "=": left out
        {"http://h/p?code=%FF&state=s", {{"state", "s"}}},  // a value that does not decode
        {"http://h/p", {}},                                 // no "?"
        {"http://h/p?", {}},
        {"http://h/p?code=", {{"code", ""}}},
        {"http://h/p?x=1?y=2", {{"x", "1?y=2"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.want, ThirdLoginViewController::parseUrl(c.url)) << c.url;
}

TEST(ThirdLoginQuery, ALandingIsKnownByItsSchemeHostPortAndWholePath)
{
    const std::string base = "http://127.0.0.1:47231/";
    const std::string qq = ThirdLoginViewController::kQQPath;
    struct Case {
        std::string url;
        bool landing;
    } cases[] = {
        {"http://127.0.0.1:47231/pages/ThirdParty/qq.html?code=1&state=2", true},
        {"HTTP://127.0.0.1:47231/pages/ThirdParty/qq.html", true},
        {"http://127.0.0.1:47231/pages/ThirdParty/qq.html#top", true},
        {"http://127.0.0.1:47232/pages/ThirdParty/qq.html?code=1", false},
        {"https://127.0.0.1:47231/pages/ThirdParty/qq.html?code=1", false},
        {"http://evil.example/?next=http://127.0.0.1:47231/pages/ThirdParty/qq.html", false},
        {"http://127.0.0.1:47231@evil.example/pages/ThirdParty/qq.html", false},
        {"http://127.0.0.1:47231/pages/ThirdParty/qq.html.evil?code=1", false},
        {"http://127.0.0.1:47231/pages/thirdparty/qq.html?code=1", false},
        {"http://127.0.0.1:47231/x/pages/ThirdParty/qq.html", false},
        {"http://127.0.0.1:47231", false},
        {"not a url", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.landing, isLandingUrl(c.url, base, qq)) << c.url;
    EXPECT_TRUE(isLandingUrl("http://localhost/sdk/pages/ThirdParty/qq.html", "http://LOCALHOST:80/sdk/", qq));
    EXPECT_FALSE(isLandingUrl("http://localhost/pages/ThirdParty/qq.html", "http://localhost/sdk/", qq));
}

TEST_F(ThirdLoginPage, ALandingClosesThePageThenTellsTheDelegateOfItsKind)
{
    const std::string qq = "http://127.0.0.1:47231/pages/ThirdParty/qq.html";
    const std::string wb = "http://127.0.0.1:47231/pages/ThirdParty/weibo.html";
    struct Case {
        std::int64_t type;
        std::string url;
        std::string heard; // "" nothing
    } cases[] = {
        {2, qq + "?code=C1&state=S1", "login 2 [S1] [C1] shown no"},
        {4, qq + "?state=S1&code=C1", "bind 4 [S1] [C1] shown no"},
        {2, qq + "?code=C1", ""}, // no state
        {1, qq + "?code=C1&state=S1", ""},
        {1, wb + "?code=W%E4%B8%AD&state=ignored", "login 1 [] [W中] shown no"},
        {3, wb + "?code=W2", "bind 3 [] [W2] shown no"},
        {1, wb + "?state=S", ""},
        {2, wb + "?code=W", ""},
    };
    for (const auto& c : cases) {
        heard->calls.clear();
        auto p = page(c.type);
        p->doBack(c.url);
        dispatch->runMain();
        EXPECT_TRUE(host->stacks().empty()) << c.url;
        EXPECT_EQ(c.heard.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.heard}, heard->calls)
            << c.type << " " << c.url;
    }
    EXPECT_TRUE(logMentions("ThirdLoginViewController::doBack qqCode or qqState is nil "));
    EXPECT_TRUE(logMentions("ThirdLoginViewController::doBack sinaCodeis nil "));
    EXPECT_FALSE(logMentions("C1"));
}

TEST_F(ThirdLoginPage, OtherAddressesLeaveThePageOpenAndALandingCountsOnce)
{
    auto p = page(2);
    p->doBack("http://127.0.0.1:47231/pages/ThirdParty/other.html?code=1&state=2");
    p->doBack("https://graph.qq.example/?redirect=http://127.0.0.1:47231/pages/ThirdParty/qq.html");
    dispatch->runMain();
    EXPECT_EQ(p, host->topScreen());
    p->doBack("http://127.0.0.1:47231/pages/ThirdParty/qq.html?code=A&state=B");
    p->doBack("http://127.0.0.1:47231/pages/ThirdParty/qq.html?code=Z&state=Z");
    dispatch->runMain();
    EXPECT_EQ(std::vector<std::string>{"login 2 [B] [A] shown no"}, heard->calls);

    // The back control closes the page and tells nobody.
    heard->calls.clear();
    auto q = page(2);
    q->outlet<Button>("backButton")->touchUpInside();
    dispatch->runMain();
    EXPECT_TRUE(host->stacks().empty());
    q->doBack("http://127.0.0.1:47231/pages/ThirdParty/qq.html?code=A&state=B");
    dispatch->runMain();
    EXPECT_TRUE(heard->calls.empty());
}

TEST_F(ThirdLoginPage, BeforeThePageIsUpAnAddressIsLookedAtHalfASecondLater)
{
    auto p = page(1, false);
    host->present(p, false, {});
    p->webViewShouldStartLoad("http://127.0.0.1:47231/pages/ThirdParty/weibo.html?code=K");
    dispatch->runMain();
    dispatch->advanceMs(499);
    dispatch->runMain();
    EXPECT_TRUE(heard->calls.empty());
    EXPECT_EQ(p, host->topScreen());
    dispatch->advanceMs(1);
    dispatch->runMain();
    EXPECT_EQ(std::vector<std::string>{"login 1 [] [K] shown no"}, heard->calls);
}

TEST(ThirdLoginQuery, ThePageOpensWithAStateItsLandingMustCarry)
{
    struct Case {
        std::string url;
        std::string kept; // the state the page already has, "" when one is added
        std::string head; // what comes before the added "state=..."
        std::string tail; // and after it
    } cases[] = {
        {"https://auth.example/authorize", "", "https://auth.example/authorize?", ""},
        {"https://auth.example/a?type=1", "", "https://auth.example/a?type=1&", ""},
        {"https://auth.example/a?type=1&state=&x=2#frag", "", "https://auth.example/a?type=1&x=2&", "#frag"},
        {"https://auth.example/a?", "", "https://auth.example/a?", ""},
        {"https://auth.example/a?type=2&state=cf45870cf016a446", "cf45870cf016a446", "", ""},
    };
    for (const auto& c : cases) {
        std::string state;
        const std::string page = ThirdLoginViewController::withState(c.url, state);
        if (!c.kept.empty()) {
            EXPECT_EQ(c.url, page);
            EXPECT_EQ(c.kept, state);
            continue;
        }
        ASSERT_EQ(32u, state.size()) << c.url;
        EXPECT_EQ(c.head + "state=" + state + c.tail, page);
        if (c.tail.empty()) // the page's query parser reads a fragment into the last value
            EXPECT_EQ(state, ThirdLoginViewController::parseUrl(page)["state"]);
        std::string again;
        ThirdLoginViewController::withState(c.url, again);
        EXPECT_NE(state, again) << "a new one for every page";
    }
}

TEST_F(ThirdLoginPage, TheBrowserLandsOnTheLoopbackListenerWhichTakesOnlyItsOwnStateOnce)
{
    config.landingUrl = "http://127.0.0.1:0/";
    useNetwork(transport);
    auto p = page(2);
    ASSERT_EQ(1u, opener->opened.size());
    const std::string state = ThirdLoginViewController::parseUrl(opener->opened[0])["state"];
    ASSERT_EQ("https://auth.example/authorize?state=" + state, opener->opened[0]);
    ASSERT_TRUE(p->landingOpen());
    const int port = parseUrlParts(p->landingBase()).port;
    ASSERT_GT(port, 0);

    EXPECT_EQ(0u, fetch(port, "/favicon.ico").rfind("HTTP/1.1 404", 0));
    EXPECT_EQ(0u, fetch(port, "http://evil.example/pages/ThirdParty/qq.html?code=1&state=2").rfind("HTTP/1.1 400", 0));
    // Landings that are not this page's answer: refused, and the listener waits on.
    const std::string forged[] = {
        "/pages/ThirdParty/qq.html?code=ATTACKER&state=ATTACKERSTATE",
        "/pages/ThirdParty/qq.html?code=ATTACKER",
        "/pages/ThirdParty/qq.html?code=ATTACKER&state=",
        "/pages/ThirdParty/qq.html?code=ATTACKER&state=" + state.substr(0, 31),
        "/pages/ThirdParty/qq.html?code=ATTACKER&state=" + state + "0",
        "/pages/ThirdParty/weibo.html?code=ATTACKER&state=" + state.substr(1) + "x",
        "/pages/ThirdParty/qq.html?code=ATTACKER&state%3D" + state,
    };
    for (const auto& target : forged) {
        const std::string answer = fetch(port, target);
        EXPECT_EQ(0u, answer.rfind("HTTP/1.1 403", 0)) << target << "\n" << answer;
        EXPECT_NE(std::string::npos, answer.find("重新登录")) << target;
        EXPECT_TRUE(p->landingOpen());
    }
    dispatch->advanceMs(1000);
    dispatch->runMain();
    EXPECT_TRUE(heard->calls.empty());
    EXPECT_EQ(p, host->topScreen());

    const std::string page = fetch(port, "/pages/ThirdParty/qq.html?code=G%2B1&state=" + state);
    EXPECT_EQ(0u, page.rfind("HTTP/1.1 200", 0)) << page;
    EXPECT_NE(std::string::npos, page.find("请返回游戏"));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (heard->calls.empty() && std::chrono::steady_clock::now() < deadline) {
        dispatch->runMain();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(std::vector<std::string>{"login 2 [" + state + "] [G+1] shown no"}, heard->calls);
    EXPECT_FALSE(p->landingOpen());
    EXPECT_EQ("", fetch(port, "/pages/ThirdParty/qq.html?code=again&state=" + state)) << "nobody listens any more";
}

TEST(LoopbackLanding, ConnectionsLeftIdleNeitherHoldUpNorShutOutTheLanding)
{
    for (const std::size_t idle : {std::size_t(40), LoopbackLanding::kMaxConnections + 16}) {
        SCOPED_TRACE(idle);
        LoopbackLanding l;
        ASSERT_TRUE(l.start("http://127.0.0.1:0/", {"/land"}, {},
                            [](const std::string& url) { return url.find("state=mine") != std::string::npos; }));
        std::vector<int> fds;
        for (std::size_t i = 0; i < idle; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<std::uint16_t>(l.port()));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ASSERT_EQ(0, ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a));
            fds.push_back(fd);
        }
        const auto sent = std::chrono::steady_clock::now();
        EXPECT_EQ(0u, fetch(l.port(), "/land?state=other").rfind("HTTP/1.1 403", 0)) << "served among the idle ones";
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent).count();
        std::printf("%zu idle connections: a request answered in %lld ms\n", idle, static_cast<long long>(ms));

        // Each idle one is closed by the listener, which listens on.
        for (int fd : fds) {
            pollfd pf{fd, POLLIN, 0};
            EXPECT_EQ(1, ::poll(&pf, 1, 20000));
            char c;
            EXPECT_GE(0, ::recv(fd, &c, 1, 0));
            ::close(fd);
        }
        EXPECT_TRUE(l.listening());
        const std::string page = fetch(l.port(), "/land?code=1&state=mine");
        EXPECT_EQ(0u, page.rfind("HTTP/1.1 200", 0)) << page;
        l.stop();
    }
}

TEST(LoopbackLanding, OnlyLoopbackHttpLandingAddressesAreServed)
{
    for (const char* base : {"https://127.0.0.1:0/", "http://example.com:0/", "http://10.0.0.1:0/", "ftp://127.0.0.1/",
                             "127.0.0.1:0", ""}) {
        LoopbackLanding l;
        EXPECT_FALSE(l.start(base, {"/x"}, {})) << base;
        EXPECT_FALSE(l.listening());
    }
    LoopbackLanding l;
    ASSERT_TRUE(l.start("http://localhost:0/app", {"/x"}, {}));
    EXPECT_EQ(0u, l.base().rfind("http://localhost:", 0));
    EXPECT_EQ("/app", l.base().substr(l.base().size() - 4));
    l.stop();
    EXPECT_FALSE(l.listening());
}
