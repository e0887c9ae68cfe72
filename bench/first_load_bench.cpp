// The main thread's longest frame while the world loads and while the server
// sends chunk records that are rejected: the real network client, map layer
// and renderer against the test peer on the null driver, a frame at a time as
// the game draws them. Argument 0 runs without the main thread's time budgets
// (the network pump's and the map's store: every queued frame and every
// arrived chunk at once, as before the budgets), 1 with them. Run by hand,
// with the CPU shared to see a loaded machine, e.g. one core for the
// benchmark and a busy loop beside it:
//   taskset -c 0 sh -c 'while :; do :; done' &
//   taskset -c 0 build/bench/benchmarks --benchmark_filter=FirstLoad
#include "net/TcpLayer.h"
#include "support/StreamedWorld.h"
#include "world/Map.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

namespace {

double longest(const std::vector<streamtest::FrameMs>& frames)
{
    double ms = 0;
    for (const streamtest::FrameMs& f : frames)
        ms = std::max(ms, f.total);
    return ms;
}

void BM_FirstLoadLongestFrame(benchmark::State& state)
{
    const bool budgets = state.range(0) != 0;
    for (auto _ : state) {
        streamtest::StreamedWorld w;
        if (!w.startEngine(irr::video::EDT_NULL) || !w.connect()) {
            state.SkipWithError("no engine or no test peer");
            return;
        }
        if (!budgets) {
            if (auto* layer = dynamic_cast<TcpLayer*>(w.client.transport()))
                layer->setFrameBudgetMs(1000000);
            if (auto* map = dynamic_cast<Map*>(w.layer->map()))
                map->setStoreBudgetMs(1000000);
        }
        w.frameMs.clear();
        if (!w.firstLoad()) {
            state.SkipWithError("the first load never ended");
            return;
        }
        const streamtest::WalkFigures load = streamtest::distribution(w.frameMs);
        w.settle();

        // Records that cannot be used: a cut zlib stream, a stream of another
        // format's record, an empty one; each a few times over.
        w.frameMs.clear();
        const std::string cut = "789c" + std::string(2000, 'a');
        for (int i = 0; i < 30; ++i)
            for (const std::string& hex : {cut, std::string("789c0300000000"), std::string()})
                w.peer->command("msg 129 " + hex);
        w.walk(3000, 0);
        const double rejected = longest(w.frameMs);

        load.print(budgets ? "first load with the budgets" : "first load without the budgets");
        std::printf("  rejected records: the longest frame %.1f ms\n", rejected);
        state.counters["load_frames"] = double(load.frames);
        state.counters["load_longest_ms"] = load.max;
        state.counters["load_p99_ms"] = load.p99;
        state.counters["rejected_longest_ms"] = rejected;
    }
}
BENCHMARK(BM_FirstLoadLongestFrame)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
