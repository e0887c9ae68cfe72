// The item in the hand, drawn by OpenGL under the game's sky lights: the
// generated bare hand, the held cube wearing the held item's icon and the hoe
// hang under the camera in the lower right of the view, lit and coloured
// whichever way the view turns, wholly before the near plane and off the aim
// (screenshots test-output/hand_<item>_<view>.png), and the hand's "Wave"
// moves it on the engine clock.
#include "EngineScene.h"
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

class HandDraw : public drawtest::EngineScene {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(openScene(L"hand test"));
        cam->setTarget({0, 0, 100});
        cam->updateAbsolutePosition();
        smgr = engine.device()->getSceneManager();
        // The day's sky and its lights, as the game sets them.
        const std::wstring sky = utf8ToWide(root) + L"media/sky/default/";
        const std::wstring top = sky + L"top.jpg", down = sky + L"down.jpg", left = sky + L"left.jpg",
                           right = sky + L"right.jpg", front = sky + L"front.jpg", back = sky + L"back.jpg";
        engine.addSkyBox({top.c_str(), down.c_str(), left.c_str(), right.c_str(), front.c_str(), back.c_str()});
        engine.setSkyLight(90);
    }
    void TearDown() override
    {
        if (hand) {
            hand->remove();
            hand->drop();
        }
        EngineScene::TearDown();
    }
    // The hand model's box in the world, as last drawn.
    core::aabbox3df modelBox()
    {
        scene::ISceneNode* model = hand->getSpirit()->getNode();
        model->updateAbsolutePosition();
        return model->getTransformedBoundingBox();
    }
    // The pixels the model changes: how many, their middle, the mean of their
    // brightest channel and how many of them are near black.
    struct Pixels {
        int count = 0, nearBlack = 0, brightness = 0;
        core::position2di centre;
    };
    static Pixels modelPixels(video::IImage* with, video::IImage* without)
    {
        Pixels p;
        long sx = 0, sy = 0, bright = 0;
        const core::dimension2du size = with->getDimension();
        for (u32 y = 0; y < size.Height; ++y)
            for (u32 x = 0; x < size.Width; ++x) {
                const video::SColor a = with->getPixel(x, y), b = without->getPixel(x, y);
                const int d = std::abs(int(a.getRed()) - int(b.getRed())) +
                              std::abs(int(a.getGreen()) - int(b.getGreen())) +
                              std::abs(int(a.getBlue()) - int(b.getBlue()));
                // The two shots draw the same sky, so any clear change is the
                // model's, even where it is near the sky's own colour (a grey
                // stone over the pale ground below the horizon).
                if (d < 10)
                    continue;
                const int top = int(std::max({a.getRed(), a.getGreen(), a.getBlue()}));
                ++p.count;
                sx += x;
                sy += y;
                bright += top;
                if (top < 40)
                    ++p.nearBlack;
            }
        if (p.count) {
            p.centre = core::position2di(int(sx / p.count), int(sy / p.count));
            p.brightness = int(bright / p.count);
        }
        return p;
    }

    scene::ISceneManager* smgr = nullptr;
    HandTool* hand = nullptr;
};

TEST_F(HandDraw, TheHeldItemShowsLitInTheLowerRightOfTheViewAndTheHandWaves)
{
    hand = new HandTool(smgr, &engine);
    hand->setParent(smgr->getRootSceneNode());
    std::wstring icon;
    hand->iconSource = [&icon] { return icon.c_str(); };

    // A cube wears its side (a furnace its sides, the fire door on the front
    // alone: hand_furnace_*.png); a sapling and an apple, pictures with a
    // clear background, are held as flat cut-outs.
    struct Item {
        int item;
        const char* name;
        const wchar_t* icon;
    } items[] = {{-1, "bare", L"1.png"},
                 {123, "cube", L"1.png"},
                 {4002, "furnace", L"4002.png"},
                 {5002, "hoe", L"1.png"},
                 {6, "sapling", L"6.png"},
                 {6101, "apple", L"6101.png"}};
    // Ahead, to either side, back and down at the ground: the sky's lights
    // stay put in the world, so each view shows the model other faces of it.
    struct View {
        core::vector3df target;
        const char* name;
    } views[] = {{{0, 0, 100}, "ahead"},  {{100, 0, 0}, "east"},      {{-100, 0, 0}, "west"},
                 {{0, 0, -100}, "back"},  {{0, -100, 40}, "down"},    {{70, -60, -70}, "down_back"}};
    for (const View& v : views)
        for (const Item& c : items) {
            const std::string file = std::string("hand_") + c.name + "_" + v.name + ".png";
            SCOPED_TRACE(file);
            cam->setTarget(v.target);
            icon = utf8ToWide(root) + L"media/icon/true_life/" + c.icon;
            hand->setItem(c.item);
            ASSERT_NE(nullptr, hand->getSpirit());
            video::IImage* with = shot(file.c_str());
            hand->getSpirit()->setVisible(false);
            video::IImage* without = shot(nullptr);
            hand->getSpirit()->setVisible(true);
            ASSERT_TRUE(with && without);

            // Whole before the near plane, so nothing of it is cut off.
            const core::aabbox3df box = modelBox();
            core::vector3df corners[8];
            box.getEdges(corners);
            for (const core::vector3df& corner : corners) {
                core::vector3df inView = corner;
                cam->getViewMatrix().transformVect(inView);
                EXPECT_GT(inView.Z, cam->getNearValue() + 1.f) << "a corner behind the near plane";
            }

            const Pixels p = modelPixels(with, without);
            std::printf("%s: %d pixels around (%d, %d), brightness %d, %d%% near black\n", file.c_str(), p.count,
                        p.centre.X, p.centre.Y, p.brightness, p.count ? 100 * p.nearBlack / p.count : 0);
            EXPECT_GT(p.centre.X, 320) << "right of the centre";
            EXPECT_GT(p.centre.Y, 240) << "below the centre";
            // Big enough to see, small enough to leave the view to the world.
            EXPECT_GT(p.count, 640 * 480 / 100);
            EXPECT_LT(p.count, 640 * 480 / 5);
            // Lit and coloured: no face of it draws black.
            EXPECT_LT(p.nearBlack * 20, p.count) << "near-black pixels";
            EXPECT_GT(p.brightness, 70) << "mean of the model's brightest channel";
            // The aim at the centre and the far corner stay free.
            EXPECT_LT(regionDistance(with, without, core::recti(300, 220, 340, 260)), 1) << "covers the aim";
            EXPECT_LT(regionDistance(with, without, core::recti(0, 0, 200, 150)), 1) << "draws elsewhere";
            with->drop();
            without->drop();
        }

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
