#include "platform/App.h"

#include "core/I_GameMain.h"
#include "core/I_xClient.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "platform/Platform.h"

#include <atomic>
#include <chrono>
#include <clocale>
#include <condition_variable>
#include <cstdio>
#include <cwchar>
#include <deque>
#include <iostream>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace platform {
namespace {

std::atomic<bool> g_active{true};
std::atomic<bool> g_memoryWarning{false};
std::atomic<bool> g_quit{false};
std::atomic<int> g_exitStatus{0};

std::mutex g_eventMutex;
std::condition_variable g_eventCv;
std::deque<std::function<void()>> g_events;

} // namespace

void applicationWillResignActive()
{
    g_active = false;
}

// Coming back from a system alert without a trip to the background must not
// leave the game frozen, so becoming active always resumes frames.
void applicationDidBecomeActive() { g_active = true; }

void applicationDidEnterBackground() {}

void applicationWillEnterForeground() { g_active = true; }

void applicationDidReceiveMemoryWarning() { g_memoryWarning = true; }

void applicationWillTerminate() {}

bool isActive() { return g_active; }
void setActive(bool active) { g_active = active; }
bool memoryWarning() { return g_memoryWarning; }
void clearMemoryWarning() { g_memoryWarning = false; }

void postPlatformEvent(std::function<void()> event)
{
    {
        std::lock_guard<std::mutex> lock(g_eventMutex);
        g_events.push_back(std::move(event));
    }
    g_eventCv.notify_one();
}

void pumpRunLoop()
{
    for (;;) {
        std::function<void()> event;
        {
            std::unique_lock<std::mutex> lock(g_eventMutex);
            if (!g_eventCv.wait_for(lock, std::chrono::milliseconds(2),
                                    [] { return !g_events.empty(); }))
                return;
            event = std::move(g_events.front());
            g_events.pop_front();
        }
        if (event)
            event();
    }
}

bool copyDefaultUserOptions(const std::string& bundleFile, const std::string& documentsFile)
{
    if (::access(documentsFile.c_str(), F_OK) == 0)
        return true;
    std::string bytes;
    if (!readWholeFile(bundleFile, bytes))
        return false;
    return writeFileAtomically(documentsFile, bytes);
}

StartResult startUp()
{
    if (!std::setlocale(LC_ALL, "zh_CN.UTF-8"))
        std::setlocale(LC_ALL, "C.UTF-8");

    std::string root = getResourceDir() + "/";
    // Modules copy the root into 256-byte buffers: refuse one that would be cut.
    if (root.size() < 5 || root.size() >= 256)
        return StartResult::BadResourceDir;
    setResourceRoot(root);

    std::string docs = getDocumentsDir();
    std::wstring writable = utf8ToWide(docs) + L"/";
    PlugContext* ctx = Plug::context();
    if (writable.size() < 5 || writable.size() >= 512 || !ctx)
        return StartResult::BadDocumentsDir;
    std::wcsncpy(ctx->writableDir, writable.c_str(), 511);
    ctx->writableDir[511] = L'\0';

    copyDefaultUserOptions(root + "config/user_option.xml", docs + "/user_option.xml");

    auto* game = Plug::create<I_GameMain>("GameMain");
    if (!game)
        return StartResult::NoGameMain;
    if (game->init(0) == 0)
        return StartResult::InitFailed;
    return StartResult::Ok;
}

void mainLoop(const std::function<bool()>& keepRunning)
{
    auto* client = Plug::find<I_xClient>("xClient");
    while (!g_quit && (!keepRunning || keepRunning())) {
        pumpRunLoop();
        if (g_active) {
            if (client)
                client->tick();
        } else {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }
}

void requestQuit() { g_quit = true; }
bool quitRequested() { return g_quit; }
void resetQuit()
{
    g_quit = false;
    g_exitStatus = 0;
}

void requestExit(int status)
{
    g_exitStatus = status;
    g_quit = true;
}

int exitStatus() { return g_exitStatus; }

} // namespace platform
