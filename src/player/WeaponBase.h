// The base of the three weapons of the fight module: the operations every
// weapon offers, the callbacks the fight module hands to each, the 400-unit
// close-range attack of the sword and the bare hand, and the hit test by the
// name of the scene node that was hit. A weapon never decides damage: it
// tells the server whom it hit (message 22 a creature, 20 another player)
// and plays its local effects. Main thread only.
#pragma once

#include "engine/posge.h"
#include "contracts/I_FightBase.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class FightScene;

class WeaponBase : public I_WeaponBase {
public:
    // The weapons' reach and the hit-test columns.
    static constexpr float kReach = 400.f;
    enum class Column { Bow, Sword, Hand };

    // What a node name marks.
    struct Mark {
        enum Kind { None, Creature, Player } kind = None;
        long long number = 0; // the pick handle's address or the player id
    };
    static Mark readMark(const std::string& nodeName);

    explicit WeaponBase(FightScene* scene) : scene_(scene) {}
    virtual ~WeaponBase();
    WeaponBase(const WeaponBase&) = delete;
    WeaponBase& operator=(const WeaponBase&) = delete;

    // Set by the fight module.
    std::function<void(int&, int&)> getTouchPoint;
    std::function<void(wchar_t*)> playHandAction;
    std::function<bool()> isDragging;
    std::function<bool()> isOutOfSafeZone;

    virtual void init() = 0;
    virtual void release() = 0;
    virtual bool attack(int value, posge start, posge end, posge rotation) = 0;
    void showShot(int, posge, posge, posge) override {}
    virtual void sendShot() = 0;
    virtual void playSound() = 0;
    virtual bool hasHit() { return false; }
    virtual bool useWeaponDown(int itemId, posge target) { return false; }
    virtual bool useWeaponPress(int itemId) { return false; }
    virtual bool useWeaponUp(int itemId) { return false; }

    bool soundPending() const { return soundPending_; }

protected:
    // The close-range segment: from the camera (or start) 400 units towards
    // the look-at target (or end). True with the node's name when it meets one.
    bool swing(posge start, posge end, std::string& nodeName);
    // The hit test of one column; a bow hit on a creature gives its pick
    // handle in `creature` (looked up again when the arrow lands).
    bool hitTest(const std::string& nodeName, Column column, int value, long long* creature = nullptr);

    // A call after ms milliseconds, cancelled when the weapon goes first.
    void later(int ms, std::function<void()> fn);
    void cancelLater();
    void handAction(const wchar_t* name);
    void setState(int state);
    void playSoundId(int id);
    bool dragging() { return isDragging && isDragging(); }
    bool outOfSafeZone() { return isOutOfSafeZone && isOutOfSafeZone(); }

    FightScene* scene_;
    bool soundPending_ = false;
    posge attackStart_, attackEnd_;

private:
    std::vector<int> delayed_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

inline bool isZero(const posge& p) { return p.X == 0.f && p.Y == 0.f && p.Z == 0.f; }
