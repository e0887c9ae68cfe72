// The camera controller's text commands and its moves to another map or
// place: who may use which command, goto and its wait for the map, the
// server's leap from clearing to the drop onto the ground, and the movement
// test walk.
#include "player/CameraRig.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace cameratest;
using irr::core::vector3df;

namespace {

class CameraCommands : public CameraRig {
protected:
    // The controller over a floor at layer 0 with a pillar up to layer 7 at (3, 4).
    void startOnGround(bool developer)
    {
        config.conf.develop = developer;
        addFloor(0, 0, 9, 0, 9);
        for (int y = 1; y <= 7; ++y)
            map.set(3, y, 4, 1);
        startController({450, 275, 450});
        firstLoadDone();
        run(300);
    }
    // startOnGround with a second pillar up to layer 4 at (6, 6), then
    // brought into `state` with the ground of its move not there yet: Held
    // at (2050, 900, 2050) over a chunk not shown, MovingTo on goto's way to
    // the cube (8, 5, 8), Leaping to (150, 0, 150) with the old map cleared,
    // Arriving there once the leap's load is done.
    void startIn(CameraEx::Move state)
    {
        startOnGround(true);
        for (int y = 1; y <= 4; ++y)
            addCube(6, y, 6);
        block_.mapReady = true;
        map.areaReady = [](int, int) { return false; };
        map.shown = [](pos_t<int> cube) { return cube.x < 16; };
        switch (state) {
        case CameraEx::Move::Walking:
            break;
        case CameraEx::Move::Held:
            camera->placeAt({2050, 900, 2050});
            break;
        case CameraEx::Move::MovingTo:
            command(L"goto,8|5|8");
            break;
        case CameraEx::Move::Leaping:
        case CameraEx::Move::Arriving:
            block_.mapReady = false; // the world clears it for a leap
            camera->LeapNewMap({150, 0, 150});
            if (state == CameraEx::Move::Arriving)
                camera->onLeapMapDone();
            break;
        }
        ASSERT_EQ(camera->move(), state);
        camera->onLeapDone = [this] { ++leapsDone; };
    }
    int leapsDone = 0;
};

const char* moveName(CameraEx::Move m)
{
    static const char* const names[] = {"Walking", "Held", "MovingTo", "Leaping", "Arriving"};
    return names[static_cast<int>(m)];
}

const auto kEveryMove = ::testing::Values(CameraEx::Move::Walking, CameraEx::Move::Held, CameraEx::Move::MovingTo,
                                          CameraEx::Move::Leaping, CameraEx::Move::Arriving);

TEST(GotoText, ParsesThreeIntegersSeparatedByBars)
{
    struct Case {
        const wchar_t* text;
        bool ok;
        int x, y, z;
    } cases[] = {
        {L"3|5|4", true, 3, 5, 4},
        {L" 3 | 5 |  4 ", true, 3, 5, 4},
        {L"-12|0|+7", true, -12, 0, 7},
        {L"21474835|1|-21474835", true, 21474835, 1, -21474835},
        {L"21474836|1|1", false, 0, 0, 0}, // its world position would not fit
        {L"", false, 0, 0, 0},
        {L"goto", false, 0, 0, 0},
        {L"1|2", false, 0, 0, 0},
        {L"1||3", false, 0, 0, 0},
        {L"1|2|3|4", false, 0, 0, 0},
        {L"1.5|2|3", false, 0, 0, 0},
        {L"a|2|3", false, 0, 0, 0},
        {L"1|2|3x", false, 0, 0, 0},
        {L"-|2|3", false, 0, 0, 0},
        {L"99999999999999999999|2|3", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int x = -99, y = -99, z = -99;
        EXPECT_EQ(parseGotoText(c.text, x, y, z), c.ok) << std::wstring(c.text).size();
        if (c.ok)
            EXPECT_EQ(std::vector<int>({x, y, z}), std::vector<int>({c.x, c.y, c.z}));
        else
            EXPECT_EQ(std::vector<int>({x, y, z}), std::vector<int>({-99, -99, -99})) << "nothing written";
    }
    int x, y, z;
    EXPECT_FALSE(parseGotoText(nullptr, x, y, z));
}

TEST_F(CameraCommands, DeveloperCommandsOnlyWhereTheSettingAllowsThem)
{
    startOnGround(false);
    const vector3df at = eye();
    command(L"穿墙");
    EXPECT_TRUE(bodyAttached()) << "still solid";
    command(L"imovetest");
    run(200);
    EXPECT_TRUE(map.leaps.empty());
    EXPECT_TRUE(startUI.calls.empty());
    EXPECT_NEAR(eye().X, at.X, 0.01f);
    EXPECT_NEAR(eye().Y, at.Y, 1.f);

    // What players may use stays.
    command(L"重生");
    command(L"newcopy");
    command(L"tip");
    ASSERT_EQ(net.commands.size(), 1u);
    EXPECT_EQ(net.commands[0], std::make_pair(std::wstring(L"重生"), std::wstring(L"(none)")));
    ASSERT_EQ(net.sceneMessages.size(), 1u);
    EXPECT_EQ(net.sceneMessages[0].first, 26);
    ASSERT_EQ(ui.tips.size(), 1u);
    EXPECT_EQ(ui.tips[0], std::make_pair(std::wstring(L"tip"), 3000));

    // The game's own moves (the options' return to the start point, a revive
    // elsewhere) go through goto; players cannot type commands at all.
    command(L"goto,3|5|4");
    run(200);
    EXPECT_FALSE(map.leaps.empty());
}

TEST_F(CameraCommands, NoClipUntilGotoBuildsTheBodyAgain)
{
    startOnGround(true);
    command(L"穿墙");
    EXPECT_FALSE(bodyAttached());
    // Placed by the server meanwhile, over ground not shown and over ground
    // shown: neither a hold nor a fresh body puts it back.
    block_.mapReady = true;
    map.shown = [](pos_t<int> cube) { return cube.x < 16; };
    camera->placeAt({2050, 900, 2050});
    EXPECT_FALSE(camera->holding());
    EXPECT_FALSE(startUI.groundWait);
    camera->placeAt({650, 900, 650});
    run(500);
    EXPECT_FALSE(bodyAttached());
    EXPECT_EQ(eye(), vector3df(650, 900, 650)) << "no body, no fall";
    command(L"goto,1|2|1");
    EXPECT_TRUE(bodyAttached());
}

TEST_F(CameraCommands, LeavingRequestsSendEightyZeroBytes)
{
    startOnGround(false);
    struct Case {
        const wchar_t* command;
        int message;
        bool clearsMapReady;
    } cases[] = {{L"newcopy", 26, false}, {L"gotocopy", 27, true}, {L"backmainmap", 27, true}};
    for (const Case& c : cases) {
        block_.mapReady = true;
        net.sceneMessages.clear();
        command(c.command);
        ASSERT_EQ(net.sceneMessages.size(), 1u);
        EXPECT_EQ(net.sceneMessages[0].first, c.message);
        EXPECT_EQ(net.sceneMessages[0].second, std::vector<unsigned char>(80, 0));
        EXPECT_EQ(block_.mapReady, !c.clearsMapReady);
    }
}

TEST_F(CameraCommands, GotoStandsOnTheHighestCubeOfTheColumn)
{
    startOnGround(true);
    int queries = 0;
    map.areaReady = [&](int x, int z) {
        EXPECT_EQ(x, 300);
        EXPECT_EQ(z, 400);
        return ++queries == 3;
    };
    int frameEvents = 0;
    block_.eventReceiver->regUserEvent([&](int id, int) {
        frameEvents += id == 9;
        return false;
    });
    command(L"goto, 3 | 50 | 4");
    ASSERT_EQ(map.leaps.size(), 1u);
    EXPECT_EQ(map.leaps[0], (pos_t<int>{300, 0, 400}));
    // The command returns at once: the game's own frames finish the move.
    EXPECT_EQ(frameEvents, 0);
    EXPECT_EQ(taskRuns, 0);
    EXPECT_TRUE(camera->arriving());
    EXPECT_EQ(eye(), vector3df(350, 5000, 450)) << "in the air over the target, flying";
    EXPECT_EQ(camera->getMoveMode(), MoveFly);
    EXPECT_FALSE(bodyAttached());
    run(500);
    EXPECT_EQ(eye(), vector3df(350, 5000, 450)) << "no tick moves a player whose move waits";

    frames(2);
    EXPECT_EQ(queries, 3);
    EXPECT_FALSE(camera->arriving());
    EXPECT_EQ(eye(), vector3df(350, 1300, 450)) << "on the pillar, whatever y was asked";
    EXPECT_EQ(startUI.calls, std::vector<std::string>({"welcome on", "welcome off"}));
    EXPECT_EQ(camera->getMoveMode(), MoveWalk);
    ASSERT_TRUE(bodyAttached());
    EXPECT_EQ(cam()->playerCollision()->getGravity(), vector3df(0, -100, 0));
    EXPECT_FALSE(block_.mapReady) << "goto leaves the map flag alone";
    frames(5);
    EXPECT_EQ(queries, 3) << "nothing waits any more";

    // The map layer's completion of goto's own load is ignored once.
    map.areaReady = [](int, int) { return true; };
    camera->onLeapMapDone();
    EXPECT_TRUE(net.properties.empty());
    EXPECT_EQ(ui.hudShown, 0);
    camera->onLeapMapDone();
    EXPECT_EQ(ui.hudShown, 1);
    EXPECT_TRUE(block_.mapReady);
}

TEST_F(CameraCommands, GotoWaitGivesUpAfterItsLimit)
{
    addCube(8, 2, 8);
    startController();
    firstLoadDone();
    map.areaReady = [](int, int) { return false; };
    command(L"goto,8|20|8"); // an unloaded column: no cube to stand on
    frames(CameraEx::kMaxWaitPasses - 2);
    EXPECT_TRUE(camera->arriving());
    frames(1);
    EXPECT_EQ(map.areaQueries, CameraEx::kMaxWaitPasses);
    EXPECT_FALSE(camera->arriving());
    // The column (8, 8) holds a cube only below layer 3: the height stays.
    EXPECT_EQ(eye(), vector3df(850, 2000, 850));
    EXPECT_EQ(startUI.calls.back(), "welcome off");
    frames(3);
    EXPECT_EQ(map.areaQueries, CameraEx::kMaxWaitPasses);
}

TEST_F(CameraCommands, ControllerFreedWhileAMoveWaitsIsNotTouchedAgain)
{
    startOnGround(true);
    map.areaReady = [](int, int) { return false; };
    command(L"goto,3|5|4");
    camera.reset();
    frames(3);
    run(200);
    EXPECT_EQ(map.areaQueries, 1);
    EXPECT_EQ(startUI.calls, std::vector<std::string>({"welcome on"}));
}

TEST_F(CameraCommands, ALaterGotoTakesThePlaceOfOneThatWaits)
{
    startOnGround(true);
    map.set(6, 9, 6, 1);
    map.areaReady = [&](int x, int z) { return x == 600 && z == 600; };
    command(L"goto,3|5|4");
    frames(2);
    // Typed, or sent by the server's revivals, while the first one waits.
    for (int i = 0; i < 100; ++i)
        command(L"goto,5|5|5");
    command(L"goto,6|1|6");
    EXPECT_FALSE(camera->arriving()) << "its area is there: the later goto ends at once";
    EXPECT_EQ(eye(), vector3df(650, 1500, 650)) << "the latest goto wins";
    EXPECT_EQ(startUI.calls.back(), "welcome off");
    EXPECT_EQ(std::count(startUI.calls.begin(), startUI.calls.end(), "welcome off"), 1);
    EXPECT_TRUE(bodyAttached());
    EXPECT_EQ(camera->getMoveMode(), MoveWalk);
    EXPECT_EQ(map.leaps.size(), 102u);
    frames(3);
    EXPECT_EQ(eye(), vector3df(650, 1500, 650)) << "nothing of the earlier gotos is left to end";
}

// goto from each state: it takes the place of whatever waits, and the end of
// a leap still waiting comes with goto's end.
class GotoFrom : public CameraCommands, public ::testing::WithParamInterface<CameraEx::Move> {};

TEST_P(GotoFrom, EndsOnItsColumnAndEndsALeapBehindIt)
{
    startIn(GetParam());
    const bool leapBehind = GetParam() == CameraEx::Move::Leaping || GetParam() == CameraEx::Move::Arriving;
    // The frames look at the area of a move that waits for it, and at
    // nothing else.
    const int queries = map.areaQueries;
    frames(2);
    EXPECT_EQ(camera->move(), GetParam());
    EXPECT_EQ(map.areaQueries - queries, camera->arriving() ? 2 : 0);

    command(L"goto,3|5|4");
    EXPECT_EQ(camera->move(), CameraEx::Move::MovingTo);
    EXPECT_EQ(eye(), vector3df(350, 500, 450));
    EXPECT_EQ(camera->getMoveMode(), MoveFly);
    EXPECT_FALSE(bodyAttached());
    EXPECT_TRUE(startUI.groundWait);
    camera->onLeapMapDone(); // the one end of the map layer's load: goto's own
    run(500);
    EXPECT_EQ(camera->move(), CameraEx::Move::MovingTo);
    EXPECT_EQ(eye(), vector3df(350, 500, 450));

    map.areaReady = [](int x, int z) { return x == 300 && z == 400; };
    frames(1);
    EXPECT_EQ(camera->move(), CameraEx::Move::Walking);
    EXPECT_EQ(eye(), vector3df(350, 1300, 450)) << "on the pillar of goto's column";
    EXPECT_EQ(camera->getMoveMode(), MoveWalk);
    EXPECT_TRUE(bodyAttached());
    EXPECT_EQ(startUI.calls.back(), leapBehind ? "finish" : "welcome off");
    EXPECT_EQ(leapsDone, leapBehind ? 1 : 0);
    EXPECT_EQ(ui.hudShown, leapBehind ? 1 : 0);
    EXPECT_FALSE(startUI.groundWait);
    EXPECT_TRUE(block_.mapReady) << "goto leaves it as it was; a leap's end sets it";
}

INSTANTIATE_TEST_SUITE_P(States, GotoFrom, kEveryMove,
                         [](const ::testing::TestParamInfo<CameraEx::Move>& i) { return moveName(i.param); });

// A server leap from each state: whatever waits is given up, and the map
// layer's next end of a load is the leap's own, even after goto's load.
class LeapFrom : public CameraCommands, public ::testing::WithParamInterface<CameraEx::Move> {};

TEST_P(LeapFrom, TakesThePlaceOfWhatWaitsAndLandsAtItsTarget)
{
    startIn(GetParam());
    block_.mapReady = false;
    camera->LeapNewMap({650, 0, 650});
    EXPECT_EQ(camera->move(), CameraEx::Move::Leaping);
    ASSERT_FALSE(map.leaps.empty());
    EXPECT_EQ(map.leaps.back(), (pos_t<int>{650, 0, 650}));
    EXPECT_EQ(eye(), vector3df(650, 15000, 650));
    EXPECT_EQ(camera->getMoveMode(), MoveFly);
    ASSERT_TRUE(bodyAttached()) << "the body is back, hanging without gravity";
    EXPECT_EQ(cam()->playerCollision()->getGravity(), vector3df(0, 0, 0));
    EXPECT_TRUE(startUI.groundWait);
    run(500);
    EXPECT_NEAR(eye().Y, 15000.f, 1.f);

    camera->onLeapMapDone();
    EXPECT_EQ(camera->move(), CameraEx::Move::Arriving);
    map.areaReady = [](int x, int z) { return x == 650 && z == 650; };
    frames(1);
    EXPECT_EQ(camera->move(), CameraEx::Move::Walking);
    EXPECT_TRUE(eye().equals({650, 1000, 650}, 0.5f)) << "over the pillar of the leap's column";
    EXPECT_EQ(leapsDone, 1);
    EXPECT_FALSE(startUI.groundWait);
    EXPECT_TRUE(block_.mapReady);
    EXPECT_EQ(camera->getMoveMode(), MoveWalk);
    run(1000);
    EXPECT_NEAR(eye().X, 650.f, 0.5f);
    EXPECT_GE(eye().Y, 675.f) << "standing on the pillar";
    EXPECT_LT(eye().Y, 679.f);
}

INSTANTIATE_TEST_SUITE_P(States, LeapFrom, kEveryMove,
                         [](const ::testing::TestParamInfo<CameraEx::Move>& i) { return moveName(i.param); });

// The map layer's end of a load in each state: goto's own is ignored once;
// any other is a leap's end, which waits for its area (behind goto while
// goto waits) and comes once.
class LoadDoneIn : public CameraCommands, public ::testing::WithParamInterface<CameraEx::Move> {};

TEST_P(LoadDoneIn, IsALeapsEndOnceGotosOwnIsPast)
{
    const CameraEx::Move state = GetParam();
    startIn(state);
    if (state == CameraEx::Move::MovingTo) {
        camera->onLeapMapDone(); // goto's own
        EXPECT_EQ(camera->move(), CameraEx::Move::MovingTo);
    }
    camera->onLeapMapDone();
    EXPECT_EQ(camera->move(), state == CameraEx::Move::MovingTo ? state : CameraEx::Move::Arriving);
    EXPECT_EQ(bodyAttached(), state != CameraEx::Move::MovingTo) << "a held player gets its body back";
    EXPECT_EQ(leapsDone, 0);

    map.areaReady = [](int, int) { return true; };
    frames(1);
    EXPECT_EQ(camera->move(), CameraEx::Move::Walking);
    EXPECT_EQ(leapsDone, 1);
    EXPECT_TRUE(block_.mapReady);
    EXPECT_EQ(camera->getMoveMode(), MoveWalk);
    EXPECT_TRUE(bodyAttached());
    frames(3);
    EXPECT_EQ(leapsDone, 1);
}

INSTANTIATE_TEST_SUITE_P(States, LoadDoneIn, kEveryMove,
                         [](const ::testing::TestParamInfo<CameraEx::Move>& i) { return moveName(i.param); });

// The old map's clearing ends after the move it began has given way: it
// changes nothing.
class ClearedAfter : public CameraCommands, public ::testing::WithParamInterface<CameraEx::Move> {};

TEST_P(ClearedAfter, TheMoveThatGaveWayChangesNothing)
{
    const CameraEx::Move state = GetParam();
    startIn(CameraEx::Move::Walking);
    block_.mapReady = false;
    map.clearAtOnce = false;
    camera->LeapNewMap({150, 0, 150});
    if (state == CameraEx::Move::Arriving) {
        camera->onLeapMapDone();
    } else {
        map.areaReady = [](int, int) { return true; };
        command(L"goto,3|5|4"); // its area is there: it ends at once, and the leap with it
        if (state == CameraEx::Move::Held)
            camera->placeAt({2050, 900, 2050});
    }
    ASSERT_EQ(camera->move(), state);
    const auto loads = map.leaps;
    const vector3df at = eye();
    ASSERT_TRUE(map.pendingClear);
    map.pendingClear();
    EXPECT_EQ(camera->move(), state);
    EXPECT_EQ(map.leaps, loads);
    EXPECT_EQ(eye(), at);
}

INSTANTIATE_TEST_SUITE_P(States, ClearedAfter,
                         ::testing::Values(CameraEx::Move::Walking, CameraEx::Move::Held,
                                           CameraEx::Move::Arriving),
                         [](const ::testing::TestParamInfo<CameraEx::Move>& i) { return moveName(i.param); });

TEST_F(CameraCommands, AGotoWhileTheOldMapIsClearedLoadsAgainOnTheEmptyMap)
{
    startIn(CameraEx::Move::Walking);
    block_.mapReady = false;
    map.clearAtOnce = false;
    camera->LeapNewMap({340, 0, 460});
    command(L"goto,6|5|6");
    ASSERT_TRUE(map.pendingClear);
    map.pendingClear();
    EXPECT_EQ(camera->move(), CameraEx::Move::MovingTo);
    EXPECT_EQ(map.leaps, std::vector<pos_t<int>>({{600, 0, 600}, {600, 0, 600}})) << "goto's load, and again";
    EXPECT_EQ(eye(), vector3df(650, 500, 650)) << "not taken up to the leap's height";

    // goto's own end of the load, then another: the leap's end stays due
    // behind goto, and comes once.
    camera->onLeapMapDone();
    camera->onLeapMapDone();
    EXPECT_EQ(camera->move(), CameraEx::Move::MovingTo);
    EXPECT_EQ(leapsDone, 0);
    map.areaReady = [](int x, int z) { return x == 600 && z == 600; };
    frames(1);
    EXPECT_EQ(camera->move(), CameraEx::Move::Walking);
    EXPECT_EQ(eye(), vector3df(650, 1000, 650)) << "on the pillar of goto's column";
    EXPECT_EQ(leapsDone, 1);
    frames(3);
    EXPECT_EQ(leapsDone, 1);
}

// ---- placed by the server

TEST_F(CameraCommands, APlacementIsNoWalkThroughWhatLiesBetween)
{
    startOnGround(false);
    block_.mapReady = true;
    // The pillar at (3, 4) stands between the player and the place.
    camera->placeAt({250, 275, 450});
    run(500);
    EXPECT_FLOAT_EQ(eye().X, 250.f);
    EXPECT_FLOAT_EQ(eye().Z, 450.f);
    EXPECT_GE(eye().Y, 275.f);
    EXPECT_LT(eye().Y, 279.f);
    EXPECT_TRUE(bodyAttached());
    EXPECT_FALSE(camera->holding());
}

TEST_F(CameraCommands, APlacedPlayerWaitsWithoutFallingUntilItsGroundIsShown)
{
    startOnGround(false);
    block_.mapReady = true;
    bool arrived = false; // the chunks from x 16 on
    map.shown = [&](pos_t<int> cube) { return cube.x < 16 || arrived; };

    camera->placeAt({2150, 1000, 2150});
    EXPECT_TRUE(camera->holding());
    EXPECT_TRUE(startUI.groundWait);
    camera->placeAt({2050, 900, 2050}); // placed again while held
    EXPECT_TRUE(camera->holding());
    run(5000);
    EXPECT_EQ(eye(), vector3df(2050, 900, 2050))
        << "held where the server put it last: neither back at the last good place nor falling";

    // The ground arrives: the player drops onto it from rest.
    addFloor(0, 18, 22, 18, 22);
    arrived = true;
    run(1500);
    EXPECT_FALSE(camera->holding());
    EXPECT_FALSE(startUI.groundWait);
    EXPECT_TRUE(bodyAttached());
    EXPECT_FLOAT_EQ(eye().X, 2050.f);
    EXPECT_FLOAT_EQ(eye().Z, 2050.f);
    EXPECT_GE(eye().Y, 275.f);
    EXPECT_LT(eye().Y, 279.f);
}

TEST_F(CameraCommands, APlacementBeforeTheCameraStartsOnlyMovesTheEye)
{
    addFloor(0, 0, 9, 0, 9);
    startController();
    block_.mapReady = true;
    map.shown = [](pos_t<int> cube) { return cube.x < 16; };
    camera->placeAt({2050, 900, 2050}); // the first place comes before the first load ends
    EXPECT_FALSE(camera->holding());
    EXPECT_EQ(eye(), vector3df(2050, 900, 2050));
    firstLoadDone();
    tick();
    EXPECT_TRUE(camera->holding()) << "its ground is not shown: held once the camera starts";
    run(1000);
    EXPECT_EQ(eye(), vector3df(2050, 900, 2050));
}

// A placement during a leap, while the old map is cleared or while the new
// one loads, is where the leap ends.
class PlacedDuringALeap : public CameraCommands, public ::testing::WithParamInterface<bool> {};

TEST_P(PlacedDuringALeap, TheLeapEndsAtThePlace)
{
    const bool clearing = GetParam();
    startIn(CameraEx::Move::Walking);
    for (int y = 1; y <= 5; ++y)
        addCube(1, y, 4); // the placed ground
    for (int y = 1; y <= 7; ++y)
        addCube(3, y, 4); // the pillar, solid, between the player and the place
    block_.mapReady = false;
    map.clearAtOnce = !clearing;
    camera->LeapNewMap({150, 0, 150});
    camera->placeAt({150, 1000, 450});
    EXPECT_EQ(camera->move(), CameraEx::Move::Leaping);
    run(500);
    EXPECT_TRUE(eye().equals({150, 1000, 450}, 0.5f)) << "hangs at the place, not stopped by the pillar";
    if (clearing) {
        map.pendingClear();
        EXPECT_TRUE(eye().equals({150, 1000, 450}, 0.5f)) << "not taken up to the leap's height";
        EXPECT_EQ(map.leaps.back(), (pos_t<int>{150, 0, 450})) << "the new map loads around the place";
    }
    camera->onLeapMapDone();
    EXPECT_EQ(camera->move(), CameraEx::Move::Arriving);
    map.areaReady = [](int x, int z) { return x == 150 && z == 450; };
    frames(1);
    EXPECT_EQ(camera->move(), CameraEx::Move::Walking);
    EXPECT_TRUE(eye().equals({150, 1100, 450}, 0.5f)) << "over the placed ground";
    EXPECT_EQ(leapsDone, 1);
}

INSTANTIATE_TEST_SUITE_P(Leap, PlacedDuringALeap, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& i) {
    return std::string(i.param ? "WhileTheOldMapIsCleared" : "WhileTheNewOneLoads");
});

TEST_F(CameraCommands, APlacementWinsOverAMoveThatWaits)
{
    startOnGround(true);
    block_.mapReady = true;
    map.areaReady = [](int, int) { return false; };
    command(L"goto,3|5|4");
    ASSERT_TRUE(camera->arriving());
    camera->placeAt({650, 500, 650});
    EXPECT_FALSE(camera->arriving());
    EXPECT_EQ(startUI.calls, std::vector<std::string>({"welcome on", "welcome off"}));
    EXPECT_TRUE(bodyAttached());
    EXPECT_EQ(camera->getMoveMode(), MoveWalk);
    frames(3);
    run(1000);
    EXPECT_FLOAT_EQ(eye().X, 650.f) << "not dropped into the goto's column";
    EXPECT_FLOAT_EQ(eye().Z, 650.f);
    EXPECT_GE(eye().Y, 275.f);
    EXPECT_LT(eye().Y, 279.f);

    // The end of a leap that waits goes on, at the placed area, and lands on
    // the placed ground: a plateau up to layer 12 at (7, 7), higher than the
    // leap's own column (the pillar at (3, 4), up to layer 7).
    for (int y = 1; y <= 12; ++y)
        addCube(7, y, 7);
    camera->LeapNewMap({340, 0, 460});
    camera->onLeapMapDone();
    ASSERT_TRUE(camera->arriving());
    map.areaReady = [](int x, int z) { return x == 750 && z == 750; };
    camera->placeAt({750, 3000, 750});
    frames(1);
    EXPECT_FALSE(camera->arriving());
    EXPECT_TRUE(block_.mapReady);
    EXPECT_EQ(camera->getMoveMode(), MoveWalk);
    EXPECT_EQ(eye(), vector3df(750, 1800, 750)) << "over the plateau's top, not inside it at the pillar's height";
    run(1500);
    EXPECT_FLOAT_EQ(eye().X, 750.f) << "never pushed out of the plateau sideways";
    EXPECT_FLOAT_EQ(eye().Z, 750.f);
    EXPECT_GE(eye().Y, 1475.f) << "standing on the plateau";
    EXPECT_LT(eye().Y, 1479.f);
}

TEST_F(CameraCommands, APlacementWhileGotoWaitsWithALeapsEndBehindItHangsThereUntilItsGroundComes)
{
    startIn(CameraEx::Move::Leaping);
    command(L"goto,3|5|4");  // a revival while the new map loads
    camera->onLeapMapDone(); // the one end of the map layer's load
    ASSERT_EQ(camera->move(), CameraEx::Move::MovingTo);
    // The placed ground: a plateau up to layer 12 at (7, 7), over the floor.
    for (int y = 1; y <= 12; ++y)
        addCube(7, y, 7);

    camera->placeAt({750, 3000, 750});
    EXPECT_EQ(camera->move(), CameraEx::Move::Arriving);
    EXPECT_EQ(camera->getMoveMode(), MoveFly);
    ASSERT_TRUE(bodyAttached());
    EXPECT_EQ(cam()->playerCollision()->getGravity(), vector3df(0, 0, 0));
    run(3000);
    frames(3);
    EXPECT_EQ(eye(), vector3df(750, 3000, 750))
        << "hangs where it was placed: no fall, no drop into goto's column";
    EXPECT_EQ(leapsDone, 0);
    EXPECT_EQ(startUI.calls.back(), "welcome on") << "the loading picture stays";

    map.areaReady = [](int x, int z) { return x == 750 && z == 750; };
    frames(1);
    EXPECT_EQ(camera->move(), CameraEx::Move::Walking);
    EXPECT_EQ(eye(), vector3df(750, 1800, 750)) << "over the plateau";
    EXPECT_EQ(leapsDone, 1);
    EXPECT_TRUE(block_.mapReady);
    EXPECT_EQ(camera->getMoveMode(), MoveWalk);
    EXPECT_EQ(startUI.calls.back(), "finish");
    run(1500);
    EXPECT_FLOAT_EQ(eye().X, 750.f);
    EXPECT_FLOAT_EQ(eye().Z, 750.f);
    EXPECT_GE(eye().Y, 1475.f) << "standing on the plateau";
    EXPECT_LT(eye().Y, 1479.f);
}

// A goto while goto waits with a leap's end behind it (the server revives the
// player again before the first area came): the later cube wins, and the
// leap's end still comes with it, once.
TEST_F(CameraCommands, ALaterGotoKeepsTheLeapsEndThatWaitsBehindTheFirst)
{
    startIn(CameraEx::Move::Leaping);
    command(L"goto,3|5|4");  // a revival while the new map loads
    camera->onLeapMapDone(); // the one end of the map layer's load
    ASSERT_EQ(camera->move(), CameraEx::Move::MovingTo);

    command(L"goto,6|9|6");
    EXPECT_EQ(camera->move(), CameraEx::Move::MovingTo);
    EXPECT_EQ(eye(), vector3df(650, 900, 650));
    EXPECT_EQ(map.leaps.back(), (pos_t<int>{600, 0, 600}));
    camera->onLeapMapDone(); // the later goto's own load
    map.areaReady = [](int x, int z) { return x == 300 && z == 400; };
    frames(3);
    EXPECT_EQ(camera->move(), CameraEx::Move::MovingTo) << "the first goto's area is waited for no more";
    EXPECT_EQ(leapsDone, 0);
    EXPECT_FALSE(block_.mapReady);

    map.areaReady = [](int x, int z) { return x == 600 && z == 600; };
    frames(1);
    EXPECT_EQ(camera->move(), CameraEx::Move::Walking);
    EXPECT_EQ(eye(), vector3df(650, 1000, 650)) << "on the pillar of the later goto's column";
    EXPECT_EQ(leapsDone, 1) << "the leap ended with the later goto";
    EXPECT_TRUE(block_.mapReady);
    EXPECT_EQ(ui.hudShown, 1);
    EXPECT_EQ(startUI.calls.back(), "finish");
    EXPECT_FALSE(startUI.groundWait);
    frames(3);
    EXPECT_EQ(leapsDone, 1);
}

// The end of a leap gives up on its area after its limit of frames. A
// placement that moves the area (while goto waits with the leap's end behind
// it, or while the end waits on its own) gives the placed area the whole
// wait, whatever was spent on the area before: the player is not let fall a
// few frames after the placement, before its ground had time to come.
class PlacedLateInALeapsWait : public CameraCommands, public ::testing::WithParamInterface<bool> {};

TEST_P(PlacedLateInALeapsWait, TheWaitAtThePlacedAreaCountsFromThePlacement)
{
    if (GetParam()) {
        startIn(CameraEx::Move::Leaping);
        command(L"goto,3|5|4");
        camera->onLeapMapDone();
        ASSERT_EQ(camera->move(), CameraEx::Move::MovingTo);
    } else {
        startIn(CameraEx::Move::Arriving);
    }
    frames(CameraEx::kMaxWaitPasses - 10); // nearly given up on the first area
    ASSERT_TRUE(camera->arriving());

    camera->placeAt({650, 3000, 650});
    EXPECT_EQ(camera->move(), CameraEx::Move::Arriving);
    const int queries = map.areaQueries;
    frames(CameraEx::kMaxWaitPasses - 1);
    EXPECT_EQ(camera->move(), CameraEx::Move::Arriving);
    EXPECT_EQ(eye(), vector3df(650, 3000, 650)) << "hangs at the place while its ground may still come";
    EXPECT_EQ(leapsDone, 0);
    EXPECT_FALSE(block_.mapReady);

    frames(1);
    EXPECT_EQ(map.areaQueries - queries, CameraEx::kMaxWaitPasses);
    EXPECT_EQ(camera->move(), CameraEx::Move::Walking);
    EXPECT_EQ(eye(), vector3df(650, 1000, 650)) << "given up: onto the pillar of the placed column";
    EXPECT_EQ(leapsDone, 1);
    EXPECT_TRUE(block_.mapReady);
}

INSTANTIATE_TEST_SUITE_P(Leap, PlacedLateInALeapsWait, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "WhileGotoWaitsWithTheEndBehindIt" : "WhileTheEndWaits");
                         });

// A leap the world began with the map still ready: the tick goes on as while
// walking, never Held. The eye waits at the last good place while the chunk
// under it is not shown, and moves freely where the chunk is shown.
TEST_F(CameraCommands, TheTickOfALeapWithTheMapReadyHoldsTheEyeAtTheLastGoodPlace)
{
    startIn(CameraEx::Move::Walking); // the chunks from x 16 on are not shown
    map.clearAtOnce = false;
    camera->LeapNewMap({2050, 0, 2050});
    ASSERT_EQ(camera->move(), CameraEx::Move::Leaping);
    ASSERT_TRUE(block_.mapReady);
    const vector3df good = eye();
    place(2050, 900, 2050); // flown over ground not shown
    tick();
    EXPECT_EQ(eye(), good) << "back at the last good place";
    EXPECT_EQ(camera->move(), CameraEx::Move::Leaping) << "not Held";
    EXPECT_TRUE(bodyAttached());
    place(650, 900, 650); // over ground shown: the eye stays, the new last good place
    tick();
    EXPECT_EQ(eye(), vector3df(650, 900, 650));
    place(2050, 900, 2050);
    tick();
    EXPECT_EQ(eye(), vector3df(650, 900, 650));

    // The old map cleared: the eye hangs over the target, no last good place
    // kept; the first tick takes the eye's place as it and holds it there.
    map.pendingClear();
    ASSERT_EQ(eye(), vector3df(2050, 15000, 2050));
    tick();
    place(2050, 14000, 2050);
    tick();
    EXPECT_EQ(eye(), vector3df(2050, 15000, 2050));
    EXPECT_EQ(camera->move(), CameraEx::Move::Leaping);
    EXPECT_TRUE(bodyAttached());
}

TEST_F(CameraCommands, ALeapsSecondEndOfALoadKeepsThePlaceItWaitsFor)
{
    startIn(CameraEx::Move::Arriving);
    camera->placeAt({650, 3000, 650});
    camera->onLeapMapDone(); // waits on, at the place and not at the leap's target
    EXPECT_EQ(camera->move(), CameraEx::Move::Arriving);
    map.areaReady = [](int x, int z) { return x == 650 && z == 650; };
    frames(1);
    EXPECT_EQ(camera->move(), CameraEx::Move::Walking);
    EXPECT_EQ(eye(), vector3df(650, 1000, 650)) << "on the pillar of the placed column";
    EXPECT_EQ(leapsDone, 1);
}

TEST_F(CameraCommands, ServerLeapFromClearingToTheGround)
{
    startOnGround(false);
    block_.mapReady = false; // the world clears both before it calls
    block_.threadedRender = false;
    map.clearAtOnce = false;
    int leapsDone = 0;
    camera->onLeapDone = [&] {
        ++leapsDone;
        EXPECT_TRUE(block_.mapReady);
    };
    data.setMapInitInfo(mapEntry(1, 0, 0, 3200, 3200, 77).data());

    camera->LeapNewMap({340, 0, 460});
    EXPECT_EQ(startUI.calls, std::vector<std::string>({"welcome on"}));
    ASSERT_EQ(net.properties.size(), 1u);
    EXPECT_EQ(net.properties[0], std::make_pair(std::wstring(L"isloding"), std::wstring(L"0")));
    EXPECT_EQ(camera->getMoveMode(), MoveFly);
    EXPECT_EQ(cam()->playerCollision()->getGravity(), vector3df(0, 0, 0));

    camera->LeapNewMap({900, 0, 900}); // while the old map is cleared: ignored
    ASSERT_TRUE(map.pendingClear);
    map.pendingClear();
    ASSERT_EQ(map.leaps.size(), 1u);
    EXPECT_EQ(map.leaps[0], (pos_t<int>{340, 0, 460}));
    EXPECT_EQ(eye(), vector3df(340, 15000, 460));

    run(500);
    EXPECT_NEAR(eye().Y, 15000.f, 1.f) << "hangs without gravity while the map loads";

    camera->onLeapMapDone();
    EXPECT_TRUE(eye().equals({340, 1300, 460}, 0.5f)) << "dropped over the pillar at (3, 4)";
    EXPECT_EQ(camera->getMoveMode(), MoveWalk);
    EXPECT_EQ(startUI.calls, std::vector<std::string>({"welcome on", "welcome off", "finish"}));
    EXPECT_EQ(ui.hudShown, 1);
    EXPECT_TRUE(block_.mapReady);
    EXPECT_TRUE(block_.threadedRender) << "the cubes underfoot hold the player up again";
    EXPECT_EQ(net.properties.back(), std::make_pair(std::wstring(L"isloding"), std::wstring(L"1")));
    EXPECT_EQ(leapsDone, 1);
    EXPECT_EQ(ui.homePraise, std::vector<int>({77}));
    EXPECT_TRUE(ui.familyPraise.empty());

    run(4900);
    EXPECT_TRUE(ui.taskEvents.empty());
    run(200);
    ASSERT_EQ(ui.taskEvents.size(), 1u);
    EXPECT_EQ(ui.taskEvents[0], (std::array<int, 3>{5, -1, 0}));

    // A new leap is taken again once the last one has cleared.
    map.clearAtOnce = true;
    camera->LeapNewMap({900, 0, 900});
    EXPECT_EQ(map.leaps.size(), 2u);
}

TEST_F(CameraCommands, AGotoDuringALeapsLoadEndsTheLeapWithIt)
{
    startOnGround(true);
    block_.mapReady = false; // the world clears it before the leap
    int leapsDone = 0;
    camera->onLeapDone = [&] { ++leapsDone; };
    map.areaReady = [](int, int) { return false; };
    camera->LeapNewMap({340, 0, 460});
    ASSERT_EQ(camera->move(), CameraEx::Move::Leaping);
    // A revival's goto while the new map loads; then the one completion of
    // the map layer's load (the leap's and goto's at once).
    command(L"goto,3|5|4");
    EXPECT_EQ(camera->move(), CameraEx::Move::MovingTo);
    camera->onLeapMapDone();
    EXPECT_EQ(leapsDone, 0);
    map.areaReady = [](int, int) { return true; };
    frames(1);
    EXPECT_EQ(camera->move(), CameraEx::Move::Walking);
    EXPECT_EQ(eye(), vector3df(350, 1300, 450)) << "on the pillar of goto's column";
    EXPECT_EQ(leapsDone, 1) << "the leap ended with the goto";
    EXPECT_TRUE(block_.mapReady);
    EXPECT_EQ(ui.hudShown, 1);
}

TEST_F(CameraCommands, LeapIntoAFamilyHomeShowsItsLikeButton)
{
    startOnGround(false);
    data.setMapInitInfo(mapEntry(3, 0, 0, 3200, 3200, 77, 505).data());
    camera->LeapNewMap({340, 0, 460});
    camera->onLeapMapDone();
    EXPECT_EQ(ui.familyPraise, std::vector<int>({505}));
    EXPECT_TRUE(ui.homePraise.empty());
}

TEST_F(CameraCommands, LeapCompletesWithoutALeapHook)
{
    startOnGround(false);
    camera->LeapNewMap({340, 0, 460});
    camera->onLeapMapDone();
    EXPECT_TRUE(block_.mapReady);
    EXPECT_EQ(net.properties.back().second, L"1");
}

TEST_F(CameraCommands, LeapHookMayFreeTheController)
{
    startOnGround(false);
    camera->onLeapDone = [&] { camera.reset(); };
    camera->LeapNewMap({340, 0, 460});
    camera->onLeapMapDone();
    EXPECT_EQ(camera, nullptr);
    run(6000); // the delayed task event finds no controller
    EXPECT_TRUE(ui.taskEvents.empty());
}

TEST_F(CameraCommands, LeapWaitGivesUpAfterItsLimitAndKeepsTheHeight)
{
    startController(); // a bare scene: the wait draws its 20000 frames
    firstLoadDone();
    map.areaReady = [](int, int) { return false; };
    camera->LeapNewMap({1840, 0, 1840}); // nothing loaded there
    camera->onLeapMapDone();
    EXPECT_EQ(camera->getMoveMode(), MoveFly) << "no gravity until the ground is there";
    frames(CameraEx::kMaxWaitPasses - 1);
    EXPECT_EQ(map.areaQueries, CameraEx::kMaxWaitPasses);
    EXPECT_NEAR(eye().Y, 15000.f, 1.f);
    EXPECT_TRUE(block_.mapReady);
    EXPECT_EQ(camera->getMoveMode(), MoveWalk);
}

TEST_F(CameraCommands, MoveTestWalksASquareAndResumesWhereItStopped)
{
    startOnGround(true);
    const vector3df start = eye();
    command(L"imovetest");
    EXPECT_FALSE(bodyAttached()) << "walks through everything";
    EXPECT_EQ(eye(), start + vector3df(0, 500, 0));
    runTimers(10000);
    EXPECT_EQ(eye(), start + vector3df(10000, 500, 0)) << "one side: 1000 steps of 10 along +x";
    EXPECT_EQ(ui.hunger, 50);
    runTimers(50);
    EXPECT_EQ(eye(), start + vector3df(10000, 500, 50)) << "then along +z";

    command(L"imovetest");
    EXPECT_TRUE(bodyAttached());
    runTimers(100);
    const vector3df stopped = eye();
    EXPECT_EQ(stopped, start + vector3df(10000, 500, 50));

    command(L"imovetest");
    EXPECT_EQ(eye(), stopped + vector3df(0, 500, 0));
    runTimers(9950);
    EXPECT_EQ(eye(), stopped + vector3df(0, 500, 9950));
    EXPECT_EQ(ui.hunger, 100);
    runTimers(10);
    EXPECT_EQ(eye(), stopped + vector3df(-10, 500, 9950)) << "the third side, along -x";
}

} // namespace
