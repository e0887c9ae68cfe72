// Base of our own timed animators: an animator with a finished flag, plus the
// enabled flag and start time that Irrlicht 1.8's animator base lacks, kept
// here so the animators behave the same on every engine build.
#pragma once

#include <irrlicht.h>

namespace engine {

class ISceneNodeAnimatorFinishingEX : public irr::scene::ISceneNodeAnimator {
public:
    ISceneNodeAnimatorFinishingEX(irr::u32 startTime, irr::u32 duration)
        : startTime_(startTime), finishTime_(startTime + duration)
    {}

    bool hasFinished() const override { return finished_; }
    irr::scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override { return irr::scene::ESNAT_UNKNOWN; }
    bool isEventReceiverEnabled() const override { return false; }
    bool OnEvent(const irr::SEvent&) override { return false; }

    // A paused animator stands still: on resuming, its clock is moved on by
    // the time it was paused, so it continues where it stopped.
    void setEnabled(bool enabled, irr::u32 timeNow)
    {
        if (enabled == enabled_)
            return;
        enabled_ = enabled;
        if (!enabled) {
            pauseStart_ = timeNow;
        } else {
            const irr::u32 paused = timeNow - pauseStart_;
            pauseSum_ += paused;
            startTime_ += paused;
            finishTime_ += paused;
        }
    }
    bool isEnabled() const { return enabled_; }
    irr::u32 getStartTime() const { return startTime_; }
    void setStartTime(irr::u32 time)
    {
        finishTime_ = time + (finishTime_ - startTime_);
        startTime_ = time;
    }
    irr::u32 getFinishTime() const { return finishTime_; }

protected:
    bool enabled_ = true;
    irr::u32 pauseStart_ = 0;
    irr::u32 pauseSum_ = 0;
    irr::u32 startTime_;
    irr::u32 finishTime_;
    bool finished_ = false;
};

} // namespace engine
