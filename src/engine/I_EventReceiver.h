// Where modules register for input: mouse and touch handlers in four priority
// lists (0 first; the first handler answering true ends that event's delivery),
// key, GUI and user-event handlers on signals that call every handler.
// Reached through EngineBlock::eventReceiver once the engine is open.
// Registrations last as long as the receiver.
#pragma once

#include "engine/xEvent.h"

#include <functional>

class I_EventReceiver {
public:
    virtual void regGuiEvent(std::function<bool(void*)> handler) = 0;
    virtual void regMouseEvent(std::function<bool(const xEvent::xMouseInput&)> handler, int priority) = 0;
    virtual void regKeyEvent(std::function<bool(const xEvent::xKeyInput&)> handler) = 0;
    // Every user event: (id, value).
    virtual void regUserEvent(std::function<bool(int, int)> handler) = 0;
    virtual void regTouchEvent(std::function<bool(const xEvent::xTouchInput&)> handler, int priority) = 0;
    // User events of one id (0 to 19): receives the value.
    virtual void regUserEventById(std::function<bool(int)> handler, int id) = 0;

protected:
    ~I_EventReceiver() = default; // owned by the engine, never deleted through here
};
