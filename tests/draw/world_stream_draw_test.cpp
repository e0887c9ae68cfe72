// The road of a streamed, edited world, end to end: the real network client,
// map layer and renderer against the protocol test peer. The peer places the
// player and serves its generated world; the map loads the 9 x 9 chunks
// around the player, the test digs one cube and places another, sees both on
// the wire and in the map, and checks screenshots taken before and after the
// edit. Then the camera walks across the world while chunks stream in and out.
#include "core/text/TextConv.h"
#include "engine/render/BigSceneNode.h"
#include "support/StreamedWorld.h"
#include "base/I_Chunk.h"
#include "world/I_Map.h"
#include "base/oCube.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstdio>
#include <sys/stat.h>

using namespace irr;
using namespace streamtest;

namespace {

const video::SColor kSky(255, 120, 170, 230);

void writePicture(video::IVideoDriver* driver, const std::string& path, video::SColor fill)
{
    video::IImage* img = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(64, 64));
    img->fill(fill);
    driver->writeImageToFile(img, path.c_str());
    img->drop();
}

// Mean colour of a 7 x 7 patch.
video::SColor patch(video::IImage* img, core::position2di at)
{
    int r = 0, g = 0, b = 0, n = 0;
    for (int y = at.Y - 3; y <= at.Y + 3; ++y)
        for (int x = at.X - 3; x <= at.X + 3; ++x) {
            if (x < 0 || y < 0 || x >= 640 || y >= 480)
                continue;
            const video::SColor c = img->getPixel(u32(x), u32(y));
            r += int(c.getRed());
            g += int(c.getGreen());
            b += int(c.getBlue());
            ++n;
        }
    return n ? video::SColor(255, u32(r / n), u32(g / n), u32(b / n)) : video::SColor(0);
}

int distance(video::SColor a, video::SColor b)
{
    return std::abs(int(a.getRed()) - int(b.getRed())) + std::abs(int(a.getGreen()) - int(b.getGreen())) +
           std::abs(int(a.getBlue()) - int(b.getBlue()));
}

} // namespace

TEST(WorldStreamDraw, TheWorldStreamsFromTheServerAndIsEditedCubeByCube)
{
    StreamedWorld w;
    ASSERT_TRUE(w.startEngine(video::EDT_OPENGL)) << "no OpenGL window (is DISPLAY set?)";
    gEngine& engine = w.engine;
    video::IVideoDriver* driver = engine.device()->getVideoDriver();
    scene::ISceneManager* smgr = engine.device()->getSceneManager();
    const std::string sky = testsupport::makeTempDir() + "/";
    for (const char* side : {"top", "down", "left", "right", "front", "back"})
        writePicture(driver, sky + side + ".png", kSky);
    const std::wstring ws = utf8ToWide(sky);
    const std::wstring t = ws + L"top.png", d = ws + L"down.png", l = ws + L"left.png", r = ws + L"right.png",
                       f = ws + L"front.png", b = ws + L"back.png";
    engine.addSkyBox({t.c_str(), d.c_str(), l.c_str(), r.c_str(), f.c_str(), b.c_str()});
    for (u32 i = 0; i < engine.skyBox()->getMaterialCount(); ++i)
        engine.skyBox()->getMaterial(i).EmissiveColor = video::SColor(255, 255, 255, 255);
    driver->setFog(kSky, video::EFT_FOG_LINEAR, 8000.f, 16000.f, 0.f, false, false);
    scene::ICameraSceneNode* cam = w.cam;

    ASSERT_TRUE(w.connect());
    MapLayer& layer = *w.layer;
    testpeer::PeerProcess& peer = *w.peer;
    auto frame = [&w] { w.frame(); };
    auto settle = [&w] { return w.settle(); };

    ASSERT_TRUE(w.firstLoad()) << "the first load never ended";
    w.load.print();
    EXPECT_GE(w.load.chunks, 81u);
    for (int x = 8; x <= 16; ++x)
        for (int z = 8; z <= 16; ++z)
            EXPECT_TRUE(layer.updater()->isChunkShown({short(x), 0, short(z)})) << x << "," << z;

    // The deferred work of the load done, the picture before the edit.
    ASSERT_TRUE(settle()) << "the world never settled after the first load";
    auto top = [&](int x, int z) {
        for (int y = 159; y > 0; --y)
            if (layer.getCube(x, y, z)->present() && layer.getCube(x, y, z)->type() != 0)
                return y;
        return 0;
    };
    const int digX = 195, digZ = 201, digY = top(digX, digZ);
    const int putX = 191, putZ = 199, putY = top(putX, putZ) + 1;
    ASSERT_GT(digY, 50);
    ASSERT_GT(putY, 50);
    scene::ISceneCollisionManager* coll = smgr->getSceneCollisionManager();
    const core::position2di digAt = coll->getScreenCoordinatesFrom3DPosition(
        core::vector3df(digX * 100 + 50.f, (digY + 1) * 100.f, digZ * 100 + 50.f), cam);
    const core::position2di putAt = coll->getScreenCoordinatesFrom3DPosition(
        core::vector3df(putX * 100 + 50.f, (putY + 1) * 100.f, putZ * 100 + 50.f), cam);
    ASSERT_TRUE(digAt.X > 10 && digAt.X < 630 && digAt.Y > 10 && digAt.Y < 470) << digAt.X << "," << digAt.Y;
    ASSERT_TRUE(putAt.X > 10 && putAt.X < 630 && putAt.Y > 10 && putAt.Y < 470) << putAt.X << "," << putAt.Y;

    video::IImage* before = engine.createScreenShot();
    ASSERT_NE(nullptr, before);
    driver->writeImageToFile(before, (testsupport::outputDir() + "/world_stream_before.png").c_str());
    int skyPixels = 0, ground = 0;
    long groundLum = 0;
    for (int y = 0; y < 480; y += 8)
        for (int x = 0; x < 640; x += 8) {
            const video::SColor c = before->getPixel(u32(x), u32(y));
            if (distance(c, kSky) < 30) {
                ++skyPixels;
            } else {
                ++ground;
                groundLum += (299 * int(c.getRed()) + 587 * int(c.getGreen()) + 114 * int(c.getBlue())) / 1000;
            }
        }
    std::printf("before the edit: %d sky samples, %d terrain samples (mean luminance %.1f)\n", skyPixels, ground,
                ground ? double(groundLum) / ground : 0.0);
    EXPECT_GT(ground, 2000) << "the streamed terrain fills most of the view";
    EXPECT_GT(skyPixels, 100);
    EXPECT_GT(groundLum / std::max(ground, 1), 50) << "the terrain is lit";

    // The edit: one dig and one placement, through the layer as the player makes them.
    layer.OnOptCube = [](pos_t<int>) { return true; };
    ASSERT_TRUE(layer.digCube({digX, digY, digZ}, true));
    ins_cube put;
    put.x = putX;
    put.y = putY;
    put.z = putZ;
    put.type = 1; // stone on the grass
    ASSERT_TRUE(layer.insertCube(&put, true, true));
    EXPECT_FALSE(layer.getCube(digX, digY, digZ)->present());
    EXPECT_EQ(1, layer.getCube(putX, putY, putZ)->type());
    auto dig = peer.waitFor([&](const nlohmann::json& e) { return e.value("id", 0) == 13; }, int(kShortMs), frame);
    ASSERT_TRUE(dig.has_value());
    EXPECT_EQ(digX, (*dig)["fields"].value("x", -1));
    EXPECT_EQ(digY, (*dig)["fields"].value("y", -1));
    auto ins = peer.waitFor([&](const nlohmann::json& e) { return e.value("id", 0) == 12; }, int(kShortMs), frame);
    ASSERT_TRUE(ins.has_value());
    EXPECT_EQ(putY, (*ins)["fields"].value("y", -1));
    EXPECT_EQ(1, (*ins)["fields"].value("type", -1));
    ASSERT_TRUE(peer.waitFor([](const nlohmann::json& e) { return e.value("what", "") == "insert echo"; },
                             int(kShortMs), frame));
    // The echoes come back and the rebuilt chunks are attached.
    ASSERT_TRUE(settle()) << "the world never settled after the edit";
    EXPECT_FALSE(layer.getCube(digX, digY, digZ)->present());
    EXPECT_EQ(1, layer.getCube(putX, putY, putZ)->type());

    video::IImage* after = engine.createScreenShot();
    ASSERT_NE(nullptr, after);
    driver->writeImageToFile(after, (testsupport::outputDir() + "/world_stream_after.png").c_str());
    const int digChange = distance(patch(before, digAt), patch(after, digAt));
    const int putChange = distance(patch(before, putAt), patch(after, putAt));
    std::printf("edit: dug cube at screen (%d, %d) changed by %d, placed cube at (%d, %d) by %d\n", digAt.X,
                digAt.Y, digChange, putAt.X, putAt.Y, putChange);
    EXPECT_GT(digChange, 30) << "the dug hole shows";
    EXPECT_GT(putChange, 30) << "the placed cube shows";
    before->drop();
    after->drop();

    // A crack on the placed cube, turned a quarter (direction 2): the texture
    // of the face it shows (3) is looked up, the nodes get the face hit (0).
    layer.map()->getChunkAt({putX, putY, putZ})->getCube(putX % 16, putY, putZ % 16)->setDirection(2);
    std::vector<int> looked;
    const std::wstring crack = utf8ToWide(sky) + L"top.png";
    layer.showCrack({putX, putY, putZ}, 0, 2, [&](int face) {
        looked.push_back(face);
        return crack.c_str();
    });
    EXPECT_EQ(std::vector<int>{3}, looked);
    frame();

    // Standing still first: what the driver alone gives, with nothing to stream.
    w.walk(4000, 0.f).print("standing");
    // A walk across the world at walking speed: chunks stream in ahead and out behind.
    w.walk(12000, 430.f).print(); // a brisk walk
    const int camCx = int(cam->getPosition().X) / 1600;
    std::printf("walked to chunk x %d; %zu chunks shown\n", camCx, layer.updater()->shownCount());
    EXPECT_GE(camCx, 14);
}
