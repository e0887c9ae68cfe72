/*
 * Runs one game session from connection to playable map and takes it apart again. The start method
 * builds the modules in order of need, publishes those that others look up, installs callbacks and
 * opens the connection as its last step. Control then comes back through the callbacks: the
 * connect event logs in, an accepted placement sets the camera, start point and player record
 * before asking for the map, and the end of the first load turns on what needs ground to stand on.
 * Callbacks that lead back to the world go through self_, so dropping that share in the destructor
 * silences them before their modules go.
 */
#include "game/World.h"
#include "base/WorldBounds.h"

#include "base/ItemIds.h"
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
#include "contracts/I_Knapsack.h"
#include "net/I_NetClient.h"
#include "net/I_StartUI.h"
#include "net/NetHeartbeat.h"
#include "contracts/I_CameraEx.h"
#include "contracts/I_FightBase.h"
#include "contracts/I_LocPlayer.h"
#include "contracts/I_PlayerMgr.h"
#include "contracts/I_SpiritMgr.h"
#include "contracts/I_UI.h"
#include "world/I_MapLayer.h"
#include "world/I_OptCube.h"
#include "world/I_UpdateInfo.h"

#include <IrrlichtDevice.h>

#include <algorithm>
#include <exception>

PLUG_REGISTER_MODULE(World, I_World)

World::World()
    : self_(std::make_shared<World*>(this))
{}

World::~World()
{
    // The close message goes out while self_ and the modules still exist, so a handler that runs
    // during the call can still reach the world.
    closeClient();
    self_.reset(); // every callback handed out is dead from here on
    // Timers go before the factory that made them; the modules in the reverse
    // order of their making, each taken out of the registry first.
    safeZoneTimer_.reset();
    // The heartbeat was built from a reference to the factory in timers_, so it may not outlive
    // the reset at the end of this destructor.
    heartbeat_.reset();
    // A registry entry is cleared only while it still points at our own instance; a module that
    // someone else has since published under the same key stays.
    auto release = [](auto key, auto* instance) {
        if (instance && Plug::find(key) == instance)
            Plug::publish(key, nullptr);
    };
    fight_.reset();
    spirits_.reset();
    release(svc::LocPlayer, locPlayer_.get());
    locPlayer_.reset();
    release(svc::OptCube, optCube_.get());
    optCube_.reset();
    // Only the registry entry goes here. The camera controller itself is let go after the map
    // layer, whose hook still shares it.
    release(svc::CameraEx, camera_.get());
    release(svc::UpdateInfo, updateInfo_.get());
    release(svc::MapLayer, mapLayer_.get());
    mapLayer_.reset(); // its leap hook holds a share of the camera controller
    camera_.reset();
    updateInfo_.reset();
    players_.reset();
    release(svc::DataCenter, dataCenterHandle_.get());
    dataCenterHandle_.reset();
    timers_.reset();
}

void World::log(const std::wstring& text) const
{
    if (block_ && block_->log)
        block_->log(text.c_str());
}

pos_t<int> World::getStartPos() { return startPos_; }

// A given position is stored as it is, already counted in cubes. Null means "where the camera is
// now", which is in engine units and has to be divided by 100.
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
    // The range check comes before the casts because converting a float that does not fit an int
    // is undefined. Inside the world, x = 1250.7 becomes 1250 and then cube 12, while x = -150
    // becomes cube -1, not -2.
    if (!worldbounds::unitsInWorld(p.X, p.Y, p.Z))
        return; // the old start point stays
    // Truncated to whole units first, then whole cubes toward zero.
    startPos_ = {static_cast<int>(p.X) / 100, static_cast<int>(p.Y) / 100, static_cast<int>(p.Z) / 100};
}

void World::start(char* host, int port)
{
    if (started_)
        return; // one game per process
    // Set before anything can fail, so a start that ends early is not tried again by a second
    // call.
    started_ = true;
    PlugContext* ctx = Plug::context();
    block_ = ctx ? ctx->engineBlock : nullptr;

    dataCenterHandle_ = Plug::createPrivate(mod::DataCenter);
    dataCenter_ = dataCenterHandle_.get();
    Plug::publish(svc::DataCenter, dataCenter_);

    mapLayer_ = Plug::createPrivate(mod::MapLayer);
    Plug::publish(svc::MapLayer, mapLayer_.get());

    ui_ = Plug::find(svc::UI);
    bus_ = Plug::find(svc::LiteMsg);
    timers_ = Plug::createPrivate(mod::TimerFactory);

    fillUiHooks();

    updateInfo_ = Plug::createPrivate(mod::UpdateInfo);
    Plug::publish(svc::UpdateInfo, updateInfo_.get());

    // Fills visibility_ and the block's localMap and netMode flags; the fog and the map layer
    // below depend on visibility_ being set by then.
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

    camera_ = Plug::createPrivate(mod::CameraEx);
    Plug::publish(svc::CameraEx, camera_.get());
    if (camera_)
        camera_->start();

    optCube_ = Plug::createPrivate(mod::OptCube);
    Plug::publish(svc::OptCube, optCube_.get());

    net_ = Plug::find(svc::NetClient);

    initLocPlayer();

    spirits_ = Plug::createPrivate(mod::SpiritMgr);
    if (spirits_) {
        fillSpiritHooks();
        spirits_->init();
    }
    players_ = Plug::createPrivate(mod::PlayerMgr);
    if (players_) {
        // The hook holds the factory weakly, so it does not keep it alive past the world; once the
        // factory is gone the hook returns null.
        std::weak_ptr<I_TimerFactory> timers = timers_;
        players_->timerHook = [timers]() -> std::shared_ptr<I_Timer> {
            auto factory = timers.lock();
            return factory ? factory->createTimer() : nullptr;
        };
        players_->init();
    }

    if (net_) {
        auto weak = weakSelf();
        // The connect handler and the server handlers are in place before init and start run, so
        // no event can arrive ahead of them.
        net_->onConnect = [weak](bool connected) {
            if (World* w = live(weak))
                w->eventConnect2Server(connected);
        };
        registerServerHandlers();
        net_->init();
    }

    fight_ = Plug::createPrivate(mod::FightBase);
    if (!fight_) {
        // Without weapons there is no game to enter: no map, no connection.
        log(L"World: no FightBase, the game does not start");
        return;
    }
    fight_->Start();
    fillFightHooks();

    if (mapLayer_) {
        auto weak = weakSelf();
        // The map layer and the fog get the same range, and both before init, so the fog's closed
        // end matches the ground that is shown.
        mapLayer_->visibility = visibility_;
        if (block_ && block_->engine) {
            float start = 0, end = 0;
            fogSpan(visibility_, start, end);
            block_->engine->setFog(start, end, 0);
        }
        mapLayer_->onFirstLoadDone = [weak] {
            if (World* w = live(weak))
                w->onMapFirstLoadDone();
        };
        // A strong share, unlike the other hooks: it makes the map layer a co-owner of the camera
        // controller until the layer is destroyed.
        std::shared_ptr<I_CameraEx> camera = camera_;
        mapLayer_->onLeapDone = [camera] {
            if (camera)
                camera->onLeapMapDone();
        };
        mapLayer_->init();
    }

    if (locPlayer_)
        locPlayer_->setCurItem(itemid::BareHand); // what the player holds when the game starts

    if (bus_) {
        auto weak = weakSelf();
        bus_->regMsg(
            L"_msg_game_camera_start",
            [weak](boost::any&) {
                World* w = live(weak);
                if (!w || !w->bus_)
                    return;
                boost::any empty;
                w->bus_->sendMsg(w->bus_->getMsgId(L"_msg_world_items_update"), empty);
            },
            0, false, nullptr);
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

// With visibility 8, (8 + 1) / 2 gives 4 chunks, so the fog closes at 6400 and starts at 2560.
// Zero and negative ranges are raised to one chunk, which gives 1600 and 640.
void World::fogSpan(int visibility, float& start, float& end)
{
    constexpr float kChunk = 1600.f;
    end = kChunk * float(std::max(1, (visibility + 1) / 2));
    start = end * 0.4f;
}

void World::initLocPlayer()
{
    locPlayer_ = Plug::createPrivate(mod::LocPlayer);
    Plug::publish(svc::LocPlayer, locPlayer_.get());
    if (locPlayer_)
        locPlayer_->start();
    // Created from the world's own factory, which is updated on each drawn frame, so the check
    // runs on the main thread with the rest of the game.
    if (timers_ && !safeZoneTimer_) {
        auto weak = weakSelf();
        safeZoneTimer_ = timers_->createTimer();
        safeZoneTimer_->setCallback(
            [weak] {
                if (World* w = live(weak))
                    w->checkSafeZone();
            },
            "");
        safeZoneTimer_->setInterval(kSafeZoneCheckMs);
        safeZoneTimer_->start();
    }
}

// Returns false and leaves the output alone when there is no start screen or its number cannot be
// read. Converting the number back to text gives login a plain decimal string.
bool World::readServerNo(std::wstring& number)
{
    auto* startScreen = Plug::find(svc::StartUI);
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
    auto* startScreen = Plug::find(svc::StartUI);
    if (startScreen)
        startScreen->showConnectState(connected);
    std::wstring number;
    const bool haveNumber = readServerNo(number);
    // A lost link ends here: the start screen has been told, and the login and heartbeat steps
    // below are for a fresh connection only.
    if (!connected)
        return;
    if (!haveNumber) {
        log(L"World: the sign-in number is not a number; no login");
        // Takes back the "connected" shown at the top, since without a number no login can follow.
        if (startScreen)
            startScreen->showConnectState(false);
        return;
    }

    bool loaded = false;
    auto options = userOptions(loaded);
    std::wstring mainAccount;
    if (options) {
        // The name is fetched before the account check, so it is kept even when nobody is logged
        // in; the placement later writes it into the player record.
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
    if (!inWorld(pos, L"placement"))
        return;
    // The order matters: setStartPos(nullptr) reads the camera's position, so the camera has to be
    // moved first or the start point would be taken from the old place.
    moveCamera(pos);
    if (camera_)
        camera_->placeAt(pos); // the player waits there until its ground is shown
    setStartPos(nullptr);

    LocPlayerInfo info{};
    info.playerId = id;
    worldrules::roleNameField(roleName_, info.name);
    // The record is built anew with this id and name; extra alone is carried over from the stored
    // one, or is 0 without a data centre.
    info.extra = dataCenter_ ? dataCenter_->getLocPlayerInfo().extra : 0;
    localPlayerInfo_ = info;
    if (dataCenter_)
        dataCenter_->setLocPlayerInfo(&info);

    // Asked for only after the start point and the player record are stored, so whatever the load
    // sets off finds the new values.
    if (mapLayer_)
        mapLayer_->FirstLeapToPos(pos, id);

    if (bus_) {
        boost::any payload = id;
        bus_->sendMsg(bus_->getMsgId(L"_msg_locPlayerId"), payload);
    }
}

bool World::inWorld(pos_t<int> pos, const wchar_t* what)
{
    // A place off the world would put the camera where no chunk is and
    // overflow the start point's conversion: dropped.
    if (worldbounds::unitsInWorld(pos))
        return true;
    log(std::wstring(what) + L" outside the world dropped: " + std::to_wstring(pos.x) + L"," +
        std::to_wstring(pos.y) + L"," + std::to_wstring(pos.z));
    return false;
}

void World::moveCamera(pos_t<int> pos)
{
    I_Camera* camera = block_ && block_->engine ? block_->engine->getCamera() : nullptr;
    if (camera)
        camera->setPosition(static_cast<float>(pos.x), static_cast<float>(pos.y), static_cast<float>(pos.z));
}

void World::onMapFirstLoadDone()
{
    if (auto* bag = Plug::find(svc::Knapsack))
        bag->RegisterEvent();
    if (fight_)
        fight_->registMouseEvent();
    if (locPlayer_)
        locPlayer_->onMapFirstLoadDone();
    if (updateInfo_) {
        updateInfo_->setState(1);
        updateInfo_->startTimer();
    }
    // This call goes to the shared factory, not to timers_. It captures nothing and looks the
    // connection up when it fires, so it does not depend on the world still being there.
    if (auto* shared = Plug::find(svc::TimerFactory)) {
        shared->addDelayCall(
            [] {
                if (auto* net = Plug::find(svc::NetClient))
                    net->sendCmd(L"进入游戏场景", L"手机");
            },
            kEnterSceneDelayMs);
    }
    if (auto* sound = Plug::find(svc::Sound))
        sound->playBgm();

    // The simulated day is a developer's tool: the developer setting turns it on.
    auto* config = Plug::find(svc::Config);
    // Read once, at this moment. The key combination below is registered either way, and
    // stepDevClock checks the flag.
    devClockOn_ = config && config->getConf() && config->getConf()->develop;
    if (auto* keys = Plug::find(svc::KeyState)) {
        auto weak = weakSelf();
        keys->regKeyCombo(
            [weak] {
                if (World* w = live(weak))
                    w->stepDevClock();
            },
            true, 0x11, true, 0x26, true, 0, false, 0, false, 0.0);
    }
}

// Reached from the UI's close hook and again from the destructor, so it can run twice in one
// session. Before start both pointers are null and it does nothing.
void World::closeClient()
{
    if (bus_) {
        boost::any empty;
        bus_->sendMsg(bus_->getMsgId(L"_msg_client_close"), empty);
    }
    if (locPlayer_)
        locPlayer_->stop();
}
