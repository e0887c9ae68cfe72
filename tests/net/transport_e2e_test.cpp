// The TCP link and the transport layer against the protocol test peer.
#include "net/NetTestUtil.h"
#include "net/PeerProcess.h"
#include "net/I_NetEvent.h"
#include "net/TcpLayer.h"
#include "net/TcpLink.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using nettest::le32;
using nettest::pumpUntil;
using testpeer::PeerProcess;

namespace {

// What the owner of a transport sees, in delivery order.
struct Recorder {
    std::vector<std::string> log; // "connect:1", "disconnect", "frame:<hex>"
    std::vector<std::thread::id> threads;
    int disconnects = 0;

    void attach(I_TcpLayer& layer)
    {
        layer.connectCallback = [this](bool ok) { note(std::string("connect:") + (ok ? "1" : "0")); };
        layer.disconnectCallback = [this] {
            ++disconnects;
            note("disconnect");
        };
        layer.receiveCallback = [this](char* d, int n) { note("frame:" + testpeer::hex(d, std::size_t(n))); };
    }
    void note(const std::string& s)
    {
        log.push_back(s);
        threads.push_back(std::this_thread::get_id());
    }
    bool has(const std::string& s) const
    {
        for (auto& l : log)
            if (l == s)
                return true;
        return false;
    }
};

struct Connected {
    PeerProcess peer;
    std::unique_ptr<TcpLayer> layer = std::make_unique<TcpLayer>();
    Recorder rec;

    bool taken = true; // the command for the peer before the link, taken

    explicit Connected(const std::vector<std::string>& peerArgs = {}, const char* before = nullptr)
        : peer(peerArgs)
    {
        if (before)
            taken = peer.take(before);
        rec.attach(*layer);
    }
    bool connect()
    {
        if (!peer.ok() || !taken || !layer->connect("127.0.0.1", peer.port()))
            return false;
        return pumpUntil([&] { return rec.has("connect:1"); }, [&] { layer->update(); }) &&
               peer.waitEvent("accepted").has_value();
    }
};

} // namespace

TEST(Transport, ConnectsSendsAndDeliversFramesOnTheCallingThread)
{
    Connected c;
    ASSERT_TRUE(c.connect());

    ASSERT_TRUE(c.layer->send("hello", 5));
    auto got = c.peer.waitEvent("frame");
    ASSERT_TRUE(got);
    EXPECT_EQ("68656c6c6f", (*got)["hex"]);

    // An empty body reaches the receive callback with length 0.
    c.peer.command("frame ");
    c.peer.command("frame 0102");
    ASSERT_TRUE(pumpUntil([&] { return c.rec.log.size() >= 3; }, [&] { c.layer->update(); }));
    EXPECT_EQ((std::vector<std::string>{"connect:1", "frame:", "frame:0102"}), c.rec.log);
    for (auto id : c.rec.threads)
        EXPECT_EQ(std::this_thread::get_id(), id);
}

TEST(Transport, OneUpdateDeliversAllEventsThenAtMostTwentyFrames)
{
    testsupport::ManualClock clock; // the frames take no time: only the count bounds them
    Connected c;
    ASSERT_TRUE(c.connect());
    std::string raw;
    for (int i = 0; i < 25; ++i)
        raw += le32(1) + char(i);
    // The frames arrive first, the loss after them.
    c.peer.command("raw " + testpeer::hex(raw));
    ASSERT_TRUE(pumpUntil([&] { return c.layer->queuedFrames() == 25; }));
    c.peer.command("close");
    ASSERT_TRUE(pumpUntil([&] { return c.layer->linkDown(); }));

    c.rec.log.clear();
    c.layer->update();
    ASSERT_EQ(21u, c.rec.log.size());
    EXPECT_EQ("disconnect", c.rec.log[0]);
    EXPECT_EQ("frame:00", c.rec.log[1]);
    EXPECT_EQ("frame:13", c.rec.log[20]);
    c.layer->update();
    ASSERT_EQ(26u, c.rec.log.size());
    EXPECT_EQ("frame:18", c.rec.log[25]);
    c.layer->update();
    EXPECT_EQ(26u, c.rec.log.size());
    EXPECT_EQ(1, c.rec.disconnects);
}

// Frames whose handling takes long go out a few per update: once the
// update's time is spent the rest wait for the next one, in order, and every
// update delivers at least one.
TEST(Transport, CostlyFramesStopAnUpdateOnceItsTimeIsSpent)
{
    testsupport::ManualClock clock;
    Connected c;
    ASSERT_TRUE(c.connect());
    std::string raw;
    for (int i = 0; i < 6; ++i)
        raw += le32(1) + char(i);
    c.peer.command("raw " + testpeer::hex(raw));
    ASSERT_TRUE(pumpUntil([&] { return c.layer->queuedFrames() == 6; }));

    const int budget = TcpLayer::kFrameBudgetMs;
    std::vector<int> delivered;
    c.layer->receiveCallback = [&](char* d, int) {
        delivered.push_back(d[0]);
        clock.advanceMs(budget / 2 + 1); // two frames spend the budget
    };
    std::vector<std::size_t> counts;
    while (delivered.size() < 6 && counts.size() < 10) {
        const std::size_t before = delivered.size();
        c.layer->update();
        counts.push_back(delivered.size() - before);
    }
    EXPECT_EQ((std::vector<std::size_t>{2, 2, 2}), counts);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), delivered);

    // A frame that alone takes longer than the budget still goes, one per update.
    c.peer.command("raw " + testpeer::hex(le32(1) + char(6) + le32(1) + char(7)));
    ASSERT_TRUE(pumpUntil([&] { return c.layer->queuedFrames() == 2; }));
    c.layer->receiveCallback = [&](char* d, int) {
        delivered.push_back(d[0]);
        clock.advanceMs(budget * 10);
    };
    c.layer->update();
    EXPECT_EQ(7u, delivered.size());
    c.layer->update();
    EXPECT_EQ(8u, delivered.size());
}

TEST(Transport, AnEventQueuedByAnEventRunsInTheSameUpdate)
{
    Connected c;
    ASSERT_TRUE(c.peer.ok());
    // Closing from the connect callback queues the loss, which runs at once.
    c.layer->connectCallback = [&](bool ok) {
        c.rec.note(ok ? "connect:1" : "connect:0");
        c.layer->close();
    };
    ASSERT_TRUE(c.layer->connect("127.0.0.1", c.peer.port()));
    ASSERT_TRUE(pumpUntil([&] { return !c.rec.log.empty(); }, [&] { c.layer->update(); }));
    EXPECT_EQ((std::vector<std::string>{"connect:1", "disconnect"}), c.rec.log);
}

TEST(Transport, AFrameLengthOutsideTheLimitClosesTheLinkAndDeliversNothingOfIt)
{
    struct Case {
        const char* what;
        std::string head;
    };
    const Case cases[] = {
        {"negative", le32(-1)},
        {"above 512000", le32(600000)},
        {"just above", le32(512001)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Connected c;
        ASSERT_TRUE(c.connect());
        // A good frame, then the bad head with bytes that would pass for frames.
        const std::string raw = le32(2) + "ok" + k.head + std::string(64, '\0') + le32(1) + "x";
        c.peer.command("raw " + testpeer::hex(raw));
        ASSERT_TRUE(c.peer.waitEvent("closed"));
        ASSERT_TRUE(pumpUntil([&] { return c.rec.disconnects == 1; }, [&] { c.layer->update(); }));
        c.layer->update();
        // Whether the frame or the loss is pumped first depends on the pump
        // that found them; nothing after the bad head is delivered.
        std::vector<std::string> log = c.rec.log;
        std::sort(log.begin(), log.end());
        EXPECT_EQ((std::vector<std::string>{"connect:1", "disconnect", "frame:6f6b"}), log);
    }
}

TEST(Transport, AFrameOfExactlyTheLimitIsDelivered)
{
    Connected c;
    ASSERT_TRUE(c.connect());
    c.peer.command("frame " + std::string(2 * TcpLink::kMaxBody, 'a'));
    ASSERT_TRUE(pumpUntil([&] { return c.rec.log.size() == 2; }, [&] { c.layer->update(); }));
    EXPECT_EQ(std::size_t(TcpLink::kMaxBody) * 2 + 6, c.rec.log[1].size());
    EXPECT_EQ(0, c.rec.disconnects);
}

TEST(Transport, ARefusedConnectionReportsTheFailureAndNoLoss)
{
    TcpLayer layer;
    Recorder rec;
    rec.attach(layer);
    ASSERT_TRUE(layer.connect("127.0.0.1", nettest::closedPort()));
    ASSERT_TRUE(pumpUntil([&] { return !rec.log.empty(); }, [&] { layer.update(); }));
    EXPECT_TRUE(layer.linkDown());
    layer.close();
    layer.update();
    EXPECT_EQ((std::vector<std::string>{"connect:0"}), rec.log);
}

TEST(Transport, LinkLossIsReportedOnceWhenReadAndWriteBothFail)
{
    Connected c({"--rcvbuf", nettest::smallWindow()}, "stall");
    ASSERT_TRUE(c.connect());
    // A write that cannot finish, then the peer goes away with unread data.
    std::vector<char> big(nettest::stallingFrameSize(), 'z');
    ASSERT_TRUE(c.layer->send(big.data(), int(big.size())));
    c.peer.command("close");
    ASSERT_TRUE(c.peer.waitEvent("closed"));
    ASSERT_TRUE(pumpUntil([&] { return c.layer->linkDown(); }));
    for (int i = 0; i < 5; ++i)
        c.layer->update();
    c.layer->close();
    c.layer->update();
    EXPECT_EQ(1, c.rec.disconnects);
}

TEST(Transport, AStalledPeerFillsTheSendQueueAndTheFortySecondPendingFrameIsRefused)
{
    Connected c({"--rcvbuf", nettest::smallWindow()}, "stall");
    ASSERT_TRUE(c.connect());
    // Far more than the socket buffers hold: this frame stays in the queue.
    std::vector<char> big(nettest::stallingFrameSize(), 'b');
    ASSERT_TRUE(c.layer->send(big.data(), int(big.size())));
    for (int i = 1; i <= 40; ++i)
        ASSERT_TRUE(c.layer->send(&i, 4)) << "pending frame " << i + 1;
    int refused = 41;
    EXPECT_FALSE(c.layer->send(&refused, 4));

    c.peer.command("resume");
    auto frames = c.peer.framesUntil([](const nlohmann::json& f) { return f.value("hex", "") == "28000000"; },
                                     nettest::kWaitMs);
    ASSERT_EQ(41u, frames.size());
    EXPECT_EQ(nettest::stallingFrameSize(), frames[0]["size"].get<std::size_t>());
    EXPECT_EQ("01000000", frames[1]["hex"]);
    // Drained, the queue takes frames again, and the refused one never left.
    ASSERT_TRUE(c.layer->send("z", 1));
    auto next = c.peer.waitEvent("frame");
    ASSERT_TRUE(next);
    EXPECT_EQ("7a", (*next)["hex"]);
}

TEST(Transport, DestroyingALayerDropsItsQueuedFrames)
{
    Connected c;
    ASSERT_TRUE(c.connect());
    c.peer.command("raw " + testpeer::hex(le32(1) + "a" + le32(1) + "b"));
    ASSERT_TRUE(pumpUntil([&] { return c.layer->queuedFrames() == 2; }));
    c.layer.reset();
    EXPECT_EQ((std::vector<std::string>{"connect:1"}), c.rec.log);
}

namespace {
// A layer that notes the most bytes it ever held, right after each frame it
// took, and whether it ever asked its link to stop reading.
class WatchedLayer : public TcpLayer {
public:
    std::atomic<std::size_t> peak{0};
    std::atomic<bool> held{false};
    bool onReceive(const void* data, int len) override
    {
        const bool more = TcpLayer::onReceive(data, len);
        const std::size_t now = queuedBytes();
        std::size_t seen = peak.load();
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
        if (!more)
            held = true;
        return more;
    }
};
} // namespace

TEST(Transport, AServerFasterThanThePumpIsHeldAtTheBoundAndEveryFrameStillArrives)
{
    Connected c;
    auto watched = std::make_unique<WatchedLayer>();
    WatchedLayer* layer = watched.get();
    c.layer = std::move(watched);
    c.rec.attach(*c.layer);
    std::vector<std::pair<int, int>> got; // (index, length)
    c.layer->receiveCallback = [&](char* d, int n) {
        int index = -1;
        if (n >= 4)
            std::memcpy(&index, d, 4);
        got.emplace_back(index, n);
    };
    ASSERT_TRUE(c.connect());

    // Far more than the bound and the sockets' buffers together.
    const int frames = 60;
    c.peer.command("flood " + std::to_string(frames) + " " + std::to_string(TcpLink::kMaxBody));
    // Nothing is pumped: the link must stop reading once the next largest
    // frame could pass the bound.
    ASSERT_TRUE(pumpUntil([&] { return layer->held.load(); }, {}, nettest::kWaitMs))
        << "the link never stopped reading";
    const std::size_t largest = TcpLink::kMaxBody + TcpLayer::kFrameCost;
    EXPECT_GT(layer->queuedBytes() + largest, TcpLayer::kMaxQueuedBytes);
    // Held back from reading, the link still writes, and takes no more frames.
    ASSERT_TRUE(c.layer->send("ping", 4));
    auto ping = c.peer.waitEvent("frame", nettest::kWaitMs);
    ASSERT_TRUE(ping);
    EXPECT_EQ("70696e67", (*ping)["hex"]);
    EXPECT_LE(layer->queuedBytes(), TcpLayer::kMaxQueuedBytes);

    // A slow pump drains it; nothing is dropped or reordered.
    ASSERT_TRUE(pumpUntil([&] { return int(got.size()) == frames; }, [&] { c.layer->update(); }, 60000));
    ASSERT_TRUE(c.peer.waitEvent("flooded", nettest::kWaitMs));
    for (int i = 0; i < frames; ++i) {
        EXPECT_EQ(i, got[std::size_t(i)].first);
        EXPECT_EQ(TcpLink::kMaxBody, got[std::size_t(i)].second);
    }
    EXPECT_LE(layer->peak.load(), TcpLayer::kMaxQueuedBytes);
    EXPECT_EQ(0u, layer->queuedBytes());
    EXPECT_EQ(0, c.rec.disconnects);
}

namespace {
struct CountingListener : I_NetEvent {
    int connected = 0, failed = 0, received = 0, lost = 0;
    bool onConnected() override { return ++connected; }
    bool onConnectFailed() override { return ++failed; }
    bool onReceive(const void*, int) override { return ++received; }
    bool onDisconnected() override { return ++lost; }
    bool onIdle() override { return true; }
};
} // namespace

TEST(TcpLinkAlone, RefusesEmptyFramesAndNonIpv4HostsAndClosesQuietlyWhenNeverConnected)
{
    TcpLink link;
    CountingListener l;
    link.setListener(&l);
    int v = 1;
    EXPECT_FALSE(link.send(nullptr, 4));
    EXPECT_FALSE(link.send(&v, 0));
    EXPECT_FALSE(link.send(&v, -3));
    EXPECT_EQ(0u, link.queuedFrames());
    EXPECT_FALSE(link.connect("::1", 80));
    EXPECT_TRUE(link.close());
    EXPECT_TRUE(link.close());
    EXPECT_EQ(0, l.connected + l.failed + l.received + l.lost);
}

TEST(TcpLinkAlone, QueuesFortyOneFramesBeforeItConnects)
{
    TcpLink link;
    int v = 7;
    for (int i = 0; i < 41; ++i)
        ASSERT_TRUE(link.send(&v, 4));
    EXPECT_FALSE(link.send(&v, 4));
    EXPECT_EQ(41u, link.queuedFrames());
}

TEST(Transport, FramesSentBeforeTheConnectionStandsLeaveOnceItDoes)
{
    Connected c;
    ASSERT_TRUE(c.peer.ok());
    ASSERT_TRUE(c.layer->send("early", 5));
    ASSERT_TRUE(c.connect());
    ASSERT_TRUE(c.layer->send("late", 4));
    auto frames = c.peer.framesUntil([](const nlohmann::json& f) { return f.value("hex", "") == "6c617465"; });
    ASSERT_EQ(2u, frames.size());
    EXPECT_EQ("6561726c79", frames[0]["hex"]);
}
