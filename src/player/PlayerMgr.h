// The remote-player manager "PlayerMgr": see contracts/I_PlayerMgr.h. One avatar per
// other player seen in this game: made on entry, hidden on leaving, shown
// again on re-entry, removed when the player goes offline; the nearest are
// drawn with the full model.
#pragma once

#include "player/FigureEnv.h"
#include "contracts/I_PlayerMgr.h"
#include "player/PlayerModel.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

class I_Timer;
class I_TimerFactory;

class PlayerMgr : public I_PlayerMgr {
public:
    PlayerMgr();
    // For tests: any env; timers from timerHook.
    explicit PlayerMgr(FigureEnv env);
    ~PlayerMgr() override;
    PlayerMgr(const PlayerMgr&) = delete;
    PlayerMgr& operator=(const PlayerMgr&) = delete;

    // Filled with the shared store, the UI and the localisation; tests replace them.
    std::function<int()> localPlayerId;
    std::function<void(int id, const std::wstring& name, int level)> addNearby;
    std::function<std::wstring(const wchar_t* key)> text;

    void init() override;
    void movePlayer(const playerPos& pos) override;
    void onPlayerEnter(playerEnterInfo info) override;
    void onPlayerLeave(int id) override;
    void onPlayerOffline(int id) override;
    void onPlayerHold(int id, int slot, int itemId) override;
    void onPlayerInfo(int id, const wchar_t* familyName, int level) override;
    std::wstring getPlayerName(int id) override;
    posge getPlayerPos(int id) override;
    void onObjStat(ObjStat stat) override;
    void hideAll() override;
    void setAllLight(int level) override;

    void updateLod();
    PlayerModel* find(int id);
    std::size_t lodCount() const { return lod_.size(); }
    int playerAN() const { return playerAN_; }

private:
    struct LodEntry {
        int id = 0;
        bool removed = false;
        float dist = 0;
        PlayerModel* model = nullptr;
    };
    void setUp();

    FigureEnv env_;
    std::map<int, std::unique_ptr<PlayerModel>> players_;
    std::vector<LodEntry> lod_;
    int playerAN_ = 6;
    std::shared_ptr<I_Timer> lodTimer_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
