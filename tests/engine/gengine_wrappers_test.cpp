// The engine facade's wrapper factories: what each hands out, and the camera
// that copies the facade's collision callbacks when it is made.
#include "EngineFixture.h"

#include "engine/camera/xCamera.h"
#include "engine/node/I_MeshSec.h"
#include "engine/spirit/I_Spirit.h"

#include <string>
#include <utility>
#include <vector>

using irr::core::vector3df;

namespace {

std::wstring mediaPath(const char* rel)
{
    // Each byte becomes one wide character, which is right for ASCII alone, so `rel` and the
    // resource directory must stay ASCII here.
    const std::string p = testsupport::resourceDir() + "/media/" + rel;
    return std::wstring(p.begin(), p.end());
}

TEST_F(EngineFixture, CameraCopiesTheCallbacksWhenMade)
{
    ASSERT_TRUE(open());
    block_.threadedRender = true;
    std::vector<std::pair<int, int>> falls;
    // Both callbacks have to be assigned before createCamera(), because the camera takes its
    // copies there.
    engine_->isCubePassable = [](int, int, int) { return false; }; // solid everywhere
    engine_->onPlayerFall = [&](int fall, int rest) { falls.push_back({fall, rest}); };
    I_Camera* camera = engine_->createCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera, engine_->getCamera());
    EXPECT_EQ(camera->getNode(), engine_->cameraNode());

    // Assigned too late: the camera keeps the first ones.
    engine_->isCubePassable = [](int, int, int) { return true; };
    engine_->onPlayerFall = nullptr;
    auto* cam = static_cast<xCamera*>(camera);
    // The true can only come from the first predicate, which calls every cube solid; the one
    // assigned since lets everything pass.
    EXPECT_TRUE(cam->collisionCallback().checkPosition(false, {50, 279, 50}));
}

TEST_F(EngineFixture, CameraWalksOnTheWorldSelectorsCubes)
{
    ASSERT_TRUE(open());
    block_.threadedRender = true;
    // A floor of cubes in the world selector, as the renderer adds chunk selectors.
    for (int x = 0; x < 6; ++x)
        for (int z = 0; z < 6; ++z) {
            // Centres at x * 100 + 50 make the first cube span 0 to 100, so the 6 x 6 floor covers
            // 0 to 600 in x and z, with its top at y = 100.
            auto* node = scene()->addCubeSceneNode(100.f, nullptr, -1, {x * 100.f + 50, 50, z * 100.f + 50});
            // No frame has run yet, so the absolute transform that the selector's triangles are
            // placed with is brought up to date by hand.
            node->updateAbsolutePosition();
            auto* sel = scene()->createTriangleSelector(node->getMesh(), node);
            block_.worldSelector->addTriangleSelector(sel);
            // Gives up the creator's reference; the world selector holds its own.
            sel->drop();
        }
    // Solid in layer 0 only, so the predicate agrees with the floor in the world selector.
    engine_->isCubePassable = [](int, int y, int) { return y != 0; };
    I_Camera* camera = engine_->createCamera();
    ASSERT_NE(camera, nullptr);
    engine_->cameraNode()->setInputReceiverEnabled(false); // the test walks it
    camera->setPosition(150, 400, 300);
    camera->setTarget(250, 400, 300);
    camera->enableCollision();
    camera->setPlayerGravity(0, -100, 0);
    irr::u32 now = 1000;
    // Each pass moves the time on by 16 ms, so the camera gets 640 ms in all to fall and settle.
    for (int i = 0; i < 40; ++i)
        scene()->getRootSceneNode()->OnAnimate(now += 16);
    // It fell from 400 and rests 175 above the floor's top at 100.
    EXPECT_NEAR(camera->getPosition().Y, 275.f, 1.f);
    for (int i = 0; i < 30; ++i) {
        camera->setPosition(camera->getPosition().X + 8, camera->getPosition().Y, camera->getPosition().Z);
        scene()->getRootSceneNode()->OnAnimate(now += 16);
    }
    // 30 steps of 8 add 240 to the starting 150. That is still over the floor, so collision must
    // neither hold the camera back nor change its height.
    EXPECT_NEAR(camera->getPosition().X, 390.f, 0.5f);
    EXPECT_NEAR(camera->getPosition().Y, 275.f, 1.f);
}

TEST_F(EngineFixture, MeshFactories)
{
    ASSERT_TRUE(open());
    I_MeshSec* root = engine_->getRootNode();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getNode(), scene()->getRootSceneNode());

    I_MeshSec* mesh = engine_->createMeshSec();
    ASSERT_NE(mesh, nullptr);
    // The wrapper starts without a node; load() supplies it.
    EXPECT_EQ(mesh->getNode(), nullptr);
    EXPECT_TRUE(mesh->load(mediaPath("test_figure/item.x").c_str()));
    ASSERT_NE(mesh->getNode(), nullptr);

    I_MeshSec* wrapped = engine_->wrapMeshNode(mesh->getNode());
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(wrapped->getNode(), mesh->getNode());

    I_MeshSec* box = engine_->createSelectBox();
    ASSERT_NE(box, nullptr);
    // Half a unit larger than a cube of edge 100.
    EXPECT_NEAR(box->getSize().X, 100.5f, 1e-3f);
    EXPECT_EQ(box->getPosition(), vector3df(0, 0, 0));
    const irr::video::SMaterial& m = box->getNode()->getMaterial(0);
    EXPECT_FALSE(m.Lighting);
    EXPECT_TRUE(m.Wireframe);
    EXPECT_NE(m.ZBuffer, 0);

    box->remove();
    mesh->remove(); // two handles on one node: each may remove it
    wrapped->remove();
    root->remove();
}

TEST_F(EngineFixture, SpiritFactoryMakesAnEmptyFigure)
{
    ASSERT_TRUE(open());
    I_Spirit* spirit = engine_->createSpirit();
    ASSERT_NE(spirit, nullptr);
    EXPECT_EQ(spirit->getNode(), nullptr);
    EXPECT_TRUE(spirit->load(mediaPath("test_figure/figure.x").c_str()));
    ASSERT_NE(spirit->getNode(), nullptr);
    EXPECT_EQ(spirit->getJointRotation("tou"), vector3df(0, 0, 0));
    spirit->remove();
}

TEST_F(EngineFixture, NoWrappersWithoutAnEngineBlock)
{
    // Cleared before open(), so the engine starts without a block; opening must still succeed.
    Plug::context()->engineBlock = nullptr;
    ASSERT_TRUE(open());
    // Null here speaks for the wrapper alone, so a caller cannot conclude from it that there is no
    // camera node.
    EXPECT_EQ(engine_->createCamera(), nullptr);
    EXPECT_NE(engine_->cameraNode(), nullptr) << "the view still has its camera node";
    EXPECT_EQ(engine_->createMeshSec(), nullptr);
    EXPECT_EQ(engine_->createSpirit(), nullptr);
}

} // namespace
