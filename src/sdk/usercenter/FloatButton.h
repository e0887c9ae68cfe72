// The floating toolbar's views: `FloatButton`, the 45-point button the player
// drags over the game (it glides to the nearest edge of its host view when
// the finger lifts); `FloatButtonView`, a container that keeps the touches
// it gets. Frames are in points of the host view. Main thread only.
#pragma once

#include "sdk/core/Controls.h"

#include <memory>
#include <vector>

namespace sdk {

struct Point {
    double x = 0, y = 0;
};

// The stages of a one-finger drag, as a pan gesture reports them.
enum class PanState { Began, Changed, Ended, Cancelled, Failed };

class FloatButton : public Button {
public:
    // The view the button lies in (its "superview").
    std::weak_ptr<View> superview;
    bool isMoving = false;
    // Places of the host the button must not come to rest on (the game's own
    // controls), in points of the host view.
    std::vector<Rect> keepClear;

    // The drag: the button's centre follows the touch (in the superview)
    // until the drag ends, then it settles against the nearest edge: top,
    // bottom, left, right in that order when distances tie; on that edge, or
    // the next nearest, at the place nearest the drop that keeps clear.
    void handlePanFrom(PanState state, Point location);
    // Moves it 100 points down.
    void changeFrame() { frame.y += 100; }

    Point center() const { return {frame.x + frame.width / 2, frame.y + frame.height / 2}; }
    void setCenter(Point c)
    {
        frame.x = c.x - frame.width / 2;
        frame.y = c.y - frame.height / 2;
    }
};

class FloatButtonView : public View {
public:
    std::weak_ptr<FloatButton> floatButton;
};

} // namespace sdk
