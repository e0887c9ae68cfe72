// A long press digs, on the real engine: the streamed world of the protocol
// test peer drawn by OpenGL, a finger (touch 0) held on a cube through the
// on-screen controls and the gestures, the local player's pick along the
// engine's ray, the crack stages drawn onto the cube, a screenshot mid-dig
// (test-output/dig_crack_mid.png), and the cube dug on the wire.
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "core/timer/TimerFactory.h"
#include "engine/gEngine.h"
#include "engine/render/Render.h"
#include "net/NetClient.h"
#include "net/PeerProcess.h"
#include "base/Platform.h"
#include "player/LieWen.h"
#include "player/LocPlayer.h"
#include "support/ScopedPublish.h"
#include "support/TestSupport.h"
#include "ui/controls/OnScreenControls.h"
#include "world/I_Map.h"
#include "world/I_OptCube.h"
#include "world/MapLayer.h"
#include "world/MapUpdate.h"
#include "base/oCube.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <deque>
#include <fstream>

using namespace irr;

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }
constexpr double kLongMs = 180000; // what a loaded machine may take long over; never waited out on success

struct OpenPlayer : LocPlayer {
    using LocPlayer::lieWen_;
};

int patchDistance(video::IImage* a, video::IImage* b, core::position2di at)
{
    int d = 0;
    for (int y = at.Y - 4; y <= at.Y + 4; ++y)
        for (int x = at.X - 4; x <= at.X + 4; ++x) {
            const video::SColor p = a->getPixel(u32(x), u32(y)), q = b->getPixel(u32(x), u32(y));
            d += std::abs(int(p.getRed()) - int(q.getRed())) + std::abs(int(p.getGreen()) - int(q.getGreen())) +
                 std::abs(int(p.getBlue()) - int(q.getBlue()));
        }
    return d / 81;
}

} // namespace

TEST(DigCrackDraw, ALongPressCracksTheCubeOnScreenAndDigsIt)
{
    std::string built = testsupport::resourceDir();
    if (built.empty())
        built = CUBECLIENT_DEFAULT_RESOURCES;
    platform::setResourceRoot(built + "/");
    PlugContext* ctx = Plug::context();
    const std::string data = testsupport::makeTempDir() + "/";
    std::ofstream(data + "user_option.xml") << "<set><operatorMethod>1</operatorMethod></set>";
    wchar_t oldWritable[512];
    std::wcsncpy(oldWritable, ctx->writableDir, 511);
    std::wcsncpy(ctx->writableDir, utf8ToWide(data).c_str(), 511);

    EngineBlock block;
    std::wcsncpy(block.uiMediaPath, utf8ToWide(built + "/media/ui/chinese/").c_str(), 511);
    std::deque<std::function<void()>> tasks;
    gEngine engine;
    block.postTask = [&tasks](std::function<void()> t) { tasks.push_back(std::move(t)); };
    block.threadedRender = false;
    EngineBlock* oldBlock = ctx->engineBlock;
    ctx->engineBlock = &block;
    TimerFactory timers;
    testsupport::ScopedPublish publishTimers(svc::TimerFactory, &timers);
    engine.setRunLoopPump([] {});
    ASSERT_TRUE(engine.init(640, 480, L"dig crack test", false)) << "no OpenGL window (is DISPLAY set?)";
    block.engine = &engine;
    testsupport::ScopedPublish publishEngine(svc::gEngine, static_cast<I_gEngine*>(&engine));
    video::IVideoDriver* driver = engine.device()->getVideoDriver();
    engine.createCamera();
    scene::ICameraSceneNode* cam = engine.cameraNode();
    cam->setFarValue(20000.f);

    testpeer::PeerProcess peer(
        {"--serve", "--world", "24", "--map-type", "0", "--place", "19250", "7300", "19250"});
    ASSERT_TRUE(peer.ok());
    NetClient client;
    testsupport::ScopedPublish publishNet(svc::NetClient, &client);
    bool connected = false;
    client.onConnect = [&](bool ok) { connected = ok; };
    client.init();
    ASSERT_TRUE(client.start("127.0.0.1", peer.port()));
    for (auto t0 = Clock::now(); !connected && msSince(t0) < 30000;)
        client.update();
    ASSERT_TRUE(connected);
    auto ops = Plug::createPrivate(mod::OptCube);
    testsupport::ScopedPublish publishOps(svc::OptCube, ops.get());

    MapLayer layer;
    testsupport::ScopedPublish publishLayer(svc::MapLayer, static_cast<I_MapLayer*>(&layer));
    layer.visibility = 5;
    bool loaded = false;
    layer.onFirstLoadDone = [&] { loaded = true; };
    layer.cameraPosition = [cam](float& x, float& y, float& z) {
        const core::vector3df p = cam->getAbsolutePosition();
        x = p.X;
        y = p.Y;
        z = p.Z;
        return true;
    };
    layer.init();
    auto* render = dynamic_cast<Render*>(layer.render());
    ASSERT_NE(nullptr, render);

    auto player = std::make_unique<OpenPlayer>();
    player->start(); // takes the map entry and its edit permission
    OnScreenControls controls;
    controls.start();

    client.onMsg133 = [&](pos_t<int> at, int) {
        cam->setPosition(core::vector3df(float(at.x), float(at.y), float(at.z)));
        cam->setTarget(core::vector3df(float(at.x) + 300, float(at.y) - 900, float(at.z) + 1500));
        cam->updateAbsolutePosition();
        layer.FirstLeapToPos(at, 0);
    };
    auto frame = [&] {
        engine.drawFrame();
        const core::vector3df p = cam->getAbsolutePosition();
        render->publishCamera(p.X, p.Z);
        layer.eventUser(9, 0);
        timers.update();
        while (!tasks.empty()) {
            auto t = std::move(tasks.front());
            tasks.pop_front();
            t();
        }
    };
    ASSERT_TRUE(client.sendCmd(L"EnterMap", L""));
    for (auto t0 = Clock::now(); !loaded && msSince(t0) < kLongMs;)
        frame();
    ASSERT_TRUE(loaded) << "the first load never ended";
    for (int i = 0; i < 60; ++i)
        frame();
    engine.postUserEvent(10, 0);         // the game starts: the player takes the mouse events
    cam->setInputReceiverEnabled(false); // the view stays where it looks
    engine.setCursorVisible(true);

    // A ground cube in view, and its top face's centre on the screen.
    auto top = [&](int x, int z) {
        for (int y = 159; y > 0; --y)
            if (layer.getCube(x, y, z)->present() && layer.getCube(x, y, z)->type() != 0)
                return y;
        return 0;
    };
    const int digX = 195, digZ = 201, digY = top(digX, digZ);
    ASSERT_GT(digY, 50);
    // Close enough to reach it (picks look 500 units along the ray).
    const core::vector3df face(digX * 100 + 50.f, (digY + 1) * 100.f, digZ * 100 + 50.f);
    cam->setPosition(face + core::vector3df(0, 250, -250));
    cam->setTarget(face);
    cam->updateAbsolutePosition();
    for (int i = 0; i < 30; ++i)
        frame();
    const core::position2di at =
        engine.device()->getSceneManager()->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(
            core::vector3df(digX * 100 + 50.f, (digY + 1) * 100.f, digZ * 100 + 50.f), cam);
    ASSERT_TRUE(at.X > 220 && at.X < 630 && at.Y > 10 && at.Y < 470)
        << at.X << "," << at.Y << " (outside the stick)";
    frame();
    video::IImage* before = engine.createScreenShot();
    ASSERT_NE(nullptr, before);

    xEvent::xTouchInput finger;
    finger.X = at.X;
    finger.Y = at.Y;
    finger.Event = xEvent::TOUCH_PRESSED_DOWN;
    engine.receiver().onTouch(finger);
    for (auto t0 = Clock::now(); msSince(t0) < kLongMs && !(player->lieWen_ && player->lieWen_->stage() >= 6);)
        frame();
    ASSERT_TRUE(player->lieWen_ && player->lieWen_->stage() >= 6) << "the crack never reached its middle";
    frame();
    video::IImage* mid = engine.createScreenShot();
    ASSERT_NE(nullptr, mid);
    driver->writeImageToFile(mid, (testsupport::outputDir() + "/dig_crack_mid.png").c_str());
    const int change = patchDistance(before, mid, at);
    std::printf("mid-dig: the cracked face at (%d, %d) changed by %d\n", at.X, at.Y, change);
    EXPECT_GT(change, 12) << "the crack shows on the cube";
    // The cracked face still wears the cube's own picture under the crack:
    // points over its middle are seldom near black (the crack's lines are thin).
    int points = 0, dark = 0;
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j) {
            const core::position2di p =
                engine.device()->getSceneManager()->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(
                    core::vector3df(digX * 100 + 15.f + 70.f * i / 8, (digY + 1) * 100.f,
                                    digZ * 100 + 15.f + 70.f * j / 8),
                    cam);
            if (p.X < 0 || p.Y < 0 || p.X >= 640 || p.Y >= 480)
                continue;
            const video::SColor c = mid->getPixel(u32(p.X), u32(p.Y));
            ++points;
            if (std::max({c.getRed(), c.getGreen(), c.getBlue()}) < 40)
                ++dark;
        }
    std::printf("mid-dig: %d of %d points on the cracked face near black\n", dark, points);
    EXPECT_GT(points, 60);
    EXPECT_LT(dark * 5, points) << "the cracked face draws black";
    before->drop();
    mid->drop();

    auto dig = peer.waitFor([&](const nlohmann::json& e) { return e.value("id", 0) == 13; }, int(kLongMs), frame);
    ASSERT_TRUE(dig.has_value());
    EXPECT_EQ(digX, (*dig)["fields"].value("x", -1));
    EXPECT_EQ(digY, (*dig)["fields"].value("y", -1));
    EXPECT_EQ(digZ, (*dig)["fields"].value("z", -1));
    finger.Event = xEvent::TOUCH_LEFT_UP;
    engine.receiver().onTouch(finger);
    EXPECT_FALSE(layer.getCube(digX, digY, digZ)->present());

    player.reset();
    layer.map()->clearChunks();
    ctx->engineBlock = oldBlock;
    std::wcsncpy(ctx->writableDir, oldWritable, 511);
}
