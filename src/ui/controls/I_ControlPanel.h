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
};

// The stick's zone: the left third of the screen below its upper two fifths.
inline bool inStickZone(int x, int y, int w, int h) { return x >= 0 && y >= 0 && x < w / 3 && y > (h / 5) * 2; }

} // namespace controls
