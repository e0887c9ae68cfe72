#include "game/World.h"

#include "core/EngineBlock.h"
#include "core/config/I_Config.h"
#include "core/config/I_SaveOption.h"
#include "core/msg/I_LiteMsg.h"
#include "core/plug/Plug.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_EventReceiver.h"
#include "engine/I_gEngine.h"
#include "engine/camera/I_Camera.h"
#include "engine/input/I_KeyState.h"
#include "engine/sound/I_Sound.h"
#include "game/WorldRules.h"
#include "inventory/I_Knapsack.h"
#include "net/I_NetClient.h"
#include "net/I_StartUI.h"
#include "net/NetHeartbeat.h"
#include "player/I_CameraEx.h"
#include "player/I_FightBase.h"
#include "player/I_LocPlayer.h"
#include "player/I_PlayerMgr.h"
#include "player/I_SpiritMgr.h"
#include "ui/I_UI.h"
#include "world/I_MapLayer.h"
#include "world/I_OptCube.h"
#include "world/I_UpdateInfo.h"

#include <IrrlichtDevice.h>

#include <chrono>
#include <exception>
#include <thread>

PLUG_REGISTER_MODULE(World, I_World)

namespace {

// The item the player holds when the game starts.
constexpr int kFirstItem = 4001;

} // namespace

World::World()
    : sleepMs([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }),
      self_(std::make_shared<World*>(this))
{
}

World::~World()
{
    closeClient();
    self_.reset(); // every callback handed out is dead from here on
    // Timers go before the factory that made them; the modules in the reverse
    // order of their making, each taken out of the registry first.
    safeZoneTimer_.reset();
    heartbeat_.reset();
    auto release = [](const char* name, void* instance) {
        if (instance && Plug::lookup(name) == instance)
            Plug::publish(name, nullptr);
    };
    fight_.reset();
    spirits_.reset();
    release("LocPlayer", locPlayer_.get());
    locPlayer_.reset();
    release("OptCube", optCube_.get());
    optCube_.reset();
    release("CameraEx", camera_.get());
    release("UpdateInfo", updateInfo_.get());
    release("MapLayer", mapLayer_.get());
    mapLayer_.reset(); // its leap hook holds a share of the camera controller
    camera_.reset();
    updateInfo_.reset();
    players_.reset();
    release("DataCenter", dataCenterHandle_.get());
    dataCenterHandle_.reset();
    timers_.reset();
}

void World::publish(const char* name, void* instance)
{
    Plug::publish(name, instance);
}

void World::log(const std::wstring& text) const
{
    if (block_ && block_->log)
        block_->log(text.c_str());
}

pos_t<int> World::getStartPos()
{
    return startPos_;
}

void World::setStartPos(const pos_t<int>* pos)
{
    if (pos) {
        startPos_ = *pos;
        return;
    }
    I_Camera* camera = block_ && block_->engine ? block_->engine->getCamera() : nullptr;
    if (!camera)
        return;
    const irr::core::vector3df p = camera->getPosition();
    // Truncated to whole units first, then whole cubes toward zero.
    startPos_ = {static_cast<int>(p.X) / 100, static_cast<int>(p.Y) / 100, static_cast<int>(p.Z) / 100};
}

void World::start(char* host, int port)
{
    if (started_)
        return; // one game per process
    started_ = true;
    PlugContext* ctx = Plug::context();
    block_ = ctx ? ctx->engineBlock : nullptr;

    dataCenterHandle_ = Plug::createPrivate<I_DataCenter>("DataCenter");
    dataCenter_ = dataCenterHandle_.get();
    publish("DataCenter", dataCenter_);

    mapLayer_ = Plug::createPrivate<I_MapLayer>("MapLayer");
    publish("MapLayer", mapLayer_.get());

    ui_ = Plug::find<I_UI>("UI");
    bus_ = Plug::find<I_LiteMsg>("LiteMsg");
    timers_ = Plug::createPrivate<I_TimerFactory>("TimerFactory");

    fillUiHooks();

    updateInfo_ = Plug::createPrivate<I_UpdateInfo>("UpdateInfo");
    publish("UpdateInfo", updateInfo_.get());

    loadOptions();
    initCmds();

    if (block_ && block_->autoTesting && block_->device)
        block_->device->maximizeWindow();

    // The camera copies these two when it is made, so they come first.
    setEngineHooks();

    if (block_ && block_->eventReceiver) {
        auto weak = weakSelf();
        block_->eventReceiver->regUserEvent([weak](int kind, int value) {
            World* w = live(weak);
            return w ? w->onAppEvent(kind, value) : true;
        });
    }

    camera_ = Plug::createPrivate<I_CameraEx>("CameraEx");
    publish("CameraEx", camera_.get());
    if (camera_)
        camera_->start();

    optCube_ = Plug::createPrivate<I_OptCube>("OptCube");
    publish("OptCube", optCube_.get());

    net_ = Plug::find<I_NetClient>("NetClient");

    initLocPlayer();

    spirits_ = Plug::createPrivate<I_SpiritMgr>("SpiritMgr");
    if (spirits_) {
        fillSpiritHooks();
        spirits_->init();
    }
    players_ = Plug::createPrivate<I_PlayerMgr>("PlayerMgr");
    if (players_)
        players_->init();

    if (net_) {
        auto weak = weakSelf();
        net_->onConnect = [weak](bool connected) {
            if (World* w = live(weak))
                w->eventConnect2Server(connected);
        };
        registerServerHandlers();
        net_->init();
    }

    fight_ = Plug::createPrivate<I_FightBase>("FightBase");
    if (!fight_) {
        // Without weapons there is no game to enter: no map, no connection.
        log(L"World: no FightBase, the game does not start");
        return;
    }
    fight_->Start();
    fillFightHooks();

    if (mapLayer_) {
        auto weak = weakSelf();
        mapLayer_->visibility = visibility_;
        mapLayer_->onFirstLoadDone = [weak] {
            if (World* w = live(weak))
                w->onMapFirstLoadDone();
        };
        std::shared_ptr<I_CameraEx> camera = camera_;
        mapLayer_->onLeapDone = [camera] {
            if (camera)
                camera->onLeapMapDone();
        };
        mapLayer_->init();
    }

    if (locPlayer_)
        locPlayer_->setCurItem(kFirstItem);

    if (bus_) {
        auto weak = weakSelf();
        bus_->regMsg(L"_msg_game_camera_start", [weak](boost::any&) {
            World* w = live(weak);
            if (!w || !w->bus_)
                return;
            boost::any empty;
            w->bus_->sendMsg(w->bus_->getMsgId(L"_msg_world_items_update"), empty);
        }, 0, false, nullptr);
    }

    if (net_) {
        auto weak = weakSelf();
        net_->regJsonCallback(L"服务器时间", [weak](const wchar_t* text) {
            if (World* w = live(weak))
                w->onServerTime(text);
        });
        net_->start(host, port);
    }
}

void World::initLocPlayer()
{
    locPlayer_ = Plug::createPrivate<I_LocPlayer>("LocPlayer");
    publish("LocPlayer", locPlayer_.get());
    if (locPlayer_)
        locPlayer_->start();
    if (timers_ && !safeZoneTimer_) {
        auto weak = weakSelf();
        safeZoneTimer_ = timers_->createTimer();
        safeZoneTimer_->setCallback([weak] {
            if (World* w = live(weak))
                w->checkSafeZone();
        }, "");
        safeZoneTimer_->setInterval(kSafeZoneCheckMs);
        safeZoneTimer_->start();
    }
}

bool World::readServerNo(std::wstring& number)
{
    auto* startScreen = Plug::find<I_StartUI>("StartUI");
    if (!startScreen)
        return false;
    // The start screen keeps the number as the central server sent it; a text
    // that is no number must not take the whole connect handler down.
    try {
        number = std::to_wstring(startScreen->getServerNo());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void World::eventConnect2Server(bool connected)
{
    auto* startScreen = Plug::find<I_StartUI>("StartUI");
    if (startScreen)
        startScreen->showConnectState(connected);
    std::wstring number;
    const bool haveNumber = readServerNo(number);
    if (!connected)
        return;
    if (!haveNumber) {
        log(L"World: the sign-in number is not a number; no login");
        if (startScreen)
            startScreen->showConnectState(false);
        return;
    }

    bool loaded = false;
    auto options = userOptions(loaded);
    std::wstring mainAccount;
    if (options) {
        roleName_ = options->getString(L"set.角色名");
        mainAccount = options->getString(L"set.main_account");
    }
    if (mainAccount.empty())
        return; // no stored account: connected, but nobody to log in
    if (!net_)
        return;
    net_->login(number.c_str());

    // One heartbeat for the process: it keeps beating through a lost link.
    if (!heartbeat_ && timers_)
        heartbeat_ = std::make_unique<NetHeartbeat>(*timers_, *net_);
    if (heartbeat_)
        heartbeat_->start();
}

void World::onLocPlayerPos(pos_t<int> pos, int id)
{
    moveCamera(pos);
    setStartPos(nullptr);

    LocPlayerInfo info{};
    info.playerId = id;
    worldrules::roleNameField(roleName_, info.name);
    info.extra = dataCenter_ ? dataCenter_->getLocPlayerInfo().extra : 0;
    localPlayerInfo_ = info;
    if (dataCenter_)
        dataCenter_->setLocPlayerInfo(&info);

    if (mapLayer_)
        mapLayer_->FirstLeapToPos(pos, id);

    if (bus_) {
        boost::any payload = id;
        bus_->sendMsg(bus_->getMsgId(L"_msg_locPlayerId"), payload);
    }
}

void World::moveCamera(pos_t<int> pos)
{
    I_Camera* camera = block_ && block_->engine ? block_->engine->getCamera() : nullptr;
    if (camera)
        camera->setPosition(static_cast<float>(pos.x), static_cast<float>(pos.y), static_cast<float>(pos.z));
}

void World::onMapFirstLoadDone()
{
    if (auto* bag = Plug::find<I_Knapsack>("Knapsack"))
        bag->RegisterEvent();
    if (fight_)
        fight_->registMouseEvent();
    if (locPlayer_)
        locPlayer_->onMapFirstLoadDone();
    if (updateInfo_) {
        updateInfo_->setState(1);
        updateInfo_->startTimer();
    }
    if (auto* shared = Plug::find<I_TimerFactory>("TimerFactory")) {
        shared->addDelayCall([] {
            if (auto* net = Plug::find<I_NetClient>("NetClient"))
                net->sendCmd(L"进入游戏场景", L"手机");
        }, kEnterSceneDelayMs);
    }
    if (auto* sound = Plug::find<I_Sound>("Sound"))
        sound->playBgm();

    // The simulated day is a developer's tool: the developer setting turns it on.
    auto* config = Plug::find<I_Config>("Config");
    devClockOn_ = config && config->getConf() && config->getConf()->develop;
    if (auto* keys = Plug::find<I_KeyState>("KeyState")) {
        auto weak = weakSelf();
        keys->regKeyCombo([weak] {
            if (World* w = live(weak))
                w->stepDevClock();
        }, true, 0x11, true, 0x26, true, 0, false, 0, false, 0.0);
    }
}

void World::closeClient()
{
    if (bus_) {
        boost::any empty;
        bus_->sendMsg(bus_->getMsgId(L"_msg_client_close"), empty);
    }
    if (locPlayer_)
        locPlayer_->stop();
}
