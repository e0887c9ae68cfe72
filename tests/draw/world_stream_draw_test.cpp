// The road of a streamed, edited world, end to end: the real network client,
// map layer and renderer against the protocol test peer. The peer places the
// player and serves its generated world; the map loads the 9 x 9 chunks
// around the player, the test digs one cube and places another, sees both on
// the wire and in the map, and checks screenshots taken before and after the
// edit. Then the camera walks across the world while chunks stream in and out.
#include "WorldDraw.h"

#include "engine/render/BigSceneNode.h"
#include "world/I_Map.h"
#include "world/Vice.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <algorithm>
#include <cstdio>
#include <map>

using namespace irr;

namespace {

using namespace drawtest;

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

class WorldStreamDraw : public drawtest::WorldDraw {};

} // namespace

TEST_F(WorldStreamDraw, TheWorldStreamsFromTheServerAndIsEditedCubeByCube)
{
    block_.drawFrame = [this] {
        engine_.drawFrame();
        main_.runAll();
    };
    runTasksFromRender();
    ASSERT_TRUE(openWindow(L"world stream test")) << "no OpenGL window (is DISPLAY set?)";
    const std::string sky = testsupport::makeTempDir() + "/";
    for (const char* side : {"top", "down", "left", "right", "front", "back"})
        writePicture(driver_, sky + side + ".png", kSky);
    const std::wstring w = utf8ToWide(sky);
    const std::wstring t = w + L"top.png", d = w + L"down.png", l = w + L"left.png", r = w + L"right.png",
                       f = w + L"front.png", b = w + L"back.png";
    engine_.addSkyBox({t.c_str(), d.c_str(), l.c_str(), r.c_str(), f.c_str(), b.c_str()});
    for (u32 i = 0; i < engine_.skyBox()->getMaterialCount(); ++i)
        engine_.skyBox()->getMaterial(i).EmissiveColor = video::SColor(255, 255, 255, 255);
    driver_->setFog(kSky, video::EFT_FOG_LINEAR, 8000.f, 16000.f, 0.f, false, false);
    scene::ICameraSceneNode* cam = makeCamera();
    cam->setInputReceiverEnabled(false);

    // The game server: a 24 x 24-chunk world; the player stands above chunk (12, 12).
    ASSERT_NO_FATAL_FAILURE(connect({"--serve", "--world", "24", "--place", "19250", "7300", "19250"}));

    MapLayer& layer = makeLayer(7, cam, false); // a 9 x 9 kept square
    Clock::time_point requested, loadedAt;
    layer.onFirstLoadDone = [&] {
        loaded_ = true;
        loadedAt = Clock::now();
        block_.threadedRender = true; // the arrival is done
    };
    layer.init();
    auto* render = dynamic_cast<Render*>(layer.render());
    ASSERT_NE(nullptr, render);
    std::map<std::pair<int, int>, int> meshed;
    bool counting = true;
    Clock::time_point firstMesh, lastMesh, lastArrival;
    int arrivals = 0;
    auto rendered = render->onChunkRendered;
    render->onChunkRendered = [&, rendered](pos_t<short> p) {
        if (counting && p.x >= 0) {
            if (meshed.empty())
                firstMesh = Clock::now();
            lastMesh = Clock::now();
            ++meshed[{p.x, p.z}];
        }
        rendered(p);
    };
    auto received = client_->onRecvChunk;
    client_->onRecvChunk = [&, received](void* data, int len) {
        if (counting) {
            ++arrivals;
            lastArrival = Clock::now();
        }
        received(data, len);
    };

    client_->onMsg133 = [&](pos_t<int> at, int) {
        cam->setPosition(core::vector3df(float(at.x), float(at.y), float(at.z)));
        cam->setTarget(core::vector3df(float(at.x) + 300, float(at.y) - 900, float(at.z) + 1500));
        cam->updateAbsolutePosition();
        requested = Clock::now();
        layer.FirstLeapToPos(at, 0);
    };
    std::vector<double> frameMs;
    auto frame = [&] {
        const auto t0 = Clock::now();
        engine_.drawFrame();
        const core::vector3df p = cam->getAbsolutePosition();
        render->publishCamera(p.X, p.Z);
        layer.eventUser(9, 0);
        main_.runAll();
        frameMs.push_back(msSince(t0));
    };
    ASSERT_TRUE(enterMap(frame)) << "the first load never ended";
    counting = false;
    const double loadMs = std::chrono::duration<double, std::milli>(loadedAt - requested).count();
    int builds = 0;
    for (auto& kv : meshed)
        builds += kv.second;
    std::printf("first load of the 9 x 9 area: %.0f ms from the first request; %zu chunks meshed %d times "
                "(%.2f per chunk)\n",
                loadMs, meshed.size(), builds, meshed.empty() ? 0.0 : double(builds) / double(meshed.size()));
    auto since = [&](Clock::time_point t) {
        return std::chrono::duration<double, std::milli>(t - requested).count();
    };
    std::printf("  %d chunks received, the last at %.0f ms; meshes attached from %.0f ms to %.0f ms\n", arrivals,
                since(lastArrival), since(firstMesh), since(lastMesh));
    EXPECT_GE(meshed.size(), 81u);
    for (int x = 8; x <= 16; ++x)
        for (int z = 8; z <= 16; ++z)
            EXPECT_TRUE(layer.updater()->isChunkShown({short(x), 0, short(z)})) << x << "," << z;

    // Frames until everything asked of the map and the renderer is done: no
    // delayed rebuild or echo waits, the render thread found nothing to do and
    // nothing waits for the main thread, over two frames in a row.
    auto quiet = [&] {
        Vice& vice = layer.vice();
        return vice.renderTick().entries().empty() && vice.removalEchoes().empty() &&
               vice.changedChunks().empty() && render->settled() && main_.empty();
    };
    auto settle = [&] {
        for (auto t0 = Clock::now(); msSince(t0) < kLongMs;) {
            frame();
            if (quiet()) {
                frame();
                if (quiet())
                    return true;
            }
        }
        return false;
    };

    // The deferred work of the load done, the picture before the edit.
    ASSERT_TRUE(settle()) << "the world never settled after the first load";
    const int digX = 195, digZ = 201, digY = topOf(digX, digZ);
    const int putX = 191, putZ = 199, putY = topOf(putX, putZ) + 1;
    ASSERT_GT(digY, 50);
    ASSERT_GT(putY, 50);
    scene::ISceneCollisionManager* coll = smgr_->getSceneCollisionManager();
    const core::position2di digAt = coll->getScreenCoordinatesFrom3DPosition(
        core::vector3df(digX * 100 + 50.f, (digY + 1) * 100.f, digZ * 100 + 50.f), cam);
    const core::position2di putAt = coll->getScreenCoordinatesFrom3DPosition(
        core::vector3df(putX * 100 + 50.f, (putY + 1) * 100.f, putZ * 100 + 50.f), cam);
    ASSERT_TRUE(digAt.X > 10 && digAt.X < 630 && digAt.Y > 10 && digAt.Y < 470) << digAt.X << "," << digAt.Y;
    ASSERT_TRUE(putAt.X > 10 && putAt.X < 630 && putAt.Y > 10 && putAt.Y < 470) << putAt.X << "," << putAt.Y;

    video::IImage* before = engine_.createScreenShot();
    ASSERT_NE(nullptr, before);
    keep(before, "world_stream_before.png");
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
    auto dig =
        peer_->waitFor([&](const nlohmann::json& e) { return e.value("id", 0) == 13; }, int(kShortMs), frame);
    ASSERT_TRUE(dig.has_value());
    EXPECT_EQ(digX, (*dig)["fields"].value("x", -1));
    EXPECT_EQ(digY, (*dig)["fields"].value("y", -1));
    auto ins =
        peer_->waitFor([&](const nlohmann::json& e) { return e.value("id", 0) == 12; }, int(kShortMs), frame);
    ASSERT_TRUE(ins.has_value());
    EXPECT_EQ(putY, (*ins)["fields"].value("y", -1));
    EXPECT_EQ(1, (*ins)["fields"].value("type", -1));
    ASSERT_TRUE(peer_->waitFor([](const nlohmann::json& e) { return e.value("what", "") == "insert echo"; },
                               int(kShortMs), frame));
    // The echoes come back and the rebuilt chunks are attached.
    ASSERT_TRUE(settle()) << "the world never settled after the edit";
    EXPECT_FALSE(layer.getCube(digX, digY, digZ)->present());
    EXPECT_EQ(1, layer.getCube(putX, putY, putZ)->type());

    video::IImage* after = engine_.createScreenShot();
    ASSERT_NE(nullptr, after);
    keep(after, "world_stream_after.png");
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

    // A walk across the world at walking speed: chunks stream in ahead and out behind.
    frameMs.clear();
    const float speed = 430.f; // units per second, a brisk walk
    auto last = Clock::now();
    const auto walkStart = last;
    while (msSince(walkStart) < 12000) {
        const double dt = msSince(last) / 1000.0;
        last = Clock::now();
        core::vector3df p = cam->getPosition();
        p.X += float(speed * dt);
        cam->setPosition(p);
        cam->setTarget(p + core::vector3df(1500, -900, 300));
        cam->updateAbsolutePosition();
        frame();
    }
    std::vector<double> sorted = frameMs;
    std::sort(sorted.begin(), sorted.end());
    const double median = sorted[sorted.size() / 2];
    int over = 0;
    for (double ms : sorted)
        over += ms > 1.5 * median ? 1 : 0;
    std::printf(
        "walk: %zu frames; frame ms median %.2f, p90 %.2f, p99 %.2f, max %.2f; %d frames over 1.5 x median\n",
        sorted.size(), median, sorted[sorted.size() * 9 / 10], sorted[sorted.size() * 99 / 100], sorted.back(),
        over);
    const int camCx = int(cam->getPosition().X) / 1600;
    std::printf("walked to chunk x %d; %zu chunks shown\n", camCx, layer.updater()->shownCount());
    EXPECT_GE(camCx, 14);
}
