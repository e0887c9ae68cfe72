// The first-person camera's animator: the movement keys walk the camera (the
// camera's own collision body adds gravity), and the view turns from the
// positions of the mouse-move events that the touch layer posts, read as
// offsets from the screen centre. The system cursor is never read or moved,
// so a real mouse hovering over the window turns nothing.
#pragma once

#include <ISceneNodeAnimatorCameraFPS.h>
#include <SKeyMap.h>
#include <dimension2d.h>
#include <irrArray.h>

namespace engine {

class FirstPersonAnimator : public irr::scene::ISceneNodeAnimatorCameraFPS {
public:
    // rotateSpeed: degrees per screen width (and height) of offset; moveSpeed:
    // units per millisecond. The screen size converts event positions.
    FirstPersonAnimator(irr::f32 rotateSpeed, irr::f32 moveSpeed, const irr::SKeyMap* keys, irr::u32 keyCount,
                        irr::core::dimension2du screen);

    void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
    bool OnEvent(const irr::SEvent& event) override;
    bool isEventReceiverEnabled() const override { return true; }
    irr::scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override { return irr::scene::ESNAT_CAMERA_FPS; }
    irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
                                                irr::scene::ISceneManager* newManager) override;

    irr::f32 getMoveSpeed() const override { return moveSpeed_; }
    void setMoveSpeed(irr::f32 speed) override { moveSpeed_ = speed; }
    irr::f32 getRotateSpeed() const override { return rotateSpeed_; }
    void setRotateSpeed(irr::f32 speed) override { rotateSpeed_ = speed; }
    void setKeyMap(irr::SKeyMap* map, irr::u32 count) override;
    void setKeyMap(const irr::core::array<irr::SKeyMap>& keymap) override;
    const irr::core::array<irr::SKeyMap>& getKeyMap() const override { return keys_; }
    void setVerticalMovement(bool allow) override { verticalMovement_ = allow; }
    void setInvertMouse(bool invert) override { invertY_ = invert; }

    void setScreenSize(irr::core::dimension2du screen) { screen_ = screen; }
    // The turn waiting for the next animate call, in screen fractions.
    irr::f32 pendingTurnX() const { return turnX_; }
    irr::f32 pendingTurnY() const { return turnY_; }

private:
    void allKeysUp();

    enum Action { Forward, Backward, Left, Right, ActionCount };

    irr::core::array<irr::SKeyMap> keys_;
    bool held_[ActionCount] = {false, false, false, false};
    irr::f32 rotateSpeed_;
    irr::f32 moveSpeed_;
    irr::core::dimension2du screen_;
    irr::f32 turnX_ = 0.f;
    irr::f32 turnY_ = 0.f;
    irr::u32 lastTime_ = 0;
    bool firstUpdate_ = true;
    bool firstInput_ = true;
    bool verticalMovement_ = false;
    bool invertY_ = false;
};

} // namespace engine
