// Fighting end to end against the protocol test peer: the world with the real
// network client, map layer and fight module. The peer announces a creature,
// the test stands its model in the scene as the creature display would (a
// hittable node named after the creature's live pick handle), and taps of the
// window's mouse, turned into the game's mouse events by the on-screen
// controls' gestures as in the client, punch it, strike it with the sword and
// shoot an arrow; the peer receives messages 22 and 19.
#include "game/PeerWorld.h"
#include "game/WorldFixture.h"
#include "net/PeerProcess.h"
#include "player/I_PickTargets.h"
#include "ui/controls/OnScreenControls.h"
#include "world/I_Map.h"

#include <irrlicht.h>

#include <chrono>
#include <cmath>
#include <thread>

using namespace worldgame;

namespace {

// What the weapons reach of a creature.
class Wolf : public I_PickTarget {
public:
    explicit Wolf(int id) : id_(id), handle(pick::add(pick::KindCreature, this)) {}
    ~Wolf() { pick::release(handle); }
    int pickId() override { return id_; }
    void playAction(const wchar_t*) override { ++flinches; }
    int flinches = 0;

private:
    int id_;

public:
    const long long handle;
};

class FightAgainstPeer : public ::testing::Test {
protected:
    std::unique_ptr<testpeer::PeerProcess> peer;
    RealModule realUpdates{"UpdateInfo"};
    RealModule realCubes{"OptCube"};
    RealModule realFight{"FightBase"};
    InstantRender render;
    Game g;
    // The window's mouse is touch 0 and reaches the game through these; made
    // once the engine is open, as the client makes them.
    std::unique_ptr<OnScreenControls> controls;
    testsupport::ScopedModule updates{"UpdateInfo", realUpdates.create, realUpdates.free};
    testsupport::ScopedModule cubes{"OptCube", realCubes.create, realCubes.free};
    testsupport::ScopedModule fight{"FightBase", realFight.create, realFight.free};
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
        controls.reset();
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
    // A press or a release of the left button, as the window delivers it.
    void mouse(irr::EMOUSE_INPUT_EVENT event)
    {
        irr::SEvent e{};
        e.EventType = irr::EET_MOUSE_INPUT_EVENT;
        e.MouseInput.Event = event;
        e.MouseInput.X = 640;
        e.MouseInput.Y = 360;
        g.engine->device()->postEventFromUser(e);
    }
    std::optional<nlohmann::json> waitFrame(int id, const std::function<bool(const nlohmann::json&)>& also = {})
    {
        return peer->waitFor(
            [&](const nlohmann::json& e) {
                return e.value("ev", "") == "frame" && e.value("id", 0) == id && (!also || also(e));
            },
            20000, [this] { frame(); });
    }
    void hold(int type, int id)
    {
        g.d.player.current = SItem{};
        g.d.player.current.type = type;
        g.d.player.current.id = id;
    }
};

} // namespace

TEST_F(FightAgainstPeer, ACreatureIsPunchedAndStruckAndAnArrowIsShot)
{
    g.start("127.0.0.1", peer->port());
    ASSERT_TRUE(until([&] { return g.d.journal.has("LocPlayer::onMapFirstLoadDone"); }, 90000)) << "never entered";
    controls = std::make_unique<OnScreenControls>();
    controls->start();

    // The server shows a wolf three cubes ahead of the player.
    peer->command("creature enter 20 4 7200 7000 7500");
    ASSERT_TRUE(until([&] { return g.d.journal.has("SpiritMgr::addSpirit 20 4 7200 7000 7500"); }));
    Wolf wolf(20);
    irr::scene::ISceneManager* smgr = g.engine->device()->getSceneManager();
    irr::scene::IMeshSceneNode* model = smgr->addCubeSceneNode(100.f, nullptr, 1, {7200, 7000, 7500});
    model->setName(("type:standard,obj:" + std::to_string(wolf.handle)).c_str());
    irr::scene::ITriangleSelector* selector = smgr->createTriangleSelector(model->getMesh(), model);
    model->setTriangleSelector(selector);
    selector->drop();
    I_Camera* eye = g.engine->getCamera();
    eye->setPosition(7200, 7000, 7200);
    eye->setTarget(7200, 7000, 7300);
    smgr->drawAll(); // a tap aims through the view last drawn
    auto hitWolf = [](const nlohmann::json& e) { return e["fields"].value("id", 0) == 20; };

    // The bare hand.
    hold(1, 1);
    mouse(irr::EMIE_LMOUSE_PRESSED_DOWN);
    mouse(irr::EMIE_LMOUSE_LEFT_UP);
    ASSERT_TRUE(waitFrame(22, hitWolf).has_value()) << "the punch";
    EXPECT_EQ(1, wolf.flinches);

    // The sword of the shipped table.
    hold(6, 5101);
    mouse(irr::EMIE_LMOUSE_PRESSED_DOWN);
    mouse(irr::EMIE_LMOUSE_LEFT_UP);
    ASSERT_TRUE(waitFrame(22, hitWolf).has_value()) << "the sword";
    EXPECT_EQ(2, wolf.flinches);

    // The bow, with an arrow in the bag: drawn on the press, loosed on the release.
    g.d.bag.items = {6301};
    hold(6, 6300);
    mouse(irr::EMIE_LMOUSE_PRESSED_DOWN);
    mouse(irr::EMIE_LMOUSE_LEFT_UP);
    auto shot = waitFrame(19);
    ASSERT_TRUE(shot.has_value()) << "the shot";
    EXPECT_EQ(6301, (*shot)["fields"].value("ammo", 0));
    const auto start = (*shot)["fields"]["start"];
    const double dx = start[0].get<int>() - 7200, dz = start[2].get<int>() - 7200;
    EXPECT_NEAR(30.0, std::sqrt(dx * dx + dz * dz), 1.5) << "30 units beside the eye";
    EXPECT_EQ(6990, start[1].get<int>()) << "10 below it";
    EXPECT_GT((*shot)["fields"].value("flight", 0), 0);
    model->remove();
}
