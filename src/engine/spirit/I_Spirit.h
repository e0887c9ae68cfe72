// An animated (skinned) model in the world: creatures and other players.
// Frame-range animation, joints and the items they carry, brightness, straight
// moves with a finished flag, a busy period and timed turns of the model and
// of its head joint "tou".
#pragma once

#include "engine/node/I_MeshSec.h"
#include "engine/posge.h"

#include <functional>

namespace irr {
namespace scene {
class IAnimatedMesh;
}
} // namespace irr

class I_Spirit : public I_MeshSec {
public:
    virtual void setMaterialFlag(int flag, bool on) = 0;
    virtual void setAnimationSpeed(int fps) = 0;
    virtual bool setFrameLoop(int first, int last) = 0;
    virtual void setLoopMode(bool loop) = 0;
    virtual void setCurrentFrame(int frame) = 0;
    virtual irr::scene::IAnimatedMesh* getMesh() = 0;
    virtual void createTriangleSelector() = 0;
    virtual void setNodeName(const wchar_t* name) = 0;
    // In Spirit the text sits in a buffer of the model: copy it before the next getNodeName call
    // on the same model.
    virtual const wchar_t* getNodeName() = 0;
    virtual void setTextureLayer(int layer, const wchar_t* path) = 0;
    virtual void removeNode() = 0;
    virtual float getFrameNr() = 0;
    virtual void removeAfter(int ms) = 0;
    // Plays nothing itself: it keeps the model busy for ms milliseconds, which holds
    // isMoveFinished at false.
    virtual void addAnimation(int ms) = 0;
    virtual void moveTo(posge from, posge to, int ms, bool loop) = 0;
    virtual void removeAnimators() = 0;
    virtual void jump(float speed) = 0;
    virtual void setMaterialType(int type) = 0;
    virtual void walkTo(int ms, posge from, posge to) = 0;
    // Also true when no move was started; a looping move never finishes.
    virtual bool isMoveFinished() = 0;
    // Replaces the item held at the joint; a null or empty mesh or texture path just takes the old
    // one away.
    virtual void attachToJoint(const char* joint, const wchar_t* meshPath, const wchar_t* texturePath, float px,
                               float py, float pz, float rx, float ry, float rz, float sx, float sy, float sz) = 0;
    virtual void setBrightness(float light) = 0;
    virtual void setJointRotation(const char* joint, float x, float y, float z) = 0;
    virtual irr::core::vector3df getJointRotation(const char* joint) = 0;
    virtual void setJointMode(int mode) = 0;
    virtual void animateJoints(bool calculateAbsolutePositions) = 0;
    virtual void setTransitionTime(int ms) = 0;
    virtual void calcRotation(float out[2], float fromX, float fromY, float fromZ, float toX, float toY,
                              float toZ) = 0;
    // An empty onDone makes the model move between the two points once it has turned, again in ms
    // milliseconds; a filled one is called instead of that move.
    virtual void turnTo(int ms, std::function<void()>& onDone, float fromX, float fromY, float fromZ, float toX,
                        float toY, float toZ) = 0;
    // Turns only the head joint; a model without it does nothing and leaves onDone uncalled.
    virtual void turnJointTo(int ms, std::function<void()>& onDone, float startX, float startY, float startZ,
                             float endX, float endY, float endZ) = 0;
};
