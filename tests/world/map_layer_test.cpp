// The map layer and its edit queue: the edit filter, the height limits, what
// goes on the wire, local application and redraws, the server's echoes, the
// chunk feed and the delayed chunk rebuilds.
#include "world/LayerFixture.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <thread>

using namespace layertest;

namespace {

ins_cube placement(int x, int y, int z, int type = 1, int direction = 0, int data = 0)
{
    ins_cube r;
    r.x = x;
    r.y = y;
    r.z = z;
    r.type = type;
    r.direction = std::uint8_t(direction);
    r.data = data;
    return r;
}

bool has(const std::vector<pos_t<short>>& v, pos_t<short> p)
{
    return std::find(v.begin(), v.end(), p) != v.end();
}

// Starts each test with chunks 8 to 12 loaded in both directions and the camera in chunk (10, 10).
// The renderer's record is reset last, so that what a test finds there comes from its own edits
// and not from the set-up.
struct Edits : Layer {
    void SetUp() override
    {
        Layer::SetUp();
        loadAround(10, 10, 2);
        layer->updater()->init(7, {int(camX), int(camY), int(camZ)});
        render.reset();
    }
};

// The layer with no chunk loaded and no placement yet.
struct Placed : Layer {};

} // namespace

// A batch passes the filter cube by cube before anything is changed, so one refusal leaves the
// whole batch undone, cubes already accepted included.
TEST_F(Edits, TheFilterIsAskedForEveryEditAndAnEmptyFilterRefusesThemAll)
{
    const ins_cube three[3] = {placement(170, 64, 170), placement(171, 64, 170), placement(172, 64, 170)};
    const pos_t<int> digs[3] = {{170, 63, 170}, {171, 63, 170}, {172, 63, 170}};

    layer->OnOptCube = nullptr; // no filter: nothing may pass
    EXPECT_FALSE(layer->digCube({170, 63, 170}, true));
    EXPECT_FALSE(layer->insertCube(&three[0], true, true));
    EXPECT_FALSE(layer->insertCubes(three, 3));
    EXPECT_FALSE(layer->digCubes(digs, 3));
    layer->modifyCube({170, 63, 170}, 5, 0, 0);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(layer->getCube(170, 63, 170)->present());
    EXPECT_EQ(1, layer->getCube(170, 63, 170)->type());

    std::vector<pos_t<int>> asked;
    layer->OnOptCube = [&](pos_t<int> p) {
        asked.push_back(p);
        // Accepts the first position and refuses the second, the only call at which the list holds
        // two entries. A third entry would mean that the batch went on after a refusal.
        return asked.size() != 2;
    };
    EXPECT_FALSE(layer->insertCubes(three, 3));
    EXPECT_EQ(2u, asked.size()) << "stops at the first refusal";
    asked.clear();
    EXPECT_FALSE(layer->digCubes(digs, 3)) << "a batch dig asks the filter too";
    EXPECT_EQ(2u, asked.size());
    EXPECT_TRUE(layer->getCube(170, 63, 170)->present()) << "a refused batch changes nothing";
    EXPECT_TRUE(sent().empty());

    layer->OnOptCube = [](pos_t<int>) { return true; };
    EXPECT_TRUE(layer->digCubes(digs, 3));
    EXPECT_FALSE(layer->getCube(172, 63, 170)->present());
    EXPECT_TRUE(sent().empty()) << "batch digs are local only";
    EXPECT_TRUE(sound.digs.empty());
}

// Walks one column through the height limits. A dig at height 2 returns true but sends nothing and
// gives a tip; height 159 is refused for digging and placing alike; the heights between them go
// through. The flag chooses the message, 13 or 18 for a dig and 12 or 35 for a placement, and a
// dig with the flag off is also silent. The cases share a column and run in order, so the
// placement at 158 follows the dig there.
TEST_F(Edits, HeightLimitsTipsSoundsAndMessages)
{
    struct Case {
        bool dig;
        int y;
        bool flag;
        bool result;
        int id; // message sent, 0 none
        const wchar_t* tip;
    } cases[] = {
        {true, 2, true, true, 0, L"最底下一块了，不能挖了!!!"},
        {true, 3, true, true, 13, nullptr},
        {true, 4, false, true, 18, nullptr},
        {true, 158, true, true, 13, nullptr},
        {true, 159, true, false, 0, L"不能再挖了，已经到顶了!!"},
        {false, 158, true, true, 12, nullptr},
        {false, 157, false, true, 35, nullptr},
        {false, 159, true, false, 0, L"不能再垒了，已经到顶了!!"},
    };
    for (const Case& c : cases) {
        tips.clear();
        sound.digs.clear();
        const ins_cube r = placement(165, c.y, 166, 1, 2, 0x13);
        const bool got = c.dig ? layer->digCube({165, c.y, 166}, c.flag) : layer->insertCube(&r, true, c.flag);
        SCOPED_TRACE(std::string(c.dig ? "dig " : "place ") + std::to_string(c.y));
        EXPECT_EQ(c.result, got);
        std::vector<Sent> s = sent();
        if (c.id) {
            ASSERT_EQ(1u, s.size());
            EXPECT_EQ(c.id, s[0].id);
            EXPECT_EQ(c.y, s[0].fields.value("y", -1));
            if (!c.dig) {
                EXPECT_EQ(1, s[0].fields.value("flag1", -1)) << "stone casts a shadow";
                EXPECT_EQ(1, s[0].fields.value("flag2", -1)) << "and is opaque";
                EXPECT_EQ(2, s[0].fields.value("direction", -1));
                EXPECT_EQ(0x13, s[0].fields.value("data", -1));
                EXPECT_TRUE(layer->getCube(165, c.y, 166)->present());
            } else {
                EXPECT_FALSE(layer->getCube(165, c.y, 166)->present());
            }
        } else {
            EXPECT_TRUE(s.empty());
        }
        if (c.tip) {
            ASSERT_EQ(1u, tips.size());
            EXPECT_EQ(std::wstring(c.tip), tips[0]);
        } else {
            EXPECT_TRUE(tips.empty());
        }
        // The dig stopped at height 2 still makes a sound call, with -1; a dig that goes through
        // with the flag on gives 0.
        if (c.dig && c.y == 2)
            EXPECT_EQ(std::vector<int>{-1}, sound.digs);
        if (c.dig && c.result && c.y > 2)
            EXPECT_EQ(c.flag ? std::vector<int>{0} : std::vector<int>{}, sound.digs);
    }
    EXPECT_FALSE(layer->getCube(165, 159, 166)->present()) << "nothing placed over the top";
}

// Two distances are at work. Redrawing a single cube at once needs it within 12 cubes of the
// camera, height included, while the priority of its chunk looks at the horizontal distance alone:
// 2 up to 12 cubes, 4 from 13 on.
TEST_F(Edits, NearCubesRedrawAtOnceAndChunksStageByDistance)
{
    // Camera cube (168, 65, 168).
    layer->digCube({168, 53, 168}, false); // 12 below: near
    EXPECT_EQ(1u, render.updated.size());
    ASSERT_FALSE(render.staged.empty());
    EXPECT_EQ(2, render.staged[0].priority);
    render.reset();
    layer->digCube({168, 52, 168}, false); // 13 below, horizontally 0
    EXPECT_TRUE(render.updated.empty());
    ASSERT_FALSE(render.staged.empty());
    // At height 52 the cube is 65 - 52 = 13 below the camera, too far for its own redraw, yet its
    // chunk keeps priority 2 because the horizontal distance is 0.
    EXPECT_EQ(2, render.staged[0].priority);
    render.reset();
    layer->digCube({156, 63, 168}, false); // 12 away horizontally
    EXPECT_EQ(2, render.staged.at(0).priority);
    render.reset();
    layer->digCube({155, 63, 168}, false); // 13 away
    EXPECT_TRUE(render.updated.empty());
    EXPECT_EQ(4, render.staged.at(0).priority);
    EXPECT_EQ(1, render.cleared);

    // A cube on a chunk border changes both chunks; each is staged once.
    render.reset();
    // x = 160 is 10 * 16, the first column of chunk 10, so its western neighbour at 159 belongs to
    // chunk 9.
    layer->digCube({160, 63, 168}, false);
    std::vector<pos_t<short>> staged;
    for (auto& s : render.staged)
        staged.push_back(s.p);
    EXPECT_TRUE(has(staged, {10, 0, 10}));
    EXPECT_TRUE(has(staged, {9, 0, 10}));
    // Sorting brings equal positions next to each other, which is what adjacent_find needs to
    // notice a chunk staged twice.
    std::sort(staged.begin(), staged.end(), ChunkPosLess());
    EXPECT_TRUE(std::adjacent_find(staged.begin(), staged.end()) == staged.end());
}

// With threadedRender off, echoes are queued in delayedOps instead of being applied. The pass
// after 5000 ms applies those whose chunk is loaded, inside the request window or not, and empties
// the queue, the echo for the chunk that is not loaded included.
TEST_F(Edits, EchoesWhileLoadingWaitForTheFiveSecondPassAndKeepTheirDirection)
{
    engine.block.threadedRender = false;
    load(30, 30); // loaded, far outside the request window
    const ins_cube echo = placement(30 * 16 + 3, 70, 30 * 16 + 4, 1, 3, 2);
    layer->vice().onNetCubeInserted(echo);
    layer->vice().onNetCubeInserted(placement(160, 70, 160, 1, 2));   // window's own chunk
    layer->vice().onNetCubeInserted(placement(50 * 16, 70, 50 * 16)); // not loaded
    layer->vice().onNetCubeRemoved({165, 63, 165});
    ASSERT_EQ(4u, layer->vice().delayedOps().size());
    EXPECT_EQ(3, layer->vice().delayedOps()[0].direction) << "the direction survives the wait";
    EXPECT_FALSE(layer->getCube(echo.x, 70, echo.z)->present());

    run(5000);
    EXPECT_TRUE(layer->vice().delayedOps().empty());
    EXPECT_TRUE(layer->getCube(echo.x, 70, echo.z)->present()) << "applied: its chunk is loaded";
    EXPECT_EQ(3, layer->getCube(echo.x, 70, echo.z)->direction());
    EXPECT_EQ(2, layer->getCube(160, 70, 160)->direction());
    EXPECT_FALSE(layer->getCube(165, 63, 165)->present());
}

// The window is half open in both directions: columns x to x + width - 1 and rows z to z + depth -
// 1 belong to it, and the positions just outside do not.
TEST_F(Edits, TheRequestWindowIncludesItsFirstColumnAndRow)
{
    MapInfo w;
    layer->map()->getRequestArea(&w);
    ASSERT_GT(w.width, 0);
    Vice& v = layer->vice();
    EXPECT_TRUE(v.inRequestArea({short(w.x), 0, short(w.z)}));
    EXPECT_TRUE(v.inRequestArea({short(w.x + w.width - 1), 0, short(w.z + w.depth - 1)}));
    EXPECT_FALSE(v.inRequestArea({short(w.x - 1), 0, short(w.z)}));
    EXPECT_FALSE(v.inRequestArea({short(w.x), 0, short(w.z + w.depth)}));
}

// With threadedRender on, the two kinds of echo take different ways. A removal waits in
// removalEchoes for a pass that comes within 200 ms, while an insertion changes the cube during
// the call. In both cases a near cube is redrawn straight away and the rebuild of its chunk is put
// off.
TEST_F(Edits, ServerEchoesWithTheMapReadyAreAppliedAndTheirChunksDeferred)
{
    engine.block.threadedRender = true;
    layer->vice().onNetCubeRemoved({165, 63, 165});
    EXPECT_TRUE(layer->getCube(165, 63, 165)->present());
    run(200);
    EXPECT_FALSE(layer->getCube(165, 63, 165)->present()) << "applied within 200 ms";
    EXPECT_EQ(1u, render.updated.size()) << "a near cube is redrawn at once";
    EXPECT_TRUE(render.staged.empty()) << "its chunk waits";

    layer->vice().onNetCubeInserted(placement(166, 64, 166, 1, 1));
    EXPECT_TRUE(layer->getCube(166, 64, 166)->present());
    EXPECT_EQ(1u, render.refreshed.size());
    EXPECT_TRUE(render.staged.empty());
    run(1500, 100);
    ASSERT_FALSE(render.staged.empty()) << "the camera's chunk is rebuilt a second later";
    EXPECT_TRUE(has(std::vector<pos_t<short>>{render.staged[0].p}, {10, 0, 10}));

    // The real round trip: the peer echoes the client's own dig.
    render.reset();
    EXPECT_TRUE(layer->digCube({167, 63, 167}, true));
    ASSERT_TRUE(
        peer.waitFor([](const nlohmann::json& e) { return e.value("what", "") == "dig echo"; }).has_value());
    // Each step of this wait updates the network client and not the timers, so the pass that would
    // drain removalEchoes does not run and the arrived echo can be seen in the queue.
    ASSERT_TRUE(
        nettest::pumpUntil([&] { return !layer->vice().removalEchoes().empty(); }, [&] { client.update(); }));
}

TEST_F(Edits, ALoneFarRemovalEchoIsRedrawnWithoutWaitingForMoreEchoes)
{
    engine.block.threadedRender = true;
    // 18 cubes from the camera cube (168, 65, 168), in the next chunk east.
    layer->vice().onNetCubeRemoved({186, 63, 168});
    run(200);
    EXPECT_FALSE(layer->getCube(186, 63, 168)->present()) << "applied within 200 ms";
    EXPECT_TRUE(render.updated.empty()) << "too far for a cube-level redraw";
    // Cube 186 lies in chunk 11, since 186 / 16 = 11, and the camera in chunk 10. At a distance of
    // one chunk the rebuild is delayed by 1000 ms, well inside these 3000.
    run(3000, 100); // no other echo arrives; the chunk one away is due a second later
    std::vector<pos_t<short>> staged;
    for (const auto& s : render.staged)
        staged.push_back(s.p);
    EXPECT_TRUE(has(staged, {11, 0, 10}));
}

TEST_F(Edits, ACubeChangeFromTheServerKeepsTheOtherBitsOfTheCube)
{
    oCube* c = cubeAt(161, 40, 162);
    c->setFlag(oCube::Opaque, true);
    // The starting data is 0x0F05. The server's 0x3A replaces just the low four bits with 0xA,
    // which gives 0x0F0A, so the light in the high byte survives.
    c->setData(std::uint16_t(0x0F00 | 0x5));
    modif_cube m;
    m.x = 161;
    m.y = 40;
    m.z = 162;
    // Both values are wider than their place in the cube: the type keeps 16 bits, so 0x10007
    // becomes 7, and the direction keeps three, so 9 becomes 1.
    m.type = 0x10007;
    m.direction = 9;
    m.data = 0x3A;
    layer->onCubeChanged(&m);
    EXPECT_EQ(7, c->type());
    EXPECT_EQ(1, c->direction());
    EXPECT_TRUE(c->present());
    EXPECT_EQ(0x0F0A, c->data());
    ASSERT_EQ(1u, render.rendered.size());
    EXPECT_TRUE(render.rendered[0] == (pos_t<short>{10, 0, 10}));

    m.x = 50 * 16; // no chunk there: ignored
    layer->onCubeChanged(&m);
    EXPECT_EQ(1u, render.rendered.size());

    layer->modifyCube({161, 41, 162}, 9, 2, 1);
    std::vector<Sent> s = sent();
    // The one message is that of modifyCube, which changes the cube here and also reports it. The
    // changes that came in through onCubeChanged are not sent back.
    ASSERT_EQ(1u, s.size());
    EXPECT_EQ(23, s[0].id);
    EXPECT_EQ(9, layer->getCube(161, 41, 162)->type());
}

// Positions that lie in no chunk, picked where plain division would land in a
// loaded one: -15..-1 and heights below 0 truncate to chunk 0 or to the
// camera's column, and x / 16 past 32767 wraps to column 0 as a short.
const pos_t<int> kOutsideTheWorld[] = {
    {-1, 70, 5},      {5, 70, -15},    {-15, -1, -15},          {165, -1, 165},
    {165, -159, 165}, {165, 160, 165}, {165, 100000, 165},      {16 * Map::GridSide, 70, 5},
    {INT_MIN, 70, 5}, {5, INT_MIN, 5}, {65536 * 16 + 5, 70, 5}, {5, 70, 65536 * 16 + 5},
};

TEST_F(Edits, CubeChangesOutsideTheWorldAreDroppedAndTheSharedCubeStaysUnwritten)
{
    // Chunk (0, 0) has to be loaded for the test to mean anything: -1 / 16 is 0 in C++, and (65536
    // * 16 + 5) / 16 = 65536 becomes 0 as a short, so a careless conversion would write into this
    // very chunk.
    load(0, 0);
    const std::vector<char> column0 = bytesOf(0, 0), camera = bytesOf(10, 10);
    // Where no chunk is loaded, getCube answers with one shared record that reads as present with
    // type 0. A write to it would show up at every such position, so its fields are checked after
    // each attempt.
    const oCube* shared = layer->getCube(50 * 16, 70, 50 * 16); // no chunk there
    for (const pos_t<int>& p : kOutsideTheWorld) {
        SCOPED_TRACE(std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z));
        modif_cube m;
        m.x = p.x;
        m.y = p.y;
        m.z = p.z;
        m.type = 9;
        m.direction = 3;
        m.data = 5;
        layer->onCubeChanged(&m);
        layer->modifyCube(p, 9, 3, 5);
        EXPECT_TRUE(shared->present());
        EXPECT_EQ(0, shared->type());
        EXPECT_EQ(0, shared->direction());
        EXPECT_EQ(0, shared->subId());
    }
    EXPECT_EQ(shared, layer->getCube(-1, 70, 5)) << "the same shared record answers outside the world";
    EXPECT_TRUE(column0 == bytesOf(0, 0)) << "no cube of a loaded chunk changed";
    EXPECT_TRUE(camera == bytesOf(10, 10));
    EXPECT_TRUE(render.rendered.empty()) << "nothing to redraw";
    EXPECT_TRUE(sent().empty()) << "a change outside the world is not sent either";

    // The edges of the world still take changes.
    layer->modifyCube({0, 0, 0}, 9, 3, 5);
    layer->modifyCube({15, 159, 15}, 9, 3, 5);
    EXPECT_EQ(9, layer->getCube(0, 0, 0)->type());
    EXPECT_EQ(9, layer->getCube(15, 159, 15)->type());
    EXPECT_EQ(2u, sent().size());
}

// Sends the same kinds of bad position through the real client. The last one, 1048581, is 65536 *
// 16 + 5, whose chunk number wraps to 0 as a short.
TEST_F(Edits, ServerCubeChangesOutsideTheWorldChangeNothingOverTheWire)
{
    load(0, 0);
    const std::vector<char> column0 = bytesOf(0, 0);
    for (const char* line : {"cube set -1 70 5 9", "cube set 5 70 -15 9", "cube set 165 -1 165 9",
                             "cube set 5 -159 5 9", "cube set 165 160 165 9", "cube set 1048581 70 5 9"})
        peer.command(line);
    peer.command("cube set 161 40 162 7"); // in a loaded chunk, and the last to arrive
    // The valid change serves as a marker: it was sent last, so once its type is visible the bad
    // ones have been handled too, and the checks below do not run too early.
    ASSERT_TRUE(nettest::pumpUntil([&] { return layer->getCube(161, 40, 162)->type() == 7; },
                                   [&] { client.update(); }, nettest::kWaitMs));
    const oCube* shared = layer->getCube(50 * 16, 70, 50 * 16);
    EXPECT_TRUE(shared->present());
    EXPECT_EQ(0, shared->type());
    EXPECT_TRUE(column0 == bytesOf(0, 0));
    ASSERT_EQ(1u, render.rendered.size()) << "only the change inside the world is redrawn";
    EXPECT_TRUE(render.rendered[0] == (pos_t<short>{10, 0, 10}));
}

namespace {

// A chunk that tells when a thread starts waiting for its lock.
class WatchedChunk : public Chunk {
public:
    // Set by the writing thread and polled by the test's thread, hence atomic.
    std::atomic<bool> lockWanted{false};
    void lock() override
    {
        // Raised before the call that may block. Set after it, the flag would show up only once
        // the lock was obtained, and the test could not tell a waiting thread from one that never
        // asked.
        lockWanted = true;
        Chunk::lock();
    }
};

} // namespace

TEST_F(Edits, ACubeChangeIsWrittenUnderTheChunksLock)
{
    auto* c = new WatchedChunk();
    // Column 13 lies just outside the chunks 8 to 12 of the set-up, so the watched chunk takes a
    // free place.
    c->setPos({13, 0, 10});
    map()->storeChunk(c);
    c->lock(); // as the render thread holds it while it lights or meshes the chunk
    // The test's own lock call has just raised the flag, so it is cleared here, before the writer
    // starts; otherwise the wait below would end at once.
    c->lockWanted = false;
    modif_cube m;
    m.x = 13 * 16 + 2;
    m.y = 40;
    m.z = 10 * 16 + 3;
    m.type = 6;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        layer->onCubeChanged(&m);
        done = true;
    });
    // Also ends when the writer is done, so a change written without the lock fails in the next
    // check instead of running into the time limit.
    EXPECT_TRUE(nettest::pumpUntil([&] { return c->lockWanted.load() || done.load(); }, {}, nettest::kWaitMs));
    EXPECT_TRUE(c->lockWanted.load()) << "the change waits for the lock";
    EXPECT_EQ(0, c->getCube(2, 40, 3)->type()) << "nothing is written while another holds the lock";
    // Has to come before the join, since the writer is blocked on this lock and would never
    // finish.
    c->unlock();
    writer.join();
    EXPECT_EQ(6, c->getCube(2, 40, 3)->type());
}

// Follows the feed through a first load, a leap and a tick with a time budget. endLoad marks a
// place in the queue: the load ends once the chunks pushed before it are built, and those pushed
// later are built as well without holding the end back.
TEST_F(Edits, TheChunkFeedBuildsEveryColumnReportsProgressAndEndsWhereTheLoadEnded)
{
    std::vector<double> progress;
    engine.block.progress = [&](double p) { progress.push_back(p); };
    engine.block.threadedRender = false;
    std::size_t builtAtEnd = 0;
    layer->onFirstLoadDone = [&] {
        ++firstLoads;
        builtAtEnd = render.rendered.size();
    };
    ChunkFeed& f = layer->feed();
    f.loadBudgetMs = 0; // one chunk per tick
    f.setExpected(36);
    for (short i = 0; i < 9; ++i)
        f.push({0, 0, i}); // x = 0 is a real column
    f.endLoad();
    for (short i = 0; i < 5; ++i)
        f.push({1, 0, i}); // handed after the load's end
    run(90);
    EXPECT_EQ(9u, render.rendered.size());
    ASSERT_EQ(9u, progress.size());
    // Nine chunks of the 36 expected: 9 * 100 / 36 = 25 percent.
    EXPECT_EQ(25.0, progress.back());
    EXPECT_EQ(0, firstLoads);
    run(400);
    EXPECT_EQ(1, firstLoads);
    // The end is reported through a delayed call, an update or two after it
    // is reached; the feed goes on meanwhile.
    EXPECT_LE(9u, builtAtEnd) << "the load ends after its own chunks";
    EXPECT_GT(14u, builtAtEnd) << "and does not wait for those handed later";
    EXPECT_EQ(14u, render.rendered.size());

    // A leap: the 5 x 5 chunks around the target are forced, and its load ends in onLeapDone.
    layer->leapToPos(16000, 3200);
    MapInfo w;
    layer->map()->getRequestArea(&w);
    // A chunk is 1600 units wide, so the target lies in chunk (10, 2), and two chunks to each side
    // give a 5 x 5 window from (8, 0).
    EXPECT_EQ(8, w.x);
    EXPECT_EQ(0, w.z);
    EXPECT_EQ(5, w.width);
    EXPECT_EQ(5, w.depth);
    EXPECT_EQ(0, f.built());
    f.endLoad();
    run(200);
    EXPECT_EQ(1, leaps);
    EXPECT_EQ(1, firstLoads);
    EXPECT_FALSE(layer->leaping());

    // With a time budget, a tick renders chunks until the budget is spent.
    std::int64_t steady = 0;
    // A clock that moves on 15 ms at every reading, so the work that fits into the budget does not
    // depend on the speed of the machine.
    f.steadyMs = [&] { return steady += 15; };
    f.loadBudgetMs = 40;
    render.reset();
    for (short i = 0; i < 5; ++i)
        f.push({3, 0, i});
    run(50, 50); // one tick
    EXPECT_EQ(3u, render.rendered.size()) << "15, 30, 45 ms: the third passes the budget";
    run(50, 50);
    EXPECT_EQ(5u, render.rendered.size());
}

// A chunk has one pending entry, with a delay set by its distance from the camera chunk.
// Scheduling it again keeps the entry if it is still ahead and has less time left than the new
// delay; otherwise the new deadline replaces it. Repeated edits therefore cannot push a rebuild
// back for ever.
TEST(ChunkRenderTick, AnEarlierDeadlineStillAheadWins)
{
    ChunkRenderTick t;
    std::uint64_t now = 0;
    pos_t<short> camera{10, 0, 10};
    t.nowMs = [&] { return now; };
    t.isLoaded = [](pos_t<short>) { return true; };
    t.isInKeepRange = [](pos_t<short>) { return true; };
    t.cameraChunk = [&] { return camera; };
    const pos_t<short> p{12, 0, 10};
    t.schedule(p, 4); // 2 chunks away: due at 2000
    now = 500;
    camera = {11, 0, 10};
    t.schedule(p, 4); // 1 away: 1500 left is not below 1000, replaced: due at 1500
    EXPECT_EQ(1500u, t.entries().begin()->second.scheduledMs + t.entries().begin()->second.delayMs);
    now = 1000;
    camera = {10, 0, 10};
    t.schedule(p, 4); // 500 left is below 2000: stays
    EXPECT_EQ(1500u, t.entries().begin()->second.scheduledMs + t.entries().begin()->second.delayMs);
    now = 1600;
    t.schedule(p, 2); // due already: replaced
    EXPECT_EQ(1600u + 2000u, t.entries().begin()->second.scheduledMs + t.entries().begin()->second.delayMs);
    camera = {40, 0, 40};
    t.schedule({41, 0, 40}, 4);
    EXPECT_EQ(1000u, t.entries().at(ChunkRenderTick::key({41, 0, 40})).delayMs);
    t.schedule({40, 0, 43}, 4);
    // The delay does not grow evenly with distance: 1000 ms at one chunk, 2000 at two, but 5000 at
    // three.
    EXPECT_EQ(5000u, t.entries().at(ChunkRenderTick::key({40, 0, 43})).delayMs);
}

TEST_F(Edits, BoxesLightAndCracks)
{
    render.hasBox = true;
    render.boxCorner = {10, 0, 20};
    render.boxSize = {0.3f, 1, 0.5f};
    cubeAt(161, 40, 162)->setDirection(1);
    float a[3], b[3];
    // World units are 100 to a cube, so this point lies in cube (161, 40, 162), whose direction
    // was just set.
    ASSERT_TRUE(layer->getCubeBox({16150, 4050, 16250}, a, b));
    // Direction 1 is a half turn: the corner is mirrored in x and z and the size stays. In x that
    // is 100 - 10 - 30 = 60, in z 100 - 20 - 50 = 30.
    EXPECT_FLOAT_EQ(60, a[0]);
    EXPECT_FLOAT_EQ(30, a[2]);
    EXPECT_FLOAT_EQ(0.3f, b[0]);
    cubeAt(161, 40, 162)->setDirection(2);
    ASSERT_TRUE(layer->getCubeBox({16150, 4050, 16250}, a, b));
    // Direction 2 is a quarter turn: the old z corner 20 becomes x, the mirrored old x, 100 - 10 -
    // 30 = 60, becomes z, and the two horizontal sizes change places.
    EXPECT_FLOAT_EQ(20, a[0]);
    EXPECT_FLOAT_EQ(60, a[2]);
    EXPECT_FLOAT_EQ(0.5f, b[0]);
    EXPECT_FLOAT_EQ(0.3f, b[2]);
    render.hasBox = false;
    EXPECT_FALSE(layer->getCubeBox({16150, 4050, 16250}, a, b));

    layer->visibility = 4;
    camX = camZ = 800; // camera chunk (0, 0): the square is clamped at 0
    layer->setLight(40, false, 255, 255, 255);
    EXPECT_EQ(40, layer->getLight());
    // The square reaches visibility + 1 = 5 chunks from the camera. Cut off at 0, it covers 0 to 5
    // in both directions, 6 * 6 = 36 chunks.
    EXPECT_EQ(36u, render.rendered.size());
    EXPECT_TRUE(has(render.rendered, {0, 0, 0}));
    EXPECT_TRUE(has(render.rendered, {5, 0, 5}));
}

TEST_F(Edits, ClearingTheMapWaitsForThePausedRendererAndRunsOnce)
{
    engine.block.threadedRender = true;
    // This edit and the echo after it leave work pending, so that the empty queues at the end show
    // that the clear dropped it.
    layer->digCube({165, 63, 165}, false);
    layer->vice().onNetCubeRemoved({166, 63, 166});
    int done = 0;
    layer->clearMap([&] { ++done; });
    EXPECT_TRUE(layer->updater()->stopped) << "the updater waits for the renderer";
    // Until the renderer reports that it has paused, the chunks must stay in the map, since it may
    // still be reading them.
    EXPECT_NE(nullptr, layer->map()->getChunk(10, 0, 10));
    ASSERT_TRUE(render.onPaused);
    render.onPaused(); // the paused renderer's post
    // A repeated report must do nothing: a second clear would call the callback again and throw
    // away whatever had been loaded since.
    render.onPaused(); // and its repeats
    EXPECT_EQ(1, done);
    EXPECT_EQ(nullptr, layer->map()->getChunk(10, 0, 10));
    EXPECT_FALSE(layer->updater()->stopped);
    EXPECT_TRUE(layer->vice().removalEchoes().empty());
    EXPECT_TRUE(layer->vice().renderTick().entries().empty());
}

// The server places the player again and again (the local player's place):
// every placement re-centres the map, there is still one pass timer and it
// keeps its pace though placements come more often than it runs, and the
// square left behind is let go, chunks that land there late included.
TEST_F(Placed, PlacementsAgainAndAgainKeepOnePassThatLetsGoOfTheSquareLeftBehind)
{
    engine.block.threadedRender = true; // stored chunks are lit by the (recording) renderer
    loadAround(10, 10, 5);
    layer->FirstLeapToPos({int(camX), int(camY), int(camZ)}, 1);
    // Counted after the first placement, so the pass timer is already in it and any later growth
    // comes from a repeated placement.
    const std::size_t timersPlaced = timers.timerCount();
    for (int i = 0; i < 2000 && firstLoads == 0; ++i)
        run(10);
    ASSERT_EQ(1, firstLoads) << "the first load never ended";

    camX = 40 * 1600 + 800; // 30 chunks further
    loadAround(40, 10, 5);
    for (int i = 0; i < 4; ++i) {
        layer->FirstLeapToPos({int(camX), int(camY), int(camZ)}, 1);
        EXPECT_EQ(timersPlaced, timers.timerCount()) << "placement " << i << " added a timer";
        // Shorter than the interval of the pass. If each placement started the timer anew, the
        // pass would never come round during these four seconds.
        run(1000);
        if (i == 1)
            load(10, 10); // asked for at the earlier place, it lands late
    }
    EXPECT_TRUE(has(render.rendered, {40, 0, 10})) << "the pass never ran at the new place";
    EXPECT_EQ(1, firstLoads);
    // Both squares reach 5 chunks from their centre: 5 to 15 around the old place, 35 to 45 around
    // the new one. The old one includes chunk (10, 10), loaded again after the second placement,
    // so the pass has to drop late arrivals as well.
    for (int x = 5; x <= 15; ++x)
        for (int z = 5; z <= 15; ++z)
            EXPECT_EQ(nullptr, layer->map()->getChunk(x, 0, z)) << x << "," << z << " is kept";
    for (int x = 35; x <= 45; ++x)
        for (int z = 5; z <= 15; ++z)
            EXPECT_NE(nullptr, layer->map()->getChunk(x, 0, z)) << x << "," << z << " is let go";
}
