// The in-game user interface: owns and starts every HUD panel, routes touches
// and keys to them and serves the rest of the game through these operations.
// Created by GameMain and published as "UI"; start runs when the game starts.
// Everything here is called on the main thread.
#pragma once

#include "engine/gui/Rect2D.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/gui/Rect2D.h"

struct MapInitInfor;
struct SItem;

class I_UI {
public:
    // Filled by the local player: the personal-home panel reports a granted
    // or withdrawn permission with the home's id.
    std::function<void(int)> onPermitAdded;
    std::function<void(int)> onPermitRemoved;
    // Filled by the local player: the eat bar has run full for this item id.
    std::function<void(int)> onUseItem;
    // Filled by the world when the game starts; the UI and its panels call them.
    std::function<void(SItem&)> selectItemHook;             // the player picked an item to hold
    std::function<void()> hurtHook;                         // the local player was hurt
    std::function<void()> closeHook;                        // the game is closing
    std::function<const wchar_t*(int& id)> localPlayerHook; // the local player's name; id set
    std::function<const wchar_t*(int id)> playerNameHook;   // another player's name
    std::function<void(int id, SItem&)> itemInfoHook;       // an item's definition
    std::function<void(const wchar_t*)> renameHook;         // the player took a new role name
    // The two name hooks' texts stay valid until the same hook is called again.
    // Filled by the fight module: the bow is being drawn (the touch handling
    // asks it before it takes a tap).
    std::function<bool()> isBowDrawing;
    // Filled by the UI when the newbie guide exists: the scripts report a
    // guide step with it.
    std::function<void(int)> onGuideAction;

    virtual void start() = 0;
    // Shows the announcement; runs `done` when the player closes it.
    virtual void showBillboard(std::wstring text, std::function<void()> done) = 0;
    // A centred tip for ms milliseconds; argb null keeps the last colour; a
    // null text hides the tip.
    virtual void showTip(const wchar_t* text, int ms, const std::uint32_t* argb) = 0;
    // The death screen is up.
    virtual bool isDead() = 0;
    virtual void setHudVisible(bool visible) = 0;
    // Task progress: kind 2 an item placed, 3 a creature killed, 5 a map
    // entered after a leap (id -1), 6 an item eaten; name may be null.
    virtual void onTaskEvent(int kind, int id, int count, const wchar_t* name) = 0;
    // The like button of the visited home or family territory.
    virtual void showHomePraise(int id) = 0;
    virtual void showFamilyPraise(int id) = 0;
    // Hunger += delta, at most 100.
    virtual void changeHunger(int delta) = 0;
    // The dig-progress picture of a stage centred at a screen point; stage 11
    // or shown false hides it.
    virtual void showDigProgress(int x, int y, int stage, bool shown) = 0;
    // Kind 1: the personal home's permission (expansion) dialog, when its panel allows.
    virtual void permissionDialog(int kind) = 0;
    // The buttons that depend on the kind of map just entered.
    virtual void onMapInit(const MapInitInfor* info) = 0;
    virtual void changeOxygen(int delta) = 0; // oxygen stays within 0..10
    virtual void changeThirst(int delta) = 0;
    virtual void showFlyTime(int minutes, int seconds) = 0;
    virtual void setFlyState(bool flyAllowed, bool flying) = 0;
    virtual int getShortcutIndex() = 0; // the selected hotbar slot
    // Hunger 0 to 100, as the server sets it.
    virtual void setHunger(int value) = 0;
    // The death screen's text.
    virtual void setDeathText(const wchar_t* text) = 0;
    // The player lives again: hunger full, death screen cleared.
    virtual void onRevive() = 0;
    // The red hurt flash (not for a dead player).
    virtual void showHurt() = 0;
    // Stops a running return-home bar (the HUD comes back); true when one was running.
    virtual bool cancelEatBar() = 0;

    // The operations below do nothing on a screen without the panel they
    // reach, so a stand-in screen needs to define only what it watches.

    // The bow's aim: the aim picture in the rectangle and a line from the
    // centre to the finger, or neither when not shown.
    virtual void showAim(bool /*shown*/, Rect2D /*rect*/, int /*centreX*/, int /*centreY*/, int /*fingerX*/,
                         int /*fingerY*/)
    {}
    // Hotbar, fed by the inventory. The held item of the current hotbar page;
    // with fill it also goes into the first empty cell.
    virtual void setShortcutItem(int /*itemId*/, int /*kind*/, const wchar_t* /*name*/, const wchar_t* /*icon*/,
                                 bool /*fill*/)
    {}
    // The count shown in a hotbar cell (0 shows nothing).
    virtual void setShortcutCount(int /*cell*/, int /*count*/) {}
    // An item into hotbar cell 0..8 (itemId < 1 empties it; durability is a
    // percentage, 0 or less shows no mark); another cell sets the held item.
    virtual void setShortcutSlot(int /*cell*/, int /*itemId*/, int /*kind*/, int /*durability*/,
                                 const wchar_t* /*name*/, const wchar_t* /*icon*/, bool /*fill*/)
    {}
    virtual int getHp() { return 0; }
    virtual int getHunger() { return 0; }
    virtual void showOxygenBar() {}
    // HUD panels and the movement controls, not the hotbar.
    virtual void setPanelsVisible(bool /*show*/) {}
    virtual void notifyHome(const void* /*data*/) {}
    // The last touch was taken by a panel.
    virtual bool isTouchOnUI() { return false; }
    // A window of the game screen is open and holds the keys: the other
    // windows do not open meanwhile.
    virtual bool isWindowOpen() { return false; }
    // The exit dialog (continue, quit) is open.
    virtual bool isExitDialogOpen() { return false; }
    // The eat bar runs for about ms; onUseItem when it runs full.
    virtual void showEatBar(int /*ms*/) {}
    virtual void hideEatBar() {}
    // Where the HUD's controls lie on the screen (pixels), while they are shown.
    virtual std::vector<Rect2D> hudControlAreas() { return {}; }
    // Where the side bar's rows of buttons reach (pixels), shown or not; empty without one.
    virtual Rect2D sideBarArea() { return {}; }
    virtual void setNickName(const wchar_t* /*name*/) {}
    // The platform's payment result, for the store.
    virtual void storePay(bool /*ok*/, const char* /*a*/, const char* /*b*/, const char* /*c*/) {}
    virtual void setFamilyRefreshTime(int /*a*/, int /*b*/) {}
    // Movement stick (true) or direction pad.
    virtual void setControlMethod(bool /*stick*/) {}
    virtual bool getControlMethod() { return true; }
    // Applies the stored control method, or opens the chooser when none is stored.
    virtual void openControlMethod() {}
    // The list of players nearby; an id already listed is ignored.
    virtual void addNearbyPlayer(int /*id*/, const wchar_t* /*name*/, int /*level*/) {}
    // all empties the nearby-players list; otherwise the player with this id leaves it.
    virtual void removeNearbyPlayer(int /*id*/, bool /*all*/) {}
    virtual void notifyFriend(int /*value*/) {}
    // The reconnecting notice, shown while the link to the game server is lost.
    virtual void showReconnectNotice() {}
    virtual void hideReconnectNotice() {}

    // ---- What the server's property syncs and reports reach in panels that
    // are wired to the screen elsewhere (status panel, death screen, options,
    // registration, home, family, team, ranking, quests, store, reconnect
    // notice). Each does nothing until its panel is wired.
    virtual void avatarSetName(const wchar_t* /*name*/) {}
    virtual void avatarSetLevel(int /*level*/) {}
    virtual void avatarSetHp(int /*hp*/, int /*max*/) {}
    virtual void avatarSetThirst(int /*thirst*/, int /*max*/) {}
    // Every synchronised property, after the screen's own handling.
    virtual void avatarSetAttribute(const wchar_t* /*key*/, const wchar_t* /*value*/) {}
    virtual void personalHomeUpdateProperty(const wchar_t* /*key*/, const wchar_t* /*value*/) {}
    virtual void optionsSetName(const wchar_t* /*name*/) {}
    // The player's own id: the registration window's id text, the team, the
    // family and the ranking panel keep it.
    virtual void setOwnPlayerIdInPanels(int /*id*/, const wchar_t* /*text*/) {}
    virtual void familySetLevel(int /*level*/) {}
    virtual void rankingSetOwnFamilyId(int /*familyId*/) {}
    // HP reached 0: the death screen starts.
    virtual void beginDeath() {}
    virtual void taskSetCurrent(int /*taskId*/) {}
    // The store's gift-code exchange on or off.
    virtual void storeSetExchangeEnabled(bool /*enabled*/) {}
    // The store opened at an item the player lacks.
    virtual void storeShowItem(int /*itemId*/) {}
    // The link to the game server is lost (true) or back (false).
    virtual void showDisconnectNotice(bool /*shown*/) {}

    virtual ~I_UI() = default;
};
