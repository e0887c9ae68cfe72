// The sword and the bow through the fight module, and the arrow's path:
// what a swing or a shot hits, sends and plays, the rests after hits and
// shots, the draw and its aim, the landing point and other players' arrows.
#include "FightFixture.h"

#include "player/EmptyWeapon.h"
#include "player/MeleeWeapon.h"
#include "player/ParabolicAnimator.h"
#include "player/ThrownWeapon.h"

using namespace fighttest;

namespace {

constexpr int kSword = 5101, kBow = 5201, kArrow = 5301;

class Weapons : public Fight {
protected:
    void SetUp() override
    {
        Fight::SetUp();
        table("MeleeWeapon.jml", "MeleeWeapon",
              "<w><id>" + n(kSword) + "</id><delay>700</delay></w><w><id>5102</id><delay>900</delay></w>");
        table("ThrownWeapon.jml", "ThrownWeapon",
              "<b><id>" + n(kBow) +
                  "</id><delay>2000</delay><range>3000</range><maxoffset>0.3</maxoffset>"
                  "<minoffset>0.25</minoffset><secondoffset>0.05</secondoffset><radian>1</radian>"
                  "<ammo_num>1</ammo_num><ammo_type1>" +
                  n(kArrow) +
                  "</ammo_type1>"
                  "<ammo_meshPath1>media/obj/arrow/arrow.obj</ammo_meshPath1></b>"
                  "<b><id>5202</id><range>800</range><ammo_num>1</ammo_num><ammo_type1>5302</ammo_type1></b>");
        fight->Start();
        fight->bow()->randomSeed = [] { return 12345u; };
    }
    ThrownWeapon& bow() { return *fight->bow(); }
};

} // namespace

TEST_F(Weapons, TheSwordReportsItsHitsAndRestsForItsItemsDelay)
{
    Creature wolf(journal, 31), bird(journal, 32, 3);
    struct Case {
        std::string what;
        std::function<std::string()> name; // empty: nothing in reach
        bool outside;
        bool hit;
        std::vector<std::string> sent;
    } cases[] = {
        {"nothing in reach", nullptr, true, false, {}},
        {"creature", [&] { return wolf.nodeName(); }, true, true, {"creature 31 被打", "msg22 31", "sound 1"}},
        {"creature of another kind", [&] { return bird.nodeName(); }, true, true, {"sound 1"}},
        {"player outside the safe zone",
         [] { return std::string("type:player,id:8"); },
         true,
         true,
         {"msg20 8", "sound 1"}},
        {"player inside the safe zone", [] { return std::string("type:player,id:8"); }, false, true, {"sound 1"}},
        {"a wall", [] { return std::string("wall"); }, true, false, {"sound 1"}},
    };
    hold(6, kSword);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        irr::scene::ISceneNode* node = c.name ? box(c.name(), 0, 0, 300) : nullptr;
        outside = c.outside;
        journal.take();
        EXPECT_EQ(c.hit, press());
        std::vector<std::string> expected = {"cancelEatBar"};
        expected.insert(expected.end(), c.sent.begin(), c.sent.end());
        expected.insert(expected.end(), {"hand Wave", "state 4"});
        EXPECT_EQ(expected, journal.take());
        EXPECT_EQ(!c.hit, fight->sword()->ready());
        if (c.hit) {
            run(600);
            EXPECT_TRUE(press()) << "resting: taken, nothing done";
            EXPECT_EQ(std::vector<std::string>{"cancelEatBar"}, journal.take());
            run(200);
        }
        EXPECT_TRUE(fight->sword()->ready());
        if (node)
            node->remove();
    }
}

TEST_F(Weapons, WeaponItemsGoToTheBowThenTheSwordAndOthersFightBareHanded)
{
    Creature wolf(journal, 40);
    box(wolf.nodeName(), 0, 0, 300);
    // A weapon no table lists: neither the bow nor the sword takes it.
    hold(6, 5999);
    EXPECT_FALSE(press());
    EXPECT_EQ(std::vector<std::string>{"cancelEatBar"}, journal.take());
    EXPECT_FALSE(release());
    EXPECT_TRUE(journal.take().empty());
    // The second sword of the table.
    hold(6, 5102);
    EXPECT_TRUE(press());
    EXPECT_TRUE(journal.has("msg22 40"));
    EXPECT_FALSE(fight->sword()->ready());
    EXPECT_TRUE(fight->hand()->ready());
    // A cube in the hand punches.
    run(1000);
    journal.take();
    hold(1, 5);
    EXPECT_TRUE(press());
    EXPECT_FALSE(fight->hand()->ready());
}

TEST_F(Weapons, TheBowDrawsOnlyWithAnArrowInTheBag)
{
    hold(6, kBow);
    EXPECT_TRUE(press());
    EXPECT_FALSE(bow().isDrawing());
    EXPECT_EQ(1u, ui.tips.size() + fightUI.tips.size()) << "the tip that no arrow was found";
    EXPECT_FALSE(journal.has("state 5"));

    bag.items = {7000, kArrow};
    EXPECT_TRUE(press());
    EXPECT_TRUE(bow().isDrawing());
    EXPECT_TRUE(fightUI.isBowDrawing && fightUI.isBowDrawing());
    EXPECT_TRUE(journal.has("state 5"));
    EXPECT_EQ(kArrow, bow().currentConfig()->selectedAmmo);
}

TEST_F(Weapons, TheAimShrinksToItsSmallestSpreadAndSitsUpLeftOfTheFinger)
{
    bag.items = {kArrow};
    hold(6, kBow);
    mouse(14, 600, 400);
    ASSERT_TRUE(press());
    EXPECT_FLOAT_EQ(0.3f, bow().currentConfig()->currentOffset);
    bow().updateAim();
    bow().updateAim();
    EXPECT_FLOAT_EQ(0.25f, bow().currentConfig()->currentOffset) << "never below minoffset";
    ASSERT_FALSE(fightUI.aims.empty());
    const RecUI::Aim& a = fightUI.aims.back();
    // A 100 px square (400 x 0.25) centred 150 px left of and above the finger.
    EXPECT_TRUE(a.shown);
    EXPECT_EQ(400, a.r.x1);
    EXPECT_EQ(200, a.r.y1);
    EXPECT_EQ(500, a.r.x2);
    EXPECT_EQ(300, a.r.y2);
    EXPECT_EQ(450, a.cx);
    EXPECT_EQ(250, a.cy);
    EXPECT_EQ(600, a.fx);
    EXPECT_EQ(400, a.fy);

    EXPECT_FALSE(mouse(4, 600, 400));
    EXPECT_FALSE(fightUI.aims.back().shown) << "the release hides the aim";
    // The next draw starts from the widest spread again.
    run(2100);
    ASSERT_TRUE(press());
    EXPECT_FLOAT_EQ(0.3f, bow().currentConfig()->currentOffset);
}

TEST_F(Weapons, ReleasingShootsSendsTheShotAndRestsTheBow)
{
    bag.items = {kArrow};
    hold(6, kBow);
    mouse(14, 640, 360);
    ASSERT_TRUE(mouse(1)); // a tap: drawn and loosed at once
    journal.take();
    EXPECT_FALSE(mouse(4));
    EXPECT_EQ((std::vector<std::string>{"msg19 ammo " + n(kArrow), "sound 0", "hand Eat", "state 4"}),
              journal.take());
    ASSERT_EQ(1u, recNet.shots.size());
    const shootArrowInfo& s = recNet.shots[0];
    // The start sits beside the eye: 30 units at the view's yaw + 45 degrees, 10 below.
    EXPECT_EQ(21, s.start[0]);
    EXPECT_EQ(-10, s.start[1]);
    EXPECT_EQ(21, s.start[2]);
    EXPECT_GT(s.end[2], 2000) << "the landing point lies ahead";
    EXPECT_EQ(
        int(unsigned((posge(float(s.end[0]), float(s.end[1]), float(s.end[2])) - posge(21.2132f, -10, 21.2132f))
                         .getLength() /
                     5)),
        s.flightLength);
    EXPECT_EQ(1u, bow().flying().size());

    // Resting for the bow's delay: a draw is refused, then allowed.
    EXPECT_TRUE(mouse(1));
    EXPECT_FALSE(bow().isDrawing());
    EXPECT_TRUE(mouse(4)) << "a release without a draw is taken and does nothing";
    EXPECT_EQ(1u, recNet.shots.size());
    run(2100);
    EXPECT_TRUE(mouse(1));
    EXPECT_TRUE(bow().isDrawing());

    // Lifting the finger on the interface: no arrow, ready again at once.
    fightUI.touchOnUI = true;
    journal.take();
    EXPECT_FALSE(mouse(4));
    EXPECT_EQ((std::vector<std::string>{"hand Wave", "state 4"}), journal.take());
    EXPECT_TRUE(bow().ready());
    EXPECT_EQ(1u, recNet.shots.size());
}

TEST_F(Weapons, ShotNumbersAreTruncatedTowardZero)
{
    bag.items = {kArrow};
    hold(6, kBow);
    camera->setPosition(-22.1132f, 0.5f, 0);
    camera->setTarget(-22.1132f, 0.5f, 100);
    camera->setRotation(0, 0, 0);
    mouse(1);
    mouse(4);
    ASSERT_EQ(1u, recNet.shots.size());
    EXPECT_EQ(0, recNet.shots[0].start[0]) << "-0.9 goes out as 0";
    EXPECT_EQ(-9, recNet.shots[0].start[1]);
}

TEST_F(Weapons, AnArrowThatHitsACreatureEndsThereAndTheCreatureFlinchesWhenItLands)
{
    Creature wolf(journal, 50);
    box(wolf.nodeName(), 0, 0, 400);
    bag.items = {kArrow};
    hold(6, kBow);
    irr::ITimer* engineClock = engine->device()->getTimer();
    engineClock->stop(); // the engine's clock moves only when the test moves it
    mouse(14, 790, 510); // the aim centre 150 px up and left: the middle of the screen
    mouse(1);
    journal.take();
    mouse(4);
    EXPECT_TRUE(journal.has("msg22 50")) << "sent at the shot";
    EXPECT_FALSE(journal.has("creature 50 被打")) << "not before the arrow lands";
    ASSERT_EQ(1u, bow().flying().size());
    ParabolicAnimator* flight = bow().flying().front().animator;
    ASSERT_EQ(2u, flight->points().size()) << "the start and the collision point";
    EXPECT_NEAR(350.f, flight->points()[1].Z, 1.f);
    // The landing point sent is the aim point: the box's face ahead of the eye.
    EXPECT_NEAR(350, recNet.shots.at(0).end[2], 1);

    // The flight (one segment at 5 per second) takes 200 ms of the engine's clock;
    // the check that lands it runs every 100 ms of the timers'.
    engineClock->setTime(engineClock->getTime() + 199);
    smgr()->getRootSceneNode()->OnAnimate(engineClock->getTime());
    run(200);
    EXPECT_FALSE(journal.has("creature 50 被打"));
    engineClock->setTime(engineClock->getTime() + 1);
    smgr()->getRootSceneNode()->OnAnimate(engineClock->getTime());
    run(200);
    EXPECT_TRUE(journal.has("creature 50 被打"));
    EXPECT_TRUE(bow().flying().empty());
    engineClock->start();
}

TEST_F(Weapons, TheLandingPointLiesBesideTheLastPointByTheShotsDirection)
{
    struct Case {
        float dx, dy, dz;
        posge offset;
    } cases[] = {
        {1000, 1000, -1000, {-50, -50, 150}}, {0, -1000, -1000, {-50, 50, 150}},
        {1000, 1000, 1000, {-50, -50, 0}},    {1000, -1000, 0, {-50, 50, 0}},
        {-1000, 0, -1000, {150, -50, 0}},     {-1000, -1000, -1000, {150, 50, 0}},
        {-1000, 1000, 1000, {0, -50, -50}},   {-1000, -1000, 0, {0, 50, -50}},
    };
    const posge start(100, 5000, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + " " + std::to_string(c.dy) + " " + std::to_string(c.dz));
        const posge target = start + posge(c.dx, c.dy, c.dz);
        std::vector<posge> path = bow().buildPath(start, target, 1000);
        ASSERT_EQ(6u, path.size()) << "nothing hit: all five steps and the start";
        EXPECT_EQ(target, path.back()) << "without a drop factor the path is straight";
        EXPECT_EQ(target + c.offset, bow().landingPoint());
    }
    // Under 1000 units there is still one step.
    EXPECT_EQ(2u, bow().buildPath(start, start + posge(0, 0, 500), 100).size());
}

TEST_F(Weapons, ABlockingCubeEndsThePathAndSoundsNearTheEyeOnly)
{
    // A marker-less node with a blocking cube where the path meets it.
    box("wall", 0, 0, 550);
    oCube cube;
    cube.setFlag(oCube::Present | oCube::HasExtra, true);
    cube.setType(1);
    map.cubes[{0, 0, 5}] = cube;
    std::vector<posge> path = bow().buildPath(posge(0, 0, 0), posge(0, 0, 2000), 2000); // 10 steps of 200
    ASSERT_EQ(4u, path.size()) << "200, 400, then the wall at 500 ends it";
    EXPECT_NEAR(500.f, path.back().Z, 1.f);
    run(300);
    EXPECT_EQ(3, std::count(journal.lines.begin(), journal.lines.end(), "sound 3"));

    // The same cube as a type arrows pass: the path goes on.
    map.cubes[{0, 0, 5}].setType(18);
    EXPECT_EQ(11u, bow().buildPath(posge(0, 0, 0), posge(0, 0, 2000), 2000).size());

    // The impact sounds within 799 units of the eye on every axis.
    run(1000); // the sounds of that path
    for (float d : {799.f, 800.f}) {
        journal.take();
        bow().CollisionPlaySound(posge(d, -d, d));
        run(600);
        EXPECT_EQ(d < 800.f, journal.has("sound 3")) << d;
    }
}

TEST_F(Weapons, AZeroSpreadAimsAtTheAimCentreWithoutDrawing)
{
    bag.items = {kArrow};
    hold(6, kBow);
    mouse(14, 700, 500);
    ASSERT_TRUE(press());
    bow().currentConfig()->currentOffset = 0.f;
    bow().randomSeed = [] {
        ADD_FAILURE() << "nothing to draw";
        return 1u;
    };
    posge centre;
    engine->screenToWorld(550, 350, centre);
    EXPECT_EQ(centre, bow().computeAimPoint(posge(0, 0, 0)));

    // The same seed gives the same spread.
    bow().currentConfig()->currentOffset = 0.3f;
    bow().randomSeed = [] { return 99u; };
    const posge first = bow().computeAimPoint(posge(0, 0, 0));
    EXPECT_EQ(first, bow().computeAimPoint(posge(0, 0, 0)));
    EXPECT_NE(centre, first);
}

TEST_F(Weapons, OtherPlayersArrowsFlyTheirPathAndUnknownArrowsAreSkipped)
{
    I_WeaponBase* w = fight->selectWeapon(3);
    ASSERT_EQ(static_cast<I_WeaponBase*>(&bow()), w);
    w->showShot(9999, posge(0, 0, 0), posge(0, 0, 1000), posge());
    EXPECT_TRUE(bow().flying().empty()) << "no bow knows that arrow";

    journal.take();
    w->showShot(kArrow, posge(0, 1000, 0), posge(0, 1000, 1000), posge(10, 20, 0));
    ASSERT_EQ(1u, bow().flying().size());
    const auto& arrow = bow().flying().front();
    ASSERT_EQ(3u, arrow.animator->points().size()) << "a short shot still has two segments";
    EXPECT_EQ(posge(0, 990, 500), arrow.animator->points()[1]) << "sinks by radian x 10 x n squared";
    EXPECT_EQ(posge(0, 960, 1000), arrow.animator->points()[2]);
    ASSERT_NE(nullptr, arrow.node);
    EXPECT_EQ(posge(10, 20, 0), arrow.node->getRotation());
    EXPECT_TRUE(journal.take().empty()) << "no sound, no message";
}

TEST_F(Weapons, ALandedArrowLeavesTheSceneWithItsTrail)
{
    irr::scene::ISceneNode* root = smgr()->getRootSceneNode();
    irr::ITimer* engineClock = engine->device()->getTimer();
    engineClock->stop(); // the engine's clock moves only when the test moves it
    smgr()->drawAll();
    const std::size_t before = root->getChildren().size();
    fight->selectWeapon(3)->showShot(kArrow, posge(0, 1000, 0), posge(0, 1000, 1000), posge());
    ASSERT_EQ(1u, bow().flying().size());
    ASSERT_EQ(before + 1, root->getChildren().size());

    // Long past the end of its flight: it lands at the next check, then the next draw takes it away.
    engineClock->setTime(engineClock->getTime() + 10000);
    root->OnAnimate(engineClock->getTime());
    run(200);
    ASSERT_TRUE(bow().flying().empty());
    for (int frame = 0; frame < 3; ++frame) {
        engineClock->setTime(engineClock->getTime() + 100);
        smgr()->drawAll();
    }
    EXPECT_EQ(before, root->getChildren().size()) << "a landed arrow stays in the scene";
    engineClock->start();
}

TEST_F(Weapons, AnotherPlayersShotEndsWithinTheBowsReachAndOffTheWorldIsDropped)
{
    I_WeaponBase* w = fight->selectWeapon(3);
    // Points off the world: nothing flies (they once made millions of path points).
    const posge outside[] = {posge(-2.1e9f, 1000, 1000), posge(1000, 2.1e9f, 1000), posge(1000, 1000, 2.1e9f),
                             posge(1000, -1, 1000), posge(1600001, 1000, 1000)};
    for (const posge& p : outside) {
        w->showShot(kArrow, p, posge(1000, 1000, 1000), posge());
        w->showShot(kArrow, posge(1000, 1000, 1000), p, posge());
    }
    EXPECT_TRUE(bow().flying().empty());

    // Across the whole world: the path ends at the bow's range (3000) and a
    // landing's slack, in a few points.
    w->showShot(kArrow, posge(1000, 1000, 1000), posge(1000, 1000, 1599000), posge());
    ASSERT_EQ(1u, bow().flying().size());
    const std::vector<posge>& points = bow().flying().front().animator->points();
    ASSERT_EQ(4u, points.size());
    EXPECT_NEAR(4500.f, points.back().Z, 1.f);
    EXPECT_EQ(1000.f, points.back().X);
}

TEST_F(Weapons, TheArrowFliesFivePointsASecondAndDropsItsTrailAtTheEnd)
{
    irr::scene::ISceneNode* node = smgr()->addEmptySceneNode();
    smgr()->addEmptySceneNode(node); // the trail
    ParabolicAnimator a(1000, {{0, 0, 0}, {0, 0, 100}, {0, 0, 200}, {0, 0, 300}, {0, -100, 400}}, 5.f);
    a.animateNode(node, 1100);
    EXPECT_EQ(posge(0, 0, 50), node->getPosition());
    a.animateNode(node, 1799);
    EXPECT_FALSE(a.hasFinished());
    EXPECT_EQ(1u, node->getChildren().size());
    a.animateNode(node, 1800);
    EXPECT_TRUE(a.hasFinished()) << "four segments take 0.8 s";
    EXPECT_EQ(posge(0, -100, 400), node->getPosition());
    EXPECT_TRUE(node->getChildren().empty());
    node->remove();
}

TEST(ArrowRotation, PitchAndYawFollowTheFlight)
{
    struct Case {
        posge d;
        float pitch, yaw;
    } cases[] = {
        {{0, 0, 5}, 360, 0}, {{0, 0, -5}, 360, 180}, {{5, 0, 0}, 360, 89.98854f}, {{-5, 0, 0}, 360, 270.0115f},
        {{0, -5, 0}, 90, 0}, {{0, 5, 0}, 270, 0},    {{-5, 0, 5}, 360, 315},
    };
    for (const Case& c : cases) {
        const posge r = arrowRotation(c.d);
        EXPECT_NEAR(c.pitch, r.X, 0.01) << c.d.X << "," << c.d.Y << "," << c.d.Z;
        EXPECT_NEAR(c.yaw, r.Y, 0.01) << c.d.X << "," << c.d.Y << "," << c.d.Z;
        EXPECT_EQ(0.f, r.Z);
    }
}
