// Per-frame costs of the core services: a timer poll, a cached table load
// against a fresh parse, and a bus send.
#include "core/EngineBlock.h"
#include "core/config/ConfigLoader.h"
#include "core/config/JmlCodec.h"
#include "core/msg/LiteMsg.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/TimerFactory.h"

#include <benchmark/benchmark.h>
#include <boost/property_tree/ptree.hpp>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Measures three services separately, with the setup kept outside each timed loop. The two table
// benchmarks share a generated file and make the same load call; they differ in that the cached
// one puts an engine block into the plug context and loads once beforehand. That block is a local,
// so the context must get its old pointer back before the function returns.
void BM_TimerUpdate(benchmark::State& state)
{
    TimerFactory f;
    std::vector<std::shared_ptr<I_Timer>> timers;
    int runs = 0;
    const int interval = static_cast<int>(state.range(1));
    for (int i = 0; i < state.range(0); ++i) {
        auto t = f.createTimer();
        t->setInterval(interval);
        t->setCallback([&] { ++runs; }, "bench");
        t->start();
        timers.push_back(t);
    }
    for (auto _ : state)
        f.update();
    // Keeps the callbacks' counter in use, so the compiler cannot drop the counting.
    benchmark::DoNotOptimize(runs);
}
// 40 timers, none due (interval 1 h) or all due (interval 0).
BENCHMARK(BM_TimerUpdate)->Args({40, 3600000})->Args({40, 0});

std::string writeTable(int rows)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><prop>";
    for (int i = 0; i < rows; ++i)
        xml += "<item id=\"" + std::to_string(i) + "\" name=\"方块" + std::to_string(i) +
               "\" 介绍=\"一块普通的方块，用来建造。\"/>";
    xml += "</prop>";
    jml::transform(xml);
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/cubeclient-bench-XXXXXX";
    const std::string dir = ::mkdtemp(tmpl);
    const std::string path = dir + "/table.jml";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // its path is returned.
    std::ofstream(path, std::ios::binary) << xml;
    return path;
}

void BM_LoadTableParse(benchmark::State& state)
{
    const std::wstring path = utf8ToWide(writeTable(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(loadConfigFile(path.c_str()));
}
BENCHMARK(BM_LoadTableParse)->Arg(500);

void BM_LoadTableCached(benchmark::State& state)
{
    const std::wstring path = utf8ToWide(writeTable(static_cast<int>(state.range(0))));
    EngineBlock block;
    PlugContext* ctx = Plug::context();
    EngineBlock* saved = ctx ? ctx->engineBlock : nullptr;
    if (ctx)
        ctx->engineBlock = &block;
    // Fills the cache before timing, so the loop does not count the first parse.
    loadConfigFile(path.c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(loadConfigFile(path.c_str()));
    // Without this the context would keep pointing at a block that ends with this function.
    if (ctx)
        ctx->engineBlock = saved;
    // The cache hangs off the local block, and this function frees it once the context no longer
    // leads there.
    delete block.configCache;
}
BENCHMARK(BM_LoadTableCached)->Arg(500);

void BM_LiteMsgSend(benchmark::State& state)
{
    LiteMsg bus;
    int sum = 0;
    const int id = bus.regMsg(
        L"_msg_locPlayerId", [&](boost::any& a) { sum += get<int>(a); }, 0, false, nullptr);
    // Boxed once outside the loop, so building the boost::any is not part of the send cost.
    boost::any payload = 1;
    for (auto _ : state)
        bus.sendMsg(id, payload);
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_LiteMsgSend);

} // namespace
