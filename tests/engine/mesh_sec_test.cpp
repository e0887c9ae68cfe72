// The node operations every 3-D wrapper shares, shown on MeshSec.
#include "NullEngine.h"

#include "core/text/TextConv.h"
#include "engine/node/EnginePath.h"
#include "engine/node/MeshSec.h"
#include "engine/gui/Texture.h"
#include "engine/node/TextureLookup.h"

#include <string>
#include <vector>

using namespace enginetest;
using irr::core::vector3df;

namespace {

class MeshSecTest : public NullEngine {
protected:
    // Widens byte by byte without decoding, so it is right only for ASCII paths.
    std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }
};

TEST_F(MeshSecTest, SizeIsTheLocalBoundingBox)
{
    irr::scene::IMesh* cube = smgr->getGeometryCreator()->createCubeMesh({100, 200, 50});
    auto* node = smgr->addMeshSceneNode(cube);
    // The node holds its own reference to the mesh, so the creator's one is given back here.
    cube->drop();
    auto* mesh = new MeshSec(block, node);
    mesh->setScale(3, 3, 3);
    // The box ignores the node's scale: with a scale of 3 the width stays 100, not 300.
    EXPECT_EQ(mesh->getSize(), vector3df(100, 200, 50));
    EXPECT_EQ(mesh->getScale(), vector3df(3, 3, 3));
    mesh->remove();
}

TEST_F(MeshSecTest, NamesAreNarrowedToTheLowByte)
{
    auto* mesh = new MeshSec(block, smgr->addEmptySceneNode());
    mesh->setName(L"type:player,id:7");
    EXPECT_STREQ(mesh->getName(), L"type:player,id:7");
    // Only the low byte of each character is kept: U+4E2D becomes 0x2D, which is "-", and U+00E9
    // becomes 0xE9. getName widens those bytes again, so the first character does not come back.
    mesh->setName(L"\u4e2dab\u00e9");
    EXPECT_STREQ(mesh->getNode()->getName(), "-ab\xe9");
    EXPECT_STREQ(mesh->getName(), L"-ab\u00e9");
    mesh->remove();
}

TEST_F(MeshSecTest, PlacementAndParent)
{
    auto* parent = new MeshSec(block, smgr->addEmptySceneNode());
    auto* child = new MeshSec(block, smgr->addEmptySceneNode());
    parent->setPosition(100, 0, 0);
    child->setPosition(0, 50, 0);
    child->setRotation(0, 90, 0);
    child->setParent(parent);
    EXPECT_EQ(child->getNode()->getParent(), parent->getNode());
    // Parent first, because the child's absolute position is built from its parent's: 100 + 0
    // across and 0 + 50 up. setParent keeps the child's local position.
    parent->getNode()->updateAbsolutePosition();
    child->getNode()->updateAbsolutePosition();
    EXPECT_EQ(child->getNode()->getAbsolutePosition(), vector3df(100, 50, 0));
    EXPECT_EQ(child->getRotation(), vector3df(0, 90, 0));
    child->setVisible(false);
    EXPECT_FALSE(child->isVisible());
    child->setParent(nullptr); // nothing to attach to
    EXPECT_EQ(child->getNode()->getParent(), parent->getNode());
    child->remove();
    EXPECT_TRUE(parent->getNode()->getChildren().empty());
    parent->remove();
}

// A mesh that does not load answers false, leaves no node and logs the path.
TEST_F(MeshSecTest, LoadAnswersWhetherTheMeshLoaded)
{
    std::vector<std::wstring> logged;
    block.log = [&](const wchar_t* text) { logged.emplace_back(text); };
    const std::wstring notAMesh = wide(media("test_figure/figure.png"));
    // Too long for the engine: refused whole rather than cut to another name.
    const std::wstring overlong = wide(media("test_figure/figure.x")) + std::wstring(260, L'x');
    // A missing file, a file that is no mesh, a path over the length limit, an empty path and
    // null. Each must give false, no node and exactly one log line.
    const wchar_t* failing[] = {L"/nonexistent/none.x", notAMesh.c_str(), overlong.c_str(), L"", nullptr};
    auto* mesh = new MeshSec(block);
    for (const wchar_t* path : failing) {
        SCOPED_TRACE(path ? wideToUtf8(path) : "null");
        logged.clear();
        EXPECT_FALSE(mesh->load(path));
        EXPECT_EQ(mesh->getNode(), nullptr);
        ASSERT_EQ(logged.size(), 1u);
        if (path && *path)
            EXPECT_NE(logged[0].find(path), std::wstring::npos) << wideToUtf8(logged[0]);
    }
    logged.clear();
    // Operations on a wrapper without a node do nothing.
    mesh->setPosition(1, 2, 3);
    // The position set above is not remembered for a later node; it reads back as zero.
    EXPECT_EQ(mesh->getPosition(), vector3df());
    EXPECT_EQ(mesh->getSize(), vector3df());
    mesh->addCollision({1, 1, 1}, {0, -1, 0}, {});
    mesh->flyStraight(10, 0, 0, 0, 1, 1, 1);

    // Counted after the failed loads, as the base for the two successful ones below.
    const auto rootChildren = smgr->getRootSceneNode()->getChildren().size();
    EXPECT_TRUE(mesh->load(wide(media("test_figure/item.x")).c_str()));
    ASSERT_NE(mesh->getNode(), nullptr);
    EXPECT_EQ(mesh->getNode()->getParent(), smgr->getRootSceneNode());
    EXPECT_EQ(mesh->getNode()->getType(), irr::scene::ESNT_ANIMATED_MESH);
    EXPECT_NEAR(mesh->getSize().Y, 40.f, 1e-3f);
    // A second load moves the handle on; the first node stays in the scene.
    EXPECT_TRUE(mesh->load(wide(media("test_figure/item.x")).c_str()));
    EXPECT_EQ(smgr->getRootSceneNode()->getChildren().size(), rootChildren + 2);
    EXPECT_TRUE(logged.empty());
    mesh->remove();
    // remove takes out only the node the handle holds now, the second one. The first stays under
    // the root, which leaves one more child than before.
    EXPECT_EQ(smgr->getRootSceneNode()->getChildren().size(), rootChildren + 1);
}

TEST_F(MeshSecTest, SecondCollisionIsTheOneGravityChanges)
{
    auto* mesh = new MeshSec(block, smgr->addEmptySceneNode());
    mesh->addCollision({10, 10, 10}, {0, -1, 0}, {});
    mesh->addCollision({10, 10, 10}, {0, -2, 0}, {});
    const auto& animators = mesh->getNode()->getAnimators();
    ASSERT_EQ(animators.size(), 2u);
    // Reaches only the collision added second; the first keeps its -1. A caller with a single
    // collision can't rely on this test for what happens there.
    mesh->setGravity(0, -7, 0);
    // Animators are listed in the order they were added, so the first step of the iterator leads
    // to the second collision. The casts are unchecked and hold because nothing else was added.
    auto it = animators.begin();
    auto* first = static_cast<irr::scene::ISceneNodeAnimatorCollisionResponse*>(*it);
    auto* second = static_cast<irr::scene::ISceneNodeAnimatorCollisionResponse*>(*++it);
    EXPECT_EQ(first->getGravity(), vector3df(0, -1, 0));
    EXPECT_EQ(second->getGravity(), vector3df(0, -7, 0));
    EXPECT_EQ(first->getWorld(), world);
    mesh->remove();
}

TEST_F(MeshSecTest, FlyStraightWithNoTimeArrivesAtOnce)
{
    auto* mesh = new MeshSec(block, smgr->addEmptySceneNode());
    mesh->flyStraight(0, 0, 0, 0, 300, 0, 0);
    ASSERT_EQ(mesh->getNode()->getAnimators().size(), 1u);
    // The call itself only attaches an animator. It is the step that moves the node, and with a
    // flight time of 0 even a step of 0 reaches the end point.
    step(0);
    EXPECT_EQ(mesh->getPosition(), vector3df(300, 0, 0));
    mesh->remove();
}

TEST_F(MeshSecTest, DeleteAnimatorTakesTheNodeOutLater)
{
    auto* mesh = new MeshSec(block, smgr->addEmptySceneNode());
    mesh->addDeleteAnimator(100);
    step(50);
    // Irrlicht's delete animator only queues the node, and drawAll empties that queue. Drawing at
    // 50, before the 100 are up, shows that nothing was queued too early.
    smgr->drawAll();
    EXPECT_EQ(mesh->getNode()->getParent(), smgr->getRootSceneNode());
    step(150);
    smgr->drawAll();
    // The scene let go of it; the handle still holds a valid node.
    EXPECT_EQ(mesh->getNode()->getParent(), nullptr);
    // Works on a node that is out of the scene, which needs the handle to hold its own reference
    // until remove.
    mesh->setPosition(1, 1, 1);
    mesh->remove();
}

TEST_F(MeshSecTest, TextureComesFromTheTextureHandle)
{
    auto* mesh = new MeshSec(block);
    mesh->load(wide(media("test_figure/item.x")).c_str());
    auto* handle = new Texture(device->getVideoDriver());
    ASSERT_TRUE(handle->load(wide(media("test_figure/figure.png")).c_str()));
    EXPECT_TRUE(mesh->setTexture(handle));
    EXPECT_EQ(mesh->getNode()->getMaterial(0).getTexture(0), handle->engineTexture());

    // A lookup installed in its place decides instead; a handle without a
    // texture clears the layer.
    engine::setTextureLookup([](I_Texture*) { return static_cast<irr::video::ITexture*>(nullptr); });
    // Still answers true although the lookup gave no texture: the layer is cleared, and that is
    // not a failure.
    EXPECT_TRUE(mesh->setTexture(handle));
    EXPECT_EQ(mesh->getNode()->getMaterial(0).getTexture(0), nullptr);
    // The lookup is global, so null puts the usual one back for the lines below and for later
    // tests.
    engine::setTextureLookup(nullptr);
    auto* empty = new Texture(device->getVideoDriver());
    // Puts a real texture back first, so that the null after the empty handle shows a clearing and
    // not a leftover.
    EXPECT_TRUE(mesh->setTexture(handle));
    EXPECT_NE(mesh->getNode()->getMaterial(0).getTexture(0), nullptr);
    EXPECT_TRUE(mesh->setTexture(empty));
    EXPECT_EQ(mesh->getNode()->getMaterial(0).getTexture(0), nullptr);
    empty->release();
    delete handle;
    mesh->remove();
}

TEST_F(MeshSecTest, RootHandleRemovesOnlyItself)
{
    auto* root = new MeshSec(block, smgr->getRootSceneNode());
    auto* child = new MeshSec(block, smgr->addEmptySceneNode());
    child->setParent(root);
    // The handle wraps the scene's own root. Removing it must leave the root's children attached,
    // or the whole scene would go with it.
    root->remove();
    EXPECT_EQ(child->getNode()->getParent(), smgr->getRootSceneNode());
    child->remove();
}

TEST(EnginePath, RefusesWhatWouldBeCut)
{
    EXPECT_EQ(engine::toEnginePath(L"media/\u4e2d.png"), "media/\xe4\xb8\xad.png");
    EXPECT_EQ(engine::toEnginePath(nullptr), "");
    // Each of these characters takes 3 bytes, so 83 give 249 and one more gives 252. The limit
    // counts bytes, and a path over it comes back empty instead of shortened, since a cut path
    // could name another file.
    std::wstring path(83, L'\u4e2d'); // 249 bytes in UTF-8
    EXPECT_EQ(engine::toEnginePath(path.c_str()).size(), 249u);
    path += L"\u4e2d"; // 252: too long for the engine
    EXPECT_EQ(engine::toEnginePath(path.c_str()), "");
}

} // namespace
