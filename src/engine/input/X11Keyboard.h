// The keyboard as the X server holds it, for the key watch: whether keys
// typed now reach the game's window, and whether a key is down, asked on a
// connection of its own (the engine's device does not show its own).
#pragma once

#include "engine/input/KeyboardWatch.h"

#include <map>

class X11Keyboard : public I_KeyboardProbe {
public:
    // `window`: the game's X window. Without an X server (or a window) it
    // knows nothing: the keyboard reads as the game's and no key as up.
    explicit X11Keyboard(unsigned long window);
    ~X11Keyboard() override;
    X11Keyboard(const X11Keyboard&) = delete;
    X11Keyboard& operator=(const X11Keyboard&) = delete;

    bool hasKeyboard() override;
    int keyState(int key) override;

private:
    bool pointerOverWindow(unsigned long top);
    // The key's two X key codes (left and right of a modifier), 0 where none.
    const std::pair<unsigned, unsigned>& codes(int key);

    void* display_ = nullptr;
    unsigned long window_ = 0;
    std::map<int, std::pair<unsigned, unsigned>> codes_;
    char keys_[32] = {}; // the keymap as the last hasKeyboard read it
};
