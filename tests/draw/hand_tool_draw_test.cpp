// The item in the hand, drawn by OpenGL: the generated bare hand, the held
// cube wearing the held item's icon and the hoe hang under the camera in the
// lower right of the view (screenshots test-output/hand_*.png), follow the
// view when it turns, and the hand's "Wave" moves it on the engine clock.
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "core/timer/TimerFactory.h"
#include "engine/gEngine.h"
#include "engine/spirit/I_Spirit.h"
#include "base/Platform.h"
#include "player/HandTool.h"
#include "support/ScopedPublish.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <string>

using namespace irr;

namespace {

// Mean colour difference of two shots over a rectangle.
int regionDistance(video::IImage* a, video::IImage* b, core::recti r)
{
    long d = 0, n = 0;
    for (int y = r.UpperLeftCorner.Y; y < r.LowerRightCorner.Y; ++y)
        for (int x = r.UpperLeftCorner.X; x < r.LowerRightCorner.X; ++x, ++n) {
            const video::SColor p = a->getPixel(u32(x), u32(y)), q = b->getPixel(u32(x), u32(y));
            d += std::abs(int(p.getRed()) - int(q.getRed())) + std::abs(int(p.getGreen()) - int(q.getGreen())) +
                 std::abs(int(p.getBlue()) - int(q.getBlue()));
        }
    return n ? int(d / n) : 0;
}

class HandDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string built = testsupport::resourceDir();
        if (built.empty())
            built = CUBECLIENT_DEFAULT_RESOURCES;
        root = built + "/";
        oldRoot = platform::resourceRoot();
        platform::setResourceRoot(root);
        ctx = Plug::context();
        oldBlock = ctx->engineBlock;
        ctx->engineBlock = &block;
        engine.setRunLoopPump([] {});
        ASSERT_TRUE(engine.init(640, 480, L"hand test", false)) << "no OpenGL window (is DISPLAY set?)";
        block.engine = &engine;
        engine.createCamera();
        cam = engine.cameraNode();
        cam->setInputReceiverEnabled(false);
        cam->setPosition({0, 0, 0});
        cam->setTarget({0, 0, 100});
        cam->updateAbsolutePosition();
        smgr = engine.device()->getSceneManager();
        engine.setSkyLight(90); // the day's sky and its lights, as the world sets them
    }
    void TearDown() override
    {
        // The engine's clock is one for the whole process: a stopped clock
        // would hold every later window's animations still.
        if (engine.device())
            for (ITimer* clock = engine.device()->getTimer(); clock && clock->isStopped();)
                clock->start();
        if (hand) {
            hand->remove();
            hand->drop();
        }
        ctx->engineBlock = oldBlock;
        platform::setResourceRoot(oldRoot);
    }
    video::IImage* shot(const char* name)
    {
        for (int i = 0; i < 3; ++i)
            engine.drawFrame();
        video::IImage* image = engine.createScreenShot();
        if (image && name)
            engine.device()->getVideoDriver()->writeImageToFile(image,
                                                                (testsupport::outputDir() + "/" + name).c_str());
        return image;
    }
    // Where the hand model's centre lands on the screen.
    core::position2di onScreen()
    {
        scene::ISceneNode* model = hand->getSpirit()->getNode();
        model->updateAbsolutePosition();
        const core::vector3df centre = model->getTransformedBoundingBox().getCenter();
        return smgr->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(centre, cam);
    }

    std::string root, oldRoot;
    PlugContext* ctx = nullptr;
    EngineBlock* oldBlock = nullptr;
    EngineBlock block;
    TimerFactory timers;
    testsupport::ScopedPublish publishTimers{svc::TimerFactory, static_cast<I_TimerFactory*>(&timers)};
    gEngine engine;
    testsupport::ScopedPublish publishEngine{svc::gEngine, static_cast<I_gEngine*>(&engine)};
    scene::ICameraSceneNode* cam = nullptr;
    scene::ISceneManager* smgr = nullptr;
    HandTool* hand = nullptr;
};

TEST_F(HandDraw, TheHeldItemShowsInTheLowerRightOfTheViewAndTheHandWaves)
{
    hand = new HandTool(smgr, &engine);
    hand->setParent(smgr->getRootSceneNode());
    const std::wstring icon = utf8ToWide(root) + L"media/icon/true_life/1.png";
    hand->iconSource = [&icon] { return icon.c_str(); };

    struct Case {
        int item;
        const char* file;
    } cases[] = {{-1, "hand_bare.png"}, {123, "hand_cube.png"}, {5002, "hand_hoe.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        hand->setItem(c.item);
        ASSERT_NE(nullptr, hand->getSpirit());
        const core::position2di at = onScreen();
        EXPECT_GT(at.X, 320) << "right of the centre";
        EXPECT_GT(at.Y, 240) << "below the centre";
        ASSERT_TRUE(at.X < 640 && at.Y < 480) << at.X << "," << at.Y;
        video::IImage* with = shot(c.file);
        hand->getSpirit()->setVisible(false);
        video::IImage* without = shot(nullptr);
        hand->getSpirit()->setVisible(true);
        ASSERT_TRUE(with && without);
        const core::recti around(std::max(0, at.X - 12), std::max(0, at.Y - 12), std::min(640, at.X + 12),
                                 std::min(480, at.Y + 12));
        const int change = regionDistance(with, without, around);
        std::printf("item %d at (%d, %d): the view changes by %d there\n", c.item, at.X, at.Y, change);
        EXPECT_GT(change, 20) << "the model is drawn";
        EXPECT_LT(regionDistance(with, without, core::recti(0, 0, 200, 150)), 2) << "and nothing else";
        with->drop();
        without->drop();
    }

    // The model turns with the view: looking the other way it is still in
    // the lower right.
    cam->setTarget({100, 0, 0});
    video::IImage* turnedShot = shot("hand_turned.png");
    ASSERT_NE(nullptr, turnedShot);
    turnedShot->drop();
    const core::position2di turned = onScreen();
    EXPECT_GT(turned.X, 320);
    EXPECT_GT(turned.Y, 240);

    // The bare hand's wave runs on the engine's clock (one window for the
    // whole test: a loaded X server may refuse a second one in a row).
    cam->setTarget({0, 0, 100});
    hand->setItem(-1);
    video::IImage* rest = shot("hand_rest.png");
    // The engine's clock runs the frames: held still, then moved on by hand
    // to the swing's middle (frames 1 to 10 at 24 a second).
    ITimer* clock = engine.device()->getTimer();
    clock->stop();
    const u32 t0 = clock->getTime();
    hand->playAction(L"Wave");
    auto* model = static_cast<scene::IAnimatedMeshSceneNode*>(hand->getSpirit()->getNode());
    engine.drawFrame();
    clock->setTime(t0 + 160);
    engine.drawFrame();
    EXPECT_GT(model->getFrameNr(), 3.5f) << "the animation ran on the engine clock";
    EXPECT_LT(model->getFrameNr(), 7.f);
    video::IImage* swung = shot("hand_wave.png");
    ASSERT_TRUE(rest && swung);
    EXPECT_GT(regionDistance(rest, swung, core::recti(320, 240, 640, 480)), 2) << "the hand moved";
    rest->drop();
    swung->drop();
}

} // namespace
