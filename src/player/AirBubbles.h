// Air bubbles that rise in front of the eye while the player is in water: a
// particle system hung under the active camera. Started when the player
// enters water and stopped when the player leaves it. Main thread only.
#pragma once

namespace irr {
class IrrlichtDevice;
namespace scene {
class IParticleSystemSceneNode;
}
} // namespace irr

class AirBubbles {
public:
    explicit AirBubbles(irr::IrrlichtDevice* device);
    ~AirBubbles();
    AirBubbles(const AirBubbles&) = delete;
    AirBubbles& operator=(const AirBubbles&) = delete;

    // Makes the particle node once; 1 (also when already running).
    int start();
    // Removes the node; 0.
    int stop();
    bool active() const { return active_; }
    irr::scene::IParticleSystemSceneNode* node() const { return node_; }

private:
    irr::IrrlichtDevice* device_;
    irr::scene::IParticleSystemSceneNode* node_ = nullptr;
    bool active_ = false;
};
