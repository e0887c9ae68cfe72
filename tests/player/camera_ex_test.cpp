// The camera controller's body: modes, jumps, flight, the per-tick push out of
// cubes, the map's border, footsteps and the special cubes underfoot, stepped
// 10 ms at a time over a floor of cubes.
#include "player/CameraRig.h"
#include "player/PlayerFixture.h"

#include "base/CubeTypes.h"

#include <algorithm>
#include <cmath>
#include <iterator>

using namespace cameratest;
using irr::core::vector3df;

namespace {

float moveSpeedOf(irr::scene::ICameraSceneNode* node)
{
    auto* fps = static_cast<irr::scene::ISceneNodeAnimatorCameraFPS*>(*node->getAnimators().begin());
    return fps->getMoveSpeed();
}

class CameraMoves : public CameraRig {
protected:
    // A started controller standing on a 10 x 10 floor of `floorKind`, in a
    // ready map; `special` changes the floor before the player arrives.
    void standOnFloor(int floorKind = 1, std::function<void()> special = {})
    {
        addFloor(0, 0, 9, 0, 9, floorKind);
        if (special)
            special();
        startController({450, 275, 450});
        firstLoadDone();
        block_.mapReady = true;
        run(300); // settle on the floor
    }
    // Moves the eye a unit to and fro between ticks, so every tick sees a
    // new position while the player stays over the same cube.
    void wander(int ms)
    {
        for (int t = 0; t < ms; t += 50) {
            const auto p = eye();
            place(p.X + (sign_ *= -1), p.Y, p.Z);
            run(50);
        }
    }
    float sign_ = 1;

    // A key through the window's own events, as the player presses it.
    void key(irr::EKEY_CODE code, bool down)
    {
        irr::SEvent e{};
        e.EventType = irr::EET_KEY_INPUT_EVENT;
        e.KeyInput.Key = code;
        e.KeyInput.PressedDown = down;
        device()->postEventFromUser(e);
    }
    // Runs the game with a drawn scene (the key bindings' poll) every 10 ms.
    void runDrawn(int ms)
    {
        for (int t = 0; t < ms; t += 10) {
            run(10);
            engine_->postUserEvent(1, 0);
        }
    }
};

TEST_F(CameraMoves, MadeThroughItsNameItStartsWalking)
{
    auto module = Plug::createPrivate(mod::CameraEx);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->getMoveMode(), MoveWalk);
}

TEST_F(CameraMoves, CameraWaitsHiddenForTheFirstLoad)
{
    addFloor(0, 0, 9, 0, 9);
    startController({450, 500, 450});
    EXPECT_FALSE(cam()->isVisible());
    run(500);
    EXPECT_EQ(eye().Y, 500.f) << "a hidden camera does not fall";
    EXPECT_TRUE(sound.steps.steps.empty());

    firstLoadDone();
    EXPECT_TRUE(cam()->isVisible());
    EXPECT_EQ(cam()->getFarValue(), 38000.f);
    EXPECT_EQ(cam()->getNearValue(), 10.f);
    ASSERT_NE(cam()->playerCollision(), nullptr);
    EXPECT_EQ(cam()->playerCollision()->getGravity(), vector3df(0, -100, 0));
    run(1000);
    // Walking mode falls onto the floor; the body may hover up to 4 units
    // over it, as it holds small drops.
    EXPECT_GE(eye().Y, 275.f);
    EXPECT_LT(eye().Y, 279.f);
}

TEST_F(CameraMoves, EachModeSetsItsGravityAndSpeed)
{
    standOnFloor();
    struct Case {
        int mode;
        float gravity, speed;
    } cases[] = {{MoveFly, 0, 0.8f},
                 {MoveRun, -100, 0.6f},
                 {MoveSwim, -0.3f, 0.2f},
                 {MoveClimb, 0, 0.4f},
                 {MoveWalk, -100, 0.4f}};
    for (const Case& c : cases) {
        camera->setMoveMode(c.mode);
        EXPECT_EQ(camera->getMoveMode(), c.mode);
        EXPECT_EQ(cam()->playerCollision()->getGravity(), vector3df(0, c.gravity, 0)) << c.mode;
        EXPECT_FLOAT_EQ(moveSpeedOf(engine_->cameraNode()), c.speed) << c.mode;
    }
    // A number outside the table is only kept.
    camera->setMoveMode(MoveFly);
    camera->setMoveMode(7);
    EXPECT_EQ(camera->getMoveMode(), 7);
    EXPECT_EQ(cam()->playerCollision()->getGravity(), vector3df(0, 0, 0));
    EXPECT_FLOAT_EQ(moveSpeedOf(engine_->cameraNode()), 0.8f);
}

TEST_F(CameraMoves, FootstepsOfTheGroundWhileWalkingNoneStandingStill)
{
    standOnFloor(2);
    sound.steps.steps.clear();
    run(500, {1, 0, 0});
    ASSERT_FALSE(sound.steps.steps.empty());
    for (int kind : sound.steps.steps)
        EXPECT_EQ(kind, 2);
    run(100); // the last move is taken in
    const size_t walked = sound.steps.steps.size();
    run(500);
    EXPECT_EQ(sound.steps.steps.size(), walked) << "standing still makes no sound";
}

// Kinds that report with message 33, and when they may report again.
struct Reporting {
    int kind;
    bool inFeet; // stood in, rather than stood on
    int quietMs; // no second report before this
    int againMs; // a second one by then
};

class ReportingCubes : public CameraMoves, public ::testing::WithParamInterface<Reporting> {};

TEST_P(ReportingCubes, ReportOnceThenAgainAfterTheirPause)
{
    const Reporting& c = GetParam();
    addFloor(0, 0, 9, 0, 9);
    if (c.inFeet)
        addCube(4, 1, 4, c.kind);
    else
        map.set(4, 0, 4, c.kind);
    startController({450, 275, 450});
    firstLoadDone();
    run(300);
    block_.mapReady = true;
    wander(c.quietMs);
    ASSERT_EQ(net.operated.size(), 1u);
    EXPECT_EQ(net.operated[0], (pos_t<int>{4, c.inFeet ? 1 : 0, 4}));
    wander(c.againMs - c.quietMs);
    EXPECT_EQ(net.operated.size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReportingCubes,
                         ::testing::Values(Reporting{3101, false, 29000, 30500},
                                           Reporting{3103, false, 29000, 30500},
                                           Reporting{3102, false, 9000, 10500}, Reporting{105, true, 400, 700}),
                         [](const ::testing::TestParamInfo<Reporting>& i) {
                             return "Kind" + std::to_string(i.param.kind);
                         });

TEST_F(CameraMoves, SteppingOnKind103BreaksIt)
{
    standOnFloor(1, [this] { map.set(4, 0, 4, 103); });
    wander(100);
    ASSERT_EQ(map.digs.size(), 1u);
    EXPECT_EQ(map.digs[0], (pos_t<int>{4, 0, 4}));
}

TEST_F(CameraMoves, SpecialCubesWaitForTheMap)
{
    standOnFloor(1, [this] { map.set(4, 0, 4, 3101); });
    block_.mapReady = false; // as after "backmainmap"
    wander(1000);
    EXPECT_TRUE(net.operated.empty());
    block_.mapReady = true;
    wander(100);
    EXPECT_EQ(net.operated.size(), 1u);
}

TEST_F(CameraMoves, PushedOutOfAWallThreeUnitsATick)
{
    standOnFloor();
    // A wall the collision body does not see (no triangles yet): only the
    // controller's own check can push the player out.
    map.set(3, 1, 4, 1);
    map.set(3, 2, 4, 1);
    place(410, eye().Y, 450); // 20 units into the wall on the -x side
    std::vector<float> xs;
    for (int i = 0; i < 10; ++i) {
        tick();
        xs.push_back(eye().X);
    }
    const std::vector<float> expected{413, 416, 419, 422, 425, 428, 431, 431, 431, 431};
    EXPECT_EQ(xs, expected);
}

// Walls around an eye standing on its own; the body reaches 30 to each side,
// 5 above the eye and 175 below it.
struct PushCase {
    const char* name;
    vector3df eye;
    std::vector<Cube> walls;
    vector3df move;
};

class PushOut : public CameraMoves, public ::testing::WithParamInterface<PushCase> {};

TEST_P(PushOut, FirstBlockedSideOnlyByThreeUnits)
{
    const PushCase& c = GetParam();
    startController(c.eye);
    for (const Cube& w : c.walls)
        map.set(std::get<0>(w), std::get<1>(w), std::get<2>(w), 1);
    EXPECT_EQ(camera->pushOutOfCubes(), c.move != vector3df());
    EXPECT_EQ(eye() - c.eye, c.move);
}

INSTANTIATE_TEST_SUITE_P(
    Sides, PushOut,
    ::testing::Values(PushCase{"MinusX", {420, 250, 450}, {{3, 2, 4}}, {3, 0, 0}},
                      PushCase{"PlusX", {480, 250, 450}, {{5, 1, 4}}, {-3, 0, 0}},
                      PushCase{"PlusZ", {450, 250, 480}, {{4, 2, 5}}, {0, 0, -3}},
                      PushCase{"MinusZ", {450, 250, 420}, {{4, 1, 3}}, {0, 0, 3}},
                      PushCase{"Above", {450, 296, 450}, {{4, 3, 4}}, {0, -3, 0}},
                      PushCase{"Below", {450, 250, 450}, {{4, 0, 4}}, {0, 3, 0}},
                      PushCase{"XBeforeZ", {420, 250, 480}, {{3, 1, 4}, {4, 1, 5}}, {3, 0, 0}},
                      PushCase{"SidesBeforeAbove", {450, 296, 480}, {{4, 3, 4}, {4, 1, 5}}, {0, 0, -3}},
                      PushCase{"OwnColumnFromMinusSide", {450, 250, 450}, {{4, 2, 4}}, {3, 0, 0}},
                      PushCase{"Free", {450, 250, 450}, {{4, 3, 4}, {6, 1, 4}}, {0, 0, 0}}),
    [](const ::testing::TestParamInfo<PushCase>& i) { return std::string(i.param.name); });

TEST_F(CameraMoves, CrossingTheBorderPullsBack110WithATip)
{
    addFloor(0, 28, 33, 3, 5);
    startController({3150, 275, 450});
    firstLoadDone();
    run(300);
    block_.mapReady = true;
    place(3205, eye().Y, 450); // a few units past maxX = 3200
    tick();                    // still judged by the last good place, which becomes this one
    tick();
    EXPECT_FLOAT_EQ(eye().X, 3095.f);
    ASSERT_EQ(ui.tips.size(), 1u);
    EXPECT_EQ(ui.tips[0], std::make_pair(std::wstring(L"地图边界无法通行！"), 1000));
    tick();
    EXPECT_EQ(ui.tips.size(), 1u) << "back inside";
}

TEST_F(CameraMoves, BeforeTheMapIsReadyTheBorderMovesOnlyTheLastGoodPlace)
{
    addFloor(0, 28, 33, 3, 5);
    startController({3150, 275, 450});
    firstLoadDone();
    run(300);
    place(3205, eye().Y, 450);
    tick();
    tick();
    EXPECT_FLOAT_EQ(eye().X, 3205.f);
    EXPECT_TRUE(ui.tips.empty());
}

TEST_F(CameraMoves, HeldAtTheLastGoodPlaceUntilTheChunkIsShown)
{
    standOnFloor();
    block_.mapReady = true;
    run(100);
    const vector3df good = eye();
    bool shown = false;
    map.shown = [&](pos_t<int>) { return shown; };
    place(good.X + 40, good.Y, good.Z);
    tick();
    EXPECT_EQ(eye(), good);
    shown = true;
    place(good.X + 40, good.Y, good.Z);
    tick();
    EXPECT_FLOAT_EQ(eye().X, good.X + 40);
}

TEST_F(CameraMoves, DeadPlayerIsNotCorrected)
{
    standOnFloor();
    map.set(3, 2, 4, 1);
    place(410, eye().Y, 450);
    ui.deadNow = true;
    tick();
    EXPECT_FLOAT_EQ(eye().X, 410.f);
}

TEST_F(CameraMoves, SwimStrokeRisesThreeHundredInSteps)
{
    addFloor(0, 0, 9, 0, 9);
    for (int y = 1; y < 12; ++y)
        map.set(4, y, 4, 8); // a deep column of water
    startController({450, 700, 450});
    camera->setMoveMode(MoveSwim);
    camera->jump();
    runTimers(50);
    EXPECT_EQ(eye().Y, 800.f) << "20 units every 10 ms";
    camera->jump(); // a stroke already running goes on unchanged
    runTimers(200);
    EXPECT_EQ(eye().Y, 1000.f);
    runTimers(200);
    EXPECT_EQ(eye().Y, 1000.f) << "one stroke only";

    // Leaving the water ends a stroke at its next step.
    camera->jump();
    runTimers(40);
    camera->setMoveMode(MoveFly);
    runTimers(200);
    EXPECT_EQ(eye().Y, 1100.f);
}

TEST_F(CameraMoves, SwimJumpAtTheSurfaceLifts)
{
    addFloor(0, 0, 9, 0, 9);
    map.set(4, 1, 4, 8); // water up to the chest, air at the body's layer
    startController({450, 350, 450});
    firstLoadDone();
    camera->setMoveMode(MoveSwim);
    run(50);
    const float y = eye().Y;
    camera->jump();
    EXPECT_FLOAT_EQ(eye().Y, y + 10);
    run(50);
    EXPECT_GT(eye().Y, y + 30) << "and the jump carries on";
}

// Space held on the keyboard: a jump on land, a rise through a lake. Each
// case on a rig of its own: the camera is made once a rig.
class SpaceHeld : public CameraMoves, public ::testing::WithParamInterface<int> {};

TEST_P(SpaceHeld, LiftsTheBody)
{
    struct Case {
        const char* where;
        int mode;
        int waterTop; // the layers 1 .. waterTop are water; 0: dry land
        float reach;  // the eye gets at least this high
    } const cases[] = {{"on land", MoveWalk, 0, 320.f}, {"in a lake six cubes deep", MoveSwim, 6, 700.f}};
    const Case& c = cases[GetParam()];
    SCOPED_TRACE(c.where);
    addFloor(0, 0, 9, 0, 9);
    for (int y = 1; y <= c.waterTop; ++y)
        for (int x = 0; x < 10; ++x)
            for (int z = 0; z < 10; ++z)
                map.set(x, y, z, 8);
    startController({450, 275, 450});
    keys.init();
    firstLoadDone();
    block_.mapReady = true;
    camera->setMoveMode(c.mode); // as the player's look at the water sets it
    runDrawn(300);
    ASSERT_LT(eye().Y, 290.f) << "standing on the floor";

    key(irr::KEY_SPACE, true);
    float top = eye().Y;
    for (int t = 0; t < 5000 && top < c.reach; t += 10) {
        runDrawn(10);
        top = std::max(top, eye().Y);
    }
    EXPECT_GE(top, c.reach);
    key(irr::KEY_SPACE, false);
}

INSTANTIATE_TEST_SUITE_P(OnLandAndInALake, SpaceHeld, ::testing::Values(0, 1));

// Swimming through the game's own look at the water: the local player's tick
// switches the body to swimming and runs the oxygen, the camera controller
// moves the body, and Space and Shift come through the key state as the
// window sends them; the frames come as the game loop makes them, at a pace
// each case chooses.
namespace {

class Swimming : public CameraRig, public ::testing::WithParamInterface<int> {
protected:
    // A lake over a floor, layers 1 to kTop of water; the player stands on
    // its bottom and has looked at the water.
    void SetUp() override
    {
        CameraRig::SetUp();
        addFloor(0, 0, 9, 0, 9);
        for (int y = 1; y <= kTop; ++y)
            for (int x = 0; x < 10; ++x)
                for (int z = 0; z < 10; ++z)
                    map.set(x, y, z, cubetype::Water);
        startController({450, 275, 450});
        publishCamera_ = std::make_unique<ScopedPublish>(svc::CameraEx, static_cast<I_CameraEx*>(camera.get()));
        keys.init();
        player_ = std::make_unique<playertest::OpenPlayer>();
        player_->start();
        firstLoadDone();
        block_.mapReady = true;
        play(1000);
    }
    void TearDown() override
    {
        player_.reset();
        publishCamera_.reset();
        CameraRig::TearDown();
    }

    void key(irr::EKEY_CODE code, bool down)
    {
        irr::SEvent e{};
        e.EventType = irr::EET_KEY_INPUT_EVENT;
        e.KeyInput.Key = code;
        e.KeyInput.PressedDown = down;
        device()->postEventFromUser(e);
    }
    // The game loop for ms, one frame every GetParam() ms: the tick (user
    // event 2) when 50 ms have passed, the timers, the scene's animation, the
    // drawn frame's key poll (user event 1).
    void play(int ms)
    {
        const irr::u32 frame = irr::u32(GetParam());
        for (irr::u32 end = now + irr::u32(ms); now < end;) {
            if (inWater())
                waterMs_ += int(frame);
            now += frame;
            clock.advanceMs(frame);
            if (holdEye_)
                holdEye_(now);
            if (now - lastTick_ >= 50) {
                engine_->postUserEvent(2, int(now - lastTick_));
                lastTick_ = now;
            }
            timers.update();
            device()->getTimer()->setTime(now);
            scene()->getRootSceneNode()->OnAnimate(now);
            engine_->postUserEvent(1, 0);
            lowest_ = std::min(lowest_, eye().Y);
            highest_ = std::max(highest_, eye().Y);
        }
    }
    int eyeCube() { return map.typeAt(int(eye().X) / 100, int(eye().Y) / 100, int(eye().Z) / 100); }
    // In the water as the game looks at it: the eye's cube or the one below.
    bool inWater()
    {
        const int x = int(eye().X) / 100, y = int(eye().Y) / 100, z = int(eye().Z) / 100;
        return map.typeAt(x, y, z) == cubetype::Water || map.typeAt(x, y - 1, z) == cubetype::Water;
    }
    // The highest the eye gets while Space is held for ms (the key let go after).
    float topWithSpaceHeld(int ms)
    {
        key(irr::KEY_SPACE, true);
        highest_ = -1e9f;
        play(ms);
        key(irr::KEY_SPACE, false);
        return highest_;
    }

    // Where the eye is put at each frame, before the game looks at it; none: the body moves itself.
    std::function<void(irr::u32 now)> holdEye_;
    static constexpr int kTop = 4; // the water's surface lies at 500
    irr::u32 lastTick_ = now;
    float lowest_ = 1e9f, highest_ = -1e9f;
    int waterMs_ = 0; // time spent in the water, as the frames went by
    playertest::ScopedModule script_{"LuaApi", &playertest::createFakeLuaApi, &playertest::freeFakeLuaApi};
    ScopedPublish noScript_{svc::LuaApi, nullptr};
    ScopedPublish noKnapsack_{svc::Knapsack, nullptr};
    std::unique_ptr<ScopedPublish> publishCamera_;
    std::unique_ptr<playertest::OpenPlayer> player_;
};

} // namespace

// Space held from the bottom of a lake: the swimmer comes up and stays at the
// surface with the eye out of the water, so the air comes back; let go (and
// dived with Shift), it stays under and the air runs out.
TEST_P(Swimming, SpaceHeldAtTheSurfaceBreathesUnderWaterTheAirRunsOut)
{
    ASSERT_EQ(MoveSwim, camera->getMoveMode()) << "the look at the water set swimming";
    ASSERT_EQ(cubetype::Water, eyeCube());
    key(irr::KEY_SPACE, true);
    play(10000);
    EXPECT_GT(highest_, 500.f) << "up to the surface";
    const int hits = ui.drowningHits;
    lowest_ = 1e9f;
    play(20000);
    EXPECT_EQ(10, ui.oxygen) << "the air came back at the surface";
    EXPECT_EQ(hits, ui.drowningHits) << "no drowning at the surface";
    EXPECT_GT(lowest_, 400.f) << "never back down at the bottom";

    key(irr::KEY_SPACE, false);
    key(irr::KEY_LSHIFT, true);
    play(1000);
    key(irr::KEY_LSHIFT, false);
    play(30000);
    EXPECT_EQ(cubetype::Water, eyeCube()) << "dived, it stays under";
    EXPECT_EQ(0, ui.oxygen);
    EXPECT_GT(ui.drowningHits, hits) << "and drowns";
}

// A swimmer bobbing at the surface, its head out of the water for 600 ms and
// under for 300 ms, again and again: the air it lost under water comes back,
// as the oxygen keeps its pace across the entries into the water (started
// anew at each, its first step of a second would never come).
TEST_P(Swimming, BobbingAtTheSurfaceTheAirComesBack)
{
    play(25000); // at the bottom until the air is gone
    ASSERT_EQ(0, ui.oxygen);
    const irr::u32 start = now;
    holdEye_ = [&](irr::u32 t) {
        const bool out = (t - start) % 900 < 600;
        place(450, out ? 650.f : 450.f, 450); // eye and feet's cubes clear of the water, or the eye's in it
        cam()->stopFall();
    };
    int entries = 0; // into swimming, as the game's look at the water switches it
    int mode = camera->getMoveMode();
    for (int t = 0; t < 27000; t += 150) {
        play(150);
        entries += mode != MoveSwim && camera->getMoveMode() == MoveSwim ? 1 : 0;
        mode = camera->getMoveMode();
    }
    holdEye_ = nullptr;
    ASSERT_GE(entries, 25) << "in and out of the water every 900 ms";
    EXPECT_GE(ui.oxygen, 5) << "the air came back over " << entries << " entries into the water";
}

// Space held at the surface: the swimmer hops out and falls back in, again
// and again, several times a second. It drinks all the same, 3 for each second
// it spends in the water, counted over the hops.
TEST_P(Swimming, SpaceHeldAtTheSurfaceDrinks)
{
    key(irr::KEY_SPACE, true);
    play(10000);
    ASSERT_GT(highest_, 500.f) << "up to the surface";
    const int drinks = ui.drinks;
    waterMs_ = 0;
    play(20000);
    ASSERT_GT(waterMs_, 3000) << "in the water for a good part of the time";
    ASSERT_LT(waterMs_, 20000) << "and out of it for some";
    const int seconds = waterMs_ / 1000;
    EXPECT_GE(ui.drinks - drinks, seconds * 4 / 5 - 1) << waterMs_ << " ms in the water";
    EXPECT_LE(ui.drinks - drinks, seconds + 1) << waterMs_ << " ms in the water";
}

// Space held at the surface hops the swimmer out with its head a cube over
// the water, no higher than a jump from the ground at the same pace: the hop
// is one jump, not a jump kept at full speed under the water's faint pull
// until the water check lets go, nor one with more jumps started in the air.
TEST_P(Swimming, SpaceHeldAtTheSurfaceHopsNoHigherThanAJump)
{
    key(irr::KEY_SPACE, true);
    play(10000); // up from the bottom
    const float surface = (kTop + 1) * 100;
    const float top = topWithSpaceHeld(20000);

    // The same jump from a pillar of stone beside the lake, up to its surface.
    for (int y = 1; y <= kTop; ++y)
        addCube(8, y, 8);
    place(850, kTop * 100 + 500, 850); // over the pillar, clear of its sides on the way
    play(2000);
    ASSERT_EQ(MoveWalk, camera->getMoveMode());
    const float standing = eye().Y;
    ASSERT_NEAR(standing, surface + 175, 10.f) << "on the pillar";
    const float jump = topWithSpaceHeld(3000) - standing;
    ASSERT_GT(jump, 0.f) << "Space jumps on land";

    EXPECT_GT(top, surface + 100) << "the head out of the water";
    // The lift at the hop and a stroke's last step up come on top.
    EXPECT_LE(top, surface + 100 + jump + 50) << "a jump of " << jump << " over a head out of the water";
}

INSTANTIATE_TEST_SUITE_P(FramesOf, Swimming, ::testing::Values(16, 50, 150));

TEST_F(CameraMoves, FlyUpAndDownByMode)
{
    struct Case {
        int mode;
        float up, down;
    } cases[] = {{MoveWalk, 0, 0}, {MoveFly, 10, -10}, {MoveRun, 0, 0}, {MoveSwim, 0, -10}, {MoveClimb, 0, -5}};
    addFloor(0, 0, 9, 0, 9);
    startController({450, 800, 450});
    for (const Case& c : cases) {
        camera->setMoveMode(c.mode);
        const float y = eye().Y;
        camera->flyUp();
        EXPECT_FLOAT_EQ(eye().Y, y + c.up) << c.mode;
        camera->flyDown();
        EXPECT_FLOAT_EQ(eye().Y, y + c.up + c.down) << c.mode;
    }
    // Dead or typing: no flying up; climbing down still works for the dead.
    camera->setMoveMode(MoveFly);
    float y = eye().Y;
    block_.textInputActive = true;
    camera->flyUp();
    block_.textInputActive = false;
    ui.deadNow = true;
    camera->flyUp();
    EXPECT_EQ(eye().Y, y);
    camera->setMoveMode(MoveClimb);
    camera->flyDown();
    EXPECT_EQ(eye().Y, y - 5);
}

TEST_F(CameraMoves, JumpWhileWalking)
{
    standOnFloor();
    const float ground = eye().Y;
    camera->jump();
    run(100);
    EXPECT_GT(eye().Y, ground + 20);
    run(2000);
    EXPECT_NEAR(eye().Y, ground, 1.f);

    ui.deadNow = true;
    camera->jump();
    run(100);
    EXPECT_NEAR(eye().Y, ground, 1.f) << "the dead do not jump";
}

// What the body can stand on: a unit cube, or a kind solid in its own mesh's
// shape (the meshes as the cube kinds shape them), standing at whatever
// height the mesh ends. Nothing lies under the cube, so only the cube itself
// holds the body up.
struct Footing {
    const char* what;
    int kind;
    vector3df lo, hi; // the mesh in the cube's own units; none for a unit cube
    int kindAbove;    // a second cube of the same shape on it (a door's upper half)
};
const Footing kFootings[] = {
    {"stone", 1, {}, {}, 0},
    {"a chest", 37, {0, 0, 0}, {100, 100, 100}, 0},
    {"a cactus", 81, {6.5f, 0, 6.5f}, {93.5f, 100, 93.5f}, 0},
    {"a closed door", cubetype::DoorLower, {0, 0, 40}, {100, 100, 60}, cubetype::DoorUpper},
    {"an open door", cubetype::OpenDoorLower, {0, 0, 80}, {100, 100, 100}, cubetype::OpenDoorUpper},
    {"a bed", 1004, {0, 22, 0}, {100, 55, 100}, 0},
    {"a fence post", cubetype::FencePost, {40, 0, 40}, {60, 100, 60}, 0},
    {"a sign", cubetype::Sign, {10, 20, 90}, {90, 80, 100}, 0},
    {"a carpet", 1009, {0, 0, 0}, {100, 10, 100}, 0},
    {"an anvil", cubetype::Anvil, {0, 0, 0}, {100, 100, 100}, 0},
    {"a brewing stand", cubetype::BrewingStand, {0, 0, 0}, {100, 100, 100}, 0},
    {"a snow layer", 1018, {0, 0, 0}, {100, 10, 100}, 0},
    {"a pressure plate", 1019, {0, 0, 0}, {100, 10, 100}, 0},
};

// Space on the keyboard or the HUD's jump button (the controller's jump).
enum class JumpBy { Space, Button };

class Jumps : public CameraMoves, public ::testing::WithParamInterface<std::tuple<int, JumpBy>> {
protected:
    void press()
    {
        if (by() == JumpBy::Space)
            key(irr::KEY_SPACE, true);
        else
            camera->jump();
    }
    void release()
    {
        if (by() == JumpBy::Space)
            key(irr::KEY_SPACE, false);
    }
    JumpBy by() const { return std::get<1>(GetParam()); }
    // The highest the eye gets in ms of drawn frames.
    float highestIn(int ms)
    {
        float top = eye().Y;
        for (int t = 0; t < ms; t += 10) {
            runDrawn(10);
            top = std::max(top, eye().Y);
        }
        return top;
    }
    void startOn(irr::core::vector3df at)
    {
        startController(at);
        keys.init();
        firstLoadDone();
        block_.mapReady = true;
        runDrawn(1500); // down onto what stands there
    }
};

TEST_P(Jumps, FromEveryFooting)
{
    const Footing& f = kFootings[std::get<0>(GetParam())];
    SCOPED_TRACE(f.what);
    const bool unitCube = f.hi == vector3df();
    float top = 200; // where the feet stand
    if (unitCube) {
        addCube(1, 1, 1, f.kind);
    } else {
        addShapedCube(1, 1, 1, f.kind, f.lo, f.hi);
        top = 100 + f.hi.Y;
        if (f.kindAbove) {
            addShapedCube(1, 2, 1, f.kindAbove, f.lo, f.hi);
            top += 100;
        }
    }
    // Over the middle of the mesh's top, however narrow.
    const vector3df middle = unitCube ? vector3df(50, 0, 50) : (f.lo + f.hi) * 0.5f;
    startOn({100 + middle.X, top + 400, 100 + middle.Z});
    const float ground = eye().Y;
    ASSERT_NEAR(ground, top + 175, 5.f) << "standing on it";

    press();
    const float highest = highestIn(400);
    release();
    EXPECT_GT(highest, ground + 40) << "a jump";
    runDrawn(1500);
    EXPECT_NEAR(eye().Y, ground, 5.f) << "and back on it";
}

INSTANTIATE_TEST_SUITE_P(SpaceAndButton, Jumps,
                         ::testing::Combine(::testing::Range(0, int(std::size(kFootings))),
                                            ::testing::Values(JumpBy::Space, JumpBy::Button)));

// No jump starts in the air: not at the top of a jump (a second jump there
// would carry the body higher than one jump does), nor while it falls.
class NoJumpInTheAir : public Jumps {};

TEST_P(NoJumpInTheAir, AtTheTopOfAJumpNorFalling)
{
    addFloor(0, 0, 9, 0, 9);
    startOn({450, 600, 450});
    const float ground = eye().Y;
    ASSERT_NEAR(ground, 275, 5.f);
    // One jump, by the button, for its height.
    camera->jump();
    const float oneJump = highestIn(1500);
    ASSERT_GT(oneJump, ground + 40);
    ASSERT_NEAR(eye().Y, ground, 5.f);

    // Again, and a short press where it stops rising (let go before it
    // lands, where a jump would be right).
    camera->jump();
    float last = eye().Y;
    for (int t = 0; t < 1000; t += 10) {
        runDrawn(10);
        if (eye().Y <= last)
            break;
        last = eye().Y;
    }
    ASSERT_GT(last, ground + 40) << "at the top";
    press();
    float top = std::max(last, highestIn(50));
    release();
    top = std::max(top, highestIn(1000));
    EXPECT_LE(top, oneJump + 1) << "no second jump at the top of the first";
    ASSERT_NEAR(eye().Y, ground, 5.f);

    // Falling from high over the floor: a press on the way down lifts nothing.
    place(450, 1500, 450);
    runDrawn(200);
    ASSERT_LT(eye().Y, 1490.f) << "falling";
    press();
    float prev = eye().Y;
    for (int t = 0; t < 300; t += 10) {
        runDrawn(10);
        EXPECT_LE(eye().Y, prev) << t << " ms after the press";
        prev = eye().Y;
    }
    release();
}

INSTANTIATE_TEST_SUITE_P(SpaceAndButton, NoJumpInTheAir,
                         ::testing::Combine(::testing::Values(0),
                                            ::testing::Values(JumpBy::Space, JumpBy::Button)));

TEST_F(CameraMoves, FlyingTickDropsTheStoredMoveDirection)
{
    standOnFloor();
    vector3df dir;
    cam()->setMoveDir(1, 2, 3); // as the ladder and water checks keep it
    tick();
    EXPECT_TRUE(cam()->moveDir(dir)) << "kept while walking";
    camera->setMoveMode(MoveFly);
    tick();
    EXPECT_FALSE(cam()->moveDir(dir));
}

TEST_F(CameraMoves, ToggleFlyAnswersTheHookOrNothing)
{
    startController();
    EXPECT_EQ(camera->toggleFly(), 0) << "no hook yet: nothing to call";
    int calls = 0;
    camera->onToggleFly = [&] { return ++calls + 40; };
    EXPECT_EQ(camera->toggleFly(), 41);
    EXPECT_EQ(calls, 1);
}

} // namespace
