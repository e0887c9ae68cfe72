// The map updater on an injected clock and camera: window moves, handing
// chunks to the renderer, unloading, delayed release, collision data and the
// low-memory rule.
#include "platform/App.h"
#include "world/I_ChunkFeed.h"
#include "world/Map.h"
#include "world/MapUpdate.h"
#include "world/WorldFixtures.h"

#include <ISceneNode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

using namespace worldtest;

namespace {

struct Updater : ::testing::Test, Clocked {
    Engine engine;
    FakeRender render;
    ScopedPublish publishRender{svc::Render, &render};
    Map map;
    MapUpdate up;
    float camX = 0, camY = 0, camZ = 0;
    std::vector<MapInfo> windows;
    struct Feed : I_ChunkFeed {
        std::vector<pos_t<short>> pushed;
        int ends = 0;
        void push(pos_t<short> p) override { pushed.push_back(p); }
        void endLoad() override { ++ends; }
    } feed;
    std::vector<pos_t<short>>& pushed = feed.pushed;
    std::vector<I_Chunk*> forgotten;
    std::optional<double> memoryMB = 100.0;

    Updater()
    {
        platform::clearMemoryWarning();
        map.setCameraSource([](float&, float&, float&) { return false; });
        up.map = &map;
        up.render = &render;
        up.forgetChunk = [this](I_Chunk* c) { forgotten.push_back(c); };
        up.cameraPosition = [this](float& x, float& y, float& z) {
            x = camX;
            y = camY;
            z = camZ;
            return true;
        };
        up.residentMemoryMB = [this] { return memoryMB; };
        up.m_context.on_new_request = [this](MapInfo* w) {
            windows.push_back(*w);
            return true;
        };
        up.feed = &feed;
    }
    ~Updater() override
    {
        up.clear();
        map.clearChunks();
        platform::clearMemoryWarning();
    }
    void cameraAtChunk(int cx, int cz)
    {
        camX = float(cx * 1600 + 800);
        camZ = float(cz * 1600 + 800);
    }
    void load(int cx, int cz)
    {
        const bool saved = engine.block.threadedRender;
        engine.block.threadedRender = true; // light goes to the fake renderer
        map.storeChunk(chunkAt(short(cx), short(cz)));
        engine.block.threadedRender = saved;
    }
    void loadSquare(int x0, int z0, int side)
    {
        for (int x = x0; x < x0 + side; ++x)
            for (int z = z0; z < z0 + side; ++z)
                load(x, z);
    }
    void frame()
    {
        clock.advanceMs(200);
        up.frameTick();
    }
    // Starts at a place with range 4 (keep 6, radius 3) and ends the initial load.
    void start(int cx, int cz)
    {
        cameraAtChunk(cx, cz);
        up.init(4, {cx * 1600 + 800, 0, cz * 1600 + 800});
        up.initialLoad = false;
        up.refresh();
        windows.clear();
    }
};

} // namespace

TEST_F(Updater, InitAsksForTheFirstWindow)
{
    up.init(4, {16000, 0, 16000});
    ASSERT_EQ(1u, windows.size());
    EXPECT_EQ(5, windows[0].x);
    EXPECT_EQ(5, windows[0].z);
    EXPECT_EQ(10, windows[0].width);
    EXPECT_EQ(10, windows[0].depth);
    EXPECT_EQ(64, up.initialChunkCount);
    EXPECT_EQ(6, up.keep());
    EXPECT_EQ(3, up.radius());
}

TEST_F(Updater, TheWindowFollowsTheCameraAfterMoreThan600Units)
{
    start(20, 20);
    camX += 600;
    frame();
    EXPECT_TRUE(windows.empty());
    camX += 1;
    clock.advanceMs(199);
    up.frameTick();
    EXPECT_TRUE(windows.empty()) << "at most one tick every 200 ms";
    frame();
    ASSERT_EQ(1u, windows.size());
    EXPECT_EQ(int(camX) / 1600 - 5, windows[0].x);
    EXPECT_EQ(20 - 5, windows[0].z);

    // While the initial load runs, every tick moves the window.
    up.initialLoad = true;
    frame();
    frame();
    EXPECT_EQ(3u, windows.size());
    up.stopped = true;
    frame();
    EXPECT_EQ(3u, windows.size());
}

TEST_F(Updater, ChunksGoToTheRendererNearestFirstOnlyWithTheirFourNeighbours)
{
    start(20, 20);
    loadSquare(16, 16, 9); // 16..24: every cell of the kept square 18..23 has its neighbours
    up.renderPass();
    ASSERT_EQ(36u, pushed.size());
    EXPECT_EQ((pos_t<short>{20, 0, 20}), pushed[0]);
    auto dist = [](pos_t<short> p) {
        return int(std::sqrt(double((p.x - 20) * (p.x - 20) + (p.z - 20) * (p.z - 20))));
    };
    for (std::size_t i = 1; i < pushed.size(); ++i)
        EXPECT_LE(dist(pushed[i - 1]), dist(pushed[i]));

    // Handed chunks are not handed again until 15 s have passed without the renderer attaching them.
    pushed.clear();
    up.markShown({20, 0, 20});
    up.renderPass();
    EXPECT_TRUE(pushed.empty()) << "nothing left to hand over";
    EXPECT_EQ(0, feed.ends) << "and no load to end";
}

TEST_F(Updater, AChunkWithAMissingNeighbourWaits)
{
    const struct {
        const char* what;
        int missX, missZ;
        bool pastTheEdge; // the server has no chunk there: nothing to wait for
    } cases[] = {{"(x, z - 1) missing", 20, 19, false},
                 {"(x + 1, z) missing", 21, 20, false},
                 {"nothing missing", -1, -1, false},
                 {"(x + 1, z) past the world's edge", 21, 20, true}};
    for (const auto& c : cases) {
        up.clear();
        map.clearChunks();
        pushed.clear();
        start(20, 20);
        for (auto p : {std::pair<int, int>{20, 20}, {21, 20}, {19, 20}, {20, 21}, {20, 19}})
            if (p.first != c.missX || p.second != c.missZ)
                load(p.first, p.second);
        if (c.pastTheEdge)
            map.onNoChunk(c.missX, 0, c.missZ);
        up.renderPass();
        const bool handed = std::count(pushed.begin(), pushed.end(), pos_t<short>{20, 0, 20}) == 1;
        EXPECT_EQ(c.missX < 0 || c.pastTheEdge, handed) << c.what;
    }
}

TEST_F(Updater, TheInitialLoadEndsOnce)
{
    cameraAtChunk(20, 20);
    up.init(4, {20 * 1600 + 800, 0, 20 * 1600 + 800});
    loadSquare(17, 17, 8);
    up.renderPass();
    EXPECT_TRUE(up.initialLoad);
    EXPECT_EQ(0, feed.ends);
    pushed.clear();
    up.renderPass(); // everything handed: the load is over
    up.renderPass();
    EXPECT_TRUE(pushed.empty());
    EXPECT_EQ(1, feed.ends);
    EXPECT_FALSE(up.initialLoad);
}

TEST_F(Updater, TheInitialLoadAtTheWorldsEdgeEnds)
{
    // The world ends after chunk 21 along x: the server has no chunk past it.
    cameraAtChunk(21, 20);
    up.init(4, {21 * 1600 + 800, 0, 20 * 1600 + 800});
    loadSquare(17, 17, 5);
    loadSquare(17, 22, 5);
    for (int x = 22; x < 26; ++x)
        for (int z = 15; z < 26; ++z)
            map.onNoChunk(x, 0, z);
    for (int i = 0; i < 3; ++i)
        up.renderPass();
    EXPECT_EQ(1, std::count(pushed.begin(), pushed.end(), pos_t<short>{21, 0, 20}))
        << "the edge's own chunk drawn";
    EXPECT_EQ(1, feed.ends);
    EXPECT_FALSE(up.initialLoad);
}

TEST_F(Updater, AChunkDrawnAgainBeforeItsUnloadingRanStaysLoaded)
{
    // Placed far and back at once: the chunk let go is handed over and drawn
    // again (builds run at once while the world loads) before the task that
    // unloads it runs.
    start(20, 20);
    loadSquare(18, 18, 5);
    up.markShown({20, 0, 20});
    cameraAtChunk(40, 20);
    up.map_update2();
    ASSERT_FALSE(up.isChunkShown({20, 0, 20}));
    cameraAtChunk(20, 20);
    up.markShown({20, 0, 20});
    engine.runTasks();
    EXPECT_NE(nullptr, map.getChunk(20, 0, 20)) << "a chunk on screen was unloaded";
    EXPECT_TRUE(up.isChunkShown({20, 0, 20}));
    EXPECT_EQ(0u, up.releaseQueueSize());
}

TEST_F(Updater, ShownChunksOutOfRangeAreUnloadedAndReleasedLater)
{
    engine.block.threadedRender = true;
    start(20, 20);
    load(26, 20); // 6 chunks away along x: beyond radius 3 + 2, the window's reach
    load(23, 20); // 3 away: stays
    load(20, 27); // will be 6 away
    up.markShown({26, 0, 20});
    up.markShown({23, 0, 20});
    up.markShown({20, 0, 27});
    I_Chunk* six = map.getChunk(26, 0, 20);
    const int live = Chunk::liveCount();

    up.map_update2();
    EXPECT_FALSE(up.isChunkShown({26, 0, 20}));
    EXPECT_TRUE(up.isChunkShown({23, 0, 20}));
    ASSERT_EQ(2u, engine.tasks.size()) << "unloading runs as a main-thread task";
    EXPECT_NE(nullptr, map.getChunk(26, 0, 20));
    engine.runTasks();
    EXPECT_EQ(nullptr, map.getChunk(26, 0, 20)) << "the cell can be asked for again";
    EXPECT_EQ(nullptr, map.getChunk(20, 0, 27));
    EXPECT_EQ(2u, up.releaseQueueSize());
    EXPECT_EQ(live, Chunk::liveCount()) << "the render thread may still hold them";
    EXPECT_NE(forgotten.end(), std::find(forgotten.begin(), forgotten.end(), six));
    EXPECT_NE(render.selectorsRemoved.end(),
              std::find(render.selectorsRemoved.begin(), render.selectorsRemoved.end(), six));

    // Camera moves so that (26, 20) is 5 away and (20, 27) is 7 away (beyond radius + 2).
    cameraAtChunk(21, 20);
    frame();
    EXPECT_EQ(live - 1, Chunk::liveCount()) << "the far one goes at the next tick";
    frame();
    EXPECT_EQ(live - 1, Chunk::liveCount()) << "the near one waits";
    clock.advanceMs(9400);
    frame();
    EXPECT_EQ(live - 2, Chunk::liveCount()) << "after 10 s it goes too";
    EXPECT_EQ(0u, up.releaseQueueSize());
}


namespace {

// A mesh node as the renderer hands it to a chunk: made with one reference, which the chunk's list holds.
struct PlainNode : irr::scene::ISceneNode {
    PlainNode() : ISceneNode(nullptr, nullptr) {}
    void render() override {}
    const irr::core::aabbox3df& getBoundingBox() const override { return box; }
    irr::core::aabbox3df box;
};

// A node of the test's own, also given to the chunk; true once only the test holds it.
PlainNode* attachNode(I_Chunk* chunk)
{
    auto* n = new PlainNode();
    n->grab();
    chunk->addNode(n);
    return n;
}

} // namespace

TEST_F(Updater, UnloadedChunksLetGoOfTheirMeshNodes)
{
    engine.block.threadedRender = true;
    std::vector<irr::scene::ISceneNode*> hidden;
    up.hideNode = [&hidden](irr::scene::ISceneNode* n) { hidden.push_back(n); };
    start(20, 20);
    load(24, 20); // left behind below
    load(21, 20); // still kept when the updater is cleared
    up.markShown({24, 0, 20});
    up.markShown({21, 0, 20});
    I_Chunk* behind = map.getChunk(24, 0, 20);
    PlainNode* shown[2] = {attachNode(behind), attachNode(behind)};
    PlainNode* kept = attachNode(map.getChunk(21, 0, 20));

    cameraAtChunk(18, 20); // 6 chunks from (24, 20): beyond the request window's reach
    up.map_update2();
    engine.runTasks();
    ASSERT_EQ(1u, up.releaseQueueSize());
    for (PlainNode* n : shown) {
        EXPECT_EQ(1, n->getReferenceCount()) << "an unloaded chunk's node stays in memory";
        EXPECT_NE(hidden.end(), std::find(hidden.begin(), hidden.end(), n)) << "and leaves the scene";
    }
    // A build the render thread finished after the unload attaches to the released-later chunk.
    PlainNode* late = attachNode(behind);
    clock.advanceMs(10000); // the longest a released chunk waits for the render thread
    frame();
    ASSERT_EQ(0u, up.releaseQueueSize());
    EXPECT_EQ(1, late->getReferenceCount()) << "a late node stays in memory";

    up.clear();
    EXPECT_EQ(1, kept->getReferenceCount()) << "a node of a chunk let go of by clear stays in memory";
    for (PlainNode* n : {shown[0], shown[1], late, kept})
        n->drop();
}

// Walked away from, a chunk leaves the screen 4 chunks behind, but the
// request window reaches 5: its data stays (the window's next move would ask
// for it again), its meshes go, and it is let go once it lies beyond.
TEST_F(Updater, AShownChunkLeftBehindKeepsItsDataWhileTheWindowReachesIt)
{
    engine.block.threadedRender = true;
    std::vector<irr::scene::ISceneNode*> hidden;
    up.hideNode = [&hidden](irr::scene::ISceneNode* n) { hidden.push_back(n); };
    start(20, 20);
    for (int x : {15, 16})
        load(x, 20);
    up.markShown({15, 0, 20});
    up.markShown({16, 0, 20});
    PlainNode* node = attachNode(map.getChunk(16, 0, 20));

    for (int ccx : {20, 21}) { // 4 then 5 chunks ahead of (16, 20), 5 then 6 of (15, 20)
        cameraAtChunk(ccx, 20);
        up.map_update2();
        engine.runTasks();
        frame();
        EXPECT_NE(nullptr, map.getChunk(16, 0, 20)) << "the window reaches it from " << ccx;
        EXPECT_FALSE(up.isChunkShown({16, 0, 20}));
    }
    EXPECT_EQ(nullptr, map.getChunk(15, 0, 20)) << "beyond the window's reach";
    EXPECT_NE(hidden.end(), std::find(hidden.begin(), hidden.end(), node)) << "its meshes left the scene";
    EXPECT_EQ(0, map.getChunk(16, 0, 20)->nodeCount());

    cameraAtChunk(22, 20);
    frame();
    up.map_update2();
    engine.runTasks();
    EXPECT_EQ(nullptr, map.getChunk(16, 0, 20)) << "6 behind: let go";
    EXPECT_EQ(1, node->getReferenceCount());
    node->drop();
}

TEST_F(Updater, AChunkBackInTheKeptSquareBeforeItsUnloadingRanKeepsItsDataAndIsHandedAgain)
{
    // Placed far and back before the tasks that unload the chunks let go ran
    // (the main thread runs one a frame): the return's request pass saw them
    // loaded and asks for them no more, so they must stay, and be drawn again.
    std::vector<irr::scene::ISceneNode*> hidden;
    up.hideNode = [&hidden](irr::scene::ISceneNode* n) { hidden.push_back(n); };
    start(20, 20);
    loadSquare(16, 16, 9);
    up.markShown({20, 0, 20});
    up.markShown({22, 0, 21});
    PlainNode* old = attachNode(map.getChunk(20, 0, 20));
    cameraAtChunk(40, 20);
    up.map_update2();
    ASSERT_FALSE(up.isChunkShown({20, 0, 20}));
    cameraAtChunk(20, 20);
    engine.runTasks();
    for (auto [x, z] : {std::pair{20, 20}, std::pair{22, 21}})
        EXPECT_NE(nullptr, map.getChunk(x, 0, z)) << x << "," << z << " unloaded with nothing to ask for it again";
    EXPECT_EQ(0u, up.releaseQueueSize());
    EXPECT_EQ(1, old->getReferenceCount()) << "the chunk still holds its old meshes";
    EXPECT_NE(hidden.end(), std::find(hidden.begin(), hidden.end(), old)) << "the old meshes stay on screen";
    up.renderPass();
    for (pos_t<short> p : {pos_t<short>{20, 0, 20}, pos_t<short>{22, 0, 21}})
        EXPECT_NE(pushed.end(), std::find(pushed.begin(), pushed.end(), p)) << "never drawn again";
    old->drop();
}

TEST_F(Updater, HandedChunksTheRendererNeverShowedAreUnloadedOnceLeftBehind)
{
    engine.block.threadedRender = true;
    start(20, 20);
    loadSquare(16, 16, 9);
    up.renderPass();
    ASSERT_EQ(36u, pushed.size());
    // The renderer let go of all of them (they were out of its range when it
    // came to them): none is ever reported attached.
    up.markShown({20, 0, 20}); // but this one
    const int live = Chunk::liveCount();
    cameraAtChunk(40, 20);
    up.map_update2();
    engine.runTasks();
    EXPECT_EQ(0u, up.handedCount());
    for (int x = 18; x <= 23; ++x)
        for (int z = 18; z <= 23; ++z)
            EXPECT_EQ(nullptr, map.getChunk(x, 0, z)) << x << "," << z << ": the cell can be asked for again";
    EXPECT_EQ(36u, up.releaseQueueSize()) << "their release waits for the render thread";
    frame();
    frame();
    frame();
    EXPECT_EQ(0u, up.releaseQueueSize()) << "far away: released within a few ticks";
    EXPECT_LE(Chunk::liveCount(), live - 36);
}

TEST_F(Updater, NothingIsReleasedWhileTheWorldLoads)
{
    engine.block.threadedRender = false;
    start(20, 20);
    load(30, 20);
    up.markShown({30, 0, 20});
    up.map_update2();
    engine.runTasks();
    ASSERT_EQ(1u, up.releaseQueueSize());
    const int live = Chunk::liveCount();
    clock.advanceMs(20000);
    frame();
    frame();
    EXPECT_EQ(live, Chunk::liveCount());
    EXPECT_EQ(1u, up.releaseQueueSize());
    up.clear();
    EXPECT_EQ(live - 1, Chunk::liveCount());
}

TEST_F(Updater, FarChunksNeverHandedOverAreUnloadedAtOnce)
{
    start(20, 20);
    load(24, 20); // beyond radius (3): a candidate for unloading
    load(25, 20); // 5 away: a candidate, but within radius + 2
    up.renderPass();
    EXPECT_EQ(2u, up.unloadCandidateCount());
    const int live = Chunk::liveCount();
    cameraAtChunk(19, 20); // now 5 and 6 away
    up.map_update2();
    EXPECT_EQ(live - 1, Chunk::liveCount());
    EXPECT_EQ(nullptr, map.getChunk(25, 0, 20));
    EXPECT_NE(nullptr, map.getChunk(24, 0, 20));
    EXPECT_EQ(1u, up.unloadCandidateCount());
    cameraAtChunk(18, 20);
    up.map_update2();
    EXPECT_EQ(live - 2, Chunk::liveCount());
    EXPECT_EQ(0u, up.unloadCandidateCount());
}

// A chunk that arrives after the camera has gone on (it was asked for at an
// earlier place) lands wherever it was asked for: however far that is, the
// next rendering pass lets it go; one within radius + 2 stays as a candidate.
TEST_F(Updater, ChunksThatLandFarFromTheCameraAreLetGoAtTheNextPass)
{
    struct Landing {
        int dx, dz;
        bool letGo;
    };
    const Landing table[] = {{6, 0, true},     {9, 0, true},     {0, -12, true}, {40, 3, true},
                             {-19, -19, true}, {300, 500, true}, {5, 5, false}};
    start(20, 20);
    for (const Landing& l : table) {
        load(20 + l.dx, 20 + l.dz);
        const int live = Chunk::liveCount();
        up.renderPass();
        const bool gone = map.getChunk(20 + l.dx, 0, 20 + l.dz) == nullptr;
        EXPECT_EQ(l.letGo, gone) << l.dx << "," << l.dz;
        EXPECT_EQ(l.letGo ? live - 1 : live, Chunk::liveCount()) << l.dx << "," << l.dz;
    }
    EXPECT_EQ(1u, up.unloadCandidateCount()) << "the near one waits as a candidate";
    cameraAtChunk(19, 20); // now beyond radius + 2 of it
    up.renderPass();
    EXPECT_EQ(nullptr, map.getChunk(25, 0, 25));
    EXPECT_EQ(0u, up.unloadCandidateCount());
}

TEST_F(Updater, TheGridsEdgesAreNeverPassed)
{
    for (auto cell : {std::pair<int, int>{999, 999}, {0, 0}, {999, 0}, {0, 999}}) {
        start(cell.first, cell.second);
        loadSquare(std::max(0, cell.first - 3), std::max(0, cell.second - 3), 4);
        up.markShown({short(cell.first), 0, short(cell.second)});
        up.renderPass();
        frame();
        up.map_update2();
        engine.runTasks();
        for (const pos_t<short>& p : pushed) {
            EXPECT_TRUE(Map::inGrid(p.x, p.z));
            EXPECT_FALSE(p.x == 999 || p.z == 999) << "an edge chunk lacks a neighbour";
        }
        up.clear();
        map.clearChunks();
        pushed.clear();
    }
    camX = -50000; // the camera off the grid altogether
    camZ = 2.0e12f;
    up.renderPass();
    up.map_update();
    EXPECT_TRUE(pushed.empty());
}

TEST_F(Updater, CollisionDataFollowsTheCameraEvery600Ms)
{
    start(20, 20);
    load(20, 20);
    load(22, 20);
    up.markShown({20, 0, 20});
    up.markShown({22, 0, 20});
    clock.advanceMs(600);
    timers.update();
    ASSERT_EQ(1u, render.selectorsAdded.size());
    EXPECT_EQ(map.getChunk(20, 0, 20), render.selectorsAdded[0]);
    ASSERT_EQ(1u, render.selectorsRemoved.size()) << "1279 units from the centre at most";
    EXPECT_EQ(map.getChunk(22, 0, 20), render.selectorsRemoved[0]);

    camX += 100; // not more than 100 units: nothing recomputed
    clock.advanceMs(600);
    timers.update();
    EXPECT_EQ(1u, render.selectorsAdded.size());
    camX += 2100; // now 2200 from (20)'s centre and 1000 from (22)'s
    clock.advanceMs(600);
    timers.update();
    EXPECT_EQ(2u, render.selectorsRemoved.size());
    EXPECT_EQ(map.getChunk(22, 0, 20), render.selectorsAdded.back());

    EXPECT_TRUE(up.showChunk({20, 0, 20}));
    EXPECT_FALSE(up.showChunk({21, 0, 20}));
}

// The server may place the player more often than the collision update
// runs: a placement does not put the update off again.
TEST_F(Updater, PlacementsCloserThanTheCollisionPeriodDoNotHoldItBack)
{
    start(20, 20);
    load(20, 20);
    up.markShown({20, 0, 20});
    for (int i = 0; i < 6 && render.selectorsAdded.empty(); ++i) {
        up.init(4, {20 * 1600 + 800, 0, 20 * 1600 + 800});
        clock.advanceMs(300);
        timers.update();
    }
    ASSERT_FALSE(render.selectorsAdded.empty()) << "the collision data never came";
    EXPECT_EQ(map.getChunk(20, 0, 20), render.selectorsAdded[0]);
}

TEST_F(Updater, LowMemoryNarrowsTheKeptSquareAndAFailedQueryIsNotPressure)
{
    start(20, 20);
    memoryMB = 200.0;
    EXPECT_FALSE(up.checkMemory()) << "high use without a warning";
    platform::applicationDidReceiveMemoryWarning();
    EXPECT_TRUE(up.checkMemory());
    EXPECT_EQ(4, up.keep());
    memoryMB = 150.0;
    EXPECT_FALSE(up.checkMemory());
    EXPECT_FALSE(platform::memoryWarning());
    EXPECT_EQ(6, up.keep());

    platform::applicationDidReceiveMemoryWarning();
    memoryMB.reset(); // the platform could not tell
    EXPECT_FALSE(up.checkMemory());
    EXPECT_EQ(6, up.keep());
    EXPECT_FALSE(platform::memoryWarning()) << "an unknown reading must not stall a load";
}

// After a low-memory warning the request window narrows with the kept
// square: a window still as wide as before reached chunks that the next pass
// unloads, and every later move asked for them again.
TEST_F(Updater, TheWindowNarrowsWithTheKeptSquareSoNoUnloadedChunkIsAskedForAgain)
{
    start(20, 20);
    memoryMB = 200.0;
    platform::applicationDidReceiveMemoryWarning();
    ASSERT_TRUE(up.checkMemory());
    ASSERT_EQ(4, up.keep()); // radius 2: chunks beyond 4 are unloaded
    for (int step = 0; step < 6; ++step) {
        camX += 1600;
        frame();
        ASSERT_FALSE(windows.empty());
        const MapInfo w = windows.back();
        const int ccx = int(camX) / 1600, ccz = int(camZ) / 1600;
        EXPECT_EQ(8, w.width);
        EXPECT_EQ(8, w.depth);
        EXPECT_LE(ccx - w.x, up.radius() + 2) << "the window reaches past what is kept";
        EXPECT_LE(w.x + w.width - 1 - ccx, up.radius() + 2);
        EXPECT_LE(ccz - w.z, up.radius() + 2);
        EXPECT_LE(w.z + w.depth - 1 - ccz, up.radius() + 2);
    }
    memoryMB = 150.0;
    EXPECT_FALSE(up.checkMemory());
    camX += 1600;
    frame();
    EXPECT_EQ(10, windows.back().width) << "the whole window again once memory is back";
}

TEST_F(Updater, ClearLetsGoOfEverything)
{
    engine.block.threadedRender = true;
    start(20, 20);
    const int live = Chunk::liveCount();
    loadSquare(18, 18, 5);
    load(30, 20);
    load(27, 20);
    up.renderPass();
    up.markShown({20, 0, 20});
    up.markShown({30, 0, 20});
    up.map_update2();
    engine.runTasks();
    up.clear();
    map.clearChunks();
    EXPECT_EQ(live, Chunk::liveCount());
    EXPECT_EQ(0u, up.shownCount());
    EXPECT_EQ(0u, up.releaseQueueSize());
    EXPECT_EQ(0u, up.unloadCandidateCount());
}

TEST_F(Updater, TheRenderThreadAsksTheKeepRangeWithoutTouchingTheCamera)
{
    start(20, 20);
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<int> foreignCameraReads{0};
    up.cameraPosition = [&](float& x, float& y, float& z) {
        if (std::this_thread::get_id() != mainThread)
            ++foreignCameraReads;
        x = camX;
        y = camY;
        z = camZ;
        return true;
    };
    frame();
    bool near = false, beyond = true;
    std::thread renderThread([&] {
        near = up.isInKeepRange(23, 0, 20);
        beyond = up.isInKeepRange(24, 0, 20);
    });
    renderThread.join();
    EXPECT_TRUE(near);
    EXPECT_FALSE(beyond);
    EXPECT_EQ(0, foreignCameraReads.load());

    cameraAtChunk(21, 20); // the main thread sees the move at once, and so does the render thread after it
    EXPECT_TRUE(up.isInKeepRange(24, 0, 20));
    std::thread later([&] { beyond = up.isInKeepRange(24, 0, 20); });
    later.join();
    EXPECT_TRUE(beyond);
}
