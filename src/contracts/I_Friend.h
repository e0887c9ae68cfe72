// The contacts screen: the player's friends six to a page, the friend
// requests with accept and refuse, and a tab to ask a player for friendship
// by id or from the players seen nearby. Made once by the UI module, which
// starts it with the game (it then registers the friend replies), fills its
// hooks, hands it key I and the touches, and forwards the nearby players the
// player manager reports. The server decides every friendship. Main thread only.
#pragma once

#include "contracts/I_HudPanel.h"

#include <functional>

class I_Friend : public I_HudPanel {
public:
    // Hooks the UI fills after start.
    std::function<void(const wchar_t* text, int ms, const void* colour)> showTip;
    std::function<void(bool open)> onPanelOpen;
    std::function<void(bool visible)> setHudVisible;

    // Takes the engine and the network client and registers the replies; once.
    virtual void start() = 0;
    // A player came into view (kept unless already a friend or listed).
    virtual void addNearbyPlayer(int playerId, const wchar_t* name, int level) = 0;
    // all: forget every nearby player; else the first entry of that id.
    virtual void removeNearbyPlayer(int playerId, bool all) = 0;
};
