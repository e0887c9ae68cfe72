// The game start end to end with the real local player and camera controller
// against the protocol test peer: the world places the player, loads the map
// around it, and the player's place and dig hooks edit the map layer, whose
// edits the peer receives (messages 12 and 13).
#include "game/PeerWorld.h"
#include "game/WorldFixture.h"
#include "net/PeerProcess.h"
#include "player/LocPlayer.h"
#include "world/I_Map.h"

#include <chrono>
#include <thread>

namespace worldgame {

namespace {

// The program's local player, with its edit hooks within the test's reach.
class ReachablePlayer : public ::LocPlayer {
public:
    using ::LocPlayer::digHook_;
};

class WorldPlayerAgainstPeer : public ::testing::Test {
protected:
    std::unique_ptr<testpeer::PeerProcess> peer;
    RealModule realUpdates{"UpdateInfo"}, realCubes{"OptCube"}, realCamera{"CameraEx"};
    InstantRender render;
    Game g;
    testsupport::ScopedModule updates{"UpdateInfo", realUpdates.create, realUpdates.free};
    testsupport::ScopedModule cubes{"OptCube", realCubes.create, realCubes.free};
    testsupport::ScopedModule camera{"CameraEx", realCamera.create, realCamera.free};
    testsupport::ScopedModule player{
        "LocPlayer", [] { return static_cast<void*>(static_cast<I_LocPlayer*>(new ReachablePlayer())); },
        [](void* p) { delete static_cast<I_LocPlayer*>(p); }};
    testsupport::ScopedModule map{"MapLayer", newInstantMapLayer, freeInstantMapLayer};

    void SetUp() override
    {
        theRender() = &render;
        g.client.live = true;
        g.userOptions("<角色名>小明</角色名><main_account>player1</main_account><visibility>4</visibility>"
                      "<is_local_map>0</is_local_map>");
        peer = std::make_unique<testpeer::PeerProcess>(std::vector<std::string>{
            "--serve", "--world", "8", "--map-type", "0", "--locate", "7200", "7000", "7200"});
        ASSERT_TRUE(peer->ok());
    }
    void TearDown() override
    {
        if (auto* chunks = Plug::find(svc::Map))
            chunks->clearChunks();
        theRender() = nullptr;
    }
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
    std::optional<nlohmann::json> waitFrame(int id)
    {
        return peer->waitFor(
            [&](const nlohmann::json& e) { return e.value("ev", "") == "frame" && e.value("id", 0) == id; }, 20000,
            [this] { frame(); });
    }
};

} // namespace

TEST_F(WorldPlayerAgainstPeer, ThePlacedPlayerPlacesAndDigsAndTheServerSeesIt)
{
    g.start("127.0.0.1", peer->port());
    ASSERT_TRUE(until([&] { return g.world->localPlayerInfo().playerId == 1; })) << "never placed";
    auto* layer = Plug::find(svc::MapLayer);
    ASSERT_NE(nullptr, layer);
    ASSERT_TRUE(until([&] { return layer->isAreaReady(7200, 7200); })) << "the first load never ended";
    auto* me = dynamic_cast<ReachablePlayer*>(Plug::find(svc::LocPlayer));
    ASSERT_NE(nullptr, me) << "the world made the program's local player";
    ASSERT_NE(nullptr, Plug::find(svc::CameraEx));

    // A stone cube two cubes up and to the side of the player.
    me->setCurItem(1);
    ASSERT_EQ(1, me->getCurItem().id);
    const pos_t<int> spot{7450, 7250, 7450};
    // Edits pass once the map entry has set the permission (it comes with the placement).
    ASSERT_TRUE(until([&] { return me->placeAt(spot); })) << "the place hook refused";
    auto placed = waitFrame(12);
    ASSERT_TRUE(placed.has_value());
    EXPECT_EQ(74, (*placed)["fields"].value("x", -1));
    EXPECT_EQ(72, (*placed)["fields"].value("y", -1));
    EXPECT_EQ(74, (*placed)["fields"].value("z", -1));
    EXPECT_EQ(1, (*placed)["fields"].value("type", -1));
    EXPECT_EQ(1, layer->getCube(74, 72, 74)->type());

    ASSERT_TRUE(me->digHook_(spot));
    auto dug = waitFrame(13);
    ASSERT_TRUE(dug.has_value());
    EXPECT_EQ(74, (*dug)["fields"].value("x", -1));
    EXPECT_EQ(72, (*dug)["fields"].value("y", -1));
    EXPECT_EQ(74, (*dug)["fields"].value("z", -1));
    // The peer echoes both edits; the place echo may come in after the local dig.
    EXPECT_TRUE(until([&] { return !layer->getCube(74, 72, 74)->present(); })) << "the dug cube came back";
}

} // namespace worldgame
