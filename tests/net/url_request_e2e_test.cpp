// The HTTP fetch against the test peer's announcement server: only a
// completed 200 answer gives text; error pages, silence and closed ports give
// the empty text, within the fetch's timeouts.
#include "net/NetTestUtil.h"
#include "net/PeerProcess.h"
#include "net/URLRequest.h"
#include "core/plug/Plug.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testpeer::PeerProcess;

namespace {

// Each peer has its own web port, so the address is built per test from the number the peer
// reports.
std::wstring announcementUrl(int port)
{
    return L"http://127.0.0.1:" + std::to_wstring(port) + L"/download/Announcement.txt";
}

} // namespace

TEST(UrlRequest, AnAnswerOf200GivesItsTextCutAt1023Characters)
{
    // At 3000 characters the body is well past the limit, so the 1023 expected below can only come
    // from the cut.
    const std::string longText(3000, 'x');
    struct Case {
        std::string body;
        std::wstring expected;
    } cases[] = {
        {"abc", L"abc"},
        {"公告：今天维护", L"公告：今天维护"},
        {longText, std::wstring(1023, L'x')},
        {"ok\xff\xfe then", L"ok"}, // stops at the first invalid sequence
    };
    for (const Case& c : cases) {
        // The body is a start argument of the peer, so each case needs a peer of its own.
        PeerProcess peer({"--web", "--announcement", c.body});
        ASSERT_TRUE(peer.ok());
        URLRequest request;
        EXPECT_TRUE(request.init());
        // Wrapping the result in a wstring makes the check compare characters; two bare pointers
        // would compare addresses.
        EXPECT_EQ(c.expected, std::wstring(request.request(announcementUrl(peer.webPort()).c_str())));
        EXPECT_TRUE(peer.waitEvent("web request").has_value());
    }
}

TEST(UrlRequest, ErrorPagesSilenceAndClosedPortsGiveNoText)
{
    {
        PeerProcess peer({"--web", "--announcement", "hidden", "--web-status", "404"});
        ASSERT_TRUE(peer.ok());
        URLRequest request;
        // No init() is called here. The event awaited below shows that the fetch still went out,
        // so the empty text comes from the 404 and not from a request that was never sent.
        EXPECT_EQ(L"", std::wstring(request.request(announcementUrl(peer.webPort()).c_str())));
        auto ev = peer.waitEvent("web request");
        ASSERT_TRUE(ev.has_value());
        EXPECT_EQ(404, (*ev)["status"].get<int>());
    }
    {
        PeerProcess peer({"--web", "--announcement", "late", "--web-stall"});
        ASSERT_TRUE(peer.ok());
        URLRequest request;
        // Short limits, set before the request, keep the stalled answer from holding up the test.
        request.setTimeouts(500, 1000);
        EXPECT_EQ(L"", std::wstring(request.request(announcementUrl(peer.webPort()).c_str())));
    }
    URLRequest request;
    EXPECT_EQ(L"", std::wstring(request.request(announcementUrl(nettest::closedPort()).c_str())));
    // The .invalid domain is reserved and does not resolve, so this fetch fails before there is a
    // server to reach, unlike the closed port above.
    EXPECT_EQ(L"", std::wstring(request.request(L"http://host.invalid:8080/download/Announcement.txt")));
}

TEST(UrlRequest, ASecondRequestReplacesTheTextTheFirstPointerShows)
{
    PeerProcess first({"--web", "--announcement", "first"});
    PeerProcess second({"--web", "--announcement", "second"});
    ASSERT_TRUE(first.ok() && second.ok());
    URLRequest request;
    const wchar_t* text = request.request(announcementUrl(first.webPort()).c_str());
    // The text is copied and checked before the second request, which overwrites it in place.
    EXPECT_EQ(L"first", std::wstring(text));
    const wchar_t* again = request.request(announcementUrl(second.webPort()).c_str());
    EXPECT_EQ(L"second", std::wstring(again));
    // Both arguments are plain pointers, so this compares addresses: a caller that keeps the first
    // pointer sees the second text through it.
    EXPECT_EQ(text, again);
}
