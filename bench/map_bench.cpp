// The map: cube lookups, one updater pass, resident memory per loaded chunk,
// and a soak walk back and forth over the same ground (run by hand:
// --benchmark_filter=MapSoak; it is not part of CI).
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/util/high_resolution_timer.h"
#include "engine/render/I_Render.h"
#include "base/Platform.h"
#include "world/Chunk.h"
#include "world/I_ChunkFeed.h"
#include "world/Map.h"
#include "world/MapUpdate.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

class NullRender : public I_Render {
public:
    void init() override {}
    void renderChunk(pos_t<short>, bool) override {}
    void updateCube(std::uint64_t, std::int32_t, pos_t<short>) override {}
    void refreshCube(std::uint64_t, std::int32_t, pos_t<short>, std::int32_t) override {}
    void removeSelectors(I_Chunk*) override {}
    void addSelectors(I_Chunk*) override {}
    bool isBusy() override { return false; }
    void setChunkState(pos_t<short>, std::int32_t) override {}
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

// An engine block whose posted tasks wait in a list, the threaded-render flag
// set (light goes to the null renderer), and a published null renderer.
// A feed whose chunks are on screen as soon as they are handed over.
struct ShownAtOnce : I_ChunkFeed {
    explicit ShownAtOnce(MapUpdate& up) : up(up) {}
    void push(pos_t<short> p) override { up.markShown(p); }
    void endLoad() override {}
    MapUpdate& up;
};

struct World {
    EngineBlock block;
    EngineBlock* savedBlock;
    NullRender render;
    std::vector<std::function<void()>> tasks;
    Map map;

    World()
    {
        savedBlock = Plug::context()->engineBlock;
        Plug::context()->engineBlock = &block;
        block.threadedRender = true;
        block.postTask = [this](std::function<void()> t) { tasks.push_back(std::move(t)); };
        Plug::publish(svc::Render, static_cast<I_Render*>(&render));
        map.setCameraSource([](float&, float&, float&) { return false; });
    }
    ~World()
    {
        map.clearChunks();
        Plug::publish(svc::Render, nullptr);
        Plug::context()->engineBlock = savedBlock;
    }
    void load(int cx, int cz)
    {
        if (!map.isChunkMissing(cx, 0, cz))
            return;
        auto* c = new Chunk();
        c->setPos({short(cx), 0, short(cz)});
        for (int x = 0; x < 16; ++x)
            for (int z = 0; z < 16; ++z)
                for (int y = 0; y < 64; ++y) {
                    oCube* q = c->getCube(x, y, z);
                    q->setFlag(oCube::Present, true);
                    q->setType(y < 60 ? 1 : 3);
                }
        map.storeChunk(c);
    }
    void runTasks()
    {
        auto now = std::move(tasks);
        tasks.clear();
        for (auto& t : now)
            t();
    }
};

double residentMB()
{
    auto mb = platform::getResidentMemoryMB();
    return mb ? *mb : 0.0;
}

void BM_MapGetCube(benchmark::State& state)
{
    World w;
    for (int x = 100; x < 125; ++x)
        for (int z = 100; z < 125; ++z)
            w.load(x, z);
    std::mt19937 rng(7);
    // Mostly inside the loaded 25 x 25 chunks, some outside and off the grid.
    std::uniform_int_distribution<int> xz(100 * 16 - 64, 125 * 16 + 64), y(-4, 163);
    std::vector<pos_t<int>> points(1 << 16);
    for (auto& p : points)
        p = {xz(rng), y(rng), xz(rng)};
    std::size_t i = 0;
    int sum = 0;
    for (auto _ : state) {
        const pos_t<int>& p = points[i++ & (points.size() - 1)];
        sum += w.map.getCube(p.x, p.y, p.z)->b[0];
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MapGetCube);

// One updater pass over a 25 x 25 request window (range 19), every chunk of it
// loaded and already handed over: moving the window, the unload scan and the
// rendering pass, as the timers run them in play.
void BM_MapUpdaterPass(benchmark::State& state)
{
    World w;
    MapUpdate up;
    float camX = 500 * 1600 + 800, camZ = 500 * 1600 + 800;
    up.map = &w.map;
    up.render = &w.render;
    up.cameraPosition = [&](float& x, float& y, float& z) {
        x = camX;
        y = 0;
        z = camZ;
        return true;
    };
    up.residentMemoryMB = [] { return std::optional<double>(100.0); };
    up.m_context.on_new_request = [&](MapInfo* info) { return w.map.request_force(info); };
    ShownAtOnce feed(up);
    up.feed = &feed;
    up.init(19, {int(camX), 0, int(camZ)});
    const MapInfo win = up.window();
    for (int x = win.x; x < win.x + win.width; ++x)
        for (int z = win.z; z < win.z + win.depth; ++z)
            w.load(x, z);
    up.initialLoad = false;
    up.renderPass();
    for (auto _ : state) {
        up.map_update();
        up.renderPass();
    }
    state.counters["window"] = win.width;
    state.counters["shown"] = double(up.shownCount());
    up.clear();
}
BENCHMARK(BM_MapUpdaterPass)->Unit(benchmark::kMicrosecond);

// Resident memory added per loaded chunk (with 64 solid layers, as terrain has).
// Run it alone (--benchmark_filter=MapMemory): memory freed by the benchmarks
// before it is reused and hides the grid and part of the chunks.
void BM_MapMemoryPerChunk(benchmark::State& state)
{
    const int side = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        double perChunk = 0, gridMB = 0;
        {
            const double before = residentMB();
            World w;
            const double withGrid = residentMB();
            for (int x = 0; x < side; ++x)
                for (int z = 0; z < side; ++z)
                    w.load(200 + x, 200 + z);
            const double after = residentMB();
            gridMB = withGrid - before;
            perChunk = (after - withGrid) * 1024.0 / (side * side);
        }
        state.counters["grid_MB"] = gridMB;
        state.counters["KB_per_chunk"] = perChunk;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MapMemoryPerChunk)->Arg(20)->Iterations(1)->Unit(benchmark::kMillisecond);

// The camera walks 40 chunks east and back again and again; chunks arrive for
// every requested cell at once (a generous server), the renderer attaches
// whatever it is handed, and a clock of our own turns 200 ms per frame.
void BM_MapSoak(benchmark::State& state)
{
    const int laps = int(state.range(0));
    for (auto _ : state) {
        // The updater reads this clock from its construction on.
        auto now = std::make_shared<std::int64_t>(std::int64_t(86400) * 1000000);
        util::setSteadyClock([now] { return *now; });
        World w;
        MapUpdate up;
        float camX = 300 * 1600 + 800, camZ = 300 * 1600 + 800;
        up.map = &w.map;
        up.render = &w.render;
        up.cameraPosition = [&](float& x, float& y, float& z) {
            x = camX;
            y = 0;
            z = camZ;
            return true;
        };
        up.residentMemoryMB = [] { return std::optional<double>(100.0); };
        up.m_context.on_new_request = [&](MapInfo* info) {
            w.map.request_force(info);
            for (int x = info->x; x < info->x + info->width; ++x)
                for (int z = info->z; z < info->z + info->depth; ++z)
                    if (Map::inGrid(x, z))
                        w.load(x, z);
            return true;
        };
        ShownAtOnce feed(up);
        up.feed = &feed;
        up.init(6, {int(camX), 0, int(camZ)});
        up.initialLoad = false;
        up.refresh();

        double startMB = 0;
        int startLive = 0;
        long frames = 0;
        for (int lap = 0; lap < laps; ++lap) {
            for (int dir : {1, -1})
                for (int step = 0; step < 40 * 16; ++step) { // 100 units a frame
                    camX += dir * 100.0f;
                    *now += 200000;
                    up.frameTick();
                    if (++frames % 10 == 0)
                        up.renderPass();
                    w.runTasks();
                }
            if (lap == 0) {
                startMB = residentMB();
                startLive = Chunk::liveCount();
            }
        }
        state.counters["rss_after_lap1_MB"] = startMB;
        state.counters["rss_end_MB"] = residentMB();
        state.counters["live_after_lap1"] = startLive;
        state.counters["live_end"] = Chunk::liveCount();
        state.counters["frames"] = double(frames);
        state.counters["release_queue_end"] = double(up.releaseQueueSize());
        up.clear();
        util::setSteadyClock(nullptr);
    }
}
BENCHMARK(BM_MapSoak)->Arg(20)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
