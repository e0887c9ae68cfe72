// The animated-model wrapper behind I_Spirit.
#pragma once

#include "engine/node/BaseNodeImpl.h"
#include "engine/spirit/I_Spirit.h"

#include <functional>
#include <memory>
#include <string>

class Spirit : public engine::BaseNodeImpl<I_Spirit> {
public:
    // Schedules a one-shot call after a delay in ms (the timer factory's
    // addDelayCall); answers the call's id.
    using DelayCallFn = std::function<int(std::function<void()>, int)>;

    Spirit(EngineBlock& block, DelayCallFn addDelayCall);
    ~Spirit() override;

    bool load(const wchar_t* path) override;
    bool setTexture(I_Texture* texture) override;

    void setMaterialFlag(int flag, bool on) override;
    void setAnimationSpeed(int fps) override;
    bool setFrameLoop(int first, int last) override;
    void setLoopMode(bool loop) override;
    void setCurrentFrame(int frame) override;
    irr::scene::IAnimatedMesh* getMesh() override;
    void createTriangleSelector() override;
    void setNodeName(const wchar_t* name) override;
    const wchar_t* getNodeName() override;
    void setTextureLayer(int layer, const wchar_t* path) override;
    void removeNode() override;
    float getFrameNr() override;
    void removeAfter(int ms) override;
    void addAnimation(int ms) override;
    void moveTo(posge from, posge to, int ms, bool loop) override;
    void removeAnimators() override;
    void jump(float speed) override;
    void setMaterialType(int type) override;
    void walkTo(int ms, posge from, posge to) override;
    bool isMoveFinished() override;
    void attachToJoint(const char* joint, const wchar_t* meshPath, const wchar_t* texturePath, float px, float py,
                       float pz, float rx, float ry, float rz, float sx, float sy, float sz) override;
    void setBrightness(float light) override;
    void setJointRotation(const char* joint, float x, float y, float z) override;
    irr::core::vector3df getJointRotation(const char* joint) override;
    void setJointMode(int mode) override;
    void animateJoints(bool calculateAbsolutePositions) override;
    void setTransitionTime(int ms) override;
    void calcRotation(float out[2], float fromX, float fromY, float fromZ, float toX, float toY,
                      float toZ) override;
    void turnTo(int ms, std::function<void()>& onDone, float fromX, float fromY, float fromZ, float toX, float toY,
                float toZ) override;
    void turnJointTo(int ms, std::function<void()>& onDone, float startX, float startY, float startZ, float endX,
                     float endY, float endZ) override;

    bool isBusy() const { return state_->busyPeriods > 0; }

    // The joint that turnJointTo turns.
    static constexpr const char* kHeadJoint = "tou";

private:
    irr::scene::IBoneSceneNode* findJoint(const char* name) const;
    irr::u32 deviceTime() const;

    void bindAnimatedNode(irr::scene::IAnimatedMeshSceneNode* node);
    void setMoveAnimator(irr::scene::ISceneNodeAnimator* animator);

    // Pending delay calls and turn callbacks hold this weakly: one that fires
    // after the spirit is gone finds nothing to touch.
    struct State {
        int busyPeriods = 0; // started by addAnimation and not yet ended
        unsigned epoch = 0;  // moves on with each load
        Spirit* self = nullptr;
    };
    std::shared_ptr<State> state_;
    irr::scene::IAnimatedMeshSceneNode* animNode_ = nullptr; // the same node as node_
    irr::scene::ISceneNodeAnimator* moveAnimator_ = nullptr; // with a reference of ours
    DelayCallFn addDelayCall_;
    std::wstring nodeNameBuf_;
};
