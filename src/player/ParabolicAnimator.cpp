/*
 * Moves a node along its points by elapsed time, blending between neighbours, and turns it by the
 * step made since the previous frame.
 */
#include "player/ParabolicAnimator.h"

#include <ISceneNode.h>

#include <cmath>

namespace {
constexpr double kPi = 3.1415927410125732;
double degrees(double radians) { return radians / kPi * 180.0; }
} // namespace

posge arrowRotation(const posge& d)
{
    const double len = std::sqrt(double(d.X) * d.X + double(d.Y) * d.Y + double(d.Z) * d.Z);
    double a = 0;
    if (len > 0) {
        const double s = std::sqrt(double(d.X) * d.X + double(d.Z) * d.Z) / len;
        // Rounding can lift the ratio slightly above 1, where asin has no result.
        a = degrees(std::asin(std::min(1.0, s)));
    }
    // Straight down gives 90, level flight 360 and straight up 270.
    const double pitch = d.Y < 0 ? 90 - a : a + 270;
    const double dz = d.Z == 0.f ? 0.001 : double(d.Z);
    double yaw = degrees(std::atan(double(d.X) / dz));
    // atan covers only -90 to 90, so the signs pick the half: X -1, Z 1 gives -45 and becomes 315.
    if (dz < 0)
        yaw += 180;
    else if (d.X < 0)
        yaw += 360;
    return posge(float(pitch), float(yaw), 0.f);
}

ParabolicAnimator::ParabolicAnimator(irr::u32 startTime, std::vector<posge> points, float speed)
    : speed_(speed), startTime_(startTime), points_(std::move(points))
{}

void ParabolicAnimator::animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs)
{
    const std::size_t n = points_.size();
    // Position in points: speed 10 after 250 ms gives 2.5, halfway between points 2 and 3.
    const double t = double(irr::u32(timeMs - startTime_)) * speed_ * 0.001;
    const double whole = std::floor(t);
    // The empty list is tested first because n - 1 would wrap around.
    if (n == 0 || whole >= double(n - 1)) {
        if (node && n > 0) {
            node->setPosition(points_.back());
            current_ = points_.back();
        }
        finished_ = true;
        if (node && !node->getChildren().empty())
            (*node->getChildren().begin())->remove();
        return;
    }
    const std::size_t j = std::size_t(whole) % n;
    const std::size_t k = j + 1 == n ? 0 : j + 1;
    const float f = float(t - whole);
    current_ = points_[j] + (points_[k] - points_[j]) * f;
    if (node)
        node->setPosition(current_);
    if (!firstFrame_ && node)
        node->setRotation(arrowRotation(current_ - previous_));
    firstFrame_ = false;
    previous_ = current_;
}
