// Fits the ellipsoid collision to a world of 100-unit cubes: reports standing
// on solid cubes the triangles missed, measures falls, keeps the eye height
// over small drops, refuses some slides along cube edges and jumps the player
// onto a one-cube ledge.
#pragma once

#include "engine/collision/CollisionResponseAnimatorEx.h"

#include <functional>

struct EngineBlock;

class CollisionCb : public engine::ICollisionCallbackEx {
public:
    using PassableFn = std::function<bool(int x, int y, int z)>;
    using FallFn = std::function<void(int fall, int rest)>;

    CollisionCb(const EngineBlock& block, PassableFn isCubePassable, FallFn onPlayerFall);

    bool checkPosition(bool collided, const irr::core::vector3df& resultPosition) override;
    bool onCollision(const irr::scene::ISceneNodeAnimatorCollisionResponse& animator) override;

    void setFallOrigin(const irr::core::vector3df& origin) { fallOrigin_ = origin; }
    const irr::core::vector3df& fallOrigin() const { return fallOrigin_; }
    // The player's current collision body, which the automatic jump uses.
    void setPlayerAnimator(irr::scene::ISceneNodeAnimatorCollisionResponse* animator)
    {
        playerAnimator_ = animator;
    }

private:
    // A cube the callback was never told about counts as passable.
    bool passable(int x, int y, int z) const;

    const EngineBlock& block_;
    PassableFn isCubePassable_;
    FallFn onPlayerFall_;
    irr::core::vector3df fallOrigin_;
    irr::scene::ISceneNodeAnimatorCollisionResponse* playerAnimator_ = nullptr;
};
