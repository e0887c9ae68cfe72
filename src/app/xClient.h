#pragma once

#include "core/EngineBlock.h"
#include "core/I_xClient.h"
#include "core/util/high_resolution_timer.h"

#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class I_gEngine;
class I_Config;
class I_LiteMsg;
class OnScreenControls;
namespace sdk {
class GuiScreenHost;
class GuiFloatToolbar;
} // namespace sdk

class xClient : public I_xClient {
public:
    xClient();
    ~xClient() override;

    // Options, engine, network client, window and start screen. 0 when the
    // game cannot run (no engine, no window); the reason has been shown.
    int init() override;
    bool tick() override;

    // Opens the window and hands the frame to the start screen; false without a window.
    bool interGameStart(const std::wstring& title);
    void startGame(char* host, int port);
    bool gameFrame();

    // Callable from any thread; the task runs on the main thread.
    void postTask(std::function<void()> task);
    bool runOneTask();
    bool runAllTasks();

    void writeLog(const wchar_t* text);
    void logThreadName(std::thread::id id, wchar_t* name);
    void openLog(const std::wstring& path);

    EngineBlock& engineBlock() { return block_; }
    I_gEngine* engine() const { return engine_; }

    // Seams for tests and benchmarks: the pacing sleep and where a reason for
    // not starting is shown (standard error by default).
    void setSleep(std::function<void(int ms)> sleep) { sleep_ = std::move(sleep); }
    void setFatalReport(std::function<void(const std::wstring&)> report) { reportFatal_ = std::move(report); }

private:
    void showNotice(std::function<void()> done);
    void startControls();
    void fail(const wchar_t* key);
    // Takes a module this client made into its own keeping (see the destructor).
    template <class I>
    I* keep(I* instance);

    I_gEngine* engine_ = nullptr;
    // The engine, the network client, the timer factory and the sound, in the
    // order they were made: freed by this client, newest first, after every
    // module made later (or earlier, as the UI and the world) has gone.
    std::vector<void*> services_;
    EngineBlock block_;
    I_Config* config_ = nullptr;
    I_LiteMsg* bus_ = nullptr;
    std::function<bool()> frame_;
    std::mutex logMutex_;
    std::ofstream log_;
    std::mutex taskMutex_;
    std::deque<std::function<void()>> tasks_;

    util::high_resolution_timer eventWatch_;
    util::high_resolution_timer frameWatch_;
    std::function<void(int)> sleep_;
    std::function<void(const std::wstring&)> reportFatal_;
    bool fullScreen_ = false;
    std::wstring noticeHost_;
    // The stick, the pad and the gestures while no UI module owns them.
    std::unique_ptr<OnScreenControls> controls_;
    // The publisher SDK's screens and floating toolbar over the game window.
    std::shared_ptr<sdk::GuiScreenHost> sdkHost_;
    std::unique_ptr<sdk::GuiFloatToolbar> sdkToolbar_;
    void startSdkLayer();
    void stopSdkLayer();
    void raiseSdkLayers();
};
