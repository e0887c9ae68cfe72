// The local player against the protocol test peer, with the pictures and
// tables of the build: the server's weather shows the planes, and a dropped
// item appears, is asked for when the player stops next to it, and goes once
// the server confirms the pickup.
#include "PlayerFixture.h"
#include "PlayerPeek.h"

#include "engine/gEngine.h"
#include "player/DropRecover.h"
#include "player/PlaneParticle.h"
#include "world/LayerFixture.h"

#include <irrlicht.h>

using namespace layertest;

namespace {

// A peer command only starts things off: the client takes in what was sent during client.update(),
// which these tests run inside their waits. Checks on what the server caused therefore come after
// pumpUntil or waitFor, not straight after the command.
struct PlayerAgainstPeer : Layer {
    void SetUp() override
    {
        Layer::SetUp();
        // The driver choice is static and outlives this engine, so it is made before the engine is
        // built and TearDown sets it back to OpenGL for later tests.
        gEngine::useDriver(irr::video::EDT_NULL);
        graphics = std::make_unique<gEngine>();
        ASSERT_TRUE(graphics->init(0, 0, L"test", false));
        engine.block.engine = graphics.get();
        camera = graphics->createCamera();
        ASSERT_NE(nullptr, camera);
        Plug::publish(svc::MapLayer, static_cast<I_MapLayer*>(layer.get())); // put back by publishLayer
        player = std::make_unique<LocPlayer>();
        player->start();
    }
    void TearDown() override
    {
        // The player goes first, while the engine holding its scene nodes still exists.
        player.reset();
        graphics.reset();
        gEngine::useDriver(irr::video::EDT_OPENGL);
        Layer::TearDown();
    }
    bool pumpUntil(const std::function<bool()>& done)
    {
        return nettest::pumpUntil(
            done, [&] { client.update(); }, nettest::kWaitMs);
    }
    void releaseKey(irr::EKEY_CODE key)
    {
        irr::SEvent e;
        e.EventType = irr::EET_KEY_INPUT_EVENT;
        e.KeyInput.Key = key;
        e.KeyInput.Char = wchar_t(key);
        e.KeyInput.PressedDown = false;
        e.KeyInput.Shift = false;
        e.KeyInput.Control = false;
        engine.block.device->postEventFromUser(e);
    }

    ScopedPublish publishLayer{svc::MapLayer, static_cast<I_MapLayer*>(nullptr)};
    std::unique_ptr<gEngine> graphics;
    I_Camera* camera = nullptr;
    std::unique_ptr<LocPlayer> player;
};

} // namespace

TEST_F(PlayerAgainstPeer, AWeatherCommandShowsThePlanesAndSunHidesThem)
{
    PlaneParticle& planes = playertest::Peek::planes(*player);
    // Hidden at the start, so the wait below can end only through a change.
    ASSERT_FALSE(planes.node()->isVisible());

    peer.command("json 天气改变 rain");
    ASSERT_TRUE(pumpUntil([&] { return planes.node()->isVisible(); })) << "the planes show";
    ASSERT_EQ(9u, planes.blocks().size());
    for (RegionBlock* b : planes.blocks())
        for (auto* e : b->emitters()) {
            irr::video::ITexture* t = e->getMaterial(0).getTexture(0);
            ASSERT_NE(nullptr, t) << "the build draws rain.jpg";
            EXPECT_NE(std::string::npos, std::string(t->getName().getPath().c_str()).find("particle/rain.jpg"));
        }

    peer.command("json 天气改变 sun");
    EXPECT_TRUE(pumpUntil([&] { return !planes.node()->isVisible(); }));
}

TEST_F(PlayerAgainstPeer, ADroppedItemAppearsAndIsPickedUpWhenThePlayerStopsBesideIt)
{
    DropRecover& drops = playertest::Peek::drops(*player);
    // The eye is 50 above the drop sent below and 100 from it along Z, about 112 units away in
    // all.
    camera->setPosition(16800, 6500, 16900);

    peer.command("drop 41 4001 16800 6450 16800 2");
    ASSERT_TRUE(pumpUntil([&] { return drops.drops().count(41) == 1; })) << "the drop appears";
    // This pointer is good only while entry 41 is in the map; the last wait of the test ends with
    // that map empty, so use the node before then.
    irr::scene::ISceneNode* node = drops.drops().at(41).node;
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(engine.block.device->getSceneManager()->getRootSceneNode(), node->getParent());

    // The release alone stands for the stop: no press is posted before it.
    releaseKey(irr::KEY_KEY_W);
    auto asked = peer.waitFor(
        [](const nlohmann::json& e) { return e.value("ev", "") == "served" && e.value("what", "") == "pickup"; },
        nettest::kWaitMs, [&] { client.update(); });
    // Must be fatal, as the next line dereferences the optional, which is empty after a timeout.
    ASSERT_TRUE(asked.has_value()) << "the client asked for the drop";
    EXPECT_EQ(41, asked->value("drop", 0));
    EXPECT_TRUE(pumpUntil([&] { return drops.drops().empty(); })) << "the confirmed drop is collected";
}
