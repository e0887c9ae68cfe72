#include "sdk/core/NotificationCenter.h"

#include <vector>

namespace sdk {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

NotificationCenter::Token NotificationCenter::addObserver(const std::string& name, Observer observer)
{
    auto e = std::make_shared<Entry>(Entry{name, std::move(observer)});
    entries_[next_++] = e;
    return e;
}

void NotificationCenter::postNotificationName(const std::string& name)
{
    // Observers may add or drop observations while they run: call a copy.
    std::vector<std::shared_ptr<Entry>> live;
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (auto e = it->second.lock()) {
            if (e->name == name)
                live.push_back(std::move(e));
            ++it;
        } else {
            it = entries_.erase(it);
        }
    }
    for (auto& e : live)
        if (e->fn)
            e->fn();
}

std::size_t NotificationCenter::observerCount(const std::string& name) const
{
    std::size_t n = 0;
    for (const auto& [id, weak] : entries_)
        if (auto e = weak.lock(); e && e->name == name)
            ++n;
    return n;
}

} // namespace sdk
