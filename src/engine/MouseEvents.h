// The engine's mouse event codes that the game's mouse handlers
// (I_EventReceiver::regMouseEvent) compare against: the values of the
// engine's own mouse events, and Aim, one past its last code. The window's
// mouse reaches the game as touch 0; the handlers see the mouse events the
// touch gestures post (engine/input/PostInput.h), so each code also names the
// gesture that posts it.
#pragma once

#include <cstdint>

namespace mouseevent {

constexpr std::int32_t LeftDown = 0;  // a long press began: dig or attack
constexpr std::int32_t RightDown = 1; // a tap: use or place
constexpr std::int32_t LeftUp = 3;    // the long press ended
constexpr std::int32_t RightUp = 4;   // the tap ended
constexpr std::int32_t Moved = 6;     // a drag turned the camera: the offset from the screen centre
constexpr std::int32_t Aim = 14;      // the finger's point; (-1, -1) when it lifts

} // namespace mouseevent
