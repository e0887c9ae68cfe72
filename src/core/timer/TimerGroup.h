// A list of repeating timer entries run together by one poll, and the timer
// handle that controls one entry.
#pragma once

#include "core/timer/I_TimerFactory.h"
#include "core/util/high_resolution_timer.h"

#include <memory>
#include <string>
#include <vector>

struct TimerEntry {
    int id = 0;
    bool enabled = false;
    int intervalMs = 0;
    std::string name;
    std::function<void()> callback;
    util::high_resolution_timer stopwatch;
};

class TimerGroup {
public:
    // Appends a disabled entry; returns its id (1, 2, 3, ... per group).
    int add(int intervalMs, const char* name, std::function<void()> fn);
    // Null when no entry has that id.
    TimerEntry* find(int id);
    void erase(int id);
    // Runs every enabled entry whose period has passed. Callbacks may add,
    // re-time or remove entries (their own included) while the pass goes on.
    void run();
    bool inCallback() const { return inCallback_; }
    std::size_t size() const { return entries_.size(); }

private:
    // Kept in id order; shared so a running callback outlives its removal.
    std::vector<std::shared_ptr<TimerEntry>> entries_;
    int lastId_ = 0;
    bool inCallback_ = false;
};

// A timer only refers to its group: when the factory is gone first (as at
// exit), the timer's operations find nothing instead of touching freed memory.
class Timer final : public I_Timer {
public:
    explicit Timer(std::weak_ptr<TimerGroup> group) : group_(std::move(group)) {}
    ~Timer() { remove(); }
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void setCallback(std::function<void()> fn, const char* name) override;
    void setInterval(int ms) override;
    void start() override;
    void stop() override;
    void remove() override;

private:
    TimerEntry* entry();

    std::weak_ptr<TimerGroup> group_;
    int id_ = 0;
    int intervalMs_ = 0;
};
