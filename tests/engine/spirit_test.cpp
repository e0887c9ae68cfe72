// The animated-model wrapper on the generated test figure: frame ranges,
// turns, joints, carried items, brightness, moves and the busy period.
#include "NullEngine.h"

#include "core/plug/Plug.h"
#include "core/timer/TimerFactory.h"
#include "engine/spirit/SharedDelayCall.h"
#include "engine/spirit/Spirit.h"
#include "support/ManualClock.h"
#include "support/ScopedPublish.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace enginetest;
using irr::core::vector3df;

namespace {

// Fixture for the tests below. A spirit made here is a raw pointer that the test gives up with
// remove(), after which it must not be used. Time moves only when a test sets it, so every
// expected angle, frame and position can be worked out by hand.
class SpiritTest : public NullEngine {
protected:
    // Delay calls wait here until the test fires them.
    Spirit* makeSpirit(bool load = true)
    {
        // Queues the callback instead of timing it, so a test picks when and in which order calls
        // run. The returned number is the queue size after the push: the first call gets 1 but
        // sits at index 0.
        auto* s = new Spirit(block, [this](std::function<void()> fn, int ms) {
            delayed.push_back({std::move(fn), ms});
            return static_cast<int>(delayed.size());
        });
        // With load false the spirit has no node, the state that WithoutANodeEverythingIsQuiet
        // relies on.
        if (load)
            s->load(wide(media("test_figure/figure.x")).c_str());
        return s;
    }
    // Widens byte by byte, which gives the right path only for plain ASCII names.
    std::wstring wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }
    // Sets the time before a turn or move begins, so that its start is known and the later step()
    // times can be read against it.
    void setClock(irr::u32 ms) { device->getTimer()->setTime(ms); }

    // Callback and delay in milliseconds, in the order the spirits asked for them. Tests address
    // entries by index, so a test that starts over clears the list first.
    std::vector<std::pair<std::function<void()>, int>> delayed;
};

TEST_F(SpiritTest, LoadsTheFigureUnlitAndSolid)
{
    Spirit* s = makeSpirit();
    ASSERT_NE(s->getNode(), nullptr);
    ASSERT_NE(s->getMesh(), nullptr);
    EXPECT_FALSE(s->getNode()->getMaterial(0).Lighting);
    EXPECT_EQ(s->getNode()->getMaterial(0).MaterialType, irr::video::EMT_SOLID);
    EXPECT_NE(s->getNode()->getMaterial(0).getTexture(0), nullptr) << "figure.png beside the mesh";
    s->setMaterialFlag(irr::video::EMF_LIGHTING, true);
    EXPECT_TRUE(s->getNode()->getMaterial(0).Lighting);
    s->setMaterialType(irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF);
    EXPECT_EQ(s->getNode()->getMaterial(0).MaterialType, irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF);
    s->setNodeName(L"type:player,id:42");
    EXPECT_STREQ(s->getNodeName(), L"type:player,id:42");
    EXPECT_STREQ(s->getName(), L"type:player,id:42");
    s->remove();
}

TEST_F(SpiritTest, PlaysAFrameRangeOnceOrInALoop)
{
    Spirit* s = makeSpirit();
    s->setFrameLoop(10, 20);
    s->setAnimationSpeed(20);
    s->setLoopMode(false);
    s->setCurrentFrame(10);
    // The first step only gives the animation its starting time. The next comes 250 ms later at 20
    // frames a second, which is 5 frames: 10 + 5 = 15.
    step(1000);
    step(1250);
    EXPECT_NEAR(s->getFrameNr(), 15.f, 0.01f);
    // 600 ms make 12 frames, which would be frame 22, so the range's end at 20 has to hold it.
    step(1600);
    EXPECT_NEAR(s->getFrameNr(), 20.f, 0.01f) << "stops at the end of the range";

    s->setFrameLoop(0, 10);
    s->setLoopMode(true);
    s->setCurrentFrame(0);
    // The same time as the last step, so no frames pass before the new range starts at 0. The 600
    // ms up to 2200 then give the 12 frames.
    step(1600);
    step(2200); // 12 frames into a 10-frame loop
    EXPECT_NEAR(s->getFrameNr(), 2.f, 0.01f);
    s->remove();
}

TEST_F(SpiritTest, TurnsTheShortWayAndReportsTheEnd)
{
    // One turn, in degrees. The end is the raw value left on the node, so a target of 350 may be
    // reported as -10.
    struct Turn {
        float startYaw;
        float targetYaw;
        float midway;
        float end;
    };
    const Turn turns[] = {
        {350, 10, 0, 10},  // from -10 to 10
        {10, 350, 0, -10}, // from 10 to -10
        {0, 180, 90, 180}, // exactly half a turn is not adjusted
        {90, 180, 135, 180},
    };
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.startYaw);
        Spirit* s = makeSpirit();
        s->setRotation(0, t.startYaw, 0);
        // The turn starts at 5000 and lasts 200 ms: 5100 is halfway and 5200 the end. The step to
        // 5300 goes past the end to show that the callback ran once and not again.
        setClock(5000);
        int done = 0;
        std::function<void()> onDone = [&] { ++done; };
        // The direction from - to points along the target yaw.
        const float rad = t.targetYaw * irr::core::DEGTORAD;
        // Yaw comes from the x and z of from - to. With the second point at the origin, a target
        // of 10 gives about (17.4, 0, 98.5), whose angle from the z axis is 10 degrees.
        s->turnTo(200, onDone, 100 * std::sin(rad), 0, 100 * std::cos(rad), 0, 0, 0);
        step(5100);
        EXPECT_NEAR(s->getRotation().Y, t.midway, 0.01f);
        EXPECT_EQ(done, 0);
        step(5200);
        EXPECT_NEAR(s->getRotation().Y, t.end, 0.01f);
        step(5300);
        EXPECT_EQ(done, 1);
        s->remove();
    }
}

TEST_F(SpiritTest, TurnWithoutCallbackIsFollowedByTheMove)
{
    Spirit* s = makeSpirit();
    setClock(0);
    std::function<void()> none;
    // The same two points serve both phases: the turn faces along them until 100 ms, then the move
    // travels from the first to the second and has arrived by 200 ms.
    s->turnTo(100, none, 0, 0, 0, 0, 0, 300); // from - to points along -z: yaw 180
    step(100);
    EXPECT_NEAR(s->getRotation().Y, 180.f, 0.01f);
    EXPECT_FALSE(none) << "the caller's function is left as it was";
    // Exactly one animator means the finished turn was taken off in the same step that added the
    // move.
    ASSERT_EQ(s->getNode()->getAnimators().size(), 1u) << "the turn gave way to the move";
    EXPECT_FALSE(s->isMoveFinished());
    step(200);
    EXPECT_TRUE(s->isMoveFinished());
    EXPECT_EQ(s->getPosition(), vector3df(0, 0, 300));
    s->remove();
}

TEST_F(SpiritTest, TurnsTheHeadJoint)
{
    Spirit* s = makeSpirit();
    setClock(0);
    int done = 0;
    std::function<void()> onDone = [&] { ++done; };
    // The call names no joint; the result is read back from "tou". The yaw goes from 0 to 60 in
    // 100 ms, so 50 ms gives 30.
    s->turnJointTo(100, onDone, 0, 0, 0, 0, 60, 0);
    step(50);
    EXPECT_NEAR(s->getJointRotation("tou").Y, 30.f, 0.01f);
    step(100);
    EXPECT_NEAR(s->getJointRotation("tou").Y, 60.f, 0.01f);
    EXPECT_EQ(done, 1);
    s->remove();
}

TEST_F(SpiritTest, JointRotationAndModes)
{
    Spirit* s = makeSpirit();
    s->setJointRotation("you_shou", 45, 0, 0);
    EXPECT_EQ(s->getJointRotation("you_shou"), vector3df(45, 0, 0));
    // An unknown joint reads as a zero rotation, so a zero result alone does not tell a missing
    // joint from an unturned one.
    EXPECT_EQ(s->getJointRotation("no_such_joint"), vector3df());
    s->setJointRotation("no_such_joint", 1, 2, 3); // nothing to turn
    s->setJointMode(irr::scene::EJUOR_CONTROL);
    s->animateJoints(true);
    s->setTransitionTime(250);
    s->remove();
}

TEST_F(SpiritTest, CarriesOneItemPerJoint)
{
    Spirit* s = makeSpirit();
    // Joints belong to the animated-mesh node type, hence the cast. The joint node is looked up
    // once and watched through every attach below.
    auto* hand = static_cast<irr::scene::IAnimatedMeshSceneNode*>(s->getNode())->getJointNode("you_shou");
    ASSERT_NE(hand, nullptr);
    const auto itemMesh = wide(media("test_figure/item.x"));
    const auto itemTex = wide(media("test_figure/item.png"));
    // After the two paths come position, rotation and scale, three numbers each.
    s->attachToJoint("you_shou", itemMesh.c_str(), itemTex.c_str(), 1, 2, 3, 0, 90, 0, 2, 2, 2);
    ASSERT_EQ(hand->getChildren().size(), 1u);
    auto* item = static_cast<irr::scene::IAnimatedMeshSceneNode*>(*hand->getChildren().begin());
    EXPECT_STREQ(item->getName(), "you_shou");
    EXPECT_EQ(item->getPosition(), vector3df(1, 2, 3));
    EXPECT_EQ(item->getRotation(), vector3df(0, 90, 0));
    EXPECT_EQ(item->getScale(), vector3df(2, 2, 2));
    EXPECT_FALSE(item->getMaterial(0).Lighting);
    EXPECT_NE(item->getMaterial(0).getTexture(0), nullptr);

    // A new item replaces the old one. Our reference keeps the old node
    // readable after the joint lets go of it.
    item->grab();
    s->attachToJoint("you_shou", itemMesh.c_str(), itemTex.c_str(), 0, 0, 0, 0, 0, 0, 1, 1, 1);
    ASSERT_EQ(hand->getChildren().size(), 1u);
    EXPECT_EQ(item->getParent(), nullptr) << "the old item left the joint";
    // The first item sat at (1, 2, 3), so a zero position proves that the remaining child is the
    // new one.
    EXPECT_EQ((*hand->getChildren().begin())->getPosition(), vector3df(0, 0, 0));
    // Gives back the reference taken by grab(); the old item must not be read after this.
    item->drop();

    // Empty paths only take the item away.
    s->attachToJoint("you_shou", L"", itemTex.c_str(), 0, 0, 0, 0, 0, 0, 1, 1, 1);
    EXPECT_TRUE(hand->getChildren().empty());
    // Puts an item back first, so that the empty texture path has something to take away.
    s->attachToJoint("you_shou", itemMesh.c_str(), itemTex.c_str(), 0, 0, 0, 0, 0, 0, 1, 1, 1);
    s->attachToJoint("you_shou", itemMesh.c_str(), L"", 0, 0, 0, 0, 0, 0, 1, 1, 1);
    EXPECT_TRUE(hand->getChildren().empty());

    s->attachToJoint("no_such_joint", itemMesh.c_str(), itemTex.c_str(), 0, 0, 0, 0, 0, 0, 1, 1, 1);
    s->remove();
}

// Figures loaded from one file keep their own colours: a creature's light
// level is not every creature's.
TEST_F(SpiritTest, BrightnessRecoloursOnlyItsOwnFigure)
{
    // Every vertex of the figure, as (red, green, blue, alpha) seen through a callback.
    auto eachVertex = [](Spirit* s, const std::function<void(irr::video::S3DVertex&)>& fn) {
        irr::scene::IAnimatedMesh* mesh = s->getMesh();
        ASSERT_NE(mesh, nullptr);
        for (irr::u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
            irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
            // The cast below is valid only for standard vertices, since other vertex types have a
            // different size. A failed ASSERT leaves just this lambda, and the test itself goes
            // on.
            ASSERT_EQ(buffer->getVertexType(), irr::video::EVT_STANDARD);
            auto* v = static_cast<irr::video::S3DVertex*>(buffer->getVertices());
            for (irr::u32 i = 0; i < buffer->getVertexCount(); ++i)
                fn(v[i]);
        }
    };
    auto expectGrey = [&](Spirit* s, irr::u32 channel) {
        // Counts the bad vertices so that a wrong colour gives one failure, not one for each
        // vertex.
        int wrong = 0;
        eachVertex(s, [&](irr::video::S3DVertex& v) {
            wrong += v.Color.getRed() != channel || v.Color.getGreen() != channel || v.Color.getBlue() != channel;
        });
        EXPECT_EQ(wrong, 0) << "vertices not at " << channel;
    };

    Spirit* a = makeSpirit();
    Spirit* b = makeSpirit();
    b->setBrightness(0.25f);
    // This pointer is read again after each setBrightness, so recolouring has to happen in place,
    // in the same vertex array.
    auto* first = static_cast<irr::video::S3DVertex*>(a->getMesh()->getMeshBuffer(0)->getVertices());
    // One vertex gets an unusual alpha, to show that brightness changes the colour channels and
    // leaves alpha as it was.
    first[0].Color.setAlpha(77);
    // The channel is 200 times the level, held to 0..255: 0.5 gives 100, while 1.3 gives 260 and
    // ends at 255. Level 1 after level -1 must give 200 again, so the result cannot be scaled from
    // the current colour. 1e12 checks that a product too big for an int still ends at 255.
    const struct {
        float light;
        irr::u32 channel;
    } cases[] = {{0.5f, 100}, {1.3f, 255}, {5.f, 255}, {-1.f, 0}, {1.f, 200}, {1e12f, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.light);
        a->setBrightness(c.light);
        expectGrey(a, c.channel);
        EXPECT_EQ(first[0].Color.getAlpha(), 77u);
        EXPECT_EQ(first[1].Color.getAlpha(), 255u);
        // The other figure stays at 200 * 0.25 = 50 whatever happens to this one.
        expectGrey(b, 50);
    }

    // A figure loaded afterwards starts from the file's own white.
    Spirit* c = makeSpirit();
    // 255 rather than 200 shows that loading leaves the colours alone until setBrightness is
    // called.
    expectGrey(c, 255);
    a->remove();
    b->remove();
    c->remove();
}

TEST_F(SpiritTest, BusyUntilTheDelayCallRuns)
{
    Spirit* s = makeSpirit();
    EXPECT_TRUE(s->isMoveFinished()) << "no move yet";
    s->addAnimation(500);
    ASSERT_EQ(delayed.size(), 1u);
    EXPECT_EQ(delayed[0].second, 500);
    EXPECT_FALSE(s->isMoveFinished());
    delayed[0].first();
    EXPECT_TRUE(s->isMoveFinished());
    s->remove();
}

// Busy lasts while any started period runs, whichever ends first; a reload
// starts idle, and a period started before it ends nothing after it.
TEST_F(SpiritTest, OverlappingBusyPeriodsEndWithTheLast)
{
    Spirit* s = makeSpirit();
    // The second list holds indexes into the queue. With lengths 800 and 300 fired as 1, 0, the
    // shorter period ends first and the spirit must stay busy until call 0 has run.
    const struct {
        std::vector<int> lengths; // started in this order
        std::vector<int> fired;   // the calls' order of running
    } cases[] = {
        {{500, 800}, {0, 1}},
        {{800, 300}, {1, 0}},
        {{500, 500, 500}, {0, 1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lengths.size());
        delayed.clear();
        for (int ms : c.lengths)
            s->addAnimation(ms);
        ASSERT_EQ(delayed.size(), c.lengths.size());
        for (size_t i = 0; i < c.fired.size(); ++i) {
            EXPECT_FALSE(s->isMoveFinished()) << "before call " << i;
            delayed[size_t(c.fired[i])].first();
        }
        EXPECT_TRUE(s->isMoveFinished());
    }

    delayed.clear();
    s->addAnimation(500);
    EXPECT_TRUE(s->load(wide(media("test_figure/figure.x")).c_str()));
    EXPECT_TRUE(s->isMoveFinished()) << "a reload starts idle";
    s->addAnimation(500);
    // The queue was not cleared at the reload, so index 0 is the old period and index 1 the new
    // one. If the old call counted, the spirit would turn idle while the new period still runs.
    delayed[0].first(); // from before the reload
    EXPECT_FALSE(s->isMoveFinished());
    delayed[1].first();
    EXPECT_TRUE(s->isMoveFinished());
    s->remove();
}

TEST_F(SpiritTest, DelayCallAfterRemovalTouchesNothing)
{
    Spirit* s = makeSpirit();
    s->addAnimation(500);
    // The queued callback outlives the spirit, so it must be able to tell that its spirit is gone
    // before using it.
    s->remove();
    ASSERT_EQ(delayed.size(), 1u);
    delayed[0].first(); // the spirit is gone; this must not reach it
}

TEST_F(SpiritTest, BusyPeriodOnTheSharedTimerFactory)
{
    testsupport::ManualClock clock;
    TimerFactory timers;
    TimerFactory::resetPassCounter();
    // Declared after the factory, so it is destroyed before it and the published pointer does not
    // outlast its target.
    testsupport::ScopedPublish published(svc::TimerFactory, static_cast<I_TimerFactory*>(&timers));
    // Built directly, because makeSpirit() would put the calls in the test's own queue instead of
    // the timer factory.
    auto* s = new Spirit(block, engine::sharedTimerDelayCall());
    s->load(wide(media("test_figure/figure.x")).c_str());
    // Factories skip one pass in seven, counted for the whole process: enough
    // passes that a due call runs, whatever earlier tests left behind.
    auto runDue = [&timers] {
        for (int i = 0; i < 7; ++i)
            timers.update();
    };
    s->addAnimation(500);
    // 499 ms is just short of the 500 ms period; the 2 ms added below bring it to 501.
    clock.advanceUs(499 * 1000);
    runDue();
    EXPECT_FALSE(s->isMoveFinished());
    clock.advanceUs(2 * 1000);
    runDue();
    EXPECT_TRUE(s->isMoveFinished());

    // A call still pending when the spirit goes finds nothing to touch.
    s->addAnimation(500);
    s->remove();
    clock.advanceUs(600 * 1000);
    runDue();
    // Zero pending calls shows that the removed spirit's call does not linger in the factory.
    EXPECT_EQ(timers.pendingDelayCalls(), 0u);
}

TEST_F(SpiritTest, MovesAndWalks)
{
    Spirit* s = makeSpirit();
    setClock(0);
    s->moveTo({0, 0, 0}, {100, 0, 0}, 100, false);
    step(50);
    EXPECT_FALSE(s->isMoveFinished());
    EXPECT_NEAR(s->getPosition().X, 50.f, 0.01f);
    step(100);
    EXPECT_TRUE(s->isMoveFinished());

    s->walkTo(100, {0, 0, 0}, {100, 0, 0});
    // from - to is (-100, 0, 0), a yaw of -90, which walkTo sets as 270. calcRotation returns the
    // same direction as -90.
    EXPECT_EQ(s->getRotation(), vector3df(0, 270, 0)) << "faces from - to";
    s->walkTo(100, {0, 0, 100}, {0, 0, 0});
    EXPECT_EQ(s->getRotation(), vector3df(0, 0, 0));
    // Three moves were started on this spirit, so a single animator means they do not pile up.
    EXPECT_EQ(s->getNode()->getAnimators().size(), 1u) << "a new move drops the old animators";

    s->removeAnimators();
    EXPECT_TRUE(s->getNode()->getAnimators().empty());
    // The walk was cut off before it arrived; finished means that no move is running, not that the
    // target was reached.
    EXPECT_TRUE(s->isMoveFinished()) << "no move animator any more";
    s->remove();
}

TEST_F(SpiritTest, CalcRotationGivesPitchAndYaw)
{
    // calcRotation is plain arithmetic on the two points, so no figure is loaded.
    Spirit* s = makeSpirit(false);
    // Pitch is the angle above the ground plane: (0, 100, 100) gives 45. Straight up or down has
    // no ground direction, and the yaw is then 0.
    const struct {
        vector3df d; // from - to
        float pitch, yaw;
    } cases[] = {{{0, 100, 0}, 90, 0},   {{100, 0, 100}, 0, 45}, {{0, -100, 0}, -90, 0},
                 {{-100, 0, 0}, 0, -90}, {{0, 100, 100}, 45, 0}, {{0, 0, -100}, 0, 180}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.yaw);
        // No row expects -1, so a value that is never written shows up as a failure.
        float out[2] = {-1, -1};
        s->calcRotation(out, c.d.X, c.d.Y, c.d.Z, 0, 0, 0);
        EXPECT_NEAR(out[0], c.pitch, 1e-4f);
        EXPECT_NEAR(out[1], c.yaw, 1e-4f);
    }
    s->remove();
}

TEST_F(SpiritTest, WithoutANodeEverythingIsQuiet)
{
    std::vector<std::wstring> logged;
    block.log = [&](const wchar_t* text) { logged.emplace_back(text); };
    Spirit* s = makeSpirit(false);
    EXPECT_FALSE(s->load(L"/nonexistent/none.x"));
    // The failed load logs a single line, and it holds the path that was asked for.
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_NE(logged[0].find(L"/nonexistent/none.x"), std::wstring::npos);
    std::function<void()> none;
    s->setFrameLoop(0, 1);
    s->setBrightness(1);
    s->turnTo(10, none, 0, 0, 0, 1, 1, 1);
    s->turnJointTo(10, none, 0, 0, 0, 1, 1, 1);
    s->moveTo({}, {1, 1, 1}, 10, false);
    s->attachToJoint("tou", L"a", L"b", 0, 0, 0, 0, 0, 0, 1, 1, 1);
    s->setTextureLayer(0, L"x.png");
    s->createTriangleSelector();
    s->removeAfter(5);
    s->jump(3);
    // Without a node the getters give neutral values: frame 0, no mesh and no move in progress.
    EXPECT_EQ(s->getFrameNr(), 0.f);
    EXPECT_EQ(s->getMesh(), nullptr);
    EXPECT_TRUE(s->isMoveFinished());
    s->remove();
}

TEST_F(SpiritTest, RemoveNodeKeepsTheWrapper)
{
    Spirit* s = makeSpirit();
    auto* node = s->getNode();
    ASSERT_EQ(node->getParent(), smgr->getRootSceneNode());
    // The root may hold other nodes too, so the test compares the count before and after instead
    // of expecting an empty root.
    const auto before = smgr->getRootSceneNode()->getChildren().size();
    s->removeNode();
    EXPECT_EQ(s->getNode(), nullptr);
    EXPECT_EQ(smgr->getRootSceneNode()->getChildren().size(), before - 1);
    // The wrapper stays usable without its node until remove(); setting a position must then be
    // harmless.
    s->setPosition(1, 2, 3);
    s->remove();
}

TEST_F(SpiritTest, TextureLayersAndPicking)
{
    Spirit* s = makeSpirit();
    const auto tex = wide(media("test_figure/item.png"));
    s->setTextureLayer(1, tex.c_str());
    EXPECT_NE(s->getNode()->getMaterial(0).getTexture(1), nullptr);
    s->setTextureLayer(1, nullptr);
    EXPECT_EQ(s->getNode()->getMaterial(0).getTexture(1), nullptr);
    s->setTextureLayer(99, tex.c_str()); // no such layer
    s->createTriangleSelector();
    EXPECT_NE(s->getTriangleSelector(), nullptr);
    s->remove();
}

TEST_F(SpiritTest, RemoveAfterTakesTheNodeOut)
{
    Spirit* s = makeSpirit();
    setClock(0);
    s->removeAfter(100);
    step(150);
    // Irrlicht queues a node for deletion and takes it out of the scene when the scene is drawn.
    smgr->drawAll();
    // Unlike after removeNode(), the wrapper still returns the node here, and it can be read
    // although it has left the scene.
    EXPECT_EQ(s->getNode()->getParent(), nullptr);
    s->remove();
}

TEST_F(SpiritTest, JumpUsesTheCollisionBody)
{
    addFloor(0, 0, 3, 0, 3);
    Spirit* s = makeSpirit();
    s->setPosition(150, 300, 150);
    // In Irrlicht a jump is carried out by the collision animator, so the body is added before
    // jump() is called.
    s->addCollision({20, 80, 20}, {0, -100, 0}, {0, -80, 0});
    step(1000);
    step(1016);
    s->jump(30);
    step(1032);
    // The spirit started at 300, so standing above that one 16 ms step after the jump means it
    // moved upwards.
    EXPECT_GT(s->getPosition().Y, 300.f);
    s->remove();
}

} // namespace
