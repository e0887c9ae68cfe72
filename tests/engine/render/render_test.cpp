/*
 * Drives the chunk renderer step by step, from staged positions through lighting and building to
 * attaching nodes on the main thread. The fixture replaces the engine block's task queue with its
 * own, stops the render thread and calls threadCycle() itself, so each stage can be checked
 * between cycles. One cycle lights a batch, later ones build a chunk each, and runMain() then
 * attaches the nodes and reports the chunk. A second fixture adds a null-driver engine to cover
 * scene membership, world selectors and the camera. Teardown order matters, because queued tasks
 * can outlive the renderer that posted them.
 */
#include "core/CoreFixtures.h"
#include "core/EngineBlock.h"
#include "core/config/UserOptions.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "engine/gEngine.h"
#include "engine/render/BigSceneNode.h"
#include "engine/render/Render.h"
#include "support/ChunkDoubles.h"
#include "support/TestSupport.h"
#include "support/TestTerrain.h"
#include "world/Map.h"
#include "world/WorldFixtures.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <chrono>
#include <condition_variable>
#include <cwchar>
#include <deque>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

namespace {

// Ends in a slash, because callers append relative paths directly.
std::string resources()
{
    std::string root = testsupport::resourceDir();
    return (root.empty() ? std::string(testsupport::defaultResources()) : root) + "/";
}

// An engine block whose main-thread queue the test runs by hand, a world of
// generated chunks, and a Render whose thread is stopped so that the test
// drives its cycles.
class RenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = Plug::context()->engineBlock;
        // The block is installed process-wide, so the old one is kept and put back in TearDown().
        Plug::context()->engineBlock = &block;
        // May be called from the render thread, hence the lock. The signal wakes waitForMain()
        // without polling.
        block.postTask = [this](std::function<void()> t) {
            std::lock_guard<std::mutex> g(mainLock);
            mainTasks.push_back(std::move(t));
            mainPosted.notify_all();
        };
        block.runTasks = [this] {
            runMain();
            return false;
        };
        block.log = [this](const wchar_t* t) { logs.push_back(t); };
        block.threadedRender = true;
        render = makeRender();
        // From here on nothing runs unless a test calls threadCycle(), which makes the order of
        // work repeatable.
        render->stopThread();
    }

    void TearDown() override
    {
        runMain();
        render.reset();
        // Tasks posted before or during the renderer's destruction run here, while the fixture
        // members they refer to still exist.
        runMain();
        Plug::context()->engineBlock = saved_;
    }

    std::unique_ptr<Render> makeRender()
    {
        auto r = std::make_unique<Render>();
        source.chunk = [this](pos_t<short> p) -> I_Chunk* {
            // The order of requests shows which positions a cycle took and in what sequence.
            asked.push_back(p);
            // Height 5 is answered with the same chunk as height 0, which lets a test queue one
            // chunk under two positions.
            return p.y == 0 || p.y == 5 ? world.at(p.x, p.z) : nullptr;
        };
        source.cube = [this](int x, int y, int z) { return world.cube(x, y, z); };
        source.chunkAt = [this](pos_t<int> p) -> I_Chunk* { return world.at(p.x / 16, p.z / 16); };
        source.rendered = [this](pos_t<short> p) { rendered.push_back(p); };
        // The source belongs to the fixture and is shared by each renderer made here, so it must
        // outlive them.
        r->chunks = &source;
        r->report = &source;
        r->onPaused = [this] { ++pausedCalls; };
        r->viewRange = 4;
        return r;
    }

    // Runs tasks until the queue is empty, including those posted by the tasks themselves, and
    // returns how many ran.
    int runMain()
    {
        int n = 0;
        for (;;) {
            std::function<void()> t;
            {
                std::lock_guard<std::mutex> g(mainLock);
                if (mainTasks.empty())
                    return n;
                t = std::move(mainTasks.front());
                mainTasks.pop_front();
            }
            // Called with the lock released: a task may post another, and locking the same mutex
            // again on this thread would hang.
            t();
            ++n;
        }
    }

    std::size_t mainQueued()
    {
        std::lock_guard<std::mutex> g(mainLock);
        return mainTasks.size();
    }

    // Waits (on the queue's own signal, not a timer) until n main tasks are queued.
    bool waitForMain(std::size_t n)
    {
        std::unique_lock<std::mutex> g(mainLock);
        // The predicate covers tasks queued before the wait began. After 30 seconds the result is
        // false, so a stuck thread fails the test instead of hanging it.
        return mainPosted.wait_for(g, std::chrono::seconds(30), [&] { return mainTasks.size() >= n; });
    }

    // Positions are collected first and handed to the render thread's side by clearChunkState(),
    // which passes the batch on rather than discarding it.
    void stage(std::initializer_list<pos_t<short>> ps, int priority)
    {
        for (const auto& p : ps)
            render->setChunkState(p, priority);
        render->clearChunkState();
    }

    EngineBlock block;
    EngineBlock* saved_ = nullptr;
    testterrain::World world;
    testsupport::ChunkSourceFns source;
    std::unique_ptr<Render> render;
    // Guards mainTasks alone. The vectors below have no lock, so tests that read them run the
    // cycles on their own thread.
    std::mutex mainLock;
    std::condition_variable mainPosted;
    std::deque<std::function<void()>> mainTasks;
    std::vector<std::wstring> logs;
    std::vector<pos_t<short>> asked;
    std::vector<pos_t<short>> rendered;
    int pausedCalls = 0;
};

TEST(ChunkStates, APositionKeepsItsFirstClassAndOddClassesAreDropped)
{
    ChunkStateSets sets;
    sets.add({1, 0, 1}, 3);
    // The position is already held in class 3, so this second add is ignored. Classes run from 1
    // to 4, which is why 0 and 5 below vanish.
    sets.add({1, 0, 1}, 1);
    sets.add({2, 0, 2}, 0);
    sets.add({3, 0, 3}, 5);
    EXPECT_EQ(1u, sets.size(3));
    EXPECT_EQ(0u, sets.size(1));
    const auto taken = sets.take(4);
    ASSERT_EQ(1u, taken.size());
    EXPECT_TRUE(sets.empty());
}

TEST_F(RenderTest, StagingTwiceKeepsTheLastClass)
{
    render->setChunkState({7, 0, 7}, 4);
    // Staging differs from the sets: before the hand-over a later class replaces the earlier one.
    render->setChunkState({7, 0, 7}, 1);
    render->setChunkState({1, 0, 1}, 2);
    render->clearChunkState();
    EXPECT_TRUE(render->isBusy());
    render->threadCycle();
    // The class 2 position waits although there is room for four, because a cycle takes from one
    // class only.
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ((pos_t<short>{7, 0, 7}), asked[0]); // class 1 before class 2, though larger
}

TEST_F(RenderTest, UrgentClassesOvertakeAndFourAreTakenPerCycle)
{
    stage({{5, 0, 0}, {1, 0, 0}, {4, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 2);
    render->threadCycle();
    // Staged out of order, the positions come out sorted, and the fifth is left for a later cycle.
    EXPECT_EQ((std::vector<pos_t<short>>{{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}), asked);
    asked.clear();
    stage({{9, 0, 9}}, 1);
    // The new class 1 position goes ahead of the class 2 leftover, and the cycle is not topped up
    // with it.
    render->threadCycle();
    EXPECT_EQ((std::vector<pos_t<short>>{{9, 0, 9}}), asked);
    asked.clear();
    render->threadCycle();
    EXPECT_EQ((std::vector<pos_t<short>>{{5, 0, 0}}), asked);
    EXPECT_FALSE(render->isBusy());
}

TEST_F(RenderTest, FarQueuedChunksAreDroppedBeforeEachBuild)
{
    for (int cx : {0, 3, 4})
        world.addEmpty(cx, 0);
    // A chunk is 16 cubes of 100 units, so 800 is the middle of the first one. Chunk 3 is within
    // reach and chunk 4 is not.
    render->publishCamera(800.f, 800.f); // chunk (0, 0); viewRange 4 keeps 3 chunks each way
    stage({{3, 0, 0}, {4, 0, 0}, {0, 5, 0}}, 3);
    render->threadCycle(); // light and queue all three
    EXPECT_EQ(3u, render->renderQueueSize());
    render->threadCycle(); // drops (4, 0, 0), builds (0, 5, 0)
    EXPECT_EQ(1u, render->renderQueueSize());
    EXPECT_EQ(1u, mainQueued());
    render->threadCycle(); // builds (3, 0, 0)
    EXPECT_EQ(0u, render->renderQueueSize());
    EXPECT_EQ(2, runMain());
    // The first entry was queued as (0, 5, 0) but is reported under the position of the chunk
    // itself.
    EXPECT_EQ((std::vector<pos_t<short>>{{0, 0, 0}, {3, 0, 0}}), rendered);
}

TEST_F(RenderTest, RenderChunkStagesWhenThreadedAndBuildsAtOnceWhileTheWorldLoads)
{
    world.addEmpty(1, 1);
    render->pause();
    render->renderChunk({1, 0, 1}, false);
    // In threaded mode a request made during a pause is ignored, not kept for later.
    EXPECT_FALSE(render->isBusy());
    render->resume();
    render->renderChunk({1, 0, 1}, false);
    EXPECT_TRUE(render->isBusy());

    block.threadedRender = false;
    // Without the render thread a pause does not hold the request back: the chunk is built and
    // reported inside the call.
    render->pause();
    render->renderChunk({1, 0, 1}, false);
    EXPECT_EQ((std::vector<pos_t<short>>{{1, 0, 1}}), rendered);
    EXPECT_EQ(1, world.at(1, 1)->nodeCount());
    // No scene takes these nodes out, so the test gives up the chunk's reference before emptying
    // its list.
    world.at(1, 1)->getNode(0)->drop();
    world.at(1, 1)->clearNodes();
}

TEST_F(RenderTest, LightIsClampedAndTheTintOnlyTakenWhenAsked)
{
    render->setLight(-5, true, 1, 2, 3);
    EXPECT_EQ(0, render->getLight());
    // Passing false does not keep the former tint: the 1, 2, 3 set above go back to white, as the
    // context below shows.
    render->setLight(150, false, 1, 2, 3);
    EXPECT_EQ(99, render->getLight());
    const MeshContext white = render->makeContext();
    EXPECT_EQ(255, white.tint[0]);
    EXPECT_EQ(255, white.tint[2]);
    render->setLight(40, true, 10, 20, 30);
    const MeshContext tinted = render->makeContext();
    EXPECT_EQ(40, tinted.lightLevel);
    EXPECT_EQ(10, tinted.tint[0]);
    EXPECT_EQ(30, tinted.tint[2]);
}

TEST_F(RenderTest, TasksRunOnceEachOldestFirst)
{
    std::vector<int> ran;
    EXPECT_TRUE(render->postTask([&] { ran.push_back(1); }));
    render->postTask([&] { ran.push_back(2); });
    // One task is taken per cycle, so two tasks need two cycles and the third finds nothing to do.
    EXPECT_EQ(Render::Cycle::Worked, render->threadCycle());
    EXPECT_EQ(Render::Cycle::Worked, render->threadCycle());
    EXPECT_EQ(Render::Cycle::Idle, render->threadCycle());
    EXPECT_EQ((std::vector<int>{1, 2}), ran);
}

TEST_F(RenderTest, OnlyBuildsSlowerThan60msAreLogged)
{
    world.addEmpty(0, 0);
    for (std::int64_t took : {60, 61}) {
        std::int64_t calls = 0;
        // The first reading gives 1000 and later ones 1000 plus the wanted duration, so the build
        // seems to take exactly 60 or 61 ms.
        render->setClock([&] { return calls++ == 0 ? 1000 : 1000 + took; });
        stage({{0, 0, 0}}, 1);
        // The first cycle lights and queues the chunk; the second builds it under the fake clock.
        render->threadCycle();
        render->threadCycle();
        runMain();
    }
    // 60 ms is still within the limit and only 61 is logged, so the comparison is strict.
    ASSERT_EQ(1u, logs.size());
    EXPECT_EQ(L"group time : 61", logs[0]);
    world.at(0, 0)->getNode(0)->drop();
    world.at(0, 0)->clearNodes();
}

TEST_F(RenderTest, AFinishedChunkWhoseRendererIsGoneIsNotAttached)
{
    world.addEmpty(0, 0);
    stage({{0, 0, 0}}, 1);
    render->threadCycle();
    render->threadCycle();
    ASSERT_EQ(1u, mainQueued());
    // Destroys the renderer while its finished chunk still waits in the main queue.
    render.reset();
    // The task does run, so it must notice by itself that the renderer has gone and leave the
    // chunk alone.
    EXPECT_EQ(1, runMain());
    EXPECT_EQ(0, world.at(0, 0)->nodeCount());
    EXPECT_TRUE(rendered.empty());
}

TEST_F(RenderTest, APauseThrowsWorkAwayAndAnswersOnce)
{
    world.addEmpty(0, 0);
    bool ran = false;
    render->postTask([&] { ran = true; });
    stage({{0, 0, 0}}, 2);
    render->pause();
    // Repeated cycles stay paused but must queue a single answer, as the count of main tasks below
    // shows.
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(Render::Cycle::Paused, render->threadCycle());
    EXPECT_EQ(1, runMain());
    EXPECT_EQ(1, pausedCalls);
    // The task posted before the pause is dropped, not postponed.
    EXPECT_FALSE(ran);
    EXPECT_FALSE(render->isBusy());
    // Work that arrives during the pause is thrown away too.
    render->postTask([&] { ran = true; });
    stage({{0, 0, 0}}, 2);
    render->resume();
    // The work was thrown away while the pause lasted, so resuming finds nothing waiting.
    EXPECT_FALSE(render->isBusy());
    EXPECT_EQ(Render::Cycle::Idle, render->threadCycle());
    EXPECT_FALSE(ran);
    // A pause that ends before the thread looks is still answered.
    render->pause();
    render->resume();
    // The pause has ended already, yet this cycle must still post the answer its caller is waiting
    // for.
    render->threadCycle();
    EXPECT_EQ(1, runMain());
    EXPECT_EQ(2, pausedCalls);
}

TEST_F(RenderTest, TheRunningThreadWaitsWhilePausedAndStopsCleanly)
{
    auto live = makeRender(); // thread running
    live->pause();
    // The answer arrives through the main queue, so waiting there shows that the thread has
    // reached its pause.
    ASSERT_TRUE(waitForMain(1));
    EXPECT_EQ(1, runMain());
    EXPECT_EQ(1, pausedCalls);
    live->resume();
    bool ran = false;
    // The flag is set by a second task on the main queue, so it is written and read on this thread
    // only.
    live->postTask([&] { block.postTask([&] { ran = true; }); });
    ASSERT_TRUE(waitForMain(1));
    runMain();
    EXPECT_TRUE(ran);
    live->pause();
    ASSERT_TRUE(waitForMain(1));
    live.reset(); // joins a thread that sleeps in its pause
    runMain();
    // The answer was queued before the renderer went and is still delivered afterwards.
    EXPECT_EQ(2, pausedCalls);
}

TEST_F(RenderTest, ChunksAreLitInBatchesBuiltOnTheThreadAndAttachedOnTheMainThread)
{
    // Must be in place before init(), and stays for the whole test.
    coretest::ScopedResourceRoot root(resources());
    world.generate(2);
    render->init();
    for (short x = 0; x < 2; ++x)
        for (short z = 0; z < 2; ++z)
            render->renderChunk({x, 0, z}, true);
    render->threadCycle(); // one light batch for all four
    // One cycle moves the four staged chunks on together, whereas building takes a cycle for each.
    EXPECT_EQ(4u, render->renderQueueSize());
    EXPECT_GT(world.at(1, 1)->extraBegin(), 100);
    for (int i = 0; i < 4; ++i)
        render->threadCycle();
    EXPECT_EQ(4u, mainQueued());
    EXPECT_EQ(0, world.at(0, 0)->nodeCount()); // nothing reaches a chunk off the main thread
    EXPECT_EQ(4, runMain());
    EXPECT_EQ(4u, rendered.size());
    for (auto& kv : world.chunks) {
        Chunk* c = kv.second;
        ASSERT_GE(c->nodeCount(), 1);
        auto* n = dynamic_cast<irr::scene::BigSceneNode*>(c->getNode(0));
        ASSERT_NE(nullptr, n);
        // Each node points back to the chunk it was built from.
        EXPECT_EQ(c, n->chunk);
        EXPECT_GT(n->getDrawnMesh()->getMeshBuffer(0)->getVertexCount(), 500u);
        for (int i = 0; i < c->nodeCount(); ++i)
            c->getNode(i)->drop();
        c->clearNodes();
    }
}

// The map may let go of a chunk while the render thread builds it, and of the
// chunks around it: the thread holds all of them for the build, and the built
// chunk until the main thread has its nodes. A chunk no longer in the map
// gets none: its nodes are freed with it instead of entering the scene, where
// nothing would ever take them out.
TEST_F(RenderTest, AChunkTheMapLetsGoOfDuringItsBuildLivesUntilItsBuildEndsAndGetsNoNodes)
{
    coretest::ScopedResourceRoot root(resources());
    world.generate(2);
    Map map;
    // Copies made through the save format. Unlike the fixture's own chunks, the test can give
    // these up completely, leaving only the references held by the build.
    Chunk* mine[2] = {};
    for (short x = 0; x < 2; ++x) {
        std::vector<char> bytes(chunkfmt::Format7Size);
        world.at(x, 0)->serialize(bytes.data());
        mine[x] = new Chunk();
        ASSERT_EQ(1, mine[x]->deserialize(bytes.data(), int(bytes.size())));
        map.storeChunk(mine[x]);
    }
    // Wired as the map layer wires it; the map lets go of both chunks as soon
    // as the build has taken the neighbour, before it reads a cube.
    bool armed = false;
    // Stays at -1 if the hook never fires, which no live count could match.
    int liveInBuild = -1;
    source.chunk = [&map](pos_t<short> p) { return map.getChunk(p.x, p.y, p.z); };
    source.acquire = [&](pos_t<short> p) {
        // Taken before the map lets go, so this reference is what keeps the neighbour alive.
        I_Chunk* taken = map.acquireChunk(p.x, p.y, p.z);
        if (armed && p.x == 1 && p.z == 0) {
            // Disarmed first, so the chunks are released only once even if the neighbour is asked
            // for again.
            armed = false;
            for (short cx = 0; cx < 2; ++cx) {
                map.resetChunk({cx, 0, 0});
                // Gives up the test's own reference as well; from here the renderer's references
                // alone keep the chunks.
                mine[cx]->release();
            }
            liveInBuild = Chunk::liveCount();
        }
        return taken;
    };
    source.cube = [&map](int x, int y, int z) { return map.getCube(x, y, z); };
    int reported = 0;
    source.rendered = [&](pos_t<short>) { ++reported; };
    render->init();
    stage({{0, 0, 0}}, 4);
    // The hook is still unarmed, so lighting runs with both chunks in the map.
    render->threadCycle(); // light
    ASSERT_EQ(1u, render->renderQueueSize());

    // The counters cover the whole process, including the fixture's chunks, so only differences
    // from this point are compared.
    const int live = Chunk::liveCount();
    const int nodes = irr::scene::BigSceneNode::liveCount();
    armed = true;
    render->threadCycle(); // the build
    EXPECT_FALSE(armed) << "the build never took the neighbour";
    EXPECT_EQ(live, liveInBuild) << "both chunks held while the build reads them";
    // The neighbour was needed for reading alone. The built chunk remains, held by the task in the
    // main queue.
    EXPECT_EQ(live - 1, Chunk::liveCount()) << "the neighbour goes with the build";
    ASSERT_EQ(1u, mainQueued());
    EXPECT_GT(irr::scene::BigSceneNode::liveCount(), nodes) << "the build made nodes";
    EXPECT_EQ(1, runMain());
    EXPECT_EQ(live - 2, Chunk::liveCount()) << "the built chunk goes once the main thread has had its nodes";
    // Back to the starting count: the nodes were freed and did not enter the scene.
    EXPECT_EQ(nodes, irr::scene::BigSceneNode::liveCount()) << "the nodes of a chunk the map let go of stay";
    EXPECT_EQ(0, reported) << "a chunk the map let go of reported as shown";
}

// With the engine's null driver: a scene, a world selector and the active camera.
class RenderSceneTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        // Chosen before the engine starts; TearDown() sets the driver back for tests that follow.
        gEngine::useDriver(irr::video::EDT_NULL);
        engine = std::make_unique<gEngine>();
        engine->setRunLoopPump([] {});
        ASSERT_TRUE(engine->init(0, 0, L"render test", false));
        root = std::make_unique<coretest::ScopedResourceRoot>(resources());
        // The base fixture's renderer was made before this engine existed, so it is replaced by
        // one that can register with it.
        render.reset();
        render = makeRender(); // registers with the engine's receiver
        render->stopThread();
        world.generate(2);
        // Gives the chunks their extra records directly, so tests can build without a lighting
        // cycle first.
        world.makeExtras();
        render->init();
    }

    void TearDown() override
    {
        // The renderer goes before the engine it registered with, and its leftover tasks run while
        // the engine is still there.
        render.reset();
        runMain();
        engine.reset();
        gEngine::useDriver(irr::video::EDT_OPENGL);
        root.reset();
        RenderTest::TearDown();
    }

    irr::scene::ISceneManager* scene() { return engine->device()->getSceneManager(); }
    irr::u32 worldSelectors() { return block.worldSelector->getSelectorCount(); }

    // Builds on the test's thread with the chunk locked. The caller owns the nodes and must either
    // attach or drop them.
    std::vector<irr::scene::BigSceneNode*> build(Chunk* c)
    {
        c->lock();
        auto nodes = ChunkMesher::buildChunk(render->makeContext(), c);
        c->unlock();
        return nodes;
    }

    std::unique_ptr<gEngine> engine;
    std::unique_ptr<coretest::ScopedResourceRoot> root;
};

TEST_F(RenderSceneTest, AGameStyleWithoutItsOwnAtlasDrawsWithThePlainOne)
{
    const irr::io::path plain = (resources() + "media/terrain/terrain_.png").c_str();
    PlugContext* ctx = Plug::context();
    wchar_t saved[512];
    std::wcsncpy(saved, ctx->writableDir, 511);
    // wcsncpy() adds no terminator when the source fills the given length, so the last place is
    // set by hand.
    saved[511] = 0;
    const std::string docs = testsupport::makeTempDir() + "/";
    std::wcsncpy(ctx->writableDir, std::wstring(docs.begin(), docs.end()).c_str(), 511);
    // No style, the default name and a style without its own picture must all end at the same
    // file.
    for (const char* style : {"", "default", "winter_2"}) {
        std::ofstream(docs + "user_option.xml")
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<set><game_style>" << style << "</game_style></set>\n";
        useroptions::open(); // start-up reads the file once, before any module
        // A new renderer for each style, so that init() chooses the atlas afresh from the options
        // just read.
        render.reset();
        render = makeRender();
        render->stopThread();
        render->init();
        ASSERT_NE(nullptr, render->atlas()) << "style \"" << style << "\"";
        EXPECT_EQ(plain, render->atlas()->getName().getPath()) << "style \"" << style << "\"";
    }
    std::wcsncpy(ctx->writableDir, saved, 511);
    // Reads the options again from the restored directory, so later tests do not inherit the last
    // style.
    useroptions::open();
}

TEST_F(RenderSceneTest, NewNodesReplaceOldOnesAndNoSelectorIsHeldTwice)
{
    Chunk* c = world.at(0, 0);
    irr::scene::ISceneNode* sceneRoot = scene()->getRootSceneNode();
    const auto first = build(c);
    ASSERT_NE(nullptr, first[0]->getTriangleSelector()); // no camera yet: every node gets its selectors
    EXPECT_EQ(nullptr, first[0]->getParent());
    render->attachNodes(c, sceneRoot, first);
    EXPECT_EQ(sceneRoot, first[0]->getParent());
    // The world selector holds one entry per attached node.
    EXPECT_EQ(first.size(), worldSelectors());

    first[0]->grab(); // keep it to look at after its removal
    const auto second = build(c);
    render->attachNodes(c, sceneRoot, second);
    // Attaching the second set takes the first out of the scene and strips its selector; the extra
    // reference alone keeps the node readable here.
    EXPECT_EQ(nullptr, first[0]->getParent());
    EXPECT_EQ(nullptr, first[0]->getTriangleSelector());
    first[0]->drop();
    EXPECT_EQ(second.size(), worldSelectors());
    EXPECT_EQ(int(second.size()), c->nodeCount());
    EXPECT_EQ((std::vector<pos_t<short>>{{0, 0, 0}, {0, 0, 0}}), rendered);

    render->addSelectors(c); // they have theirs already
    EXPECT_EQ(second.size(), worldSelectors());
    render->removeSelectors(c);
    EXPECT_EQ(0u, worldSelectors());
    render->addSelectors(c);
    // Called twice on purpose: nodes that already have a selector must not be entered again.
    render->addSelectors(c);
    EXPECT_EQ(second.size(), worldSelectors());

    render->removeChunk({0, 0, 0});
    EXPECT_EQ(0u, worldSelectors());
    for (irr::scene::ISceneNode* child : sceneRoot->getChildren())
        EXPECT_EQ(nullptr, dynamic_cast<irr::scene::BigSceneNode*>(child));
    // removeChunk() took the nodes out of the scene; the chunk's own list is emptied here.
    c->clearNodes();
}

TEST_F(RenderSceneTest, ClearingTheMapTakesEveryChunksNodesOutOfTheScene)
{
    // The renderer finds the chunks through the map, as the map layer wires it.
    block.threadedRender = false; // stored chunks are lit at once
    Map map;
    source.chunk = [&map](pos_t<short> p) { return map.getChunk(p.x, p.y, p.z); };
    irr::scene::ISceneNode* sceneRoot = scene()->getRootSceneNode();
    for (short x = 0; x < 2; ++x) {
        std::vector<char> bytes(chunkfmt::Format7Size);
        world.at(x, 0)->serialize(bytes.data());
        auto* c = new Chunk();
        ASSERT_EQ(1, c->deserialize(bytes.data(), int(bytes.size())));
        map.storeChunk(c);
        ASSERT_EQ(c, map.getChunk(x, 0, 0));
        render->attachNodes(c, sceneRoot, build(c));
    }
    // Counts the scene children that are chunk nodes, as cameras and other nodes may hang from the
    // same root.
    auto chunkNodes = [&] {
        int n = 0;
        for (irr::scene::ISceneNode* child : sceneRoot->getChildren())
            n += dynamic_cast<irr::scene::BigSceneNode*>(child) != nullptr;
        return n;
    };
    // Makes sure there is something to clear, otherwise the zeros at the end would prove nothing.
    ASSERT_GT(chunkNodes(), 0);
    ASSERT_GT(worldSelectors(), 0u);

    // Publishes the renderer as the render service for this scope, so that clearing the map can
    // reach it.
    worldtest::ScopedPublish published(svc::Render, render.get());
    map.clearChunks();
    EXPECT_EQ(0, chunkNodes());
    EXPECT_EQ(0u, worldSelectors());
    EXPECT_EQ(nullptr, map.getChunk(0, 0, 0));
}

TEST_F(RenderSceneTest, TheCameraIsPublishedAfterEachSceneDrawAndDecidesWhoGetsSelectors)
{
    irr::scene::ICameraSceneNode* cam = scene()->addCameraSceneNode(nullptr, {4000, 7000, 100});
    cam->updateAbsolutePosition();
    // Adding a camera is not enough; the renderer learns of it only through a drawn frame.
    EXPECT_FALSE(render->makeContext().hasCamera);
    engine->drawFrame(); // user event 1 after the scene draw
    const MeshContext ctx = render->makeContext();
    ASSERT_TRUE(ctx.hasCamera);
    EXPECT_EQ(4000.f, ctx.cameraX);
    EXPECT_EQ(100.f, ctx.cameraZ);
    // Chunk (0, 0)'s centre is 3200 units away in x; chunk (1, 0)'s 1600.
    auto far = build(world.at(0, 0));
    EXPECT_EQ(nullptr, far[0]->getTriangleSelector());
    // Straight above the centre of chunk (1, 0): 1600 + 800 = 2400 in x and 800 in z.
    cam->setPosition({2400, 7000, 800});
    cam->updateAbsolutePosition();
    // Moving the camera changes nothing for the renderer until the next frame publishes it.
    engine->drawFrame();
    auto near = build(world.at(1, 0));
    EXPECT_NE(nullptr, near[0]->getTriangleSelector());
    // These nodes were never attached, so the test holds the only reference and drops them itself.
    for (auto* n : far)
        n->drop();
    for (auto* n : near)
        n->drop();
}

TEST_F(RenderSceneTest, AHiddenCameraCountsWhereItWasPlaced)
{
    // The player's camera stays hidden (not animated) while the first map
    // loads; the chunks built meanwhile around the placed position must still
    // get their collision.
    irr::scene::ICameraSceneNode* cam = scene()->addCameraSceneNode(nullptr, {0, 0, 0});
    cam->updateAbsolutePosition();
    cam->setVisible(false);
    cam->setPosition({2400, 7000, 800}); // placed, never animated since
    engine->drawFrame();
    const MeshContext ctx = render->makeContext();
    ASSERT_TRUE(ctx.hasCamera);
    // The camera's absolute position is still the origin, because hidden nodes are not animated.
    // The published value must therefore come from the position that was set.
    EXPECT_EQ(2400.f, ctx.cameraX);
    EXPECT_EQ(800.f, ctx.cameraZ);
    auto near = build(world.at(1, 0));
    EXPECT_NE(nullptr, near[0]->getTriangleSelector());
    for (auto* n : near)
        n->drop();
}

TEST_F(RenderSceneTest, ADugCubeLeavesTheMeshAndItsNeighboursShowTheirFaces)
{
    Chunk* c = world.at(0, 0);
    render->attachNodes(c, scene()->getRootSceneNode(), build(c));
    // Lets single-cube updates through; the placing test below shows that they are skipped until
    // this is zero.
    render->skipRender = 0;
    // Dig the grass cube at (5, h, 5): the cube below now shows its top.
    const int h = testterrain::World::groundHeight(5, 5);
    ASSERT_EQ(testterrain::Grass, world.cube(5, h, 5)->type());
    testterrain::World::set(world.cube(5, h, 5), testterrain::Air);
    // The cube below was buried and is now exposed. It needs both this record and the flag, or the
    // mesher would pass over it.
    ChunkExtra below;
    below.x = 500;
    below.y = (h - 1) * 100;
    below.z = 500;
    below.state = testterrain::Dirt;
    c->setExtra(&below);
    world.cube(5, h - 1, 5)->setFlag(oCube::HasExtra, true);
    // Packed as x in the low 32 bits and y in the high ones, with z passed separately.
    const std::uint64_t xy = std::uint64_t(500) | (std::uint64_t(std::uint32_t(h * 100)) << 32);
    render->updateCube(xy, 500, {0, 0, 0});
    auto* first = dynamic_cast<irr::scene::BigSceneNode*>(c->getNode(0));
    // The dug cube must be missing from each node of the chunk, whereas the uncovered top is
    // looked for in the first node only.
    bool gone = true;
    bool dirtTop = false;
    for (int i = 0; i < c->nodeCount(); ++i) {
        auto* n = dynamic_cast<irr::scene::BigSceneNode*>(c->getNode(i));
        gone = gone && n->drawn.slots.count(irr::scene::cubeKey(500, h * 100, 500)) == 0;
    }
    const auto it = first->drawn.slots.find(irr::scene::cubeKey(500, (h - 1) * 100, 500));
    if (it != first->drawn.slots.end()) {
        auto* mb = static_cast<irr::scene::SMeshBuffer*>(first->getDrawnMesh()->getMeshBuffer(0));
        for (int k = 0; k < it->second.vertexCount; ++k)
            dirtTop = dirtTop || mb->Vertices[irr::u32(it->second.firstVertex + k)].Normal.Y > 0.5f;
    }
    EXPECT_TRUE(gone);
    EXPECT_TRUE(dirtTop);
    EXPECT_EQ(irr::scene::EHM_NEVER, first->getDrawnMesh()->getMeshBuffer(0)->getHardwareMappingHint_Vertex());
    // The update replaces selectors rather than adding to them, so there is still one per node.
    EXPECT_EQ(unsigned(c->nodeCount()), worldSelectors());
    render->removeChunk({0, 0, 0});
    c->clearNodes();
}

TEST_F(RenderSceneTest, APlacedCubeIsAddedToTheFirstNodeInPlace)
{
    Chunk* c = world.at(0, 0);
    render->attachNodes(c, scene()->getRootSceneNode(), build(c));
    auto* first = dynamic_cast<irr::scene::BigSceneNode*>(c->getNode(0));
    // One cube above the ground, so the new stone stands free and must show faces.
    const int h = testterrain::World::groundHeight(5, 5) + 1;
    testterrain::World::set(world.cube(5, h, 5), testterrain::Stone);
    world.cube(5, h, 5)->setFlag(oCube::HasExtra, true);
    ChunkExtra placed;
    placed.x = 500;
    placed.y = h * 100;
    placed.z = 500;
    placed.state = testterrain::Stone;
    c->setExtra(&placed);
    const std::uint64_t xy = std::uint64_t(500) | (std::uint64_t(std::uint32_t(h * 100)) << 32);
    const auto key = irr::scene::cubeKey(500, h * 100, 500);

    render->refreshCube(xy, 500, {0, 0, 0}, 0); // skipped while rendering is off
    // The cube and its record are ready, so the missing slot comes from the skip alone.
    EXPECT_EQ(0u, first->drawn.slots.count(key));
    render->skipRender = 0;
    irr::scene::ITriangleSelector* before = first->getTriangleSelector();
    before->grab(); // kept alive, so a new selector cannot reuse its address
    render->refreshCube(xy, 500, {0, 0, 0}, 0);
    ASSERT_EQ(1u, first->drawn.slots.count(key));
    // At least one quad of four vertices must have been added.
    EXPECT_GE(first->drawn.slots.at(key).vertexCount, 4);
    // The collision shape changed with the cube, so the node must carry a newly made selector.
    EXPECT_NE(before, first->getTriangleSelector());
    before->drop();
    EXPECT_EQ(unsigned(c->nodeCount()), worldSelectors());
    EXPECT_EQ(irr::scene::EHM_NEVER, first->getDrawnMesh()->getMeshBuffer(0)->getHardwareMappingHint_Vertex());
    render->removeChunk({0, 0, 0});
    c->clearNodes();
}

} // namespace
