/*
 * Runs the local player's share of the game: the held item, picking, placing and digging cubes,
 * server messages about the map, and the timers for oxygen, drinking and flight. The constructor
 * creates the inventory and the pick function, start() builds the rest once, and onGameStart()
 * hooks up input and the camera after the map's first load. Edits by hand go through placeHook_
 * and digHook_, edits by scripts through the script* methods; both end in the map layer, and the
 * script module hears of a change after it succeeded. Callbacks wrapped in guarded() go dead once
 * the destructor resets life_.
 */
#include "player/LocPlayer.h"

#include "base/CubeTypes.h"
#include "base/ItemIds.h"
#include "base/Platform.h"
#include "base/oCube.h"
#include "core/EngineBlock.h"
#include "core/config/ConfigLoader.h"
#include "core/config/I_Config.h"
#include "core/data/I_DataCenter.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/msg/I_LiteMsg.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_EventReceiver.h"
#include "engine/I_LuaApi.h"
#include "engine/I_gEngine.h"
#include "engine/UserEvents.h"
#include "engine/camera/I_Camera.h"
#include "engine/gui/I_Texture.h"
#include "engine/input/I_KeyState.h"
#include "engine/input/I_TxtFrame.h"
#include "engine/node/I_MeshSec.h"
#include "engine/node/I_TextSec.h"
#include "engine/spirit/I_Spirit.h"
#include "contracts/I_Knapsack.h"
#include "net/I_NetClient.h"
#include "net/NetSubInterfaces.h"
#include "player/AirBubbles.h"
#include "player/DebugDisplay.h"
#include "player/DropRecover.h"
#include "player/EditFilter.h"
#include "player/PlaneParticle.h"
#include "player/HandTool.h"
#include "player/LieWen.h"
#include "contracts/I_CameraEx.h"
#include "player/ServerContexts.h"
#include "contracts/I_UI.h"
#include "world/I_MapLayer.h"

#include <boost/property_tree/ptree.hpp>
#include <irrlicht.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstring>

// Set by the constructor and emptied by the destructor, because its lambda holds a bare this. Test
// it before calling: an empty std::function throws.
std::function<const wchar_t*()> g_heldItemIconSource;

namespace {

// Life of one crash effect in milliseconds. The effect's delete animator gets it, and
// showCrashEffect drops list entries of that age, so both must use the same number.
constexpr int CrashEffectMs = 660;
constexpr int DrinkMs = 1000; // a drink of 3 every second in the water

// Neighbour order of every notification walk: -x, +x, -z, +z, -y, +y.
constexpr int Neighbours[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}};

// Callers append "config/" or "media/" directly, so the root has to end in a separator.
std::wstring resourceRoot() { return utf8ToWide(platform::resourceRoot()); }

// Tests a file by opening it for reading, so one that exists but can't be read counts as missing.
// The item table gets this function as its file check too.
bool fileOpens(const std::wstring& path)
{
    FILE* f = std::fopen(wideToUtf8(path).c_str(), "rb");
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

// World units to cube coordinates, 100 units to a cube: 250 gives 2. Integer division cuts towards
// zero, so 50 and -50 both give 0.
pos_t<int> cubeOf(pos_t<int> units) { return {units.x / 100, units.y / 100, units.z / 100}; }

// A camera position to cube coordinates: truncated to whole units, then divided.
pos_t<int> cubeOf(float x, float y, float z) { return {int(x) / 100, int(y) / 100, int(z) / 100}; }

} // namespace

LocPlayer::LocPlayer()
{
    digClock_.restart();
    g_heldItemIconSource = [this]() -> const wchar_t* { return heldItem_.iconPath; };
    PlugContext* ctx = Plug::context();
    block_ = ctx ? ctx->engineBlock : nullptr;
    // Stays null when there is no plug context or engine block; the methods below test it before
    // they use it.
    engine_ = block_ ? block_->engine : nullptr;

    knapsack_ = Plug::createPrivate(mod::PhoneKnapsack);
    if (!knapsack_) {
        report(L"LocPlayer: module \"PhoneKnapsack\" missing; playing without an inventory");
    } else {
        // Publishing hands out a plain pointer while knapsack_ stays the owner, so the destructor
        // has to withdraw it.
        Plug::publish(svc::Knapsack, knapsack_.get());
        knapsack_->onItemDrop = [this](DropItem d) { onItemDrop(d); };
        knapsack_->getItemDef = [this](int id) { return items_.source(id); };
        knapsack_->onCurItem = [this](int id) { setCurItem(id); };
    }
    irr::IrrlichtDevice* device = block_ ? block_->device : nullptr;
    bubbles_ = std::make_unique<AirBubbles>(device);
    planes_ = std::make_unique<PlaneParticle>(device);
    debug_ = std::make_unique<DebugDisplay>(device);
    drops_ = std::make_unique<DropRecover>(device);
    // Picks the cube under a screen point. Without an engine, out is left untouched; otherwise it
    // is filled even when nothing was hit, so the return value decides whether cube and face mean
    // anything. A negative x or y marks the pick as off screen.
    pickSource = [this](int x, int y, PickHit& out) {
        if (!engine_)
            return false;
        irr::core::vector3df hit, rayEnd(rayEnd_[0], rayEnd_[1], rayEnd_[2]);
        irr::core::vector3di cube;
        bool flag = false;
        int face = 0;
        const bool found = engine_->pickCubeAt(hit, flag, cube, face, x, y, rayEnd);
        out.hit[0] = hit.X;
        out.hit[1] = hit.Y;
        out.hit[2] = hit.Z;
        out.cube = {cube.X, cube.Y, cube.Z};
        out.face = face;
        out.rayEnd[0] = rayEnd.X;
        out.rayEnd[1] = rayEnd.Y;
        out.rayEnd[2] = rayEnd.Z;
        out.onScreen = x >= 0 && y >= 0;
        return found;
    };
}

LocPlayer::~LocPlayer()
{
    // Hooks left in other modules (the map layer's edit filter among them) now
    // answer false and do nothing; those modules may already be gone, so they
    // are not touched here.
    life_.reset();
    g_heldItemIconSource = nullptr;
    if (wKeyTimer_)
        wKeyTimer_->stop();
    if (lieWen_) {
        // The crack is ended and cleared while the node is still held; drop() then gives up the
        // reference that came from new in loadTerrainItems.
        lieWen_->stopCrack();
        lieWen_->reset();
        lieWen_->drop();
    }
    for (auto& e : crashEffects_)
        e.first->remove();
    if (crashPreload_)
        crashPreload_->remove();
    if (signTimer_)
        signTimer_->stop();
    for (auto& sign : signs_)
        sign.second->remove();
    if (signFrame_)
        signFrame_->setVisible(false);
    if (selectFrame_)
        selectFrame_->remove();
    if (selectTexture_)
        selectTexture_->release();
    if (knapsack_) {
        // These three hooks hold a bare this and are not wrapped in guarded(), so they must be
        // emptied before the members they reach are gone.
        knapsack_->onItemDrop = nullptr;
        knapsack_->getItemDef = nullptr;
        knapsack_->onCurItem = nullptr;
        // Withdraws the service just when it is still ours; an inventory published by someone else
        // in the meantime stays.
        if (Plug::find(svc::Knapsack) == knapsack_.get())
            Plug::publish(svc::Knapsack, nullptr);
    }
    if (script_) {
        script_->insertCube = nullptr;
        script_->removeCube = nullptr;
        script_->modifyCube = nullptr;
        script_->insertCubes = nullptr;
        if (Plug::find(svc::LuaApi) == script_.get())
            Plug::publish(svc::LuaApi, nullptr);
    }
}

void LocPlayer::report(const std::wstring& line)
{
    if (block_ && block_->log)
        block_->log(line.c_str());
}

// Translates a key. Without a language module or an entry the key itself comes back, so a caller
// that passes a real key gets text it can show.
const wchar_t* LocPlayer::text(const wchar_t* key)
{
    auto* lang = Plug::find(svc::MultiLanguage);
    const wchar_t* t = lang ? lang->getText(key) : nullptr;
    return t ? t : key;
}

// ---- I_LocPlayer ----

void LocPlayer::start()
{
    // A second call would register the callbacks and create the timers again.
    if (started_)
        return;
    started_ = true;
    // Must be found before the steps below: loadTerrainItems passes it to the crack node, and
    // initCubeMapProc hangs the edit filter on it.
    mapLayer_ = Plug::find(svc::MapLayer);
    inWater_ = false;
    clearPermittedHomes(checker_);
    planes_->visible = false;
    planes_->show();
    planes_->recreate();
    debug_->create();
    initLuaApi();
    initCube();
    loadTerrainItems();
    preloadCrashEffect();
    initCubeTimer();
    initUserEvent();
    initSelectFrame();
    initHoeItems();
    initDropItem();
    initNetClient();
    registerKeyCmdAndMessage();
    initCubeMapProc();
    initCallBack();
    initDoubleClickTimer();
    initBillBoardTimer();
}

void LocPlayer::stop() {}

void LocPlayer::onMapFirstLoadDone()
{
    // The event comes back through the event receiver, where initUserEvent has tied this id to
    // onGameStart.
    if (engine_)
        engine_->postUserEvent(userevent::MapFirstLoadDone, 0);
    if (auto* msg = Plug::find(svc::LiteMsg)) {
        const int id = msg->getMsgId(L"_msg_game_camera_start");
        boost::any none;
        // Id 0 is taken as an unregistered message and nothing is sent.
        if (id != 0)
            msg->sendMsg(id, none);
    }
    if (script_)
        script_->startTimer();
}

bool LocPlayer::getInsertPos(pos_t<int>& out)
{
    // out is input as well: a position with three non-zero coordinates is accepted as given. A
    // single zero coordinate makes the method work the position out from the pick.
    if (out.x != 0 && out.y != 0 && out.z != 0)
        return true;
    const pos_t<int> p = pickedCube_;
    if (p.x <= 0 || p.y <= 0 || p.z <= 0)
        return false;
    // Steps one cube (100 units) out of the picked face: a pick at {500, 300, 700} with face 2
    // gives {400, 300, 700}, with face 4 {500, 400, 700}. An unknown face leaves out as it was and
    // answers false.
    switch (pickedFace_) {
    case 0:
        out = {p.x, p.y, p.z - 100};
        return true;
    case 1:
        out = {p.x, p.y, p.z + 100};
        return true;
    case 2:
        out = {p.x - 100, p.y, p.z};
        return true;
    case 3:
        out = {p.x + 100, p.y, p.z};
        return true;
    case 4:
        out = {p.x, p.y + 100, p.z};
        return true;
    case 5:
        out = {p.x, p.y - 100, p.z};
        return true;
    default:
        return false;
    }
}

void LocPlayer::onItemDrop(DropItem) {}

void LocPlayer::setCurItem(int itemId)
{
    // Id -1 means an empty hand. Type 0 also keeps placeHook from placing, since that asks for
    // type 1.
    if (itemId == -1) {
        heldItem_.type = 0;
        heldItem_.id = -1;
    }
    if (const SItem* def = items_.find(itemId))
        heldItem_ = *def;
    eatPending_ = false; // another item calls the eat off (the hand hides its bar)
    if (lieWen_)
        lieWen_->setHandItem(itemId);
}

bool LocPlayer::getItem(int itemId, SItem& out) { return items_.get(itemId, out); }

int LocPlayer::getItemIdByName(const wchar_t*) { return -1; }

SItem& LocPlayer::getCurItem() { return heldItem_; }

void LocPlayer::playHandAction(const wchar_t* action)
{
    if (lieWen_ && action)
        lieWen_->handTool()->playAction(action);
}

bool LocPlayer::isOutOfSafeZone()
{
    // camera_ is set in onGameStart; before that the player counts as inside the zone.
    if (!camera_)
        return false;
    const auto e = camera_->getPosition();
    return !checkerInBoxes(checker_, cubeOf(e.X, e.Y, e.Z));
}

bool LocPlayer::getPickedCube(pos_t<int>& cube, int& face)
{
    cube = pickedCube_;
    face = pickedFace_;
    return true;
}

// ---- start chain ----

void LocPlayer::initLuaApi()
{
    script_ = Plug::createPrivate(mod::LuaApi);
    if (!script_) {
        report(L"LocPlayer: module \"LuaApi\" missing; cube edits run without script notifications");
        return;
    }
    Plug::publish(svc::LuaApi, script_.get());
    // Script edits take their own path instead of the player's hooks: they carry cube coordinates,
    // not world units, and don't depend on the held item.
    script_->insertCube = guarded([this](ins_cube q, bool f) { return scriptInsert(q, f); });
    script_->removeCube = guarded([this](pos_t<int> c, bool f) { return scriptRemove(c, f); });
    script_->modifyCube = guarded([this](pos_t<int> c, int t, int d, int v) { return scriptModify(c, t, d, v); });
    // The bulk insert goes to the map layer in one call; unlike the single insert it sends no
    // onCreate and no neighbour notices.
    script_->insertCubes = guarded([this](const ins_cube* list, int n) {
        return mapLayer_ && list && n > 0 && mapLayer_->insertCubes(list, n);
    });
    // Comes last, so that the service is published and the edit hooks are set by the time the
    // module initialises.
    script_->init();
}

void LocPlayer::initCube()
{
    // placeAt and removeDugCube call through these two and place or dig nothing while they are
    // empty. Both hooks take world units and convert to cube coordinates themselves.
    placeHook_ = [this](pos_t<int> p) { return placeHook(p); };
    digHook_ = [this](pos_t<int> p) { return digHook(p); };
}

void LocPlayer::loadTerrainItems()
{
    const std::wstring root = resourceRoot();
    const std::wstring path = root + L"config/" + L"terrain.jml";
    const auto& table = loadConfigFile(path.c_str());
    // Lines the table could not use come back in r.skipped and are logged; the rest is still
    // loaded.
    const ItemTable::LoadReport r = items_.load(table, root, fileOpens);
    for (const std::wstring& line : r.skipped)
        report(L"terrain.jml: " + line);
    // Every panel that names an item (the held item over the hotbar, the
    // store's popups) reads it here: in the player's language.
    if (I_DataCenter* texts = Plug::find(svc::DataCenter))
        items_.rename([texts](int id) { return texts->getItemText(id).name; });

    // The crack of the cube being dug, a scene node of our own.
    irr::scene::ISceneManager* smgr = block_ && block_->device ? block_->device->getSceneManager() : nullptr;
    // The crack is a scene node and can't exist without a scene manager. The second test keeps a
    // repeated call from making another node and losing the first.
    if (!smgr || lieWen_)
        return;
    // Stays an empty function when the block has no task queue.
    std::function<void(std::function<void()>)> post;
    if (block_->postTask)
        post = block_->postTask;
    // The new node carries one reference that belongs to us; the destructor drops it.
    lieWen_ = new LieWen(smgr, mapLayer_, post, engine_);
    lieWen_->loadTerrain(table);
    lieWen_->handTool()->iconSource = guarded([this]() -> const wchar_t* { return heldItem_.iconPath; });
    for (const std::wstring& line : lieWen_->handTool()->loadNotes)
        report(line);
    // The progress picture follows the aim point. Its last argument is true just while the player
    // is digging and a cube is picked, so a late stage report doesn't show it again.
    lieWen_->onStage = guarded([this](int stage) {
        if (auto* ui = Plug::find(svc::UI))
            ui->showDigProgress(aimPoint_[0], aimPoint_[1], stage, digging_ && cubePicked());
    });
    lieWen_->itemLookup = guarded([this](int id, SItem& out) { return items_.get(id, out); });
    lieWen_->pickQuery = guarded([this](pos_t<int>& cube, int& face) { return getPickedCube(cube, face); });
    lieWen_->heldItemId = guarded([this] { return heldItem_.id; });
}

void LocPlayer::preloadCrashEffect()
{
    // The same model that showCrashEffect loads for each dug cube is loaded once during start()
    // and kept, hidden, until the destructor. Without the file the game goes on with no preload.
    const std::wstring path = resourceRoot() + L"media/obj/crashEffect/crashEffect.X";
    if (!engine_ || !fileOpens(path))
        return;
    crashPreload_ = engine_->createSpirit();
    if (!crashPreload_)
        return;
    crashPreload_->load(path.c_str());
    crashPreload_->setVisible(false);
}

// Makes a timer that is set up but not started; the caller starts it. The result is null when the
// factory is missing or fails, which is why the timer members are tested before use.
std::shared_ptr<I_Timer> LocPlayer::makeTimer(int ms, std::function<void()> tick)
{
    auto* factory = Plug::find(svc::TimerFactory);
    if (!factory)
        return nullptr;
    std::shared_ptr<I_Timer> t = factory->createTimer();
    if (!t)
        return nullptr;
    t->setInterval(ms);
    t->setCallback(std::move(tick), "");
    return t;
}

void LocPlayer::initCubeTimer()
{
    // Repeats the placing every 300 ms for as long as preInsertCube succeeds; the first failure
    // stops the timer from within its own tick.
    placeTimer_ = makeTimer(300, [this] {
        if (!preInsertCube() && placeTimer_)
            placeTimer_->stop();
    });
    digTimer_ = makeTimer(500, [this] { digStep(); });
    // The 2000 ms hold for the first tick; after that oxygenTick sets the interval to suit where
    // the player is.
    oxygenTimer_ = makeTimer(2000, [this] { oxygenTick(); });
    drinkTimer_ = makeTimer(DrinkMs, [this] { drinkTick(); });
}

void LocPlayer::initUserEvent()
{
    if (!block_ || !block_->eventReceiver)
        return;
    // Two registrations: eventUser gets the general user events, while the end of the map's first
    // load is tied by its id to onGameStart.
    block_->eventReceiver->regUserEvent(guarded([this](int id, int value) { return eventUser(id, value); }));
    block_->eventReceiver->regUserEventById(guarded([this](int) { return onGameStart(); }),
                                            userevent::MapFirstLoadDone);
    if (engine_)
        engine_->setFog(0, 0, 0);
}

void LocPlayer::initSelectFrame()
{
    if (!engine_)
        return;
    selectFrame_ = engine_->createMeshSec();
    if (!selectFrame_)
        return;
    const std::wstring dir = resourceRoot() + L"media/obj/线框/";
    const std::wstring mesh = dir + L"线框.X", picture = dir + L"线框.png";
    if (!fileOpens(mesh))
        report(L"缺少资源 " + mesh);
    selectFrame_->load(mesh.c_str());
    // The wrapper keeps the picture in the driver while the frame shows it.
    selectTexture_ = engine_->createTexture();
    if (selectTexture_ && fileOpens(picture) && selectTexture_->load(picture.c_str()))
        selectFrame_->setTexture(selectTexture_);
    else
        report(L"缺少资源 " + picture);
    // Starts hidden. The frame's visibility also serves as state: removeDugCube digs nothing while
    // it is hidden.
    selectFrame_->setVisible(false);
}

void LocPlayer::initHoeItems()
{
    hoeItems_ = {itemid::WoodenHoe, itemid::StoneHoe, itemid::IronHoe, itemid::GoldHoe, itemid::DiamondHoe};
}

void LocPlayer::initNetClient()
{
    // Without a network client none of the server callbacks exist and the player simply runs
    // alone. Scene and backpack are tested one by one, since either may be absent.
    auto* net = Plug::find(svc::NetClient);
    if (!net)
        return;
    net->regJsonCallback(L"被击退", guarded([this](const wchar_t* ctx) { onKnockBack(ctx); }));
    I_SCENE* scene = net->getScene();
    I_BACK_PACK* bag = net->getBackPack();
    if (bag)
        bag->regOnItemDrop(guarded([this](DropItem d) { drops_->addDrop(d); }));
    if (scene)
        scene->regOnItemVanish(guarded([this](int id) { drops_->removeDrop(id); }));
    if (bag)
        bag->regOnPickupItem(guarded([this](int id) { onPickedUp(id); }));
    if (scene)
        scene->regOnEnterMapInfo(guarded([this](const MapInitInfor* m) { onEnterMap(m); }));
    net->regJsonCallback(L"地图安全区设定", guarded([this](const wchar_t* ctx) { onSafeZones(ctx); }));
    net->onProtectedLots = guarded([this](const ProtectedLot* lots) { onLots(lots); });
    net->regJsonCallback(L"天气改变", guarded([this](const wchar_t* ctx) { onWeather(ctx); }));
    if (scene)
        scene->regOnBillBoardContentInit(guarded([this](const BillBoardContent* b) { onSignText(b); }));
}

void LocPlayer::registerKeyCmdAndMessage()
{
    // Digging everything at one touch is a developer's tool: only where the
    // developer setting is on.
    auto* config = Plug::find(svc::Config);
    const bool develop = config && config->getConf() && config->getConf()->develop;
    auto* keys = Plug::find(svc::KeyState);
    if (keys && develop)
        keys->regKeyCmd(L"instantdig", guarded([this](const wchar_t*) { instantDig_ = !instantDig_; }));
    if (keys)
        keys->regKeyCombo(guarded([this] { toggleDebugDisplay(); }), true, 192, true, 0, false, 0, false, 0, false,
                          0.5);
    // The payload can hold any type, so it is checked to be an int before it is read.
    if (auto* msg = Plug::find(svc::LiteMsg))
        msg->regMsg(L"_msg_locPlayerId", guarded([](boost::any& payload) {
                        if (can_cast<int>(payload))
                            addPermittedHome(get<int>(payload));
                    }),
                    0, false, nullptr);
    registFlyRecEvent();
}

void LocPlayer::flyTimer()
{
    // One tick a second, because flyTick counts flySeconds_ down by one each time.
    flyTimer_ = makeTimer(1000, [this] { flyTick(); });
}

void LocPlayer::initCubeMapProc()
{
    if (!mapLayer_)
        return;
    EditFilterServices s;
    // The filter reaches permissions, dialogs and player data through these functions. Services
    // are looked up at each call rather than stored, so one that is published later, or withdrawn,
    // is handled.
    s.checkPermission = [this](pos_t<int> c) { return checkPermission(checker_, c); };
    s.permissionDialog = [](int kind) {
        if (auto* ui = Plug::find(svc::UI))
            ui->permissionDialog(kind);
    };
    s.mapEntry = [](int& type, int& owner) {
        auto* data = Plug::find(svc::DataCenter);
        if (!data)
            return false;
        const MapInitInfor m = data->getMapInitInfo();
        type = m.mapType;
        // The owner is the first int-sized piece of the raw rest field; memcpy reads it whatever
        // its alignment.
        std::memcpy(&owner, m.rest, sizeof owner);
        return true;
    };
    s.localPlayerId = [] {
        auto* data = Plug::find(svc::DataCenter);
        return data ? data->getLocPlayerInfo().playerId : 0;
    };
    s.notice = [this](const wchar_t* key, int ms) {
        if (auto* ui = Plug::find(svc::UI))
            ui->showTip(text(key), ms, nullptr);
    };
    mapLayer_->OnOptCube = guarded(makeEditFilter(std::move(s)));
}

void LocPlayer::initCallBack()
{
    if (auto* ui = Plug::find(svc::UI)) {
        ui->onPermitAdded = guarded([](int id) { addPermittedHome(id); });
        ui->onPermitRemoved = guarded([](int id) { removePermittedHome(id); });
    }
    if (auto* camera = Plug::find(svc::CameraEx)) {
        // The end of a leap also ends flying. The permission flyAllowed_ is kept, so the player
        // may take off again while time is left.
        camera->onLeapDone = guarded([this] {
            flying_ = false;
            if (auto* ui = Plug::find(svc::UI))
                ui->setFlyState(flyAllowed_, false);
            if (auto* cam = Plug::find(svc::CameraEx))
                cam->setMoveMode(MoveWalk);
        });
        camera->onToggleFly = guarded([this] { return onFlyTap(); });
    }
}

void LocPlayer::initDoubleClickTimer()
{
    // Together with tapTick this is a window of about 350 ms: seven ticks of 50 ms when the count
    // starts at 0.
    tapTimer_ = makeTimer(50, [this] { tapTick(); });
}

// ---- game start ----

bool LocPlayer::onGameStart()
{
    // Reached through the MapFirstLoadDone event. From here on the methods that need camera_ do
    // their work.
    camera_ = engine_ ? engine_->getCamera() : nullptr;
    if (knapsack_)
        knapsack_->start();
    if (auto* ui = Plug::find(svc::UI))
        // The eat bar hands back its length; the item eaten is the one it was
        // started for, once (the lift may have eaten it already).
        ui->onUseItem = guarded([this](int) {
            if (!eatPending_)
                return;
            eatPending_ = false;
            onUseItem(eatingItem_);
        });
    if (block_ && block_->eventReceiver) {
        // Keys and mouse are hooked up at this point and not in start(), so input does nothing
        // before the map has loaded.
        block_->eventReceiver->regKeyEvent(guarded([this](const xEvent::xKeyInput& k) { return eventKey(k); }));
        block_->eventReceiver->regMouseEvent(guarded([this](const xEvent::xMouseInput& m) { return onMouse(m); }),
                                             3);
    }
    if (camera_)
        camera_->setInputEnabled(true);
    // The camera of the game exists now: the hand's model hangs under it.
    if (lieWen_ && camera_)
        lieWen_->setHandItem(heldItem_.id);
    if (engine_)
        engine_->setCursorVisible(false);
    // The arrival is done: chunk builds move to the render thread, and the
    // collision callback may now test the cubes the player stands on.
    if (block_) {
        block_->mapReady = true;
        block_->threadedRender = true;
    }
    return false;
}

void LocPlayer::onUseItem(int itemId)
{
    auto* ui = Plug::find(svc::UI);
    auto* net = Plug::find(svc::NetClient);
    // Slot 0 is used when there is no UI to ask.
    const int slot = ui ? ui->getShortcutIndex() : 0;
    if (net && net->getBackPack()) {
        unsigned char record[8] = {0};
        // Layout of the 8-byte record: two zero bytes, the slot as 16 bits at offset 2, then -1 as
        // 32 bits at offset 4.
        const std::uint16_t index = std::uint16_t(slot);
        const std::int32_t none = -1;
        std::memcpy(record + 2, &index, sizeof index);
        std::memcpy(record + 4, &none, sizeof none);
        net->getBackPack()->useUpHotbarItem(record);
    }
    if (ui)
        ui->onTaskEvent(6, itemId, 1, nullptr);
}

// ---- cube edits ----

int LocPlayer::cubeType(pos_t<int> c)
{
    // A cube that can't be had, or a missing map layer, reads as type 0, which the callers treat
    // as nothing there.
    const oCube* q = mapLayer_ ? mapLayer_->getCube(c.x, c.y, c.z) : nullptr;
    return q ? q->type() : 0;
}

// Tells the script about each of the six neighbours of a cube that was placed or removed. type is
// the changed cube's own type; after a dig it can't be read from the map any more, so the caller
// must pass it in.
void LocPlayer::walkNeighbours(pos_t<int> c, int type, bool placed)
{
    if (!script_ || !mapLayer_)
        return;
    for (const auto& d : Neighbours) {
        const pos_t<int> n{c.x + d[0], c.y + d[1], c.z + d[2]};
        const int nt = cubeType(n);
        // Empty neighbours get no notice.
        if (nt == 0)
            continue;
        if (placed)
            script_->onRoundInsert(type, nt, c, n);
        else
            script_->onRoundRemove(type, nt, c, n);
    }
}

bool LocPlayer::placeHook(pos_t<int> p)
{
    // Items of type 1 can be placed as cubes; for others the player gets a hint. The answer is
    // true although nothing was placed, as it is when the script steps in below, so true doesn't
    // prove that there is a new cube.
    if (heldItem_.type != 1) {
        if (block_ && block_->showTip)
            block_->showTip(text(L"set.请选择物品"));
        return true;
    }
    if (!mapLayer_)
        return false;
    const pos_t<int> c = cubeOf(p);
    const int id = heldItem_.id;
    // A present cube blocks the spot unless it is water, which may be built over.
    if (const oCube* target = mapLayer_->getCube(c.x, c.y, c.z);
        target && target->present() && target->type() != cubetype::Water)
        return false;
    if (id == cubetype::CopyEntrance) {
        // The dungeon-copy entrance is announced before it is placed.
        unsigned char record[80] = {0};
        // Layout of the 80-byte record: three 32-bit cube coordinates at offsets 4 to 15, then the
        // name with its terminator from offset 16.
        const std::int32_t xyz[3] = {c.x, c.y, c.z};
        std::memcpy(record + 4, xyz, sizeof xyz);
        const wchar_t name[] = L"狼骨堆";
        static_assert(sizeof name <= 80 - 16, "the name fits its field");
        std::memcpy(record + 16, name, sizeof name);
        auto* net = Plug::find(svc::NetClient);
        if (net && net->getScene())
            net->getScene()->createCopyMap(record);
    }
    if (script_) {
        const pos_t<int> picked = cubeOf(pickedCube_);
        // The script is asked before the map changes, and a true answer ends the placing here. The
        // water item is announced to it as the water cube, and the picked cube is passed along in
        // cube coordinates.
        if (script_->onReadyInsert(id == itemid::WaterBlock ? cubetype::Water : id, c.x, c.y, c.z, picked.x,
                                   picked.y, picked.z))
            return true;
    }
    int direction = 0;
    // These three have a front, so the camera's yaw picks one of four directions. A yaw of 90
    // gives 2, 200 gives 1, 300 gives 3; 20 or 330 fall in no range and keep 0. A limit belongs to
    // the lower range: 135 still gives 2.
    if (id == cubetype::CookingPot || id == cubetype::Furnace || id == cubetype::Chest) {
        I_Camera* cam = engine_ ? engine_->getCamera() : nullptr;
        const float yaw = cam ? cam->getRotation().Y : 0.f;
        if (yaw > 45 && yaw <= 135)
            direction = 2;
        else if (yaw > 135 && yaw <= 225)
            direction = 1;
        else if (yaw > 225 && yaw <= 315)
            direction = 3;
    }
    ins_cube q;
    q.x = c.x;
    q.y = c.y;
    q.z = c.z;
    q.type = id;
    q.direction = std::uint8_t(direction);
    q.data = 0;
    const bool r = mapLayer_->insertCube(&q, true, true);
    if (r) {
        // Notices follow a successful insert, so that a script which looks at the map finds the
        // new cube there.
        if (id != 0 && script_)
            script_->onCreate(id, c.x, c.y, c.z);
        walkNeighbours(c, id, true);
    }
    return r;
}

bool LocPlayer::digHook(pos_t<int> p)
{
    if (!mapLayer_)
        return false;
    const pos_t<int> c = cubeOf(p);
    // The type must be read before digCube; afterwards the notices could no longer say what was
    // removed.
    const int t = cubeType(c);
    const bool r = mapLayer_->digCube(c, true);
    if (r) {
        if (t != 0 && script_)
            script_->onRemove(t, c.x, c.y, c.z);
        walkNeighbours(c, t, false);
    }
    return r;
}

// Inserts at cube coordinates without placeHook's tests for the held item or an occupied spot. The
// script's one flag fills both flags of the map layer's insert.
bool LocPlayer::scriptInsert(ins_cube q, bool flag)
{
    if (!mapLayer_)
        return false;
    const bool r = mapLayer_->insertCube(&q, flag, flag);
    if (r) {
        if (q.type != 0 && script_)
            script_->onCreate(q.type, q.x, q.y, q.z);
        walkNeighbours({q.x, q.y, q.z}, q.type, true);
    }
    return r;
}

bool LocPlayer::scriptRemove(pos_t<int> c, bool flag)
{
    if (!mapLayer_)
        return false;
    const int t = cubeType(c);
    const bool r = mapLayer_->digCube(c, flag);
    if (r) {
        if (t != 0 && script_)
            script_->onRemove(t, c.x, c.y, c.z);
        walkNeighbours(c, t, false);
    }
    return r;
}

bool LocPlayer::scriptModify(pos_t<int> c, int type, int direction, int data)
{
    // Type 0 is refused, so a cube can't be deleted this way; that is scriptRemove's work. A
    // change is reported with onCreate for the new type, and the neighbours are not told.
    if (type == 0 || !mapLayer_)
        return false;
    if (!mapLayer_->modifyCube(c, type, std::uint8_t(direction), data))
        return false;
    if (script_)
        script_->onCreate(type, c.x, c.y, c.z);
    return true;
}

bool LocPlayer::placeAt(pos_t<int> p)
{
    // Takes world units. A zero coordinate is refused too, in line with getInsertPos, where zero
    // stands for not set.
    if (p.x <= 0 || p.y <= 0 || p.z <= 0)
        return false;
    return placeHook_ ? placeHook_(p) : false;
}

bool LocPlayer::isClearOfPlayer(pos_t<int> p)
{
    I_Camera* cam = engine_ ? engine_->getCamera() : nullptr;
    if (!cam)
        return true;
    const auto e = cam->getPosition();
    // p is the cube's corner, so 50 is added to compare with its centre. Being far enough on one
    // axis is sufficient: more than 80 units sideways or 175 in height. With p.x = 500 the centre
    // is 550; an eye at x 640 is 90 away and clear, one at 620 is 70 away and needs another axis
    // to clear it.
    return std::abs(int(e.X - float(p.x + 50))) > 80 || std::abs(int(e.Z - float(p.z + 50))) > 80 ||
           std::abs(int(e.Y - float(p.y + 50))) > 175;
}

bool LocPlayer::hasWaterNearby(float x, float y, float z)
{
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            // Looks at 5 by 5 cubes around the point, in its own layer alone. For x = 1050 the
            // columns run from 850 / 100 = 8 to 1250 / 100 = 12; water above or below is not seen.
            const pos_t<int> c{int((x - 200 + 100 * i) / 100), int(y / 100), int((z - 200 + 100 * j) / 100)};
            if (cubeType(c) == cubetype::Water)
                return true;
        }
    return false;
}

void LocPlayer::finishDig(float, float, float)
{
    const double d = digClock_.elapsed() * 1000.0;
    lastDigMs_ = d;
    // The time since digClock_ was last restarted costs thirst, one point for each full 3000 ms
    // beyond the first 950. 3000 ms give 0.68, cut to 0; 3950 ms give 1; 7000 ms give 2.01, cut to
    // 2.
    const float k = d >= 950 ? float((d - 950) / 3000) : 0.f;
    if (auto* ui = Plug::find(svc::UI))
        ui->changeThirst(-int(k));
    digClock_.restart();
    removeDugCube();
}

void LocPlayer::removeDugCube()
{
    if (!selectFrame_ || !selectFrame_->isVisible())
        return;
    const pos_t<int> c = cubeOf(pickedCube_);
    // Type, effect, crack and container are dealt with while the cube still stands; once digHook_
    // has run, the map no longer tells what was here.
    const int t = cubeType(c);
    if (const SItem* def = items_.find(t))
        showCrashEffect(def->iconPath, hitPoint_[0], hitPoint_[1], hitPoint_[2]);
    if (lieWen_)
        lieWen_->reset();
    if (knapsack_)
        knapsack_->removeContainer(c, t);
    if (digHook_)
        digHook_(pickedCube_);
    // Hiding the frame also closes the dig: another call does nothing until a cube is framed
    // again.
    selectFrame_->setVisible(false);
}

void LocPlayer::showCrashEffect(const wchar_t* texture, float x, float y, float z)
{
    if (!engine_ || !engine_->getCamera())
        return;
    const std::int64_t now = util::steadyMillis();
    // Entries are added in time order and live equally long, so the oldest is at the front and the
    // loop can stop at the first young one. At 1000, an entry from 300 is 700 old and goes, one
    // from 500 stays.
    while (!crashEffects_.empty() && now - crashEffects_.front().second >= CrashEffectMs) {
        crashEffects_.front().first->remove();
        crashEffects_.pop_front();
    }
    const std::wstring path = resourceRoot() + L"media/obj/crashEffect/crashEffect.X";
    if (!fileOpens(path))
        return;
    I_Spirit* s = engine_->createSpirit();
    if (!s)
        return;
    s->load(path.c_str());
    s->setTextureLayer(0, texture);
    s->setMaterialFlag(0x1000, true); // normalise normals
    s->setMaterialType(0);
    const int l = engine_->getSkyLight();
    // Brightness follows the sky light: 15 gives 18 / 180 + 0.3 = 0.4, and 86 gives about 0.79.
    // From 87 on it jumps to a fixed 1.1.
    s->setBrightness(l + 3 < 90 ? float((l + 3) / 100.0 / 1.8 + 0.3) : 1.1f);
    s->setPosition(x, y, z);
    s->setCurrentFrame(3);
    // Plays frames 3 to 14 once, without looping.
    s->setFrameLoop(3, 14);
    s->setLoopMode(false);
    s->setScale(0.5f, 0.5f, 0.5f);
    s->addCollision({20, 45, 20}, {0, -50, 0}, {0, 0, 0}); // the pieces fall to the ground
    s->addDeleteAnimator(CrashEffectMs);
    crashEffects_.emplace_back(s, now);
}

// ---- permission and server messages ----

void LocPlayer::onEnterMap(const MapInitInfor* info)
{
    if (!info)
        return;
    // The map info is stored before the UI is told, so that a panel asking the data centre already
    // gets the new map. The permission checker is switched in between, to the kind that fits the
    // map type.
    if (auto* data = Plug::find(svc::DataCenter))
        data->setMapInitInfo(info);
    switchPermissionChecker(checker_, checkerKindForMapType(info->mapType));
    if (auto* ui = Plug::find(svc::UI))
        ui->onMapInit(info);
}

void LocPlayer::onSafeZones(const wchar_t* context)
{
    // All or nothing: a message that can't be parsed is logged and adds no box. A null context is
    // parsed as empty text.
    auto boxes = parseSafeZones(context ? context : L"");
    if (!boxes) {
        report(L"LocPlayer: safe zones not understood; nothing changed");
        return;
    }
    for (const Box& b : *boxes)
        addCheckerBox(checker_, b.min, b.max);
}

void LocPlayer::onLots(const ProtectedLot* lots)
{
    if (!lots || lots->count < 0)
        return;
    // Size of the block: a 4-byte count, then 28 bytes per lot, so 3 lots make 88. It is worked
    // out in 64 bits because the loader takes an int; from 76695845 lots on the size no longer
    // fits and the message is dropped.
    const long long bytes = 4LL + 28LL * lots->count;
    if (bytes > INT32_MAX)
        return;
    loadCheckerRegions(checker_, reinterpret_cast<const std::int32_t*>(lots), int(bytes));
}

void LocPlayer::onKnockBack(const wchar_t* context)
{
    auto from = parseKnockBack(context ? context : L"");
    if (!from) {
        report(L"LocPlayer: knock-back not understood; nothing moved");
        return;
    }
    // camera_ is unset until the game starts, so the engine's camera is the fallback.
    I_Camera* cam = camera_ ? camera_ : (engine_ ? engine_->getCamera() : nullptr);
    if (!cam || !mapLayer_)
        return;
    const auto e = cam->getPosition();
    auto sign = [](float v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); };
    // One cube away from the source on x and z. With the eye at x 1050 and the source at 900, the
    // target is 10 + 1 = 11; with equal x there is no move on that axis. The source's height plays
    // no part.
    const int cx = int(e.X) / 100 + sign(e.X - (*from)[0]);
    const int cy = int(e.Y) / 100;
    const int cz = int(e.Z) / 100 + sign(e.Z - (*from)[2]);
    const oCube* at = mapLayer_->getCube(cx, cy, cz);
    const oCube* above = mapLayer_->getCube(cx, cy + 1, cz);
    // If either cube can't be had, the player stays put rather than being pushed into an unknown
    // place.
    if (!at || !above)
        return;
    // Both the cube at eye level and the one above must be free of collision. The camera then
    // lands at the target cube's corner, one cube higher than the eye's cube.
    if (mapLayer_->getCubeCollision(at->type()) == 0 && mapLayer_->getCubeCollision(above->type()) == 0)
        cam->setPosition(float(cx * 100), float((cy + 1) * 100), float(cz * 100));
}

// ---- timer ticks ----

void LocPlayer::oxygenTick()
{
    I_Camera* cam = engine_ ? engine_->getCamera() : nullptr;
    if (!cam || !mapLayer_ || !oxygenTimer_)
        return;
    const auto e = cam->getPosition();
    auto* ui = Plug::find(svc::UI);
    // The eye's cube decides. In water one oxygen is lost and the next tick comes after 2 s;
    // outside one is gained every second, so recovery is twice as fast as the loss.
    if (cubeType(cubeOf(e.X, e.Y, e.Z)) == cubetype::Water) {
        oxygenTimer_->setInterval(2000);
        if (ui)
            ui->changeOxygen(-1);
    } else {
        oxygenTimer_->setInterval(1000);
        if (ui)
            ui->changeOxygen(1);
    }
}

void LocPlayer::drinkTick()
{
    // Called by the timer, and by stopDrinking when the second is full. Both the saved time and
    // the clock restart, or the same second would be paid for twice.
    drinkWaitedMs_ = 0;
    drinkClock_.restart();
    if (drinkTimer_)
        drinkTimer_->setInterval(DrinkMs); // a full second again after a resumed one
    if (auto* ui = Plug::find(svc::UI))
        ui->changeThirst(3);
}

// Started at each entry into the water, the drinking timer would begin its
// second anew each time, and a swimmer who hops out and back in at the surface
// more often than once a second would never drink: it goes on instead with the
// part of the second it has already spent in the water.
void LocPlayer::startDrinking()
{
    // A repeated call while drinking must change nothing; restarting the clock would lose the time
    // already spent.
    if (!drinkTimer_ || drinking_)
        return;
    // With 400 ms saved up the timer fires after 600. The lower limit of 1 keeps the interval
    // positive.
    drinkTimer_->setInterval(std::max(1, DrinkMs - int(drinkWaitedMs_)));
    drinkTimer_->start();
    drinkClock_.restart();
    drinking_ = true;
}

void LocPlayer::stopDrinking()
{
    if (!drinkTimer_)
        return;
    drinkTimer_->stop();
    // Time is added just for a running drink, so a second stop doesn't count time spent out of the
    // water.
    if (drinking_) {
        // With 700 ms saved and 350 more in the water the sum is 1050, and drinkTick pays out at
        // once and sets the saved time back to 0.
        drinkWaitedMs_ += drinkClock_.elapsed() * 1000.0;
        // The second was full before the timer's turn came in this frame.
        if (drinkWaitedMs_ >= DrinkMs)
            drinkTick();
    }
    drinking_ = false;
}

void LocPlayer::tapTick()
{
    // The count is tested before it is raised: from 0, the first six ticks see 0 to 5 and the
    // seventh sees 6 and stops the timer.
    if (tapTicks_++ >= 6 && tapTimer_)
        tapTimer_->stop();
}

void LocPlayer::flyTick()
{
    --flySeconds_;
    auto* ui = Plug::find(svc::UI);
    // Shown as minutes and seconds: 124 seconds left appear as 2 and 4.
    if (ui)
        ui->showFlyTime(flySeconds_ / 60, flySeconds_ % 60);
    // Time is up: the count is held at 0, the timer stops, and a player still in the air is put
    // back to walking. The permission goes even if nobody is flying.
    if (flySeconds_ < 1) {
        flySeconds_ = 0;
        if (flyTimer_)
            flyTimer_->stop();
        flyAllowed_ = false;
        if (flying_) {
            flying_ = false;
            if (auto* cam = Plug::find(svc::CameraEx))
                cam->setMoveMode(MoveWalk);
        }
    }
    // Comes after the expiry step, so the UI gets the state as it now stands, on every tick.
    if (ui)
        ui->setFlyState(flyAllowed_, flying_);
}

PLUG_REGISTER_MODULE(LocPlayer, I_LocPlayer)
