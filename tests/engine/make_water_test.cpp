/*
 * Checks two effects that events switch on in an opened engine: the under-water overlay and the
 * lights dropped by Control+X. User events change the water state at once, while the overlay
 * picture is looked for only when a frame is drawn under water. Key events go straight to the
 * receiver, and the lights are counted in the scene without drawing. A camera must exist first in
 * the light test, because the new light takes its position.
 */
#include "EngineFixture.h"

#include "engine/MakeWater.h"

#include <sys/stat.h>

using namespace irr;

namespace {

// Calls OnEvent directly, so the effect is there on return. The cast is unchecked: r must really
// be an EventReceiver.
void pressKey(I_EventReceiver* r, EKEY_CODE key, bool down, bool control)
{
    SEvent e;
    e.EventType = EET_KEY_INPUT_EVENT;
    e.KeyInput.Key = key;
    e.KeyInput.Char = 0;
    e.KeyInput.PressedDown = down;
    e.KeyInput.Shift = false;
    e.KeyInput.Control = control;
    static_cast<EventReceiver*>(r)->OnEvent(e);
}

u32 lightCount(scene::ISceneManager* smgr)
{
    core::array<scene::ISceneNode*> lights;
    smgr->getSceneNodesFromType(scene::ESNT_LIGHT, lights);
    return lights.size();
}

} // namespace

TEST_F(EngineFixture, WaterFollowsUserEventElevenAndFindsAnOverlayThatAppearsLater)
{
    ASSERT_TRUE(open());
    MakeWater* water = engine_->water();
    ASSERT_NE(nullptr, water);
    EXPECT_FALSE(water->underWater());
    EXPECT_EQ(nullptr, water->overlay()); // no "media/water.png" yet

    engine_->postUserEvent(11, 5);
    EXPECT_TRUE(water->underWater());
    engine_->drawFrame();
    EXPECT_EQ(nullptr, water->overlay());

    // Once the picture exists, the next drawn frame under water loads it.
    ::mkdir((root_ + "media").c_str(), 0700);
    video::IImage* img = driver()->createImage(video::ECF_A8R8G8B8, core::dimension2du(256, 256));
    img->fill(video::SColor(128, 0, 0, 255));
    driver()->writeImageToFile(img, (root_ + "media/water.png").c_str());
    img->drop();

    // Leaving the water with the picture already on disk shows that the file alone does not
    // trigger the load. 0 means out; 5 and -1 both mean under.
    engine_->postUserEvent(11, 0);
    engine_->drawFrame();
    EXPECT_FALSE(water->underWater());
    EXPECT_EQ(nullptr, water->overlay()); // out of water nothing is drawn, nothing loaded

    engine_->postUserEvent(11, -1);
    engine_->drawFrame();
    EXPECT_TRUE(water->underWater());
    EXPECT_NE(nullptr, water->overlay());
}

TEST_F(EngineFixture, ControlXDropsOneLightPerPress)
{
    ASSERT_TRUE(open());
    engine_->createCamera();
    engine_->cameraNode()->setPosition(core::vector3df(10, 20, 30));
    // No frame is drawn here to refresh the camera's absolute position, so it is done by hand.
    engine_->cameraNode()->updateAbsolutePosition();
    I_EventReceiver* r = block_.eventReceiver;
    const u32 before = lightCount(scene());

    pressKey(r, KEY_KEY_X, true, false); // no Control
    pressKey(r, KEY_KEY_X, false, true); // a release
    pressKey(r, KEY_KEY_Y, true, true);  // another key
    EXPECT_EQ(before, lightCount(scene()));

    pressKey(r, KEY_KEY_X, true, true);
    // A second press without a release between them still adds a light, hence before + 2.
    pressKey(r, KEY_KEY_X, true, true);
    ASSERT_EQ(before + 2, lightCount(scene()));
    core::array<scene::ISceneNode*> lights;
    scene()->getSceneNodesFromType(scene::ESNT_LIGHT, lights);
    auto* light = static_cast<scene::ILightSceneNode*>(lights[lights.size() - 1]);
    EXPECT_EQ(video::ELT_POINT, light->getLightType());
    EXPECT_EQ(core::vector3df(10, 20, 30), light->getPosition());
    EXPECT_FLOAT_EQ(6.7f, light->getLightData().DiffuseColor.r);
    EXPECT_FLOAT_EQ(500.f, light->getRadius());
}
