#include "engine/EventReceiver.h"

#include "engine/input/PostInput.h"
#include "platform/text/TextView.h"

#include <irrlicht.h>

namespace {

// One table for the process: modules register per-id handlers before the
// engine opens, and they stay for the life of the process.
std::vector<std::vector<std::function<bool(int)>>>& perIdTable()
{
    static std::vector<std::vector<std::function<bool(int)>>> table(EventReceiver::kUserEventIds);
    return table;
}

template <class List, class Record>
void deliverByPriority(const List& lists, const Record& record)
{
    for (const auto& list : lists) {
        // A copy: handlers may register more handlers while this one runs.
        auto copy = list;
        for (const auto& handler : copy) {
            auto h = handler;
            if (h && h(record))
                return;
        }
    }
}

} // namespace

EventReceiver::EventReceiver() = default;

EventReceiver::~EventReceiver()
{
    guiSignal_.disconnect_all_slots();
    keySignal_.disconnect_all_slots();
    userSignal_.disconnect_all_slots();
}

bool EventReceiver::OnEvent(const irr::SEvent& event)
{
    switch (event.EventType) {
    case irr::EET_GUI_EVENT:
        if (!guiSignal_.empty())
            guiSignal_(const_cast<irr::SEvent::SGUIEvent*>(&event.GUIEvent));
        break;
    case irr::EET_MOUSE_INPUT_EVENT:
        onMouse(event.MouseInput);
        break;
    case irr::EET_KEY_INPUT_EVENT:
        if (windowKeyHook_ && !engine::postingKey() &&
            windowKeyHook_(event.KeyInput.Key, event.KeyInput.PressedDown))
            return true;
        // An Esc that closes a layer over the game (or that a modal one holds)
        // reaches neither the game's keys nor the GUI.
        if (event.KeyInput.Key == irr::KEY_ESCAPE && platform::layerTakesEscape(event.KeyInput.PressedDown))
            return true;
        // Keys typed into a text field are the field's, not the game's.
        if (keyEnabled_ && !keySignal_.empty() &&
            !platform::textFieldTakesKey(event.KeyInput.Key == irr::KEY_ESCAPE, event.KeyInput.PressedDown)) {
            xEvent::xKeyInput k;
            k.Char = event.KeyInput.Char;
            k.Key = event.KeyInput.Key;
            k.PressedDown = event.KeyInput.PressedDown;
            k.Shift = event.KeyInput.Shift;
            k.Control = event.KeyInput.Control;
            keySignal_(k);
        }
        break;
    case irr::EET_USER_EVENT:
        onUser(event.UserEvent.UserData1, event.UserEvent.UserData2);
        break;
    default: // joystick, log text: nobody listens
        break;
    }
    return false;
}

void EventReceiver::onMouse(const irr::SEvent::SMouseInput& in)
{
    xEvent::xMouseInput m;
    m.X = in.X;
    m.Y = in.Y;
    m.Wheel = in.Wheel;
    m.Shift = in.Shift;
    m.Control = in.Control;
    m.ButtonStates = in.ButtonStates;
    m.left = (in.ButtonStates & irr::EMBSM_LEFT) != 0;
    m.right = (in.ButtonStates & irr::EMBSM_RIGHT) != 0;
    m.middle = (in.ButtonStates & irr::EMBSM_MIDDLE) != 0;
    m.Event = in.Event;
    // The game's mouse is the touch layer's: events it posts go to the mouse
    // handlers; the window system's mouse is touch 0 and nothing else, so a
    // real press never digs or places behind the gestures' back.
    if (in.ButtonStates & xEvent::kPostedMouse) {
        m.ButtonStates &= ~xEvent::kPostedMouse;
        deliverByPriority(mouseLists_, m);
        return;
    }
    mouseAsTouch(m);
}

void EventReceiver::mouseAsTouch(const xEvent::xMouseInput& in)
{
    xEvent::xTouchInput t;
    t.ID = 0;
    t.X = in.X;
    t.Y = in.Y;
    switch (in.Event) {
    case irr::EMIE_LMOUSE_PRESSED_DOWN:
        if (touchHeld_)
            return; // a second press without a release (focus games): keep one touch
        touchHeld_ = true;
        t.Event = xEvent::TOUCH_PRESSED_DOWN;
        break;
    case irr::EMIE_MOUSE_MOVED:
        if (!touchHeld_)
            return;
        t.Event = xEvent::TOUCH_MOVED;
        break;
    case irr::EMIE_LMOUSE_LEFT_UP:
        if (!touchHeld_)
            return;
        touchHeld_ = false;
        t.Event = xEvent::TOUCH_LEFT_UP;
        break;
    default:
        return;
    }
    onTouch(t);
}

void EventReceiver::onTouch(const xEvent::xTouchInput& touch) { deliverByPriority(touchLists_, touch); }

void EventReceiver::onUser(int id, int value)
{
    if (!userSignal_.empty())
        userSignal_(id, value);
    // Ids outside the table reach the signal only.
    if (id < 0 || id >= kUserEventIds)
        return;
    auto copy = perIdTable()[static_cast<size_t>(id)];
    for (auto& handler : copy)
        if (handler)
            handler(value);
}

void EventReceiver::regGuiEvent(std::function<bool(void*)> handler) { guiSignal_.connect(std::move(handler)); }

void EventReceiver::regMouseEvent(std::function<bool(const xEvent::xMouseInput&)> handler, int priority)
{
    if (priority < 0 || priority >= kPriorities)
        return;
    mouseLists_[static_cast<size_t>(priority)].push_back(std::move(handler));
}

void EventReceiver::regKeyEvent(std::function<bool(const xEvent::xKeyInput&)> handler)
{
    keySignal_.connect(std::move(handler));
}

void EventReceiver::regUserEvent(std::function<bool(int, int)> handler)
{
    userSignal_.connect(std::move(handler));
}

void EventReceiver::regTouchEvent(std::function<bool(const xEvent::xTouchInput&)> handler, int priority)
{
    if (priority < 0 || priority >= kPriorities)
        return;
    touchLists_[static_cast<size_t>(priority)].push_back(std::move(handler));
}

void EventReceiver::regUserEventById(std::function<bool(int)> handler, int id)
{
    if (id < 0 || id >= kUserEventIds)
        return;
    perIdTable()[static_cast<size_t>(id)].push_back(std::move(handler));
}
