/*
 * Checks how EventReceiver turns Irrlicht events into xEvent records and passes them to registered
 * handlers. The tests register lambdas that note what they are given, feed in events through
 * onTouch or OnEvent, and compare the notes with the expected order and values. Touch handlers sit
 * in priority lists where a true answer ends the delivery, while key and user event handlers are
 * called even after another one has answered true. Window mouse events and posted ones take
 * separate paths, told apart by a mark in the button states.
 */
#include "engine/EventReceiver.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

// The event starts without values, so the mouse fields are filled one by one. The buttons argument
// carries the held buttons and, for a posted event, the kPostedMouse mark as well.
SEvent mouseEvent(EMOUSE_INPUT_EVENT code, int x, int y, u32 buttons)
{
    SEvent e;
    e.EventType = EET_MOUSE_INPUT_EVENT;
    e.MouseInput.Event = code;
    e.MouseInput.X = x;
    e.MouseInput.Y = y;
    e.MouseInput.Wheel = 0.f;
    e.MouseInput.Shift = false;
    e.MouseInput.Control = true;
    e.MouseInput.ButtonStates = buttons;
    return e;
}

// The id travels in UserData1 and its value in UserData2.
SEvent userEvent(int id, int value)
{
    SEvent e;
    e.EventType = EET_USER_EVENT;
    e.UserEvent.UserData1 = id;
    e.UserEvent.UserData2 = value;
    return e;
}

// Shift and Control get different values, so a receiver that mixed them up would be caught.
SEvent keyEvent(EKEY_CODE key, bool down)
{
    SEvent e;
    e.EventType = EET_KEY_INPUT_EVENT;
    e.KeyInput.Key = key;
    e.KeyInput.Char = L'x';
    e.KeyInput.PressedDown = down;
    e.KeyInput.Shift = true;
    e.KeyInput.Control = false;
    return e;
}

} // namespace

// The first handler that answers true ends the delivery, across priorities;
// registration order holds inside a priority; the engine always hears false.
TEST(EventReceiver, PriorityListsStopAtTheFirstClaim)
{
    struct Case {
        int claimingPriority; // -1: nobody claims
        std::string expected;
    };
    // A claim at 0 stops after "0a", so even "0b" in the same priority is not called. A claim at 3
    // reads like no claim, because that handler is the last one anyway.
    const Case cases[] = {
        {-1, "0a 0b 1 3"},
        {0, "0a"},
        {1, "0a 0b 1"},
        {3, "0a 0b 1 3"},
    };
    for (const auto& c : cases) {
        // A fresh receiver for each case, or the handlers of earlier cases would add to the
        // record.
        EventReceiver r;
        std::string seen;
        auto add = [&](const char* name, int priority) {
            // The name and priority are copied because they are gone once add returns; seen and c
            // live until the touch has been delivered.
            r.regTouchEvent(
                [&seen, name, priority, &c](const xEvent::xTouchInput&) {
                    seen += seen.empty() ? name : std::string(" ") + name;
                    return priority == c.claimingPriority;
                },
                priority);
        };
        // Registered from the highest number down, so the expected order can only come from the
        // priorities.
        add("3", 3);
        add("1", 1);
        add("0a", 0);
        add("0b", 0);
        r.regTouchEvent([](const xEvent::xTouchInput&) { return true; }, 4);  // ignored
        // Were -1 taken as a list ahead of 0, this handler would claim the touch and seen would
        // stay empty.
        r.regTouchEvent([](const xEvent::xTouchInput&) { return true; }, -1); // ignored
        xEvent::xTouchInput t;
        t.ID = 0x1234567890ULL;
        r.onTouch(t);
        EXPECT_EQ(c.expected, seen) << "claimed at " << c.claimingPriority;
    }
}

TEST(EventReceiver, WindowMouseIsTouchZeroAndPostedMouseReachesTheMouseHandlers)
{
    EventReceiver r;
    std::vector<xEvent::xMouseInput> mice;
    std::vector<xEvent::xTouchInput> touches;
    r.regMouseEvent(
        [&](const xEvent::xMouseInput& m) {
            // Claims the event, yet OnEvent must still answer false below.
            mice.push_back(m);
            return true;
        },
        2);
    r.regTouchEvent(
        [&](const xEvent::xTouchInput& t) {
            touches.push_back(t);
            return false;
        },
        0);

    // The window system's mouse: touch 0 only, never a mouse record.
    EXPECT_FALSE(r.OnEvent(mouseEvent(EMIE_MOUSE_MOVED, 5, 6, 0))); // hover: no touch
    EXPECT_FALSE(r.OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 10, 20, EMBSM_LEFT)));
    EXPECT_FALSE(r.OnEvent(mouseEvent(EMIE_MOUSE_MOVED, 11, 22, EMBSM_LEFT)));
    // A second button pressed during the touch adds no record of its own.
    EXPECT_FALSE(r.OnEvent(mouseEvent(EMIE_RMOUSE_PRESSED_DOWN, 11, 22, EMBSM_LEFT | EMBSM_RIGHT)));
    // The touch ends with the left button even though the right one is still held.
    EXPECT_FALSE(r.OnEvent(mouseEvent(EMIE_LMOUSE_LEFT_UP, 12, 24, EMBSM_RIGHT)));
    EXPECT_FALSE(r.OnEvent(mouseEvent(EMIE_LMOUSE_LEFT_UP, 12, 24, 0))); // no touch left to end
    EXPECT_TRUE(mice.empty());

    // Six events leave three records: the hover, the right press and the second lift give none.
    ASSERT_EQ(3u, touches.size());
    const int expected[3][3] = {
        {xEvent::TOUCH_PRESSED_DOWN, 10, 20}, {xEvent::TOUCH_MOVED, 11, 22}, {xEvent::TOUCH_LEFT_UP, 12, 24}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(0u, touches[i].ID);
        EXPECT_EQ(expected[i][0], touches[i].Event);
        EXPECT_EQ(expected[i][1], touches[i].X);
        EXPECT_EQ(expected[i][2], touches[i].Y);
    }

    // Posted events (the gestures'): mouse records without the mark, and no touch,
    // even for a left press or a move.
    touches.clear();
    EXPECT_FALSE(r.OnEvent(mouseEvent(EMIE_LMOUSE_PRESSED_DOWN, 30, 40, xEvent::kPostedMouse)));
    EXPECT_FALSE(r.OnEvent(mouseEvent(EMIE_MOUSE_MOVED, 31, 41, xEvent::kPostedMouse | EMBSM_LEFT)));
    // A code cast into Irrlicht's enum must come through unchanged, and so must negative
    // coordinates.
    EXPECT_FALSE(r.OnEvent(mouseEvent(EMOUSE_INPUT_EVENT(mouseevent::Aim), -1, -1, xEvent::kPostedMouse)));
    EXPECT_TRUE(touches.empty());
    ASSERT_EQ(3u, mice.size());
    EXPECT_EQ(EMIE_LMOUSE_PRESSED_DOWN, mice[0].Event);
    EXPECT_EQ(30, mice[0].X);
    EXPECT_EQ(0u, mice[0].ButtonStates);
    // The left flag follows the button states: with the mark taken off, kPostedMouse | EMBSM_LEFT
    // leaves EMBSM_LEFT.
    EXPECT_TRUE(mice[1].left);
    EXPECT_EQ(u32(EMBSM_LEFT), mice[1].ButtonStates);
    EXPECT_EQ(mouseevent::Aim, mice[2].Event);
    EXPECT_EQ(-1, mice[2].Y);
}

TEST(EventReceiver, HandlersAddedDuringDeliverySeeTheNextEvent)
{
    EventReceiver r;
    int late = 0;
    int early = 0;
    r.regMouseEvent(
        [&](const xEvent::xMouseInput&) {
            // Registers on the first event only; otherwise each event would add one more late
            // handler. The new handler joins the list being delivered, behind the running one, so
            // a loop over the live list would reach it at once.
            if (early++ == 0)
                r.regMouseEvent(
                    [&](const xEvent::xMouseInput&) {
                        ++late;
                        return false;
                    },
                    0);
            return false;
        },
        0);
    // The mark is needed: a plain window move with no button held would reach no mouse handler.
    r.OnEvent(mouseEvent(EMIE_MOUSE_MOVED, 0, 0, xEvent::kPostedMouse));
    EXPECT_EQ(0, late);
    r.OnEvent(mouseEvent(EMIE_MOUSE_MOVED, 0, 0, xEvent::kPostedMouse));
    // The second event calls the early handler again and the late one once.
    EXPECT_EQ(1, late);
}

TEST(EventReceiver, KeyAndGuiSignalsCallEveryHandler)
{
    EventReceiver r;
    std::vector<xEvent::xKeyInput> keys;
    r.regKeyEvent([&](const xEvent::xKeyInput& k) {
        keys.push_back(k);
        return true;
    });
    r.regKeyEvent([&](const xEvent::xKeyInput& k) {
        keys.push_back(k);
        return true;
    });
    EXPECT_FALSE(r.OnEvent(keyEvent(KEY_KEY_X, true)));
    // One event, two records: the first handler's true did not stop the second.
    ASSERT_EQ(2u, keys.size());
    // KEY_KEY_X is 0x58, which is 88, the code of the capital letter.
    EXPECT_EQ(88, keys[1].Key);
    EXPECT_EQ(L'x', keys[1].Char);
    EXPECT_TRUE(keys[1].PressedDown);
    EXPECT_TRUE(keys[1].Shift);
    EXPECT_FALSE(keys[1].Control);

    void* gui = nullptr;
    r.regGuiEvent([&](void* e) {
        // The pointer is kept and read after OnEvent returns, so it must refer to an event that is
        // still alive then, as g is.
        gui = e;
        return true;
    });
    SEvent g;
    g.EventType = EET_GUI_EVENT;
    g.GUIEvent.Caller = nullptr;
    g.GUIEvent.Element = nullptr;
    g.GUIEvent.EventType = gui::EGET_BUTTON_CLICKED;
    EXPECT_FALSE(r.OnEvent(g));
    ASSERT_NE(nullptr, gui);
    EXPECT_EQ(gui::EGET_BUTTON_CLICKED, static_cast<SEvent::SGUIEvent*>(gui)->EventType);

    // Joystick and log events reach nobody.
    int any = 0;
    r.regUserEvent([&](int, int) {
        ++any;
        return false;
    });
    r.regMouseEvent(
        [&](const xEvent::xMouseInput&) {
            ++any;
            return false;
        },
        0);
    SEvent j;
    // Only the type is set, so the receiver must ignore the event by its type without reading the
    // rest.
    j.EventType = EET_JOYSTICK_INPUT_EVENT;
    EXPECT_FALSE(r.OnEvent(j));
    EXPECT_EQ(0, any);
    EXPECT_EQ(2u, keys.size());
}

TEST(EventReceiver, UserEventsBySignalAndById)
{
    // The per-id table belongs to the process: a handler registered before the
    // first event of its id, even through another receiver, hears it.
    // The handlers outlive this test, so they hold their record themselves.
    auto byId = std::make_shared<std::vector<int>>();
    EventReceiver first;
    // 19 is the highest id the table takes; 20 and -1, registered below, fall just outside it.
    first.regUserEventById(
        [byId](int v) {
            byId->push_back(v);
            return true;
        },
        19);
    first.regUserEventById(
        [byId](int v) {
            // The added 1000, like the 2000 below, tells the handlers apart: were id 20 accepted,
            // its event with value 4 would leave 1004 in the record.
            byId->push_back(1000 + v);
            return false;
        },
        20); // ignored
    first.regUserEventById(
        [byId](int v) {
            byId->push_back(2000 + v);
            return false;
        },
        -1); // ignored

    // Id 19 was registered through the other receiver, so hearing it here shows that the table is
    // shared.
    EventReceiver r;
    std::vector<std::pair<int, int>> all;
    r.regUserEvent([&](int id, int v) {
        all.emplace_back(id, v);
        return true;
    });
    r.regUserEvent([&](int id, int v) {
        // The negated id marks the second handler's entries: event 19 gives 19 and then -19, and
        // event -1 gives -1 and then 1.
        all.emplace_back(-id, v);
        return true;
    });

    EXPECT_FALSE(r.OnEvent(userEvent(19, 7)));
    EXPECT_FALSE(r.OnEvent(userEvent(888888, 3)));
    EXPECT_FALSE(r.OnEvent(userEvent(20, 4))); // beyond the table: the signal only
    EXPECT_FALSE(r.OnEvent(userEvent(-1, 5)));
    // Only id 19 left an entry, and it left one, although both signal handlers heard the same
    // event.
    EXPECT_EQ((std::vector<int>{7}), *byId);
    EXPECT_EQ((std::vector<std::pair<int, int>>{
                  {19, 7}, {-19, 7}, {888888, 3}, {-888888, 3}, {20, 4}, {-20, 4}, {-1, 5}, {1, 5}}),
              all);
}
