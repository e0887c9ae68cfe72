// The game start end to end against the protocol test peer: the world with the
// real network client, map layer, cube operations, position updater and data
// store (the gameplay modules not built yet are doubles). It connects, logs
// in, keeps the heartbeat, is placed, loads the world around the player,
// enters the scene, and takes its day light from the server clock.
#include "game/PeerWorld.h"
#include "game/WorldFixture.h"
#include "net/PeerProcess.h"
#include "world/I_Map.h"

#include <chrono>
#include <thread>

using namespace worldgame;

namespace {

bool isJson(const nlohmann::json& e, const char* cmd)
{
    return e.value("ev", "") == "frame" && e.value("id", 0) == 21 && e.contains("fields") &&
           e["fields"].value("cmdType", "") == cmd;
}

class WorldAgainstPeer : public ::testing::Test {
protected:
    // An 8 x 8-chunk world; the player stands above its chunk (4, 4).
    const std::vector<std::string> placing{"--serve",  "--world", "8",    "--map-type", "0",
                                           "--locate", "7200",    "7000", "7200"};
    std::unique_ptr<testpeer::PeerProcess> peerProcess;
    RealModule realUpdates{"UpdateInfo"};
    RealModule realCubes{"OptCube"};
    InstantRender render; // outlives the map layer that the world frees
    Game g;
    testsupport::ScopedModule updates{"UpdateInfo", realUpdates.create, realUpdates.free};
    testsupport::ScopedModule cubes{"OptCube", realCubes.create, realCubes.free};
    testsupport::ScopedModule map{"MapLayer", newInstantMapLayer, freeInstantMapLayer};

    // The peer, serving with these arguments.
    testpeer::PeerProcess& serve(const std::vector<std::string>& args)
    {
        peerProcess = std::make_unique<testpeer::PeerProcess>(args);
        EXPECT_TRUE(peerProcess->ok());
        return *peerProcess;
    }

    void SetUp() override
    {
        theRender() = &render;
        g.client.live = true;
        g.userOptions("<角色名>小明</角色名><main_account>player1</main_account><visibility>4</visibility>"
                      "<is_local_map>0</is_local_map>");
    }
    void TearDown() override
    {
        // The map leaves its chunks to the process's end; a test ends sooner.
        if (auto* chunks = Plug::find(svc::Map))
            chunks->clearChunks();
        theRender() = nullptr;
    }

    // Game frames for ms, and a real millisecond for the link's thread.
    void frame(int ms = 30)
    {
        g.frames(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    bool until(const std::function<bool()>& done, int realMs = nettest::kWaitMs)
    {
        return nettest::pumpUntil(
            done, [this] { frame(); }, realMs);
    }
    std::optional<nlohmann::json> waitJson(testpeer::PeerProcess& peer, const char* cmd)
    {
        return peer.waitFor([cmd](const nlohmann::json& e) { return isJson(e, cmd); }, nettest::kWaitMs,
                            [this] { frame(); });
    }
};

} // namespace

TEST_F(WorldAgainstPeer, ConnectsLogsInIsPlacedLoadsTheWorldAndEntersTheScene)
{
    testpeer::PeerProcess& peer = serve(placing);
    g.start("127.0.0.1", peer.port());
    ASSERT_TRUE(until([&] { return g.d.journal.has("StartUI::showConnectState 1"); }));

    // The handshake with the protocol version, then the login with the sign-in number.
    auto version = peer.waitFor([](const nlohmann::json& e) { return e.value("id", 0) == 5; }, nettest::kWaitMs,
                                [this] { frame(); });
    ASSERT_TRUE(version.has_value());
    EXPECT_EQ(104, (*version)["fields"].value("version", 0));
    auto login = waitJson(peer, "login");
    ASSERT_TRUE(login.has_value());
    EXPECT_EQ("10086", (*login)["fields"].value("context", ""));

    // The server places the player: the camera moves there and the record is shared.
    ASSERT_TRUE(until([&] { return g.world->localPlayerInfo().playerId == 1; }));
    const irr::core::vector3df cam = g.engine->getCamera()->getPosition();
    EXPECT_FLOAT_EQ(7200.f, cam.X);
    EXPECT_FLOAT_EQ(7000.f, cam.Y);
    EXPECT_FLOAT_EQ(7200.f, cam.Z);
    EXPECT_EQ(1, g.dataCenter()->getLocPlayerInfo().playerId);
    EXPECT_EQ((pos_t<int>{72, 70, 72}), g.world->getStartPos());

    // The chunks around the player arrive and the first load ends.
    // The whole first area is lit and meshed meanwhile: slow under sanitizers on a loaded machine.
    ASSERT_TRUE(until([&] { return g.d.journal.has("LocPlayer::onMapFirstLoadDone"); }, 90000))
        << "the first load never ended";
    auto* layer = Plug::find(svc::MapLayer);
    ASSERT_NE(nullptr, layer);
    EXPECT_TRUE(layer->isAreaReady(7200, 7200));
    EXPECT_TRUE(g.d.journal.has("FightBase::registMouseEvent"));
    EXPECT_TRUE(g.d.journal.has("Knapsack::RegisterEvent"));
    EXPECT_TRUE(g.d.journal.has("Sound::playBgm"));

    // The position updates flow, and three seconds later the client enters the scene.
    ASSERT_TRUE(peer.waitFor([](const nlohmann::json& e) { return e.value("id", 0) == 7; }, nettest::kWaitMs,
                             [this] { frame(); })
                    .has_value());
    auto scene = waitJson(peer, "进入游戏场景");
    ASSERT_TRUE(scene.has_value());
    EXPECT_EQ("手机", (*scene)["fields"].value("context", ""));

    // The server clock at hour 6 (tick 18) sets the day light.
    peer.command("json 服务器时间 18");
    ASSERT_TRUE(until([&] { return g.engine->getSkyLight() == 62; }));
    EXPECT_EQ(34, render.light);
}

TEST_F(WorldAgainstPeer, TheHeartbeatBeatsEveryFiveSecondsOnceLoggedIn)
{
    // The map entry without a placement: no world to load meanwhile.
    testpeer::PeerProcess& peer = serve({"--serve", "--map-type", "0"});
    g.start("127.0.0.1", peer.port());
    // The heartbeat starts with the login, in the frame that connected.
    ASSERT_TRUE(nettest::pumpUntil([&] { return g.d.journal.has("NetClient::login 10086"); },
                                   [this] { frame(10); }, nettest::kWaitMs));
    int marker = 500;
    // Heartbeats the peer received since the last call: a marker frame sent
    // now arrives after every earlier frame.
    auto beats = [&] {
        const int tag = ++marker;
        g.client.hitPlayer(tag);
        const std::string hex = testpeer::hex(nettest::body(20, nettest::le32(tag)));
        int n = 0;
        for (const auto& f : peer.framesUntil([&](const nlohmann::json& e) { return e.value("hex", "") == hex; },
                                              nettest::kWaitMs))
            n += f.value("id", 0) == 11;
        return n;
    };
    beats();
    g.frames(4990);
    EXPECT_EQ(0, beats());
    g.frames(20);
    EXPECT_EQ(1, beats());
    g.frames(4980);
    EXPECT_EQ(0, beats());
    g.frames(20);
    EXPECT_EQ(1, beats());
}
