// The engine device's event receiver: turns engine events into the game's input
// records and hands them to the registered handlers. On the desktop the left
// mouse button is touch 0 (press, move while held, release), so the phone's
// touch handlers work unchanged; the mouse handlers receive only the mouse
// events the game posts itself (engine/input/PostInput.h).
#pragma once

#include "engine/I_EventReceiver.h"

#include <IEventReceiver.h>
#include <boost/signals2/signal.hpp>

#include <array>
#include <functional>
#include <vector>

class EventReceiver : public irr::IEventReceiver, public I_EventReceiver {
public:
    static constexpr int kPriorities = 4;
    static constexpr int kUserEventIds = 20;

    EventReceiver();
    ~EventReceiver() override;

    // False, so the engine's GUI and camera see every event too, but for an Esc
    // a layer takes and a key the window key hook stops.
    bool OnEvent(const irr::SEvent& event) override;

    void regGuiEvent(std::function<bool(void*)> handler) override;
    void regMouseEvent(std::function<bool(const xEvent::xMouseInput&)> handler, int priority) override;
    void regKeyEvent(std::function<bool(const xEvent::xKeyInput&)> handler) override;
    void regUserEvent(std::function<bool(int, int)> handler) override;
    void regTouchEvent(std::function<bool(const xEvent::xTouchInput&)> handler, int priority) override;
    void regUserEventById(std::function<bool(int)> handler, int id) override;

    // Sees every key event of the window (not those the game posts) before
    // anyone; true stops the event there.
    void setWindowKeyHook(std::function<bool(int key, bool pressed)> hook) { windowKeyHook_ = std::move(hook); }

    // The touch layer's entry: a touch record delivered through the touch lists
    // (the mouse mapping uses it; tests inject records here).
    void onTouch(const xEvent::xTouchInput& touch);

private:
    using MouseHandler = std::function<bool(const xEvent::xMouseInput&)>;
    using TouchHandler = std::function<bool(const xEvent::xTouchInput&)>;

    void onMouse(const irr::SEvent::SMouseInput& in);
    void onUser(int id, int value);
    void mouseAsTouch(const xEvent::xMouseInput& in);

    boost::signals2::signal<bool(void*)> guiSignal_;
    std::array<std::vector<MouseHandler>, kPriorities> mouseLists_;
    boost::signals2::signal<bool(const xEvent::xKeyInput&)> keySignal_;
    boost::signals2::signal<bool(int, int)> userSignal_;
    std::array<std::vector<TouchHandler>, kPriorities> touchLists_;
    std::function<bool(int, bool)> windowKeyHook_;
    bool keyEnabled_ = true;
    bool touchHeld_ = false; // the left button is down: touch 0 is on the screen
};
