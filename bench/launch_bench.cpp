// From launch to the server list against the test peer on loopback: the
// start screen's road after its fixed 2-second splash (configuration warm-up,
// welcome picture, central connection, sign-in, list request, list, the
// announcement fetched over HTTP), on the null driver. The splash itself is
// skipped by moving the wall clock, and is reported as a constant.
#include "core/EngineBlock.h"
#include "core/lang/MultiLanguage.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/TimerFactory.h"
#include "core/util/high_resolution_timer.h"
#include "engine/gEngine.h"
#include "net/URLRequest.h"
#include "app/start/ListUi.h"
#include "app/start/StartUI.h"
#include "base/Platform.h"
#include "platform/ServerAddress.h"
#include "sdk/bridge/GameSDK.h"

#include <benchmark/benchmark.h>
#include <irrlicht.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>
#include <thread>
#include "BuildPaths.h"  // paths of this build

namespace {

// The wall clock every stopwatch reads, plus an offset the benchmark moves.
long long g_offsetUs = 0;

struct World {
    gEngine engine;
    TimerFactory timers;
    MultiLanguage lang;
    EngineBlock block;
    FILE* peer = nullptr;
    int webPort = 0;
    bool ok = false;

    World()
    {
        const char* res = std::getenv("CUBECLIENT_RESOURCES");
        const std::string root = std::string(res ? res : CUBECLIENT_DEFAULT_RESOURCES) + "/";
        platform::setResourceRoot(root);
        char tmpl[] = "/tmp/cubeclient-bench-XXXXXX";
        const std::string docs = std::string(::mkdtemp(tmpl)) + "/";
        if (FILE* f = std::fopen((docs + "user_option.xml").c_str(), "w")) {
            std::fputs("<set><language>cn</language></set>", f);
            std::fclose(f);
        }
        std::wcsncpy(Plug::context()->writableDir, utf8ToWide(docs).c_str(), 511);
        Plug::context()->engineBlock = &block;
        std::wcsncpy(block.uiMediaPath, utf8ToWide(root + "media/ui/chinese/").c_str(), 511);
        util::setWallClock([](util::WallTime& now) {
            timeval tv{};
            ::gettimeofday(&tv, nullptr);
            const long long us = static_cast<long long>(tv.tv_sec) * 1000000 + tv.tv_usec + g_offsetUs;
            now.sec = us / 1000000;
            now.usec = us % 1000000;
            return true;
        });
        gEngine::useDriver(irr::video::EDT_NULL);
        engine.setRunLoopPump({});
        if (!engine.init(1280, 720, L"bench", false))
            return;
        Plug::publish(svc::gEngine, static_cast<I_gEngine*>(&engine));
        Plug::publish(svc::TimerFactory, static_cast<I_TimerFactory*>(&timers));
        Plug::publish(svc::MultiLanguage, static_cast<I_MultiLanguage*>(&lang));

        // The peer's first line names its ports. It ends when its standard
        // input closes, which the end of this process does.
        int toPeer[2], fromPeer[2];
        if (::pipe2(toPeer, O_CLOEXEC) != 0 || ::pipe2(fromPeer, O_CLOEXEC) != 0)
            return;
        const std::string script = CUBECLIENT_SOURCE_DIR "/tests/peer/peer.py";
        if (::fork() == 0) {
            ::dup2(toPeer[0], 0);
            ::dup2(fromPeer[1], 1);
            ::execl(CUBECLIENT_PYTHON, CUBECLIENT_PYTHON, script.c_str(), "--serve", "--central", "--web", "--log",
                    "/dev/null", "--announcement", "今天维护到十点", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(toPeer[0]);
        ::close(fromPeer[1]);
        peer = ::fdopen(fromPeer[0], "r");
        char line[512] = {0};
        if (!peer || !std::fgets(line, sizeof line, peer))
            return;
        const auto listening = nlohmann::json::parse(line, nullptr, false);
        if (listening.is_discarded())
            return;
        webPort = listening.value("web", 0);
        // Its later events are read away, so that its output never fills up and stalls it.
        std::thread([f = peer] {
            char buf[4096];
            while (std::fread(buf, 1, sizeof buf, f) > 0) {
            }
        }).detach();
        ok = platform::setCenterServerOverride("127.0.0.1:" + std::to_string(listening.value("central", 0)));
    }
};

World& world()
{
    static World* w = new World(); // lives until the process ends, with its peer
    return *w;
}

void BM_LaunchToServerList(benchmark::State& state)
{
    World& w = world();
    if (!w.ok) {
        state.SkipWithError("no test peer");
        return;
    }
    for (auto _ : state) {
        GameSDK sdk;
        Plug::publish(svc::GameSDK, static_cast<I_GameSDK*>(&sdk));
        auto ui = std::make_unique<StartUI>();
        ui->onShowNotice = [&w](std::function<void()> done) {
            URLRequest request;
            request.request(
                (L"http://127.0.0.1:" + std::to_wstring(w.webPort) + L"/download/Announcement.txt").c_str());
            done();
        };
        const auto t0 = std::chrono::steady_clock::now();
        ui->start();
        g_offsetUs += StartUI::kSplashMs * 1000LL + 1000; // the splash's fixed wait, skipped
        while (!(ui->listWindow() && ui->listWindow()->isVisible()))
            ui->pumpOnce();
        const auto t1 = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        ui.reset();
        Plug::publish(svc::GameSDK, nullptr);
        Plug::publish(svc::CenSvrClient, nullptr);
    }
    state.counters["splash_ms"] = StartUI::kSplashMs;
}
BENCHMARK(BM_LaunchToServerList)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
