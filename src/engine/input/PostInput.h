// Input that the game makes itself (the on-screen stick and pad, the touch
// gestures), posted through the engine device so that it reaches the camera's
// animator, the GUI and the game's handlers exactly like real input. Posted
// mouse events carry xEvent::kPostedMouse.
#pragma once

struct EngineBlock;

namespace engine {

// False without a device.
bool postMouseEvent(EngineBlock* block, int code, int x, int y);
bool postKeyEvent(EngineBlock* block, int key, bool pressed);

} // namespace engine
