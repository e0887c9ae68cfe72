// A long press digs, on the real engine: the streamed world of the protocol
// test peer drawn by OpenGL, a finger (touch 0) held on a cube through the
// on-screen controls and the gestures, the local player's pick along the
// engine's ray, the crack stages drawn onto the cube, a screenshot mid-dig
// (test-output/dig_crack_mid.png), and the cube dug on the wire.
#include "WorldDraw.h"

#include "player/LieWen.h"
#include "player/LocPlayer.h"
#include "ui/controls/OnScreenControls.h"
#include "world/I_Map.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <deque>
#include <fstream>

using namespace irr;

namespace {

using namespace drawtest;

struct OpenPlayer : LocPlayer {
    using LocPlayer::lieWen_;
};

int patchDistance(video::IImage* a, video::IImage* b, core::position2di at)
{
    int d = 0;
    for (int y = at.Y - 4; y <= at.Y + 4; ++y)
        for (int x = at.X - 4; x <= at.X + 4; ++x)
            d += distance(a->getPixel(u32(x), u32(y)), b->getPixel(u32(x), u32(y)));
    return d / 81;
}

class DigCrackDraw : public drawtest::WorldDraw {};

} // namespace

TEST_F(DigCrackDraw, ALongPressCracksTheCubeOnScreenAndDigsIt)
{
    useFreshUserFolder("<set><operatorMethod>1</operatorMethod></set>");
    std::wcsncpy(block_.uiMediaPath, utf8ToWide(built_ + "media/ui/chinese/").c_str(), 511);
    ASSERT_TRUE(openWindow(L"dig crack test")) << "no OpenGL window (is DISPLAY set?)";
    block_.engine = &engine_;
    publish(svc::gEngine, static_cast<I_gEngine*>(&engine_));
    scene::ICameraSceneNode* cam = makeCamera();

    ASSERT_NO_FATAL_FAILURE(
        connect({"--serve", "--world", "24", "--map-type", "0", "--place", "19250", "7300", "19250"}));

    MapLayer& layer = makeLayer(5, cam, true);
    layer.init();
    auto* render = dynamic_cast<Render*>(layer.render());
    ASSERT_NE(nullptr, render);

    auto player = std::make_unique<OpenPlayer>();
    player->start(); // takes the map entry and its edit permission
    OnScreenControls controls;
    controls.start();

    client_->onPlayerPosSet = [&](pos_t<int> at, int) {
        cam->setPosition(core::vector3df(float(at.x), float(at.y), float(at.z)));
        cam->setTarget(core::vector3df(float(at.x) + 300, float(at.y) - 900, float(at.z) + 1500));
        cam->updateAbsolutePosition();
        layer.FirstLeapToPos(at, 0);
    };
    auto frame = [&] {
        engine_.drawFrame();
        const core::vector3df p = cam->getAbsolutePosition();
        render->publishCamera(p.X, p.Z);
        layer.eventUser(9, 0);
        timers_.update();
        main_.runAll();
    };
    ASSERT_TRUE(enterMap(frame)) << "the first load never ended";
    for (int i = 0; i < 60; ++i)
        frame();
    engine_.postUserEvent(10, 0);        // the game starts: the player takes the mouse events
    cam->setInputReceiverEnabled(false); // the view stays where it looks
    engine_.setCursorVisible(true);

    // A ground cube in view, and its top face's centre on the screen.
    const int digX = 195, digZ = 201, digY = topOf(digX, digZ);
    ASSERT_GT(digY, 50);
    // Close enough to reach it (picks look 500 units along the ray).
    const core::vector3df face(digX * 100 + 50.f, (digY + 1) * 100.f, digZ * 100 + 50.f);
    cam->setPosition(face + core::vector3df(0, 250, -250));
    cam->setTarget(face);
    cam->updateAbsolutePosition();
    for (int i = 0; i < 30; ++i)
        frame();
    const core::position2di at = smgr_->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(
        core::vector3df(digX * 100 + 50.f, (digY + 1) * 100.f, digZ * 100 + 50.f), cam);
    ASSERT_TRUE(at.X > 220 && at.X < 630 && at.Y > 10 && at.Y < 470)
        << at.X << "," << at.Y << " (outside the stick)";
    frame();
    video::IImage* before = engine_.createScreenShot();
    ASSERT_NE(nullptr, before);

    xEvent::xTouchInput finger;
    finger.X = at.X;
    finger.Y = at.Y;
    finger.Event = xEvent::TOUCH_PRESSED_DOWN;
    engine_.receiver().onTouch(finger);
    for (auto t0 = Clock::now(); msSince(t0) < kLongMs && !(player->lieWen_ && player->lieWen_->stage() >= 6);)
        frame();
    ASSERT_TRUE(player->lieWen_ && player->lieWen_->stage() >= 6) << "the crack never reached its middle";
    frame();
    video::IImage* mid = engine_.createScreenShot();
    ASSERT_NE(nullptr, mid);
    keep(mid, "dig_crack_mid.png");
    const int change = patchDistance(before, mid, at);
    std::printf("mid-dig: the cracked face at (%d, %d) changed by %d\n", at.X, at.Y, change);
    EXPECT_GT(change, 12) << "the crack shows on the cube";
    // The cracked face still wears the cube's own picture under the crack:
    // points over its middle are seldom near black (the crack's lines are thin).
    int points = 0, dark = 0;
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j) {
            const core::position2di p =
                smgr_->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(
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

    auto dig =
        peer_->waitFor([&](const nlohmann::json& e) { return e.value("id", 0) == 13; }, int(kLongMs), frame);
    ASSERT_TRUE(dig.has_value());
    EXPECT_EQ(digX, (*dig)["fields"].value("x", -1));
    EXPECT_EQ(digY, (*dig)["fields"].value("y", -1));
    EXPECT_EQ(digZ, (*dig)["fields"].value("z", -1));
    finger.Event = xEvent::TOUCH_LEFT_UP;
    engine_.receiver().onTouch(finger);
    EXPECT_FALSE(layer.getCube(digX, digY, digZ)->present());

    player.reset();
    layer.map()->clearChunks();
}
