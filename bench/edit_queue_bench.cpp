// The edit queue: one local dig and one placement next to the camera, each
// written into the map, its changed chunks collected and staged (the network
// and the renderer are stand-ins that do nothing).
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "engine/render/I_Render.h"
#include "base/Platform.h"
#include "world/Chunk.h"
#include "world/I_OptCube.h"
#include "world/Map.h"
#include "world/MapUpdate.h"
#include "world/Vice.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Runs local edits through the real map, updater and cube operations, with a renderer that only
// counts setChunkState calls. The benchmark installs its engine block first, fills nine chunks,
// then connects the updater, the cube operations and Vice through raw pointers and callbacks
// before it starts Vice. Each timed round digs one surface cube and puts it back, so the terrain
// is the same for the next round. Teardown goes the other way, from Vice to the updater to the
// map's chunks.
class StageCounter : public I_Render {
public:
    long staged = 0;
    void init() override {}
    void renderChunk(pos_t<short>, bool) override {}
    void updateCube(std::uint64_t, std::int32_t, pos_t<short>) override {}
    void refreshCube(std::uint64_t, std::int32_t, pos_t<short>, std::int32_t) override {}
    void removeSelectors(I_Chunk*) override {}
    void addSelectors(I_Chunk*) override {}
    bool isBusy() override { return false; }
    void setChunkState(pos_t<short>, std::int32_t) override { ++staged; }
    void clearChunkState() override {}
    std::int32_t getCubeCollision(std::int32_t) override { return 0; }
    void removeChunk(pos_t<short>) override {}
    void justBright(pos_t<short>) override {}
    bool postTask(std::function<void()>) override { return false; }
    void pause() override {}
    void resume() override {}
    void setLight(std::int32_t, bool, std::int32_t, std::int32_t, std::int32_t) override {}
    std::int32_t getLight() override { return 0; }
    bool getCubeBox(std::int32_t, std::int32_t, irr::core::vector3df&, irr::core::vector3df&) override
    {
        return false;
    }
};

void BM_EditQueueDigAndPlace(benchmark::State& state)
{
    EngineBlock block;
    EngineBlock* saved = Plug::context()->engineBlock;
    Plug::context()->engineBlock = &block;
    block.threadedRender = true;
    StageCounter render;
    Map map;
    // Shared by the map, the updater and Vice, so they agree on the position. At 100 units a cube
    // it is cube (168, 66, 168), inside chunk 10 of the loaded 9 to 11 and just above the top
    // layer at y 63.
    auto camera = [](float& x, float& y, float& z) {
        x = 16800;
        y = 6600;
        z = 16800;
        return true;
    };
    map.setCameraSource(camera);
    for (int cx = 9; cx <= 11; ++cx)
        for (int cz = 9; cz <= 11; ++cz) {
            auto* c = new Chunk();
            c->setPos({short(cx), 0, short(cz)});
            for (int x = 0; x < 16; ++x)
                for (int z = 0; z < 16; ++z)
                    for (int y = 0; y < 64; ++y) {
                        oCube* q = c->getCube(x, y, z);
                        q->setFlag(oCube::Present, true);
                        q->setFlag(oCube::Opaque, true);
                        q->setType(1);
                    }
            // The chunk is handed over here, and clearChunks at the end empties the map again.
            map.storeChunk(c);
        }
    MapUpdate updater;
    updater.map = &map;
    updater.render = &render;
    updater.cameraPosition = camera;
    updater.init(7, {16800, 6600, 16800});
    auto ops = Plug::createPrivate(mod::OptCube);
    {
        // Vice and the callback context live only in this inner scope while ops lives on outside
        // it, so ops must not be used after the scope closes.
        auto vice = std::make_unique<Vice>();
        OptCubeContext ctx;
        // Vice needs ops and the callbacks given to ops need Vice. The plain pointer lets the
        // callback be set up before Vice has its own fields.
        Vice* v = vice.get();
        ctx.onChunkChanged = [v](pos_t<short> p) { v->onChunkChanged(p); };
        ctx.getCube = [&map](int x, int y, int z) { return map.getCube(x, y, z); };
        ctx.getChunkAt = [&map](pos_t<int> p) { return map.getChunkAt(p); };
        ops->init(&ctx);
        vice->map = &map;
        vice->updater = &updater;
        vice->render = &render;
        vice->optCube = ops.get();
        vice->cameraPosition = camera;
        vice->init();
        int i = 0;
        for (auto _ : state) {
            // Walks the 256 columns of chunk 10 and then starts over; i = 17 gives (161, 161).
            // Columns on the rim, such as x = 160, border a neighbouring chunk, which is why the
            // chunks around it are filled too.
            const int x = 160 + (i % 16), z = 160 + ((i / 16) % 16);
            ++i;
            vice->digCube({x, 63, z}, false);
            ins_cube r;
            r.x = x;
            r.y = 63;
            r.z = z;
            r.type = 1;
            vice->insertCube(r, false, false);
        }
        // Each round makes two edits, so 200 staged chunks over 100 rounds would give 1.
        state.counters["stagedPerEdit"] = double(render.staged) / double(2 * i);
    }
    updater.clear();
    map.clearChunks();
    // Puts the earlier block back before the local one goes out of scope.
    Plug::context()->engineBlock = saved;
}
BENCHMARK(BM_EditQueueDigAndPlace);

} // namespace
