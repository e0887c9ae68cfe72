// The timed turns: where they stand part-way, how they end, and that they
// call back exactly once.
#include "NullEngine.h"

#include "engine/anim/RotationAnimators.h"

using namespace enginetest;
using engine::CSceneNodeAnimatorRotationEx;
using engine::CSceneNodeAnimatorRotationYEx;
using irr::core::vector3df;

namespace {

// Drives the rotation animators through chosen engine times and checks the node's rotation, the
// finished flag and the number of callbacks. Most tests go through attach, which makes a fresh
// node and counts callbacks in calls; those that need a different callback build the animator
// themselves. The times given to step are absolute, on the same scale as an animator's start time.
class RotationAnimators : public NullEngine {
protected:
    template <class Anim>
    Anim* attach(vector3df from, vector3df to, irr::u32 ms, irr::u32 start)
    {
        node = smgr->addEmptySceneNode();
        auto* anim = new Anim(from, to, ms, false, start, false, [this] { ++calls; });
        node->addAnimator(anim);
        // The node holds its own reference from addAnimator, so the returned pointer is borrowed
        // and lasts only while the node keeps the animator.
        anim->drop();
        return anim;
    }
    irr::scene::ISceneNode* node = nullptr;
    int calls = 0;
};

TEST_F(RotationAnimators, TurnAboutYEndsOnceWithTheCallback)
{
    auto* anim = attach<CSceneNodeAnimatorRotationYEx>({0, -10, 0}, {0, 10, 0}, 200, 1000);
    step(1100);
    // 100 of 200 ms have passed since the start at 1000, so the angle is halfway from -10 to 10.
    EXPECT_EQ(node->getRotation(), vector3df(0, 0, 0));
    EXPECT_FALSE(anim->hasFinished());
    EXPECT_EQ(calls, 0);
    step(1200);
    EXPECT_EQ(node->getRotation(), vector3df(0, 10, 0));
    EXPECT_TRUE(anim->hasFinished());
    // Matches no angle of the turn, so a late write by the animator at 1300 would show.
    node->setRotation({1, 2, 3});
    step(1300);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->getRotation(), vector3df(1, 2, 3)) << "a finished turn leaves the node alone";
    EXPECT_EQ(anim->getType(), irr::scene::ESNAT_ROTATION);
}

TEST_F(RotationAnimators, AnglesPastAFullTurnShowReduced)
{
    attach<CSceneNodeAnimatorRotationYEx>({0, 350, 0}, {0, 370, 0}, 200, 0);
    step(150);
    // 150 of 200 ms gives 350 + 0.75 * 20 = 365, which reads as 5.
    EXPECT_NEAR(node->getRotation().Y, 5.f, 1e-3f);
    step(250);
    EXPECT_EQ(node->getRotation(), vector3df(0, 370, 0)) << "the end rotation is set as given";
}

TEST_F(RotationAnimators, FullTurnMovesAlongTheStraightLine)
{
    attach<CSceneNodeAnimatorRotationEx>({0, 0, 10}, {30, 40, 10}, 100, 0);
    step(50);
    const vector3df r = node->getRotation();
    EXPECT_NEAR(r.X, 15.f, 1e-3f);
    EXPECT_NEAR(r.Y, 20.f, 1e-3f);
    EXPECT_NEAR(r.Z, 10.f, 1e-3f);
    step(100);
    EXPECT_EQ(node->getRotation(), vector3df(30, 40, 10));
    EXPECT_EQ(calls, 1);
}

TEST_F(RotationAnimators, ZeroDurationFinishesOnTheFirstFrame)
{
    auto* anim = attach<CSceneNodeAnimatorRotationEx>({0, 0, 0}, {0, 90, 0}, 0, 500);
    // Elapsed time and duration are both 0 here, so the end must be reached without a usable
    // fraction.
    step(500);
    EXPECT_TRUE(anim->hasFinished());
    EXPECT_EQ(node->getRotation(), vector3df(0, 90, 0));
    EXPECT_EQ(calls, 1);
}

TEST_F(RotationAnimators, EmptyCallbackFinishesSilently)
{
    node = smgr->addEmptySceneNode();
    auto* anim = new CSceneNodeAnimatorRotationYEx({0, 0, 0}, {0, 45, 0}, 10, false, 0, false, {});
    node->addAnimator(anim);
    step(20);
    EXPECT_TRUE(anim->hasFinished());
    EXPECT_EQ(node->getRotation(), vector3df(0, 45, 0));
    // Dropped last, so the test's own reference keeps anim valid for the checks above.
    anim->drop();
}

TEST_F(RotationAnimators, CallbackMayClearTheNodesAnimators)
{
    node = smgr->addEmptySceneNode();
    auto* anim = new CSceneNodeAnimatorRotationYEx({0, 0, 0}, {0, 45, 0}, 10, false, 0, false,
                                                   [this] { node->removeAnimators(); });
    node->addAnimator(anim);
    // The node now holds the last reference, so the callback can destroy the animator while it is
    // still running; anim must not be used after the step.
    anim->drop();
    step(20);
    EXPECT_TRUE(node->getAnimators().empty());
}

TEST_F(RotationAnimators, PausedTurnResumesWhereItStopped)
{
    auto* anim = attach<CSceneNodeAnimatorRotationYEx>({0, 0, 0}, {0, 100, 0}, 100, 0);
    step(40);
    anim->setEnabled(false, 40);
    step(500);
    EXPECT_NEAR(node->getRotation().Y, 40.f, 1e-3f);
    anim->setEnabled(true, 500);
    step(520);
    EXPECT_NEAR(node->getRotation().Y, 60.f, 1e-3f);
    // The pause from 40 to 500 moves the start from 0 to 460, so at 520 the turn has run 60 ms.
    EXPECT_EQ(anim->getStartTime(), 460u);
}

TEST_F(RotationAnimators, AttributesCarryTheDirection)
{
    auto* anim = attach<CSceneNodeAnimatorRotationEx>({0, 0, 0}, {0, 0, 50}, 100, 0);
    auto* attrs = device->getFileSystem()->createEmptyAttributes();
    anim->serializeAttributes(attrs, nullptr);
    // The 50 degree turn about Z is stored as a unit direction, without its size.
    EXPECT_EQ(attrs->getAttributeAsVector3d("Rotation"), vector3df(0, 0, 1));
    attrs->drop();
    EXPECT_EQ(anim->createClone(node, smgr), nullptr);
}

} // namespace
