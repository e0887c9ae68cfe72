#include "engine/anim/RotationAnimators.h"

#include <cmath>
#include <utility>

namespace engine {

namespace {
// Angles past a full turn are shown reduced; negative ones stay as they are.
float wrapAbove360(float deg) { return deg > 360.f ? std::fmod(deg, 360.f) : deg; }
} // namespace

RotationAnimatorBase::RotationAnimatorBase(const irr::core::vector3df& start, const irr::core::vector3df& end,
                                           irr::u32 durationMs, bool loop, irr::u32 startTimeMs, bool pingPong,
                                           std::function<void()> onDone)
    : ISceneNodeAnimatorFinishingEX(startTimeMs, durationMs), direction_(end - start), onDone_(std::move(onDone)),
      start_(start), end_(end), duration_(durationMs), loop_(loop), pingPong_(pingPong)
{
    const float span = static_cast<float>(direction_.getLength());
    direction_.normalize();
    if (durationMs > 0)
        timeFactor_ = span / static_cast<float>(durationMs);
}

RotationAnimatorBase::~RotationAnimatorBase() = default;

void RotationAnimatorBase::animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs)
{
    if (!node || !enabled_)
        return;
    const irr::u32 t = timeMs - startTime_;
    if (!loop_ && !pingPong_ && t >= duration_) {
        if (finished_)
            return;
        node->setRotation(end_);
        finished_ = true;
        if (onDone_) {
            // The callback may take this animator off its node (a move that
            // follows the turn clears the node's animators): stay alive until it returns.
            grab();
            onDone_();
            drop();
        }
        return;
    }
    if (duration_ == 0)
        return; // a looping turn of no length has nothing to show
    // Looping turns restart from the start rotation; ping-pong ones run back
    // on every other pass. Neither ever finishes.
    float p = static_cast<float>(t % duration_);
    if (pingPong_ && (t / duration_) % 2 == 1)
        p = static_cast<float>(duration_) - p;
    node->setRotation(rotationAt(p * timeFactor_));
}

void RotationAnimatorBase::serializeAttributes(irr::io::IAttributes* out,
                                               irr::io::SAttributeReadWriteOptions*) const
{
    if (out)
        out->addVector3d("Rotation", direction_);
}

void RotationAnimatorBase::deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions*)
{
    if (in)
        direction_ = in->getAttributeAsVector3d("Rotation");
}

irr::core::vector3df CSceneNodeAnimatorRotationEx::rotationAt(float along) const
{
    const irr::core::vector3df r = start_ + direction_ * along;
    return {wrapAbove360(r.X), wrapAbove360(r.Y), wrapAbove360(r.Z)};
}

irr::core::vector3df CSceneNodeAnimatorRotationYEx::rotationAt(float along) const
{
    return {0.f, wrapAbove360(start_.Y + direction_.Y * along), 0.f};
}

} // namespace engine
