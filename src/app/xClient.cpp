#include "app/xClient.h"

#include "engine/input/I_KeyState.h"
#include "core/config/I_Config.h"
#include "core/config/I_SaveOption.h"
#include "core/config/UserOptions.h"
#include "core/lang/StartUpText.h"
#include "core/msg/I_LiteMsg.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_gEngine.h"
#include "engine/UserEvents.h"
#include "engine/sound/I_FModSound.h"
#include "net/I_NetClient.h"
#include "net/I_StartUI.h"
#include "net/I_URLRequest.h"
#include "base/Platform.h"
#include "platform/ServerAddress.h"
#include "sdk/core/Dispatch.h"
#include "sdk/core/GuiScreenHost.h"
#include "sdk/usercenter/GuiFloatToolbar.h"
#include "contracts/I_Knapsack.h"
#include "contracts/I_UI.h"
#include "ui/controls/OnScreenControls.h"
#include "engine/camera/I_Camera.h"
#include "contracts/I_World.h"

#include <boost/property_tree/ptree.hpp>

#include <chrono>
#include <cstdio>
#include <sstream>

PLUG_REGISTER_MODULE(xClient, I_xClient)

namespace {

constexpr double kUserEvent2Seconds = 0.05;
constexpr int kMinFrameMs = 15;

std::wstring resourceRoot() { return utf8ToWide(platform::resourceRoot()); }

} // namespace

xClient::xClient()
    : sleep_([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }),
      reportFatal_([](const std::wstring& text) { std::fprintf(stderr, "%s\n", wideToUtf8(text).c_str()); })
{}

// The modules made before this client's start (the UI, the start screen,
// the world) use the services it makes, so those services stay until this
// client goes, which is after all of them: a reconnection pending in the
// network client is cancelled through a live timer factory, and every module
// still removes its pictures and GUI elements through the engine, which goes last.
xClient::~xClient()
{
    stopSdkLayer();
    controls_.reset();
    for (auto it = services_.rbegin(); it != services_.rend(); ++it)
        if (Plug::g_manager)
            Plug::g_manager->freeInstance(*it);
    services_.clear();
    // The tables the modules read are cached in the block: they go with it.
    delete block_.configCache;
    block_.configCache = nullptr;
    PlugContext* ctx = Plug::context();
    if (ctx && ctx->engineBlock == &block_)
        ctx->engineBlock = nullptr;
}

template <class I>
I* xClient::keep(I* instance)
{
    if (instance && Plug::g_manager) {
        Plug::g_manager->markOwned(static_cast<void*>(instance));
        services_.push_back(static_cast<void*>(instance));
    }
    return instance;
}

int xClient::init()
{
    delete block_.configCache;
    block_ = EngineBlock{};
    PlugContext* ctx = Plug::context();
    if (ctx)
        ctx->engineBlock = &block_;
    frame_ = [] { return false; };

    bus_ = Plug::find(svc::LiteMsg);
    config_ = Plug::find(svc::Config);
    if (config_)
        config_->load();

    const std::wstring root = resourceRoot();
    auto staticOptions = Plug::createPrivate(mod::SaveOption);
    std::wstring version;
    bool localPlay = false;
    int engineChoice = 0;
    if (staticOptions) {
        staticOptions->load((root + L"config/option.xml").c_str());
        block_.autoTesting = staticOptions->getInt(L"set.auto_testing.enabled") != 0;
        block_.skipRender = staticOptions->getInt(L"set.auto_testing.skip_render") != 0;
        block_.checkError = staticOptions->getInt(L"set.check_error") != 0;
        version = staticOptions->getString(L"set.version");
        noticeHost_ = staticOptions->getString(L"set.announcement_host");
    }
    const std::wstring writable = ctx ? ctx->writableDir : L"";
    if (I_SaveOption* userOptions = useroptions::get()) {
        localPlay = userOptions->getInt(L"set.is_local_map") != 0;
        const std::wstring language = userOptions->getString(L"set.language");
        if (language == L"en")
            block_.language = 1;
        fullScreen_ = userOptions->getInt(L"set.fullscreen") != 0;
        engineChoice = userOptions->getInt(L"set.gEngine");
    }

    openLog(writable + L"log.log");
    const std::wstring media = root + L"media/ui/" + (block_.language == 1 ? L"english/" : L"chinese/");
    std::wcsncpy(block_.uiMediaPath, media.c_str(), 511);
    block_.uiMediaPath[511] = L'\0';
    wchar_t mainName[] = L"主线程";
    logThreadName(std::this_thread::get_id(), mainName);

    // 0 is this engine; 1 named another engine that this program does not have.
    engine_ = nullptr;
    if (engineChoice == 0)
        engine_ = Plug::create(mod::gEngine);
    else if (engineChoice == 1)
        engine_ = Plug::create(mod::ogreEngine);
    block_.engine = keep(engine_);
    Plug::publish(svc::gEngine, engine_);

    I_NetClient* net = nullptr;
    if (localPlay) {
        net = keep(Plug::create(mod::LocalGPT));
    } else {
        // The timer factory first: the client cancels its reconnection through it when it goes.
        auto* timers = keep(Plug::create(mod::TimerFactory));
        Plug::publish(svc::TimerFactory, timers);
        auto* client = keep(Plug::create(mod::NetClient));
        if (client)
            client->setTimerFactory(timers);
        net = client;
    }
    Plug::publish(svc::NetClient, net);

    std::wstring title = lang::startUpText(L"set.游戏名") + L" " + version;
    if (!engine_) {
        fail(L"set.检查DirectX9");
        return 0;
    }
    if (!interGameStart(title))
        return 0;

    Plug::publish(svc::Sound, keep(Plug::create(mod::FModSound)));
    return 1;
}

void xClient::fail(const wchar_t* key)
{
    if (reportFatal_)
        reportFatal_(lang::startUpText(key));
}

bool xClient::interGameStart(const std::wstring& title)
{
    int width = 0, height = 0;
    if (config_ && config_->getConf()) {
        width = config_->getConf()->screenWidth;
        height = config_->getConf()->screenHeight;
    }
    // A window is what the whole game runs in: without one, stop here.
    if (!engine_ || !engine_->init(width, height, title.c_str(), fullScreen_)) {
        fail(L"set.检查DirectX9");
        return false;
    }

    block_.log = [this](const wchar_t* text) { writeLog(text); };
    block_.logThread = [this](std::thread::id id, wchar_t* name) { logThreadName(id, name); };
    block_.postTask = [this](std::function<void()> task) { postTask(std::move(task)); };
    block_.runTasks = [this] { return runAllTasks(); };
    block_.renderMode = 0;
    startSdkLayer();

    if (bus_) {
        boost::any empty;
        bus_->sendMsg(bus_->getMsgId(L"_msg_client_init_finish"), empty);
    }

    auto* start = Plug::find(svc::StartUI);
    if (!start) {
        // No start screen: keep the window alive so it can at least be closed.
        frame_ = [this] { return engine_->drawFrame(); };
        return true;
    }
    start->start();
    start->onEnterGame = [this](char* host, int port) {
        startGame(host, port);
        frame_ = [this] { return gameFrame(); };
    };
    start->onShowNotice = [this](std::function<void()> done) { showNotice(std::move(done)); };
    // The start screen's frames run the main-thread queue too: the SDK's
    // sign-in answers arrive there.
    frame_ = [this, start] {
        runOneTask();
        raiseSdkLayers();
        return start->pumpOnce();
    };
    return true;
}

bool xClient::tick() { return frame_(); }

void xClient::startSdkLayer()
{
    // The screens take touches before the toolbar (and come to the front when
    // they change), both before the game.
    if (block_.device && !sdkHost_) {
        sdkHost_ = std::make_shared<sdk::GuiScreenHost>(sdk::dispatch(), block_.device, block_.eventReceiver);
        sdk::setScreenHost(sdkHost_);
        sdkToolbar_ = std::make_unique<sdk::GuiFloatToolbar>(block_.device, block_.eventReceiver);
        // The floating button keeps clear of the HUD's controls.
        sdkToolbar_->keepClearOf = [] {
            std::vector<irr::core::recti> areas;
            if (auto* ui = Plug::find(svc::UI))
                for (const Rect2D& r : ui->hudControlAreas())
                    areas.emplace_back(r.x1, r.y1, r.x2, r.y2);
            return areas;
        };
        // Nor does it lie over the game's windows (the store's tabs, the
        // activities' buttons at their right edge, the inventory's cells: a
        // chest's reach the screen's right edge).
        sdkToolbar_->standAside = [] {
            auto* ui = Plug::find(svc::UI);
            auto* bag = Plug::find(svc::Knapsack);
            return (ui && ui->isWindowOpen()) || (bag && bag->isOpen());
        };
        // Its menu is a window over the world: the HUD (the guide's card
        // with it) goes while the menu is up, as under the game's windows.
        sdkToolbar_->onMenuShown = [](bool shown) {
            if (auto* ui = Plug::find(svc::UI))
                ui->setHudVisible(!shown);
        };
    }
    // Requests that wait for answers on the main queue may go out now.
    sdk::mainLoopStarted();
}

void xClient::raiseSdkLayers()
{
    // The start screen and the game make their GUI elements after these
    // layers: keep the toolbar above them and the SDK's screens above all.
    if (sdkToolbar_)
        sdkToolbar_->raise();
    if (sdkHost_)
        sdkHost_->raise();
}

void xClient::stopSdkLayer()
{
    sdkToolbar_.reset();
    if (sdkHost_ && sdk::screenHost() == sdkHost_)
        sdk::setScreenHost(nullptr);
    sdkHost_.reset();
}

void xClient::startGame(char* host, int port)
{
    const std::wstring sky = resourceRoot() + L"media/sky/default/";
    const std::wstring top = sky + L"top.jpg", down = sky + L"down.jpg", left = sky + L"left.jpg",
                       right = sky + L"right.jpg", front = sky + L"front.jpg", back = sky + L"back.jpg";
    if (engine_)
        engine_->addSkyBox({top.c_str(), down.c_str(), left.c_str(), right.c_str(), front.c_str(), back.c_str()});
    // The map load begins: the start screen shows its loading bar from here on.
    if (block_.progress)
        block_.progress(0.0);
    if (auto* world = Plug::find(svc::World))
        world->start(host, port);
    if (auto* ui = Plug::find(svc::UI))
        ui->start();
    else
        startControls();
    if (auto* keys = Plug::find(svc::KeyState))
        keys->init();
}

void xClient::startControls()
{
    // Without the UI module the on-screen controls still turn touches (the
    // mouse) into movement, turning, digging and placing.
    if (controls_)
        return;
    controls_ = std::make_unique<OnScreenControls>();
    controls_->panelHook = [this](bool open) {
        if (!engine_)
            return;
        if (I_Camera* camera = engine_->getCamera())
            camera->setInputEnabled(!open);
        engine_->setCursorVisible(open);
    };
    controls_->tipHook = [this](const wchar_t* text, int, void*) {
        if (block_.showTip && text)
            block_.showTip(text);
    };
    controls_->start();
}

void xClient::showNotice(std::function<void()> done)
{
    std::wstring text;
    if (auto request = Plug::createPrivate(mod::URLRequest)) {
        // The command line may name the web server; a configured host without a port uses 8080.
        std::wstring server = utf8ToWide(platform::announcementServerOverride());
        if (server.empty()) {
            server = noticeHost_.empty() ? L"127.0.0.1" : noticeHost_;
            if (server.find(L':') == std::wstring::npos)
                server += L":8080";
        }
        const std::wstring url = L"http://" + server + L"/download/Announcement.txt";
        if (const wchar_t* body = request->request(url.c_str()))
            text = body;
    }
    auto* ui = Plug::find(svc::UI);
    if (ui && !text.empty())
        ui->showBillboard(text, std::move(done));
    else if (done)
        done();
}

bool xClient::gameFrame()
{
    if (bus_)
        bus_->dispatchMsg();
    frameWatch_.restart();
    if (eventWatch_.elapsed() > kUserEvent2Seconds) {
        if (engine_)
            engine_->postUserEvent(userevent::TimeElapsed, static_cast<int>(eventWatch_.elapsed() * 1000));
        eventWatch_.restart();
    }
    runOneTask();
    if (block_.skipRender)
        return true;
    raiseSdkLayers();
    if (!engine_ || !engine_->drawFrame())
        return false;
    engine_->postUserEvent(userevent::FrameDrawn, 0);
    for (int i = 0; i < 2; ++i) {
        const int ms = static_cast<int>(frameWatch_.elapsed() * 1000);
        if (ms > kMinFrameMs - 1)
            break;
        sleep_(kMinFrameMs - ms);
    }
    return true;
}

void xClient::postTask(std::function<void()> task)
{
    std::lock_guard<std::mutex> lock(taskMutex_);
    tasks_.push_back(std::move(task));
}

bool xClient::runOneTask()
{
    std::function<void()> task;
    {
        // Other threads append while we look: test and take under one lock.
        std::lock_guard<std::mutex> lock(taskMutex_);
        if (tasks_.empty())
            return false;
        task = std::move(tasks_.front());
        tasks_.pop_front();
    }
    if (task)
        task();
    return true;
}

bool xClient::runAllTasks()
{
    while (runOneTask()) {
    }
    return false;
}

void xClient::openLog(const std::wstring& path)
{
    std::lock_guard<std::mutex> lock(logMutex_);
    if (log_.is_open())
        log_.close();
    log_.open(wideToUtf8(path), std::ios::binary | std::ios::trunc);
}

void xClient::writeLog(const wchar_t* text)
{
    std::lock_guard<std::mutex> lock(logMutex_);
    // Accepted and converted, written nowhere: the log stays empty by design.
    if (text)
        (void)wideToGbk(text);
}

void xClient::logThreadName(std::thread::id id, wchar_t* name)
{
    std::wostringstream line;
    line << L"线程：" << id << L" " << (name ? name : L"");
    writeLog(line.str().c_str());
}
