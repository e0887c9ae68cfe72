#include "engine/camera/xCamera.h"

#include "engine/input/PostInput.h"
#include "engine/xEvent.h"

#include <utility>
#include <vector>

using irr::core::vector3df;

xCamera::xCamera(EngineBlock& block, irr::scene::ICameraSceneNode* camera, CollisionCb::PassableFn isCubePassable,
                 CollisionCb::FallFn onPlayerFall)
    : BaseNodeImpl(block, camera), camera_(camera),
      collisionCb_(block, std::move(isCubePassable), std::move(onPlayerFall))
{}

xCamera::~xCamera()
{
    // The scene may keep a body after we are gone; it must not call back into us.
    for (auto* old : retired_) {
        old->setCollisionCallbackEx(nullptr);
        old->drop();
    }
    if (playerCollision_) {
        playerCollision_->setCollisionCallbackEx(nullptr);
        playerCollision_->drop();
    }
}

void xCamera::setTarget(float x, float y, float z)
{
    if (camera_)
        camera_->setTarget({x, y, z});
}

void xCamera::setFarValue(float value)
{
    if (camera_)
        camera_->setFarValue(value);
}

void xCamera::setNearValue(float value)
{
    if (camera_)
        camera_->setNearValue(value);
}

void xCamera::setMoveSpeed(float speed)
{
    if (!camera_)
        return;
    const auto& animators = camera_->getAnimators();
    if (animators.empty())
        return;
    irr::scene::ISceneNodeAnimator* first = *animators.begin();
    // The camera's own first-person animator is always the first one.
    if (first->getType() == irr::scene::ESNAT_CAMERA_FPS)
        static_cast<irr::scene::ISceneNodeAnimatorCameraFPS*>(first)->setMoveSpeed(speed);
}

vector3df xCamera::getTarget() { return camera_ ? camera_->getTarget() : vector3df(); }

float xCamera::getFarValue() { return camera_ ? camera_->getFarValue() : 0.f; }

float xCamera::getNearValue() { return camera_ ? camera_->getNearValue() : 0.f; }

void xCamera::setInputEnabled(bool enabled)
{
    auto* smgr = sceneManager();
    if (smgr && smgr->getActiveCamera())
        smgr->getActiveCamera()->setInputReceiverEnabled(enabled);
}

bool xCamera::onCameraNode(irr::scene::ISceneNodeAnimator* animator) const
{
    if (!camera_)
        return false;
    for (auto* a : camera_->getAnimators())
        if (a == animator)
            return true;
    return false;
}

void xCamera::retire(engine::CollisionResponseAnimatorEx* animator)
{
    // A body that has left the node can go; one still attached keeps calling
    // back, so we hold it until it leaves or we go.
    if (onCameraNode(animator)) {
        retired_.push_back(animator);
        return;
    }
    animator->setCollisionCallbackEx(nullptr);
    animator->drop();
}

void xCamera::attachPlayerCollision(const vector3df& gravity)
{
    auto* smgr = sceneManager();
    if (!smgr || !camera_)
        return;
    auto* anim = new engine::CollisionResponseAnimatorEx(
        smgr, block_.worldSelector, camera_, {kRadiusXZ, kRadiusY, kRadiusXZ}, gravity, {0, kEyeOffset, 0}, 0.1f);
    anim->setCollisionCallbackEx(&collisionCb_);

    std::vector<engine::CollisionResponseAnimatorEx*> stillAttached;
    for (auto* old : retired_) {
        if (onCameraNode(old)) {
            stillAttached.push_back(old);
        } else {
            old->setCollisionCallbackEx(nullptr);
            old->drop();
        }
    }
    retired_.swap(stillAttached);
    if (playerCollision_)
        retire(playerCollision_);

    playerCollision_ = anim; // keeps the creation reference
    collisionCb_.setPlayerAnimator(anim);
    camera_->addAnimator(anim);
}

void xCamera::enableCollision()
{
    if (camera_ && playerCollision_)
        camera_->removeAnimator(playerCollision_);
    attachPlayerCollision({0, -10.f, 0});
}

void xCamera::disableCollision()
{
    if (!playerCollision_)
        return;
    playerCollision_->setWorld(nullptr);
    collisionCb_.setPlayerAnimator(playerCollision_);
    if (camera_)
        camera_->removeAnimator(playerCollision_);
}

void xCamera::refreshCollision()
{
    // The earlier body stays on the node: callers take it off first with
    // disableCollision when it must go.
    const vector3df gravity = playerCollision_ ? playerCollision_->getGravity() : vector3df(0, -10.f, 0);
    attachPlayerCollision(gravity);
}

void xCamera::setPlayerGravity(float x, float y, float z)
{
    if (playerCollision_)
        playerCollision_->setGravity({x, y, z});
}

void xCamera::jump(float speed)
{
    if (playerCollision_)
        playerCollision_->jump(speed);
}

void xCamera::stopFall()
{
    if (playerCollision_)
        playerCollision_->stopFall();
}

bool xCamera::onGround()
{
    // The body may rest some units over what holds it (a drop of less than 4
    // units a frame is held back, and at a slow pace it rested 9 units up);
    // a jump's first frame or two take it farther.
    constexpr float kReach = 20.f;
    return playerCollision_ && onCameraNode(playerCollision_) && playerCollision_->touchesGround(kReach);
}

void xCamera::postMouseMove(float x, float y)
{
    if (!block_.device)
        return;
    irr::SEvent ev{};
    ev.EventType = irr::EET_MOUSE_INPUT_EVENT;
    ev.MouseInput.X = static_cast<irr::s32>(x);
    ev.MouseInput.Y = static_cast<irr::s32>(y);
    ev.MouseInput.Event = irr::EMIE_MOUSE_MOVED;
    ev.MouseInput.ButtonStates = xEvent::kPostedMouse; // the game's own move: it turns the view
    block_.device->postEventFromUser(ev);
}

void xCamera::postForwardKey() { engine::postKeyEvent(block_.device, irr::KEY_KEY_W, true); }

void xCamera::clearFallOrigin() { collisionCb_.setFallOrigin({0, 0, 0}); }

void xCamera::setFallOrigin(float x, float y, float z) { collisionCb_.setFallOrigin({x, y, z}); }

void xCamera::setMoveDir(float x, float y, float z)
{
    moveDir_ = {x, y, z};
    hasMoveDir_ = true;
}

void xCamera::clearMoveDir()
{
    moveDir_ = {0, 0, 0};
    hasMoveDir_ = false;
}

bool xCamera::moveDir(vector3df& out) const
{
    out = moveDir_;
    return hasMoveDir_;
}
