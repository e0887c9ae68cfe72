// Whether a press has become a drag: measured on the finger (the aim point
// posted with every move), never on a move's turn offset, which grows with the
// view speed and would make a wobbling click a drag.
#pragma once

#include <cstdlib>

class DragGate {
public:
    // How far the finger may wander on either axis before the press drags.
    static constexpr int kPixels = 40;

    // A move with the finger at (x, y): the first one after the press notes
    // where the finger went down, a later one farther than kPixels makes it a drag.
    void move(int x, int y)
    {
        if (down_[0] == 0 && down_[1] == 0) {
            down_[0] = x;
            down_[1] = y;
        } else if (std::abs(x - down_[0]) > kPixels || std::abs(y - down_[1]) > kPixels) {
            dragging_ = true;
        }
    }

    // The finger's aim point: off the screen means the finger lifted, and a
    // drag (which posts no release) ends with it, so the next press is its own.
    void aim(int x, int y)
    {
        if (x < 0 || y < 0)
            lift();
    }

    // The gesture is over: no drag, and the next move notes a new press point.
    void lift()
    {
        dragging_ = false;
        forgetPress();
    }

    // The next move notes a new press point; a drag under way stays one.
    void forgetPress() { down_[0] = down_[1] = 0; }

    bool dragging() const { return dragging_; }

private:
    int down_[2] = {0, 0};
    bool dragging_ = false;
};
