// Keeps the keys the game holds true to the keyboard. A window learns of a
// key only through its own events: a key let go while the keyboard was with
// another window sends it no release, and on an X server without a window
// manager the window may never be told that it lost the keyboard. So after
// the window's events of each frame the watch asks the keyboard itself
// (I_KeyboardProbe) and lets go, through the same road as a real release,
// every key the game holds that is up, or whose presses no longer come to
// the window.
#pragma once

#include <functional>
#include <memory>
#include <set>

class I_KeyboardProbe {
public:
    virtual ~I_KeyboardProbe() = default;
    // Whether keys typed now come to the game's window. Each look at the
    // keyboard starts here: it may read the whole keyboard once, for the
    // keyState calls that follow.
    virtual bool hasKeyboard() = 0;
    // The key (an engine key code) on the keyboard, as of the last
    // hasKeyboard: 1 down, 0 up, -1 not known.
    virtual int keyState(int key) = 0;
};

class KeyboardWatch {
public:
    // `release` delivers a release of the key to the game.
    explicit KeyboardWatch(std::function<void(int key)> release) : release_(std::move(release)) {}

    void setProbe(std::unique_ptr<I_KeyboardProbe> probe) { probe_ = std::move(probe); }
    bool hasProbe() const { return probe_ != nullptr; }

    // A key event from the window (not one the game posted). True when it
    // must go no further: the release of a key the watch let go already.
    bool onWindowKey(int key, bool pressed);
    // After the window's events of a frame.
    void check();

    bool holds(int key) const { return held_.count(key) != 0; }

private:
    std::function<void(int)> release_;
    std::unique_ptr<I_KeyboardProbe> probe_;
    std::set<int> held_;
    // Held keys the keyboard has shown down since their press: only those
    // are let go when it shows them up. A press sent to the window by a
    // program (not typed) never shows on the keyboard.
    std::set<int> seenDown_;
    std::set<int> letGo_; // let go by the watch; their own release is still to come
};
