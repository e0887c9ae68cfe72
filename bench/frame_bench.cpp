// The game frame's own cost on the null driver with nothing to draw: bus
// dispatch, user events 2 and 9, the task queue, one engine frame with user
// event 1. The pacing sleep and the run-loop pump's idle wait are taken out.
#include "core/I_GameMain.h"
#include "core/plug/Plug.h"
#include "app/xClient.h"
#include "engine/gEngine.h"
#include "base/Platform.h"

#include <benchmark/benchmark.h>
#include <irrlicht.h>

#include <cstdlib>
#include <cwchar>
#include <string>
#include "BuildPaths.h"  // paths of this build

namespace {

xClient* startClient()
{
    static xClient* client = [] {
        const char* res = std::getenv("CUBECLIENT_RESOURCES");
        platform::setResourceRoot(std::string(res ? res : CUBECLIENT_DEFAULT_RESOURCES) + "/");
        char tmpl[] = "/tmp/cubeclient-bench-XXXXXX";
        const std::string docs = std::string(::mkdtemp(tmpl)) + "/";
        std::mbstowcs(Plug::context()->writableDir, docs.c_str(), 511);
        gEngine::useDriver(irr::video::EDT_NULL);
        auto* game = Plug::create(mod::GameMain);
        if (!game || game->init(0) == 0)
            return static_cast<xClient*>(nullptr);
        auto* c = static_cast<xClient*>(Plug::find(svc::xClient));
        c->setSleep([](int) {});
        static_cast<gEngine*>(c->engine())->setRunLoopPump({});
        return c;
    }();
    return client;
}

void BM_GameFrame(benchmark::State& state)
{
    xClient* client = startClient();
    if (!client) {
        state.SkipWithError("the client did not start");
        return;
    }
    int handled = 0;
    client->engineBlock().eventReceiver->regUserEvent([&](int, int) {
        ++handled;
        return false;
    });
    for (auto _ : state) {
        client->postTask([&] { ++handled; });
        benchmark::DoNotOptimize(client->gameFrame());
    }
    benchmark::DoNotOptimize(handled);
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond);

} // namespace
