// What every 3-D object placed through the engine facade offers: name, place,
// turn, size, visibility, parent, removal, picking and three animators.
// Particles, 3-D texts, meshes, animated meshes and the camera implement it.
#pragma once

#include <vector3d.h>

namespace irr { namespace scene { class ISceneNode; class ITriangleSelector; } }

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
    virtual void addCollision(irr::core::vector3df& radius, irr::core::vector3df& gravity,
                              irr::core::vector3df& translation) = 0;
    virtual void addDeleteAnimator(int ms) = 0;
    virtual void setGravity(float x, float y, float z) = 0;
    virtual void flyStraight(int ms, float sx, float sy, float sz, float ex, float ey, float ez) = 0;

protected:
    ~I_BaseNode() = default;
};
