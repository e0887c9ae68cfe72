// A movement control on the screen: the floating stick or the direction pad.
// The owner starts it, routes touches to it and shows the chosen one. Both
// steer by posting the movement keys (W, A, S, D, space) through the engine.
#pragma once

#include "engine/xEvent.h"

class I_ControlPanel {
public:
    virtual void start() = 0;
    virtual void setShow(bool shown) = 0;
    // A touch as a pressed flag (false: the finger went up) and a point.
    virtual bool touchDown(bool pressed, float x, float y) = 0;
    // While true the owner's panels are skipped: the control owns the finger.
    virtual bool isActive() = 0;
    virtual bool eventTouch(const xEvent::xTouchInput& touch) = 0;
    virtual bool isTouchAt(int x, int y) = 0;
    virtual ~I_ControlPanel() = default;
};

namespace controls {

// Engine key codes the controls post.
enum Key : int { KeyW = 87, KeyA = 65, KeyS = 83, KeyD = 68, KeySpace = 32 };

// Shared by the stick and the gestures: which finger steers, and whether the
// last stick finger steered (so its release is no tap).
struct StickShared {
    unsigned long long owner = 0; // touch id + 1; 0 = none
    int state = 0;                // 0 idle, 1 steering, 2 released after steering
    bool shown = false;           // the stick is on screen (its scheme, with the HUD)
};

// The stick's zone, where its outline is drawn: design units (4, 360) to
// (420, 716) of the 1280 x 720 screen, scaled to the screen.
inline void stickZone(int w, int h, int& x1, int& y1, int& x2, int& y2)
{
    const double sx = w / 1280.0, sy = h / 720.0;
    x1 = int(4 * sx);
    y1 = int(360 * sy);
    x2 = int(420 * sx);
    y2 = int(716 * sy);
}
inline bool inStickZone(int x, int y, int w, int h)
{
    int x1, y1, x2, y2;
    stickZone(w, h, x1, y1, x2, y2);
    return x >= x1 && x < x2 && y >= y1 && y < y2;
}

} // namespace controls
