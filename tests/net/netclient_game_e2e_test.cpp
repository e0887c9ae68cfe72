// The game-server client against the protocol test peer playing the game
// server: the login handshake, chunks, a scripted scene, link loss with the
// whole reconnection, a protocol mismatch and malformed frames of every kind.
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/TimerFactory.h"
#include "net/NetClient.h"
#include "net/NetHeartbeat.h"
#include "net/NetTestUtil.h"
#include "net/PeerProcess.h"
#include "support/ChunkDoubles.h"
#include "support/ManualClock.h"
#include "world/I_BaseData.h"
#include "base/I_Chunk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using nettest::le32;
using nettest::pumpUntil;
using testpeer::PeerProcess;

namespace {

// Opens the tip callback to the tests and lets them make a start fail on demand, without touching
// the peer or the network.
class GameOpenClient : public NetClient {
public:
    using NetClient::showTip_;
    bool failStart = false;
    // With `failStart` set, the real start() is not entered at all, so the client sees a refusal
    // before any connection is tried.
    bool start(const char* host, int port) override { return !failStart && NetClient::start(host, port); }
};

// The shared timers, with a record of whether each timer made runs.
class WatchedTimers : public I_TimerFactory {
public:
    // Passes each call on to a real timer and keeps a flag beside it. `running` follows the start,
    // stop and remove calls made on the timer, not whether it has ever fired.
    struct Watched : I_Timer {
        std::shared_ptr<I_Timer> inner;
        bool running = false;
        void setCallback(std::function<void()> fn, const char* name) override
        {
            inner->setCallback(std::move(fn), name);
        }
        void setInterval(int ms) override { inner->setInterval(ms); }
        void start() override { running = true, inner->start(); }
        void stop() override { running = false, inner->stop(); }
        void remove() override { running = false, inner->remove(); }
    };
    std::shared_ptr<I_Timer> createTimer() override
    {
        auto t = std::make_shared<Watched>();
        t->inner = real.createTimer();
        // Only a weak reference is kept, so this record does not lengthen a timer's life. A timer
        // its owner has dropped no longer locks and counts as not running.
        made.push_back(t);
        return t;
    }
    // These timers, like the delayed calls below, go straight to the real factory without being
    // recorded, so anyRunning() says nothing about a reconnection that is still waiting for its
    // delay.
    std::shared_ptr<I_Timer> createTimerB() override { return real.createTimerB(); }
    void update() override { real.update(); }
    void updateB() override { real.updateB(); }
    int addDelayCall(std::function<void()> fn, int delayMs) override
    {
        return real.addDelayCall(std::move(fn), delayMs);
    }
    void cancelDelayCall(int id) override { real.cancelDelayCall(id); }
    bool anyRunning() const
    {
        for (const auto& w : made)
            if (auto t = w.lock(); t && t->running)
                return true;
        return false;
    }

    TimerFactory real;
    std::vector<std::weak_ptr<Watched>> made;
};

// The client as the world drives it: a timer factory on a hand-driven clock,
// login once connected, the map entry kept.
struct Game {
    // Members are built from top to bottom and destroyed the other way round. The clock therefore
    // stands before the timers are made, and the timers and the peer are still there when the
    // client, which holds a pointer to the timers, is destroyed.
    testsupport::ManualClock clock;
    WatchedTimers timers;
    PeerProcess peer;
    GameOpenClient client;
    std::vector<std::string> events;
    std::vector<std::wstring> tips;
    bool entered = false;

    explicit Game(std::vector<std::string> peerArgs = {}) : peer(withServe(std::move(peerArgs)))
    {
        client.setTimerFactory(&timers);
        // The login goes out from inside the connect callback, so entering the map needs no
        // further step from the test.
        client.onConnect = [this](bool ok) {
            events.push_back(ok ? "connected" : "not connected");
            if (ok)
                client.login(L"10086");
        };
        client.onReconnectFail = [this] { events.push_back("reconnect failed"); };
        client.showTip_ = [this](const wchar_t* t) { tips.push_back(t); };
        client.regOnEnterMapInfo([this](const MapInitInfor*) { entered = true; });
        client.regJsonCallback(L"断线", [this](const wchar_t*) { events.push_back("断线"); });
        client.regJsonCallback(L"重连", [this](const wchar_t*) {
            events.push_back("重连");
            client.hitPlayer(777); // a marker: what the client sent before the event precedes it
        });
        // init() comes after the callbacks are in place, so nothing it sets going can find them
        // empty.
        client.init();
    }
    static std::vector<std::string> withServe(std::vector<std::string> args)
    {
        args.insert(args.begin(), "--serve");
        return args;
    }
    // Drives the client alone. advance() moves the clock and the timers alone, so a test decides
    // which of the two carries the link forward.
    void pump() { client.update(); }
    // Time passes as the frame loop would let it: the shared timers run (a
    // few frames, since the factory leaves delayed calls alone now and then).
    void advance(int ms)
    {
        clock.advanceMs(ms);
        for (int i = 0; i < 8; ++i)
            timers.update();
    }
    // Pumps until the condition holds or the waiting time runs out. The hand-driven clock is not
    // moved here, so no delayed call comes due because of this wait.
    bool until(const std::function<bool()>& done)
    {
        return pumpUntil(
            done, [this] { pump(); }, nettest::kWaitMs);
    }
    bool has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
    // Starts the client against the peer and waits for the map entry. The steps stop at the first
    // failure, so an unusable peer makes this return false without a connection attempt.
    bool enter()
    {
        return peer.ok() && client.start("127.0.0.1", peer.port()) && until([this] { return entered; });
    }
};

bool isJson(const nlohmann::json& f, const std::string& cmd)
{
    // The id is checked first because indexing a constant JSON object by a missing key is not
    // allowed; frames of other kinds never reach the `fields` lookup.
    return f.value("id", 0) == 21 && f["fields"].value("cmdType", "") == cmd;
}

std::vector<int> ids(const std::vector<nlohmann::json>& frames)
{
    std::vector<int> out;
    for (const auto& f : frames)
        out.push_back(f.value("id", 0));
    return out;
}

} // namespace

TEST(NetClientGame, TheHandshakeRunsInOrderAndChunksArriveAsRequested)
{
    Game g;
    int chunkSize = 0;
    std::string chunk;
    std::vector<std::string> missing;
    testsupport::ChunkSinkFns sink;
    // The bytes are copied out during the call, so the checks below do not depend on how long the
    // client keeps its buffer.
    sink.record = [&](const char* data, int len) {
        chunkSize = len;
        chunk.assign(data, std::size_t(len));
    };
    sink.noChunk = [&](int x, int y, int z) {
        missing.push_back(std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z));
    };
    g.client.chunkSink = &sink;
    ASSERT_TRUE(g.enter());
    auto frames = g.peer.framesUntil([](const nlohmann::json& f) { return isJson(f, "EnterMap"); });
    // Frame 5 carries the protocol version. The two frames 21 are JSON commands, the login and
    // then the map entry, so the order of ids is also the order of the handshake.
    ASSERT_EQ((std::vector<int>{5, 21, 21}), ids(frames));
    EXPECT_EQ(104, frames[0]["fields"]["version"]);
    EXPECT_EQ("login", frames[1]["fields"]["cmdType"]);
    EXPECT_EQ("10086", frames[1]["fields"]["context"]);
    EXPECT_EQ("Home", frames[2]["fields"]["context_json"]["key"]);
    EXPECT_EQ("0", frames[2]["fields"]["context_json"]["val"]);

    ASSERT_TRUE(g.client.requestChunk({1, 0, 2}));
    // The peer has no chunk at this position and answers with a refusal, which must name the same
    // coordinates, the negative one included.
    ASSERT_TRUE(g.client.requestChunk({-1, 0, 9}));
    // Waits for both answers without assuming which of them arrives first.
    ASSERT_TRUE(g.until([&] { return chunkSize > 0 && !missing.empty(); }));
    EXPECT_EQ(std::vector<std::string>{"-1,0,9"}, missing);
    // Seven bytes of header and 204800 bytes of cubes.
    ASSERT_EQ(204807, chunkSize);
    // After the first byte, the header repeats the requested position 1, 0, 2 as two-byte
    // little-endian numbers.
    EXPECT_EQ(std::string("\x07\x01\x00\x00\x00\x02\x00", 7), chunk.substr(0, 7));
    // Ground at local (0, 0) of chunk (1, 2) is 64 cubes high: grass at height
    // 63, lit open air above it.
    const std::size_t grass = 7 + 63 * 80;
    EXPECT_EQ(0x17, static_cast<unsigned char>(
                        chunk[grass])); // present, listed (it touches air), open to the sky, opaque
    EXPECT_EQ(2, chunk[grass + 1]);
    EXPECT_EQ(0, chunk[grass + 80]);
    EXPECT_EQ(0x0F, chunk[grass + 80 + 4]);

    // The world's chunk reads what the peer wrote.
    auto factory = Plug::createPrivate(mod::BaseData);
    ASSERT_TRUE(factory);
    I_Chunk* c = nullptr;
    // The chunk comes back through the pointer and is given up by the release() at the end of the
    // test, not by a smart pointer.
    factory->createChunk(&c);
    ASSERT_NE(nullptr, c);
    c->deserialize(chunk.data(), chunkSize);
    EXPECT_EQ(1, c->getPos().x);
    EXPECT_EQ(2, c->getPos().z);
    EXPECT_TRUE(c->getCube(0, 63, 0)->present());
    EXPECT_EQ(2, c->getCube(0, 63, 0)->type());
    EXPECT_FALSE(c->getCube(0, 64, 0)->present());
    c->release();
}

TEST(NetClientGame, AScriptedSceneReachesEveryRegistration)
{
    Game g;
    // All callbacks write into this one list, so the comparison at the end checks the order
    // between different kinds of message as well as their contents.
    std::vector<std::string> got;
    auto note = [&](const std::string& s) { got.push_back(s); };
    g.client.onCubeInserted = [&](ins_cube c) { note("placed type " + std::to_string(c.type)); };
    g.client.onCubeRemoved = [&](pos_t<int> p) { note("removed " + std::to_string(p.y)); };
    g.client.regOnCubeChanged([&](const modif_cube* m) { note("changed type " + std::to_string(m->type)); });
    g.client.regOnPlayerEnter([&](playerEnterInfo p) { note(std::string("enter ") + p.name); });
    g.client.regOnRecvMulPos([&](playerPos* p, int n) {
        note("moved " + std::to_string(n) + " heading " + std::to_string(p->heading));
    });
    g.client.regOnSpiritEnter([&](int id, int type, pos_t<int>) {
        note("creature " + std::to_string(id) + " type " + std::to_string(type));
    });
    g.client.regOnRecvMulSpiritMove(
        [&](SpriteMove* m, int) { note("creature speed " + std::to_string(m->speed)); });
    g.client.regOnSpiritDied([&](SpiritDied d) { note("creature killed by " + std::to_string(d.killerId)); });
    g.client.regOnSpiritLeave([&](int id) { note("creature gone " + std::to_string(id)); });
    g.client.regOnKnapsackProp(
        [&](const Prop* p) { note("item " + std::to_string(p->itemId) + " x" + std::to_string(p->count)); });
    g.client.regOnItemDrop([&](DropItem d) { note("drop " + std::to_string(d.dropId)); });
    g.client.onTalk = [&](message_talk* m) {
        const char* t = m->text;
        note(std::string("chat ") + m->name + ": " + t);
    };
    g.client.regNetCallback(
        L"钱币数量同步",
        [&](void* d, int n) {
            int v;
            // The payload is a plain byte buffer, so the number is copied out rather than read
            // through a cast pointer. The length is noted too, which gives "42/4".
            std::memcpy(&v, d, 4);
            note("coins " + std::to_string(v) + "/" + std::to_string(n));
        },
        0);
    g.client.regJsonCallback(L"服务器时间", [&](const wchar_t* t) { note("time " + wideToUtf8(t)); });
    g.client.regOnPlayerLeave([&](int id) { note("left " + std::to_string(id)); });
    ASSERT_TRUE(g.enter());
    // The script is started only after the map entry, when the registrations above are in place.
    g.peer.command("script");
    // Fifteen is the number of notes expected below, so the wait ends with the last of them, "left
    // 7".
    ASSERT_TRUE(g.until([&] { return got.size() >= 15; }));
    EXPECT_EQ((std::vector<std::string>{"placed type 2", "removed 70", "changed type 3", "enter walker",
                                        "moved 1 heading 90", "creature 20 type 4", "creature speed 35",
                                        "creature killed by 7", "creature gone 20", "item 4001 x3", "drop 31",
                                        "chat walker: hello", "coins 42/4", "time 12:00", "left 7"}),
              got);
}

TEST(NetClientGame, ALostLinkIsReconnectedAfterEightSecondsAndThePlayerPutBack)
{
    Game g;
    ASSERT_TRUE(g.enter());
    g.peer.framesUntil([](const nlohmann::json& f) { return isJson(f, "EnterMap"); });
    const std::int32_t state[8] = {0, 1, 150, 6400, -20, 0, -45, 0};
    // The client needs a player state to restore later, so one is sent while the link is good.
    // Waiting for its frame 7 also takes it out of the way of the checks in the loop.
    ASSERT_TRUE(g.client.sendPlayerState(state));
    g.peer.framesUntil([](const nlohmann::json& f) { return f.value("id", 0) == 7; });

    // The second round shows that a finished reconnection leaves the client able to go through
    // another, with the same login, map and player state.
    for (int cycle = 0; cycle < 2; ++cycle) {
        SCOPED_TRACE(cycle);
        g.events.clear();
        g.peer.command("close");
        ASSERT_TRUE(g.until([&] { return g.has("断线"); }));
        EXPECT_EQ(NetClient::LinkState::Lost, g.client.linkState());
        EXPECT_FALSE(g.client.hitPlayer(1)) << "nothing is queued on the lost link";
        EXPECT_TRUE(g.timers.anyRunning()); // the 20 ms pump
        // At exactly 8000 ms the attempt is still waiting. The further millisecond below is what
        // lets it start.
        g.advance(8000);
        EXPECT_EQ(NetClient::LinkState::Lost, g.client.linkState());
        g.advance(1); // delayed calls run once their time has passed
        ASSERT_TRUE(g.peer.waitEvent("accepted", nettest::kWaitMs));
        // The 20 ms timer pumps the new transport until the outcome is known.
        ASSERT_TRUE(pumpUntil([&] { return g.has("重连"); }, [&] { g.advance(20); }, nettest::kWaitMs));
        auto frames = g.peer.framesUntil([](const nlohmann::json& f) { return f.value("id", 0) == 7; },
                                         nettest::kWaitMs, [&] { g.pump(); });
        // Frame 29 opens a reconnection where a first connection sends 5. Then come the marker
        // sent from the event, the relogin, the map entry and the saved player state. The marker
        // in second place shows that the event is raised before the relogin goes out.
        ASSERT_EQ((std::vector<int>{29, 20, 21, 21, 7}), ids(frames));
        EXPECT_EQ(104, frames[0]["fields"]["version"]);
        EXPECT_EQ(777, frames[1]["fields"]["id"]);
        EXPECT_EQ("relogin", frames[2]["fields"]["cmdType"]);
        EXPECT_EQ("10086", frames[2]["fields"]["context"]);
        EXPECT_EQ("EnterMap", frames[3]["fields"]["cmdType"]);
        EXPECT_EQ("Home", frames[3]["fields"]["context_json"]["key"]);
        EXPECT_EQ("3021", frames[3]["fields"]["context_json"]["val"]);
        // The state comes back byte for byte as it was sent before the loss, although the test has
        // not sent it again.
        EXPECT_EQ(testpeer::hex(state, sizeof state), frames[4]["fields"]["hex"]);
        // There is no "connected" here: a successful reconnection is announced by its own event
        // and does not pass through onConnect, which would have sent a plain login.
        EXPECT_EQ((std::vector<std::string>{"断线", "重连"}), g.events);
        EXPECT_EQ(NetClient::LinkState::Connected, g.client.linkState());
        // Once the player is back, there is nothing left to log in again, and a further call is
        // turned down.
        EXPECT_FALSE(g.client.relogin());
        // The pump is needed only while an attempt is under way; a timer left running would pile
        // up over the rounds.
        EXPECT_FALSE(g.timers.anyRunning());
    }
}

TEST(NetClientGame, AFailedReconnectionIsReportedAndSendsAreRefused)
{
    Game g;
    ASSERT_TRUE(g.enter());
    // The peer stops listening before it drops the link. The other order could leave a moment in
    // which a new connection is still accepted.
    g.peer.command("unlisten");
    g.peer.command("close");
    ASSERT_TRUE(g.until([&] { return g.has("断线"); }));
    g.advance(8001);
    ASSERT_TRUE(pumpUntil([&] { return g.has("reconnect failed"); }, [&] { g.advance(20); }, nettest::kWaitMs));
    // A failed reconnection reports twice, first through onConnect with false and then through
    // onReconnectFail.
    EXPECT_EQ((std::vector<std::string>{"connected", "断线", "not connected", "reconnect failed"}), g.events);
    EXPECT_EQ(NetClient::LinkState::Failed, g.client.linkState());
    EXPECT_FALSE(g.client.hitPlayer(1));
    // A failed attempt must stop its pump as well, not only a successful one.
    EXPECT_FALSE(g.timers.anyRunning());
}

TEST(NetClientGame, AFailedReconnectionIsTriedAgainEveryEightSecondsUntilOneGetsThrough)
{
    Game g;
    ASSERT_TRUE(g.enter());
    g.client.failStart = true; // the server cannot be reached for a while
    // Runs the client's handling of a lost link directly, so the test need not have the peer close
    // anything and `failStart` alone decides the outcome.
    g.client.OnDisconnectDeal();
    for (int attempt = 1; attempt <= 3; ++attempt) {
        // Each wait is counted from the failure before it. At 7999 ms the count is still that of
        // the previous round, and 2 ms more bring the next failure.
        g.advance(7999);
        EXPECT_EQ(attempt - 1, int(std::count(g.events.begin(), g.events.end(), "reconnect failed")));
        g.advance(2);
        EXPECT_EQ(attempt, int(std::count(g.events.begin(), g.events.end(), "reconnect failed")));
        EXPECT_FALSE(g.client.hitPlayer(1)) << "nothing is sent while not connected";
    }
    g.client.failStart = false; // back
    // The retry that follows uses the same delay as the failed ones. Only the start succeeds this
    // time, so the peer sees a connection.
    g.advance(8001);
    ASSERT_TRUE(g.peer.waitEvent("accepted", nettest::kWaitMs));
    ASSERT_TRUE(pumpUntil([&] { return g.has("重连"); }, [&] { g.advance(20); }, nettest::kWaitMs));
    EXPECT_EQ(NetClient::LinkState::Connected, g.client.linkState());
}

TEST(NetClientGame, AReconnectionWhoseConnectCannotStartFailsAtOnce)
{
    Game g;
    ASSERT_TRUE(g.enter());
    g.client.failStart = true; // as when the host no longer resolves
    g.client.OnDisconnectDeal();
    g.advance(8001);
    // advance() alone is enough for the whole sequence. As no connection is under way, there is no
    // outcome to pump for, and both reports come while the delayed call runs.
    EXPECT_EQ((std::vector<std::string>{"connected", "断线", "not connected", "reconnect failed"}), g.events);
    EXPECT_EQ(NetClient::LinkState::Failed, g.client.linkState());
    EXPECT_FALSE(g.client.hitPlayer(1));
    EXPECT_FALSE(g.timers.anyRunning());
}

TEST(NetClientGame, AProtocolMismatchIsShownAndTheLinkStaysOpenWithItsHeartbeat)
{
    const std::wstring head = NetClient::kRefusedHead, tail = NetClient::kRefusedTail;
    // Each row reaches the same state by another road: a first connection, a reconnection, or a
    // command during play. The checks after the loop's setup are shared.
    struct Case {
        const char* what;
        std::vector<std::string> peerArgs;
        std::function<bool(Game&)> reach; // runs until the mismatch is shown
        std::wstring tip;
    };
    const std::vector<Case> cases = {
        {"version refused",
         {"--refuse-version", "3"},
         [](Game& g) {
             return g.client.start("127.0.0.1", g.peer.port()) && g.until([&] { return !g.tips.empty(); });
         },
         head + tail},
        {"relogin refused",
         {"--refuse-reconnect", "1"},
         [](Game& g) {
             if (!g.enter())
                 return false;
             // Takes the frames of the first login out of the queue, so that the later search for
             // login commands does not find them.
             g.peer.framesUntil([](const nlohmann::json& f) { return isJson(f, "EnterMap"); });
             g.peer.command("close");
             // Waits for the loss on both sides, the client's event and the peer's own report,
             // before time moves on to the new attempt.
             if (!g.until([&] { return g.has("断线"); }) || !g.peer.waitEvent("closed"))
                 return false;
             g.advance(8001);
             // Both drivers are needed here: the timer carries the link until the connection is
             // made, and the client's own update then receives the refusal.
             return pumpUntil([&] { return !g.tips.empty(); },
                              [&] {
                                  g.advance(20);
                                  g.pump();
                              },
                              nettest::kWaitMs);
         },
         head + tail},
        {"mismatch command",
         {},
         [](Game& g) {
             if (!g.enter())
                 return false;
             g.peer.framesUntil([](const nlohmann::json& f) { return isJson(f, "EnterMap"); });
             // The text after the command name travels as its context and appears between the two
             // halves of the tip, giving head, "105" and tail.
             g.peer.command("json 网络协议不匹配！ 105");
             return g.until([&] { return !g.tips.empty(); });
         },
         head + L"105" + tail},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Game g(k.peerArgs);
        ASSERT_TRUE(g.peer.ok());
        ASSERT_TRUE(k.reach(g));
        // Comparing the whole list also shows that the tip is given once and not repeated.
        EXPECT_EQ(std::vector<std::wstring>{k.tip}, g.tips);
        // The relogin case has already lost its link once by design, so the later check compares
        // with this count and not with zero.
        const auto losses = std::count(g.events.begin(), g.events.end(), "断线");

        // Nothing more of the login goes out, the heartbeat does, and the link stands.
        NetHeartbeat heartbeat(g.timers, g.client);
        heartbeat.start();
        // One interval on the hand-driven clock makes the heartbeat due, and its frame 11 then
        // marks the end of the frames to be searched.
        g.advance(NetHeartbeat::kIntervalMs);
        auto frames = g.peer.framesUntil([](const nlohmann::json& f) { return f.value("id", 0) == 11; },
                                         nettest::kWaitMs, [&] { g.pump(); });
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(11, frames.back().value("id", 0));
        for (const auto& f : frames)
            EXPECT_FALSE(isJson(f, "login") || isJson(f, "relogin")) << f.dump();
        g.pump();
        EXPECT_EQ(losses, std::count(g.events.begin(), g.events.end(), "断线"));
        EXPECT_EQ(NetClient::LinkState::Connected, g.client.linkState());
        // After a mismatch the client does not try to log in again, even though its link counts as
        // connected.
        EXPECT_FALSE(g.client.relogin());
    }
}

TEST(NetClientGame, MalformedFramesOfEveryKindAreDroppedAndTheLinkCarriesOn)
{
    Game g;
    ASSERT_TRUE(g.enter());
    int calls = 0;
    // One function that takes any arguments serves every callback below, so a single counter
    // catches a bad record whichever way it might get through.
    auto any = [&](auto&&...) { ++calls; };
    testsupport::ChunkSinkFns sink;
    sink.record = any;
    sink.noChunk = any;
    g.client.chunkSink = &sink;
    g.client.onCubeInserted = any;
    g.client.onTalk = any;
    g.client.onCubesInserted = any;
    g.client.onOnlineRewards = any;
    g.client.onProtectedLots = any;
    g.client.onPlayerDied = any;
    g.client.regOnRecvMulPos(any);
    g.client.regOnRecvMulSpiritMove(any);
    g.client.regOnPlayerEnter(any);
    g.client.regOnKnapsackProp(any);
    g.client.regOnItemDrop(any);
    g.client.regOnBillBoardContentInit(any);
    g.client.regOnCubeChanged(any);
    g.client.regOnVisitorLog(any);
    int good = 0;
    // This callback is left out of the counting because it serves as the end marker: it receives
    // the one well-formed message, sent last.
    g.client.onPlayerHurt = [&](int v) { good = v; };
    // Each pair is a message id and a length. The loop sends one byte fewer than that length, then
    // the same message with no payload at all.
    const std::vector<std::pair<int, int>> records = {
        {129, 1},  {130, 6},  {138, 23}, {142, 4}, {143, 21}, {134, 92}, {141, 4}, {161, 20}, {162, 4},  {166, 4},
        {173, 89}, {175, 28}, {176, 4},  {180, 4}, {184, 84}, {185, 20}, {190, 8}, {183, 140}};
    for (const auto& r : records) {
        // Two hex digits make one byte, so {138, 23} sends 44 digits, or 22 bytes of 0xFF. For
        // {129, 1} nothing remains, and both of its messages are empty.
        g.peer.command("msg " + std::to_string(r.first) + " " + std::string(std::size_t(r.second - 1) * 2, 'f'));
        g.peer.command("msg " + std::to_string(r.first));
    }
    // A list that announces 1000 entries but carries only 32 bytes after the count, so the count
    // cannot be taken at its word.
    g.peer.command("msg 141 " + testpeer::hex(le32(1000) + std::string(32, '\0')));
    // Message 129 is expected to hold packed data, and this text cannot be unpacked.
    g.peer.command("msg 129 " + testpeer::hex(std::string("not a zlib stream")));
    g.peer.command("msg 159 " + testpeer::hex(le32(5)));
    // Messages arrive in the order they were sent, so the value 5 shows that the malformed ones
    // before it have been dealt with. Only then does a count of zero calls prove anything.
    ASSERT_TRUE(g.until([&] { return good == 5; }));
    EXPECT_EQ(0, calls);
    EXPECT_EQ(NetClient::LinkState::Connected, g.client.linkState());
}
