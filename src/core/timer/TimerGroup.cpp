/*
 * Holds repeating timers in a list and calls the due ones whenever run is polled. A Timer is a
 * handle made of a weak link to its group and an entry id, so its calls do nothing once the group
 * or the entry is gone. The list stays in ascending id order, which run relies on to find its
 * place after a callback has changed it.
 */
#include "core/timer/TimerGroup.h"

#include <algorithm>

int TimerGroup::add(int intervalMs, const char* name, std::function<void()> fn)
{
    auto entry = std::make_shared<TimerEntry>();
    entry->id = ++lastId_;
    entry->intervalMs = intervalMs;
    entry->name = name ? name : "";
    entry->callback = std::move(fn);
    // Ids only grow and entries are only appended, which keeps the list sorted.
    entries_.push_back(std::move(entry));
    return lastId_;
}

TimerEntry* TimerGroup::find(int id)
{
    for (auto& e : entries_)
        if (e->id == id)
            return e.get();
    return nullptr;
}

void TimerGroup::erase(int id)
{
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [id](const std::shared_ptr<TimerEntry>& e) { return e->id == id; });
    if (it != entries_.end())
        entries_.erase(it);
}

void TimerGroup::run()
{
    // Entries registered during this pass start disabled and are not run in it,
    // even when a callback starts them at once.
    const int lastIdAtStart = lastId_;
    std::size_t i = 0;
    while (i < entries_.size() && entries_[i]->id <= lastIdAtStart) {
        // This shared copy keeps the entry and its running callback alive if the callback removes
        // its own timer.
        std::shared_ptr<TimerEntry> entry = entries_[i];
        if (!entry->enabled || entry->stopwatch.elapsed() * 1000.0 < static_cast<double>(entry->intervalMs)) {
            ++i;
            continue;
        }
        const bool outer = inCallback_;
        inCallback_ = true;
        entry->callback();
        // The period restarts after the callback returns and missed periods are not made up: a 100
        // ms timer polled after 250 ms fires once.
        entry->stopwatch.restart();
        inCallback_ = outer;

        // The callback may have removed entries anywhere in the list; ids stay
        // in ascending order, so go on with the first entry after this one.
        if (i < entries_.size() && entries_[i] == entry) {
            ++i;
        } else {
            // With ids 1 to 4, if the callback of 2 removes 1 and 2, the list becomes 3, 4 and the
            // search gives index 0. Keeping i at 1 would skip 3.
            const int doneId = entry->id;
            i = static_cast<std::size_t>(
                std::upper_bound(entries_.begin(), entries_.end(), doneId,
                                 [](int id, const std::shared_ptr<TimerEntry>& e) { return id < e->id; }) -
                entries_.begin());
        }
    }
}

TimerEntry* Timer::entry()
{
    auto group = group_.lock();
    return group && id_ ? group->find(id_) : nullptr;
}

void Timer::setCallback(std::function<void()> fn, const char* name)
{
    auto group = group_.lock();
    if (!fn || !group)
        return;
    // The new entry takes the interval set so far but needs its own start; a start made before any
    // callback was set has no effect.
    id_ = group->add(intervalMs_, name, std::move(fn));
}

void Timer::setInterval(int ms)
{
    // Kept here as well so that an interval set before the callback reaches the entry later. The
    // running period is not restarted.
    intervalMs_ = ms;
    if (TimerEntry* e = entry())
        e->intervalMs = ms;
}

void Timer::start()
{
    if (TimerEntry* e = entry()) {
        e->enabled = true;
        e->stopwatch.restart();
    }
}

void Timer::stop()
{
    if (TimerEntry* e = entry()) {
        e->enabled = false;
        e->stopwatch.restart();
    }
}

// The id is kept, but since ids are not reused, later calls on this handle find no entry until a
// new callback is set.
void Timer::remove()
{
    auto group = group_.lock();
    if (group && id_)
        group->erase(id_);
}
