// The camera wrapper on the engine's first-person camera: settings, the
// forward key it posts, and its move speed.
#include "NullEngine.h"

#include "engine/camera/xCamera.h"

#include <memory>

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
    EXPECT_TRUE(node->getAnimators().empty());

    cam->enableCollision();
    ASSERT_EQ(1u, node->getAnimators().size());
    auto* body = cam->playerCollision();
    ASSERT_EQ(static_cast<irr::scene::ISceneNodeAnimator*>(body), *node->getAnimators().begin());
    const vector3df radius = body->getEllipsoidRadius(), gravity = body->getGravity(),
                    translation = body->getEllipsoidTranslation();
    cam->setMoveSpeed(3.f); // the first animator is the collision body, not a walker
    ASSERT_EQ(1u, node->getAnimators().size());
    EXPECT_EQ(irr::scene::ESNAT_COLLISION_RESPONSE, (*node->getAnimators().begin())->getType());
    EXPECT_EQ(radius, body->getEllipsoidRadius());
    EXPECT_EQ(gravity, body->getGravity());
    EXPECT_EQ(translation, body->getEllipsoidTranslation());
    cam->remove();
}

TEST_F(CameraWrapper, RemovedCameraLeavesNoCallbackBehind)
{
    addFloor(0, 0, 3, 0, 3);
    block.threadedRender = true; // the bodies ask about cubes once the world is loaded
    auto* node = smgr->addCameraSceneNode(nullptr, {150, 400, 150});
    node->grab(); // someone else still holds the node and its body
    auto asked = std::make_shared<int>(0);
    auto* cam = new xCamera(
        block, node,
        [asked](int, int, int) {
            ++*asked;
            return true;
        },
        [](int, int) {});
    cam->enableCollision();
    cam->refreshCollision(); // two bodies on the node now
    node->OnAnimate(1000);
    node->OnAnimate(1016);
    const int whileAlive = *asked;
    EXPECT_GT(whileAlive, 0) << "the bodies ask the camera's callback";
    cam->remove();
    // Animating the orphaned node must not reach the freed callback.
    node->OnAnimate(1032);
    node->OnAnimate(1048);
    EXPECT_EQ(whileAlive, *asked);
    node->drop();
}

} // namespace
