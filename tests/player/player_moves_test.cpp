// Keys, ladders and flying, and the per-tick look at the surroundings:
// ladder and water modes, the in-water events, the bubbles and the debug display.
#include "PlayerFixture.h"
#include "PlayerPeek.h"

#include "engine/I_EventReceiver.h"
#include "engine/UserEvents.h"
#include "engine/xEvent.h"
#include "player/AirBubbles.h"
#include "base/CubeTypes.h"
#include "player/DebugDisplay.h"
#include "world/I_UpdateInfo.h"

#include <irrlicht.h>

using namespace playertest;

namespace {

// Keeps only the values passed to setState2(), the call the B key is expected to make. The other
// overrides are empty because the interface requires them.
class RecUpdateInfo : public I_UpdateInfo {
public:
    std::vector<int> states;
    void setState(int) override {}
    void startTimer() override {}
    void stopTimer() override {}
    void setState2(int s) override { states.push_back(s); }
};

xEvent::xKeyInput keyOf(int code, bool down)
{
    xEvent::xKeyInput k;
    k.Key = code;
    k.PressedDown = down;
    return k;
}

// The named message 38: name (GBK) with its length, then the data with its length.
std::string named(const std::string& gbkName, const std::string& data)
{
    // The lengths count bytes, so the name must already be GBK: 飞行 has 4 bytes there. The zero
    // byte after the name isn't included in its length.
    return nettest::le32(int(gbkName.size())) + gbkName + std::string(1, '\0') + std::string(4, '\0') +
           nettest::le32(int(data.size())) + data + std::string(19, '\0');
}

} // namespace

class MovesTest : public Player {
protected:
    // The player is made here but no map is entered. Tests about flying call enterMap()
    // themselves, because the map type decides whether a double tap works.
    void SetUp() override
    {
        Player::SetUp();
        make();
        // Registered on the shared receiver and limited to three ids, so other user events don't
        // disturb the exact lists. Returning false lets the events go on to other listeners.
        block.eventReceiver->regUserEvent([this](int id, int value) {
            if (id == userevent::MoveKeyPressed || id == userevent::MoveKeyReleased || id == userevent::InWater)
                events.emplace_back(id, value);
            return false;
        });
    }
    void ladder(int x, int y, int z, int direction)
    {
        map.put(x, y, z, cubetype::Ladder);
        // The direction is set on the stored cube, so put() has to create that entry first.
        map.cubes[{x, y, z}].setDirection(direction);
    }
    void flightTime(int seconds) { feed(38, named(wideToGbk(L"飞行"), nettest::le32(seconds))); }
    std::string at()
    {
        // Fractions are cut off, so the expected strings compare whole units only.
        const auto p = camera->getPosition();
        return std::to_string(int(p.X)) + "," + std::to_string(int(p.Y)) + "," + std::to_string(int(p.Z));
    }
    int mode() { return cameraEx.getMoveMode(); }

    std::vector<std::pair<int, int>> events;
    RecUpdateInfo updates;
    // Declared after updates, so it is destroyed first and the service is withdrawn before the
    // recorder goes. As a member it is also in place before SetUp() makes the player.
    ScopedPublish publishUpdates{svc::UpdateInfo, static_cast<I_UpdateInfo*>(&updates)};
};

TEST_F(MovesTest, KeysPostMoveEventsAndBSetsItsState)
{
    // Event 7 is a press and 6 a release; both carry value 0. Keys 69 and 66 post neither. The
    // state list is checked once after the loop, which shows that key 66 alone set a state, and
    // just once.
    struct Case {
        int code;
        bool down;
        std::vector<std::pair<int, int>> posted;
    } cases[] = {
        {87, true, {{7, 0}}}, {87, false, {{6, 0}}}, {32, true, {{7, 0}}},  {65, false, {{6, 0}}},
        {68, true, {{7, 0}}}, {83, true, {{7, 0}}},  {160, true, {{7, 0}}}, {161, false, {{6, 0}}},
        {69, true, {}},       {66, true, {}},
    };
    for (const Case& c : cases) {
        events.clear();
        EXPECT_FALSE(Peek::key(*player, keyOf(c.code, c.down))) << "keys always pass on";
        EXPECT_EQ(c.posted, events) << "key " << c.code;
    }
    EXPECT_EQ(std::vector<int>{7}, updates.states);
}

TEST_F(MovesTest, WHeldOnALadderClimbsAndCentres)
{
    // The eye is in cube y 5. A ladder one cube below climbs and pulls toward the middle, 5 * 100
    // + 50 = 550; one two cubes below climbs without a pull. Directions 0 and 1 act on z and 2 and
    // 3 on x, each from one side: direction 0 brings z 580 back to 550 but leaves 520 alone.
    struct Case {
        const char* what;
        int ladderY, direction;
        float x, z;
        std::string after; // eye after one climb step
    } cases[] = {
        {"ladder below, direction 0, z past the middle", 4, 0, 520, 580, "520,505,550"},
        {"direction 1, z before the middle", 4, 1, 520, 520, "520,505,550"},
        {"direction 2, x past the middle", 4, 2, 580, 520, "550,505,520"},
        {"direction 3, x before the middle", 4, 3, 520, 520, "550,505,520"},
        {"direction 0, z before the middle: no pull", 4, 0, 520, 520, "520,505,520"},
        {"direction 5: no pull", 4, 5, 580, 580, "580,505,580"},
        {"two cubes above a ladder: climbs, no pull", 3, 0, 580, 580, "580,505,580"},
        {"no ladder near", 1, 0, 580, 580, "580,500,580"},
    };
    for (const Case& c : cases) {
        map.cubes.clear();
        ladder(5, c.ladderY, 5, c.direction);
        eye(c.x, 500, c.z);
        Peek::key(*player, keyOf(87, true));
        // One climb step takes 10 ms and raises the eye by 5, from 500 to 505. Running exactly 10
        // ms keeps the result to a single step.
        run(10);
        EXPECT_EQ(c.after, at()) << c.what;
        Peek::key(*player, keyOf(87, false));
        const std::string stopped = at();
        run(50);
        EXPECT_EQ(stopped, at()) << c.what << ": releasing W stops climbing";
    }

    // W held: 5 units for every 10 ms step.
    map.cubes.clear();
    ladder(5, 5, 5, 4);
    eye(550, 550, 550);
    Peek::key(*player, keyOf(87, true));
    // A held key arrives as repeated presses. Four steps of 5 give 550 + 20 = 570; a second climb
    // running beside the first would rise higher.
    Peek::key(*player, keyOf(87, true)); // a repeat does not start a second climb
    run(40);
    EXPECT_EQ("550,570,550", at());
    Peek::key(*player, keyOf(87, false));
}

TEST_F(MovesTest, FlightTimeFromTheServerAllowsFlyingAndZeroLands)
{
    enterMap(1);
    flightTime(90);
    EXPECT_EQ((std::vector<std::string>{"1:30", "allowed"}), ui.fly);
    EXPECT_TRUE(player->flyAllowed_);
    // The first tap only opens the sequence and answers 0. The second, 200 ms later, answers 1 for
    // the switch to flying.
    ASSERT_EQ(0, Peek::tap(*player));
    run(200);
    ASSERT_EQ(1, Peek::tap(*player));
    EXPECT_EQ(MoveFly, mode());

    ui.fly.clear();
    flightTime(0);
    EXPECT_EQ((std::vector<std::string>{"0:0", "grounded"}), ui.fly);
    EXPECT_FALSE(player->flying_);
    EXPECT_EQ(MoveWalk, mode());

    // The payload is one byte where the time needs four. Reading it anyway would go past the data,
    // so the message has to be dropped and the grounded state kept.
    feed(38, named(wideToGbk(L"飞行"), "\x05")); // too short to hold a time: nothing changes
    EXPECT_FALSE(player->flyAllowed_);
}

TEST_F(MovesTest, ADoubleTapTogglesFlyingOnHomeMapsOnly)
{
    enterMap(1);
    flightTime(600);
    // Each gap is waited before its tap, so a leading 0 taps at once. The answers are gathered in
    // order, 1 marking the tap that switched the mode.
    const auto taps = [&](std::vector<int> gapsMs) {
        std::vector<int> answers;
        for (int gap : gapsMs) {
            run(gap);
            answers.push_back(Peek::tap(*player));
        }
        return answers;
    };
    // The time counts from the first tap of the sequence, not from the previous one: the taps fall
    // at 0, 100 and 200 ms, and the third one switches.
    EXPECT_EQ((std::vector<int>{0, 0, 1}), taps({0, 100, 100})) << "two taps 100 ms apart do not; 200 ms does";
    EXPECT_EQ(MoveFly, mode());
    // A second of rest lets the tap timer run out, so taps from the previous step can't join the
    // next sequence.
    run(1000);
    EXPECT_EQ((std::vector<int>{0, 0, 0, 1}), taps({0, 400, 0, 200}))
        << "a tap 400 ms late only ends the sequence; the next starts a new one";
    EXPECT_EQ(MoveWalk, mode());

    run(1000);
    enterMap(0);
    EXPECT_EQ((std::vector<int>{0, 0, 0}), taps({0, 200, 200})) << "not on the main world";
    enterMap(3);
    // The 600 seconds granted earlier would still allow flying on this map type. Taking them away
    // makes the missing time the reason for the refusal.
    flightTime(0);
    run(1000);
    EXPECT_EQ((std::vector<int>{0, 0}), taps({0, 200})) << "not without flight time";
}

TEST_F(MovesTest, LaddersSwitchToClimbingUnlessFlying)
{
    // The ladder is one cube below the eye's cube 5,5,5, which is enough to climb. At x 750 the
    // eye is in cube 7, out of its reach, and the tick returns to walking.
    ladder(5, 4, 5, 0);
    eye(550, 550, 550);
    Peek::tick(*player);
    EXPECT_EQ(MoveClimb, mode());
    eye(750, 550, 550);
    Peek::tick(*player);
    EXPECT_EQ(MoveWalk, mode());

    // The mode is set directly on the camera, without a double tap. The tick must leave it alone
    // although the ladder is again in reach.
    cameraEx.setMoveMode(MoveFly);
    eye(550, 550, 550);
    Peek::tick(*player);
    EXPECT_EQ(MoveFly, mode());
}

TEST_F(MovesTest, WaterSwimsPostsTheInWaterEventsAndRunsTheBubblesUntilLeaving)
{
    map.put(5, 4, 5, cubetype::Water);
    map.put(5, 5, 5, cubetype::Water);
    AirBubbles& bubbles = Peek::bubbles(*player);

    // Feet in the water.
    eye(550, 650, 550);
    Peek::tick(*player);
    EXPECT_EQ(MoveSwim, mode());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{11, 1}, {11, 0}}), events);
    EXPECT_TRUE(bubbles.active());
    ASSERT_NE(nullptr, bubbles.node());
    EXPECT_EQ(1, ui.oxygenBarShown) << "the hotbar's oxygen bar shows on entering the water";

    // Head under: the bubbles that started keep running from tick to tick.
    irr::scene::IParticleSystemSceneNode* node = bubbles.node();
    events.clear();
    eye(550, 550, 550);
    Peek::tick(*player);
    Peek::tick(*player);
    EXPECT_EQ((std::vector<std::pair<int, int>>{{11, 1}, {11, 1}, {11, 1}, {11, 1}}), events);
    EXPECT_TRUE(Peek::inWater(*player));
    EXPECT_EQ(3, ui.oxygenBarShown) << "and stays up while the head is under";
    EXPECT_EQ(node, bubbles.node());
    EXPECT_NE(nullptr, node->getParent()) << "still in the scene";
    // Two seconds cover one oxygen step of 2000 ms and two drinks of 1000 ms each.
    run(2000);
    EXPECT_EQ(std::vector<int>{-1}, ui.oxygen);
    EXPECT_EQ((std::vector<int>{3, 3}), ui.thirst);

    // Out of the water: walking again, no drinking, no bubbles; the oxygen refills.
    events.clear();
    eye(950, 550, 550);
    Peek::tick(*player);
    EXPECT_EQ(MoveWalk, mode());
    EXPECT_EQ((std::vector<std::pair<int, int>>{{11, 0}}), events);
    EXPECT_FALSE(bubbles.active());
    EXPECT_EQ(nullptr, bubbles.node());
    ui.oxygen.clear();
    ui.thirst.clear();
    run(2500);
    EXPECT_TRUE(ui.thirst.empty());
    EXPECT_FALSE(ui.oxygen.empty());
    EXPECT_EQ(1, ui.oxygen.back());
}

// The drinking goes by the time spent in the water: a hop out keeps what was
// spent toward the next drink, and a second that filled in the frame the
// player left still counts.
TEST_F(MovesTest, DrinkingCountsTheTimeInTheWaterOverHopsOut)
{
    map.put(5, 4, 5, cubetype::Water);
    map.put(5, 5, 5, cubetype::Water);
    // Moving the eye changes nothing by itself; it takes a tick for the player to notice that it
    // has entered or left the water. The helper for leaving works the same way.
    const auto in = [&] {
        eye(550, 550, 550);
        Peek::tick(*player);
    };
    const auto out = [&] {
        eye(950, 550, 550);
        Peek::tick(*player);
    };

    in();
    run(600);
    out();
    run(5000);
    EXPECT_TRUE(ui.thirst.empty()) << "no drink out of the water";
    in();
    // 600 ms before the hop and 390 after it make 990, just short of a drink. The next 20 ms pass
    // the full second, while the 5000 ms outside count for nothing.
    run(390);
    EXPECT_TRUE(ui.thirst.empty());
    run(20);
    EXPECT_EQ(std::vector<int>{3}, ui.thirst) << "a second in the water over the hop";
    run(1000);
    EXPECT_EQ((std::vector<int>{3, 3}), ui.thirst) << "then one every full second";

    // The second fills, and the player leaves before the timers' turn comes.
    ui.thirst.clear();
    run(980);
    // Only the clock moves here; the timers don't run. The tick in out() is the first to see the
    // full second, so it has to give the drink itself before it stops the counting.
    clock.advanceMs(20);
    out();
    EXPECT_EQ(std::vector<int>{3}, ui.thirst);
    in();
    // The count restarts at zero with the drink given on leaving, so 990 ms isn't enough and 20
    // more are. Any time left over from before would bring the drink too early.
    run(990);
    EXPECT_EQ(std::vector<int>{3}, ui.thirst) << "and the next second starts from the drink";
    run(20);
    EXPECT_EQ((std::vector<int>{3, 3}), ui.thirst);
}

TEST_F(MovesTest, TheDebugDisplayShowsOnlyOnceToggled)
{
    DebugDisplay& debug = Peek::debug(*player);
    player->pickedCube_ = {100, 200, 300};
    // Chunks are 16 cubes wide: x 5000 is cube 50 and 50 / 16 gives 3, z 9000.5 is cube 90 and 90
    // / 16 gives 5. The half unit in z shows that the camera line keeps fractions.
    eye(5000, 7000, 9000.5f);
    Peek::tick(*player);
    EXPECT_FALSE(debug.shown());
    EXPECT_EQ(L"", debug.line(0)) << "not written while hidden";

    Peek::toggleDebug(*player);
    Peek::tick(*player);
    EXPECT_TRUE(debug.shown());
    EXPECT_EQ(L"Mouse Position: x = 100, y = 200, z = 300", debug.line(0));
    EXPECT_EQ(L"Camera Position: x = 5000, y = 7000, z = 9000.5", debug.line(1));
    EXPECT_EQ(L"Mesh : FrameRate = 0", debug.line(2));
    EXPECT_EQ(L"Chunk Position: x = 3, y = 0, z = 5", debug.line(3));

    Peek::toggleDebug(*player);
    EXPECT_FALSE(debug.shown());
}

TEST(DebugNumbers, WrittenAsTheDisplayWritesThem)
{
    // Numbers carry up to nine significant digits, enough to tell any two floats apart. That is
    // why 0.1f shows its rounding as 0.100000001, while 1.5 and -12345.25 are exact in binary and
    // stay short. Infinity is spelled out in full.
    struct Case {
        float v;
        const wchar_t* text;
    } cases[] = {{0.f, L"0"},       {1.5f, L"1.5"}, {-12345.25f, L"-12345.25"}, {0.1f, L"0.100000001"},
                 {1e10f, L"1e+10"}, {NAN, L"nan"},  {INFINITY, L"infinity"}};
    for (const Case& c : cases)
        EXPECT_EQ(c.text, DebugDisplay::number(c.v));
}
