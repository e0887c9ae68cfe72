// The ranking boards "rankingList": homes by the likes they received,
// families by the likes of their territory and families by merit, each with
// the player's own rank and value and a visit button on every other row. Made
// and started with the family screen (I_Family::ranking), which leads to its
// family-merit board; the UI fills its hooks, opens it on X, offers it touches
// in the UI's order and closes it on X and Esc. The server
// keeps the boards; the screen shows its replies. Main thread only.
#pragma once

#include "contracts/I_HudPanel.h"

#include <functional>

class I_rankingList : public I_HudPanel {
public:
    // Hooks the UI fills after start: true / false as the screen opens / closes.
    std::function<void(bool open)> onPanelOpen;
    std::function<void(bool visible)> setHudVisible;

    // Takes the engine and the network client and registers the replies; once.
    virtual void start() = 0;
    // Builds the screen with no board chosen; the caller chooses one next.
    virtual void openPanel() = 0;
    virtual void closePanel() = 0;
    // Chooses the home-likes (0) or the family-merit (2) board and asks for it.
    virtual void showHomeLikeRank() = 0;
    virtual void showFamilyMeritRank() = 0;
    // The own ids the boards compare their rows with (from the property syncs).
    virtual void setMyPlayerId(int id) = 0;
    virtual void setMyFamilyId(int id) = 0;
};
