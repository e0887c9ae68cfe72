// Chunk requests leave through the real network client, nearest first, and
// the protocol test peer records them.
#include "net/NetClient.h"
#include "net/NetTestUtil.h"
#include "net/TcpLayer.h"
#include "net/PeerProcess.h"
#include "world/Map.h"
#include "world/WorldFixtures.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

using namespace worldtest;
using nettest::body;
using nettest::le32;
using nettest::pumpUntil;
using testpeer::PeerProcess;

namespace {

using Cell = std::tuple<int, int, int>;

// The network client, with a look at the frames its transport has received
// and not yet handed over.
struct Client : NetClient {
    std::size_t framesReceived() const
    {
        auto* tcp = dynamic_cast<TcpLayer*>(transport_.get());
        return tcp ? tcp->queuedFrames() : 0;
    }
};

struct Requests : ::testing::Test, Clocked {
    Engine engine;
    FakeRender render;
    ScopedPublish publishRender{svc::Render, &render};
    PeerProcess peer;
    Client client;
    Map map;
    bool connected = false;
    int tag = 100;
    float camX = 0, camZ = 0;

    void SetUp() override
    {
        client.onConnect = [this](bool ok) { connected = ok; };
        client.init();
        ASSERT_TRUE(peer.ok());
        ASSERT_TRUE(client.start("127.0.0.1", peer.port()));
        ASSERT_TRUE(pumpUntil([&] { return connected; }, [&] { client.update(); }));
        ASSERT_TRUE(peer.waitEvent("accepted").has_value());
        map.setNetClient(&client);
        map.setCameraSource([this](float& x, float& y, float& z) {
            x = camX;
            y = 0;
            z = camZ;
            return true;
        });
    }
    void cameraAtChunk(int cx, int cz)
    {
        camX = float(cx * 1600 + 800);
        camZ = float(cz * 1600 + 800);
    }
    // The chunk requests the peer received since the last call, in order.
    // The client is pumped meanwhile, as the game's frame loop pumps it: a
    // burst the link could not take at once is held back in the client and
    // leaves from its pump, the marker after it.
    std::vector<Cell> requests()
    {
        const int marker = ++tag;
        client.hitPlayer(marker);
        const std::string hex = testpeer::hex(body(20, le32(marker)));
        auto frames = peer.framesUntil([&](const nlohmann::json& f) { return f.value("hex", "") == hex; },
                                       nettest::kWaitMs, [&] { client.update(); });
        std::vector<Cell> out;
        for (const auto& f : frames)
            if (f.value("id", 0) == 2)
                out.emplace_back(f["fields"].value("x", -9), f["fields"].value("y", -9),
                                 f["fields"].value("z", -9));
        EXPECT_FALSE(frames.empty()) << "marker not seen";
        return out;
    }
    static std::set<Cell> asSet(const std::vector<Cell>& v) { return {v.begin(), v.end()}; }
    void receive(short cx, short cz)
    {
        std::vector<char> bytes = record(cx, cz);
        map.onChunkRecord(bytes.data(), int(bytes.size()));
    }
};

std::set<Cell> square(int x0, int z0, int w, int d)
{
    std::set<Cell> s;
    for (int x = x0; x < x0 + w; ++x)
        for (int z = z0; z < z0 + d; ++z)
            s.emplace(x, 0, z);
    return s;
}

} // namespace

TEST_F(Requests, APassAsksForEveryEmptyCellNearestFirst)
{
    cameraAtChunk(11, 21);
    MapInfo w{10, 20, 3, 3};
    ASSERT_TRUE(map.request_move(&w));
    std::vector<Cell> sent = requests();
    ASSERT_EQ(9u, sent.size());
    EXPECT_EQ(Cell(11, 0, 21), sent[0]);
    EXPECT_EQ(square(10, 20, 3, 3), asSet(sent));

    // Busy: a move asks for nothing; a forced pass asks again for every unanswered cell.
    EXPECT_FALSE(map.request_move(&w));
    EXPECT_TRUE(requests().empty());
    MapInfo wider{10, 20, 3, 4};
    ASSERT_TRUE(map.request_force(&wider));
    sent = requests();
    ASSERT_EQ(12u, sent.size());
    EXPECT_EQ(Cell(11, 0, 21), sent[0]);
    EXPECT_EQ(square(10, 20, 3, 4), asSet(sent));
    MapInfo area;
    map.getRequestArea(&area);
    EXPECT_EQ(10, area.x);
    EXPECT_EQ(4, area.depth);

    // Answers: chunks for some cells, "no chunk" for the rest.
    for (const Cell& c : square(10, 20, 3, 2))
        receive(short(std::get<0>(c)), short(std::get<2>(c)));
    tick(40);
    for (int x = 10; x < 13; ++x)
        map.onNoChunk(x, 0, 22);
    EXPECT_FALSE(map.request_move(&wider)) << "(10..12, 23) are still unanswered";
    for (int x = 10; x < 13; ++x)
        map.onNoChunk(x, 0, 23);
    EXPECT_TRUE(map.request_move(&w)) << "the last answer ended the pass";
    EXPECT_TRUE(requests().empty()) << "every cell is loaded or has no chunk";
    EXPECT_TRUE(map.request_move(&w)) << "a pass that finds nothing to ask for is not left busy";

    // Clearing forgets the no-chunk marks: those cells are asked for again.
    map.clearChunks();
    ASSERT_TRUE(map.request_move(&w));
    EXPECT_EQ(square(10, 20, 3, 3), asSet(requests()));
}

TEST_F(Requests, CellsOutsideTheGridAreNeverAskedFor)
{
    cameraAtChunk(999, 0);
    MapInfo w{998, -1, 4, 3};
    ASSERT_TRUE(map.request_move(&w));
    std::vector<Cell> sent = requests();
    EXPECT_EQ(square(998, 0, 2, 2), asSet(sent));
    EXPECT_EQ(4u, sent.size());

    MapInfo huge{2147483600, 2147483600, 100, 100}; // past the end of int as well as the grid
    EXPECT_TRUE(map.request_force(&huge));
    EXPECT_TRUE(requests().empty()) << "nothing past the grid; the cells left behind are not asked for again";
    EXPECT_EQ(0u, map.pendingCount());
}

// The server reads nothing while the player is put from place to place: what
// the client holds back for the places it left is never sent, the last place's
// requests are held once each, and they are what the server reads once it
// reads again.
TEST_F(Requests, ALaterPlaceWinsRequestsHeldForPlacesLeftAreNeverSent)
{
    PeerProcess stalled({"--rcvbuf", nettest::smallWindow()});
    ASSERT_TRUE(stalled.ok());
    NetClient held;
    bool up = false;
    held.onConnect = [&](bool ok) { up = ok; };
    held.init();
    ASSERT_TRUE(held.start("127.0.0.1", stalled.port()));
    ASSERT_TRUE(pumpUntil([&] { return up; }, [&] { held.update(); }));
    ASSERT_TRUE(stalled.waitEvent("accepted").has_value());
    map.setNetClient(&held);
    ASSERT_TRUE(stalled.take("stall"));
    // One large frame fills the sockets' buffers, forty small ones the link's own queue.
    std::vector<char> big(nettest::stallingFrameSize(), 'q');
    ASSERT_TRUE(held.sendNamedMsg(L"big", big.data(), int(big.size())));
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(held.sendCmd(L"心跳", nullptr));
    ASSERT_EQ(0u, held.backlogFrames());

    // Placed again and again, each place's square asked for by force (a
    // leap) or by a move; a move comes last, while the pass before it waits.
    for (int i = 0; i < 200; ++i) {
        cameraAtChunk(100 + i, 300);
        MapInfo at{98 + i, 298, 5, 5};
        ASSERT_TRUE(map.request_force(&at));
        held.update();
    }
    cameraAtChunk(600, 600);
    MapInfo last{598, 598, 5, 5};
    EXPECT_TRUE(map.request_move(&last)) << "nothing of the places left is waited for";
    EXPECT_EQ(25u, map.pendingCount());
    EXPECT_EQ(25u, held.chunkRequestsWaiting()) << "the last place's requests, once each";
    EXPECT_EQ(0u, held.backlogFrames());

    stalled.command("resume");
    // The link takes them once the server reads; a marker behind them.
    ASSERT_TRUE(pumpUntil([&] { return held.chunkRequestsWaiting() == 0; }, [&] { held.update(); }));
    ASSERT_TRUE(held.hitPlayer(7));
    std::set<Cell> read;
    std::size_t requestFrames = 0;
    const std::string marker = testpeer::hex(body(20, le32(7)));
    auto frames = stalled.framesUntil([&](const nlohmann::json& f) { return f.value("hex", "") == marker; },
                                      nettest::kWaitMs, [&] { held.update(); });
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(marker, frames.back().value("hex", ""));
    for (const auto& f : frames)
        if (f.value("id", 0) == 2) {
            ++requestFrames;
            read.emplace(f["fields"].value("x", -9), f["fields"].value("y", -9), f["fields"].value("z", -9));
        }
    EXPECT_EQ(square(598, 598, 5, 5), read);
    EXPECT_EQ(25u, requestFrames);
    map.setNetClient(&client);
}

// However many cells a window asks for, no more than a bound of requests is
// on its way at a time: the rest waits in the client, where a later window
// withdraws it, and leaves as the server answers. Other frames do not wait
// for them. A request never answered stops counting after a while, longer
// each time no answer came in between.
TEST_F(Requests, OnlyABoundOfRequestsIsOnItsWayTheRestLeavesAsTheServerAnswers)
{
    const std::size_t bound = NetClient::kChunkRequestsInFlight;
    cameraAtChunk(105, 105);
    MapInfo w{100, 100, 10, 10};
    ASSERT_TRUE(map.request_move(&w));
    std::vector<Cell> sent = requests();
    ASSERT_EQ(bound, sent.size()) << "the marker came behind the requests on their way";
    EXPECT_EQ(Cell(105, 0, 105), sent[0]);
    EXPECT_EQ(100 - bound, client.chunkRequestsWaiting());

    // Answers: "no chunk" for the first ten, chunks for the next five; as
    // many requests more leave, the nearest of those that wait first.
    for (std::size_t i = 0; i < 10; ++i)
        peer.command("msg 130 " + testpeer::hex(nettest::le16(short(std::get<0>(sent[i]))) + nettest::le16(0) +
                                                nettest::le16(short(std::get<2>(sent[i])))));
    for (std::size_t i = 10; i < 15; ++i)
        peer.command("chunk " + std::to_string(std::get<0>(sent[i])) + " " + std::to_string(std::get<2>(sent[i])));
    std::vector<Cell> more;
    ASSERT_TRUE(pumpUntil([&] {
        const std::vector<Cell> r = requests();
        more.insert(more.end(), r.begin(), r.end());
        return more.size() >= 15;
    }));
    EXPECT_TRUE(requests().empty());
    ASSERT_EQ(15u, more.size());
    EXPECT_EQ(bound, client.chunkRequestsInFlight());
    std::set<Cell> all(sent.begin(), sent.end());
    for (const Cell& c : more)
        EXPECT_TRUE(all.insert(c).second) << "asked twice";

    // Unanswered for long: those stop counting, and as many leave.
    clock.advanceMs(NetClient::kChunkAnswerWaitMs);
    client.update();
    EXPECT_EQ(bound, requests().size());
    EXPECT_EQ(100 - 15 - 2 * bound, client.chunkRequestsWaiting());

    // A later window withdraws what waits for the one left.
    cameraAtChunk(500, 500);
    MapInfo later{498, 498, 2, 2};
    ASSERT_TRUE(map.request_force(&later));
    EXPECT_EQ(4u, client.chunkRequestsWaiting()) << "the later window's alone, behind those on their way";
    // No answer since the last run-out: the next wait is twice as long.
    clock.advanceMs(NetClient::kChunkAnswerWaitMs);
    client.update();
    EXPECT_EQ(4u, client.chunkRequestsWaiting());
    clock.advanceMs(NetClient::kChunkAnswerWaitMs);
    client.update();
    EXPECT_EQ(square(498, 498, 2, 2), asSet(requests()));
    EXPECT_EQ(0u, client.chunkRequestsWaiting());
}

// The wire ties no answer to its request: an answer for a chunk whose request
// ran out and was made again is the first request's (the server reads in
// order), so the request made again stays counted until its own answer.
TEST_F(Requests, ALateAnswerToARequestThatRanOutLeavesTheRequestMadeAgainCounted)
{
    const pos_t<short> c{50, 0, 50};
    client.chunkSink = &map; // as the map layer joins them: the map says what it still waits for
    cameraAtChunk(50, 50);
    MapInfo w{50, 50, 1, 1};
    ASSERT_TRUE(map.request_move(&w));
    ASSERT_EQ(std::vector<Cell>{Cell(50, 0, 50)}, requests());
    clock.advanceMs(NetClient::kChunkAnswerWaitMs);
    client.update();
    ASSERT_EQ(std::vector<Cell>{Cell(50, 0, 50)}, requests()) << "unanswered within the wait: asked again";
    EXPECT_EQ(1u, client.chunkRequestsRunOut());

    peer.command("chunk 50 50"); // the answer to the first request
    ASSERT_TRUE(pumpUntil([&] { return !map.awaitsChunk(c); }, [&] { client.update(); }));
    EXPECT_EQ(0u, client.chunkRequestsRunOut()) << "it answered the request that ran out";
    EXPECT_TRUE(client.chunkRequestOnItsWay(c)) << "the server still holds the request made again";
    EXPECT_EQ(1u, client.chunkRequestsInFlight());

    peer.command("chunk 50 50"); // and its answer
    ASSERT_TRUE(pumpUntil([&] { return !client.chunkRequestOnItsWay(c); }, [&] { client.update(); }));
    EXPECT_EQ(0u, client.chunkRequestsInFlight());
    tick(2);
    EXPECT_NE(nullptr, map.getChunk(50, 0, 50));
    EXPECT_TRUE(requests().empty());
    client.chunkSink = nullptr;
}

// The server answers every request at once, but the client's main thread is
// held up for longer than the answer wait (a long frame on a loaded machine)
// and one pump takes in only part of what came. The answers waiting for the
// next pumps answer their requests all the same: none is asked for again.
TEST_F(Requests, AnswersThatCameInTimeAnswerTheirRequestsHoweverLateThePumpTakesThemIn)
{
    client.chunkSink = &map; // as the map layer wires it: the map says which chunks it still waits for
    cameraAtChunk(105, 105);
    MapInfo w{100, 100, 6, 5};
    ASSERT_TRUE(map.request_move(&w));
    const std::vector<Cell> sent = requests();
    ASSERT_EQ(30u, sent.size());
    ASSERT_GT(sent.size(), std::size_t(TcpLayer::kFramesPerUpdate)) << "one pump would take in every answer";

    for (const Cell& c : sent)
        peer.command("chunk " + std::to_string(std::get<0>(c)) + " " + std::to_string(std::get<2>(c)));
    // Every answer has reached the client before its wait ran out; its main thread has not looked yet.
    ASSERT_TRUE(pumpUntil([&] { return client.framesReceived() == sent.size(); })) << client.framesReceived();

    clock.advanceMs(NetClient::kChunkAnswerWaitMs);
    client.update();
    EXPECT_GT(client.framesReceived(), 0u) << "the pump took in every answer at once";
    std::vector<Cell> again = requests(); // pumps the client until the answers are all taken in
    EXPECT_EQ(0u, client.framesReceived());
    EXPECT_TRUE(again.empty()) << again.size() << " chunks asked for again though their answers had come";
    EXPECT_EQ(0u, client.chunkRequestsRunOut());
    EXPECT_EQ(0u, client.chunkRequestsInFlight());
}

// The server drops a place's requests, then sends frames faster than the
// client takes them in (its heartbeat, in bursts). The frames that came
// within the requests' wait are taken in, and the requests run out and are
// asked for again at once, though the frames that came after still wait.
TEST_F(Requests, ADroppedRequestIsAskedForAgainOnceWhatCameWithinItsWaitIsTakenInHoweverMuchCameAfter)
{
    client.chunkSink = &map;
    cameraAtChunk(201, 201);
    MapInfo w{200, 200, 4, 4};
    ASSERT_TRUE(map.request_move(&w));
    const std::vector<Cell> sent = requests(); // the peer answers none
    ASSERT_EQ(square(200, 200, 4, 4), asSet(sent));

    // Within the wait: more frames than one pump takes in.
    const std::size_t within = TcpLayer::kFramesPerUpdate + 10;
    peer.command("link burst " + std::to_string(within));
    ASSERT_TRUE(pumpUntil([&] { return client.framesReceived() == within; }, [] {})) << client.framesReceived();
    clock.advanceMs(NetClient::kChunkAnswerWaitMs);
    client.update();
    EXPECT_EQ(within - TcpLayer::kFramesPerUpdate, client.framesReceived());
    EXPECT_EQ(0u, client.chunkRequestsRunOut()) << "frames that came within the wait still wait unread";

    // After the wait: many more, then one pump takes in the last of those before.
    const std::size_t after = 2000;
    peer.command("link burst " + std::to_string(after));
    ASSERT_TRUE(pumpUntil([&] { return client.framesReceived() == within - TcpLayer::kFramesPerUpdate + after; },
                          [] {}))
        << client.framesReceived();
    client.update();
    EXPECT_EQ(sent.size(), client.chunkRequestsRunOut());
    const std::size_t unread = client.framesReceived();
    EXPECT_GT(unread, after - 2 * TcpLayer::kFramesPerUpdate) << "the frames that came after the wait";
    std::vector<Cell> again = requests();
    EXPECT_EQ(square(200, 200, 4, 4), asSet(again)) << "asked for again while " << unread << " later frames waited";
}
