// The family (guild) screen: the player's own family with its information,
// members and management, or for a player without one the list of families
// to visit, join or found. Made once by the UI module, which starts it when
// the game starts (it then registers every family reply of the server), fills
// its hooks, offers it touches in the UI's order and closes it on K and Esc.
// All family data lives on the server; the screen shows what the replies bring.
// Main thread only.
#pragma once

#include "contracts/I_HudPanel.h"

#include <functional>

struct SItem;
class I_rankingList;

class I_Family : public I_HudPanel {
public:
    // Hooks the UI fills after start.
    std::function<void(const wchar_t* text, int ms, const void* colour)> showTip;
    // With true: run the HUD's back bar, whose completion runs backAction.
    std::function<void(bool)> showBackBar;
    // What the back bar does when it completes; the screen sets it.
    std::function<void()> backAction;
    std::function<void(bool open)> onPanelOpen;
    std::function<void(bool visible)> setHudVisible;
    std::function<SItem*(int itemId)> getItemDef;
    std::function<bool(int itemId, int count)> isBagFullFor;
    std::function<void(int page)> openStore;
    std::function<void()> openRanking;
    std::function<void(int itemId)> buyInStore;

    // Takes the engine and the network client and registers the replies; once.
    virtual void start() = 0;
    // The local player's id and level, from the server's property syncs.
    virtual void setPlayerId(int id) = 0;
    virtual void setPlayerLevel(int level) = 0;
    // The player's own family (0 or less: none).
    virtual int familyId() const = 0;
    // The time left until the next free task refresh.
    virtual void setRefreshTime(int minutes, int seconds) = 0;
    // The ranking boards, made and started with the screen (its contribution
    // ranking leads to them); the UI installs them as a panel of their own.
    virtual I_rankingList* ranking() = 0;
};
