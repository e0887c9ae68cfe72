// The touch gestures: touches that no on-screen element takes become the
// engine's mouse events, which the camera (turning) and the local player
// (aiming, digging, placing) read. A drag turns the view along the
// rotate-speed curve, a short tap is a right click, a touch held in place is
// a held left button. Posted codes: 14 the finger point (aim; (-1, -1) at the
// end of every gesture), 6 a turn, 1 and 4 a tap, 0 and 3 a long press.
// Main thread only; the gesture clock is a 60 ms timer of the timer factory.
#pragma once

#include "ui/controls/I_ControlPanel.h"

#include <functional>
#include <memory>

class I_Timer;
struct EngineBlock;

// The rotate-speed curve: how much of the turn maximum a step of the finger gets.
struct RotateCurve {
    int minOut = 0;
    int minInput = 0;
    int maxInput = 0;

    // Read from "config/option.xml" under the resource root ("set.rotateSpeed.*");
    // a missing key reads 0.
    static RotateCurve load();
    // The factor for a step of `step` pixels with turn maximum m: between
    // minOut and m. An empty input range (maxInput == minInput) gives the
    // middle of that span instead of dividing by zero.
    float factor(float step, int m) const;
};

class TouchHelper {
public:
    enum State { NONE = 0, DOWN = 1, MOVE = 2, UP = 3, DIG = 4 };

    explicit TouchHelper(controls::StickShared& shared);
    ~TouchHelper();
    TouchHelper(const TouchHelper&) = delete;
    TouchHelper& operator=(const TouchHelper&) = delete;

    // Offered every touch first (the interface's own routing); true takes it.
    std::function<bool(const xEvent::xTouchInput&)> preFilter;
    // The turn maximum (the player's view speed); 1 without it.
    std::function<int()> rotateMax;

    // Reads the curve and the screen size; the timer is made on first use.
    void start();
    // The touch handler: the pre-filter, then the gestures.
    bool onTouch(const xEvent::xTouchInput& touch);
    // The gesture clock's tick.
    void tick();

    State state() const { return state_; }
    const RotateCurve& curve() const { return curve_; }
    void setCurve(RotateCurve c) { curve_ = c; }

private:
    bool gesture(const xEvent::xTouchInput& touch);
    void post(int code, int x, int y);

    controls::StickShared& shared_;
    EngineBlock* block_ = nullptr;
    RotateCurve curve_;
    int screenW_ = 0, screenH_ = 0;
    std::shared_ptr<I_Timer> timer_;
    bool digPosted_ = false;
    int tickCount_ = 0;
    State state_ = NONE;
    float pressPoint_[2] = {-1, -1};
    float previous_[2] = {0, 0};
    bool moved_ = false; // a move came since the finger went down
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
