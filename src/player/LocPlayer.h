// The local player module "LocPlayer": the item definitions and the held
// item, the place and dig hooks and the scripts' cube hooks (all through the
// map layer, with script notifications for the edited cube and its
// neighbours), the edit permission of the current map and the safe zone, the
// player timers, and the game start after the first map load. The camera
// controller is its body. It creates the inventory ("PhoneKnapsack",
// published as "Knapsack") and the script module ("LuaApi"); either may be
// missing, and then what needs it is skipped. Main thread only.
#pragma once

#include "core/util/high_resolution_timer.h"
#include "player/DragGate.h"
#include "contracts/I_LocPlayer.h"
#include "base/PosOrder.h"
#include "player/ItemTable.h"
#include "world/PermissionChecker.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>
#include <string>

class AirBubbles;
class DebugDisplay;
class DropRecover;
class I_Camera;
class PlaneParticle;
class LieWen;
class HandTool;
class I_gEngine;
class I_Knapsack;
class I_LuaApi;
class I_MapLayer;
class I_MeshSec;
class I_Spirit;
class I_Texture;
class I_TextSec;
class I_Timer;
class I_TimerFactory;
class I_TxtFrame;
struct BillBoardContent;
struct EngineBlock;
struct MapInitInfor;
struct ProtectedLot;
namespace xEvent {
struct xKeyInput;
struct xMouseInput;
} // namespace xEvent

// What a pick under a screen point found: the hit point, the cube (world
// units) and its face, and the far end of the screen ray.
struct PickHit {
    float hit[3] = {0, 0, 0};
    pos_t<int> cube;
    int face = 0;
    float rayEnd[3] = {0, 0, 0};
    bool onScreen = false; // the ray end is known
};

// Program-wide: the held item's icon path, for the held-item model's generic
// tool. Set by the player's constructor, emptied by its destructor.
extern std::function<const wchar_t*()> g_heldItemIconSource;

class LocPlayer : public I_LocPlayer {
public:
    LocPlayer();
    ~LocPlayer() override;
    LocPlayer(const LocPlayer&) = delete;
    LocPlayer& operator=(const LocPlayer&) = delete;

    void start() override;
    void stop() override;
    void onMapFirstLoadDone() override;
    bool getInsertPos(pos_t<int>& out) override;
    void onItemDrop(DropItem item) override;
    void setCurItem(int itemId) override;
    bool getItem(int itemId, SItem& out) override;
    int getItemIdByName(const wchar_t* name) override;
    SItem& getCurItem() override;
    void playHandAction(const wchar_t* action) override;
    bool isOutOfSafeZone() override;

    // The picked cube (world units) and face; always true.
    bool getPickedCube(pos_t<int>& cube, int& face);
    // The place hook for a position with x, y and z all above 0.
    bool placeAt(pos_t<int> p);
    // Whether a cube (its minimum corner, world units) is clear of the body.
    bool isClearOfPlayer(pos_t<int> p);
    // Water in the 5 x 5 cubes around a world point, at its height.
    bool hasWaterNearby(float x, float y, float z);
    // Completes a dig: thirst charge, then the picked cube goes.
    void finishDig(float x, float y, float z);
    void removeDugCube();
    // The ticks of the place and dig timers (the touch input's steps).
    bool preInsertCube();
    bool digStep();
    // Picks the cube under a screen point and fits the selection frame to it.
    void pickAt(int x, int y);
    // The mouse handler of the game (priority 3, after the weapons'): true
    // takes the event.
    bool onMouse(const xEvent::xMouseInput& mouse);
    // Where picks come from: the engine's ray through a screen point by
    // default; false when no cube is hit.
    std::function<bool(int x, int y, PickHit& out)> pickSource;
    // The built-in code a new password box starts with, from the option file.
    std::wstring passwordBoxCode();

    // Sign texts: creates or updates the text node of the sign at cube c;
    // false for an empty text or when no node could be made.
    bool showSignText(pos_t<int> c, const wchar_t* text);
    // Commits the typed text (its first 20 characters) for the sign being
    // written and sends it; false when no sign is being written.
    bool setSignText(const wchar_t* text);
    // Shows the texts the player can read: near enough and, for a standing
    // sign, seen from the front (the sign timer's tick).
    void signPass();

    // Weather: shows the planes for a name with particles, hides them for
    // "sun"; takes GBK, as the weather handler hands it over.
    void applyWeather(const char* name);

protected:
    // Start chain, in its order.
    void initLuaApi();
    void initCube();
    void loadTerrainItems();
    void preloadCrashEffect();
    void initCubeTimer();
    void initUserEvent();
    void initSelectFrame();
    void initHoeItems();
    void initNetClient();
    void registerKeyCmdAndMessage();
    void flyTimer();
    void initCubeMapProc();
    void initCallBack();
    void initDoubleClickTimer();
    void initDropItem();
    void initBillBoardTimer();

    // Keys, ladders and flying.
    void climbLadder();
    void checkLadder();
    void registFlyRecEvent();
    void onFlyTime(int seconds);
    int onFlyTap();
    bool endFlyTaps();

    // The main-loop tick (user event 2): surroundings, water, bubbles, debug display.
    bool eventUser(int id, int value);
    void toggleDebugDisplay();

    // Server events: weather, the pickup request and its confirmation.
    void onWeather(const wchar_t* name);
    void sendPickup(int dropId, int count);
    void onPickedUp(int dropId);

    bool onGameStart();
    bool eventKey(const xEvent::xKeyInput& key);
    bool eventMouse(const xEvent::xMouseInput& mouse);
    void handleMouse(const xEvent::xMouseInput& mouse);
    void buildItemHandlers();
    bool cubePicked();
    void stopEating();
    bool fillFromWater();
    void onUseItem(int itemId);

    // Cube edits; the player's hooks take world units, the scripts' cube coordinates.
    bool placeHook(pos_t<int> p);
    bool digHook(pos_t<int> p);
    bool scriptInsert(ins_cube q, bool flag);
    bool scriptRemove(pos_t<int> c, bool flag);
    bool scriptModify(pos_t<int> c, int type, int direction, int data);
    void walkNeighbours(pos_t<int> c, int type, bool placed);
    int cubeType(pos_t<int> c);

    void showCrashEffect(const wchar_t* texture, float x, float y, float z);

    // Server messages and the permission hooks.
    void onEnterMap(const MapInitInfor* info);
    void onSafeZones(const wchar_t* context);
    void onLots(const ProtectedLot* lots);
    void onKnockBack(const wchar_t* context);
    void onSignText(const BillBoardContent* b);
    // The sign editor for a tapped sign, and the typed text for a placed one.
    void openSignEditor(pos_t<int> c);
    void awaitTypedSignText();

    // Timer ticks.
    void oxygenTick();
    void drinkTick();
    void startDrinking();
    void stopDrinking();
    void tapTick();
    void flyTick();

    std::shared_ptr<I_Timer> makeTimer(int ms, std::function<void()> tick);
    void report(const std::wstring& text);
    const wchar_t* text(const wchar_t* key);
    // Wraps a handler so that it does nothing once the player is gone.
    template <class F>
    auto guarded(F f)
    {
        std::weak_ptr<int> alive = life_;
        return [alive, f](auto&&... args) {
            using R = decltype(f(std::forward<decltype(args)>(args)...));
            if (alive.expired())
                return R();
            return f(std::forward<decltype(args)>(args)...);
        };
    }

    SItem heldItem_;
    ItemTable items_;
    EngineBlock* block_ = nullptr;
    I_gEngine* engine_ = nullptr;
    I_MeshSec* selectFrame_ = nullptr;
    I_Texture* selectTexture_ = nullptr;
    I_Camera* camera_ = nullptr;
    I_MapLayer* mapLayer_ = nullptr;
    float hitPoint_[3] = {0, 0, 0};
    bool instantDig_ = false;
    bool inWater_ = false;
    bool digging_ = false;
    int pickedFace_ = 0;
    int aimPoint_[2] = {0, 0};
    pos_t<int> pickedCube_;
    float rayEnd_[3] = {0, 0, 0};
    DragGate drag_;
    bool picked_ = false;
    pos_t<int> signPos_{-1, -1, -1};
    std::map<pos_t<int>, I_TextSec*, PosLess<int>> signs_;
    std::shared_ptr<I_Timer> signTimer_;
    I_Camera* signCamera_ = nullptr;
    std::shared_ptr<I_TxtFrame> signFrame_;
    LieWen* lieWen_ = nullptr;
    int eatingItem_ = 0;             // the item the running (or last) eat bar eats
    bool eatPending_ = false;        // an eat began and neither ate nor was called off
    std::int64_t eatPressMs_ = 0;    // when the press that eats went down (monotonic ms)
    HandTool* eatingHand_ = nullptr; // the hand that started eating; told to stop on every release
    std::vector<std::function<bool(int)>> digList_;
    std::vector<std::function<bool(int)>> useList_;
    std::shared_ptr<I_Timer> placeTimer_;
    std::shared_ptr<I_Timer> digTimer_;
    std::shared_ptr<I_Knapsack> knapsack_;
    std::set<int> hoeItems_;
    std::shared_ptr<I_Timer> oxygenTimer_;
    bool oxygenRunning_ = false; // started at the first water; never stopped
    std::shared_ptr<I_Timer> drinkTimer_;
    // The drinking timer runs while the player is in the water. The time in
    // the water toward the next drink is kept over a hop out, so the next
    // entry goes on with what is left of the second.
    bool drinking_ = false;
    double drinkWaitedMs_ = 0;
    util::high_resolution_timer drinkClock_; // since the drinking timer started or last ticked
    util::high_resolution_timer digClock_;
    double lastDigMs_ = 0;
    CheckerHolder checker_;
    int tapTicks_ = 0;
    int flySeconds_ = 0;
    std::shared_ptr<I_Timer> flyTimer_;
    std::shared_ptr<I_LuaApi> script_;
    std::function<bool(pos_t<int>)> digHook_;
    std::function<bool(pos_t<int>)> placeHook_;
    bool flying_ = false;
    bool flyAllowed_ = false;
    std::shared_ptr<I_Timer> tapTimer_;
    std::shared_ptr<I_Timer> wKeyTimer_;
    bool wHeld_ = false;

    std::unique_ptr<AirBubbles> bubbles_;
    std::unique_ptr<PlaneParticle> planes_;
    std::unique_ptr<DebugDisplay> debug_;
    std::unique_ptr<DropRecover> drops_;

    // Crash effects still showing, with the time each was made; they are
    // removed once their 660 ms are over.
    std::deque<std::pair<I_Spirit*, std::int64_t>> crashEffects_;
    I_Spirit* crashPreload_ = nullptr;
    bool started_ = false;
    // Handlers given to modules that cannot take them back hold a weak
    // reference to this and do nothing once the player is gone.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
