// Timed turns that call back once when done: CSceneNodeAnimatorRotationEx
// turns a node (a joint, the head) through all three angles,
// CSceneNodeAnimatorRotationYEx turns a whole model about its vertical axis.
// Both are driven by the scene's animation pass with the device timer's ms.
#pragma once

#include "engine/anim/ISceneNodeAnimatorFinishingEX.h"

#include <functional>

namespace engine {

class RotationAnimatorBase : public ISceneNodeAnimatorFinishingEX {
public:
    RotationAnimatorBase(const irr::core::vector3df& start, const irr::core::vector3df& end, irr::u32 durationMs,
                         bool loop, irr::u32 startTimeMs, bool pingPong, std::function<void()> onDone);
    ~RotationAnimatorBase() override;

    void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
    irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode*, irr::scene::ISceneManager*) override
    {
        return nullptr;
    }
    irr::scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override { return irr::scene::ESNAT_ROTATION; }
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options) override;

protected:
    // The rotation shown part-way through a turn, `along` degrees from start.
    virtual irr::core::vector3df rotationAt(float along) const = 0;

    irr::core::vector3df direction_;
    std::function<void()> onDone_;
    irr::core::vector3df start_;
    irr::core::vector3df end_;
    float timeFactor_ = 0; // degrees per ms along direction_
    irr::u32 duration_;
    bool loop_;
    bool pingPong_;
};

class CSceneNodeAnimatorRotationEx : public RotationAnimatorBase {
public:
    using RotationAnimatorBase::RotationAnimatorBase;

protected:
    irr::core::vector3df rotationAt(float along) const override;
};

class CSceneNodeAnimatorRotationYEx : public RotationAnimatorBase {
public:
    using RotationAnimatorBase::RotationAnimatorBase;

protected:
    irr::core::vector3df rotationAt(float along) const override;
};

} // namespace engine
