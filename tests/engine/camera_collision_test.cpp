// The player's collision body on a floor of cubes: standing, falling, the
// one-cube auto-jump and walls, stepped frame by frame with a chosen clock.
#include "NullEngine.h"

#include "engine/camera/xCamera.h"

#include <algorithm>
#include <utility>
#include <vector>

using namespace enginetest;
using irr::core::vector3df;

namespace {

constexpr irr::u32 kFrameMs = 16;

class CameraCollision : public NullEngine {
protected:
    // A camera wrapper on a plain camera node, so the tests move it themselves
    // as the first-person animator would.
    xCamera* makeCamera(const vector3df& eye, bool withCallbacks = true)
    {
        auto* node = smgr->addCameraSceneNode(nullptr, eye, eye + vector3df(1, 0, 0));
        CollisionCb::PassableFn passableFn;
        if (withCallbacks)
            passableFn = [this](int x, int y, int z) { return passable(x, y, z); };
        camera = new xCamera(block, node, passableFn, [this](int fall, int rest) {
            falls.push_back({fall, rest});
        });
        return camera;
    }
    void TearDown() override
    {
        if (camera)
            camera->remove();
        NullEngine::TearDown();
    }
    // Runs frames, moving the eye by `walk` before each one as walking does.
    void run(int frames, const vector3df& walk = {})
    {
        for (int i = 0; i < frames; ++i) {
            now += kFrameMs;
            camera->getNode()->setPosition(camera->getNode()->getPosition() + walk);
            step(now);
        }
    }
    float eyeY() { return camera->getPosition().Y; }

    xCamera* camera = nullptr;
    irr::u32 now = 1000;
    std::vector<std::pair<int, int>> falls;
};

TEST_F(CameraCollision, StandsOnTheFloorAndReportsNoFall)
{
    addFloor(0, 0, 9, 0, 9);
    makeCamera({450, 400, 450});
    camera->enableCollision();
    camera->setPlayerGravity(0, -100, 0);
    run(30);
    // The ellipsoid's bottom rests on the floor top (100); the eye is 175 above it.
    EXPECT_NEAR(eyeY(), 275.f, 1.f);
    ASSERT_FALSE(falls.empty());
    // With no fall origin set, the first landing measures from height 0.
    EXPECT_EQ(falls.front().first, static_cast<int>(0 - eyeY()));
    const size_t landed = falls.size();
    run(10);
    ASSERT_EQ(falls.size(), landed + 10) << "a collision every frame while standing";
    for (size_t i = landed; i < falls.size(); ++i)
        EXPECT_EQ(falls[i], std::make_pair(0, 0));
}

TEST_F(CameraCollision, FallReportsTheHeightLostOnLanding)
{
    addFloor(0, 0, 9, 0, 9);
    makeCamera({450, 400, 450});
    camera->enableCollision();
    camera->setPlayerGravity(0, -100, 0);
    run(30);
    const vector3df rest = camera->getPosition();

    // Lifted 520 units and let go, as after a leap; the fall is measured from there.
    const vector3df top = rest + vector3df(0, 520, 0);
    camera->setPosition(top.X, top.Y, top.Z);
    camera->setFallOrigin(top.X, top.Y, top.Z);
    falls.clear();
    run(1); // the lift itself is no collision
    EXPECT_TRUE(falls.empty());
    while (falls.empty() && now < 10000)
        run(1);
    ASSERT_FALSE(falls.empty());
    EXPECT_NEAR(falls.front().first, 520, 1);
    EXPECT_NEAR(eyeY(), rest.Y, 0.01f);
    run(3);
    EXPECT_EQ(falls.back().first, 0);
}

TEST_F(CameraCollision, NoCubeCollisionBeforeTheFirstLoadEnds)
{
    // No triangles at all: only the cube check could hold the player up.
    solid.insert({4, 0, 4});
    block.threadedRender = false;
    makeCamera({450, 279, 450});
    EXPECT_FALSE(camera->collisionCallback().checkPosition(false, {450, 279, 450}));
    block.threadedRender = true;
    EXPECT_TRUE(camera->collisionCallback().checkPosition(false, {450, 279, 450}));
    // 180 below the eye lies in the cube above: passable.
    EXPECT_FALSE(camera->collisionCallback().checkPosition(false, {450, 281, 450}));
    EXPECT_TRUE(camera->collisionCallback().checkPosition(true, {450, 281, 450}));
}

TEST_F(CameraCollision, CollidesWithCubesTheTrianglesMiss)
{
    // The cube is solid to the game but has no triangles yet (its chunk mesh is
    // still being built): the cube check makes it a collision, so falls are
    // reported and small drops are held while the cube lies below.
    solid.insert({4, 0, 4});
    makeCamera({450, 279, 450});
    camera->enableCollision();
    camera->setPlayerGravity(0, -100, 0);
    run(3);
    EXPECT_EQ(falls.size(), 3u) << "a collision every frame";
    EXPECT_EQ(eyeY(), 279.f) << "drops under 4 units keep the eye height";
    // Gravity builds up past the 4 units: the body sinks through, and once the
    // cube is no longer below, no more collisions.
    run(20);
    EXPECT_LT(eyeY(), 180.f);
    const size_t sunk = falls.size();
    run(5);
    EXPECT_EQ(falls.size(), sunk);
}

TEST_F(CameraCollision, UnsetPassableCallbackCountsAsPassable)
{
    solid.insert({4, 0, 4});
    makeCamera({450, 279, 450}, /*withCallbacks=*/false);
    EXPECT_FALSE(camera->collisionCallback().checkPosition(false, {450, 279, 450}));
    camera->enableCollision();
    run(5); // and walking on through the callback's other checks does not crash
    EXPECT_LT(eyeY(), 279.f) << "nothing holds the player";
}

TEST_F(CameraCollision, ClimbsAOneCubeStepByJumping)
{
    addFloor(0, 0, 9, 0, 3);
    addFloor(1, 5, 9, 0, 3); // a step up, one cube high, from x = 500 on
    makeCamera({250, 400, 150});
    camera->enableCollision();
    camera->setPlayerGravity(0, -100, 0);
    run(30);
    const float floorEye = eyeY();
    float peak = floorEye;
    for (int i = 0; i < 60; ++i) {
        run(1, {8, 0, 0});
        peak = std::max(peak, eyeY());
    }
    EXPECT_GT(peak, floorEye + 100.f) << "jumped over the edge";
    EXPECT_GT(camera->getPosition().X, 600.f);
    // On the step, within the 4 units the eye is held over small drops.
    EXPECT_GE(eyeY(), floorEye + 100.f - 0.01f);
    EXPECT_LT(eyeY(), floorEye + 104.f);
}

TEST_F(CameraCollision, IsStoppedByAWall)
{
    addFloor(0, 0, 9, 0, 3);
    for (int z = 0; z <= 3; ++z) {
        addCube(5, 1, z);
        addCube(5, 2, z);
    }
    makeCamera({250, 400, 150});
    camera->enableCollision();
    camera->setPlayerGravity(0, -100, 0);
    run(30);
    const float floorEye = eyeY();
    run(80, {8, 0, 0});
    EXPECT_LE(camera->getPosition().X, 470.5f);
    EXPECT_GT(camera->getPosition().X, 460.f);
    EXPECT_NEAR(eyeY(), floorEye, 0.5f);
}

TEST_F(CameraCollision, DisabledBodyFallsNoMoreAndRefreshKeepsGravity)
{
    addFloor(0, 0, 9, 0, 9);
    makeCamera({450, 600, 450});
    camera->enableCollision();
    camera->setPlayerGravity(0, -100, 0);
    run(3);
    camera->disableCollision();
    const float held = eyeY();
    run(10);
    EXPECT_EQ(eyeY(), held);
    camera->refreshCollision();
    ASSERT_NE(camera->playerCollision(), nullptr);
    EXPECT_EQ(camera->playerCollision()->getGravity(), vector3df(0, -100, 0));
    run(60);
    // Landed: within the 4 units the eye is held over small drops.
    EXPECT_NEAR(eyeY(), 277.f, 2.f);
}

TEST_F(CameraCollision, JumpAndGravityNeedABody)
{
    makeCamera({450, 600, 450});
    camera->jump(10);
    camera->setPlayerGravity(0, -5, 0);
    EXPECT_EQ(camera->playerCollision(), nullptr);
}

} // namespace
