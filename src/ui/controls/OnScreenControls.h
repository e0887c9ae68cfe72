// The on-screen controls together: the movement stick, the direction pad,
// the control-scheme choice and the touch gestures, with their part of the
// touch routing. The UI owns one and fills the hooks; start registers the
// gestures with the engine's event receiver (touch priority 3), so every
// touch passes the routing first and what nobody takes becomes a gesture.
// Main thread only.
#pragma once

#include "ui/controls/ControlMethod.h"
#include "ui/controls/ControlMove.h"
#include "ui/controls/ControlPanel.h"
#include "ui/controls/TouchHelper.h"

#include <functional>
#include <memory>

class OnScreenControls {
public:
    OnScreenControls();
    ~OnScreenControls();
    OnScreenControls(const OnScreenControls&) = delete;
    OnScreenControls& operator=(const OnScreenControls&) = delete;

    // The interface's panels and buttons, asked before the controls (a true
    // answer takes the touch); skipped while the stick steers.
    std::function<bool(const xEvent::xTouchInput&)> panels;
    // What lies over the scheme choice while it is open (the reconnecting
    // notice, the exit dialog), asked before the choice; true takes the touch.
    std::function<bool(const xEvent::xTouchInput&)> overChoice;
    // The player's view speed: the most a drag step turns.
    std::function<int()> rotateMax;
    std::function<void(bool open)> panelHook;
    std::function<void(bool visible)> hudHook;
    std::function<void(const wchar_t* text, int ms, void* colour)> tipHook;

    // Starts the stick and the pad and registers the gestures; the stored
    // scheme is applied (or the choice opened) at the camera's start.
    void start();
    // The controls' part of the routing; true takes the touch.
    bool routeTouch(const xEvent::xTouchInput& touch);

    void setControlMethod(bool stick);
    // The pad shows from the game camera's start, with the HUD, in the pad scheme.
    void onCameraStart();
    void setHudShown(bool shown);
    bool getControlMethod() const { return stickScheme_; }

    ControlMove& stick() { return stick_; }
    ControlPanel& pad() { return pad_; }
    TouchHelper& gestures() { return gestures_; }
    ControlMethod& method() { return *method_; }
    // The scheme chooser, for an owner that installs it as a panel of its own.
    std::shared_ptr<ControlMethod> methodPanel() const { return method_; }
    controls::StickShared& shared() { return shared_; }

private:
    controls::StickShared shared_;
    ControlMove stick_{shared_};
    ControlPanel pad_;
    TouchHelper gestures_{shared_};
    std::shared_ptr<ControlMethod> method_ = std::make_shared<ControlMethod>();
    void updatePad();

    bool stickScheme_ = true;
    bool cameraStarted_ = false;
    bool hudShown_ = true;
    bool started_ = false;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
