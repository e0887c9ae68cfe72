// Particle effects and 3-D texts on the null driver.
#include "core/EngineBlock.h"
#include "core/text/TextConv.h"
#include "engine/font/FontCache.h"
#include "engine/font/GuiFreetypeFont.h"
#include "engine/node/TextSec.h"
#include "engine/particle/Particle.h"
#include "engine/particle/ParticleDesc.h"
#include "NullDevice.h"

using namespace irr;

namespace {

// Gives each test a null device and an engine block that points at it. Particle and TextSec are
// handed the block rather than the device.
class ParticleTest : public NullDeviceTest {
protected:
    void SetUp() override
    {
        // Runs before the copy below, so the block gets the device pointer that the base set-up
        // leaves behind.
        NullDeviceTest::SetUp();
        block.device = device;
    }
    EngineBlock block;
    // The description holds a raw pointer into m_texture, so the path lives in the fixture and
    // must outlast create(). A second call assigns the string again, which can leave an earlier
    // description pointing at freed characters.
    ParticleDesc flame()
    {
        m_texture = utf8ToWide(testResources()) + L"/media/icon/particle/火苗.png";
        return ParticleDesc{7,   50, 100, 500, 1000, 1,    5,     0,    -10,  10,   0,    10,
                            -10, 10, 300, 200, 100,  0.0f, 0.06f, 0.0f, 2.0f, 2.0f, 2.0f, m_texture.c_str()};
    }
    std::wstring m_texture;
};

} // namespace

TEST_F(ParticleTest, CreateBuildsAnAdditiveBoxEmitterWithTheDescription)
{
    auto* p = new Particle(block);
    EXPECT_EQ(p->getEmitter(), nullptr);
    ParticleDesc d = flame();
    ASSERT_TRUE(p->create(&d));
    auto* ps = static_cast<scene::IParticleSystemSceneNode*>(p->getNode());
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->getParent(), smgr->getRootSceneNode());
    EXPECT_EQ(p->getPosition(), core::vector3df(300, 200, 100));
    EXPECT_EQ(p->getScale(), core::vector3df(2, 2, 2));

    auto* emitter = static_cast<scene::IParticleBoxEmitter*>(ps->getEmitter());
    ASSERT_NE(emitter, nullptr);
    EXPECT_EQ(emitter->getType(), scene::EPET_BOX);
    // The fields -10, 10, 0, 10, -10, 10 pair up as minimum and maximum for each axis. The node's
    // position (300, 200, 100) is not added, because the emitter works in the node's own space.
    EXPECT_EQ(emitter->getBox(), core::aabbox3df(-10, 0, -10, 10, 10, 10));
    EXPECT_EQ(emitter->getMinParticlesPerSecond(), 50u);
    EXPECT_EQ(emitter->getMaxParticlesPerSecond(), 100u);
    EXPECT_EQ(emitter->getMinLifeTime(), 500u);
    EXPECT_EQ(emitter->getMaxLifeTime(), 1000u);
    EXPECT_EQ(emitter->getMinStartSize(), core::dimension2df(1, 1));
    EXPECT_EQ(emitter->getMaxStartSize(), core::dimension2df(5, 5));
    EXPECT_FLOAT_EQ(emitter->getDirection().Y, 0.06f);
    EXPECT_EQ(emitter->getMinStartColor(), video::SColor(255, 0, 0, 0));
    EXPECT_EQ(emitter->getMaxStartColor(), video::SColor(255, 255, 255, 255));

    const video::SMaterial& m = ps->getMaterial(0);
    EXPECT_FALSE(m.Lighting);
    // Additive particles that wrote depth would cut holes into particles drawn behind them later.
    EXPECT_FALSE(m.ZWriteEnable);
    EXPECT_EQ(m.MaterialType, video::EMT_TRANSPARENT_ADD_COLOR);
    EXPECT_NE(m.getTexture(0), nullptr);

    // Particles start inside the box in the node's own space; each axis of
    // the box comes from its own fields.
    scene::SParticle* born = nullptr;
    // One second has passed at 50 to 100 particles a second, so a batch must come back. The array
    // stays with the emitter and is not freed here.
    s32 n = emitter->emitt(1000, 1000, born);
    ASSERT_GT(n, 0);
    for (s32 i = 0; i < n; ++i) {
        EXPECT_TRUE(core::aabbox3df(-10, 0, -10, 10, 10, 10).isPointInside(born[i].pos)) << i;
        // Both size limits are square, 1 x 1 and 5 x 5, so a size picked between them has to stay
        // square.
        EXPECT_EQ(born[i].size.Width, born[i].size.Height);
    }
    EXPECT_TRUE(p->stop());
    EXPECT_EQ(p->getNode(), nullptr);
    // Stopping twice is allowed: the second call finds no node and still reports success.
    EXPECT_TRUE(p->stop());
    // The last call on the wrapper; the test neither deletes it nor touches it afterwards.
    p->remove();
    EXPECT_TRUE(smgr->getRootSceneNode()->getChildren().empty());
}

TEST_F(ParticleTest, QuietEmitterAndMissingTextureStillBuild)
{
    auto* p = new Particle(block);
    ParticleDesc d = flame();
    // A rate of zero must not stop the node from being built; it only means that a full second
    // yields no particles.
    d.minPerSecond = d.maxPerSecond = 0;
    d.texture = L"/no/such/particle.png";
    ASSERT_TRUE(p->create(&d));
    auto* ps = static_cast<scene::IParticleSystemSceneNode*>(p->getNode());
    // The picture cannot be loaded, so the texture slot stays empty while create() still succeeds.
    EXPECT_EQ(ps->getMaterial(0).getTexture(0), nullptr);
    scene::SParticle* out = nullptr;
    EXPECT_EQ(ps->getEmitter()->emitt(1000, 1000, out), 0);

    // A second create makes a second node; the first stays in the scene.
    ASSERT_TRUE(p->create(&d));
    EXPECT_EQ(smgr->getRootSceneNode()->getChildren().size(), 2u);
    p->remove();
    // The wrapper takes out a single node, so one of the two is left in the scene after it has
    // gone.
    EXPECT_EQ(smgr->getRootSceneNode()->getChildren().size(), 1u);
}

TEST_F(ParticleTest, BaseNodeOperationsActOnTheNode)
{
    auto* p = new Particle(block);
    // Nothing to act on before create: no crash, neutral answers.
    p->setPosition(1, 2, 3);
    // The position set before create() is not remembered for later; the answer is the zero vector.
    EXPECT_EQ(p->getPosition(), core::vector3df());
    EXPECT_FALSE(p->isVisible());
    EXPECT_STREQ(p->getName(), L"");

    ParticleDesc d = flame();
    ASSERT_TRUE(p->create(&d));
    p->setName(L"flame");
    EXPECT_STREQ(p->getName(), L"flame");
    p->setName(L"火");
    // The character is U+706B and its low byte is 0x6B, so the name cannot come back as it went
    // in.
    EXPECT_STRNE(p->getName(), L"火"); // narrowed to the low byte
    p->setRotation(0, 90, 0);
    EXPECT_EQ(p->getRotation(), core::vector3df(0, 90, 0));
    p->setVisible(false);
    EXPECT_FALSE(p->isVisible());
    p->setGravity(0, -1, 0); // no collision animator: nothing

    // A delete animator removes the node from the scene; the wrapper keeps a
    // live node until it is removed itself.
    p->setVisible(true); // hidden nodes do not animate
    // Read before the animator is added, so that 500 ms past this moment lies well beyond its 100
    // ms.
    const u32 now = device->getTimer()->getTime();
    p->addDeleteAnimator(100);
    // Animating only puts the node on the scene manager's deletion list; the drawAll() that
    // follows empties that list.
    smgr->getRootSceneNode()->OnAnimate(now + 500);
    device->getSceneManager()->drawAll();
    EXPECT_TRUE(smgr->getRootSceneNode()->getChildren().empty());
    // The node still exists without a parent, because the wrapper holds a reference of its own.
    EXPECT_EQ(p->getNode()->getParent(), nullptr);
    p->remove();
}

TEST_F(ParticleTest, TextSecShowsItsTextInTheGameFont)
{
    gui::IGUIFont* font = fontcache::getFont(device, 14);
    auto* t = new TextSec(block, font, L"玩家 Player");
    ASSERT_TRUE(t->hasNode());
    EXPECT_EQ(t->textNode()->getParent(), smgr->getRootSceneNode());
    EXPECT_EQ(t->getPosition(), core::vector3df(0, 0, 0));

    t->setText(L"名牌");
    // 300 is beyond the 0 to 255 of a colour channel; the test asks only that the call goes
    // through.
    t->setTextColor(255, 300, 0, 0);
    t->setPosition(100, 250, 100);
    EXPECT_EQ(t->getPosition(), core::vector3df(100, 250, 100));
    t->setVisible(false);
    EXPECT_FALSE(t->isVisible());
    t->remove();
    EXPECT_TRUE(smgr->getRootSceneNode()->getChildren().empty());

    // Without a font the engine makes no node.
    auto* none = new TextSec(block, nullptr, L"x");
    EXPECT_FALSE(none->hasNode());
    // Both calls have to cope with the absent node.
    none->setText(L"y");
    none->remove();
}
