/*
 * Moves an ellipsoid body through a triangle world on behalf of one node. A pass of animateNode
 * takes the step the node has made since the last pass, adds the fall gathered from gravity and
 * jumps, and lets the scene collision manager slide the body. The result goes past the callback
 * and then back onto the node. Positions are the node's own, so translation_ is subtracted before
 * a query and added again after it. A new world or node sets firstUpdate_, which makes the next
 * pass start from rest.
 */
#include "engine/collision/CollisionResponseAnimatorEx.h"

namespace engine {

using irr::core::vector3df;

CollisionResponseAnimatorEx::CollisionResponseAnimatorEx(
    irr::scene::ISceneManager* smgr, irr::scene::ITriangleSelector* world, irr::scene::ISceneNode* node,
    const vector3df& ellipsoidRadius, const vector3df& gravityPerSecond, const vector3df& ellipsoidTranslation,
    irr::f32 slidingValue)
    : smgr_(smgr), radius_(ellipsoidRadius), gravity_(gravityPerSecond), translation_(ellipsoidTranslation),
      sliding_(slidingValue)
{
    setWorld(world);
    setTargetNode(node);
}

CollisionResponseAnimatorEx::~CollisionResponseAnimatorEx()
{
    if (world_)
        world_->drop();
    if (callback_)
        callback_->drop();
}

void CollisionResponseAnimatorEx::setWorld(irr::scene::ITriangleSelector* world)
{
    // Grabbing before dropping keeps the selector alive when the same one is set again.
    if (world)
        world->grab();
    if (world_)
        world_->drop();
    world_ = world;
    firstUpdate_ = true;
}

void CollisionResponseAnimatorEx::setTargetNode(irr::scene::ISceneNode* node)
{
    node_ = node;
    if (node_) {
        lastPosition_ = node_->getPosition();
        isCamera_ = node_->getType() == irr::scene::ESNT_CAMERA ||
                    node_->getType() == irr::scene::ESNT_CAMERA_MAYA ||
                    node_->getType() == irr::scene::ESNT_CAMERA_FPS;
    }
    firstUpdate_ = true;
}

void CollisionResponseAnimatorEx::setCollisionCallback(irr::scene::ICollisionCallback* callback)
{
    if (callback)
        callback->grab();
    if (callback_)
        callback_->drop();
    callback_ = callback;
}

void CollisionResponseAnimatorEx::jump(irr::f32 jumpSpeed)
{
    // normalize changes its vector in place, hence the copy. With gravity (0, -10, 0) and speed 3
    // the unit vector is (0, -1, 0), so the body gains 3 upwards.
    fallingVelocity_ -= vector3df(gravity_).normalize() * jumpSpeed;
    falling_ = true;
}

bool CollisionResponseAnimatorEx::touchesGround(irr::f32 reach) const
{
    if (!node_ || !world_ || !smgr_)
        return false;
    vector3df down = gravity_;
    if (down.getLengthSQ() == 0.f)
        down.set(0, -1, 0);
    down.normalize();
    irr::core::triangle3df triangle;
    vector3df hit;
    bool falling = true;
    irr::scene::ISceneNode* hitNode = nullptr;
    smgr_->getSceneCollisionManager()->getCollisionResultPosition(world_, node_->getPosition() - translation_,
                                                                  radius_, vector3df(), triangle, hit, falling,
                                                                  hitNode, sliding_, down * reach);
    // The query leaves `falling` false when something stops the downward step; the node itself is
    // not moved.
    return !falling;
}

void CollisionResponseAnimatorEx::animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs)
{
    collided_ = false;
    if (node != node_)
        setTargetNode(node);
    if (!node_ || !world_ || !smgr_)
        return;

    // Time 0 restarts the body where it stands, as with the engine's animator.
    if (timeMs == 0) {
        firstUpdate_ = true;
        // Keeping the last time instead of 0 stops the next pass from counting the whole clock as
        // one step of gravity.
        timeMs = lastTime_;
    }
    if (firstUpdate_) {
        lastPosition_ = node_->getPosition();
        falling_ = false;
        lastTime_ = timeMs;
        fallingVelocity_.set(0, 0, 0);
        firstUpdate_ = false;
    }
    const irr::u32 diff = timeMs - lastTime_;
    lastTime_ = timeMs;

    // The move the node made since the last pass (the camera's walking).
    const vector3df velocity = node_->getPosition() - lastPosition_;
    // The fall is held in units per pass, because the query takes it as a displacement: gravity
    // -10 over 16 ms adds -0.16.
    fallingVelocity_ += gravity_ * static_cast<irr::f32>(diff) * 0.001f;

    collisionTriangle_ = refTriangle_;
    collisionPoint_ = vector3df();
    collisionNode_ = nullptr;

    if (animateTarget_) {
        bool fallingNow = false;
        resultPosition_ = smgr_->getSceneCollisionManager()->getCollisionResultPosition(
            world_, lastPosition_ - translation_, radius_, velocity, collisionTriangle_, collisionPoint_,
            fallingNow, collisionNode_, sliding_, fallingVelocity_);
        collided_ = collisionTriangle_ != refTriangle_;
        resultPosition_ += translation_;

        if (fallingNow) {
            falling_ = true;
        } else {
            falling_ = false;
            fallingVelocity_.set(0, 0, 0);
        }

        if (callbackEx_)
            collided_ = callbackEx_->checkPosition(collided_, resultPosition_);

        bool consumed = false;
        if (collided_) {
            if (callbackEx_)
                consumed = callbackEx_->onCollision(*this);
            else if (callback_)
                consumed = callback_->onCollision(*this);
        }
        // After a consumed hit the node stays where its own move put it, not at lastPosition_.
        if (!consumed)
            node_->setPosition(resultPosition_);
    }

    // A camera's target moves with the correction so the view direction holds.
    if (animateTarget_ && isCamera_) {
        // A walk from x 0 to 5 that is cut short at 3 gives 3 - 0 - 5 = -2, so the target moves
        // back by 2 as well.
        const vector3df correction = node_->getPosition() - lastPosition_ - velocity;
        auto* cam = static_cast<irr::scene::ICameraSceneNode*>(node_);
        cam->setTarget(cam->getTarget() + correction);
    }
    lastPosition_ = node_->getPosition();
}

} // namespace engine
