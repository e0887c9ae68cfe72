// The floating stick: its zone, the dead zone of the direction rule, the keys
// it holds and releases, one finger at a time, space after a rest, and the
// shape it draws.
#include "ui/controls/ControlsFixture.h"

using namespace controlstest;
using controls::KeyA;
using controls::KeyD;
using controls::KeyS;
using controls::KeySpace;
using controls::KeyW;

namespace {

class Stick : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        start(1);
    }
    ControlMove& stick() { return controls->stick(); }
};

// The stick takes a finger exactly inside the outline it draws, and only
// while it is shown (hidden with the HUD).
TEST_F(Stick, TakesOnlyFingersInsideItsDrawnOutline)
{
    const Rect2D a = stick().area();
    EXPECT_EQ(4, a.x1);
    EXPECT_EQ(360, a.y1);
    EXPECT_EQ(420, a.x2);
    EXPECT_EQ(716, a.y2);
    auto taken = [&](int x, int y) {
        xEvent::xTouchInput t;
        t.Event = xEvent::TOUCH_PRESSED_DOWN;
        t.X = x;
        t.Y = y;
        const bool used = stick().eventTouch(t);
        t.Event = xEvent::TOUCH_LEFT_UP;
        stick().eventTouch(t);
        return used;
    };
    const struct {
        int x, y;
        bool taken;
    } cases[] = {{a.x1, a.y1, true},     {a.x2 - 1, a.y2 - 1, true}, {a.x2, 500, false}, {200, a.y1 - 1, false},
                 {a.x1 - 1, 500, false}, {200, a.y2, false},         {100, 100, false}, {425, 289, false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.taken, taken(c.x, c.y)) << c.x << "," << c.y;
    controls->setHudShown(false);
    EXPECT_FALSE(taken(200, 500));
    controls->setHudShown(true);
    EXPECT_TRUE(taken(200, 500));
}

// A drag that starts left of the outline, above it, turns the view: only the
// outlined area is the stick's.
TEST_F(Stick, ADragBesideTheOutlineTurnsTheView)
{
    down(200, 300);
    move(260, 300);
    move(320, 300);
    up(320, 300);
    EXPECT_TRUE(keys.empty());
    EXPECT_FALSE(mice.empty());
}

TEST_F(Stick, DeadZoneThenTheDirectionKeys)
{
    const struct {
        int dx, dy;
        std::vector<int> held;
    } cases[] = {{55, 0, {}},     {56, 0, {KeyD}},  {-56, 0, {KeyA}},       {0, 45, {}},
                 {0, 46, {KeyS}}, {0, -46, {KeyW}}, {60, -50, {KeyW, KeyD}}};
    for (const auto& c : cases) {
        keys.clear();
        down(200, 500);
        move(200 + c.dx, 500 + c.dy);
        std::vector<Key> expected;
        for (int k : {KeyS, KeyA, KeyW, KeyD})
            for (int h : c.held)
                if (h == k)
                    expected.push_back({k, true});
        EXPECT_EQ(expected, keys) << c.dx << "," << c.dy;
        EXPECT_EQ(!c.held.empty(), stick().isActive());
        up(200 + c.dx, 500 + c.dy);
    }
}

TEST_F(Stick, BackToTheCentreReleasesOnceAndLiftingReleasesEverything)
{
    down(200, 500);
    move(280, 500);
    move(290, 500); // held keys are reported again on every move
    move(210, 500);
    move(205, 500);
    EXPECT_EQ((std::vector<Key>{{KeyD, true}, {KeyD, true}, {KeyD, false}}), keys);
    EXPECT_FALSE(stick().isActive());

    move(200, 600);
    keys.clear();
    // Straight to the stick: the gestures would clear the mark again at once.
    xEvent::xTouchInput lift;
    lift.Event = xEvent::TOUCH_LEFT_UP;
    lift.X = 200;
    lift.Y = 600;
    EXPECT_FALSE(stick().eventTouch(lift));
    EXPECT_EQ((std::vector<Key>{{KeyS, false}, {KeyA, false}, {KeyW, false}, {KeyD, false}, {KeySpace, false}}),
              keys);
    EXPECT_FALSE(stick().held());
    EXPECT_EQ(2, controls->shared().state); // the release of a steering finger is no tap
}

TEST_F(Stick, ASecondFingerIsIgnoredWhileTheFirstOwnsTheStick)
{
    down(200, 500, 0);
    move(300, 500, 0);
    keys.clear();
    xEvent::xTouchInput other;
    other.ID = 1;
    other.X = 100;
    other.Y = 600;
    other.Event = xEvent::TOUCH_PRESSED_DOWN;
    EXPECT_FALSE(stick().eventTouch(other));
    other.Event = xEvent::TOUCH_LEFT_UP;
    EXPECT_FALSE(stick().eventTouch(other));
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(stick().keyHeld(KeyD));
}

TEST_F(Stick, ARestingFingerHoldsSpaceUntilItMoves)
{
    down(200, 500);
    runFor(240);
    EXPECT_TRUE(keys.empty());
    runFor(40); // ten ticks at rest, then the eleventh (275 ms) holds space
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ((Key{KeySpace, true}), keys.back());
    const std::size_t held = keys.size();
    runFor(50);
    EXPECT_GT(keys.size(), held); // re-posted every 25 ms

    move(210, 505); // inside the dead zone: the rest count starts again
    keys.clear();
    runFor(200);
    EXPECT_TRUE(keys.empty());
    up(210, 505);
    EXPECT_EQ((Key{KeySpace, false}), keys.back());
}

TEST_F(Stick, TheShapeJoinsTheAnchorToTheFinger)
{
    EXPECT_TRUE(stick().shapeColumns().empty());
    down(200, 500);
    move(300, 500);
    const auto& cols = stick().shapeColumns();
    ASSERT_FALSE(cols.empty());
    // Base disc of radius 65 - 100/20 = 60 near the anchor, the finger's disc of 20.
    auto column = [&](int x) -> const ControlMove::Column* {
        for (const auto& c : cols)
            if (c.x == x)
                return &c;
        return nullptr;
    };
    const auto* atBase = column(208);
    const auto* atFinger = column(300);
    ASSERT_NE(nullptr, atBase);
    ASSERT_NE(nullptr, atFinger);
    EXPECT_NEAR(60 * 2, atBase->bottom - atBase->top, 2);
    EXPECT_NEAR(20 * 2, atFinger->bottom - atFinger->top, 2);
    EXPECT_EQ(nullptr, column(330)); // past the finger's disc
    EXPECT_EQ(nullptr, column(140));
}

} // namespace
