// The weather planes in a real OpenGL window (under Xvfb): with the build's
// snow picture the field around the eye fills the dark view with flakes, and
// a roof over the whole field keeps them away.
#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "engine/gEngine.h"
#include "player/PlaneParticle.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <chrono>
#include <string>

using namespace irr;

namespace {

int brightPixels(video::IImage* shot)
{
    int n = 0;
    const core::dimension2du size = shot->getDimension();
    for (u32 y = 0; y < size.Height; y += 2)
        for (u32 x = 0; x < size.Width; x += 2) {
            const video::SColor c = shot->getPixel(x, y);
            if (c.getRed() + c.getGreen() + c.getBlue() > 150)
                ++n;
        }
    return n;
}

} // namespace

TEST(WeatherDraw, SnowFallsAroundTheEyeAndNotUnderARoof)
{
    EngineBlock block;
    Plug::context()->engineBlock = &block;
    platform::setResourceRoot(testsupport::resourceDir() + "/");

    gEngine engine;
    engine.setRunLoopPump([] {});
    ASSERT_TRUE(engine.init(640, 480, L"weather draw test", false)) << "no OpenGL window (is DISPLAY set?)";
    scene::ISceneManager* smgr = engine.device()->getSceneManager();
    engine.createCamera();
    scene::ICameraSceneNode* cam = engine.cameraNode();
    cam->setInputReceiverEnabled(false);
    cam->setPosition(core::vector3df(0, 500, 0));
    cam->updateAbsolutePosition();
    cam->setTarget(core::vector3df(0, 560, 200)); // a little upwards, where the flakes start

    PlaneParticle planes(engine.device());
    planes.recreate();
    ASSERT_TRUE(planes.setTexture(L"snow"));
    planes.visible = true;
    planes.show();
    planes.setPos({0, 500, 0});
    planes.moveNode();
    planes.update();

    // Flakes are emitted as the device's clock runs: draw until they show.
    int bright = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (bright < 20 && std::chrono::steady_clock::now() < deadline) {
        ASSERT_TRUE(engine.drawFrame());
        video::IImage* shot = engine.createScreenShot();
        ASSERT_NE(nullptr, shot);
        bright = brightPixels(shot);
        if (bright >= 20) {
            const std::string file = testsupport::outputDir() + "/weather_draw.png";
            engine.device()->getVideoDriver()->writeImageToFile(shot, file.c_str());
            std::printf("screenshot: %s\n", file.c_str());
        }
        shot->drop();
    }
    EXPECT_GE(bright, 20) << "snow flakes in view";

    // A roof over the whole field: every emitter is switched off.
    scene::ISceneNode* roof = smgr->addCubeSceneNode(1, nullptr, 1, core::vector3df(0, 1000, 0), core::vector3df(),
                                                     core::vector3df(4000, 100, 4000));
    roof->setVisible(true);
    roof->updateAbsolutePosition();
    scene::ITriangleSelector* sel = smgr->createTriangleSelectorFromBoundingBox(roof);
    roof->setTriangleSelector(sel);
    sel->drop();
    planes.update();
    int shown = 0;
    for (RegionBlock* b : planes.blocks())
        for (auto* e : b->emitters())
            shown += e->isVisible() ? 1 : 0;
    EXPECT_EQ(0, shown);
    planes.destroy();
}
