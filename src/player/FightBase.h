// The fight module: owns the bow, the sword and the bare hand and turns the
// mouse events of the touch controls into weapon use before the local player
// sees them (digging, placing, using items).
#pragma once

#include "base/SItem.h"
#include "engine/posge.h"
#include "player/DragGate.h"
#include "contracts/I_FightBase.h"

#include <memory>

class EmptyWeapon;
class FightScene;
class I_UI;
class MeleeWeapon;
class ThrownWeapon;
class WeaponBase;
namespace xEvent {
struct xMouseInput;
}

class FightBase : public I_FightBase {
public:
    // The scene the weapons use; null for the running game's engine.
    explicit FightBase(std::unique_ptr<FightScene> scene = nullptr);
    ~FightBase() override;
    FightBase(const FightBase&) = delete;
    FightBase& operator=(const FightBase&) = delete;

    void Start() override;
    void stop() override;
    I_WeaponBase* selectWeapon(int kind) override;
    void registMouseEvent() override;
    void onFrame() override {}

    bool eventMouse(const xEvent::xMouseInput& mouse);
    bool useCurWeapon(bool down);
    void pickAt(int x, int y);

    ThrownWeapon* bow() const { return bow_; }
    MeleeWeapon* sword() const { return sword_; }
    EmptyWeapon* hand() const { return hand_; }
    bool dragging() const { return drag_.dragging(); }
    posge rayEnd() const { return rayEnd_; }

private:
    void bind(WeaponBase* w, bool touchPoint);
    I_UI* ui();

    std::unique_ptr<FightScene> scene_;
    ThrownWeapon* bow_ = nullptr;
    MeleeWeapon* sword_ = nullptr;
    EmptyWeapon* hand_ = nullptr;
    WeaponBase* current_ = nullptr;
    SItem held_;
    int aim_[2] = {0, 0};
    posge rayEnd_;
    DragGate drag_;
    I_UI* ui_ = nullptr;
    bool uiLooked_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
