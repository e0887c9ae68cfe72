// A long walk that the server drives, on the real OpenGL driver: the real
// network client, map layer and renderer against the test peer. Argument 1
// picks how the server moves the player:
//   0: one cube every 250 ms (4 cubes a second) with the position message
//      (133); the camera is put there and the map follows it as it follows a walk;
//   1: the same, each placement taken as the game's goto takes it, a leap of
//      the map (whose forced request asks again for every cell not answered
//      yet, four times a second);
//   2: the local player's place (132) every second, 400 units further each
//      time, taken as the world module takes it: the camera goes there and the
//      map layer places the map around it (a new square each time).
// Every 30 s it prints the live chunks, their extra records, the chunk mesh
// nodes, the repeating timers and the resident size; at the end the largest
// live count against the kept square and the spread of the resident size
// over the last half of the walk. Argument 0 is the walk's length in minutes.
// Run by hand under X (or Xvfb):
//   xvfb-run -a build/bench/benchmarks --benchmark_filter=ServerMovedWalk/10/0
//   xvfb-run -a build/bench/benchmarks --benchmark_filter=ServerMovedWalk/8/2
// A build with the address sanitizer reports at its exit what the walk left
// behind (the leak checker is on by default there):
//   xvfb-run -a build/test/bench/benchmarks --benchmark_filter=ServerMovedWalk/3/0
#include "engine/render/BigSceneNode.h"
#include "support/StreamedWorld.h"
#include "world/Chunk.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The body of message 132 or 133 in hex: player id, 4 unread bytes, the position (three int32).
std::string placeHex(int x, int y, int z)
{
    const std::int32_t v[5] = {1, 0, x, y, z};
    std::string hex;
    char b[3];
    for (std::int32_t w : v)
        for (int i = 0; i < 4; ++i) {
            std::snprintf(b, sizeof b, "%02x", unsigned(std::uint32_t(w) >> (8 * i)) & 0xFFu);
            hex += b;
        }
    return hex;
}

struct Sample {
    double s;
    int live;
    long extras;
    int nodes;
    std::size_t timers;
    double mb;
};

enum Mode { Moves = 0, Leaps = 1, Placements = 2 };

void BM_ServerMovedWalk(benchmark::State& state)
{
    const double minutes = double(state.range(0));
    const Mode mode = Mode(state.range(1));
    const bool leaps = mode == Leaps;
    for (auto _ : state) {
        streamtest::StreamedWorld w;
        // 4 cubes a second for the walk, from chunk 12, and room to spare.
        const int worldChunks = 12 + int(minutes * 60 * 4 / 16) + 24; // 132: 400 units a second, the same
        if (!w.startEngine(irr::video::EDT_OPENGL) || !w.connect(worldChunks, 19250)) {
            state.SkipWithError("no OpenGL window (run under X or Xvfb) or no test peer");
            return;
        }
        if (!w.firstLoad() || !w.settle()) {
            state.SkipWithError("the first load never ended");
            return;
        }
        // From here on the server's placements move the player (the local
        // player's place, 132, goes the fixture's road, as in the world module).
        w.client.onPlayerPosSet = [&w, leaps](pos_t<int> at, int) {
            const irr::core::vector3df p(float(at.x), float(at.y), float(at.z));
            w.cam->setPosition(p);
            w.cam->setTarget(p + irr::core::vector3df(1500, -900, 300));
            w.cam->updateAbsolutePosition();
            if (leaps)
                w.layer->leapToPos(at.x, at.z);
        };

        const int keep = w.layer->updater()->keep();
        const int window = w.layer->updater()->window().width * w.layer->updater()->window().depth;
        const char* how[] = {"moved by 133", "moved by 133, a leap at each placement",
                             "placed by 132 every second"};
        std::printf("server-moved walk of %.0f minutes on OpenGL, %s: kept square %d x %d, request window %d "
                    "chunks\n",
                    minutes, how[mode], keep, keep, window);
        const irr::core::vector3df start = w.cam->getPosition();
        const auto t0 = streamtest::Clock::now();
        const double total = minutes * 60000;
        double nextMove = 0, nextSample = 0;
        int steps = 0;
        std::vector<Sample> samples;
        while (streamtest::msSince(t0) < total) {
            const double now = streamtest::msSince(t0);
            if (now >= nextMove) {
                ++steps;
                if (mode == Placements) {
                    w.peer->command("msg 132 " + placeHex(int(start.X) + steps * 400, int(start.Y), int(start.Z)));
                    nextMove += 1000;
                } else {
                    w.peer->command("msg 133 " + placeHex(int(start.X) + steps * 100, int(start.Y), int(start.Z)));
                    nextMove += 250;
                }
            }
            if (now >= nextSample) {
                const double mb = platform::getResidentMemoryMB().value_or(0);
                samples.push_back({now / 1000, Chunk::liveCount(), Chunk::liveExtras(),
                                   irr::scene::BigSceneNode::liveCount(), w.timers.timerCount(), mb});
                std::printf("  %4.0f s: %4d live chunks, %7ld extras, %4d mesh nodes, %zu timers, %d received, "
                            "%d placed, resident %.0f MB\n",
                            now / 1000, samples.back().live, samples.back().extras, samples.back().nodes,
                            samples.back().timers, w.chunksReceived, w.placements, mb);
                std::fflush(stdout);
                nextSample += 30000;
            }
            w.frame();
        }
        int maxLive = 0;
        long maxExtras = 0;
        std::size_t maxTimers = 0;
        double lateMin = 1e9, lateMax = 0;
        for (const Sample& s : samples) {
            maxLive = std::max(maxLive, s.live);
            maxExtras = std::max(maxExtras, s.extras);
            maxTimers = std::max(maxTimers, s.timers);
            if (s.s >= minutes * 30) {
                lateMin = std::min(lateMin, s.mb);
                lateMax = std::max(lateMax, s.mb);
            }
        }
        const double spread = lateMin > 0 ? (lateMax - lateMin) / lateMin * 100 : 0;
        std::printf("%d %s, %d chunks received: at most %d live chunks (request window %d), at most %ld "
                    "extras, at most %zu timers; resident over the last half %.0f .. %.0f MB (%.1f %%)\n",
                    steps, mode == Placements ? "placements" : "cubes walked", w.chunksReceived, maxLive, window,
                    maxExtras, maxTimers, lateMin, lateMax, spread);
        state.counters["chunks_received"] = w.chunksReceived;
        state.counters["max_live_chunks"] = maxLive;
        state.counters["max_extras"] = double(maxExtras);
        state.counters["max_timers"] = double(maxTimers);
        state.counters["late_rss_min_mb"] = lateMin;
        state.counters["late_rss_max_mb"] = lateMax;
        state.counters["late_rss_spread_pct"] = spread;
    }
}
BENCHMARK(BM_ServerMovedWalk)
    ->Args({10, 0})
    ->Args({3, 0})
    ->Args({10, 1})
    ->Args({3, 1})
    ->Args({8, 2})
    ->Args({3, 2})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
