#include "engine/camera/CollisionCb.h"

#include "core/EngineBlock.h"

#include <utility>

namespace {
constexpr float kAutoJumpSpeed = 22.f;

int trunc100(double v) { return static_cast<int>(v / 100.0); }
} // namespace

CollisionCb::CollisionCb(const EngineBlock& block, PassableFn isCubePassable, FallFn onPlayerFall)
    : block_(block), isCubePassable_(std::move(isCubePassable)), onPlayerFall_(std::move(onPlayerFall))
{}

bool CollisionCb::passable(int x, int y, int z) const { return !isCubePassable_ || isCubePassable_(x, y, z); }

bool CollisionCb::checkPosition(bool collided, const irr::core::vector3df& p)
{
    // Until the first load is done there are no cubes to stand on.
    if (collided || !block_.threadedRender)
        return collided;
    // The cube 180 below the eye (just under the ellipsoid) holds the player up.
    return !passable(trunc100(p.X), trunc100(p.Y - 180.f), trunc100(p.Z));
}

bool CollisionCb::onCollision(const irr::scene::ISceneNodeAnimatorCollisionResponse& animator)
{
    irr::scene::ISceneNode* node = animator.getTargetNode();
    if (!node)
        return false;
    const irr::core::vector3df P = animator.getCollisionResultPosition();
    const irr::core::vector3df N = node->getPosition();

    if (onPlayerFall_)
        onPlayerFall_(static_cast<int>(fallOrigin_.Y - P.Y), static_cast<int>(N.Y - P.Y));
    fallOrigin_ = P;

    // A small forced drop keeps the eye height; only the sideways correction applies.
    const float dy = N.Y - P.Y;
    if (dy > 0.f && dy < 4.f) {
        const double x = N.X + 1.14 * (static_cast<double>(P.X) - N.X);
        const double z = N.Z + 1.14 * (static_cast<double>(P.Z) - N.Z);
        node->setPosition({static_cast<float>(x), N.Y, static_cast<float>(z)});
        return true;
    }

    const float ex = N.X - P.X;
    const float ez = N.Z - P.Z;
    const float d2 = ex * ex + ez * ez;
    if (!(dy == 0.f && d2 > 12.f))
        return false;
    // Only now is d2 known to be non-zero.
    const float k = 33.f / d2;

    const int J = static_cast<int>((N.X + ex * k * 10.f) / 100.f);
    const int K = static_cast<int>((N.Z + ez * k * 10.f) / 100.f);
    const float h = N.Y / 100.f;
    const int head = static_cast<int>(h);
    const int feet = static_cast<int>(h - 1.f);
    const int above = static_cast<int>(h + 1.f);
    int backJ = J;
    int backK = K;
    if (ez * ez < 1.f)
        backJ = ex > 0.f ? J - 1 : J + 1;
    else
        backK = ez > 0.f ? K - 1 : K + 1;

    // Blocked along one axis with room ahead: refuse the slide when the
    // column behind is closed.
    if ((ex * ex < 1.f || ez * ez < 1.f) && passable(J, head, K) && passable(J, feet, K))
        return !passable(backJ, feet, backK) || !passable(backJ, head, backK);

    // A one-cube ledge ahead with room above it: jump onto it.
    if (passable(J, head, K) && !passable(J, feet, K) && passable(J, above, K) && playerAnimator_)
        playerAnimator_->jump(kAutoJumpSpeed);
    return false;
}
