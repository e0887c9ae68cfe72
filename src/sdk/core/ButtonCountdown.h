// The countdown of a code-request button: once the server has sent an SMS
// code, the button shows the seconds left and takes no touches until it
// offers "重新获取" again.
#pragma once

#include "sdk/core/Controls.h"
#include "sdk/core/Dispatch.h"

#include <memory>

namespace sdk {

class ButtonCountdown {
public:
    // Ticks at once and then every second on a worker of `d`; each change to
    // the button is made on the main thread. The button is held until the
    // countdown ends; nothing stops it early, and a second countdown on the
    // same button runs beside the first.
    static void buttonCountDown(std::shared_ptr<Button> button, long seconds,
                                std::shared_ptr<I_Dispatch> d = dispatch());

    // What the button shows while counting and after.
    static void showCounting(Button& b, long remaining);
    static void showRestored(Button& b);
};

} // namespace sdk
