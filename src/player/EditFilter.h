// The local player's edit filter, installed as the map layer's OnOptCube: a
// cube edit passes only where the player's permission checker allows it; a
// refusal explains itself (the home dialog, or a notice naming whose land it
// is). What it needs of the player, the UI and the shared store comes in as
// functions, so the player fills them when it starts. It never calls back
// into the map layer's edits. Main thread only.
#pragma once

#include "base/Pos.h"

#include <functional>

struct EditFilterServices {
    // The checker's answer for a cube: 0 no checker, 1 allowed, 2 not this
    // region's land, 3 a home that needs the owner's permission.
    std::function<int(pos_t<int>)> checkPermission;
    std::function<void(int)> permissionDialog; // the UI's home permission dialog
    // The stored map-entry record: map type and the home's owner; false when none is stored.
    std::function<bool(int& mapType, int& homeOwner)> mapEntry;
    std::function<int()> localPlayerId;
    std::function<void(const wchar_t* textKey, int ms)> notice; // a localised notice
};

std::function<bool(pos_t<int>)> makeEditFilter(EditFilterServices services);

// The map layer's leap hook: run when the load after a leap has finished
// (the camera controller's after-leap operation).
using LeapDoneHook = std::function<void()>;
