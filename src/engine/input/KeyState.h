#pragma once

#include "engine/input/I_KeyState.h"
#include "core/util/high_resolution_timer.h"
#include "engine/xEvent.h"

#include <boost/signals2/signal.hpp>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

struct EngineBlock;

class KeyState : public I_KeyState {
public:
    // init takes this from the build's development flag ("conf.develop").
    void setTypedCommandsAllowed(bool allowed) { typedCommandsAllowed_ = allowed; }

    void init() override;
    bool isKeyDown(int key) override;
    void regKeyCmd(const wchar_t* name, std::function<void(const wchar_t*)> handler) override;
    void sendKeyCmd(const wchar_t* text) override;
    void regKeyCombo(std::function<void()> callback, bool enabled, int key1, bool down1, int key2, bool down2,
                     int key3, bool down3, int key4, bool down4, double intervalSeconds) override;
    void regDoubleKey(std::function<void()> callback, int key) override;
    bool sendTypedCmd(const wchar_t* typed) override;

    // The input hooks init installs (also driven directly by tests).
    bool onUserEvent(int id, int value);
    bool onKey(const xEvent::xKeyInput& key);

private:
    struct KeyCombo {
        std::function<void()> callback;
        util::high_resolution_timer stopwatch; // restarted at registration and after each run
        bool fresh = true;                     // the first run does not wait for the interval
        double intervalSeconds = 0;
        bool enabled = true;
        int key[4] = {0, 0, 0, 0};
        bool down[4] = {false, false, false, false};
    };
    struct DoubleKeyState {
        boost::signals2::signal<void()> handlers; // kept for the module's life
        int state = 0;                            // 0 idle, 1 first press held, 2 released after it
        util::high_resolution_timer stopwatch;    // the first press, or its last repeat
    };

    // One key event through the double-press states; true when it completes a double press.
    static bool step(DoubleKeyState& k, bool press);
    bool windowFocused() const;

    EngineBlock* engineBlock_ = nullptr;
    bool initialised_ = false;
    bool typedCommandsAllowed_ = false;

    // Handlers run outside the locks (commands on a copy of the name's list), so
    // a handler may register or send commands, combinations and double keys.
    std::mutex commandMutex_;
    std::unordered_map<std::wstring, std::vector<std::function<void(const wchar_t*)>>> commands_;
    std::mutex comboMutex_;
    std::vector<KeyCombo> combos_;
    std::mutex doubleKeyMutex_;
    std::unordered_map<int, std::unique_ptr<DoubleKeyState>> doubleKeys_;
    // Whether a key reads as down: held now, or pressed since the last poll.
    bool downLocked(int key) const;

    // The keys now held, by the engine's key codes, as the key events tell,
    // and for each key its presses that no poll has read yet: a tap shorter
    // than a frame still reads as down once, however slow the frames.
    std::mutex heldMutex_;
    std::unordered_set<int> held_;
    std::unordered_map<int, int> unread_;
    bool hadFocus_ = true; // the window had the keyboard at the last drawn frame
};
