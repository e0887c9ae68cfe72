// The map grid: chunk records in, no-chunk answers, bounded lookups, clearing.
#include "base/ChunkRef.h"
#include "world/Map.h"
#include "world/WorldFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

using namespace worldtest;

namespace {

struct MapFixture : ::testing::Test, Clocked {
    Engine engine;
    FakeRender render;
    ScopedPublish publishRender{svc::Render, &render};
    Map map;

    MapFixture()
    {
        map.setCameraSource([](float& x, float& y, float& z) {
            x = y = z = 0;
            return true;
        });
    }
    void receive(std::vector<char> bytes) { map.onChunkRecord(bytes.data(), int(bytes.size())); }
};

} // namespace

TEST_F(MapFixture, ARecordIsStoredOnTheNextTimerTickAndLitThere)
{
    std::vector<char> bytes = record(4, 7, 3);
    map.onChunkRecord(bytes.data(), int(bytes.size()));
    std::memset(bytes.data(), 0, bytes.size()); // the network client reuses its buffer
    EXPECT_EQ(nullptr, map.getChunk(4, 0, 7)) << "stored on the timer, not inside the network pump";

    engine.block.threadedRender = true;
    tick();
    I_Chunk* c = map.getChunk(4, 0, 7);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(3, map.getCube(4 * 16 + 2, 0, 7 * 16 + 9)->type());
    EXPECT_EQ(c, map.getChunkAt({4 * 16 + 15, 159, 7 * 16}));
    EXPECT_FALSE(map.isChunkMissing(4, 0, 7));
    ASSERT_EQ(1u, render.brightened.size()); // light goes to the render thread once it runs
    EXPECT_EQ((pos_t<short>{4, 0, 7}), render.brightened[0]);

    // While the world loads, the map lights the chunk itself.
    engine.block.threadedRender = false;
    receive(record(5, 7));
    tick();
    EXPECT_NE(nullptr, map.getChunk(5, 0, 7));
    EXPECT_EQ(1u, render.brightened.size());
}

TEST_F(MapFixture, RecordsThatArriveTogetherAreAllStoredAtTheNextTimerTick)
{
    // The timers run one delayed call per update: records must not wait for
    // one frame each.
    engine.block.threadedRender = true;
    for (short x = 0; x < 6; ++x)
        receive(record(x, 9, 2));
    EXPECT_EQ(nullptr, map.getChunk(0, 0, 9));
    tick(3);
    for (short x = 0; x < 6; ++x) {
        ASSERT_NE(nullptr, map.getChunk(x, 0, 9)) << x;
        EXPECT_EQ(2, map.getCube(x * 16, 0, 9 * 16)->type());
    }
    // In the order they came.
    ASSERT_EQ(6u, render.brightened.size());
    for (short x = 0; x < 6; ++x)
        EXPECT_EQ((pos_t<short>{x, 0, 9}), render.brightened[std::size_t(x)]);
}

// Storing a chunk costs the main thread its light while the map loads: once
// a tick's time is spent, the rest of the arrived chunks wait for the next
// tick (at least one goes each time), in the order they came.
TEST_F(MapFixture, ChunksThatCostTimeToStoreAreSpreadOverTicks)
{
    struct CostlyRender : FakeRender {
        testsupport::ManualClock* clock = nullptr;
        void justBright(pos_t<short> p) override
        {
            FakeRender::justBright(p);
            clock->advanceMs(Map::StoreBudgetMs / 2 + 1); // two spend a tick's time
        }
    } costly;
    costly.clock = &clock;
    ScopedPublish publishCostly{svc::Render, &costly};
    engine.block.threadedRender = true;
    for (short x = 0; x < 6; ++x)
        receive(record(x, 9, 2));
    std::vector<std::size_t> perTick;
    for (int i = 0; i < 50 && costly.brightened.size() < 6; ++i) {
        const std::size_t before = costly.brightened.size();
        tick(1);
        if (costly.brightened.size() > before)
            perTick.push_back(costly.brightened.size() - before);
    }
    EXPECT_EQ((std::vector<std::size_t>{2, 2, 2}), perTick);
    for (short x = 0; x < 6; ++x) {
        EXPECT_NE(nullptr, map.getChunk(x, 0, 9)) << x;
        EXPECT_EQ((pos_t<short>{x, 0, 9}), costly.brightened[std::size_t(x)]);
    }
}

// A leap clears the map while arrived records still wait for their tick:
// they belong to the map being left, and none of them is stored afterwards
// (in the next map they would take cells whose own chunks are then refused).
TEST_F(MapFixture, RecordsStillWaitingWhenTheMapIsClearedAreNeverStored)
{
    struct CostlyRender : FakeRender {
        testsupport::ManualClock* clock = nullptr;
        void justBright(pos_t<short> p) override
        {
            FakeRender::justBright(p);
            clock->advanceMs(Map::StoreBudgetMs); // each spends a tick's time
        }
    } costly;
    costly.clock = &clock;
    ScopedPublish publishCostly{svc::Render, &costly};
    engine.block.threadedRender = true;
    const int live = Chunk::liveCount();
    for (short x = 0; x < 6; ++x)
        receive(record(x, 9, 2));
    for (int i = 0; i < 50 && costly.brightened.empty(); ++i)
        tick(1);
    ASSERT_EQ(1u, costly.brightened.size()) << "the first tick stores one";
    map.clearChunks();
    EXPECT_EQ(live, Chunk::liveCount()) << "the waiting records are released with the clear";
    tick(20);
    EXPECT_EQ(1u, costly.brightened.size()) << "a record of the old map was stored after the clear";
    for (short x = 0; x < 6; ++x)
        EXPECT_TRUE(map.isChunkMissing(x, 0, 9)) << x;

    // The next map's own record for such a cell is stored.
    receive(record(3, 9, 5));
    tick();
    ASSERT_NE(nullptr, map.getChunk(3, 0, 9));
    EXPECT_EQ(5, map.getCube(3 * 16, 0, 9 * 16)->type());
}

TEST_F(MapFixture, BadRecordsAreDroppedAndNothingIsStored)
{
    std::vector<char> unknown = record(0, 0);
    unknown[0] = 5;
    std::vector<char> cut = record(3, 3);
    cut.resize(cut.size() - 1);
    std::vector<char> format6Cut(100, 0);
    format6Cut[0] = 6;
    const struct {
        const char* what;
        std::vector<char> bytes;
    } cases[] = {
        {"unknown format", unknown},          {"cut short", cut},
        {"format 6 cut short", format6Cut},   {"x past the grid", record(1000, 5)},
        {"z past the grid", record(5, 1000)}, {"negative x", record(-1, 5)},
        {"negative z", record(5, -32768)},
    };
    const int live = Chunk::liveCount();
    for (const auto& c : cases) {
        receive(c.bytes);
        tick();
        EXPECT_EQ(live, Chunk::liveCount()) << c.what;
    }
    std::vector<char> raised = record(2, 2);
    raised[3] = 1; // chunk y 1: the world is one chunk high
    receive(raised);
    map.onChunkRecord(nullptr, 10);
    map.onChunkRecord(raised.data(), 0);
    map.onChunkRecord(raised.data(), -5);
    tick();
    EXPECT_EQ(live, Chunk::liveCount());
    EXPECT_TRUE(map.isChunkMissing(0, 0, 0)) << "an unknown format must not become a chunk at (0, 0, 0)";
    EXPECT_TRUE(map.isChunkMissing(2, 0, 2));
}

TEST_F(MapFixture, StoredChunksAndRecordsStillWaitingWhenTheMapGoesAreReleasedWithIt)
{
    const int before = Chunk::liveCount();
    {
        Map other;
        std::vector<char> stored = record(4, 4);
        other.onChunkRecord(stored.data(), int(stored.size()));
        tick();
        ASSERT_NE(nullptr, other.getChunk(4, 0, 4));
        std::vector<char> bytes = record(2, 3);
        other.onChunkRecord(bytes.data(), int(bytes.size()));
        EXPECT_EQ(before + 2, Chunk::liveCount()) << "parsed as it came";
        EXPECT_EQ(nullptr, other.getChunk(2, 0, 3)) << "stored only on the next tick";
    }
    EXPECT_EQ(before, Chunk::liveCount());
    tick(); // the gone map's store finds nothing to do
    EXPECT_EQ(before, Chunk::liveCount());
}

TEST_F(MapFixture, ASecondChunkForAnOccupiedCellIsReleasedAChunkAfterNoChunkIsTaken)
{
    receive(record(6, 6, 1));
    tick();
    I_Chunk* first = map.getChunk(6, 0, 6);
    ASSERT_NE(nullptr, first);
    const int live = Chunk::liveCount();
    receive(record(6, 6, 2));
    tick();
    EXPECT_EQ(first, map.getChunk(6, 0, 6));
    EXPECT_EQ(1, map.getCube(6 * 16, 0, 6 * 16)->type());
    EXPECT_EQ(live, Chunk::liveCount());

    // The server said "no chunk", then delivered it: its later word stands.
    map.onNoChunk(8, 0, 8);
    ASSERT_TRUE(map.hasNoChunk(8, 8));
    receive(record(8, 8, 3));
    tick();
    ASSERT_NE(nullptr, map.getChunk(8, 0, 8));
    EXPECT_FALSE(map.hasNoChunk(8, 8));
    EXPECT_EQ(3, map.getCube(8 * 16, 0, 8 * 16)->type());
    EXPECT_EQ(live + 1, Chunk::liveCount());
    std::vector<pos_t<short>> loaded;
    map.loadedCells(loaded);
    EXPECT_NE(loaded.end(), std::find_if(loaded.begin(), loaded.end(), [](pos_t<short> p) {
                  return p.x == 8 && p.z == 8;
              })) << "a loaded cell like any other, to be drawn";
}

TEST_F(MapFixture, NoChunkAnswersForLoadedOrForeignCellsChangeNothing)
{
    receive(record(9, 9, 4));
    tick();
    I_Chunk* c = map.getChunk(9, 0, 9);
    ASSERT_NE(nullptr, c);
    map.onNoChunk(9, 0, 9); // the chunk stays loaded and drawn
    EXPECT_EQ(c, map.getChunk(9, 0, 9));
    EXPECT_EQ(4, map.getCube(9 * 16, 0, 9 * 16)->type());

    for (auto p : {pos_t<int>{-1, 0, 3}, pos_t<int>{1000, 0, 3}, pos_t<int>{3, 0, 1000}, pos_t<int>{3, 1, 3},
                   pos_t<int>{3, -1, 3}, pos_t<int>{70000, 0, 0}})
        map.onNoChunk(p.x, p.y, p.z);
    receive(record(3, 3));
    tick();
    EXPECT_NE(nullptr, map.getChunk(3, 0, 3)) << "an answer for another cell must not mark (3, 0, 3)";
}

TEST_F(MapFixture, LookupsOutsideLoadedChunksAnswerTheSharedFallbackOrNull)
{
    receive(record(3, 4, 7));
    receive(record(999, 999, 7));
    tick();
    const oCube* fallback = map.getCube(5, 160, 5);
    EXPECT_TRUE(fallback->present());
    EXPECT_EQ(0, fallback->type());
    const pos_t<int> outside[] = {
        {-1, 5, 5},         {5, -1, 5},        {5, 5, -1},         {5, 5, 5},
        {16000, 5, 5},      {5, 5, 16000},     {2147483647, 0, 0}, {-2147483647 - 1, 0, 0},
        {0, 0, 2147483647}, {0, 2147483647, 0}};
    for (const auto& p : outside)
        EXPECT_EQ(fallback, map.getCube(p.x, p.y, p.z)) << p.x << "," << p.y << "," << p.z;
    EXPECT_EQ(7, map.getCube(999 * 16 + 15, 0, 999 * 16 + 15)->type());

    EXPECT_EQ(nullptr, map.getChunk(3, 1, 3));
    EXPECT_EQ(nullptr, map.getChunk(3, 1, 4)) << "only height 0 holds chunks";
    EXPECT_NE(nullptr, map.getChunk(3, 0, 4));
    EXPECT_EQ(nullptr, map.getChunk(1000, 0, 0));
    EXPECT_EQ(nullptr, map.getChunk(0, 0, 1000));
    EXPECT_EQ(nullptr, map.getChunk(-1, 0, 4));
    EXPECT_EQ(nullptr, map.getChunkByPos({3, 0, -4}));
    EXPECT_EQ(nullptr, map.getChunkAt({3 * 16 + 2, 160, 4 * 16}));
    // Cubes -15..-1 truncate to chunk 0 but lie in no chunk.
    receive(record(0, 0));
    tick();
    EXPECT_EQ(nullptr, map.getChunkAt({-3, 5, 5}));
    EXPECT_EQ(nullptr, map.getChunkAt({3, -5, 5}));
    EXPECT_NE(nullptr, map.getChunkAt({3, 5, 5}));
    EXPECT_EQ(nullptr, map.getChunkAt({16 * 1000, 5, 5}));
    EXPECT_TRUE(map.isChunkMissing(1000, 0, 3));
    EXPECT_TRUE(map.isChunkMissing(-1, 0, 3));
}

TEST_F(MapFixture, ClearChunksDropsEveryChunkAndMark)
{
    const int live = Chunk::liveCount();
    receive(record(1, 2));
    receive(record(3, 4));
    tick();
    map.onNoChunk(5, 0, 6);
    ASSERT_EQ(live + 2, Chunk::liveCount());
    map.clearChunks();
    EXPECT_EQ(live, Chunk::liveCount());
    ASSERT_EQ(2u, render.removed.size());
    EXPECT_EQ((pos_t<short>{1, 0, 2}), render.removed[0]);
    EXPECT_EQ((pos_t<short>{3, 0, 4}), render.removed[1]);
    receive(record(5, 6));
    tick();
    EXPECT_NE(nullptr, map.getChunk(5, 0, 6)) << "the no-chunk mark went with the clear";

    // resetChunk empties the cell and leaves the reference to the caller.
    I_Chunk* c = map.getChunk(5, 0, 6);
    map.resetChunk({5, 0, 6});
    EXPECT_TRUE(map.isChunkMissing(5, 0, 6));
    c->release();
    map.resetChunk({-1, 0, 6}); // outside the grid: nothing
    map.resetChunk({1000, 0, 6});
}

// The render thread reads chunks that the main thread may drop at any moment:
// a chunk it acquired lives until it lets go, however the map lets go meanwhile.
TEST_F(MapFixture, AnAcquiredChunkLivesUntilItsHolderLetsGo)
{
    engine.block.threadedRender = true; // light goes to the (fake) renderer: storing stays cheap
    receive(record(4, 7, 3));
    tick();
    const int live = Chunk::liveCount();
    ChunkRef held = ChunkRef::adopt(map.acquireChunk(4, 0, 7));
    ASSERT_TRUE(held);
    EXPECT_EQ(nullptr, map.acquireChunk(5, 0, 7));
    EXPECT_EQ(nullptr, map.acquireChunk(4, 1, 7));
    EXPECT_EQ(nullptr, map.acquireChunk(-1, 0, 7));
    map.clearChunks();
    EXPECT_EQ(nullptr, map.getChunk(4, 0, 7));
    EXPECT_EQ(live, Chunk::liveCount()) << "the holder's reference keeps it";
    EXPECT_EQ(3, held->getCube(2, 0, 9)->type());
    held.reset();
    EXPECT_EQ(live - 1, Chunk::liveCount());

    // Another thread acquires and reads while this one stores the chunk and
    // drops it again, over and over, as the map updater does.
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            const ChunkRef c = ChunkRef::adopt(map.acquireChunk(4, 0, 7));
            if (c)
                EXPECT_EQ(3, c->getCube(2, 0, 9)->type());
        }
    });
    const std::vector<char> bytes = record(4, 7, 3);
    for (int i = 0; i < 300; ++i) {
        auto* c = new Chunk();
        if (c->deserialize(bytes.data(), int(bytes.size())) != 1) {
            ADD_FAILURE() << "record refused";
            c->release();
            break;
        }
        map.storeChunk(c);
        map.resetChunk({4, 0, 7});
        c->release();
    }
    done = true;
    reader.join();
    EXPECT_EQ(live - 1, Chunk::liveCount());
}
