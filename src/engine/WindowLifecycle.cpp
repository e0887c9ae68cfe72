/*
 * Compares each report with the stored state and calls the platform only on a difference,
 * iconified state first, then focus.
 */
#include "engine/WindowLifecycle.h"

#include "platform/App.h"

void WindowLifecycle::update(bool focused, bool minimized)
{
    if (minimized != minimized_) {
        minimized_ = minimized;
        if (minimized) {
            platform::applicationWillResignActive();
            platform::applicationDidEnterBackground();
        } else {
            platform::applicationWillEnterForeground();
            platform::applicationDidBecomeActive();
        }
    }
    if (focused == focused_)
        return;
    focused_ = focused;
    if (focused) {
        seenFocus_ = true;
        // When focus loss arrives together with iconifying, the block above has already resigned.
        platform::applicationDidBecomeActive();
    } else if (seenFocus_ && !minimized) {
        platform::applicationWillResignActive();
    }
}
