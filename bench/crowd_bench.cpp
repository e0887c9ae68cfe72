// Creatures and other players on the engine's null driver: a frame with 50
// creatures and 20 players in view (against the same frame without them),
// the creatures' tick, and one level-of-detail and visibility pass of each
// manager. The generated models of the build are used.
#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "core/timer/TimerFactory.h"
#include "engine/gEngine.h"
#include "engine/camera/I_Camera.h"
#include "player/PlayerMgr.h"
#include "player/SpiritMgr.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>

namespace {

// Sets up an engine with a creature manager and a player manager, fills them on request and lets
// the benchmarks drive whole frames or single manager passes. The constructor puts the
// directories, engine block and timer factory in place first, then picks the driver, starts the
// engine, and only then makes the managers. If the engine does not start, ok stays false and the
// managers stay null. Frame benchmarks go through runFrames, which alternates movement orders with
// frames, while the others call one manager directly on a crowd that was never told to move.
struct Crowd {
    explicit Crowd(bool people)
    {
        platform::setResourceRoot(platform::getResourceDir() + "/");
        char dir[] = "/tmp/cubeclient-bench-XXXXXX";
        const std::wstring docs = utf8ToWide(std::string(::mkdtemp(dir)) + "/");
        std::wcsncpy(Plug::context()->writableDir, docs.c_str(), 511);
        Plug::context()->engineBlock = &block;
        Plug::publish(svc::TimerFactory, static_cast<I_TimerFactory*>(&timers));
        gEngine::useDriver(irr::video::EDT_NULL);
        engine = std::make_unique<gEngine>();
        // An empty pump returns at once, so the frame time holds no waiting from it.
        engine->setRunLoopPump([] {});
        block.engine = engine.get();
        ok = engine->init(640, 480, L"bench", false);
        if (!ok)
            return;
        engine->createCamera();
        engine->getCamera()->setPosition(0, 600, -1200);
        spirits = std::make_unique<SpiritMgr>();
        // The hook reads the camera through this object each time it is called, so the engine has
        // to outlive the creature manager.
        spirits->cameraPosHook = [this] { return engine->getCamera()->getPosition(); };
        spirits->init();
        players = std::make_unique<PlayerMgr>();
        players->init();
        // The managers exist even without people, so the empty scene still includes their fixed
        // cost and the difference between the two frame benchmarks comes from the crowd.
        if (!people)
            return;
        for (int i = 0; i < 50; ++i) {
            const double a = 6.2831853 * i / 50;
            // Spreads the creatures evenly on a circle of radius 600, with ids 1000 to 1049 and
            // the second argument cycling through 1 to 6. Creature 0 stands at (600, 0, 0).
            spirits->addSpirit(1000 + i, 1 + i % 6, {int(600 * std::cos(a)), 0, int(600 * std::sin(a))});
        }
        for (int j = 0; j < 20; ++j) {
            playerEnterInfo e;
            e.playerId = 2000 + j;
            e.sex = 1 + j % 2;
            players->onPlayerEnter(e);
            players->onPlayerHold(e.playerId, -1, 5002);
            playerPos p;
            p.playerId = e.playerId;
            p.action = 2;
            p.x = int(400 * std::cos(6.2831853 * j / 20));
            p.y = 80;
            p.z = int(400 * std::sin(6.2831853 * j / 20));
            players->movePlayer(p);
        }
        // Runs one level-of-detail pass with everyone in place, so this first pass falls outside
        // the timing.
        spirits->updateLod();
        players->updateLod();
    }
    ~Crowd()
    {
        // The managers go before the engine they work with. The two context entries are cleared
        // afterwards because they point at members of this object, which die when this body ends.
        players.reset();
        spirits.reset();
        engine.reset();
        Plug::publish(svc::TimerFactory, static_cast<I_TimerFactory*>(nullptr));
        Plug::context()->engineBlock = nullptr;
    }
    // Every creature walks a step; every player steps along x.
    void move(int step)
    {
        SpriteMove m[50];
        for (int i = 0; i < 50; ++i) {
            m[i].id = 1000 + i;
            m[i].state = 1;
            m[i].speed = 100;
            const double a = 6.2831853 * i / 50;
            // Odd steps shift the target by 50 along x and even steps put it back, so creature 0
            // is sent to 600, 650, 600 and so on. The crowd keeps moving without drifting out of
            // view.
            m[i].target[0] = int(600 * std::cos(a)) + (step % 2 ? 50 : 0);
            m[i].target[2] = int(600 * std::sin(a));
        }
        spirits->moveSpirits(m, 50);
        for (int j = 0; j < 20; ++j) {
            playerPos p;
            p.playerId = 2000 + j;
            p.action = 2;
            p.x = int(400 * std::cos(6.2831853 * j / 20)) + (step % 2 ? 50 : 0);
            p.y = 80;
            p.z = int(400 * std::sin(6.2831853 * j / 20));
            players->movePlayer(p);
        }
    }
    void frame()
    {
        engine->drawFrame();
        engine->postUserEvent(2, 16); // the game tick: every creature's update
        timers.update();
    }

    // The plug context holds the addresses of this block and of the timer factory, so both must
    // live as long as the engine and managers do.
    EngineBlock block;
    TimerFactory timers;
    std::unique_ptr<gEngine> engine;
    std::unique_ptr<SpiritMgr> spirits;
    std::unique_ptr<PlayerMgr> players;
    bool ok = false;
};

void runFrames(benchmark::State& state, bool people)
{
    Crowd crowd(people);
    if (!crowd.ok) {
        state.SkipWithError("no null device");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        // Gives new orders on frames 0, 20, 40 and so on, with steps 0, 1, 2. The call is inside
        // the timed loop, so its cost is averaged over 20 frames.
        if (people && n % 20 == 0)
            crowd.move(n / 20);
        crowd.frame();
        ++n;
    }
}

void BM_FrameEmptyScene(benchmark::State& state) { runFrames(state, false); }
BENCHMARK(BM_FrameEmptyScene)->Unit(benchmark::kMillisecond);

void BM_Frame50Creatures20Players(benchmark::State& state) { runFrames(state, true); }
BENCHMARK(BM_Frame50Creatures20Players)->Unit(benchmark::kMillisecond);

void BM_CreatureTick50(benchmark::State& state)
{
    Crowd crowd(true);
    for (auto _ : state)
        crowd.spirits->tick();
}
BENCHMARK(BM_CreatureTick50)->Unit(benchmark::kMicrosecond);

void BM_CreatureManagerPass50(benchmark::State& state)
{
    Crowd crowd(true);
    for (auto _ : state) {
        crowd.spirits->visibilityPass();
        crowd.spirits->updateLod();
    }
}
BENCHMARK(BM_CreatureManagerPass50)->Unit(benchmark::kMicrosecond);

void BM_PlayerManagerPass20(benchmark::State& state)
{
    Crowd crowd(true);
    for (auto _ : state)
        crowd.players->updateLod();
}
BENCHMARK(BM_PlayerManagerPass20)->Unit(benchmark::kMicrosecond);

} // namespace
