// The first-person camera turns from the positions of the mouse moves the
// game posts (offsets from the screen centre) and walks with the movement
// keys; the window system's mouse turns nothing and its cursor is never moved.
#include "engine/EngineFixture.h"
#include "engine/input/PostInput.h"

using irr::core::vector3df;

namespace {

class FirstPerson : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        ASSERT_TRUE(open(1280, 720));
        ASSERT_NE(nullptr, engine_->createCamera());
        camera_ = scene()->getActiveCamera();
        ASSERT_NE(nullptr, camera_);
        camera_->setPosition({1000, 500, 1000});
        camera_->setTarget({1000, 500, 1100});
        animate(); // the first call only notes the time
    }
    void animate(irr::u32 dt = 0)
    {
        now_ += dt;
        camera_->OnAnimate(now_);
    }
    float yaw()
    {
        const float y = (camera_->getTarget() - camera_->getPosition()).getHorizontalAngle().Y;
        return y > 180 ? y - 360 : y;
    }
    float pitch()
    {
        const float p = (camera_->getTarget() - camera_->getPosition()).getHorizontalAngle().X;
        return p > 180 ? p - 360 : p;
    }

    irr::scene::ICameraSceneNode* camera_ = nullptr;
    irr::u32 now_ = 1000;
};

TEST_F(FirstPerson, PostedMovesTurnByTheirOffsetFromTheCentre)
{
    // A tenth of the screen width right turns 9 degrees (90 per screen).
    engine::postMouseEvent(&block_, irr::EMIE_MOUSE_MOVED, 640 + 128, 360);
    animate(10);
    EXPECT_NEAR(9.f, yaw(), 0.05f);
    // Two moves in one frame add up; down looks down.
    engine::postMouseEvent(&block_, irr::EMIE_MOUSE_MOVED, 640 - 64, 360 + 36);
    engine::postMouseEvent(&block_, irr::EMIE_MOUSE_MOVED, 640 - 64, 360 + 36);
    animate(10);
    EXPECT_NEAR(0.f, yaw(), 0.05f);
    EXPECT_NEAR(9.f, pitch(), 0.05f);
    // The view stops short of straight down.
    for (int i = 0; i < 5; ++i)
        engine::postMouseEvent(&block_, irr::EMIE_MOUSE_MOVED, 640, 700);
    animate(10);
    EXPECT_NEAR(88.f, pitch(), 0.05f);
}

TEST_F(FirstPerson, TheWindowMouseTurnsNothing)
{
    irr::SEvent raw{};
    raw.EventType = irr::EET_MOUSE_INPUT_EVENT;
    raw.MouseInput.Event = irr::EMIE_MOUSE_MOVED;
    raw.MouseInput.X = 1200;
    raw.MouseInput.Y = 100;
    engine_->device()->postEventFromUser(raw);
    animate(10);
    EXPECT_NEAR(0.f, yaw(), 0.01f);
    EXPECT_NEAR(0.f, pitch(), 0.01f);
}

TEST_F(FirstPerson, MovementKeysWalkWhileHeld)
{
    engine::postKeyEvent(&block_, irr::KEY_KEY_W, true);
    animate(100); // 0.4 units per ms
    EXPECT_NEAR(1040.f, camera_->getPosition().Z, 0.1f);
    engine::postKeyEvent(&block_, irr::KEY_KEY_W, false);
    engine::postKeyEvent(&block_, irr::KEY_KEY_D, true);
    animate(100);
    EXPECT_NEAR(1040.f, camera_->getPosition().X, 0.1f); // D strafes to the right (+x facing +z)
    EXPECT_NEAR(1040.f, camera_->getPosition().Z, 0.1f);
    engine::postKeyEvent(&block_, irr::KEY_KEY_D, false);
    animate(100);
    EXPECT_NEAR(1040.f, camera_->getPosition().X, 0.1f);
}

} // namespace
