// The script host's costs: one node event round trip (host into Lua and back)
// and the first run of our own start scripts ("script/init.lua" and its mods).
#include "base/Platform.h"
#include "script/LuaApi.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "BuildPaths.h"  // paths of this build

namespace {

// A resource root of one start script, kept while it lives.
struct TempScripts {
    std::string root;
    std::string old = platform::resourceRoot();
    explicit TempScripts(const std::string& initLua)
    {
        char dir[] = "/tmp/script_bench.XXXXXX";
        root = std::string(::mkdtemp(dir)) + "/";
        ::mkdir((root + "script").c_str(), 0755);
        std::ofstream(root + "script/init.lua") << initLua;
        platform::setResourceRoot(root);
    }
    ~TempScripts()
    {
        std::remove((root + "script/init.lua").c_str());
        ::rmdir((root + "script").c_str());
        ::rmdir(root.c_str());
        platform::setResourceRoot(old);
    }
};

void BM_NodeEventRoundTrip(benchmark::State& state)
{
    TempScripts scripts(R"(
      count = 0
      Node.register_node(300, {
        on_create = function(p, id) count = count + p.x end,
        on_ready_insert = function(p, id, pl) return p.y > pl.y end,
      }))");
    LuaApi api;
    api.init();
    const bool withAnswer = state.range(0) == 1;
    int x = 0;
    for (auto _ : state) {
        ++x;
        bool r = withAnswer ? api.onReadyInsert(300, x, 64, 3, 0, 60, 0) : api.onCreate(300, x, 64, 3);
        benchmark::DoNotOptimize(r);
    }
}
// 0: on_create (no answer); 1: on_ready_insert (two position tables, one answer).
BENCHMARK(BM_NodeEventRoundTrip)->Arg(0)->Arg(1);

void BM_FirstRunOfInitLua(benchmark::State& state)
{
    const std::string old = platform::resourceRoot();
    platform::setResourceRoot(std::string(CUBECLIENT_DEFAULT_RESOURCES) + "/");
    for (auto _ : state) {
        LuaApi api;
        api.init();
        benchmark::DoNotOptimize(api.isTrans(18));
    }
    platform::setResourceRoot(old);
}
BENCHMARK(BM_FirstRunOfInitLua)->Unit(benchmark::kMicrosecond);

} // namespace
