// Flies a node along a list of points at a fixed number of points per
// second, turning it along its motion; at the last point it stops, removes
// the node's first child (the arrow's trail) and reports itself finished.
#pragma once

#include "engine/posge.h"

#include <ISceneNodeAnimator.h>

#include <vector>

// The pitch and yaw (degrees, roll 0) of an arrow flying along d.
posge arrowRotation(const posge& d);

class ParabolicAnimator : public irr::scene::ISceneNodeAnimator {
public:
    ParabolicAnimator(irr::u32 startTime, std::vector<posge> points, float speed);

    void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
    irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode*, irr::scene::ISceneManager*) override
    {
        return nullptr;
    }
    bool isEventReceiverEnabled() const override { return false; }
    bool OnEvent(const irr::SEvent&) override { return false; }
    irr::scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override { return irr::scene::ESNAT_UNKNOWN; }
    bool hasFinished() const override { return finished_; }

    const std::vector<posge>& points() const { return points_; }
    posge position() const { return current_; }

private:
    float speed_;
    irr::u32 startTime_;
    std::vector<posge> points_;
    posge previous_, current_;
    bool finished_ = false;
    bool firstFrame_ = true;
};
