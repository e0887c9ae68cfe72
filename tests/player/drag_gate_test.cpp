/*
 * Plays a table of finger steps through a DragGate and checks after each step whether it reports a
 * drag. The test hands its rows to run, which passes them one by one to play and then compares the
 * gate's dragging() with the row. The rows share one gate, so an expectation can depend on the
 * rows before it, and their order matters.
 */
#include "player/DragGate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

enum class Step { Move, Aim, Lift, ForgetPress };

struct Case {
    Step step;
    // Read only for Move and Aim; the Lift and ForgetPress rows carry 0, 0 as filler.
    int x, y;
    bool dragging; // after the step
    const char* what;
};

void play(DragGate& gate, const Case& c)
{
    switch (c.step) {
    case Step::Move:
        gate.move(c.x, c.y);
        break;
    case Step::Aim:
        gate.aim(c.x, c.y);
        break;
    case Step::Lift:
        gate.lift();
        break;
    case Step::ForgetPress:
        gate.forgetPress();
        break;
    }
}

void run(const Case* begin, const Case* end)
{
    DragGate gate;
    for (const Case* c = begin; c != end; ++c) {
        // The trace gives the zero-based row, so a failure at 3 means the move to 541, 300.
        // EXPECT_EQ does not stop the loop, so later rows still run.
        SCOPED_TRACE(std::to_string(c - begin) + ": " + c->what);
        play(gate, *c);
        EXPECT_EQ(c->dragging, gate.dragging());
    }
}

} // namespace

// One gesture after another: the press point is where the first move found
// the finger, and only the finger's distance from it on either axis counts.
TEST(DragGate, TheFingerFartherThanFortyPixelsFromItsPressDragsUntilItLifts)
{
    // A new or removed row can shift the press point for those after it: near the end the move to
    // 400, 300 sets it, which puts 440 at 40 away and 359 at 41.
    const Case steps[] = {
        {Step::Move, 500, 300, false, "the first move notes the press point"},
        {Step::Move, 540, 260, false, "forty pixels on both axes is still a press"},
        {Step::Move, 460, 340, false, "and on the other side"},
        {Step::Move, 541, 300, true, "forty-one to the right drags"},
        {Step::Move, 500, 300, true, "a drag stays one when the finger comes back"},
        {Step::Aim, 520, 310, true, "an aim on the screen is the finger still down"},
        {Step::Aim, -1, -1, false, "an aim off the screen is the lift"},
        {Step::Move, 900, 700, false, "the next press notes its own point"},
        {Step::Move, 900, 659, true, "forty-one up drags"},
        {Step::Lift, 0, 0, false, "a release ends it"},
        {Step::Move, 100, 100, false, "a press again"},
        {Step::Move, 141, 100, true, "drags again"},
        {Step::Aim, 50, -1, false, "either coordinate off the screen lifts"},
        {Step::Move, 10, 10, false, "press"},
        {Step::Move, 51, 10, true, "drag"},
        {Step::ForgetPress, 0, 0, true, "forgetting the press keeps the drag"},
        {Step::Move, 300, 300, true, "the next move notes a new press point"},
        {Step::Lift, 0, 0, false, "lift"},
        {Step::Move, 300, 300, false, "press"},
        {Step::ForgetPress, 0, 0, false, "forget the press point before it drags"},
        {Step::Move, 400, 300, false, "so this move is a new press point, not a drag"},
        {Step::Move, 440, 300, false, "measured from there"},
        {Step::Move, 359, 300, true, "forty-one to the left of it drags"},
    };
    run(std::begin(steps), std::end(steps));
}
