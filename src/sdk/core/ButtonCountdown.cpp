/*
 * Counts seconds down on a button: a repeating worker timer lowers a count in shared state, and
 * each tick posts the button's matching look to the main thread. Starter and ticks share that
 * state under one mutex, because the first tick can run before the starter holds the timer.
 */
#include "sdk/core/ButtonCountdown.h"

#include <cstdio>
#include <mutex>
#include "sdk/core/SdkTexts.h"

namespace sdk {
namespace {

// With a timer that keeps its tick, state and timer hold each other; the last tick breaks that
// ring by moving the timer out and dropping the button.
struct Countdown {
    std::mutex mutex;
    std::shared_ptr<Button> button;
    std::shared_ptr<I_RepeatingTimer> timer;
    long remaining = 0;
    bool ended = false;
};

} // namespace

void ButtonCountdown::showCounting(Button& b, long remaining)
{
    char title[48];
    // At least two digits: 5 shows as 05, 120 stays 120.
    std::snprintf(title, sizeof title, "%.2ld", remaining);
    b.backgroundColor = Color::lightGray();
    b.setTitle(tr("({0})秒", title), ControlState::Normal);
    b.titleFont = Font{16};
    b.userInteractionEnabled = false;
}

void ButtonCountdown::showRestored(Button& b)
{
    b.backgroundColor = Color::rgb255(0, 134, 218);
    b.setTitleColor(Color::white(), ControlState::Normal);
    b.setTitle(tr("重新获取"), ControlState::Normal);
    b.userInteractionEnabled = true;
}

void ButtonCountdown::buttonCountDown(std::shared_ptr<Button> button, long seconds, std::shared_ptr<I_Dispatch> d)
{
    if (!button || !d)
        return;
    auto state = std::make_shared<Countdown>();
    state->button = std::move(button);
    state->remaining = seconds;
    // Only the tick reads and lowers the count; the button changes on the main
    // thread. The tick keeps the dispatch it posts through until it ends.
    auto tick = [state, d] {
        std::shared_ptr<I_RepeatingTimer> stop;
        std::shared_ptr<Button> b;
        long c = 0;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            if (state->ended)
                return;
            c = state->remaining;
            b = state->button;
            // Started with 2, the ticks show 02 and 01, then the third restores the button; a
            // start of 0 or less restores it on the first tick.
            if (c < 1) {
                state->ended = true;
                stop = std::move(state->timer);
                state->button.reset();
            } else {
                --state->remaining;
            }
        }
        if (stop)
            stop->cancel();
        if (c >= 1)
            d->toMain([b, c] { showCounting(*b, c); });
        else
            d->toMain([b] { showRestored(*b); });
    };
    auto timer = d->repeatOnWorker(1000, std::move(tick));
    std::lock_guard<std::mutex> lock(state->mutex);
    if (state->ended)
        timer->cancel(); // it ended on its first tick, before we held the timer
    else
        state->timer = std::move(timer);
}

} // namespace sdk
