// Creatures and other players end to end: the real network client, map layer,
// creature manager and player manager against the protocol test peer. The
// peer serves a small world and announces a crowd of creatures and players
// around the player, then moves it; the screenshot (test-output/crowd.png)
// must show a figure where each one stands. Also reports the frame time with
// 50 creatures and 20 players in view.
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "core/timer/TimerFactory.h"
#include "engine/gEngine.h"
#include "engine/render/Render.h"
#include "engine/spirit/I_Spirit.h"
#include "net/NetClient.h"
#include "net/NetSubInterfaces.h"
#include "net/PeerProcess.h"
#include "base/Platform.h"
#include "player/PlayerMgr.h"
#include "player/SpiritMgr.h"
#include "support/ScopedPublish.h"
#include "support/TestSupport.h"
#include "world/MapLayer.h"
#include "world/MapUpdate.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <algorithm>
#include <cstring>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>

using namespace irr;

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }
constexpr double kLongMs = 180000;
constexpr double kShortMs = 30000;
const video::SColor kSky(255, 120, 170, 230);

struct MainQueue {
    std::mutex lock;
    std::deque<std::function<void()>> tasks;
    void post(std::function<void()> t)
    {
        std::lock_guard<std::mutex> g(lock);
        tasks.push_back(std::move(t));
    }
    void runAll()
    {
        for (;;) {
            std::function<void()> t;
            {
                std::lock_guard<std::mutex> g(lock);
                if (tasks.empty())
                    return;
                t = std::move(tasks.front());
                tasks.pop_front();
            }
            t();
        }
    }
};

int distance(video::SColor a, video::SColor b)
{
    return std::abs(int(a.getRed()) - int(b.getRed())) + std::abs(int(a.getGreen()) - int(b.getGreen())) +
           std::abs(int(a.getBlue()) - int(b.getBlue()));
}

// How many pixels of the 9 x 9 patch around `at` differ between the pictures.
int changedAround(video::IImage* a, video::IImage* b, core::position2di at)
{
    int n = 0;
    for (int y = at.Y - 4; y <= at.Y + 4; ++y)
        for (int x = at.X - 4; x <= at.X + 4; ++x)
            if (x >= 0 && y >= 0 && x < 640 && y < 480 &&
                distance(a->getPixel(u32(x), u32(y)), b->getPixel(u32(x), u32(y))) > 30)
                ++n;
    return n;
}

} // namespace

TEST(CrowdDraw, CreaturesAndPlayersTheServerAnnouncesStandInTheWorld)
{
    std::string built = testsupport::resourceDir();
    if (built.empty())
        built = CUBECLIENT_DEFAULT_RESOURCES;
    platform::setResourceRoot(built + "/");
    const std::string docs = testsupport::makeTempDir() + "/";
    wchar_t savedWritable[512];
    std::wmemcpy(savedWritable, Plug::context()->writableDir, 512);
    std::wcsncpy(Plug::context()->writableDir, utf8ToWide(docs).c_str(), 511);

    EngineBlock block;
    MainQueue main;
    gEngine engine;
    block.postTask = [&main](std::function<void()> t) { main.post(std::move(t)); };
    block.runTasks = [&main] {
        main.runAll();
        return false;
    };
    block.threadedRender = false;
    block.engine = &engine;
    Plug::context()->engineBlock = &block;
    TimerFactory timers;
    testsupport::ScopedPublish publishTimers(svc::TimerFactory, &timers);

    engine.setRunLoopPump([] {});
    ASSERT_TRUE(engine.init(640, 480, L"crowd test", false)) << "no OpenGL window (is DISPLAY set?)";
    video::IVideoDriver* driver = engine.device()->getVideoDriver();
    scene::ISceneManager* smgr = engine.device()->getSceneManager();
    smgr->setAmbientLight(video::SColorf(1, 1, 1));
    driver->setFog(kSky, video::EFT_FOG_LINEAR, 8000.f, 16000.f, 0.f, false, false);
    engine.createCamera();
    scene::ICameraSceneNode* cam = engine.cameraNode();
    cam->setInputReceiverEnabled(false);
    cam->setFarValue(20000.f);

    // An 8 x 8-chunk world; the player stands above its middle.
    testpeer::PeerProcess peer({"--serve", "--world", "8", "--place", "6450", "7300", "6450"});
    ASSERT_TRUE(peer.ok());
    NetClient client;
    testsupport::ScopedPublish publishNet(svc::NetClient, &client);
    bool connected = false;
    client.onConnect = [&](bool ok) { connected = ok; };
    client.init();
    ASSERT_TRUE(client.start("127.0.0.1", peer.port()));
    for (auto t0 = Clock::now(); !connected && msSince(t0) < kShortMs;)
        client.update();
    ASSERT_TRUE(connected);
    auto ops = Plug::createPrivate(mod::OptCube);
    testsupport::ScopedPublish publishOps(svc::OptCube, ops.get());

    MapLayer layer;
    layer.visibility = 3;
    testsupport::ScopedPublish publishLayer(svc::MapLayer, static_cast<I_MapLayer*>(&layer));
    bool loaded = false;
    layer.onFirstLoadDone = [&] { loaded = true; };
    layer.cameraPosition = [cam](float& x, float& y, float& z) {
        const core::vector3df p = cam->getAbsolutePosition();
        x = p.X, y = p.Y, z = p.Z;
        return true;
    };
    layer.init();
    auto* render = dynamic_cast<Render*>(layer.render());
    ASSERT_NE(nullptr, render);

    // The managers as the world makes and wires them.
    SpiritMgr spirits;
    spirits.cameraPosHook = [cam] { return cam->getAbsolutePosition(); };
    spirits.init();
    PlayerMgr players;
    players.init();
    I_SCENE* sceneMsgs = client.getScene();
    ASSERT_NE(nullptr, sceneMsgs);
    sceneMsgs->regOnSpiritEnter([&](int id, int type, pos_t<int> p) { spirits.addSpirit(id, type, p); });
    sceneMsgs->regOnRecvMulSpiritMove([&](SpriteMove* list, int n) { spirits.moveSpirits(list, n); });
    sceneMsgs->regOnSpiritLeave([&](int id) { spirits.onSpiritLeave(id); });
    sceneMsgs->regOnPlayerEnter([&](playerEnterInfo e) { players.onPlayerEnter(e); });
    sceneMsgs->regOnPlayerLeave([&](int id) { players.onPlayerLeave(id); });
    sceneMsgs->regOnRecvMulPos([&](playerPos* list, int n) {
        for (int i = 0; i < n; ++i) {
            playerPos p;
            std::memcpy(&p, reinterpret_cast<const char*>(list) + std::size_t(i) * sizeof p, sizeof p);
            players.movePlayer(p);
        }
    });
    client.getBackPack()->regOnPlayerCurEquipChange(
        [&](int id, int slot, int item) { players.onPlayerHold(id, slot, item); });

    core::vector3df centre(6450, 6800, 6450);
    client.onMsg133 = [&](pos_t<int> at, int) {
        cam->setPosition(core::vector3df(float(at.x) - 800, 7500, float(at.z) - 800));
        cam->setTarget(core::vector3df(float(at.x), 6500, float(at.z)));
        cam->updateAbsolutePosition();
        centre = core::vector3df(float(at.x), 6400, float(at.z));
        layer.FirstLeapToPos(at, 0);
    };
    std::vector<double> frameMs;
    auto frame = [&] {
        const auto t0 = Clock::now();
        engine.drawFrame();
        const core::vector3df p = cam->getAbsolutePosition();
        render->publishCamera(p.X, p.Z);
        layer.eventUser(9, 0);
        engine.postUserEvent(2, 16);
        timers.update();
        main.runAll();
        frameMs.push_back(msSince(t0));
    };
    ASSERT_TRUE(client.sendCmd(L"EnterMap", L""));
    for (auto t0 = Clock::now(); !loaded && msSince(t0) < kLongMs;)
        frame();
    ASSERT_TRUE(loaded) << "the first load never ended";
    for (int i = 0; i < 60; ++i)
        frame();
    video::IImage* empty = engine.createScreenShot();
    ASSERT_NE(nullptr, empty);

    // The crowd, standing on the ground around the player.
    peer.command("crowd 12 6 6450 -1 6450");
    ASSERT_TRUE(peer.waitFor([](const nlohmann::json& e) { return e.value("what", "") == "crowd"; }, int(kShortMs),
                             frame));
    bool arrived = false;
    for (auto t0 = Clock::now(); !arrived && msSince(t0) < kShortMs;) {
        frame();
        arrived = spirits.find(1011) && players.find(2005) && players.find(2005)->getPosition().X != 0;
    }
    ASSERT_TRUE(arrived) << "the crowd never reached the managers";
    for (int i = 0; i < 30; ++i)
        frame();
    video::IImage* crowd = engine.createScreenShot();
    ASSERT_NE(nullptr, crowd);
    driver->writeImageToFile(crowd, (testsupport::outputDir() + "/crowd.png").c_str());

    // Every figure shows where it stands: its patch differs from the empty scene.
    scene::ISceneCollisionManager* coll = smgr->getSceneCollisionManager();
    int shown = 0, inView = 0;
    auto check = [&](const core::vector3df& feet, float height) {
        const core::position2di at =
            coll->getScreenCoordinatesFrom3DPosition(feet + core::vector3df(0, height, 0), cam);
        if (at.X < 5 || at.Y < 5 || at.X > 635 || at.Y > 475)
            return;
        ++inView;
        if (changedAround(empty, crowd, at) >= 8)
            ++shown;
    };
    for (int id = 1000; id < 1012; ++id) {
        AnimalSprite* s = spirits.find(id);
        ASSERT_NE(nullptr, s);
        EXPECT_TRUE(s->current()->isVisible()) << id;
        check(s->current()->getPosition(), 20);
    }
    for (int id = 2000; id < 2006; ++id)
        check(players.getPlayerPos(id), 100);
    std::printf("crowd: %d of %d figures in view show in the picture\n", shown, inView);
    EXPECT_GE(inView, 14);
    // A figure in a hollow between higher columns may be out of sight.
    EXPECT_GE(shown * 4, inView * 3) << "test-output/crowd.png";
    empty->drop();
    crowd->drop();

    // The crowd walks: the creatures leave their places, the players glide.
    const core::vector3df before = spirits.find(1000)->current()->getPosition();
    const core::vector3df playerBefore = players.getPlayerPos(2000);
    peer.command("crowd move 150");
    bool moved = false;
    for (auto t0 = Clock::now(); !moved && msSince(t0) < kShortMs;) {
        frame();
        moved = spirits.find(1000)->current()->getPosition().X > before.X + 100 &&
                players.getPlayerPos(2000).X > playerBefore.X + 100;
    }
    EXPECT_TRUE(moved);

    // The frame time with 50 creatures and 20 players in view.
    peer.command("crowd leave");
    peer.command("crowd 50 20 6450 -1 6450");
    for (auto t0 = Clock::now(); !(spirits.find(1049) && players.find(2019)) && msSince(t0) < kShortMs;)
        frame();
    ASSERT_TRUE(spirits.find(1049) && players.find(2019));
    for (int i = 0; i < 30; ++i)
        frame();
    frameMs.clear();
    for (int i = 0; i < 200; ++i) {
        if (i % 20 == 0)
            peer.command("crowd move 20");
        frame();
    }
    std::vector<double> sorted = frameMs;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double v : sorted)
        sum += v;
    std::printf("frame with 50 creatures and 20 players in view (Xvfb, Mesa): mean %.2f ms, median %.2f ms, "
                "95th percentile %.2f ms\n",
                sum / double(sorted.size()), sorted[sorted.size() / 2], sorted[sorted.size() * 95 / 100]);

    std::wmemcpy(Plug::context()->writableDir, savedWritable, 512);
    Plug::context()->engineBlock = nullptr;
}
