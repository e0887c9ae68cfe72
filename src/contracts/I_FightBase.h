// The fight module "FightBase": the three weapons (bare hand, sword, bow),
// which one is in use, and the mouse handler that turns presses into attacks
// before digging and placing see them. The world creates it, calls Start,
// fills the three hooks and, after the first map load, registMouseEvent; it
// also flies other players' arrows through the bow. Main thread only.
#pragma once

#include "engine/posge.h"

#include <functional>

struct SItem;

// One weapon as the world uses it: only the bow's showShot does anything.
class I_WeaponBase {
public:
    // Draws another player's arrow of that ammunition from start to end on a
    // falling path (engine units); rotation is its first rotation in degrees.
    virtual void showShot(int ammoType, posge start, posge end, posge rotation) = 0;

protected:
    ~I_WeaponBase() = default; // owned by the fight module
};

class I_FightBase {
public:
    // Filled by the world before the weapons are used.
    std::function<SItem&()> getCurItem;                          // the held item's definition
    std::function<void(wchar_t*)> playHandAction;                // plays a hand action by name
    std::function<bool()> isOutOfSafeZone = [] { return true; }; // other players may be hit

    // Creates the three weapons and wires them.
    virtual void Start() = 0;
    // Releases and deletes the weapons.
    virtual void stop() = 0;
    // 3 the bow, 2 the sword, 1 the bare hand, else null; the answer becomes
    // the weapon in use.
    virtual I_WeaponBase* selectWeapon(int kind) = 0;
    // Connects the fight module's mouse handler to the event receiver.
    virtual void registMouseEvent() = 0;
    virtual void onFrame() = 0;
    virtual ~I_FightBase() = default;
};
