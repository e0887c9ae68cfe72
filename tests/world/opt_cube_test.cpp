// The cube operations on chunks held by the real map: sky column, light
// hand-over, extra records, changed chunks, height limits, the chunk lock and
// the map's shared fallback record.
#include "core/CoreFixtures.h"
#include "core/plug/Plug.h"
#include "support/TestSupport.h"
#include "world/I_OptCube.h"
#include "world/Map.h"
#include "world/WorldFixtures.h"
#include "world/xOptCube.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

using namespace worldtest;

namespace {

// Edits cubes through ops on chunks that a real Map holds. The fixture gives ops callbacks into
// that map, so an edit finds its cubes and chunks there and reports the touched chunks into
// changed. A test loads chunks, prepares cube bytes by hand, calls an insert or a removal, then
// reads back the cube, its extra record or the reports. A chunk must be loaded before its cubes
// are prepared, and changed keeps growing until a test clears it.
constexpr int Stone = 1; // casts a shadow, hides its neighbours' faces
constexpr int Water = 8;
constexpr int SkyPassing = 20;

// Records a watched cube's bytes whenever the chunk is locked or unlocked.
class SpyChunk : public Chunk {
public:
    // Position of the watched cube inside the chunk, not in the world. Set it before the first
    // lock that matters, because bytes() reads it each time.
    int lx = 0, ly = 0, lz = 0;
    // With locks that do not nest, entry i of both lists belongs to the same locked stretch: the
    // bytes just after locking and just before unlocking.
    std::vector<std::array<std::uint8_t, 5>> atLock, atUnlock;
    void lock() override
    {
        Chunk::lock();
        // Taken once the lock is held, so no other holder can be halfway through a write.
        atLock.push_back(bytes());
    }
    void unlock() override
    {
        // Taken before the release; afterwards another thread could already have changed the cube.
        atUnlock.push_back(bytes());
        Chunk::unlock();
    }
    std::array<std::uint8_t, 5> bytes()
    {
        std::array<std::uint8_t, 5> a;
        std::memcpy(a.data(), getCube(lx, ly, lz)->b, 5);
        return a;
    }
};

struct Cubes : ::testing::Test {
    coretest::ScopedResourceRoot root{testsupport::resourceDir() + "/"};
    Engine engine;
    FakeRender render;
    // Declared before map, so the renderer is still published while map is destroyed.
    ScopedPublish publishRender{svc::Render, &render};
    Map map;
    // Declared after map, so this reference is dropped first: the callbacks given to ops read map.
    std::shared_ptr<I_OptCube> ops = Plug::createPrivate(mod::OptCube);
    std::vector<pos_t<short>> changed;

    Cubes()
    {
        engine.block.threadedRender = true;
        map.setCameraSource([](float&, float&, float&) { return false; });
        OptCubeContext ctx;
        // Each report is appended as it comes, so a chunk reported twice shows up twice. The tests
        // for single reports depend on that.
        ctx.onChunkChanged = [this](pos_t<short> p) { changed.push_back(p); };
        ctx.getCube = [this](int x, int y, int z) { return map.getCube(x, y, z); };
        ctx.getChunkAt = [this](pos_t<int> p) { return map.getChunkAt(p); };
        EXPECT_TRUE(ops->init(&ctx));
    }
    // Runs before any member is destroyed, so the chunks go while the engine, the renderer and ops
    // still exist.
    ~Cubes() override { map.clearChunks(); }

    // Takes chunk coordinates: load(5, 5) covers the cubes 80 to 95 along x and z. The raw pointer
    // is handed to the map and not deleted here.
    void load(int cx, int cz, Chunk* c = nullptr)
    {
        if (!c)
            c = new Chunk();
        c->setPos({short(cx), 0, short(cz)});
        map.storeChunk(c);
    }
    // A cube of a loaded chunk, writable (the map's lookup is read-only).
    oCube* at(int x, int y, int z)
    {
        I_Chunk* c = map.getChunkAt({x, y, z});
        EXPECT_NE(nullptr, c) << x << "," << y << "," << z;
        // The remainder is the position inside the chunk: x = 85 gives 5. It holds for x and z
        // from 0 up, since % keeps a negative sign.
        return c ? c->getCube(x % 16, y, z % 16) : nullptr;
    }
    // Writes the cube's bytes directly, past ops: no report, no extra record and no light change.
    // Whatever a test sees of these afterwards comes from the edit it makes.
    void solid(int x, int y, int z, int type = Stone, bool opaque = true)
    {
        oCube* c = at(x, y, z);
        c->setFlag(oCube::Present, true);
        c->setFlag(oCube::Opaque, opaque);
        c->setType(type);
    }
    // The type goes in through the current type, not the record, and stays set for later
    // insertions.
    bool place(int x, int y, int z, int type)
    {
        ops->setCurCubeType(type);
        ins_cube r;
        return ops->insertCube(x, y, z, &r);
    }
    bool hasExtra(int x, int y, int z)
    {
        ChunkExtra e;
        // Extra records are looked up by world position, 100 units a cube: cube (91, 50, 90) is
        // asked for at (9100, 5000, 9000).
        return map.getChunkAt({x, y, z})->getExtra({x * 100, y * 100, z * 100}, &e);
    }
};

using Set = xOptCube::ChunkSet;

// Starts from an empty set and returns it in the set's order, so expected lists must be sorted by
// x, then y, then z.
std::vector<pos_t<short>> marks(int x, int y, int z)
{
    Set s;
    xOptCube::markNeighbours(s, x, y, z);
    return {s.begin(), s.end()};
}

} // namespace

TEST(CubeBorders, OnlyCubesNearAChunkBorderMarkTheChunksBeside)
{
    using V = std::vector<pos_t<short>>;
    const int bx = 5 * 16, bz = 5 * 16; // chunk (5, 0, 5)
    // Low on both axes: the chunk beside in x, the one beside in z and the diagonal one between
    // them.
    EXPECT_EQ((V{{4, 0, 4}, {4, 0, 5}, {5, 0, 4}}), marks(bx + 0, 70, bz + 0));
    EXPECT_EQ(V{}, marks(bx + 7, 70, bz + 7));
    EXPECT_EQ(V{}, marks(bx + 5, 130, bz + 9)) << "the middle marks nothing, whatever the height";
    // Local z 10 already counts as near the upper border, while z 9 in the case before does not.
    EXPECT_EQ((V{{5, 0, 6}, {6, 0, 5}, {6, 0, 6}}), marks(bx + 15, 70, bz + 10));
    EXPECT_EQ((V{{4, 0, 5}, {4, 1, 5}}), marks(bx + 4, 106, bz + 7)) << "high up: the chunk above too";
    // Near upper x, lower z and the bottom: the three chunks beside are marked at heights 0 and
    // -1. The chunk straight below, (5, -1, 5), is not.
    EXPECT_EQ((V{{5, -1, 4}, {5, 0, 4}, {6, -1, 4}, {6, -1, 5}, {6, 0, 4}, {6, 0, 5}}),
              marks(bx + 12, 52, bz + 2));
    // Height 53 no longer reaches the chunks below, 52 did; local z 4 is still near the border.
    EXPECT_EQ((V{{5, 0, 4}}), marks(bx + 6, 53, bz + 4));
}

TEST_F(Cubes, APlacementReportsItsChunkAndTheBorderChunksOnce)
{
    load(5, 5);
    EXPECT_TRUE(place(5 * 16, 70, 5 * 16, Stone));
    // Only chunk (5, 5) is loaded, yet the three beside it are reported too: a report does not
    // need a loaded chunk.
    const std::vector<pos_t<short>> expected = {{4, 0, 4}, {4, 0, 5}, {5, 0, 4}, {5, 0, 5}};
    EXPECT_EQ(expected, changed);
    changed.clear();
    EXPECT_TRUE(place(5 * 16 + 7, 70, 5 * 16 + 7, Stone));
    EXPECT_EQ((std::vector<pos_t<short>>{{5, 0, 5}}), changed);
    changed.clear();
    load(6, 5);
    EXPECT_TRUE(place(6 * 16 - 1, 70, 5 * 16 + 7, Stone)) << "local x 15, beside a loaded chunk";
    EXPECT_EQ((std::vector<pos_t<short>>{{5, 0, 5}, {6, 0, 5}}), changed);
}

TEST_F(Cubes, PlacingWritesTheRecordAndTheKindFlags)
{
    load(0, 0);
    ops->setCurCubeType(Stone);
    ins_cube r;
    r.type = 99; // not used: the current type is
    // Only the low three bits are kept: 13 is 1101 in binary, so the cube's direction reads 5.
    r.direction = 13;
    // Of this value the cube gives back the last hex digit, 4, as its subId.
    r.data = 0x1234;
    ASSERT_TRUE(ops->insertCube(4, 10, 6, &r));
    EXPECT_EQ(Stone, r.type);
    EXPECT_EQ(1, r.flag1) << "stone casts a shadow";
    EXPECT_EQ(1, r.flag2) << "stone hides its neighbours' faces";
    const oCube* c = at(4, 10, 6);
    EXPECT_TRUE(c->present());
    EXPECT_TRUE(c->hasExtra());
    EXPECT_TRUE(c->opaque());
    EXPECT_EQ(13 & 7, c->direction());
    EXPECT_EQ(Stone, c->type());
    EXPECT_EQ(0x4, c->subId());
    EXPECT_TRUE(hasExtra(4, 10, 6)) << "a placed cube always gets its extra record";

    ASSERT_TRUE(place(5, 10, 6, Water));
    EXPECT_FALSE(at(5, 10, 6)->opaque());

    // World units are divided by 100 and cut: 150, 250, 399 become cube (1, 2, 3).
    ASSERT_TRUE(ops->insertCubeAtWorld({150, 250, 399}));
    const oCube* w = at(1, 2, 3);
    EXPECT_EQ(Water, w->type()) << "the current type";
    EXPECT_EQ(0, w->direction());
    EXPECT_EQ(0, w->subId());
    EXPECT_EQ(Water, ops->getCurCubeType());
}

TEST_F(Cubes, HeightLimits)
{
    load(0, 0);
    EXPECT_TRUE(place(3, 158, 3, Stone));
    EXPECT_FALSE(place(3, 159, 3, Stone));
    EXPECT_FALSE(at(3, 159, 3)->present());
    // Put there by hand, so that the refusal below comes from the height and not from an empty
    // cube.
    solid(4, 159, 4);
    EXPECT_FALSE(ops->delCube({4, 159, 4}));
    EXPECT_TRUE(at(4, 159, 4)->present());
    EXPECT_TRUE(ops->delCube({3, 158, 3}));
    EXPECT_FALSE(ops->delCube({3, 158, 3})) << "nothing there any more";
}

TEST_F(Cubes, TheSkyColumnFollowsRemovals)
{
    load(5, 5);
    const int x = 85, z = 85;
    // Open column: stone at 60 and 61, open sky above.
    solid(x, 60, z);
    solid(x, 61, z);
    for (int h = 62; h < 160; ++h)
        at(x, h, z)->setFlag(oCube::DirectBeam, true);
    // The cube above, at 62, has the beam, so the emptied cube gets it as well. Its sky light
    // stays 0, and the stone at 60 still gets no beam.
    ASSERT_TRUE(ops->delCube({x, 61, z}));
    EXPECT_TRUE(at(x, 61, z)->directBeam());
    EXPECT_EQ(0, at(x, 61, z)->skyLight());
    EXPECT_FALSE(at(x, 60, z)->directBeam());

    // Cubes of the sky-passing type do not block the sky.
    for (int h = 61; h < 64; ++h)
        solid(x, h, z, SkyPassing, false);
    // The search for the sky goes up through the present cubes at 61 to 63, so the beam reaches
    // 60.
    ASSERT_TRUE(ops->delCube({x, 60, z}));
    EXPECT_TRUE(at(x, 60, z)->directBeam());
    EXPECT_TRUE(at(x, 62, z)->directBeam());

    // Under a roof the removed cube takes the brightest sky light beside it.
    const int x2 = 88;
    solid(x2, 60, z);
    solid(x2, 70, z);
    oCube* beside = at(x2 + 1, 60, z);
    // The neighbours hold 9 and 4; the larger value is taken over as it is, without a loss for the
    // step.
    beside->setSkyLight(9);
    at(x2 - 1, 60, z)->setSkyLight(4);
    ASSERT_TRUE(ops->delCube({x2, 60, z}));
    EXPECT_FALSE(at(x2, 60, z)->directBeam());
    EXPECT_EQ(9, at(x2, 60, z)->skyLight());
}

TEST_F(Cubes, ARemovalExposesItsNeighboursWithExtraRecords)
{
    load(5, 5);
    solid(90, 50, 90);
    // Type 4, unlike the removed stone, so that the new record's state can be traced to the
    // exposed cube.
    solid(91, 50, 90, 4);
    ASSERT_FALSE(hasExtra(91, 50, 90));
    ASSERT_TRUE(ops->delCube({90, 50, 90}));
    EXPECT_TRUE(hasExtra(91, 50, 90));
    EXPECT_TRUE(at(91, 50, 90)->hasExtra());
    ChunkExtra e;
    map.getChunk(5, 0, 5)->getExtra({9100, 5000, 9000}, &e);
    EXPECT_EQ(4, e.state);
    EXPECT_FALSE(hasExtra(90, 50, 90));
}

TEST_F(Cubes, APlacementThatEnclosesANeighbourDropsItsExtraRecord)
{
    const struct {
        const char* what;
        int sixthType; // the type of one of the neighbour's other neighbours
        bool keeps;
    } cases[] = {{"all ordinary opaque cubes", Stone, false},
                 {"water beside it", Water, true},
                 {"type 1000 beside it", 1000, true},
                 {"type 1050 beside it", 1050, true},
                 {"type 1051 beside it", 1051, false}};
    load(5, 5);
    for (const auto& c : cases) {
        const int x = 90, y = 40, z = 90;
        // Clears x 88 to 93, y 38 to 42 and z 88 to 92, all inside chunk (5, 5), so no cube of the
        // previous case lingers.
        for (int dx = -2; dx <= 3; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                for (int dz = -2; dz <= 2; ++dz)
                    std::memset(at(x + dx, y + dy, z + dz)->b, 0, 5);
        // Neighbour N at (x + 1): surrounded on five sides, the sixth is the cube to place.
        solid(x + 1, y, z);
        const ChunkExtra rec = [&] {
            ChunkExtra e;
            e.x = (x + 1) * 100;
            e.y = y * 100;
            e.z = z * 100;
            return e;
        }();
        map.getChunk(5, 0, 5)->setExtra(&rec);
        // The flag and the record are separate and solid() sets neither, so both are prepared here
        // and both checked below.
        at(x + 1, y, z)->setFlag(oCube::HasExtra, true);
        // Marked opaque even when it is water, so the type, not the Opaque flag, must decide
        // whether the record is kept.
        solid(x + 2, y, z, c.sixthType);
        solid(x + 1, y + 1, z);
        solid(x + 1, y - 1, z);
        solid(x + 1, y, z + 1);
        solid(x + 1, y, z - 1);
        ASSERT_TRUE(place(x, y, z, Stone));
        EXPECT_EQ(c.keeps, hasExtra(x + 1, y, z)) << c.what;
        EXPECT_EQ(c.keeps, at(x + 1, y, z)->hasExtra()) << c.what;
    }
}

TEST_F(Cubes, AreaAndListRemovals)
{
    load(5, 5);
    const int x = 88, y = 50, z = 88;
    const pos_t<int> area[] = {{x, y, z},     {x + 1, y, z}, {x - 1, y, z}, {x, y, z + 1},
                               {x, y, z - 1}, {x, y + 1, z}, {x, y - 1, z}};
    for (const auto& p : area)
        solid(p.x, p.y, p.z);
    // A diagonal cube: outside the removed shape, but touching two of its cubes.
    solid(x + 1, y + 1, z);

    // Size 3 is not carried out at all: no cube goes and no chunk is reported.
    ops->delCubeArea({x, y, z}, 3);
    EXPECT_TRUE(changed.empty());
    for (const auto& p : area)
        EXPECT_TRUE(at(p.x, p.y, p.z)->present());

    // Size 2 means the centre and its six face neighbours.
    ops->delCubeArea({x, y, z}, 2);
    for (const auto& p : area)
        EXPECT_FALSE(at(p.x, p.y, p.z)->present());
    EXPECT_TRUE(at(x + 1, y + 1, z)->present());
    EXPECT_TRUE(hasExtra(x + 1, y + 1, z)) << "exposed by the removal";
    // Seven removals give one report. The cubes lie at local 7 to 9 along x and z, so no border
    // chunk joins in.
    EXPECT_EQ((std::vector<pos_t<short>>{{5, 0, 5}}), changed) << "one report per chunk";
}

TEST_F(Cubes, EditsOutsideLoadedChunksNeverTouchTheSharedFallback)
{
    load(0, 0);
    const oCube* fallback = map.getCube(-1, 5, 5);
    std::uint8_t before[5];
    std::memcpy(before, fallback->b, 5);
    // The fallback claims to be present, so a removal cannot tell it from a real cube by that
    // flag.
    ASSERT_TRUE(fallback->present());

    EXPECT_FALSE(ops->delCube({-1, 5, 5}));
    EXPECT_FALSE(ops->delCube({3, -1, 3}));
    EXPECT_FALSE(ops->delCube({40, 5, 5})) << "chunk (2, 0, 0) is not loaded";
    EXPECT_FALSE(place(-1, 5, 5, Stone));
    EXPECT_FALSE(place(3, -1, 3, Stone));
    EXPECT_FALSE(place(40, 5, 5, Stone));
    pos_t<int> list[] = {{-1, 5, 5}, {40, 5, 5}, {3, -1, 3}, {3, 200, 3}};
    // True although each of the four positions is refused: the list's result does not tell whether
    // anything was removed.
    EXPECT_TRUE(ops->delCubeList(list, 4));
    ops->delCubeArea({-1, 0, 0}, 2); // reaches -2 and -1 below ground and beside the grid
    ins_cube recs[2];
    recs[0].x = -1;
    recs[1].x = 40;
    EXPECT_FALSE(ops->insertCubeList(recs, 2));
    // A cube at the grid's edge looks at neighbours off the grid.
    solid(0, 0, 0);
    // Removing exposes neighbours and placing may enclose them; both would write to the fallback
    // if the neighbours at -1 were taken for real cubes.
    EXPECT_TRUE(ops->delCube({0, 0, 0}));
    EXPECT_TRUE(place(0, 0, 0, Stone));
    EXPECT_EQ(0, std::memcmp(before, fallback->b, 5));
}

TEST_F(Cubes, ListPlacementsTakeEachRecordsFlagsAndStopAtTheFirstRefusal)
{
    load(0, 0);
    ins_cube recs[3];
    recs[0].x = 1, recs[0].y = 5, recs[0].z = 1, recs[0].type = Stone;
    recs[1].x = 40, recs[1].y = 5, recs[1].z = 1, recs[1].type = Water; // chunk not loaded
    recs[2].x = 2, recs[2].y = 5, recs[2].z = 1, recs[2].type = Stone;
    // Record 1 is refused, so record 2 is never tried, while record 0 stays placed: nothing is
    // rolled back.
    EXPECT_FALSE(ops->insertCubeList(recs, 3));
    EXPECT_EQ(1, recs[0].flag2);
    EXPECT_EQ(0, recs[1].flag2);
    EXPECT_EQ(0, recs[1].flag1);
    EXPECT_TRUE(at(1, 5, 1)->present());
    EXPECT_FALSE(at(2, 5, 1)->present());
    EXPECT_TRUE(changed.empty()) << "held for the next report";
    // The next list that succeeds delivers the held reports as well.
    EXPECT_TRUE(ops->insertCubeList(recs + 2, 1));
    EXPECT_FALSE(changed.empty());
    EXPECT_TRUE(at(2, 5, 1)->present());
}

TEST_F(Cubes, CubeBytesChangeOnlyUnderTheChunksLock)
{
    auto* spy = new SpyChunk();
    spy->lx = 5, spy->ly = 40, spy->lz = 6;
    load(0, 0, spy);
    solid(5, 41, 6); // a roof, so light is handed over too
    // The light handed over at the removal leaves the cube different from its start, even though
    // it is empty again.
    at(4, 40, 6)->setSkyLight(7);
    // Drops the snapshots from the set-up, whose writes by hand took no lock.
    spy->atLock.clear();
    spy->atUnlock.clear();
    auto before = spy->bytes();
    ASSERT_TRUE(place(5, 40, 6, Stone));
    ASSERT_TRUE(ops->delCube({5, 40, 6}));
    auto after = spy->bytes();
    ASSERT_FALSE(spy->atLock.empty());
    ASSERT_EQ(spy->atLock.size(), spy->atUnlock.size());
    // Together with the check of the last unlock, this closes the ends: no write before the first
    // lock or after the last unlock.
    EXPECT_EQ(before, spy->atLock.front());
    bool changedUnderLock = false;
    for (std::size_t i = 0; i < spy->atLock.size(); ++i) {
        if (i > 0)
            EXPECT_EQ(spy->atUnlock[i - 1], spy->atLock[i]) << "written while unlocked, before lock " << i;
        changedUnderLock |= spy->atLock[i] != spy->atUnlock[i];
    }
    EXPECT_EQ(after, spy->atUnlock.back());
    // Without a change seen under the lock, the comparisons above would also hold for edits that
    // did nothing.
    EXPECT_TRUE(changedUnderLock);
    EXPECT_EQ(7, at(5, 40, 6)->skyLight());
}
