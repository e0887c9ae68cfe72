/*
 * Checks how BrightCalc spreads sky and lamp light through the cubes of small hand-built worlds. A
 * test adds chunks to a World, fills them with stone, carves air, places lamps, calls markSky,
 * runs the calculation and reads the levels back. BrightCalc reaches the cubes and chunks through
 * the two callbacks that wire sets, and puts questions about cube types to a FakeScript. A low
 * level is bright: sky light is 0 in the open and 13 in the dark, while lamp light starts at the
 * lamp's own level and gains one per cube up to 11, with 0 for none.
 */
#include "core/plug/Plug.h"
#include "engine/BrightCalc.h"
#include "engine/I_LuaApi.h"
#include "world/Chunk.h"
#include "support/ScopedPublish.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int Stone = 1;
constexpr int Leaves = 18;  // the script says transparent
constexpr int Bottle = 30;  // the script says not transparent
constexpr int Lantern = 85; // the script gives light level 3

class FakeScript : public I_LuaApi {
public:
    // Type 0 is transparent just when a test raises airIsTrans. The World's default record has
    // type 0 as well, so that switch tempts light to flow into it.
    bool isTrans(std::int32_t t) override { return t == Leaves || (t == 0 && airIsTrans); }
    // Types 59 and 61 get 0 here although the tests expect them to shine at 1 and 2, so those
    // levels must come from BrightCalc itself.
    std::int32_t getLightLevel(std::int32_t t) override { return t == Lantern ? 3 : 0; }
    bool getSubNodes(std::int32_t, SubNodeRecord*, std::int32_t, std::int32_t*) override { return false; }
    bool airIsTrans = false;
};

// Records the order in which chunks are locked.
class SpyChunk : public Chunk {
public:
    // The log belongs to the test and is shared by its spies, so the entries of several chunks
    // fall into one sequence.
    explicit SpyChunk(std::vector<std::int64_t>* log) : log_(log) {}
    void lock() override
    {
        // Logged after locking, and in unlock before releasing, so an entry is made while the
        // chunk is held.
        Chunk::lock();
        log_->push_back(getKey());
    }
    void unlock() override
    {
        // An unlock is stored as -1 - key, which keeps it apart from a lock even for key 0: that
        // gives -1.
        log_->push_back(-1 - getKey());
        Chunk::unlock();
    }

private:
    std::vector<std::int64_t>* log_;
};

// A few chunks and the map's default record: a solid cube of type 0.
class World {
public:
    World() { defaultCube.b[0] = 1; }
    ~World()
    {
        for (auto& kv : chunks)
            kv.second->release();
    }

    // The World takes over the caller's reference and releases it in its destructor. An entry
    // already at these coordinates is replaced without a release, so take the old one out first.
    Chunk* add(int cx, int cz, Chunk* c = nullptr)
    {
        if (!c)
            c = new Chunk();
        c->setPos({short(cx), 0, short(cz)});
        chunks[{cx, cz}] = c;
        return c;
    }

    Chunk* at(int cx, int cz)
    {
        auto it = chunks.find({cx, cz});
        return it == chunks.end() ? nullptr : it->second;
    }

    oCube* cube(int x, int y, int z)
    {
        // Negative values must be caught before the division: -1 / 16 is 0 in C++ and would land
        // in chunk 0. Whatever lies outside shares one defaultCube, so a single stray write would
        // show everywhere beyond the loaded chunks.
        if (x < 0 || z < 0 || y < 0 || y >= 160)
            return &defaultCube;
        Chunk* c = at(x / 16, z / 16);
        return c ? c->getCube(x % 16, y, z % 16) : &defaultCube;
    }

    void wire(BrightCalc& calc)
    {
        // Both callbacks capture this World, so a calculator has to be wired again before it works
        // on another one.
        calc.setCubeFn([this](int x, int y, int z) { return cube(x, y, z); });
        calc.setChunkFn([this](pos_t<short> p) { return ChunkRef::share(at(p.x, p.z)); });
    }

    // Solid stone below `ground`, air above, and directBeam kept as the cube
    // operations keep it: set on every cube with no blocking cube above it.
    static void fill(Chunk* c, int ground)
    {
        for (int x = 0; x < 16; ++x)
            for (int z = 0; z < 16; ++z)
                for (int y = 0; y < ground; ++y)
                    solid(c->getCube(x, y, z), Stone);
    }

    static void solid(oCube* q, int type)
    {
        q->setFlag(oCube::Present, true);
        q->setFlag(oCube::Opaque, true);
        q->setType(type);
    }

    // Clears the flags along with the type, DirectBeam included. Carve before markSky, or the
    // carved cube loses its beam.
    static void air(oCube* q) { std::memset(q->b, 0, 5); }

    void markSky()
    {
        for (auto& kv : chunks)
            for (int x = 0; x < 16; ++x)
                for (int z = 0; z < 16; ++z) {
                    bool open = true;
                    for (int y = 159; y >= 0; --y) {
                        oCube* q = kv.second->getCube(x, y, z);
                        // The flag is set before the cube is tested, so the topmost blocking cube
                        // still gets it. With ground up to 100, cubes 159 down to 99 are flagged
                        // and 98 down to 0 are not. Type 20 lets the beam pass.
                        q->setFlag(oCube::DirectBeam, open);
                        if (q->present() && q->type() != 20)
                            open = false;
                    }
                }
    }

    std::map<std::pair<int, int>, Chunk*> chunks;
    oCube defaultCube{{0, 0, 0, 0, 0}};
};

class Light : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The call is static, so it clears answers without a particular calculator. Doing it
        // before and after each test keeps this script's answers from reaching another test.
        BrightCalc::forgetScriptAnswers();
        calc.setScriptApi(&script);
        world.wire(calc);
    }
    void TearDown() override { BrightCalc::forgetScriptAnswers(); }

    int sky(int x, int y, int z) { return world.cube(x, y, z)->skyLight(); }
    int lamp(int x, int y, int z) { return world.cube(x, y, z)->blockLight(); }

    // A closed tunnel at height 50 along x, z = 8, from x0 to x1 (world).
    void tunnel(int x0, int x1)
    {
        for (int x = x0; x <= x1; ++x)
            World::air(world.cube(x, 50, 8));
    }

    // Members are destroyed in reverse order, so calc goes before the world and script it points
    // to.
    FakeScript script;
    World world;
    BrightCalc calc;
};

} // namespace

TEST_F(Light, SkyLevelsGrowDownACaveAwayFromTheShaft)
{
    // Ground up to 100; a shaft open to the sky at (8, 80..99, 1) and a
    // covered tunnel leaving its foot along +z.
    Chunk* c = world.add(1, 1);
    World::fill(c, 100);
    for (int y = 80; y < 100; ++y)
        World::air(c->getCube(8, y, 1));
    for (int z = 2; z < 16; ++z)
        World::air(c->getCube(8, 80, z));
    // Runs after the carving, so that the shaft cubes, and through them the tunnel's foot, get the
    // direct beam.
    world.markSky();
    calc.calcBright(c);

    // Chunk (1, 1) starts at world x 16 and z 16, so local x 8 is world x 24. Mixing up local and
    // world coordinates would fail here, which chunk (0, 0) would hide.
    const int wx = 16 + 8, wz = 16;
    struct Case {
        int z, level;
    } cases[] = {{1, 0},   {2, 1},   {3, 2},   {4, 3},   {7, 6},  {10, 9},
                 {11, 10}, {12, 11}, {13, 13}, {14, 13}, {15, 13}};
    // The foot at z 1 has level 0 and each step adds one, so z 12 gets 11. The spread ends there,
    // and z 13 keeps the dark value 13 instead of getting 12.
    for (const Case& k : cases)
        EXPECT_EQ(k.level, sky(wx, 80, wz + k.z)) << "z " << k.z;
    EXPECT_EQ(0, sky(wx, 120, wz + 5)); // open air
    EXPECT_EQ(13, sky(wx, 50, wz + 5)); // rock
    EXPECT_EQ(0, lamp(wx, 80, wz + 5));
}

TEST_F(Light, LampsLightTheirPassableNeighbours)
{
    struct Case {
        int lampType;
        int levels[12]; // lamp level at x = 1 .. 12 along the tunnel
    } cases[] = {
        {61, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 0}},
        {59, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0}},
        {Lantern, {3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.lampType);
        World w;
        // Each case points the shared calculator at its own fresh World, so no level is left over
        // from the case before.
        w.wire(calc);
        Chunk* c = w.add(0, 0);
        World::fill(c, 140);
        for (int x = 1; x <= 14; ++x)
            World::air(c->getCube(x, 50, 8));
        // The lamp's own cube carries its starting level. Type 61 starts at 2 and reaches 11 at x
        // 10, type 59 starts at 1 and reaches 11 at x 11.
        World::solid(c->getCube(1, 50, 8), k.lampType);
        w.markSky();
        calc.calcBright(c);
        for (int x = 1; x <= 12; ++x)
            EXPECT_EQ(k.levels[x - 1], c->getCube(x, 50, 8)->blockLight()) << "x " << x;
        EXPECT_EQ(13, c->getCube(5, 50, 8)->skyLight());
    }
}

TEST_F(Light, LightCrossesIntoALoadedNeighbourWhicheverIsLitFirst)
{
    // Lamp at world x 12; the tunnel runs from x 8 in chunk 0 to x 30 in chunk 1.
    auto build = [&](World& w) {
        for (int cx = 0; cx < 2; ++cx) {
            Chunk* c = w.add(cx, 0);
            World::fill(c, 140);
        }
        for (int x = 8; x <= 30; ++x)
            World::air(w.cube(x, 50, 8));
        World::solid(w.cube(12, 50, 8), 59);
        w.markSky();
    };
    // The lamp at x 12 has level 1, so x 13 gets 2, x 15 gets 4, x 16 across the border gets 5,
    // and x 22 gets 11, the last lit cube. The 0 at x 12 is a placeholder that check skips.
    const int expect[] = {5, 4, 3, 2, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 0}; // x 8 .. 24
    auto check = [&](World& w) {
        for (int x = 8; x <= 24; ++x) {
            if (x == 12)
                continue;
            EXPECT_EQ(expect[x - 8], w.cube(x, 50, 8)->blockLight()) << "x " << x;
        }
    };
    {
        SCOPED_TRACE("lamp chunk alone, neighbour loaded");
        World w;
        build(w);
        w.wire(calc);
        // Only the lamp's chunk is calculated, so the levels from x 16 on must be written into the
        // neighbour by this one call.
        calc.calcBright(w.at(0, 0));
        check(w);
    }
    {
        SCOPED_TRACE("neighbour first, then the lamp chunk");
        World w;
        build(w);
        w.wire(calc);
        calc.calcBright(w.at(1, 0));
        calc.calcBright(w.at(0, 0));
        check(w);
    }
    {
        SCOPED_TRACE("neighbour arrives after the lamp chunk was lit");
        World w;
        build(w);
        Chunk* later = w.at(1, 0);
        // Erasing the entry hides the chunk without releasing it. The pointer in later carries the
        // reference until add hands it back to the World.
        w.chunks.erase({1, 0});
        w.wire(calc);
        calc.calcBright(w.at(0, 0));
        EXPECT_EQ(4, w.cube(15, 50, 8)->blockLight());
        w.add(1, 0, later);
        // The lamp is not in this chunk, so its light has to be drawn in from the border cube at x
        // 15, already at level 4.
        calc.calcBright(later);
        check(w);
    }
    {
        SCOPED_TRACE("both in one batch");
        World w;
        build(w);
        w.wire(calc);
        calc.addChunk(w.at(1, 0));
        calc.addChunk(w.at(0, 0));
        calc.calcPending();
        check(w);
    }
}

TEST_F(Light, OpaqueScriptKindsStayDarkAndTheDefaultRecordIsNeverWritten)
{
    script.airIsTrans = true; // even then the map's shared default record stays as it was
    Chunk* c = world.add(0, 0);
    World::fill(c, 100);
    for (int x = 0; x < 16; ++x)
        World::air(c->getCube(x, 50, 8));
    World::solid(c->getCube(4, 50, 8), 59);
    World::solid(c->getCube(5, 50, 8), Bottle);
    World::solid(c->getCube(3, 50, 8), Leaves);
    world.markSky();
    calc.calcBright(c);
    EXPECT_EQ(13, c->getCube(5, 50, 8)->skyLight());
    EXPECT_EQ(0, c->getCube(5, 50, 8)->blockLight());
    EXPECT_EQ(13, c->getCube(6, 50, 8)->skyLight());
    EXPECT_EQ(0, c->getCube(6, 50, 8)->blockLight()); // the bottle blocks the lamp
    EXPECT_EQ(2, c->getCube(3, 50, 8)->blockLight()); // leaves let it through
    EXPECT_EQ(3, c->getCube(2, 50, 8)->blockLight());
    EXPECT_EQ(1, world.defaultCube.b[0]);
    EXPECT_EQ(0, world.defaultCube.data());
    // Counting from the lamp at x 4 with level 1, the leaves at x 3 get 2 and x 0 gets 5. The next
    // cube, at x -1, is the default record.
    EXPECT_EQ(5, c->getCube(0, 50, 8)->blockLight()); // up to the unloaded border, not past it
}

TEST_F(Light, ARaisedCancelFlagChangesNothing)
{
    Chunk* c = world.add(0, 0);
    World::fill(c, 100);
    World::solid(c->getCube(3, 100, 3), 61);
    world.markSky();
    // This bit and the false sky level 9 below are marks that a full calculation wipes. They prove
    // that the cancelled run wrote nothing and that the later run did its work.
    c->getCube(0, 0, 0)->b[0] |= oCube::Reserved;
    c->getCube(0, 120, 0)->setSkyLight(9);
    std::vector<unsigned char> before(reinterpret_cast<unsigned char*>(c->getCube(0, 0, 0)),
                                      reinterpret_cast<unsigned char*>(c->getCube(0, 0, 0)) + chunkfmt::CubeBytes);
    std::atomic<bool> cancel{true};
    calc.setCancelFlag(&cancel);
    calc.calcBright(c);
    EXPECT_EQ(0, std::memcmp(before.data(), c->getCube(0, 0, 0), chunkfmt::CubeBytes));

    // The calculator holds the flag's address, so lowering it here is enough and setCancelFlag is
    // not called again.
    cancel = false;
    calc.calcBright(c);
    EXPECT_EQ(0, c->getCube(0, 0, 0)->b[0] & oCube::Reserved);
    EXPECT_EQ(0, c->getCube(0, 120, 0)->skyLight());
}

TEST_F(Light, PendingListKeepsEachChunkOnceAndRelistsMarkedCubes)
{
    Chunk* c = world.add(2, 3);
    World::fill(c, 10);
    c->getCube(4, 9, 5)->setFlag(oCube::HasExtra, true);
    c->getCube(4, 9, 5)->setType(Stone);
    world.markSky();
    // A null chunk has to be ignored, and the chunk added twice below must still give a single
    // extra entry.
    calc.addChunk(nullptr);
    calc.addChunk(c);
    calc.addChunk(c);
    calc.calcPending();
    ASSERT_EQ(1, c->extraBegin());
    const ChunkExtra* e = c->extraNext();
    // Extras are placed in world units, 100 to a cube: chunk x 2 starts at cube 32, so local x 4
    // gives 3600.
    EXPECT_EQ((32 + 4) * 100, e->x);
    EXPECT_EQ(900, e->y);
    EXPECT_EQ((48 + 5) * 100, e->z);
    EXPECT_EQ(Stone, e->state);
    calc.calcPending(); // the list is empty again
}

TEST_F(Light, NeighboursAreLockedWithTheBatchInKeyOrder)
{
    std::vector<std::int64_t> log;
    Chunk* middle = world.add(1, 1, new SpyChunk(&log));
    Chunk* east = world.add(2, 1, new SpyChunk(&log));
    Chunk* north = world.add(1, 0, new SpyChunk(&log));
    // Two chunks away from the middle one, so its key must not appear in the log.
    Chunk* far = world.add(3, 1, new SpyChunk(&log));
    for (auto& kv : world.chunks)
        World::fill(kv.second, 50);
    world.markSky();
    // Drops whatever the set-up logged, leaving only the locks taken by calcBright.
    log.clear();
    calc.calcBright(middle);
    // All three locks must be held before the first is given up. North comes before the middle
    // chunk although the middle one was asked for, because the order follows the keys.
    const std::vector<std::int64_t> expect = {north->getKey(),      middle->getKey(),      east->getKey(),
                                              -1 - north->getKey(), -1 - middle->getKey(), -1 - east->getKey()};
    EXPECT_EQ(expect, log);
    (void)far;
}

TEST_F(Light, ConcurrentComputationsOnNeighboursDoNotDeadlock)
{
    Chunk* a = world.add(0, 0);
    Chunk* b = world.add(1, 0);
    World::fill(a, 60);
    World::fill(b, 60);
    world.markSky();
    BrightCalc other;
    other.setScriptApi(&script);
    world.wire(other);
    // Queues the chunks in the opposite order to the main thread's work, so both threads want the
    // same two locks. A deadlock would show as a test that never ends. The World's map is only
    // read while the thread runs.
    std::thread t([&] {
        for (int i = 0; i < 20; ++i) {
            other.addChunk(b);
            other.addChunk(a);
            other.calcPending();
        }
    });
    for (int i = 0; i < 20; ++i) {
        calc.calcBright(a);
        b->lock(); // an edit on the main thread
        b->getCube(3, 70, 3)->setType(0);
        b->unlock();
    }
    // The thread uses locals of this test by reference, so it must end before they go, and before
    // the level is read without a lock.
    t.join();
    EXPECT_EQ(0, a->getCube(3, 70, 3)->skyLight());
}

TEST_F(Light, WithoutItsOwnScriptInterfaceItAsksThePublishedOne)
{
    ASSERT_NE(nullptr, Plug::context());
    BrightCalc plain; // no setScriptApi: the "LuaApi" service answers
    world.wire(plain);
    Chunk* c = world.add(0, 0);
    World::fill(c, 140);
    for (int x = 1; x <= 6; ++x)
        World::air(c->getCube(x, 50, 8));
    World::solid(c->getCube(1, 50, 8), 59);
    World::solid(c->getCube(2, 50, 8), Leaves);
    world.markSky();

    // Were this first answer remembered, the leaves would still block in the second run and x 3
    // would stay at 0.
    plain.calcBright(c); // nothing published: leaves block, and the answer is not kept
    EXPECT_EQ(0, c->getCube(3, 50, 8)->blockLight());

    {
        // The same calculator now finds the script, so light passes from the lamp at level 1
        // through the leaves at 2 to x 3 at 3.
        testsupport::ScopedPublish published(svc::LuaApi, static_cast<I_LuaApi*>(&script));
        plain.calcBright(c);
    }
    EXPECT_EQ(2, c->getCube(2, 50, 8)->blockLight());
    EXPECT_EQ(3, c->getCube(3, 50, 8)->blockLight());
}
