// The game-server client's receive path, link loss and the frames a slow link
// cannot take yet, against the protocol test peer.
#include "core/timer/TimerFactory.h"
#include "net/I_TcpLayer.h"
#include "net/NetClient.h"
#include "net/NetHeartbeat.h"
#include "net/TcpLayer.h"
#include "net/NetTestUtil.h"
#include "net/PeerProcess.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using nettest::le32;
using nettest::pumpUntil;
using testpeer::PeerProcess;

namespace {

// The client with its transport and handler tables in reach of the tests.
class LinkOpenClient : public NetClient {
public:
    using NetClient::dispatcher_;
    using NetClient::transport_;
};

struct LinkSession {
    PeerProcess peer;
    LinkOpenClient client;
    bool connected = false;
    bool taken = true; // the command for the peer before the link, taken

    explicit LinkSession(const std::vector<std::string>& peerArgs = {}, const char* before = nullptr)
        : peer(peerArgs)
    {
        if (before)
            taken = peer.take(before);
        client.onConnect = [this](bool ok) { connected = ok; };
        client.init();
    }
    bool connect()
    {
        return peer.ok() && taken && client.start("127.0.0.1", peer.port()) &&
               pumpUntil([&] { return connected; }, [&] { client.update(); }) &&
               peer.waitEvent("accepted").has_value();
    }
};

std::string msgHex(int id, const std::string& payload)
{
    return std::to_string(id) + " " + testpeer::hex(payload);
}

} // namespace

TEST(NetClientLink, ReceivedFramesReachTheHandlersByIdAndByNameInOrder)
{
    LinkSession s;
    ASSERT_TRUE(s.connect());
    std::vector<std::string> calls;
    s.client.dispatcher_.on(static_cast<ServerMsg>(200), [&](void* p, int) {
        calls.push_back(p ? "200:" + std::string(static_cast<char*>(p), 3) : "200:null");
    });
    s.client.dispatcher_.on(static_cast<ServerMsg>(201),
                            [&](void* p, int) { calls.push_back(p ? "201:payload" : "201:null"); });
    auto rec = [&](const char* tag) {
        return [&calls, tag](void* d, int n) {
            calls.push_back(std::string(tag) + ":" + std::string(static_cast<char*>(d), std::size_t(n)));
        };
    };
    s.client.regNetCallback(L"好友信息数据", rec("f1"), 0);
    s.client.regNetCallback(L"好友信息数据", rec("f2"), 7);
    s.client.regNetCallback(L"好友信息数据", rec("f3"), 2);
    s.client.regNetCallback(L"好友信息数据", rec("f4"), 0);

    s.peer.command("msg " + msgHex(200, "abc"));
    s.peer.command("msg 201 "); // empty payload: null pointer
    s.peer.command("raw " + testpeer::hex(le32(12) + "\xc8" + le32(10) + "abcdefg")); // payload does not fit
    s.peer.command("raw " + testpeer::hex(le32(5) + "\xc8" + le32(-3)));              // negative payload length
    s.peer.command("raw " + testpeer::hex(le32(4) + "\xc8" + "abc"));                 // shorter than a header
    s.peer.command("raw " +
                   testpeer::hex(le32(20) + "\xc8" + le32(3) + "xyz" + std::string(12, '!'))); // trailing bytes
    s.peer.command("named 好友信息数据 " + testpeer::hex(std::string("ok")));
    s.peer.command("named 无人 " + testpeer::hex(std::string("no")));
    ASSERT_TRUE(pumpUntil([&] { return calls.size() >= 7; }, [&] { s.client.update(); }));
    for (int i = 0; i < 10; ++i)
        s.client.update();
    EXPECT_EQ((std::vector<std::string>{"200:abc", "201:null", "200:xyz", "f1:ok", "f4:ok", "f3:ok", "f2:ok"}),
              calls);
}

TEST(NetClientLink, AMalformedNamedMessageIsDroppedAndTheNextOneHandled)
{
    LinkSession s;
    ASSERT_TRUE(s.connect());
    std::vector<std::string> got;
    s.client.regNetCallback(
        L"ok", [&](void* d, int n) { got.push_back(std::string(static_cast<char*>(d), std::size_t(n))); }, 0);
    const std::string name = "ok";
    // Data length reaching past the payload; a name length past it; then a good one.
    const std::string badData =
        le32(2) + name + std::string(1, '\0') + le32(0) + le32(500) + "zz" + std::string(19, '\0');
    const std::string badName =
        le32(900) + name + std::string(1, '\0') + le32(0) + le32(0) + std::string(19, '\0');
    s.peer.command("msg 38 " + testpeer::hex(badData));
    s.peer.command("msg 38 " + testpeer::hex(badName));
    s.peer.command("named ok " + testpeer::hex(std::string("fine")));
    ASSERT_TRUE(pumpUntil([&] { return !got.empty(); }, [&] { s.client.update(); }));
    EXPECT_EQ(std::vector<std::string>{"fine"}, got);
}

TEST(NetClientLink, LinkLossIsDeliveredOnceOnTheMainThread)
{
    LinkSession s;
    ASSERT_TRUE(s.connect());
    int lost = 0, events = 0;
    std::thread::id where;
    s.client.onDisconnect = [&] {
        ++lost;
        where = std::this_thread::get_id();
    };
    s.client.regJsonCallback(L"断线", [&](const wchar_t* text) {
        ++events;
        EXPECT_STREQ(L"", text);
    });
    s.peer.command("close");
    ASSERT_TRUE(pumpUntil([&] { return lost > 0; }, [&] { s.client.update(); }));
    for (int i = 0; i < 20; ++i)
        s.client.update();
    EXPECT_EQ(1, lost);
    EXPECT_EQ(1, events);
    EXPECT_EQ(std::this_thread::get_id(), where);
    EXPECT_FALSE(s.client.running());
}

namespace {

// A server that has stopped reading: one large frame fills the socket's
// buffers, and forty more fill the link's own queue, so the next frame is refused.
void fillTheLink(LinkSession& s)
{
    std::vector<char> big(nettest::stallingFrameSize(), 'q');
    ASSERT_TRUE(s.client.sendNamedMsg(L"big", big.data(), int(big.size())));
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(s.client.sendCmd(L"心跳", nullptr)) << i;
    ASSERT_EQ(0u, s.client.backlogFrames());
}

} // namespace

TEST(NetClientLink, WhatAStalledLinkCannotTakeWaitsInOrderAndArrivesOnceTheServerReads)
{
    LinkSession s({"--rcvbuf", nettest::smallWindow()}, "stall");
    ASSERT_TRUE(s.connect());
    fillTheLink(s);
    // Refused by the link, held back at once (the main thread waits for
    // nothing), in the order sent; the frames of the pump find no room either.
    for (int i = 1; i <= 30; ++i)
        ASSERT_TRUE(s.client.hitPlayer(i)) << i;
    for (int i = 0; i < 5; ++i)
        s.client.update();
    EXPECT_EQ(30u, s.client.backlogFrames());
    EXPECT_EQ(30 * (9 + NetClient::kBacklogFrameCost), s.client.backlogBytes());

    s.peer.command("resume");
    // The pump hands them over as the link makes room.
    std::size_t seen = 0;
    auto frames = s.peer.framesUntil([&](const nlohmann::json&) { return ++seen == 71; }, nettest::kWaitMs,
                                     [&] { s.client.update(); });
    ASSERT_EQ(71u, frames.size());
    EXPECT_EQ(38, frames[0]["id"]);
    for (std::size_t i = 1; i <= 40; ++i)
        EXPECT_EQ(11, frames[i]["id"]) << i;
    for (int i = 1; i <= 30; ++i)
        EXPECT_EQ(testpeer::hex(nettest::body(20, le32(i))), frames[std::size_t(40 + i)]["hex"]) << "frame " << i;
    EXPECT_EQ(0u, s.client.backlogFrames());
    EXPECT_EQ(0u, s.client.backlogBytes());
    // With room again a frame goes straight to the link.
    ASSERT_TRUE(s.client.hitPlayer(43));
    EXPECT_EQ(0u, s.client.backlogFrames());
    auto next = s.peer.waitEvent("frame");
    ASSERT_TRUE(next);
    EXPECT_EQ("14040000002b000000", (*next)["hex"]);
}

TEST(NetClientLink, AFailedLinkKeepsNothingBackAndTheLossStartsTheReconnection)
{
    TimerFactory timers;
    LinkSession s({"--rcvbuf", nettest::smallWindow()}, "stall");
    s.client.setTimerFactory(&timers);
    s.client.init();
    ASSERT_TRUE(s.connect());
    int lost = 0;
    s.client.onDisconnect = [&] { ++lost; };
    fillTheLink(s);
    ASSERT_TRUE(s.client.hitCreature(1));
    ASSERT_TRUE(s.client.hitCreature(2));
    EXPECT_EQ(2u, s.client.backlogFrames());
    // The peer goes away; its loss notice waits in the transport unpumped.
    s.peer.command("close");
    ASSERT_TRUE(pumpUntil([&] { return s.client.transport_->linkDown(); }));
    EXPECT_FALSE(s.client.hitCreature(99)) << "a failed link takes nothing more";
    s.client.update();
    EXPECT_EQ(1, lost);
    EXPECT_EQ(0u, s.client.backlogFrames());
    EXPECT_EQ(NetClient::LinkState::Lost, s.client.linkState());
}

TEST(NetClientLink, ALinkThatLeavesTooMuchUnreadIsClosedAndItsLossReported)
{
    TimerFactory timers;
    LinkSession s({"--rcvbuf", nettest::smallWindow()}, "stall");
    s.client.setTimerFactory(&timers);
    s.client.init();
    ASSERT_TRUE(s.connect());
    int lost = 0;
    s.client.onDisconnect = [&] { ++lost; };
    fillTheLink(s);
    const std::vector<char> mib(std::size_t(1) << 20, 'm');
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(s.client.sendNamedMsg(L"mib", mib.data(), int(mib.size()))) << i;
    EXPECT_EQ(3u, s.client.backlogFrames());
    // The fourth would pass the bound: the link is closed instead of holding more.
    EXPECT_FALSE(s.client.sendNamedMsg(L"mib", mib.data(), int(mib.size())));
    EXPECT_EQ(0u, s.client.backlogFrames());
    EXPECT_EQ(0u, s.client.backlogBytes());
    EXPECT_TRUE(s.client.transport_->linkDown());
    s.client.update();
    EXPECT_EQ(1, lost);
    EXPECT_EQ(NetClient::LinkState::Lost, s.client.linkState());
}

TEST(NetClientLink, TheHeartbeatGoesOutEveryFiveSecondsAfterLogin)
{
    testsupport::ManualClock clock;
    TimerFactory timers;
    LinkSession s;
    s.client.setTimerFactory(&timers);
    ASSERT_TRUE(s.connect());
    ASSERT_TRUE(s.client.login(L"10086"));
    NetHeartbeat heartbeat(timers, s.client);
    heartbeat.start();

    int marker = 0;
    auto step = [&](int ms) {
        clock.advanceMs(ms);
        timers.update();
        s.client.hitPlayer(++marker);
    };
    testsupport::ManualWallClock wall;
    wall.stepSeconds(-3600); // the time of day set back an hour does not delay it
    step(4999);              // not yet
    step(1);                 // 5000 ms
    step(4999);
    step(1); // 10000 ms
    heartbeat.stop();
    step(5000); // stopped
    auto frames = s.peer.framesUntil(
        [&](const nlohmann::json& f) { return f.value("id", 0) == 20 && f["fields"].value("id", 0) == marker; });
    std::vector<int> ids;
    for (auto& f : frames)
        ids.push_back(f.value("id", 0));
    EXPECT_EQ((std::vector<int>{5, 20, 11, 20, 20, 11, 20, 20}), ids);
    EXPECT_EQ("0b00000000", frames[2]["hex"]);
}

TEST(NetClientLink, TheTwentyMillisecondTimerPumpsTheTransportOnlyAfterALinkLoss)
{
    testsupport::ManualClock clock;
    TimerFactory timers;
    LinkSession s;
    s.client.setTimerFactory(&timers);
    s.client.init();
    ASSERT_TRUE(s.connect());
    int frames = 0, lost = 0;
    s.client.dispatcher_.on(static_cast<ServerMsg>(200), [&](void*, int) { ++frames; });
    s.client.onDisconnect = [&] { ++lost; };
    auto* layer = dynamic_cast<TcpLayer*>(s.client.transport_.get());
    ASSERT_TRUE(layer);

    std::string raw;
    for (int i = 0; i < 25; ++i)
        raw += le32(5) + std::string("\xc8\0\0\0\0", 5);
    s.peer.command("raw " + testpeer::hex(raw));
    ASSERT_TRUE(pumpUntil([&] { return layer->queuedFrames() == 25; }));
    clock.advanceMs(100);
    timers.update(); // the link stands: the frame loop pumps, not the timer
    EXPECT_EQ(0, frames);

    s.peer.command("close");
    ASSERT_TRUE(pumpUntil([&] { return layer->linkDown(); }));
    s.client.update(); // the loss, then 20 frames
    EXPECT_EQ(1, lost);
    EXPECT_EQ(20, frames);
    clock.advanceMs(19);
    timers.update();
    EXPECT_EQ(20, frames);
    clock.advanceMs(1);
    timers.update();
    EXPECT_EQ(25, frames);
}

// The link's events come from the client alone: the server's texts named
// like them are none. The player's retry replaces the link: a lost link for
// every listener, whose held-back frames go with it, and the new link's
// connection and login are told as on the reconnection road.
TEST(NetClientLink, ARetryReplacesTheLinkAsALostOneAndNoServerTextIsALinkEvent)
{
    using E = I_NetClient::LinkEvent;
    LinkSession s({"--serve", "--rcvbuf", nettest::smallWindow()});
    ASSERT_TRUE(s.connect());
    std::vector<E> events;
    s.client.regLinkEvent([&](E e) { events.push_back(e); });
    bool marked = false;
    s.client.regNetCallback(L"ok", [&](void*, int) { marked = true; }, 0);
    for (const char* text : {"断线", "重连", "isLogined"})
        s.peer.command(std::string("json ") + text + " x");
    s.peer.command("named ok " + testpeer::hex(std::string("1")));
    ASSERT_TRUE(pumpUntil([&] { return marked; }, [&] { s.client.update(); }));
    EXPECT_TRUE(events.empty()) << "a server's text taken for a link event";

    s.peer.command("stall");
    s.peer.command("ping stalled");
    ASSERT_TRUE(s.peer.waitEvent("pong", nettest::kWaitMs, [&] { s.client.update(); }));
    fillTheLink(s);
    ASSERT_TRUE(s.client.hitPlayer(1));
    EXPECT_EQ(1u, s.client.backlogFrames());
    s.connected = false;
    ASSERT_TRUE(s.client.connectAgain());
    EXPECT_EQ(std::vector<E>{E::Replaced}, events);
    EXPECT_EQ(0u, s.client.backlogFrames()) << "the old link's held-back frames stayed";
    s.peer.command("resume");
    ASSERT_TRUE(pumpUntil([&] { return s.connected; }, [&] { s.client.update(); }));
    EXPECT_EQ((std::vector<E>{E::Replaced, E::Back}), events);
    ASSERT_TRUE(s.client.login(L"10086"));
    ASSERT_TRUE(pumpUntil([&] { return events.size() == 3; }, [&] { s.client.update(); }));
    EXPECT_EQ((std::vector<E>{E::Replaced, E::Back, E::LoggedIn}), events);

    ASSERT_TRUE(s.client.hitPlayer(77));
    const std::string held = testpeer::hex(nettest::body(20, le32(1)));
    const std::string last = testpeer::hex(nettest::body(20, le32(77)));
    auto frames = s.peer.framesUntil([&](const nlohmann::json& f) { return f.value("hex", "") == last; },
                                     nettest::kWaitMs, [&] { s.client.update(); });
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(last, frames.back().value("hex", ""));
    for (const auto& f : frames)
        EXPECT_NE(held, f.value("hex", "")) << "a frame held back for the old link went out on the new one";
}
