// Meshes, lights and draws a few chunks of generated terrain (hills, a pond,
// a cave in a hill, lamps) through the renderer and its thread, from a fixed
// camera in a real OpenGL window, and checks the screenshot: sky where no
// cube is, lit faces under the open sky clearly brighter than the shaded
// faces inside the cave. Also draws a dig crack into the atlas.
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "engine/gEngine.h"
#include "engine/render/BigSceneNode.h"
#include "engine/render/Render.h"
#include "base/Platform.h"
#include "support/ChunkDoubles.h"
#include "support/TestSupport.h"
#include "support/TestTerrain.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace irr;

namespace {

const video::SColor kSky(255, 120, 170, 230);

std::string builtResources()
{
    std::string root = testsupport::resourceDir();
    return root.empty() ? std::string(testsupport::defaultResources()) : root;
}

void writePicture(video::IVideoDriver* driver, const std::string& path, int size, video::SColor fill,
                  video::SColor corner = video::SColor(0, 0, 0, 0))
{
    video::IImage* img = driver->createImage(video::ECF_A8R8G8B8, core::dimension2du(u32(size), u32(size)));
    img->fill(fill);
    for (int y = 0; y < size / 4; ++y)
        for (int x = 0; x < size / 4; ++x)
            if (corner.getAlpha())
                img->setPixel(u32(x), u32(y), corner);
    ASSERT_TRUE(driver->writeImageToFile(img, path.c_str())) << path;
    img->drop();
}

int luminance(video::SColor c)
{
    return (299 * int(c.getRed()) + 587 * int(c.getGreen()) + 114 * int(c.getBlue())) / 1000;
}

bool near(video::SColor a, video::SColor b, int tolerance)
{
    return std::abs(int(a.getRed()) - int(b.getRed())) <= tolerance &&
           std::abs(int(a.getGreen()) - int(b.getGreen())) <= tolerance &&
           std::abs(int(a.getBlue()) - int(b.getBlue())) <= tolerance;
}

// The main thread's task queue of the client driver, run by the test.
struct MainQueue {
    std::mutex lock;
    std::condition_variable posted;
    std::deque<std::function<void()>> tasks;

    void post(std::function<void()> t)
    {
        std::lock_guard<std::mutex> g(lock);
        tasks.push_back(std::move(t));
        posted.notify_all();
    }
    bool waitFor(std::size_t n)
    {
        std::unique_lock<std::mutex> g(lock);
        return posted.wait_for(g, std::chrono::seconds(60), [&] { return tasks.size() >= n; });
    }
    int runAll()
    {
        int n = 0;
        for (;;) {
            std::function<void()> t;
            {
                std::lock_guard<std::mutex> g(lock);
                if (tasks.empty())
                    return n;
                t = std::move(tasks.front());
                tasks.pop_front();
            }
            t();
            ++n;
        }
    }
};

} // namespace

TEST(ChunkDraw, GeneratedTerrainIsLitAndDrawn)
{
    // A resource root of our own: the build's tables and atlas, plus crack pictures.
    const std::string root = testsupport::makeTempDir() + "/";
    const std::string built = builtResources();
    ::mkdir((root + "media").c_str(), 0700);
    ASSERT_EQ(0, ::symlink((built + "/config").c_str(), (root + "config").c_str()));
    ASSERT_EQ(0, ::symlink((built + "/media/terrain").c_str(), (root + "media/terrain").c_str()));
    ::mkdir((root + "media/icon").c_str(), 0700);
    ::mkdir((root + "media/icon/裂纹").c_str(), 0700);
    platform::setResourceRoot(root);

    EngineBlock block;
    MainQueue main;
    block.postTask = [&main](std::function<void()> t) { main.post(std::move(t)); };
    block.runTasks = [&main] {
        main.runAll();
        return false;
    };
    block.threadedRender = true;
    Plug::context()->engineBlock = &block;

    gEngine engine;
    engine.setRunLoopPump([] {});
    ASSERT_TRUE(engine.init(640, 480, L"chunk draw test", false)) << "no OpenGL window (is DISPLAY set?)";
    video::IVideoDriver* driver = engine.device()->getVideoDriver();
    scene::ISceneManager* smgr = engine.device()->getSceneManager();

    const std::string sky = root + "sky/";
    ::mkdir(sky.c_str(), 0700);
    for (const char* side : {"top", "down", "left", "right", "front", "back"})
        writePicture(driver, sky + side + ".png", 64, kSky);
    const std::wstring w = utf8ToWide(sky);
    const std::wstring t = w + L"top.png", d = w + L"down.png", l = w + L"left.png", r = w + L"right.png",
                       f = w + L"front.png", b = w + L"back.png";
    engine.addSkyBox({t.c_str(), d.c_str(), l.c_str(), r.c_str(), f.c_str(), b.c_str()});
    for (u32 i = 0; i < engine.skyBox()->getMaterialCount(); ++i)
        engine.skyBox()->getMaterial(i).EmissiveColor = video::SColor(255, 255, 255, 255);
    driver->setFog(kSky, video::EFT_FOG_LINEAR, 8000.f, 16000.f, 0.f, false, false);

    testterrain::World world;
    world.generate(3);
    testsupport::ChunkSourceFns source; // outlives the renderer's thread
    Render render;
    source.chunk = [&world](pos_t<short> p) -> I_Chunk* { return p.y == 0 ? world.at(p.x, p.z) : nullptr; };
    source.cube = [&world](int x, int y, int z) { return world.cube(x, y, z); };
    source.chunkAt = [&world](pos_t<int> p) -> I_Chunk* { return world.at(p.x / 16, p.z / 16); };
    int attached = 0;
    source.rendered = [&attached](pos_t<short>) { ++attached; };
    render.chunks = &source;
    render.report = &source;
    render.viewRange = 8;
    render.init();
    ASSERT_NE(nullptr, render.atlas());

    engine.createCamera();
    scene::ICameraSceneNode* cam = engine.cameraNode();
    cam->setInputReceiverEnabled(false);
    cam->setFarValue(20000.f);
    cam->setPosition(core::vector3df(2400, 7000, 1500));
    cam->updateAbsolutePosition();
    cam->setTarget(core::vector3df(2400, 6300, 3600));
    ASSERT_TRUE(engine.drawFrame()); // publishes the camera to the render thread

    // The render thread lights the staged chunks in batches and builds them;
    // the finished nodes come back as main-thread tasks.
    for (short x = 0; x < 3; ++x)
        for (short z = 0; z < 3; ++z)
            render.renderChunk({x, 0, z}, true);
    ASSERT_TRUE(main.waitFor(9));
    EXPECT_EQ(9, main.runAll());
    EXPECT_EQ(9, attached);
    EXPECT_FALSE(render.isBusy());
    for (auto& kv : world.chunks)
        render.addSelectors(kv.second);

    ASSERT_TRUE(engine.drawFrame());
    ASSERT_TRUE(engine.drawFrame());
    video::IImage* shot = engine.createScreenShot();
    ASSERT_NE(nullptr, shot);
    const std::string file = testsupport::outputDir() + "/chunk_draw.png";
    driver->writeImageToFile(shot, file.c_str());
    std::printf("screenshot: %s\n", file.c_str());

    // What each sampled pixel shows, from a ray through it: nothing (sky), a
    // face open to the sky, or a face deep in shade.
    long litSum = 0, shadedSum = 0;
    int lit = 0, shaded = 0, skyPixels = 0, skyGood = 0;
    scene::ISceneCollisionManager* coll = smgr->getSceneCollisionManager();
    for (int y = 4; y < 480; y += 6)
        for (int x = 4; x < 640; x += 6) {
            const video::SColor px = shot->getPixel(u32(x), u32(y));
            const core::line3df ray = coll->getRayFromScreenCoordinates(core::position2di(x, y), cam);
            core::vector3df hit;
            core::triangle3df tri;
            scene::ISceneNode* node = coll->getSceneNodeAndCollisionPointFromRay(ray, hit, tri, 1);
            if (!node) {
                ++skyPixels;
                skyGood += near(px, kSky, 12) ? 1 : 0;
                continue;
            }
            const core::vector3df n = tri.getNormal().normalize();
            const core::vector3df inside = hit - n * 5.f;
            const int cx = int(inside.X / 100), cy = int(inside.Y / 100), cz = int(inside.Z / 100);
            const oCube* face =
                world.cube(cx + int(std::lround(n.X)), cy + int(std::lround(n.Y)), cz + int(std::lround(n.Z)));
            if (face->type() == testterrain::Water || (face->blockLight() != 0 && face->blockLight() < 10))
                continue;
            if (n.Y > 0.9f && face->skyLight() == 0) {
                ++lit;
                litSum += luminance(px);
            } else if (face->skyLight() >= 5) {
                ++shaded;
                shadedSum += luminance(px);
            }
        }
    shot->drop();
    ASSERT_GT(skyPixels, 200);
    EXPECT_GT(skyGood, skyPixels * 9 / 10);
    ASSERT_GT(lit, 200);
    ASSERT_GT(shaded, 20);
    const double litMean = double(litSum) / lit, shadedMean = double(shadedSum) / shaded;
    std::printf("sky %d/%d, lit %d (mean %.1f), shaded %d (mean %.1f)\n", skyGood, skyPixels, lit, litMean, shaded,
                shadedMean);
    EXPECT_GT(litMean, 1.6 * shadedMean);

    // A dig crack: the cube's own picture and the crack blended into atlas cell (1, 1).
    writePicture(driver, root + "own.png", 64, video::SColor(255, 10, 200, 30));
    writePicture(driver, root + "media/icon/裂纹/3.png", 64, video::SColor(0, 0, 0, 0),
                 video::SColor(255, 200, 0, 0));
    Chunk* c = world.at(1, 1);
    auto* node = dynamic_cast<scene::BigSceneNode*>(c->getNode(0));
    ASSERT_NE(nullptr, node);
    ASSERT_FALSE(node->drawn.slots.empty());
    const scene::CubeSlot slot = node->drawn.slots.begin()->second;
    const std::uint64_t xy = std::uint64_t(std::uint32_t(slot.x)) | (std::uint64_t(std::uint32_t(slot.y)) << 32);
    const std::wstring own = utf8ToWide(root + "own.png");
    node->showCrack(xy, slot.z, own.c_str(), 3, 4);
    video::ITexture* atlas = render.atlas();
    ASSERT_EQ(video::ECF_A8R8G8B8, atlas->getColorFormat());
    const auto* px = static_cast<const u8*>(atlas->lock(video::ETLM_READ_ONLY));
    ASSERT_NE(nullptr, px);
    const u32 pitch = atlas->getPitch();
    auto at = [&](int x, int y) { return px + std::size_t(y) * pitch + std::size_t(x) * 4; };
    // Atlas bytes are B, G, R, A. The crack's opaque corner is its top-left,
    // read bottom-up into the cell's bottom-left; the rest shows the cube's picture.
    EXPECT_EQ(30, at(64 + 40, 64 + 10)[0]);
    EXPECT_EQ(200, at(64 + 40, 64 + 10)[1]);
    EXPECT_EQ(10, at(64 + 40, 64 + 10)[2]);
    const u8* blended = at(64 + 2, 64 + 62);
    EXPECT_EQ(int(255 / 256.0 * 200 + 1 / 256.0 * 10), blended[2]);
    EXPECT_EQ(int(1 / 256.0 * 200), blended[1]);
    atlas->unlock();
    ASSERT_TRUE(engine.drawFrame());

    for (auto& kv : world.chunks)
        render.removeChunk(kv.second->getPos());
    Plug::context()->engineBlock = nullptr;
}
