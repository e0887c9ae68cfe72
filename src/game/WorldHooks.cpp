// What the world supplies to the other modules: the hooks of the UI, the fight
// module, the creature manager and the engine, its key commands and options,
// its answers to the application's user events, fall damage, the safe-zone
// notice and the day light.
#include "game/World.h"

#include "base/SItem.h"
#include "base/oCube.h"
#include "core/EngineBlock.h"
#include "core/config/I_SaveOption.h"
#include "core/config/UserOptions.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/I_TimerFactory.h"
#include "core/util/high_resolution_timer.h"
#include "engine/I_gEngine.h"
#include "engine/UserEvents.h"
#include "engine/camera/I_Camera.h"
#include "engine/input/I_KeyState.h"
#include "engine/sound/I_Sound.h"
#include "game/WorldRules.h"
#include "net/I_NetClient.h"
#include "contracts/I_CameraEx.h"
#include "contracts/I_FightBase.h"
#include "contracts/I_LocPlayer.h"
#include "contracts/I_PlayerMgr.h"
#include "contracts/I_SpiritMgr.h"
#include "contracts/I_CBUI.h"
#include "contracts/I_UI.h"
#include "world/I_MapLayer.h"
#include "world/I_UpdateInfo.h"

#include <IrrlichtDevice.h>

#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

// A float as a wide stream writes it by default.
std::wstring floatText(float v)
{
    // The default format keeps six significant digits and drops trailing zeros: 12345.678 gives
    // 12345.7, and 300 gives 300.
    std::wostringstream out;
    out << v;
    return out.str();
}

// What the fight module holds while there is no local player.
SItem& noItem()
{
    // One shared object, cleared on each call, so whatever a caller wrote through the reference
    // earlier is not seen by the next one. A reference kept from before is cleared along with it.
    static SItem empty;
    empty = SItem{};
    return empty;
}

} // namespace

std::wstring World::text(const wchar_t* key) const
{
    // A missing language module or an unknown key that yields null both end as an empty string, so
    // callers need no null check.
    auto* lang = Plug::find(svc::MultiLanguage);
    const wchar_t* t = lang ? lang->getText(key) : nullptr;
    return t ? std::wstring(t) : std::wstring();
}

void World::showTipKey(const wchar_t* key)
{
    if (ui_)
        ui_->showTip(text(key).c_str(), kTipMs, nullptr);
}

// Without a data centre the answer is 0, the same value that lets checkSafeZone go on.
int World::mapType() const { return dataCenter_ ? dataCenter_->getMapInitInfo().mapType : 0; }

// The pointer can be valid while loaded is false. When loaded is true the pointer is not null,
// which is why loadOptions uses it without a second check.
I_SaveOption* World::userOptions(bool& loaded) const
{
    I_SaveOption* options = useroptions::get();
    loaded = options && useroptions::loaded();
    return options;
}

// ---- hooks

void World::fillUiHooks()
{
    if (!ui_)
        return;
    auto weak = weakSelf();
    ui_->selectItemHook = [weak](SItem& item) {
        World* w = live(weak);
        if (w && w->locPlayer_)
            w->locPlayer_->setCurItem(item.id);
    };
    ui_->hurtHook = [weak] {
        World* w = live(weak);
        if (!w || w->localPlayerInfo_.playerId == 0 || !w->block_)
            return; // not placed yet: nobody to hurt
        // In net mode the hit is only reported to the server; on a local map there is no server to
        // answer, so the effect is shown directly.
        if (w->block_->netMode) {
            if (w->net_)
                w->net_->hitPlayer(w->localPlayerInfo_.playerId);
        } else if (w->block_->localMap && w->ui_) {
            w->ui_->showHurt();
        }
    };
    ui_->closeHook = [weak] {
        if (World* w = live(weak))
            w->closeClient();
    };
    ui_->localPlayerHook = [weak](int& id) -> const wchar_t* {
        World* w = live(weak);
        if (!w)
            return L"";
        id = w->localPlayerInfo_.playerId;
        // One byte longer than the field and zeroed, so the copy ends in a zero even when the name
        // fills the field completely.
        char name[sizeof w->localPlayerInfo_.name + 1] = {0};
        std::memcpy(name, w->localPlayerInfo_.name, sizeof w->localPlayerInfo_.name);
        // The returned pointer refers to this member, so it holds until the hook is called again.
        // The other name hook has its own member, so the two results can be used side by side.
        w->localNameText_ = gbkToWide(name);
        return w->localNameText_.c_str();
    };
    ui_->playerNameHook = [weak](int id) -> const wchar_t* {
        World* w = live(weak);
        if (!w)
            return L"";
        // Overwritten on each call, also for another id: a caller that needs two names at once has
        // to copy the first.
        w->playerNameText_ = w->players_ ? w->players_->getPlayerName(id) : std::wstring();
        return w->playerNameText_.c_str();
    };
    ui_->itemInfoHook = [weak](int id, SItem& item) {
        World* w = live(weak);
        if (w && w->locPlayer_)
            w->locPlayer_->getItem(id, item);
    };
    ui_->renameHook = [weak](const wchar_t* name) {
        World* w = live(weak);
        if (!w)
            return;
        // A null name counts as an empty one.
        w->roleName_ = name ? name : L"";
        // Only the world's copy: the shared store keeps the name of the placement.
        worldrules::roleNameField(w->roleName_, w->localPlayerInfo_.name);
    };
}

void World::fillFightHooks()
{
    auto weak = weakSelf();
    fight_->getCurItem = [weak]() -> SItem& {
        World* w = live(weak);
        return w && w->locPlayer_ ? w->locPlayer_->getCurItem() : noItem();
    };
    fight_->playHandAction = [weak](wchar_t* action) {
        World* w = live(weak);
        if (w && w->locPlayer_)
            w->locPlayer_->playHandAction(action);
    };
    fight_->isOutOfSafeZone = [weak] {
        World* w = live(weak);
        // With no local player the answer is false, which the fight module reads as being inside
        // the safe zone.
        return w && w->locPlayer_ ? w->locPlayer_->isOutOfSafeZone() : false;
    };
}

void World::fillSpiritHooks()
{
    auto weak = weakSelf();
    spirits_->itemIdHook = [weak](const wchar_t* name) {
        World* w = live(weak);
        // Without a local player the lookup gives -1 instead of an item id.
        return w && w->locPlayer_ ? w->locPlayer_->getItemIdByName(name) : -1;
    };
    spirits_->cameraPosHook = [weak] {
        World* w = live(weak);
        I_Camera* camera = w && w->block_ && w->block_->engine ? w->block_->engine->getCamera() : nullptr;
        // Without a camera the creature manager is given the origin.
        return camera ? camera->getPosition() : posge(0, 0, 0);
    };
}

void World::setEngineHooks()
{
    I_gEngine* engine = block_ ? block_->engine : nullptr;
    if (!engine)
        return;
    auto weak = weakSelf();
    engine->isCubePassable = [weak](int x, int y, int z) {
        World* w = live(weak);
        // Once the world is gone each cube counts as passable, the same answer isCubePassable
        // gives without a map layer.
        return w ? w->isCubePassable(x, y, z) : true;
    };
    engine->onPlayerFall = [weak](int fall, int) {
        if (World* w = live(weak))
            w->onPlayerFall(fall);
    };
}

bool World::isCubePassable(int x, int y, int z)
{
    if (!mapLayer_)
        return true;
    const oCube* cube = mapLayer_->getCube(x, y, z);
    // A place with no cube is treated as type 0, so it is the collision table, not the missing
    // cube, that decides whether it can be entered.
    const int type = cube ? cube->type() : 0;
    return mapLayer_->getCubeCollision(type) == 0;
}

void World::onPlayerFall(int fall)
{
    if (camera_ && camera_->getMoveMode() == MoveFly)
        return;
    if (ui_ && ui_->isDead())
        return;
    // A fall of 499 ends here and one of 500 goes on.
    if (fall < 500 || !net_)
        return; // a short fall costs nothing and sends nothing
    const int maxHp = dataCenter_ ? dataCenter_->getValueB() : 0;
    const int hp = dataCenter_ ? dataCenter_->getValueA() : 0;
    const int damage = worldrules::fallDamage(fall, hp, maxHp);
    // 6 names a fall as the cause.
    net_->changeProperty(L"hp", (L"-" + std::to_wstring(damage) + L",6").c_str());
}

// ---- commands and options

void World::initCmds()
{
    auto* keys = Plug::find(svc::KeyState);
    if (!keys)
        return;
    auto weak = weakSelf();
    keys->regKeyCmd(L"cam_pos", [weak](const wchar_t*) {
        if (World* w = live(weak))
            w->camPosCommand();
    });
    keys->regKeyCmd(L"buy", [weak](const wchar_t*) {
        if (World* w = live(weak))
            w->buyCommand();
    });
    keys->regKeyCmd(L"debugmode", [](const wchar_t*) {});
}

void World::camPosCommand()
{
    I_Camera* camera = block_ && block_->engine ? block_->engine->getCamera() : nullptr;
    if (!camera || !block_->device)
        return;
    const irr::core::vector3df p = camera->getPosition();
    // A camera at 1250.5, 300, -40 gives the caption "x:1250.5 y:300 z:-40".
    const std::wstring caption = L"x:" + floatText(p.X) + L" y:" + floatText(p.Y) + L" z:" + floatText(p.Z);
    block_->device->setWindowCaption(caption.c_str());
}

void World::buyCommand()
{
    auto* page = Plug::find(svc::CBUI);
    if (!page)
        return;
    // The link is read into a store of its own that lives only for this call, so the user's
    // options are not mixed with it. If buy.xml cannot be loaded the command ends quietly.
    auto options = Plug::createPrivate(mod::SaveOption);
    const PlugContext* ctx = Plug::context();
    if (!options || !ctx || !options->load((std::wstring(ctx->writableDir) + L"buy.xml").c_str()))
        return;
    const std::wstring link = options->getString(L"set.buy_link");
    // The file lies in the user's folder: only a plain https link goes on.
    if (!worldrules::isHttpsLink(link)) {
        log(L"World: the purchase link is not an https link; not opened");
        return;
    }
    page->openLink(link.c_str());
}

void World::loadOptions()
{
    bool loaded = false;
    auto options = userOptions(loaded);
    // Without loaded options visibility_ stays 0, which fogSpan raises to one chunk, and the block
    // keeps the flags it had.
    if (!loaded)
        return;
    const bool localMap = options->getInt(L"set.is_local_map") != 0;
    // A stored 10 becomes a range of 8, for which fogSpan gives an end of 6400. A stored 2 or less
    // becomes zero or negative.
    visibility_ = options->getInt(L"set.visibility") - 2;
    if (block_) {
        // The two flags are set together and are opposites; hurtHook picks its branch by them.
        block_->localMap = localMap;
        block_->netMode = !localMap;
    }
}

// ---- application events

bool World::onAppEvent(int kind, int)
{
    switch (kind) {
    case userevent::SoundOff:
    case userevent::SoundOn: {
        // The lookup is done once and its result kept, a null included, so later events do not
        // search the registry again.
        if (!soundLooked_) {
            sound_ = Plug::find(svc::Sound);
            soundLooked_ = true;
        }
        if (!sound_)
            break;
        if (kind == userevent::SoundOff) {
            sound_->setMusicVolume(0);
            sound_->setSoundVolume(0);
            muted_ = true;
        } else if (muted_) {
            // Sound comes back only after a SoundOff, so a lone SoundOn leaves the volumes alone.
            // The values are read from the options now, not remembered from before the muting, so
            // a setting changed meanwhile takes effect.
            bool loaded = false;
            auto options = userOptions(loaded);
            sound_->setMusicVolume(options ? options->getInt(L"set.背景声音") : 0);
            sound_->setSoundVolume(options ? options->getInt(L"set.游戏声音") : 0);
            muted_ = false;
        }
        break;
    }
    case userevent::MoveKeyReleased:
        if (updateInfo_)
            updateInfo_->setState2(1);
        break;
    case userevent::MoveKeyPressed: {
        if (updateInfo_)
            updateInfo_->setState2(2);
        if (ui_)
            ui_->cancelEatBar();
        // Walking makes thirsty: a point for a press at least 2 s after the last one.
        const double now = util::steadyMicros() / 1e6;
        // The time is measured from the previous press, whether or not that one cost a point.
        // Presses at 10.0, 11.5 and 13.6 s cost one point, at the last, because 11.5 + 2 is not
        // past 13.6. The first press of a session is free.
        if (movePressed_ && lastMovePress_ + 2.0 <= now && ui_)
            ui_->changeThirst(-1);
        movePressed_ = true;
        lastMovePress_ = now;
        break;
    }
    case userevent::FrameDrawn:
        // The world's own timers, the safe-zone check and the heartbeat among them, depend on this
        // update, so they advance only while frames are drawn.
        if (timers_)
            timers_->update();
        revivalFrame();
        break;
    default:
        break;
    }
    // The answer is true for each event, handled or not.
    return true;
}

// ---- safe zone, day light, developer clock

void World::checkSafeZone()
{
    if (mapType() != 0 || !locPlayer_)
        return; // homes and copies have no safe zone to speak of
    // The state starts as inside: the first check outside a safe zone, on
    // arrival too, tells the leaving.
    const bool out = locPlayer_->isOutOfSafeZone();
    // Only a change is told. Leaving and returning between two checks goes unnoticed, and the last
    // state is kept while the player is on another type of map.
    if (out == outOfSafeZone_)
        return;
    outOfSafeZone_ = out;
    showTipKey(out ? L"set.您已经离开安全区" : L"set.您已经进入安全区");
}

void World::setDayLight(int level)
{
    // Level 0 is replaced by 6 before anything uses it, so sky, creatures, players and ground all
    // get the same level.
    if (level == 0)
        level = 6;
    if (block_ && block_->engine)
        block_->engine->setSkyLight(level);
    if (spirits_)
        spirits_->setAllLight(level);
    if (players_)
        players_->setAllLight(level);
    // The map layer takes a darkness, not a level, so the value is converted first.
    if (mapLayer_)
        mapLayer_->setLight(worldrules::chunkDarkness(level), false, 255, 255, 255);
}

void World::stepDevClock()
{
    if (!devClockOn_)
        return;
    // The counter runs from 0 to 70.5 in steps of 1.5, and a third of it is the hour: each press
    // adds half an hour, from 0.0 to 23.5, and the 49th press shows 0.0 again.
    const double hour = devClock_ / 3.0;
    wchar_t shown[32];
    std::swprintf(shown, 32, L"%.1lf", hour);
    if (ui_)
        ui_->showTip((L"重设模拟时间：" + std::wstring(shown)).c_str(), kTipMs, nullptr);
    // The hour from before the step is used for both the tip and the light, so the first press
    // shows midnight and the counter then already holds the next value.
    setDayLight(worldrules::dayLevelAtHour(hour));
    devClock_ += 1.5;
    if (devClock_ >= 72.0)
        devClock_ = 0.0;
}
