// Touches that no control takes become the engine's mouse events: taps,
// long presses, drags that turn along the rotate-speed curve, and the stick's
// fingers left alone.
#include "ui/controls/ControlsFixture.h"

#include <cmath>

using namespace controlstest;

namespace {

constexpr int kAim = xEvent::MOUSE_AIM;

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
    down(800, 300);
    runFor(235);
    EXPECT_EQ((std::vector<int>{kAim}), mouseCodes());
    runFor(10); // the fourth tick, at 240 ms
    EXPECT_EQ((Mouse{0, 800, 300}), mice.back());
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
