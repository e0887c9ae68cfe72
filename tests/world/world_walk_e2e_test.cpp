// A long walk through the streamed world on the null driver: the real network
// client, map layer and renderer against the test peer. The camera walks 50
// chunks in a line; the chunks it leaves behind are unloaded, so the count of
// live chunks stays within the map's request square and the chunks released
// waiting for the render thread, however far it walks, the mesh nodes and
// extra records of the unloaded chunks go with them, walking back asks the
// server for the chunks again, and nothing is left behind when the world goes
// (in a build with the address sanitizer the walk runs again with the leak
// checker on).
#include "engine/render/BigSceneNode.h"
#include "support/ChildRun.h"
#include "net/PeerProcess.h"
#include "support/StreamedWorld.h"
#include "world/Chunk.h"
#include "world/Map.h"
#include "platform/App.h"
#include "base/Platform.h"
#include "core/util/high_resolution_timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

using namespace streamtest;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kLeakChecker = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kLeakChecker = true;
#else
constexpr bool kLeakChecker = false;
#endif
#else
constexpr bool kLeakChecker = false;
#endif

} // namespace

TEST(WorldWalkE2e, ChunksLeftBehindAreUnloadedSoTheLiveCountStaysBounded)
{
    if (kLeakChecker && !testsupport::inChildTest()) {
        // The suite runs with the leak checker off; this walk runs with it on,
        // in a process of its own, which reports at its end what was never freed.
        const testsupport::ChildResult r =
            testsupport::runChildTest({{"ASAN_OPTIONS", "detect_leaks=1"}});
        std::fputs(r.out.c_str(), stdout);
        EXPECT_EQ(0, r.exitCode) << r.err;
        EXPECT_EQ(std::string::npos, r.err.find("LeakSanitizer")) << r.err;
        return;
    }
    StreamedWorld w;
    ASSERT_TRUE(w.startEngine(irr::video::EDT_NULL));
    // 140 chunks along x; the walk starts over chunk (12, 12) and ends over chunk (62, 12).
    ASSERT_TRUE(w.connect(140, 19250));
    ASSERT_TRUE(w.firstLoad()) << "the first load never ended";
    ASSERT_TRUE(w.settle());

    // The square the map asks for: the view range (7) plus 6 on a side. Chunks
    // out of it wait at most for the release step (one per tick).
    const int range = 7;
    const int window = (range + 6) * (range + 6);
    const int startLive = Chunk::liveCount();
    const int startNodes = irr::scene::BigSceneNode::liveCount();
    const long startExtras = Chunk::liveExtras();
    const double startMb = platform::getResidentMemoryMB().value_or(0);
    std::printf("after the first load: %d live chunks, %ld extra records, %d mesh nodes, %.0f MB resident\n",
                startLive, startExtras, startNodes, startMb);

    int maxLive = 0, maxLiveLate = 0, maxNodesLate = 0;
    long maxExtrasLate = 0;
    double quarterMb = 0;
    const int chunks = 50;
    const float speed = 1200.f; // units a second: a brisk run, three quarters of a chunk
    const int startCx = int(w.cam->getPosition().X) / 1600;
    while (int(w.cam->getPosition().X) / 1600 < startCx + chunks) {
        w.walk(1000, speed);
        const int walked = int(w.cam->getPosition().X) / 1600 - startCx;
        const int live = Chunk::liveCount();
        maxLive = std::max(maxLive, live);
        const int nodes = irr::scene::BigSceneNode::liveCount();
        const long extras = Chunk::liveExtras();
        if (walked >= 20) {
            maxLiveLate = std::max(maxLiveLate, live);
            maxNodesLate = std::max(maxNodesLate, nodes);
            maxExtrasLate = std::max(maxExtrasLate, extras);
        }
        if (walked >= 25 && quarterMb == 0)
            quarterMb = platform::getResidentMemoryMB().value_or(0);
        Map* map = dynamic_cast<Map*>(w.layer->map());
        const MapInfo& win = w.layer->updater()->window();
        std::printf("  walked %d chunks: %d live, %ld extras, %d nodes, %d received, link %d, pending %zu busy %d "
                    "window %d,%d %dx%d\n",
                    walked, live, extras, nodes, w.chunksReceived, int(w.client.linkState()), map ? map->pendingCount() : 0,
                    map ? int(map->requestBusy()) : -1, win.x, win.z, win.width, win.depth);
        std::fflush(stdout);
    }
    const double endMb = platform::getResidentMemoryMB().value_or(0);
    std::printf("walked %d chunks: at most %d live chunks (%d after the first 20 chunks), a window of %d; "
                "at most %d mesh nodes and %ld extra records after the first 20 chunks; resident %.0f MB after 25 "
                "chunks, %.0f MB at the end\n",
                chunks, maxLive, maxLiveLate, window, maxNodesLate, maxExtrasLate, quarterMb, endMb);
    // The request window, its unloaded-later margin and what waits for release.
    EXPECT_LE(maxLiveLate, 2 * window) << "chunks behind the walk are kept";
    // Extra records live in their chunks: as many chunks, as many records as
    // the same ground held after the first load (the peer's ground is alike everywhere).
    const long extrasPerChunk = startLive > 0 ? (startExtras + startLive - 1) / startLive : 0;
    EXPECT_LE(maxExtrasLate, 2 * window * extrasPerChunk) << "the extra records of unloaded chunks stay";
    // The shown square stays as large as it was after the first load; the
    // walk meshed hundreds of chunks more, whose nodes would outnumber these
    // many times had they stayed.
    EXPECT_LE(maxNodesLate, 2 * startNodes) << "the meshes of unloaded chunks stay";

    // Back the way it came: the chunks there were unloaded, so they are asked for and received again.
    const int before = w.chunksReceived;
    w.walk(8000, -speed);
    std::printf("walking back 6 chunks asked for %d chunks\n", w.chunksReceived - before);
    EXPECT_GE(w.chunksReceived - before, 3 * (range + 2)) << "the chunks behind were never unloaded";
}

namespace {

// The body of a placement (132, the local player's place, or 133, a place
// set for a player): the player id, 4 unread bytes, the position in units.
std::string placeBody(int x, int y, int z)
{
    const std::int32_t v[5] = {1, 0, x, y, z};
    return testpeer::hex(v, sizeof v);
}

struct Placements {
    const char* name;
    int step;     // units along x from one placement to the next
    int span;     // when not 0: the places alternate between the start and this far along x
    double every; // ms of frames between placements
    int count;
    float walk;  // units a second the player walks between placements (0: stands)
    int squares; // live chunks allowed, in request windows: what is kept, what waits and what is in flight
};

} // namespace

// The server places the player again and again (the local player's place,
// 132): a chunk further each time, a few cubes further while the player walks
// on between placements, or back and forth between two places far apart. Each placement sets the map around the
// new place anew; the square left behind is let go like the one a walk leaves: the live chunks stay within the
// request window and what waits for release, their extra records with them, one rendering pass timer runs however
// many placements came, and once the placements stop the map holds no more than the square around the last place.
class WorldPlacementE2e : public ::testing::TestWithParam<Placements> {};

TEST_P(WorldPlacementE2e, TheSquaresLeftBehindAreLetGo)
{
    const Placements c = GetParam();
    // Chunks an earlier test of this process still holds are not this map's.
    const int elsewhere = Chunk::liveCount();
    const long extrasElsewhere = Chunk::liveExtras();
    const auto live = [&] { return Chunk::liveCount() - elsewhere; };
    const auto extras = [&] { return Chunk::liveExtras() - extrasElsewhere; };
    StreamedWorld w;
    ASSERT_TRUE(w.startEngine(irr::video::EDT_NULL));
    ASSERT_TRUE(w.connect(140, 19250));
    ASSERT_TRUE(w.firstLoad()) << "the first load never ended";
    ASSERT_TRUE(w.settle());

    const int window = (7 + 6) * (7 + 6);
    const int startLive = live();
    const long startExtras = extras();
    const std::size_t startTimers = w.timers.timerCount();
    const irr::core::vector3df start = w.cam->getPosition();
    const int y = int(start.Y), z = int(start.Z);
    int maxLiveLate = 0;
    long maxExtrasLate = 0;
    std::size_t maxTimers = 0;
    for (int i = 1; i <= c.count; ++i) {
        const int x = int(start.X) + (c.span ? (i % 2) * c.span : i * c.step);
        w.peer->command("msg 132 " + placeBody(x, y, z));
        // The placement has been taken once the camera stands there.
        for (auto t0 = Clock::now(); w.placements < i && msSince(t0) < kShortMs;)
            w.frame();
        ASSERT_EQ(i, w.placements) << "placement " << i << " never arrived";
        w.walk(c.every, c.walk);
        maxTimers = std::max(maxTimers, w.timers.timerCount());
        if (i > c.count / 3) {
            maxLiveLate = std::max(maxLiveLate, live());
            maxExtrasLate = std::max(maxExtrasLate, extras());
        }
        if (i % 10 == 0) {
            std::printf("  %d placements: %d live chunks, %ld extras, %zu timers, %zu waiting for release, %d "
                        "received, resident %.0f MB\n",
                        i, live(), extras(), w.timers.timerCount(),
                        w.layer->updater()->releaseQueueSize(), w.chunksReceived,
                        platform::getResidentMemoryMB().value_or(0));
            std::fflush(stdout);
        }
    }
    std::printf("%s: %d placements, %d chunks received: at most %d live chunks (a window of %d), %ld extras, %zu "
                "timers (%zu after the first load)\n",
                c.name, c.count, w.chunksReceived, maxLiveLate, window, maxExtrasLate, maxTimers, startTimers);
    EXPECT_LE(maxLiveLate, c.squares * window) << "the squares of earlier placements are kept";
    const long extrasPerChunk = startLive > 0 ? (startExtras + startLive - 1) / startLive : 0;
    EXPECT_LE(maxExtrasLate, c.squares * window * extrasPerChunk) << "the extra records of earlier squares stay";
    EXPECT_EQ(startTimers, maxTimers) << "a placement leaves a timer behind";

    // Standing at the last place, the chunks of the earlier squares that
    // waited for the render thread go too.
    for (auto t0 = Clock::now(); live() > window && msSince(t0) < kLongMs;)
        w.frame();
    EXPECT_LE(live(), window) << "the map holds more than the square around the last place";
}

INSTANTIATE_TEST_SUITE_P(Placed, WorldPlacementE2e,
                         // Back and forth, the square left behind is still loaded, waiting for
                         // the render thread or on its way when the next placement comes.
                         ::testing::Values(Placements{"ChunkStepsStanding", 1600, 0, 400, 60, 0, 2},
                                           Placements{"ShortStepsWalking", 400, 0, 250, 200, 1200, 2},
                                           Placements{"BackAndForth", 0, 20 * 1600, 800, 24, 0, 3}),
                         [](const ::testing::TestParamInfo<Placements>& i) { return std::string(i.param.name); });

// A walk on a machine short of memory that ends against a wall: the player
// keeps pushing forward and is pushed back, but does not move. No chunk is
// asked for twice, neither on the way (the kept square narrows after the
// warning, and the request window with it) nor while standing, and standing
// keeps the live chunks and the resident size flat (a player may stand like
// that for minutes). What counts is what the server is asked, on the wire:
// a chunk is never asked for again while its request, sent within the answer
// wait, has had no word back; on the walk it is asked for at most once more
// (the edge of the square left behind is let go and asked for again), asks
// made once a request had gone unanswered for the whole wait aside (a machine
// that holds the server up that long).
TEST(WorldWalkE2e, NoChunkIsAskedForTwiceOnAWalkOrWhileStandingAgainstAWall)
{
    StreamedWorld w;
    ASSERT_TRUE(w.startEngine(irr::video::EDT_NULL));
    ASSERT_TRUE(w.connect(140, 19250));
    ASSERT_TRUE(w.firstLoad()) << "the first load never ended";
    ASSERT_TRUE(w.settle());
    Map* map = dynamic_cast<Map*>(w.layer->map());
    ASSERT_NE(nullptr, map);
    // The kept square narrows at the next rendering pass.
    platform::applicationDidReceiveMemoryWarning();
    for (auto t0 = Clock::now(); w.layer->updater()->memoryCut() == 0 && msSince(t0) < kLongMs;)
        w.frame();
    ASSERT_NE(0, w.layer->updater()->memoryCut());
    w.walk(1000, 0); // what the narrower square lets go of goes
    ASSERT_TRUE(w.settle());
    const auto walkStart = Clock::now();

    const float speed = 1200.f;
    w.walk(6000, speed);
    const float wall = w.cam->getPosition().X + 800;
    // Up to the wall. A slow frame may end a timed walk short of it: the walk
    // goes on until the camera stands there, and until the updater has
    // ticked with it there (a move it has not seen yet would move the
    // request window while the player stands).
    w.walk(3000, speed, wall);
    for (auto t0 = Clock::now(); w.cam->getPosition().X < wall - 31 && msSince(t0) < kLongMs;)
        w.walk(100, speed, wall);
    ASSERT_GE(w.cam->getPosition().X, wall - 31) << "the walk never reached the wall";
    const std::int64_t there = util::steadyMillis();
    for (auto t0 = Clock::now(); w.layer->updater()->lastTickMs() <= there && msSince(t0) < kLongMs;)
        w.walk(50, speed, wall);
    ASSERT_GT(w.layer->updater()->lastTickMs(), there) << "the updater never ticked at the wall";
    ASSERT_TRUE(w.settle());
    // Everything asked for on the way has come: standing, nothing is waited for.
    for (auto t0 = Clock::now(); (map->pendingCount() != 0 || w.client.chunkRequestsInFlight() != 0) &&
                                 msSince(t0) < kLongMs;)
        w.frame();
    ASSERT_EQ(0u, map->pendingCount());
    const auto standStart = Clock::now();
    const int requests = w.client.requests, received = w.chunksReceived;
    const int live = Chunk::liveCount();
    const double startMb = platform::getResidentMemoryMB().value_or(0);
    for (int i = 0; i < 4; ++i)
        w.walk(5000, speed, wall);
    const double endMb = platform::getResidentMemoryMB().value_or(0);
    platform::clearMemoryWarning();
    std::printf("standing against a wall for 20 s: %d chunk requests, %d chunks received, live chunks %d -> %d, "
                "resident %.0f -> %.0f MB\n",
                w.client.requests - requests, w.chunksReceived - received, live, Chunk::liveCount(), startMb, endMb);

    const auto wait = std::chrono::milliseconds(NetClient::kChunkAnswerWaitMs);
    int late = 0, askedAgain = 0;
    for (const auto& [cell, sent] : w.client.sentAt) {
        const std::string name = std::to_string(cell.first) + "," + std::to_string(cell.second);
        int again = 0;
        for (std::size_t i = 1; i < sent.size(); ++i) {
            if (sent[i] < walkStart || sent[i] >= standStart)
                continue;
            const bool word = w.client.heardBetween(cell, sent[i - 1], sent[i]);
            const auto after = std::chrono::duration_cast<std::chrono::milliseconds>(sent[i] - sent[i - 1]);
            EXPECT_TRUE(word || after >= wait)
                << "chunk " << name << " asked for again " << after.count() << " ms after its request, with no word back";
            if (!word && after >= wait) {
                ++late;
            } else {
                ++again;
                ++askedAgain;
            }
        }
        if (!sent.empty() && sent.front() >= walkStart && sent.front() < standStart)
            ++again; // first asked for on the walk
        EXPECT_LE(again, 1) << "chunk " << name << " asked for again on the walk";
    }
    std::printf("on the walk: %d chunks asked for again after an answer, %d after their requests went unanswered "
                "for the whole wait\n",
                askedAgain, late);
    EXPECT_EQ(0, w.client.requests - requests) << "chunks asked for while standing";
    EXPECT_LE(Chunk::liveCount(), live) << "chunks pile up while standing";
    EXPECT_LE(endMb, startMb + 64) << "the resident size grows while standing";
}

// Ten minutes of walking back and forth over 40 chunks, run by hand (it is
// not part of the suite: --gtest_also_run_disabled_tests): the live chunks
// stay within the request window and what waits for release, and the
// resident size after the first two minutes stays flat.
TEST(WorldWalkE2e, DISABLED_TenMinutesOfWalkingKeepTheResidentSizeFlat)
{
    StreamedWorld w;
    ASSERT_TRUE(w.startEngine(irr::video::EDT_NULL));
    ASSERT_TRUE(w.connect(140, 19250));
    ASSERT_TRUE(w.firstLoad()) << "the first load never ended";
    ASSERT_TRUE(w.settle());
    const int window = (7 + 6) * (7 + 6);
    const float speed = 1200.f;
    const auto start = Clock::now();
    double settledMb = 0, maxMb = 0;
    int maxLive = 0, leg = 0;
    while (msSince(start) < 10 * 60 * 1000) {
        // 40 chunks one way, then back: 53 s a leg.
        w.walk(53000, leg++ % 2 ? -speed : speed);
        const double mb = platform::getResidentMemoryMB().value_or(0);
        maxLive = std::max(maxLive, Chunk::liveCount());
        if (msSince(start) >= 2 * 60 * 1000) {
            if (settledMb == 0)
                settledMb = mb;
            maxMb = std::max(maxMb, mb);
        }
        std::printf("  %.0f s: %d live chunks, %d received, resident %.0f MB\n", msSince(start) / 1000,
                    Chunk::liveCount(), w.chunksReceived, mb);
        std::fflush(stdout);
    }
    std::printf("ten minutes: at most %d live chunks (a window of %d); resident %.0f MB after two minutes, at most "
                "%.0f MB later\n",
                maxLive, window, settledMb, maxMb);
    EXPECT_LE(maxLive, 2 * window);
    EXPECT_LE(maxMb, settledMb + 64) << "the resident size grows on a long walk";
}
