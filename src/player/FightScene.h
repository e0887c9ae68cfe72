// What the weapons ask of the 3-D scene: the camera, the segment query that
// finds the nearest hittable node, screen rays, the engine clock and the
// scene manager for arrow nodes. The fight module makes one over the engine
// facade and its device; tests may hand the weapons another.
#pragma once

#include "engine/posge.h"

#include <string>

namespace irr::scene {
class ISceneManager;
}
struct EngineBlock;

class FightScene {
public:
    virtual ~FightScene() = default;
    virtual posge cameraPosition() = 0;
    virtual posge cameraTarget() = 0;
    virtual posge cameraRotation() = 0; // degrees
    // The nearest scene node the segment meets among nodes whose id has bit 0
    // set and that carry a triangle selector: its name and the collision point.
    virtual bool castRay(const posge& from, const posge& to, posge& point, std::string& nodeName) = 0;
    // The far end of the camera ray through a screen point; false (end kept)
    // for a point off the screen.
    virtual bool rayEndAt(int x, int y, posge& end) = 0;
    // The far end of the camera ray through a screen point, on or off the screen.
    virtual posge screenToWorld(int x, int y) = 0;
    // The smaller of screen width / 1280 and height / 720.
    virtual float screenScale() = 0;
    virtual unsigned nowMs() = 0;
    // Null when no device exists: arrows then fly without a node.
    virtual irr::scene::ISceneManager* sceneManager() = 0;
};

// The running game's scene: the engine facade and the device of the engine block.
class EngineFightScene : public FightScene {
public:
    explicit EngineFightScene(EngineBlock* block) : block_(block) {}
    posge cameraPosition() override;
    posge cameraTarget() override;
    posge cameraRotation() override;
    bool castRay(const posge& from, const posge& to, posge& point, std::string& nodeName) override;
    bool rayEndAt(int x, int y, posge& end) override;
    posge screenToWorld(int x, int y) override;
    float screenScale() override;
    unsigned nowMs() override;
    irr::scene::ISceneManager* sceneManager() override;

private:
    EngineBlock* block_;
};
