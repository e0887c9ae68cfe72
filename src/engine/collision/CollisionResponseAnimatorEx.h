// The player's collision body: an ellipsoid that slides through the world's
// triangles with gravity and jumps, like Irrlicht's own collision-response
// animator, with one more question to its callback. After the collision pass
// the callback's checkPosition may turn the result into a collision (standing
// on cubes the triangles missed), and only then is onCollision asked whether
// the node must stay where it is. Irrlicht 1.8 has no such hook, so the
// animator is ours, built on the scene collision manager's public query.
#pragma once

#include <irrlicht.h>

namespace engine {

class ICollisionCallbackEx {
public:
    // The collided flag to use for this result position (the eye, translation included).
    virtual bool checkPosition(bool collided, const irr::core::vector3df& resultPosition) = 0;
    // True when the animator must not move the node to its collision result.
    virtual bool onCollision(const irr::scene::ISceneNodeAnimatorCollisionResponse& animator) = 0;

protected:
    ~ICollisionCallbackEx() = default;
};

class CollisionResponseAnimatorEx : public irr::scene::ISceneNodeAnimatorCollisionResponse {
public:
    CollisionResponseAnimatorEx(irr::scene::ISceneManager* smgr, irr::scene::ITriangleSelector* world,
                                irr::scene::ISceneNode* node, const irr::core::vector3df& ellipsoidRadius,
                                const irr::core::vector3df& gravityPerSecond,
                                const irr::core::vector3df& ellipsoidTranslation, irr::f32 slidingValue);
    ~CollisionResponseAnimatorEx() override;

    // Not owned: the callback's owner clears it before it goes away.
    void setCollisionCallbackEx(ICollisionCallbackEx* callback) { callbackEx_ = callback; }

    void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
    irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode*, irr::scene::ISceneManager*) override
    {
        return nullptr;
    }
    irr::scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override { return irr::scene::ESNAT_COLLISION_RESPONSE; }

    bool isFalling() const override { return falling_; }
    void setEllipsoidRadius(const irr::core::vector3df& radius) override { radius_ = radius; }
    irr::core::vector3df getEllipsoidRadius() const override { return radius_; }
    void setGravity(const irr::core::vector3df& gravity) override { gravity_ = gravity; }
    irr::core::vector3df getGravity() const override { return gravity_; }
    void jump(irr::f32 jumpSpeed) override;
    // Ends a fall or a jump: the body moves on from rest, under its gravity.
    void stopFall()
    {
        fallingVelocity_.set(0, 0, 0);
        falling_ = false;
    }
    // Whether the body, moved up to `reach` units along its gravity (down
    // when it has none), meets the world: it stands on something. Unlike
    // isFalling this does not hang on the last frame's fall, which at a fast
    // pace is too short to reach the ground it rests on.
    bool touchesGround(irr::f32 reach) const;
    void setAnimateTarget(bool enable) override { animateTarget_ = enable; }
    bool getAnimateTarget() const override { return animateTarget_; }
    void setEllipsoidTranslation(const irr::core::vector3df& t) override { translation_ = t; }
    irr::core::vector3df getEllipsoidTranslation() const override { return translation_; }
    void setWorld(irr::scene::ITriangleSelector* world) override;
    irr::scene::ITriangleSelector* getWorld() const override { return world_; }
    void setTargetNode(irr::scene::ISceneNode* node) override;
    irr::scene::ISceneNode* getTargetNode() const override { return node_; }
    bool collisionOccurred() const override { return collided_; }
    const irr::core::vector3df& getCollisionPoint() const override { return collisionPoint_; }
    const irr::core::triangle3df& getCollisionTriangle() const override { return collisionTriangle_; }
    const irr::core::vector3df& getCollisionResultPosition() const override { return resultPosition_; }
    irr::scene::ISceneNode* getCollisionNode() const override { return collisionNode_; }
    // Engine-style callbacks get onCollision only, as with the engine's animator.
    void setCollisionCallback(irr::scene::ICollisionCallback* callback) override;

private:
    irr::scene::ISceneManager* smgr_;
    irr::scene::ITriangleSelector* world_ = nullptr;
    irr::scene::ISceneNode* node_ = nullptr; // not grabbed: the node holds us
    irr::core::vector3df radius_;
    irr::core::vector3df gravity_;
    irr::core::vector3df translation_;
    irr::f32 sliding_;
    irr::core::vector3df lastPosition_;
    irr::core::vector3df fallingVelocity_;
    irr::core::vector3df resultPosition_;
    irr::core::vector3df collisionPoint_;
    irr::core::triangle3df collisionTriangle_;
    irr::core::triangle3df refTriangle_;
    irr::scene::ISceneNode* collisionNode_ = nullptr;
    irr::u32 lastTime_ = 0;
    bool firstUpdate_ = true;
    bool falling_ = false;
    bool collided_ = false;
    bool isCamera_ = false;
    bool animateTarget_ = true;
    ICollisionCallbackEx* callbackEx_ = nullptr;
    irr::scene::ICollisionCallback* callback_ = nullptr;
};

} // namespace engine
