// The bare hand: a 400-unit punch towards the finger. A hit on a creature
// (message 22) or another player (message 20 outside the safe zone) rests the
// hand for a second; a miss costs nothing.
#pragma once

#include "player/WeaponBase.h"

class I_Text;

class EmptyWeapon : public WeaponBase {
public:
    using WeaponBase::WeaponBase;
    ~EmptyWeapon() override;

    void init() override;
    void release() override;
    bool attack(int value, posge start, posge end, posge rotation) override;
    void sendShot() override {}
    void playSound() override {}
    bool hasHit() override { return hit_; }
    bool useWeaponDown(int itemId, posge target) override;

    bool ready() const { return ready_; }

private:
    bool hit_ = false;
    I_Text* texts_[2] = {nullptr, nullptr};
    bool ready_ = true;
};
