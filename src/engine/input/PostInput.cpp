/*
 * Feeds made-up mouse and key events into the engine's normal input path and lets handlers tell
 * them from real ones. Mouse events carry a mark in their button states; for keys, postingKey is
 * true during delivery, which works because postEventFromUser handles the event before it returns.
 */
#include "engine/input/PostInput.h"

#include "core/EngineBlock.h"
#include "engine/xEvent.h"

#include <irrlicht.h>

namespace engine {

namespace {
std::int64_t pressMs = 0;
int posting = 0; // postKeyEvent calls under way (one may lead to another)
} // namespace

void setGesturePressMs(std::int64_t ms) { pressMs = ms; }

std::int64_t gesturePressMs() { return pressMs; }

bool postMouseEvent(EngineBlock* block, int code, int x, int y)
{
    if (!block || !block->device)
        return false;
    irr::SEvent ev{};
    ev.EventType = irr::EET_MOUSE_INPUT_EVENT;
    ev.MouseInput.X = x;
    ev.MouseInput.Y = y;
    ev.MouseInput.Event = static_cast<irr::EMOUSE_INPUT_EVENT>(code);
    ev.MouseInput.ButtonStates = xEvent::kPostedMouse;
    block->device->postEventFromUser(ev);
    return true;
}

bool postKeyEvent(EngineBlock* block, int key, bool pressed)
{
    return block && postKeyEvent(block->device, key, pressed);
}

bool postKeyEvent(irr::IrrlichtDevice* device, int key, bool pressed)
{
    if (!device)
        return false;
    irr::SEvent ev{};
    ev.EventType = irr::EET_KEY_INPUT_EVENT;
    ev.KeyInput.Key = static_cast<irr::EKEY_CODE>(key);
    ev.KeyInput.PressedDown = pressed;
    ev.KeyInput.Char = 0;
    // A count, not a flag: if a handler posts a second key, it goes 1, 2, 1, and still reads as
    // posting for the outer event.
    ++posting;
    device->postEventFromUser(ev);
    --posting;
    return true;
}

bool postingKey() { return posting > 0; }

} // namespace engine
