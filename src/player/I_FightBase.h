// The fight module "FightBase": the three weapons (empty hand, melee weapon,
// thrown weapon), which one is in use, and the mouse handler that turns
// presses into attacks before digging and placing see them. The world
// creates it, calls Start, fills the three hooks and, after the first map
// load, registMouseEvent; it also flies other players' arrows through the
// thrown weapon. Main thread only.
#pragma once

#include <functional>

struct SItem;

// One weapon as the world uses it: only the thrown weapon's arrow.
class I_WeaponBase {
public:
    // Flies an arrow of that ammunition from start to end on a falling path
    // (engine units).
    virtual void launchArrow(int ammoType, float startX, float startY, float startZ, float endX, float endY,
                             float endZ) = 0;

protected:
    ~I_WeaponBase() = default; // owned by the fight module
};

class I_FightBase {
public:
    // Filled by the world before the weapons are used.
    std::function<SItem&()> curItemHook;             // the held item's definition
    std::function<void(wchar_t*)> handActionHook;    // plays a hand action by name
    std::function<bool()> outOfSafeZoneHook;         // the player stands outside the safe zone

    // Creates the three weapons and wires them.
    virtual void Start() = 0;
    // 3 the thrown weapon, 2 the melee weapon, 1 the empty hand, else null; the
    // answer becomes the weapon in use.
    virtual I_WeaponBase* selectWeapon(int kind) = 0;
    // Connects the fight module's mouse handler to the event receiver.
    virtual void registMouseEvent() = 0;
    virtual ~I_FightBase() = default;
};
