// The cube-world rules of the player's collision callback, case by case, on a
// stand-in animator that answers a chosen result position.
#include "NullEngine.h"

#include "engine/camera/CollisionCb.h"

#include <optional>
#include <set>
#include <tuple>
#include <vector>

using namespace enginetest;
using irr::core::vector3df;

namespace {

// Answers a fixed collision result; records jumps.
class FakeAnimator : public irr::scene::ISceneNodeAnimatorCollisionResponse {
public:
    // Moves nothing, so once a test has placed the node, a changed position can come only from the
    // callback under test.
    void animateNode(irr::scene::ISceneNode*, irr::u32) override {}
    irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode*, irr::scene::ISceneManager*) override
    {
        return nullptr;
    }
    bool isFalling() const override { return false; }
    void setEllipsoidRadius(const vector3df&) override {}
    vector3df getEllipsoidRadius() const override { return {}; }
    void setGravity(const vector3df&) override {}
    vector3df getGravity() const override { return {}; }
    // Keeps the speed instead of acting on it. An empty list means no jump was asked for, and a
    // second entry would expose a repeated jump.
    void jump(irr::f32 speed) override { jumps.push_back(speed); }
    void setAnimateTarget(bool) override {}
    bool getAnimateTarget() const override { return true; }
    void setEllipsoidTranslation(const vector3df&) override {}
    vector3df getEllipsoidTranslation() const override { return {}; }
    void setWorld(irr::scene::ITriangleSelector*) override {}
    irr::scene::ITriangleSelector* getWorld() const override { return nullptr; }
    void setTargetNode(irr::scene::ISceneNode* n) override { node = n; }
    irr::scene::ISceneNode* getTargetNode() const override { return node; }
    bool collisionOccurred() const override { return true; }
    // Shares its vector with getCollisionResultPosition, so the contact point and the resolved
    // position cannot differ in these tests.
    const vector3df& getCollisionPoint() const override { return result; }
    const irr::core::triangle3df& getCollisionTriangle() const override { return triangle; }
    const vector3df& getCollisionResultPosition() const override { return result; }
    irr::scene::ISceneNode* getCollisionNode() const override { return nullptr; }
    void setCollisionCallback(irr::scene::ICollisionCallback*) override {}

    // A plain pointer with no reference taken, so the test has to keep the node alive for as long
    // as the callback may ask for it.
    irr::scene::ISceneNode* node = nullptr;
    vector3df result;
    irr::core::triangle3df triangle;
    std::vector<float> jumps;
};

using Cube = std::tuple<int, int, int>;

// One collision and its expected outcome. Positions are in world units and solid cubes in cube
// coordinates, 100 units to a cube: x 468 lies in cube 4, and {5, 1, 4} is the next one along +x
// at foot height.
struct Case {
    const char* what;
    vector3df desired; // N: where the walk put the eye
    vector3df result;  // P: where the collision would put it
    std::set<Cube> solid;
    // The expected return of onCollision. In Irrlicht, true means the callback has dealt with the
    // collision, so the animator does not move the node to its own result.
    bool answer;
    // Empty means the node must still stand at the desired position.
    std::optional<vector3df> movedTo; // where the callback itself put the node
    bool jumps;
};

class CollisionCallback : public NullEngine {};

// In the first case the drop is 275 - 271.5 = 3.5, under the limit of 4, so the height stays at
// 275 and the sideways push of (-2, 1) is stretched by 1.14, giving x 447.72 and z 451.14. The
// short blocked move has a squared length of 3 * 3 = 9, within 12, while the ledge cases have 8 *
// 8 = 64 and go on to the cube checks.
TEST_F(CollisionCallback, CubeWorldRules)
{
    // The eye at 275 stands in cube layer 2 (head), feet in layer 1, above in layer 3.
    const std::vector<Case> cases = {
        {"small forced drop keeps the eye height",
         {450, 275, 450},
         {448, 271.5f, 451},
         {},
         true,
         vector3df(450 + 1.14 * -2, 275, 450 + 1.14 * 1),
         false},
        {"a drop of exactly 4 moves", {450, 275, 450}, {450, 271, 450}, {}, false, std::nullopt, false},
        {"rising is never held", {450, 275, 450}, {450, 280, 450}, {}, false, std::nullopt, false},
        {"a short blocked move (d2 <= 12) is left alone",
         {450, 275, 450},
         {447, 275, 450},
         {{5, 1, 4}},
         false,
         std::nullopt,
         false},
        {"nothing blocked: no division, no refusal",
         {450, 275, 450},
         {450, 275, 450},
         {},
         false,
         std::nullopt,
         false},
        {"ledge ahead along +x: jump 22",
         {468, 275, 450},
         {460, 275, 450},
         {{5, 1, 4}},
         false,
         std::nullopt,
         true},
        {"ledge ahead along -z: jump", {450, 275, 532}, {450, 275, 540}, {{4, 1, 4}}, false, std::nullopt, true},
        {"wall two high: no jump",
         {468, 275, 450},
         {460, 275, 450},
         {{5, 1, 4}, {5, 2, 4}},
         false,
         std::nullopt,
         false},
        {"ledge with no room above: no jump",
         {468, 275, 450},
         {460, 275, 450},
         {{5, 1, 4}, {5, 3, 4}},
         false,
         std::nullopt,
         false},
        {"open ahead, closed behind at the feet: refuse the slide",
         {468, 275, 450},
         {460, 275, 450},
         {{4, 1, 4}},
         true,
         std::nullopt,
         false},
        {"open ahead, closed behind at the head: refuse",
         {468, 275, 450},
         {460, 275, 450},
         {{4, 2, 4}},
         true,
         std::nullopt,
         false},
        {"open ahead and behind: allow", {468, 275, 450}, {460, 275, 450}, {}, false, std::nullopt, false},
        // Diagonally the blocked part is long, so the column looked at is close ahead.
        {"diagonal block never refuses",
         {468, 275, 468},
         {460, 275, 460},
         {{3, 1, 4}, {4, 1, 3}, {3, 2, 4}},
         false,
         std::nullopt,
         false},
        {"diagonal block can jump", {468, 275, 468}, {460, 275, 460}, {{4, 1, 4}}, false, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* node = smgr->addEmptySceneNode();
        node->setPosition(c.desired);
        FakeAnimator anim;
        anim.node = node;
        anim.result = c.result;
        std::vector<std::pair<int, int>> falls;
        CollisionCb cb(
            block,
            [&](int x, int y, int z) {
                // True means passable, so a cube missing from the solid set counts as open space.
                return c.solid.count({x, y, z}) == 0;
            },
            [&](int fall, int rest) {
                falls.push_back({fall, rest});
            });
        cb.setPlayerAnimator(&anim);
        // Falls are measured from this height. The first case reports 300 - 271.5, cut to 28, and
        // the drop within this step, 275 - 271.5, cut to 3. Rising to 280 reports 20 and -5.
        cb.setFallOrigin({0, 300, 0});

        EXPECT_EQ(cb.onCollision(anim), c.answer);
        EXPECT_EQ(node->getPosition(), c.movedTo.value_or(c.desired));
        EXPECT_EQ(anim.jumps, c.jumps ? std::vector<float>{22.f} : std::vector<float>{});
        // Must stop the test on failure, because the next check reads falls[0]. It also demands a
        // fall report from cases that refuse the move or only slide sideways.
        ASSERT_EQ(falls.size(), 1u);
        EXPECT_EQ(falls[0],
                  std::make_pair(static_cast<int>(300 - c.result.Y), static_cast<int>(c.desired.Y - c.result.Y)));
        // The origin becomes the collision result even where the callback held the node at another
        // height, as in the first case.
        EXPECT_EQ(cb.fallOrigin(), c.result) << "the next fall is measured from here";
        node->remove();
    }
}

// Uses the same blocked move as the ledge cases, 8 units along x, which is long enough to reach
// the cube checks with no function there to answer them.
TEST_F(CollisionCallback, WorksWithoutCallbacks)
{
    auto* node = smgr->addEmptySceneNode();
    node->setPosition({468, 275, 450});
    FakeAnimator anim;
    anim.node = node;
    anim.result = {460, 275, 450};
    CollisionCb cb(block, nullptr, nullptr);
    cb.setPlayerAnimator(&anim);
    // Everything counts as passable: open ahead and behind, so no refusal, no jump.
    EXPECT_FALSE(cb.onCollision(anim));
    EXPECT_TRUE(anim.jumps.empty());
    EXPECT_FALSE(cb.checkPosition(false, {450, 279, 450}));
}

} // namespace
