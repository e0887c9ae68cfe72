// The window system's own input for the drawing tests: mouse and key events
// sent to the game window through the X server, as a real mouse and keyboard
// deliver them; the engine reads them in its next frame. The X headers stay
// in XInput.cpp (their macros clash with the program's names).
#pragma once

namespace irr {
class IrrlichtDevice;
}

namespace xinput {

class Sender {
public:
    // The window of the device (an OpenGL window under X); invalid otherwise.
    explicit Sender(irr::IrrlichtDevice* device);
    bool valid() const { return display_ != nullptr; }

    // The pointer moved to window pixels, with the left button held or not.
    void move(int x, int y, bool leftHeld);
    // A button pressed or released at window pixels: 1 left, 4 and 5 the
    // wheel turned away from and towards the player.
    void button(int x, int y, unsigned button, bool down);
    // A key by its X key symbol (ASCII letters and digits are their own),
    // with Shift held or not.
    void key(unsigned long keysym, bool down, bool shift = false);
    // Events sent but not yet read by the engine.
    int pending() const;

    static constexpr unsigned long kReturn = 0xff0d;
    static constexpr unsigned long kTab = 0xff09;
    static constexpr unsigned long kShiftLeft = 0xffe1;

private:
    void* display_ = nullptr;
    unsigned long window_ = 0;
    unsigned long time_ = 1000;
};

} // namespace xinput
