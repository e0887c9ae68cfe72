// The camera wrapper on the engine's first-person camera: settings, the
// forward key it posts, and its move speed.
#include "NullEngine.h"

#include "engine/camera/xCamera.h"

using namespace enginetest;
using irr::core::vector3df;

namespace {

class CameraWrapper : public NullEngine {
protected:
    // The first-person camera as the engine facade makes it.
    xCamera* makeFpsCamera()
    {
        irr::SKeyMap keys[4] = {{irr::EKA_MOVE_FORWARD, irr::KEY_KEY_W},
                                {irr::EKA_MOVE_BACKWARD, irr::KEY_KEY_S},
                                {irr::EKA_STRAFE_LEFT, irr::KEY_KEY_A},
                                {irr::EKA_STRAFE_RIGHT, irr::KEY_KEY_D}};
        auto* node = smgr->addCameraSceneNodeFPS(nullptr, 90.f, 0.4f, -1, keys, 4, true, 0.f, false, true);
        return new xCamera(block, node, nullptr, nullptr);
    }
};

TEST_F(CameraWrapper, SettingsReachTheCamera)
{
    xCamera* cam = makeFpsCamera();
    cam->setPosition(100, 200, 300);
    cam->setTarget(100, 200, 400);
    cam->setFarValue(5000);
    cam->setNearValue(2);
    EXPECT_EQ(cam->getPosition(), vector3df(100, 200, 300));
    EXPECT_EQ(cam->getTarget(), vector3df(100, 200, 400));
    EXPECT_EQ(cam->getFarValue(), 5000.f);
    EXPECT_EQ(cam->getNearValue(), 2.f);
    cam->setInputEnabled(false);
    EXPECT_FALSE(smgr->getActiveCamera()->isInputReceiverEnabled());
    cam->setInputEnabled(true);
    EXPECT_TRUE(smgr->getActiveCamera()->isInputReceiverEnabled());
    cam->remove();
}

TEST_F(CameraWrapper, ForwardKeyWalksAtTheMoveSpeed)
{
    xCamera* cam = makeFpsCamera();
    cam->setPosition(0, 0, 0);
    cam->setTarget(0, 0, 100);
    step(1000); // the first-person animator takes its start time
    cam->postForwardKey();
    step(1100);
    EXPECT_NEAR(cam->getPosition().Z, 0.4f * 100, 0.5f);
    cam->setMoveSpeed(1.f);
    const float z = cam->getPosition().Z;
    step(1200);
    EXPECT_NEAR(cam->getPosition().Z - z, 100.f, 0.5f);
    EXPECT_NEAR(cam->getPosition().X, 0.f, 0.01f);
    cam->remove();
}

TEST_F(CameraWrapper, MoveSpeedOnAPlainCameraDoesNothing)
{
    auto* node = smgr->addCameraSceneNode();
    auto* cam = new xCamera(block, node, nullptr, nullptr);
    cam->setMoveSpeed(3.f); // no first-person animator to set
    cam->enableCollision();
    cam->setMoveSpeed(3.f); // the first animator is the collision body, not a walker
    cam->remove();
}

TEST_F(CameraWrapper, RemovedCameraLeavesNoCallbackBehind)
{
    addFloor(0, 0, 3, 0, 3);
    auto* node = smgr->addCameraSceneNode(nullptr, {150, 400, 150});
    node->grab(); // someone else still holds the node and its body
    auto* cam = new xCamera(block, node, [](int, int, int) { return true; }, [](int, int) {});
    cam->enableCollision();
    cam->refreshCollision(); // two bodies on the node now
    cam->remove();
    // Animating the orphaned node must not reach the freed callback.
    node->OnAnimate(1000);
    node->OnAnimate(1016);
    node->drop();
}

} // namespace
