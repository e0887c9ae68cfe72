// The sword: weapon items that the bow does not know. A press swings 400
// units towards the finger; a hit (message 22 for a creature, 20 for another
// player outside the safe zone) rests the sword for its item's delay from
// "Tools/MeleeWeapon.jml"; a miss costs no time.
#pragma once

#include "player/WeaponBase.h"

#include <map>

class MeleeWeapon : public WeaponBase {
public:
    using WeaponBase::WeaponBase;

    void init() override;
    void release() override { cancelLater(); }
    bool attack(int value, posge start, posge end, posge rotation) override;
    void sendShot() override {}
    void playSound() override;
    bool hasHit() override { return hit_; }
    bool useWeaponDown(int itemId, posge target) override;

    // Reads the table (a later entry of an id replaces an earlier one).
    void loadConfig(const std::wstring& path);
    bool ready() const { return ready_; }
    const std::map<int, int>& delays() const { return delays_; }

private:
    bool hit_ = false;
    std::map<int, int> delays_;
    int currentDelay_ = 0;
    bool ready_ = true;
};
