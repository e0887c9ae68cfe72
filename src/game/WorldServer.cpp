// The world's handlers of server messages: the local player's placement and
// revival, other players, creatures, arrows, deaths, map leaps, dungeon copies,
// the server clock and the loss of the link.
#include "game/World.h"

#include "base/CubeTypes.h"
#include "base/SItem.h"
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "engine/I_gEngine.h"
#include "engine/UserEvents.h"
#include "engine/input/I_KeyState.h"
#include "game/WorldRules.h"
#include "net/I_NetClient.h"
#include "net/I_StartUI.h"
#include "net/NetSubInterfaces.h"
#include "contracts/I_CameraEx.h"
#include "contracts/I_FightBase.h"
#include "contracts/I_LocPlayer.h"
#include "contracts/I_PlayerMgr.h"
#include "contracts/I_SpiritMgr.h"
#include "contracts/I_UI.h"
#include "world/I_MapLayer.h"
#include "world/I_OptCube.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

std::wstring gotoText(int x, int y, int z)
{
    return L"goto," + std::to_wstring(x) + L"|" + std::to_wstring(y) + L"|" + std::to_wstring(z);
}

// Engine units to cubes, 100 to a cube, cut toward zero: 250 gives 2, -350 gives -3, and both 50
// and -50 give 0.
int toCube(int units) { return static_cast<int>(std::trunc(units / 100.0)); }

} // namespace

// Hooks the world up to the network client. The handlers capture the weak handle instead of `this`
// and do nothing when live() yields null, so a message that comes after the world is gone is
// dropped. net_ is used unchecked and must be set before this call; the scene and the back pack
// may be null, and their handlers are then not registered.
void World::registerServerHandlers()
{
    auto weak = weakSelf();
    I_SCENE* scene = net_->getScene();
    if (scene) {
        scene->regOnLocPlayerPos([weak](pos_t<int> pos, int id) {
            if (World* w = live(weak))
                w->onLocPlayerPos(pos, id);
        });
        scene->regOnRecvMulPos([weak](playerPos* list, int count) {
            if (World* w = live(weak))
                w->onRecvMulPos(list, count);
        });
        scene->regOnPlayerEnter([weak](playerEnterInfo info) {
            World* w = live(weak);
            // The manager is tested when the message arrives, not at registration, so it may be
            // set later or be absent without registering again.
            if (w && w->players_)
                w->players_->onPlayerEnter(info);
        });
        scene->regOnPlayerLeave([weak](int id) {
            World* w = live(weak);
            if (w && w->players_)
                w->players_->onPlayerLeave(id);
        });
        scene->regOnOffLine([weak](int id) {
            World* w = live(weak);
            if (w && w->players_)
                w->players_->onPlayerOffline(id);
        });
        scene->regOnSpiritEnter([weak](int id, int type, pos_t<int> pos) {
            World* w = live(weak);
            if (w && w->spirits_)
                w->spirits_->addSpirit(id, type, pos);
        });
        scene->regOnRecvMulSpiritMove([weak](SpriteMove* list, int count) {
            World* w = live(weak);
            if (w && w->spirits_)
                w->spirits_->moveSpirits(list, count);
        });
        scene->regOnSpiritLeave([weak](int id) {
            World* w = live(weak);
            if (w && w->spirits_)
                w->spirits_->onSpiritLeave(id);
        });
        scene->regOnSpiritDied([weak](SpiritDied died) {
            World* w = live(weak);
            if (w && w->spirits_)
                w->spirits_->onSpiritDied(died);
        });
    }
    net_->onHurtByAnim = [weak](int creatureId, int targetId) {
        if (World* w = live(weak))
            w->onHurtByAnim(creatureId, targetId);
    };
    net_->regJsonCallback(L"hunger", [weak](const wchar_t* text) {
        World* w = live(weak);
        int hunger = 0;
        // The network client also hands us our own change requests ("-5" a
        // minute): a change, not a value. Taken as a value it starved the
        // player; the server's answer brings the new value.
        if (w && w->ui_ && worldrules::readInt(text, hunger) && hunger >= 0)
            w->ui_->setHunger(hunger);
    });
    net_->regLinkEvent([weak](I_NetClient::LinkEvent event) {
        World* w = live(weak);
        // Both ways of losing the link end in the same cleanup; other link events are ignored.
        if (w && (event == I_NetClient::LinkEvent::Lost || event == I_NetClient::LinkEvent::Replaced))
            w->onLinkLost();
    });
    if (I_BACK_PACK* pack = net_->getBackPack()) {
        pack->regOnPlayerCurEquipChange([weak](int id, int slot, int item) {
            World* w = live(weak);
            if (w && w->players_)
                w->players_->onPlayerHold(id, slot, item);
        });
    }
    net_->onAvatarState = [weak](ObjStat stat) {
        World* w = live(weak);
        if (w && w->players_)
            w->players_->onObjStat(stat);
    };
    net_->onShot = [weak](shootArrowInfo shot) {
        if (World* w = live(weak))
            w->onShot(shot);
    };
    if (scene) {
        scene->regOnLeapNewMap([weak](pos_t<int> pos) {
            if (World* w = live(weak))
                w->onLeapNewMap(pos);
        });
        scene->regOnCreateCopyMap([weak](bool created, CopyMapInfo info) {
            if (World* w = live(weak))
                w->onCreateCopyMap(created, info);
        });
    }
    net_->onPlayerDied = [weak](Msg_player_die* record) {
        if (World* w = live(weak))
            w->onPlayerDie(record);
    };
    // Only the world's own state is touched after the revival returns: the
    // wait inside it re-enters the network pump, which may replace this slot.
    net_->onPlayerPosSet = [weak](pos_t<int> pos, int id) {
        if (World* w = live(weak))
            w->onRevive(pos, id);
    };
    net_->onOtherPlayerAttr = [weak](int id, const wchar_t* family, int level) {
        World* w = live(weak);
        if (w && w->players_)
            w->players_->onPlayerInfo(id, family, level);
    };
}

void World::onRecvMulPos(playerPos* list, int count)
{
    if (!list || !players_)
        return;
    for (int i = 0; i < count; ++i) {
        // The records lie in the received frame as sent, not aligned: copy each out.
        playerPos p;
        // The offset is counted in bytes, so record 2 starts 2 * sizeof p after the list. A count
        // of zero or less copies nothing.
        std::memcpy(&p, reinterpret_cast<const char*>(list) + std::size_t(i) * sizeof p, sizeof p);
        players_->movePlayer(p);
    }
}

// Finds where the target stands, then has the creature play its attack toward that point. The
// local player's place is taken from the active camera, another player's from the player manager.
// If no place is found, no attack is shown.
void World::onHurtByAnim(int creatureId, int targetId)
{
    posge target(0, 0, 0);
    if (targetId == localPlayerInfo_.playerId) {
        irr::scene::ICameraSceneNode* active =
            block_ && block_->device ? block_->device->getSceneManager()->getActiveCamera() : nullptr;
        if (!active)
            return;
        target = active->getPosition();
    } else {
        if (!players_)
            return;
        target = players_->getPlayerPos(targetId);
        // The manager's answer for an unknown id is taken to be the origin, so the origin can't be
        // used as a real target here.
        if (target == posge(0, 0, 0))
            return; // not a player the manager holds
    }
    if (spirits_)
        spirits_->spiritAttack(creatureId, target.X, target.Y, target.Z);
}

void World::onLinkLost()
{
    if (spirits_)
        spirits_->clearSpirits();
}

// Draws an arrow reported by the server through the weapon that fight_ returns. The record holds
// its points as integer triples, which f turns into the float vectors showShot takes. Without a
// fight module or that weapon the shot is skipped.
void World::onShot(const shootArrowInfo& shot)
{
    I_WeaponBase* bow = fight_ ? fight_->selectWeapon(3) : nullptr;
    if (!bow)
        return;
    auto f = [](const std::int32_t* v) {
        return posge(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
    };
    bow->showShot(shot.ammoType, f(shot.start), f(shot.end), f(shot.rotation));
}

void World::onLeapNewMap(pos_t<int> pos)
{
    // Tested before anything is changed: a refused position leaves the camera, the players and the
    // creatures as they were.
    if (!inWorld(pos, L"leap"))
        return;
    if (block_)
        block_->threadedRender = false; // builds run at once until the leap is done
    if (camera_)
        camera_->LeapNewMap(pos);
    // Other players are hidden while creatures are cleared, so the two groups are not in the same
    // state after a leap.
    if (players_)
        players_->hideAll();
    if (spirits_)
        spirits_->clearSpirits();
}

// The answer to a request for a dungeon copy. A refusal just shows a tip; a success makes the
// entrance the current cube type and puts a cube of that type at the place the server names.
void World::onCreateCopyMap(bool created, const CopyMapInfo& info)
{
    if (!created) {
        showTipKey(L"set.无法创建副本当前服务器器副本已满");
        return;
    }
    if (optCube_)
        optCube_->setCurCubeType(cubetype::CopyEntrance);
    ins_cube entry;
    entry.x = info.pos.x;
    entry.y = info.pos.y;
    entry.z = info.pos.z;
    entry.type = cubetype::CopyEntrance;
    if (mapLayer_)
        mapLayer_->insertCube(&entry, true, true);
}

// Builds the death text from the cause. Causes 1 to 3 keep the opening words and add the killer's
// name and the closing words; causes 4 to 7 replace the whole line. An unknown cause returns early
// and leaves the text on screen unchanged.
void World::onPlayerDie(const Msg_player_die* record)
{
    if (!record)
        return;
    // What this id refers to depends on the cause: a player for 1, a creature for 2, an item for
    // 3. It must not be looked up before the cause is known.
    const int id = static_cast<int>(record->killer);
    std::wstring line = text(L"set.您被") + L"  ";
    switch (record->cause) {
    case 1:
        line += (players_ ? players_->getPlayerName(id) : std::wstring()) + text(L"set.杀死了");
        break;
    case 2:
        line += (spirits_ ? spirits_->getSpiritName(id) : std::wstring()) + text(L"set.杀死了");
        break;
    case 3: {
        SItem item;
        if (locPlayer_ && locPlayer_->getItem(id, item)) {
            // The name is a fixed array, and building a wstring from it reads up to a zero, so one
            // is forced into the last place first.
            item.name[SItem::NameChars - 1] = L'\0';
            line += std::wstring(item.name) + text(L"set.杀死了");
        }
        break;
    }
    case 4:
        line = text(L"set.您渴死了");
        break;
    case 5:
        line = text(L"set.您饿死了");
        break;
    case 6:
        line = text(L"set.您摔死了");
        break;
    case 7:
        line = text(L"set.您淹死了");
        break;
    default:
        return;
    }
    line += L"！ ";
    if (ui_)
        ui_->setDeathText(line.c_str());
}

// Puts the local player back into play; messages for other ids are ignored. The map type decides
// how the player is moved: type 0 sends a goto command to the given position, type 2 waits for the
// area in reviveInCopy, and other types go to the start position. Without the key service no goto
// is sent, but the cursor and the camera are still restored.
void World::onRevive(pos_t<int> pos, int id)
{
    if (id != localPlayerInfo_.playerId)
        return;
    if (ui_)
        ui_->onRevive();
    auto* keys = Plug::find(svc::KeyState);
    const int type = mapType();
    if (type == 0) {
        // The position comes in engine units and the command takes cubes: (1250, 6400, -350) is
        // sent as "goto,12|64|-3".
        if (keys)
            keys->sendKeyCmd(gotoText(toCube(pos.x), toCube(pos.y), toCube(pos.z)).c_str());
    } else if (type == 2) {
        reviveInCopy(pos);
    } else if (keys) {
        // startPos_ goes into the command as it stands, without toCube, so it has to be kept in
        // cubes.
        keys->sendKeyCmd(gotoText(startPos_.x, startPos_.y, startPos_.z).c_str());
    }
    if (block_ && block_->engine)
        block_->engine->setCursorVisible(false);
    irr::scene::ICameraSceneNode* active =
        block_ && block_->device ? block_->device->getSceneManager()->getActiveCamera() : nullptr;
    if (active)
        active->setInputReceiverEnabled(true);
}

void World::reviveInCopy(pos_t<int> pos)
{
    // The server may revive the player again while an earlier revival still
    // waits: the later place wins, and nothing waits inside anything else.
    // The wait runs in the frames of the game loop (revivalFrame), never in
    // this handler, which the network client is still delivering.
    moveCamera(pos);
    if (camera_)
        camera_->placeAt(pos);
    // A wait already running just gets the new target. Reading the move mode again here would save
    // MoveFly, set by the first revival, as the mode to restore. The pass count also runs on from
    // the first revival.
    if (revival_) {
        revival_->target = pos;
        return;
    }
    auto wait = std::make_shared<CopyRevival>();
    wait->target = pos;
    if (auto* startScreen = Plug::find(svc::StartUI))
        startScreen->showWelcome(true);
    // Saved before the switch to MoveFly, since revivalFrame gives this mode back at the end.
    wait->mode = camera_ ? camera_->getMoveMode() : 0;
    if (camera_)
        camera_->setMoveMode(MoveFly);
    // Must be set before the call below, which returns at once while revival_ is null.
    revival_ = wait;
    revivalFrame(); // an area already there ends it at once
}

// One step of the wait for the ground around the revived player. It ends when the area is ready,
// or on the pass that brings the count to kRevivalPasses, so an area that never loads can't hold
// the player for good. With no map layer the area counts as not ready and the limit ends the wait.
void World::revivalFrame()
{
    if (!revival_)
        return;
    // This second reference keeps the record alive after revival_ is reset; its mode is still
    // needed at the end.
    const std::shared_ptr<CopyRevival> wait = revival_;
    ++wait->passes;
    const bool ready = mapLayer_ && mapLayer_->isAreaReady(wait->target.x, wait->target.z);
    if (!ready && wait->passes < kRevivalPasses)
        return;
    // Cleared before the screen and camera calls, so a revival that arrived during them would
    // start a wait of its own.
    if (revival_ == wait)
        revival_.reset();
    if (auto* startScreen = Plug::find(svc::StartUI))
        startScreen->showWelcome(false);
    if (camera_)
        camera_->setMoveMode(wait->mode);
}

// Sets the day light from the clock text: "18" is hour 6 and gives level 62. Text that is null,
// empty or not a number is logged and the light stays as it was.
void World::onServerTime(const wchar_t* value)
{
    int t = 0;
    if (!worldrules::readInt(value, t)) {
        log(L"World: a server time that is not a number ignored");
        return;
    }
    setDayLight(worldrules::serverTimeLevel(t));
}
