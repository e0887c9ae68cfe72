// The personal home on the client: the home screen (J) with the visitor log,
// visits by id or at random, the way home (N and the screen's button, through
// the HUD's back bar) and the expansion; the owner's permission panel; the
// application for edit rights after a refused edit; the rights the server
// grants or withdraws, handed to the player's edit filter; and the four
// see-through walls around the home or territory the player stands in.
// Made once by the UI module, which fills the hooks and starts it when the
// game starts. The server decides every right; this only asks and shows.
// Main thread only.
#pragma once

#include "contracts/I_HudPanel.h"

#include <functional>

struct MapInitInfor;

class I_PersonalHome : public I_HudPanel {
public:
    // Hooks the UI fills; an empty hook is not called.
    std::function<bool()> isDead;
    std::function<void(bool open)> onPanelOpen;
    std::function<void(bool visible)> setHudVisible;
    std::function<void(bool visible)> setPanelsVisible;
    // The server granted (or withdrew) the local player's rights in a home.
    std::function<void(int homeId)> OnPermissionChange;
    std::function<void(int homeId)> OnPermissionDeletes;
    // With true: run the HUD's back bar, whose completion calls runPendingAction.
    std::function<void(bool)> showBackBar;
    // Stops a running back bar (true when one ran).
    std::function<bool()> cancelBackBar;
    std::function<void(const wchar_t* text, int ms, const void* colour)> showTip;
    // Opens the store's purchase popup for an item.
    std::function<void(int itemId)> buyInStore;

    // Takes the engine and the network client and registers the replies; once.
    virtual void start() = 0;
    // A result for the home (message 181 of kind 3, or 1 from the edit filter).
    virtual void PermissionDialog(int value) = 0;
    virtual void onEnterMapInfo(const MapInitInfor* info) = 0;
    virtual void updateProperty(const wchar_t* key, const wchar_t* value) = 0;
    // The back bar completed.
    virtual void runPendingAction() = 0;
    virtual bool isHomePanelOpen() const = 0;
    virtual bool isPermissionPanelOpen() const = 0;
};
