// The handle every 3-D object in the world is reached through (meshes, the
// camera, animated figures, particles, 3-D texts). Gameplay modules get these
// from the engine facade and never touch the scene graph themselves. A handle
// ends through remove(), which also takes its node out of the scene.
#pragma once

#include <vector3d.h>

namespace irr {
namespace scene {
class ISceneNode;
class ITriangleSelector;
} // namespace scene
} // namespace irr

class I_BaseNode {
public:
    virtual void setName(const wchar_t* name) = 0;
    virtual const wchar_t* getName() = 0;
    virtual void setPosition(float x, float y, float z) = 0;
    virtual irr::core::vector3df getPosition() = 0;
    virtual void setRotation(float x, float y, float z) = 0;
    virtual irr::core::vector3df getRotation() = 0;
    virtual void setScale(float x, float y, float z) = 0;
    virtual irr::core::vector3df getScale() = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setParent(I_BaseNode* parent) = 0;
    virtual irr::scene::ISceneNode* getNode() = 0;
    virtual bool isVisible() = 0;
    virtual irr::core::vector3df getSize() = 0;
    virtual void remove() = 0;
    virtual irr::scene::ITriangleSelector* getTriangleSelector() = 0;
    virtual void addCollision(const irr::core::vector3df& radius, const irr::core::vector3df& gravity,
                              const irr::core::vector3df& translation) = 0;
    virtual void addDeleteAnimator(int ms) = 0;
    virtual void setGravity(float x, float y, float z) = 0;
    virtual void flyStraight(int ms, float sx, float sy, float sz, float ex, float ey, float ez) = 0;

protected:
    // Handles are ended with remove(), never deleted from outside.
    virtual ~I_BaseNode() = default;
};
