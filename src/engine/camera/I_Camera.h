// The game's one first-person camera: the node operations, camera settings,
// the player's collision body (gravity, jumping, falls) and two synthetic
// input events. The engine facade makes it once; the player's camera
// controller drives it every frame.
#pragma once

#include "engine/node/I_BaseNode.h"

class I_Camera : public I_BaseNode {
public:
    virtual void setTarget(float x, float y, float z) = 0;
    virtual void setFarValue(float value) = 0;
    virtual void setNearValue(float value) = 0;
    virtual void setMoveSpeed(float speed) = 0;
    virtual irr::core::vector3df getTarget() = 0;
    virtual float getFarValue() = 0;
    virtual float getNearValue() = 0;
    virtual void setInputEnabled(bool enabled) = 0;
    virtual void enableCollision() = 0;
    virtual void disableCollision() = 0;
    virtual void refreshCollision() = 0;
    virtual void setPlayerGravity(float x, float y, float z) = 0;
    virtual void jump(float speed) = 0;
    // The body's fall (or jump) ends where it is; its gravity goes on.
    virtual void stopFall() = 0;
    // The body rests on something it collides with (a cube or a shaped
    // cube's mesh) within a few units under its feet; false in the air.
    virtual bool onGround() = 0;
    virtual void postMouseMove(float x, float y) = 0;
    virtual void postForwardKey() = 0;
    virtual void clearFallOrigin() = 0;
    virtual void setFallOrigin(float x, float y, float z) = 0;
    // The movement direction the player code keeps for the camera (on a
    // ladder, in water); cleared by the camera controller.
    virtual void setMoveDir(float x, float y, float z) = 0;
    virtual void clearMoveDir() = 0;
    ~I_Camera() override = default;
};
