// The team screen: the teams of an activity type, founding, joining,
// leaving and kicking, the player's own team and its label on the HUD, and
// the dungeon-entry vote a team's leader starts. Made once by the UI module,
// which starts it with the game (it then registers the team replies), fills
// its hooks, hands it the keys (T opens and closes) and the touches, and
// tells it the player's id. The server decides everything. Main thread only.
#pragma once

#include "contracts/I_HudPanel.h"

#include <functional>

class I_Team : public I_HudPanel {
public:
    // Hooks the UI fills after start.
    std::function<void(const wchar_t* text, int ms, const void* colour)> showTip;
    std::function<void(bool open)> onPanelOpen;
    std::function<void(bool visible)> setHudVisible;

    virtual void start() = 0;
    // The local player's id, from the server's property syncs.
    virtual void setPlayerId(int id) = 0;
    // The HUD toggle shows or hides the team label with the HUD.
    virtual void setLabelVisible(bool visible) = 0;
};
