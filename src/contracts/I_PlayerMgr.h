// The remote-player manager "PlayerMgr": the other players the server shows,
// their avatars, moves, held items, names and light. The world keeps one
// private instance for the whole game, calls init once and hands it the
// server's player messages; the UI asks it for names. Its periodic update
// skips the local player, whose id is the shared store's (DataCenter).
// Main thread only.
#pragma once

#include "engine/posge.h"
#include "net/NetRecords.h"

#include <functional>
#include <memory>
#include <string>

class I_Timer;

class I_PlayerMgr {
public:
    // Filled by the world before init: a stopped timer of the world's own
    // factory for the level-of-detail pass (empty: the shared factory's).
    std::function<std::shared_ptr<I_Timer>()> timerHook;

    // Loads the avatar animations and starts the manager's timers.
    virtual void init() = 0;
    virtual void movePlayer(const playerPos& pos) = 0;
    virtual void onPlayerEnter(playerEnterInfo info) = 0;
    virtual void onPlayerLeave(int id) = 0;
    // Removes the avatar and the entry and remembers that the id went offline.
    virtual void onPlayerOffline(int id) = 0;
    virtual void onPlayerHold(int id, int slot, int itemId) = 0;
    virtual void onPlayerInfo(int id, const wchar_t* familyName, int level) = 0;
    // "set.远方玩家" for an id the manager does not hold.
    virtual std::wstring getPlayerName(int id) = 0;
    // Engine units; (0, 0, 0) for an id the manager does not hold.
    virtual posge getPlayerPos(int id) = 0;
    // The avatar's life: lies down at 0, stands up at full.
    virtual void onObjStat(ObjStat stat) = 0;
    // Hides every avatar; the entries stay.
    virtual void hideAll() = 0;
    virtual void setAllLight(int level) = 0;
    virtual ~I_PlayerMgr() = default;
};
