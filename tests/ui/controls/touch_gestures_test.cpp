// Touches that no control takes become the engine's mouse events: taps,
// long presses, drags that turn along the rotate-speed curve, and the stick's
// fingers left alone.
#include "ui/controls/ControlsFixture.h"

#include "base/SItem.h"
#include "player/FightBase.h"
#include "player/FightScene.h"
#include "core/util/high_resolution_timer.h"
#include "engine/input/PostInput.h"

#include <boost/property_tree/ptree.hpp>

#include <cmath>
#include <functional>
#include <string>

using namespace controlstest;

namespace {

constexpr int kAim = mouseevent::Aim;

class Gestures : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        start(1);
        // A flat curve: every step turns by the full maximum of 1.
        controls->gestures().setCurve(RotateCurve{1, 0, 100});
    }
};

TEST_F(Gestures, AQuickTapIsARightClick)
{
    down(800, 300);
    move(805, 304);
    up(809, 300);
    EXPECT_EQ((std::vector<int>{kAim, kAim, 6, 1, 4, kAim}), mouseCodes());
    EXPECT_EQ((Mouse{kAim, 800, 300}), mice.front());
    EXPECT_EQ((Mouse{kAim, -1, -1}), mice.back());
}

TEST_F(Gestures, AShortSlideEndsWithoutARightPress)
{
    down(800, 300);
    move(815, 300);
    up(815, 300);
    EXPECT_EQ((std::vector<int>{kAim, kAim, 6, 4, kAim}), mouseCodes());
}

TEST_F(Gestures, AFingerHeldStillIsALongPress)
{
    runFor(1000);
    const std::int64_t pressed = util::steadyMillis();
    down(800, 300);
    runFor(235);
    EXPECT_EQ((std::vector<int>{kAim}), mouseCodes());
    runFor(10); // the fourth tick, at 240 ms
    EXPECT_EQ((Mouse{0, 800, 300}), mice.back());
    EXPECT_EQ(pressed, engine::gesturePressMs()) << "a hold is timed from the finger's press";
    EXPECT_EQ(TouchHelper::DIG, controls->gestures().state());
    runFor(500); // the press fires once
    mice.clear();
    up(800, 300);
    EXPECT_EQ((std::vector<int>{3, kAim}), mouseCodes());
    EXPECT_EQ((Mouse{kAim, -1, -1}), mice.back());
}

TEST_F(Gestures, AnEarlyDragTurnsAndNeverDigsNorTaps)
{
    down(800, 300);
    runFor(120);
    move(810, 300);
    move(830, 300);
    runFor(60);
    move(831, 300);
    EXPECT_EQ(TouchHelper::MOVE, controls->gestures().state());
    runFor(600);
    up(831, 300);
    for (int code : mouseCodes()) {
        EXPECT_NE(0, code);
        EXPECT_NE(1, code);
        EXPECT_NE(4, code);
        EXPECT_NE(3, code);
    }
    EXPECT_EQ((Mouse{kAim, -1, -1}), mice.back());
}

TEST_F(Gestures, TheFirstMoveTurnsByNothingAndLaterMovesByTheirStep)
{
    controls->rotateMax = [] { return 3; };
    controls->gestures().setCurve(RotateCurve{3, 0, 100}); // factor 3 for any step
    down(800, 300);
    move(900, 300);
    move(910, 320);
    std::vector<Mouse> turns;
    for (const Mouse& m : mice)
        if (m.code == 6)
            turns.push_back(m);
    ASSERT_EQ(2u, turns.size());
    EXPECT_EQ((Mouse{6, 640, 360}), turns[0]);
    // 10 px right turns 30; 20 px down counts half, times 3.
    EXPECT_EQ((Mouse{6, 670, 390}), turns[1]);
}

TEST_F(Gestures, TheCurveClampsItsInputAndSurvivesAnEmptyRange)
{
    const RotateCurve c{1, 10, 40};
    const int m = 5;
    auto expected = [&](double t) { return float(1 + (std::sin(t * 3.141592653 / 30) + 1) * (m - 1) * 0.5); };
    EXPECT_FLOAT_EQ(expected(40), c.factor(100, m)); // above maxinput counts as maxinput
    EXPECT_FLOAT_EQ(expected(40), c.factor(-100, m));
    EXPECT_FLOAT_EQ(expected(10), c.factor(2, m)); // below mininput counts as mininput
    EXPECT_FLOAT_EQ(expected(25), c.factor(25, m));

    // Equal limits in the option file: a finite factor between minout and the maximum.
    const RotateCurve flat{1, 20, 20};
    for (float step : {0.f, 20.f, 50.f}) {
        const float k = flat.factor(step, m);
        EXPECT_TRUE(std::isfinite(k)) << step;
        EXPECT_GE(k, 1.f);
        EXPECT_LE(k, float(m));
    }
}

TEST_F(Gestures, TheCurveComesFromTheOptionFile)
{
    const RotateCurve c = RotateCurve::load();
    EXPECT_EQ(1, c.minOut);
    EXPECT_EQ(2, c.minInput);
    EXPECT_EQ(60, c.maxInput);
}

// Behind the gestures sit the fight module (mouse priority 2, it may take a
// press) and the player's digging and placing (priority 3, recorded here),
// as in the game; the shipped rotate-speed curve; planks in hand.
class GesturesBehindTheFight : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        start(1);
        held.type = 1;
        held.id = 5;
        fight = std::make_unique<FightBase>();
        fight->getCurItem = [this]() -> SItem& { return held; };
        fight->Start();
        fight->registMouseEvent();
        block_.eventReceiver->regMouseEvent(
            [this](const xEvent::xMouseInput& m) {
                if (m.Event != kAim)
                    player.push_back({m.Event, m.X, m.Y});
                return false;
            },
            3);
    }
    void TearDown() override
    {
        fight.reset();
        // The weapons read their tables through the block's file cache,
        // which the client driver owns in the program.
        delete block_.configCache;
        block_.configCache = nullptr;
        ControlsTest::TearDown();
    }
    std::vector<int> playerCodes() const
    {
        std::vector<int> codes;
        for (const Mouse& m : player)
            codes.push_back(m.code);
        return codes;
    }

    SItem held{};
    std::unique_ptr<FightBase> fight;
    std::vector<Mouse> player;
};

// At every view speed a click places and a held press digs, straight away
// or right after a turn of the view (the turn's offsets grow with the speed,
// the finger's travel does not); a drag turns and neither places nor digs.
TEST_F(GesturesBehindTheFight, ClicksPlaceAndDragsTurnAtEveryViewSpeed)
{
    struct Gesture {
        const char* what;
        std::function<void()> play;
        std::vector<int> reaches; // what the player's handler gets
    };
    const Gesture gestures[] = {
        {"a click", [this] { down(640, 500), up(640, 500); }, {1, 4}},
        {"a click with a pixel of jitter", [this] { down(640, 500), move(641, 500), up(641, 500); }, {6, 1, 4}},
        {"a click that slips 9 px and back",
         [this] { down(640, 500), move(645, 500), move(649, 500), move(640, 500), up(640, 500); },
         {6, 6, 6, 1, 4}},
        {"a press held still", [this] { down(640, 500), runFor(400), up(640, 500); }, {0, 3}},
        {"a drag", [this] { down(600, 500), move(640, 500), move(700, 500), move(760, 500), up(760, 500); },
         {6, 6, 6}},
    };
    // The play test's turn: 20 px steps down the right of the screen.
    auto turnDown = [this] { down(1000, 150), move(1000, 170), move(1000, 190), up(1000, 190); };
    int lastTurn = 0;
    for (int speed : {1, 2, 8, 20}) {
        controls->rotateMax = [speed] { return speed; };
        for (bool afterTurn : {false, true})
            for (const Gesture& g : gestures) {
                SCOPED_TRACE(std::string(g.what) + (afterTurn ? " after a turn" : "") + " at view speed " +
                             std::to_string(speed));
                if (afterTurn)
                    turnDown();
                player.clear();
                g.play();
                EXPECT_EQ(g.reaches, playerCodes());
            }
        // The drag turns right, further at a higher speed.
        int turn = 0;
        for (const Mouse& m : player)
            turn += m.x - 640;
        EXPECT_GT(turn, lastTurn) << speed;
        lastTurn = turn;
    }
}

TEST_F(Gestures, StickFingersAreNoGesture)
{
    // A finger in the stick's zone is the stick's.
    down(200, 500);
    move(300, 500);
    runFor(400);
    up(300, 500);
    EXPECT_TRUE(mice.empty());
    EXPECT_EQ(0, controls->shared().state);

    // A steering finger that leaves the zone and lifts there is no tap either.
    down(200, 500);
    move(300, 500);
    move(700, 500);
    keys.clear();
    up(700, 500);
    EXPECT_TRUE(mice.empty());
    EXPECT_FALSE(keys.empty()); // the stick let its keys go
}

} // namespace
