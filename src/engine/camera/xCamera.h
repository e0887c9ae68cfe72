// The wrapper of the first-person camera and the player's collision body.
#pragma once

#include "engine/camera/CollisionCb.h"
#include "engine/camera/I_Camera.h"
#include "engine/node/BaseNodeImpl.h"

#include <vector>

class xCamera : public engine::BaseNodeImpl<I_Camera> {
public:
    // The callbacks are copied now: later changes at their source never reach
    // this camera.
    xCamera(EngineBlock& block, irr::scene::ICameraSceneNode* camera, CollisionCb::PassableFn isCubePassable,
            CollisionCb::FallFn onPlayerFall);
    ~xCamera() override;

    void setTarget(float x, float y, float z) override;
    void setFarValue(float value) override;
    void setNearValue(float value) override;
    void setMoveSpeed(float speed) override;
    irr::core::vector3df getTarget() override;
    float getFarValue() override;
    float getNearValue() override;
    void setInputEnabled(bool enabled) override;
    void enableCollision() override;
    void disableCollision() override;
    void refreshCollision() override;
    void setPlayerGravity(float x, float y, float z) override;
    void jump(float speed) override;
    void stopFall() override;
    bool onGround() override;
    void postMouseMove(float x, float y) override;
    void postForwardKey() override;
    void clearFallOrigin() override;
    void setFallOrigin(float x, float y, float z) override;
    void setMoveDir(float x, float y, float z) override;
    void clearMoveDir() override;
    // The stored movement direction; false when none is stored.
    bool moveDir(irr::core::vector3df& out) const;

    // For the engine and tests: the current player collision body, or null.
    engine::CollisionResponseAnimatorEx* playerCollision() const { return playerCollision_; }
    CollisionCb& collisionCallback() { return collisionCb_; }

    // The player's ellipsoid: the eye is 85 above its centre, 175 above its bottom.
    static constexpr float kRadiusXZ = 30.000002f;
    static constexpr float kRadiusY = 90.f;
    static constexpr float kEyeOffset = 85.f;

private:
    void attachPlayerCollision(const irr::core::vector3df& gravity);
    bool onCameraNode(irr::scene::ISceneNodeAnimator* animator) const;
    void retire(engine::CollisionResponseAnimatorEx* animator);

    irr::scene::ICameraSceneNode* camera_;
    irr::core::vector3df moveDir_;
    bool hasMoveDir_ = false;
    engine::CollisionResponseAnimatorEx* playerCollision_ = nullptr;
    // Replaced bodies still attached to the node; each holds our callback.
    std::vector<engine::CollisionResponseAnimatorEx*> retired_;
    CollisionCb collisionCb_;
};
