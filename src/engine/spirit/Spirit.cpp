/*
 * Drives one Irrlicht animated mesh node: its loading, materials, joints, carried items, moves and
 * turns. load comes first, since without a bound node the calls do nothing or answer a neutral
 * value. Moves and turns are handed to Irrlicht animators that run with the scene; isMoveFinished
 * combines the last move animator with the busy count that addAnimation raises and delayed calls
 * lower. Callbacks made here reach the object through the weakly held State, so they may fire
 * after it is gone.
 */
#include "engine/spirit/Spirit.h"

#include "engine/anim/RotationAnimators.h"
#include "engine/node/EnginePath.h"
#include "engine/node/MeshSec.h"
#include "engine/node/TextureLookup.h"

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

using irr::core::vector3df;

Spirit::Spirit(EngineBlock& block, DelayCallFn addDelayCall)
    : BaseNodeImpl(block, nullptr), state_(std::make_shared<State>()), addDelayCall_(std::move(addDelayCall))
{
    // The move that follows a turn reaches the model through this pointer. Callbacks hold the
    // state only weakly, so a successful lock means its owner is still there.
    state_->self = this;
}

// Gives back the reference taken in setMoveAnimator; without this the last move animator would
// leak.
Spirit::~Spirit() { setMoveAnimator(nullptr); }

// Sets the base's node and animNode_ together so that they stay the same node; null clears both.
void Spirit::bindAnimatedNode(irr::scene::IAnimatedMeshSceneNode* node)
{
    bindNode(node);
    animNode_ = node;
}

void Spirit::setMoveAnimator(irr::scene::ISceneNodeAnimator* animator)
{
    // Grab before drop: if the same animator is passed again, its count goes up first and cannot
    // touch zero. Our reference keeps hasFinished callable after the node has let go of the
    // animator.
    if (animator)
        animator->grab();
    if (moveAnimator_)
        moveAnimator_->drop();
    moveAnimator_ = animator;
}

irr::u32 Spirit::deviceTime() const
{
    return block_.device && block_.device->getTimer() ? block_.device->getTimer()->getTime() : 0;
}

irr::scene::IBoneSceneNode* Spirit::findJoint(const char* name) const
{
    if (!animNode_ || !name)
        return nullptr;
    // Irrlicht reports a missing joint by name as a warning; the answer is what matters.
    return animNode_->getJointNode(name);
}

bool Spirit::load(const wchar_t* path)
{
    // Periods started before stay pending, but end nothing after this.
    ++state_->epoch;
    // Reset together with the epoch. With two periods pending at epoch 0, a load gives epoch 1 and
    // count 0; a new period then counts 1, and the two old calls see the wrong epoch and leave it
    // alone.
    state_->busyPeriods = 0;
    // A mesh of its own: setBrightness recolours vertices, and the cached
    // mesh of a file is every figure's loaded from it.
    bindAnimatedNode(engine::addOwnMeshNodeFromFile(sceneManager(), path));
    if (!animNode_) {
        engine::logMeshNotLoaded(block_, L"Spirit", path);
        return false;
    }
    animNode_->setMaterialType(irr::video::EMT_SOLID);
    // Unlit materials show the vertex colours as they are, and those are what setBrightness
    // writes.
    animNode_->setMaterialFlag(irr::video::EMF_LIGHTING, false);
    return true;
}

bool Spirit::setTexture(I_Texture* texture)
{
    if (node_)
        node_->setMaterialTexture(0, engine::engineTextureOf(texture));
    return true;
}

void Spirit::setMaterialFlag(int flag, bool on)
{
    if (animNode_)
        animNode_->setMaterialFlag(static_cast<irr::video::E_MATERIAL_FLAG>(flag), on);
}

void Spirit::setAnimationSpeed(int fps)
{
    if (animNode_)
        animNode_->setAnimationSpeed(static_cast<irr::f32>(fps));
}

bool Spirit::setFrameLoop(int first, int last) { return animNode_ && animNode_->setFrameLoop(first, last); }

void Spirit::setLoopMode(bool loop)
{
    if (animNode_)
        animNode_->setLoopMode(loop);
}

void Spirit::setCurrentFrame(int frame)
{
    if (animNode_)
        animNode_->setCurrentFrame(static_cast<irr::f32>(frame));
}

irr::scene::IAnimatedMesh* Spirit::getMesh() { return animNode_ ? animNode_->getMesh() : nullptr; }

void Spirit::createTriangleSelector()
{
    auto* smgr = sceneManager();
    if (!animNode_ || !smgr || !animNode_->getMesh())
        return;
    if (auto* selector = smgr->createOctreeTriangleSelector(animNode_->getMesh(), animNode_, 32)) {
        animNode_->setTriangleSelector(selector);
        // The node holds its own reference now, so the one from creation is given up.
        selector->drop();
    }
}

void Spirit::setNodeName(const wchar_t* name)
{
    if (animNode_ && name)
        animNode_->setName(narrowName(name).c_str());
}

const wchar_t* Spirit::getNodeName()
{
    nodeNameBuf_ = animNode_ ? widenName(animNode_->getName()) : std::wstring();
    return nodeNameBuf_.c_str();
}

void Spirit::setTextureLayer(int layer, const wchar_t* path)
{
    // Layers outside the material's texture slots are ignored. Inside the range, a null path
    // clears the layer.
    if (!animNode_ || layer < 0 || layer >= static_cast<int>(irr::video::MATERIAL_MAX_TEXTURES))
        return;
    irr::video::ITexture* texture = nullptr;
    if (path) {
        const std::string narrow = engine::toEnginePath(path);
        if (block_.device && !narrow.empty())
            texture = block_.device->getVideoDriver()->getTexture(narrow.c_str());
    }
    animNode_->setMaterialTexture(static_cast<irr::u32>(layer), texture);
}

void Spirit::removeNode()
{
    if (!animNode_)
        return;
    // Our animator reference goes first, then the node leaves the scene, which may destroy it;
    // clearing the pointers last makes later calls find no node.
    setMoveAnimator(nullptr);
    animNode_->remove();
    bindAnimatedNode(nullptr);
}

float Spirit::getFrameNr() { return animNode_ ? animNode_->getFrameNr() : 0.f; }

void Spirit::removeAfter(int ms)
{
    auto* smgr = sceneManager();
    if (!animNode_ || !smgr)
        return;
    if (auto* anim = smgr->createDeleteAnimator(static_cast<irr::u32>(ms))) {
        animNode_->addAnimator(anim);
        anim->drop();
    }
}

void Spirit::addAnimation(int ms)
{
    // Periods overlap: busy lasts until every one started has ended.
    ++state_->busyPeriods;
    if (!addDelayCall_)
        return;
    std::weak_ptr<State> weak = state_;
    const unsigned epoch = state_->epoch;
    addDelayCall_(
        [weak, epoch] {
            auto state = weak.lock();
            // Periods of 300 and 500 ms started together count 2, then 1 after 300 ms and 0 after
            // 500 ms, so isBusy holds until the longer one ends.
            if (state && state->epoch == epoch && state->busyPeriods > 0)
                --state->busyPeriods;
        },
        ms);
}

void Spirit::moveTo(posge from, posge to, int ms, bool loop)
{
    auto* smgr = sceneManager();
    if (!node_ || !smgr)
        return;
    // Clears every animator on the node, a running turn included, so that two of them never steer
    // it at once.
    node_->removeAnimators();
    setMoveAnimator(nullptr);
    auto* anim = smgr->createFlyStraightAnimator(from, to, static_cast<irr::u32>(ms), loop, false);
    if (!anim)
        return;
    // Kept for isMoveFinished. The count runs 1 on creation, 2 here, 3 with the node's own, and
    // back to 2 after the drop below.
    setMoveAnimator(anim);
    node_->addAnimator(anim);
    anim->drop();
}

void Spirit::removeAnimators()
{
    if (node_)
        node_->removeAnimators();
    setMoveAnimator(nullptr);
}

void Spirit::jump(float speed)
{
    if (collision_)
        collision_->jump(speed);
}

void Spirit::setMaterialType(int type)
{
    if (animNode_)
        animNode_->setMaterialType(static_cast<irr::video::E_MATERIAL_TYPE>(type));
}

void Spirit::walkTo(int ms, posge from, posge to)
{
    moveTo(from, to, ms, false);
    // Height is left out so that a slope does not tip the model. The vector points from the goal
    // back to the start: walking from (0,0,0) to (0,0,10) gives a yaw of 180, right for a mesh
    // whose front looks along its own -Z.
    if (node_)
        node_->setRotation(vector3df(from.X - to.X, 0, from.Z - to.Z).getHorizontalAngle());
}

bool Spirit::isMoveFinished()
{
    if (isBusy())
        return false;
    return !moveAnimator_ || moveAnimator_->hasFinished();
}

void Spirit::attachToJoint(const char* joint, const wchar_t* meshPath, const wchar_t* texturePath, float px,
                           float py, float pz, float rx, float ry, float rz, float sx, float sy, float sz)
{
    irr::scene::IBoneSceneNode* bone = findJoint(joint);
    if (!bone)
        return;
    // The item held before is the child named after the joint.
    for (irr::scene::ISceneNode* child : bone->getChildren()) {
        if (std::strcmp(child->getName(), joint) == 0) {
            child->remove();
            // Stop at once: remove changes the child list this loop is walking.
            break;
        }
    }
    // Checked after the removal, so that empty paths leave the joint bare.
    if (!meshPath || !*meshPath || !texturePath || !*texturePath)
        return;

    auto* smgr = sceneManager();
    irr::scene::IAnimatedMeshSceneNode* item = engine::addMeshNodeFromFile(smgr, meshPath);
    if (!item)
        return;
    const std::string texture = engine::toEnginePath(texturePath);
    // The name is how the next call for this joint finds the item to remove.
    item->setName(joint);
    item->setMaterialTexture(0, texture.empty() ? nullptr
                                                : block_.device->getVideoDriver()->getTexture(texture.c_str()));
    item->setPosition({px, py, pz});
    item->setRotation({rx, ry, rz});
    item->setScale({sx, sy, sz});
    // Held still on frame 0; the item moves only with its joint.
    item->setFrameLoop(0, 0);
    item->setCurrentFrame(0);
    item->setLoopMode(false);
    item->setMaterialFlag(irr::video::EMF_LIGHTING, false);
    item->setMaterialType(irr::video::EMT_SOLID);
    // From here on the position, rotation and scale set above count relative to the joint.
    item->setParent(bone);
    item->setMaterialFlag(irr::video::EMF_LIGHTING, false);
}

void Spirit::setBrightness(float light)
{
    irr::scene::IAnimatedMesh* mesh = getMesh();
    if (!mesh)
        return;
    // A light of 0.5 gives 100 and 1.0 gives 200; from 1.275 up the colour stays at 255.
    const float scaled = light * 200.f;
    // Range checks come before the cast, because converting a negative or too large float to an
    // unsigned integer is undefined. NaN fails the first test and gives 0.
    irr::u32 c = scaled > 0.f ? (scaled >= 4294967295.f ? 0xFFFFFFFFu : static_cast<irr::u32>(scaled)) : 0u;
    if (c > 255)
        c = 255;
    // The figure's own mesh (see load): no other figure changes with it.
    for (irr::u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
        irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
        // Other vertex types have a larger stride, so the cast below would step through them
        // wrongly.
        if (!buffer || buffer->getVertexType() != irr::video::EVT_STANDARD)
            continue;
        auto* vertices = static_cast<irr::video::S3DVertex*>(buffer->getVertices());
        for (irr::u32 i = 0; i < buffer->getVertexCount(); ++i) {
            irr::video::SColor& colour = vertices[i].Color;
            colour.set(colour.getAlpha(), c, c, c);
        }
        // Tells the driver to upload the vertices again if it keeps them in a hardware buffer.
        buffer->setDirty(irr::scene::EBT_VERTEX);
    }
}

void Spirit::setJointRotation(const char* joint, float x, float y, float z)
{
    irr::scene::IBoneSceneNode* bone = findJoint(joint);
    if (!bone)
        return;
    // Stops the engine from writing the played frame back into the joint nodes, which would
    // replace the rotation set next. The mode covers all joints of the model and stays until it is
    // changed again.
    animNode_->setJointMode(irr::scene::EJUOR_NONE);
    bone->setRotation({x, y, z});
}

vector3df Spirit::getJointRotation(const char* joint)
{
    irr::scene::IBoneSceneNode* bone = findJoint(joint);
    return bone ? bone->getRotation() : vector3df();
}

void Spirit::setJointMode(int mode)
{
    // Numbers outside Irrlicht's joint modes are ignored and the current mode stays.
    if (animNode_ && mode >= irr::scene::EJUOR_NONE && mode <= irr::scene::EJUOR_CONTROL)
        animNode_->setJointMode(static_cast<irr::scene::E_JOINT_UPDATE_ON_RENDER>(mode));
}

void Spirit::animateJoints(bool calculateAbsolutePositions)
{
    if (animNode_)
        animNode_->animateJoints(calculateAbsolutePositions);
}

void Spirit::setTransitionTime(int ms)
{
    // Irrlicht takes seconds: 250 ms becomes 0.25.
    if (animNode_)
        animNode_->setTransitionTime(static_cast<irr::f32>(ms) / 1000.f);
}

void Spirit::calcRotation(float out[2], float fromX, float fromY, float fromZ, float toX, float toY, float toZ)
{
    const float dx = fromX - toX;
    const float dy = fromY - toY;
    const float dz = fromZ - toZ;
    const double horizontal = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dz) * dz);
    // Pitch in degrees: 0 for a level target, -45 for one 10 up and 10 away, 45 for one 10 down
    // and 10 away.
    out[0] = static_cast<float>(90.0 - std::atan2(horizontal, static_cast<double>(dy)) * irr::core::RADTODEG64);
    // Yaw from the same goal-to-start direction as walkTo, but between -180 and 180: a target
    // along +X gives -90, where walkTo would set 270.
    out[1] = std::atan2(dx, dz) * irr::core::RADTODEG;
}

void Spirit::turnTo(int ms, std::function<void()>& onDone, float fromX, float fromY, float fromZ, float toX,
                    float toY, float toZ)
{
    if (!node_)
        return;
    const vector3df from(fromX, fromY, fromZ);
    const vector3df to(toX, toY, toZ);
    float target = (from - to).getHorizontalAngle().Y;

    std::function<void()> done = onDone;
    if (!done) {
        // With nothing else to do afterwards, the turn is followed by the move.
        std::weak_ptr<State> weak = state_;
        // Captures the points by value and the state weakly, never this, since the model may be
        // gone when the turn ends.
        done = [weak, from, to, ms] {
            if (auto state = weak.lock())
                state->self->moveTo(from, to, ms, false);
        };
    }

    // The short way round.
    float start = node_->getRotation().Y;
    // From 350 to 10 the gap is 340, so start becomes -10 and the model turns 20 degrees; from 10
    // to 350 the target becomes -10 instead. A gap of exactly 180 is left as it is.
    if (std::abs(static_cast<int>(start - target)) > 180) {
        if (start >= target)
            start -= 360.f;
        else
            target -= 360.f;
    }
    auto* anim = new engine::CSceneNodeAnimatorRotationYEx(
        {0, start, 0}, {0, target, 0}, static_cast<irr::u32>(ms), false, deviceTime(), false, std::move(done));
    // Not passed to setMoveAnimator, so isMoveFinished does not wait for the turn.
    node_->addAnimator(anim);
    anim->drop();
}

void Spirit::turnJointTo(int ms, std::function<void()>& onDone, float startX, float startY, float startZ,
                         float endX, float endY, float endZ)
{
    irr::scene::IBoneSceneNode* head = findJoint(kHeadJoint);
    if (!head)
        return;
    auto* anim =
        new engine::CSceneNodeAnimatorRotationEx({startX, startY, startZ}, {endX, endY, endZ},
                                                 static_cast<irr::u32>(ms), false, deviceTime(), false, onDone);
    // Sits on the joint's node, so moveTo and removeAnimators, which clear the model's own node,
    // leave the head turn running. The angles are used as given, with no search for the short way.
    head->addAnimator(anim);
    anim->drop();
}
