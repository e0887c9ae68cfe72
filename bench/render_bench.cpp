// Chunk meshing with smooth light on generated terrain and on a checkerboard
// (the worst case), and the main thread's attach step of a finished chunk.
// Meshing reports the median and 99th percentile of single builds and the
// vertex and index bytes a chunk's nodes hold.
#include "../tests/support/TestTerrain.h"
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "engine/BrightCalc.h"
#include "engine/CubeKinds.h"
#include "engine/render/BigSceneNode.h"
#include "engine/render/ChunkMesher.h"
#include "engine/render/Render.h"
#include "base/Platform.h"
#include "engine/NodeTableLuaApi.h"

#include <benchmark/benchmark.h>
#include <irrlicht.h>

#include <algorithm>
#include <chrono>
#include <vector>
#include "BuildPaths.h"  // paths of this build

namespace {

const CubeKinds& kinds()
{
    static CubeKinds k = [] {
        platform::setResourceRoot(std::string(CUBECLIENT_DEFAULT_RESOURCES) + "/");
        CubeKinds c;
        c.loadFile();
        return c;
    }();
    return k;
}

// 3 x 3 chunks of generated terrain, lit, with their extra records.
struct LitTerrain {
    testterrain::World world;
    NodeTableLuaApi api;
    LitTerrain()
    {
        world.generate(3);
        for (const auto& kv : kinds().nodeAttributes())
            api.setNode(kv.first, {kv.second.trans, kv.second.lightLevel});
        BrightCalc calc;
        calc.setScriptApi(&api);
        calc.setCubeFn([this](int x, int y, int z) { return world.cube(x, y, z); });
        calc.setChunkFn([this](pos_t<short> p) { return ChunkRef::share(world.at(p.x, p.z)); });
        for (auto& kv : world.chunks)
            calc.addChunk(kv.second);
        calc.calcPending();
    }
};

// The solid form of full cubes, as the renderer makes it from kind 4.
irr::scene::SMeshBuffer* templateBuffer()
{
    static irr::scene::SMeshBuffer* t = [] {
        auto* b = new irr::scene::SMeshBuffer();
        const bool all[6] = {true, true, true, true, true, true};
        kinds().meshParts(4)->front().cube->build(0, all, *b);
        return b;
    }();
    return t;
}

MeshContext contextFor(testterrain::World& world, LightKinds& lights)
{
    MeshContext ctx;
    ctx.kinds = &kinds();
    ctx.templateBuffer = templateBuffer();
    ctx.lightKinds = &lights;
    ctx.getCube = [&world](int x, int y, int z) { return world.cube(x, y, z); };
    ctx.hasCamera = true; // far away: no collision selectors, as for most chunks
    ctx.cameraX = ctx.cameraZ = 1.0e6f;
    return ctx;
}

struct Sizes {
    std::size_t vertexBytes = 0, indexBytes = 0, vertices = 0, drawnBytes = 0;
    double print = 0; // a fingerprint of every vertex and index, so a faster build shows it builds the same
};

Sizes sizesOf(const std::vector<irr::scene::BigSceneNode*>& nodes)
{
    Sizes s;
    auto add = [&s](irr::scene::SMesh* m) {
        auto* mb = m->getMeshBuffer(0);
        s.vertexBytes += mb->getVertexCount() * sizeof(irr::video::S3DVertex);
        s.indexBytes += mb->getIndexCount() * sizeof(irr::u16);
        const auto* v = static_cast<const irr::video::S3DVertex*>(mb->getVertices());
        for (irr::u32 i = 0; i < mb->getVertexCount(); ++i)
            s.print += double((i % 997) + 1) * (double(v[i].Pos.X) + 3.0 * double(v[i].Pos.Y) +
                                                 7.0 * double(v[i].Pos.Z) + double(v[i].Color.color % 65521) +
                                                 1000.0 * double(v[i].TCoords.X + v[i].TCoords.Y));
        for (irr::u32 i = 0; i < mb->getIndexCount(); ++i)
            s.print += double((i % 991) + 1) * double(mb->getIndices()[i]);
    };
    for (auto* n : nodes) {
        s.vertices += n->getDrawnMesh()->getMeshBuffer(0)->getVertexCount();
        s.drawnBytes += n->getDrawnMesh()->getMeshBuffer(0)->getVertexCount() * sizeof(irr::video::S3DVertex) +
                        n->getDrawnMesh()->getMeshBuffer(0)->getIndexCount() * sizeof(irr::u16);
        add(n->getDrawnMesh());
        add(n->getSolidMesh());
        add(n->getPickMesh());
        if (n->waterNode)
            add(n->waterNode->getDrawnMesh());
    }
    return s;
}

// Times single builds of one chunk; reports median, p99 and the chunk's bytes.
void meshChunk(benchmark::State& state, testterrain::World& world, Chunk* chunk, const MeshContext& ctx)
{
    std::vector<double> us;
    Sizes sizes;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto nodes = ChunkMesher::buildChunk(ctx, chunk);
        const auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        state.PauseTiming();
        sizes = sizesOf(nodes);
        for (auto* n : nodes)
            n->drop();
        state.ResumeTiming();
    }
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
    state.counters["listed_cubes"] = chunk->extraBegin();
    state.counters["vertices"] = double(sizes.vertices);
    state.counters["vertex_bytes"] = double(sizes.vertexBytes);
    state.counters["index_bytes"] = double(sizes.indexBytes);
    state.counters["drawn_bytes"] = double(sizes.drawnBytes);
    state.counters["mesh_print"] = sizes.print;
}

void BM_MeshTerrainChunk(benchmark::State& state)
{
    static LitTerrain terrain;
    LightKinds lights(&terrain.api);
    const MeshContext ctx = contextFor(terrain.world, lights);
    meshChunk(state, terrain.world, terrain.world.at(1, 1), ctx);
}
BENCHMARK(BM_MeshTerrainChunk)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The hill chunk with its cave (more listed cubes than open ground).
void BM_MeshTerrainHillChunk(benchmark::State& state)
{
    static LitTerrain terrain;
    LightKinds lights(&terrain.api);
    const MeshContext ctx = contextFor(terrain.world, lights);
    meshChunk(state, terrain.world, terrain.world.at(1, 2), ctx);
}
BENCHMARK(BM_MeshTerrainHillChunk)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// Every other cube solid, all listed: every face of every solid cube shows.
void BM_MeshCheckerboardChunk(benchmark::State& state)
{
    static testterrain::World world;
    static Chunk* chunk = [] {
        Chunk* c = world.addEmpty(0, 0);
        for (int x = 0; x < 16; ++x)
            for (int y = 0; y < 160; ++y)
                for (int z = 0; z < 16; ++z)
                    if ((x + y + z) % 2 == 0) {
                        testterrain::World::set(c->getCube(x, y, z), testterrain::Stone);
                        c->getCube(x, y, z)->setFlag(oCube::HasExtra, true);
                    } else {
                        c->getCube(x, y, z)->setSkyLight(3);
                    }
        world.makeExtras();
        return c;
    }();
    LightKinds lights;
    const MeshContext ctx = contextFor(world, lights);
    meshChunk(state, world, chunk, ctx);
}
BENCHMARK(BM_MeshCheckerboardChunk)->Unit(benchmark::kMillisecond)->Iterations(20);

// A chunk near the camera also gets its octree collision selectors.
void BM_MeshTerrainChunkWithSelectors(benchmark::State& state)
{
    static LitTerrain terrain;
    irr::SIrrlichtCreationParameters p;
    p.DriverType = irr::video::EDT_NULL;
    p.LoggingLevel = irr::ELL_NONE;
    irr::IrrlichtDevice* device = irr::createDeviceEx(p);
    LightKinds lights(&terrain.api);
    MeshContext ctx = contextFor(terrain.world, lights);
    ctx.sceneManager = device->getSceneManager();
    ctx.cameraX = ctx.cameraZ = 2400.f;
    meshChunk(state, terrain.world, terrain.world.at(1, 1), ctx);
    device->drop();
}
BENCHMARK(BM_MeshTerrainChunkWithSelectors)->Unit(benchmark::kMicrosecond)->Iterations(500);

// The main thread's share of a finished chunk: the one task per frame that
// swaps the chunk's nodes in the scene and the world selector.
void BM_AttachChunkNodes(benchmark::State& state)
{
    static LitTerrain terrain;
    EngineBlock block;
    EngineBlock* saved = Plug::context()->engineBlock;
    Plug::context()->engineBlock = &block;
    irr::SIrrlichtCreationParameters p;
    p.DriverType = irr::video::EDT_NULL;
    p.LoggingLevel = irr::ELL_NONE;
    irr::IrrlichtDevice* device = irr::createDeviceEx(p);
    block.device = device;
    block.worldSelector = device->getSceneManager()->createMetaTriangleSelector();
    {
        Render render;
        render.stopThread();
        LightKinds lights(&terrain.api);
        MeshContext ctx = contextFor(terrain.world, lights);
        ctx.sceneManager = device->getSceneManager();
        ctx.cameraX = ctx.cameraZ = 2400.f; // near: the nodes carry selectors into the world
        Chunk* chunk = terrain.world.at(1, 1);
        irr::scene::ISceneNode* root = device->getSceneManager()->getRootSceneNode();
        std::vector<double> us;
        for (auto _ : state) {
            state.PauseTiming();
            auto nodes = ChunkMesher::buildChunk(ctx, chunk);
            state.ResumeTiming();
            const auto t0 = std::chrono::steady_clock::now();
            render.attachNodes(chunk, root, nodes);
            us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        }
        std::sort(us.begin(), us.end());
        state.counters["median_us"] = us[us.size() / 2];
        state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
        for (int i = 0; i < chunk->nodeCount(); ++i) {
            chunk->getNode(i)->remove();
            chunk->getNode(i)->drop();
        }
        chunk->clearNodes();
    }
    block.worldSelector->drop();
    device->drop();
    Plug::context()->engineBlock = saved;
}
BENCHMARK(BM_AttachChunkNodes)->Unit(benchmark::kMicrosecond)->Iterations(300);

} // namespace
