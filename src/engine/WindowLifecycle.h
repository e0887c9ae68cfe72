// Turns what the window system says about our window (focus, iconified) into
// the application's lifecycle calls, reporting changes only: losing focus
// pauses the game like a phone call, iconifying sends it to the background.
#pragma once

class WindowLifecycle {
public:
    void update(bool focused, bool minimized);

private:
    bool seenFocus_ = false; // a new window has no focus yet: that is no loss
    bool focused_ = false;
    bool minimized_ = false;
};
