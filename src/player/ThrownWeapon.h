// The bow. A press on a bow item with a matching arrow in the bag starts the
// draw: the aim square shrinks while the finger stays down. The release
// fires: the arrow's falling path is computed and tested against the scene
// (creatures, other players, blocking cubes), flown, and sent to the server
// as message 19 so that others draw it; their arrows (message 156) are drawn
// here too. Bows and their arrows come from "Tools/ThrownWeapon.jml".
#pragma once

#include "net/NetRecords.h"
#include "player/WeaponBase.h"

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

class I_Timer;
class ParabolicAnimator;
namespace irr::scene {
class ISceneNode;
}

struct AmmoInfo {
    std::wstring meshPath; // relative to the resource root, at most 255 characters
    std::wstring texturePath;
};

struct ThrownWeaponConfig {
    int id = 0;
    int delay = 0;
    int range = 0;
    float maxoffset = 0, minoffset = 0, currentOffset = 0, secondoffset = 0;
    float radian = 0;
    int selectedAmmo = -1;
    std::vector<int> ammoTypes;
    std::map<int, AmmoInfo> ammo;
};

class ThrownWeapon : public WeaponBase {
public:
    static constexpr int kAimSize = 400;
    static constexpr int kAimOffset = -150;
    static constexpr float kSpeed = 5.f; // trajectory points per second

    struct FlyingArrow {
        irr::scene::ISceneNode* node = nullptr;
        ParabolicAnimator* animator = nullptr; // held by the node, or by us when there is no node
        long long creature = 0;                // its pick handle; 0 when the arrow hit none
    };

    using WeaponBase::WeaponBase;
    ~ThrownWeapon() override;

    void init() override;
    void release() override {}
    bool attack(int value, posge start, posge end, posge rotation) override;
    void showShot(int ammoType, posge start, posge end, posge rotation) override;
    void sendShot() override;
    void playSound() override;
    bool useWeaponPress(int itemId) override;
    bool useWeaponUp(int itemId) override;

    void loadConfig(const std::wstring& path);
    bool isDrawing() const { return drawing_; }
    bool ready() const { return ready_; }
    void updateAim();
    void checkArrows();
    void stopAiming();

    // The steps of a shot.
    posge computeAimPoint(const posge& start);
    std::vector<posge> buildPath(const posge& start, const posge& target, unsigned n);
    std::vector<posge> buildRemotePath(const posge& start, const posge& end) const;
    bool isBlockingCube(const posge& point);
    void CollisionPlaySound(const posge& point);
    void addTrail(irr::scene::ISceneNode* arrow);

    // The draw of the spread: the seed for one aim point's generator.
    std::function<unsigned()> randomSeed;

    ThrownWeaponConfig* config(int id);
    ThrownWeaponConfig* currentConfig() const { return current_; }
    const shootArrowInfo lastShot() const;
    posge landingPoint() const { return landing_; }
    const std::list<FlyingArrow>& flying() const { return flying_; }

private:
    irr::scene::ISceneNode* makeArrowNode(const AmmoInfo* ammo, const posge& rotation);
    void fly(irr::scene::ISceneNode* node, std::vector<posge> points, long long creature);
    std::shared_ptr<I_Timer> makeTimer(int ms, std::function<void()> tick);

    std::map<int, std::unique_ptr<ThrownWeaponConfig>> configs_;
    ThrownWeaponConfig* current_ = nullptr;
    bool ready_ = false;
    bool drawing_ = false;
    posge shotStart_, shotEnd_, shotRotation_;
    int flightLength_ = 0;
    int value_ = 0;
    float radianNow_ = 0; // the drop factor of the path being built
    long long hitCreature_ = 0;
    bool trajectoryHit_ = false;
    posge landing_;
    std::shared_ptr<I_Timer> checkTimer_, aimTimer_;
    std::list<FlyingArrow> flying_;
};
