// The world module "World": turns the chosen game server into a running game.
// start creates and publishes the gameplay modules, ties them together with
// hooks, registers the server-message handlers and opens the connection; the
// connection logs in and starts the heartbeat; the server's placement moves
// the camera and starts the first load; the end of the first load switches on
// input, fighting, position updates and music. It also keeps the remote-player
// and creature managers, the local player's record and the start point, its
// commands, options, day light and the answers to the application's events.
// Everything runs on the main thread.
#pragma once

#include "core/data/I_DataCenter.h"
#include "contracts/I_World.h"
#include "net/NetRecords.h"

#include <functional>
#include <memory>
#include <string>

struct EngineBlock;
struct SItem;
class I_CameraEx;
class I_DataCenter;
class I_FightBase;
class I_KeyState;
class I_LiteMsg;
class I_LocPlayer;
class I_MapLayer;
class I_NetClient;
class I_OptCube;
class I_PlayerMgr;
class I_SaveOption;
class I_Sound;
class I_SpiritMgr;
class I_Timer;
class I_TimerFactory;
class I_UI;
class I_UpdateInfo;
class NetHeartbeat;

class World : public I_World {
public:
    // The revival wait inside a dungeon copy ends after this many frames.
    static constexpr int kRevivalPasses = 20000;
    static constexpr int kSafeZoneCheckMs = 1000;
    static constexpr int kEnterSceneDelayMs = 3000;
    static constexpr int kTipMs = 3000;

    // The distance fog (engine units) for a view range of `visibility`
    // chunks: closed where the shown ground may end (the shown square reaches
    // (visibility + 1) / 2 whole chunks past the player's chunk), clear for
    // the nearer two fifths.
    static void fogSpan(int visibility, float& start, float& end);

    World();
    ~World() override;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    void start(char* host, int port) override;
    pos_t<int> getStartPos() override;
    void setStartPos(const pos_t<int>* pos) override;

    // What the world holds, for the tests.
    const LocPlayerInfo& localPlayerInfo() const { return localPlayerInfo_; }
    const std::wstring& roleName() const { return roleName_; }
    int visibility() const { return visibility_; }
    bool revivalWaiting() const { return revival_ != nullptr; }

private:
    // A revival inside a dungeon copy waiting, frame by frame, for the map
    // around its place.
    struct CopyRevival {
        pos_t<int> target;
        int mode = 0; // the move mode to go back to
        int passes = 0;
    };

    // Game start (World.cpp).
    void initLocPlayer();
    void registerServerHandlers();
    void eventConnect2Server(bool connected);
    bool readServerNo(std::wstring& number);
    void onLocPlayerPos(pos_t<int> pos, int id);
    void onMapFirstLoadDone();
    void closeClient();
    void log(const std::wstring& text) const;

    // Server messages (WorldServer.cpp).
    void onRecvMulPos(playerPos* list, int count);
    void onHurtByAnim(int creatureId, int targetId);
    void onLinkLost();
    void onShot(const shootArrowInfo& shot);
    void onLeapNewMap(pos_t<int> pos);
    // True for a place the server gives the camera inside the world; else logged.
    bool inWorld(pos_t<int> pos, const wchar_t* what);
    void onCreateCopyMap(bool created, const CopyMapInfo& info);
    void onPlayerDie(const Msg_player_die* record);
    void onRevive(pos_t<int> pos, int id);
    void reviveInCopy(pos_t<int> pos);
    // One frame of a copy revival's wait: ends it once the area is ready.
    void revivalFrame();
    void onServerTime(const wchar_t* text);
    void moveCamera(pos_t<int> pos);

    // Hooks, commands, options, events, day light (WorldHooks.cpp).
    void fillUiHooks();
    void fillFightHooks();
    void fillSpiritHooks();
    void setEngineHooks();
    void loadOptions();
    void initCmds();
    bool onAppEvent(int kind, int value);
    void setDayLight(int level);
    void onPlayerFall(int fall);
    bool isCubePassable(int x, int y, int z);
    void checkSafeZone();
    void stepDevClock();
    void buyCommand();
    void camPosCommand();
    void showTipKey(const wchar_t* key);
    std::wstring text(const wchar_t* key) const;
    int mapType() const;
    I_SaveOption* userOptions(bool& loaded) const;

    // Every callback handed to another module holds a weak share of this and
    // does nothing once the world is gone.
    std::weak_ptr<World*> weakSelf() const { return self_; }
    static World* live(const std::weak_ptr<World*>& weak)
    {
        auto s = weak.lock();
        return s ? *s : nullptr;
    }

    std::shared_ptr<World*> self_;

    std::wstring roleName_;
    int visibility_ = 0;
    std::shared_ptr<I_PlayerMgr> players_;
    std::shared_ptr<I_SpiritMgr> spirits_;
    pos_t<int> startPos_;
    I_DataCenter* dataCenter_ = nullptr;

    bool started_ = false;
    std::shared_ptr<I_DataCenter> dataCenterHandle_;
    std::shared_ptr<I_MapLayer> mapLayer_;
    EngineBlock* block_ = nullptr;
    I_UI* ui_ = nullptr;
    I_LiteMsg* bus_ = nullptr;
    std::shared_ptr<I_TimerFactory> timers_;
    std::shared_ptr<I_LocPlayer> locPlayer_;
    std::shared_ptr<I_CameraEx> camera_;
    std::shared_ptr<I_UpdateInfo> updateInfo_;
    std::shared_ptr<I_OptCube> optCube_;
    I_NetClient* net_ = nullptr;
    std::shared_ptr<I_FightBase> fight_;
    LocPlayerInfo localPlayerInfo_{};
    std::shared_ptr<I_Timer> safeZoneTimer_;
    std::unique_ptr<NetHeartbeat> heartbeat_;
    I_Sound* sound_ = nullptr;
    bool soundLooked_ = false;
    std::shared_ptr<CopyRevival> revival_;

    bool outOfSafeZone_ = false; // the last safe-zone state told; inside at first
    bool muted_ = false;
    bool movePressed_ = false;
    double lastMovePress_ = 0.0; // seconds on the monotonic clock
    bool devClockOn_ = false;
    double devClock_ = 0.0;
    std::wstring localNameText_;
    std::wstring playerNameText_;
};
