/*
 * Moves a camera in two stages: OnEvent only records which directions are held and sums up turn
 * fractions, and animateNode later applies them to the camera's position and target. The sums are
 * zeroed once used, so several moves between two frames add up and none counts twice. Angles are
 * not stored here but read back from the camera's target on each pass, so a target set from
 * elsewhere is carried on from.
 */
#include "engine/camera/FirstPersonAnimator.h"

#include "engine/xEvent.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <IEventReceiver.h>
#include <matrix4.h>

namespace engine {

using irr::core::vector3df;

namespace {
// The view stops short of straight up and straight down.
constexpr irr::f32 kMaxPitch = 88.f;
} // namespace

FirstPersonAnimator::FirstPersonAnimator(irr::f32 rotateSpeed, irr::f32 moveSpeed, const irr::SKeyMap* keys,
                                         irr::u32 keyCount, irr::core::dimension2du screen)
    : rotateSpeed_(rotateSpeed), moveSpeed_(moveSpeed), screen_(screen)
{
    // A null key map is accepted and leaves the animator without keys.
    for (irr::u32 i = 0; keys && i < keyCount; ++i)
        keys_.push_back(keys[i]);
}

void FirstPersonAnimator::setKeyMap(irr::SKeyMap* map, irr::u32 count)
{
    keys_.clear();
    for (irr::u32 i = 0; map && i < count; ++i)
        keys_.push_back(map[i]);
}

void FirstPersonAnimator::setKeyMap(const irr::core::array<irr::SKeyMap>& keymap) { keys_ = keymap; }

void FirstPersonAnimator::allKeysUp()
{
    for (bool& h : held_)
        h = false;
}

bool FirstPersonAnimator::OnEvent(const irr::SEvent& event)
{
    if (event.EventType == irr::EET_KEY_INPUT_EVENT) {
        for (irr::u32 i = 0; i < keys_.size(); ++i) {
            if (keys_[i].KeyCode != event.KeyInput.Key)
                continue;
            Action a = ActionCount;
            switch (keys_[i].Action) {
            case irr::EKA_MOVE_FORWARD:
                a = Forward;
                break;
            case irr::EKA_MOVE_BACKWARD:
                a = Backward;
                break;
            case irr::EKA_STRAFE_LEFT:
                a = Left;
                break;
            case irr::EKA_STRAFE_RIGHT:
                a = Right;
                break;
            default:
                break;
            }
            // An entry with another action does not end the search, so a later entry for the same
            // key can still match.
            if (a != ActionCount) {
                held_[a] = event.KeyInput.PressedDown;
                return true;
            }
        }
        return false;
    }
    // Only moves carrying the kPostedMouse bit turn the view. On a screen 1280 wide, X = 960 adds
    // 0.75 - 0.5 = 0.25, a quarter of rotateSpeed_ in degrees. The size checks prevent a division
    // by zero.
    if (event.EventType == irr::EET_MOUSE_INPUT_EVENT && event.MouseInput.Event == irr::EMIE_MOUSE_MOVED &&
        (event.MouseInput.ButtonStates & xEvent::kPostedMouse) && screen_.Width > 0 && screen_.Height > 0) {
        // Each posted move is one turn: its offset from the screen centre.
        turnX_ += irr::f32(event.MouseInput.X) / irr::f32(screen_.Width) - 0.5f;
        turnY_ += irr::f32(event.MouseInput.Y) / irr::f32(screen_.Height) - 0.5f;
        return true;
    }
    return false;
}

void FirstPersonAnimator::animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs)
{
    if (!node || node->getType() != irr::scene::ESNT_CAMERA)
        return;
    auto* camera = static_cast<irr::scene::ICameraSceneNode*>(node);
    if (firstUpdate_) {
        camera->updateAbsolutePosition();
        // Starting the clock at the current time makes the first step zero long.
        lastTime_ = timeMs;
        firstUpdate_ = false;
    }
    if (!camera->isInputReceiverEnabled()) {
        firstInput_ = true;
        turnX_ = turnY_ = 0.f;
        return;
    }
    if (firstInput_) {
        // lastTime_ stands still while input is off, so the next dt spans the whole pause; with
        // the held flags cleared, a step taken in this call moves nothing.
        allKeysUp();
        firstInput_ = false;
    }
    auto* smgr = camera->getSceneManager();
    if (smgr && smgr->getActiveCamera() != camera)
        return;

    const irr::f32 dt = irr::f32(timeMs - lastTime_);
    lastTime_ = timeMs;

    vector3df pos = camera->getPosition();
    vector3df look = camera->getTarget() - camera->getAbsolutePosition();
    vector3df rot = look.getHorizontalAngle();

    rot.Y += turnX_ * rotateSpeed_;
    // getHorizontalAngle gives the pitch in 0..360; turned in -180..180 and
    // held short of straight up and down, a large turn never flips the view.
    float pitch = rot.X > 180.f ? rot.X - 360.f : rot.X;
    pitch += turnY_ * rotateSpeed_ * (invertY_ ? -1.f : 1.f);
    // For example, a pitch of 300 is first read as -60; a turn of -40 makes it -100, which is held
    // at -88.
    rot.X = irr::core::clamp(pitch, -kMaxPitch, kMaxPitch);
    turnX_ = turnY_ = 0.f;

    irr::core::matrix4 m;
    m.setRotationDegrees({rot.X, rot.Y, 0});
    // A long look vector keeps the angles exact far from the origin.
    vector3df target(0, 0, irr::core::max_(1.f, pos.getLength()));
    // Turns the straight-ahead vector into the view direction. Its length is at least 1, so a
    // camera at the origin still has a direction.
    m.transformVect(target);

    vector3df moveDir = target;
    // Without vertical movement the walking direction comes from the yaw alone, so looking up or
    // down neither slows the walk nor lifts the camera.
    if (!verticalMovement_) {
        irr::core::matrix4 flat;
        flat.setRotationDegrees({0, rot.Y, 0});
        moveDir.set(0, 0, 1);
        flat.transformVect(moveDir);
    }
    moveDir.normalize();

    if (held_[Forward])
        pos += moveDir * dt * moveSpeed_;
    if (held_[Backward])
        pos -= moveDir * dt * moveSpeed_;
    // Looking along +Z with up as +Y, this product points to -X, which is left; that is why Right
    // subtracts it.
    vector3df strafe = target.crossProduct(camera->getUpVector());
    if (!verticalMovement_)
        strafe.Y = 0.f;
    strafe.normalize();
    if (held_[Left])
        pos += strafe * dt * moveSpeed_;
    if (held_[Right])
        pos -= strafe * dt * moveSpeed_;

    camera->setPosition(pos);
    // target is an offset from the eye, so adding it to the new position keeps the view direction
    // while walking.
    camera->setTarget(pos + target);
}

irr::scene::ISceneNodeAnimator* FirstPersonAnimator::createClone(irr::scene::ISceneNode*,
                                                                 irr::scene::ISceneManager*)
{
    // The clone gets the settings and the key map, but starts with its own clock, held keys and
    // pending turns.
    auto* a = new FirstPersonAnimator(rotateSpeed_, moveSpeed_, nullptr, 0, screen_);
    a->keys_ = keys_;
    a->verticalMovement_ = verticalMovement_;
    a->invertY_ = invertY_;
    return a;
}

} // namespace engine
