// Input that the game makes itself (the on-screen stick and pad, the touch
// gestures), posted through the engine device so that it reaches the camera's
// animator, the GUI and the game's handlers exactly like real input. Posted
// mouse events carry xEvent::kPostedMouse.
#pragma once

#include <cstdint>

struct EngineBlock;
namespace irr {
class IrrlichtDevice;
}

namespace engine {

// False without a device.
bool postMouseEvent(EngineBlock* block, int code, int x, int y);
bool postKeyEvent(EngineBlock* block, int key, bool pressed);
bool postKeyEvent(irr::IrrlichtDevice* device, int key, bool pressed);
// Whether the key event being delivered now is one the game posted (through
// postKeyEvent), not one from the window. Main thread only.
bool postingKey();

// When the finger (or button) behind the gestures being posted went down, in
// monotonic milliseconds (0 before any): a hold is timed from it, not from the
// frame that recognised the gesture. Main thread only.
void setGesturePressMs(std::int64_t ms);
std::int64_t gesturePressMs();

} // namespace engine
