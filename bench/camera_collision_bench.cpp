// Per-frame cost of the player's collision body: one animation pass of the
// camera walking on a floor of cubes, with the cube-world callback answering.
#include "core/EngineBlock.h"
#include "engine/camera/xCamera.h"

#include <benchmark/benchmark.h>
#include <irrlicht.h>

#include <set>
#include <tuple>

namespace {

// Builds the same square floor twice, as Irrlicht triangle selectors and as a set of cell indices
// that the callback looks up, then times one sideways move plus one OnAnimate call. The engine
// block must carry the device and selector before the camera is made from it. The clock advances
// 16 ms a frame and runs on from the warm-up into the timed loop, so the camera sees evenly spaced
// time.
void BM_PlayerCollisionFrame(benchmark::State& state)
{
    const int edge = static_cast<int>(state.range(0)); // floor edge in cubes
    irr::SIrrlichtCreationParameters params;
    params.DriverType = irr::video::EDT_NULL;
    params.LoggingLevel = irr::ELL_NONE;
    irr::IrrlichtDevice* device = irr::createDeviceEx(params);
    auto* smgr = device->getSceneManager();
    auto* world = smgr->createMetaTriangleSelector();
    std::set<std::tuple<int, int, int>> solid;
    for (int x = 0; x < edge; ++x)
        for (int z = 0; z < edge; ++z) {
            solid.insert({x, 0, z});
            auto* node = smgr->addCubeSceneNode(100.f, nullptr, -1, {x * 100.f + 50, 50, z * 100.f + 50});
            node->updateAbsolutePosition();
            auto* sel = smgr->createTriangleSelector(node->getMesh(), node);
            world->addTriangleSelector(sel);
            // The meta selector holds its own reference, so the one from creation is given up
            // here.
            sel->drop();
        }
    EngineBlock block;
    block.device = device;
    block.worldSelector = world;
    block.threadedRender = true;
    auto* node = smgr->addCameraSceneNode(nullptr, {edge * 50.f, 400, edge * 50.f});
    auto* cam = new xCamera(
        block, node,
        [&](int x, int y, int z) {
            // True stands for an empty cell, and cells outside the floor count as empty too.
            return solid.count({x, y, z}) == 0;
        },
        [](int, int) {});
    cam->enableCollision();
    cam->setPlayerGravity(0, -100, 0);
    irr::u32 now = 1000;
    // Gives the body 960 ms from height 400, over cube tops at 100, before timing starts.
    for (int i = 0; i < 60; ++i)
        node->OnAnimate(now += 16);

    float dx = 2.f;
    for (auto _ : state) {
        irr::core::vector3df p = node->getPosition();
        // With edge 4 the floor spans 0 to 400, and the walk turns round beyond 320 or below 80.
        if (p.X > edge * 80.f || p.X < edge * 20.f)
            dx = -dx;
        node->setPosition(p + irr::core::vector3df(dx, 0, 0));
        node->OnAnimate(now += 16);
    }
    cam->remove();
    world->drop();
    device->drop();
}
BENCHMARK(BM_PlayerCollisionFrame)->Arg(4)->Arg(16)->Arg(48);

} // namespace
