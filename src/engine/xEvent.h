// The input records handed to the game's input handlers. Codes pass through
// from the engine unchanged; touches come from our own touch layer (the mouse's
// left button on the desktop, or records injected by tests).
#pragma once

#include "engine/MouseEvents.h"

#include <cstdint>

namespace xEvent {

struct xMouseInput {
    int32_t X = 0;
    int32_t Y = 0;
    float Wheel = 0.f;
    bool Shift : 1;
    bool Control : 1;
    uint32_t ButtonStates = 0; // bit 0 left, bit 1 right, bit 2 middle
    bool left = false;
    bool right = false;
    bool middle = false;
    int32_t Event = 0; // the engine's mouse event code
    xMouseInput() : Shift(false), Control(false) {}
};

// Set in ButtonStates on the mouse events that the game posts itself (the
// touch gestures); events from the window system never carry it.
constexpr uint32_t kPostedMouse = 0x80000000u;

struct xKeyInput {
    wchar_t Char = 0;
    int32_t Key = 0; // the engine's key code (88 X, 160/161 the shift keys)
    bool PressedDown : 1;
    bool Shift : 1;
    bool Control : 1;
    xKeyInput() : PressedDown(false), Shift(false), Control(false) {}
};

// Touch event codes, as the phone's engine numbers them.
enum TouchEvent : int32_t {
    TOUCH_PRESSED_DOWN = 0,
    TOUCH_LEFT_UP = 1,
    TOUCH_MOVED = 2,
};

struct xTouchInput {
    uint64_t ID = 0;
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Event = 0; // a TouchEvent
};

} // namespace xEvent
