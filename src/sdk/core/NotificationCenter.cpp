/*
 * Keeps a list of named callbacks tied to their owners' lifetimes; post() first drops entries
 * whose owner is gone, then calls the matching ones from a copy.
 */
#include "sdk/core/NotificationCenter.h"

#include <algorithm>

namespace sdk {

NotificationCenter& NotificationCenter::defaultCenter()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(const std::string& name, std::weak_ptr<const void> owner,
                                     std::function<void()> fn)
{
    // The raw address is kept because removeObserver() may run in the owner's destructor, when the
    // weak pointer no longer locks.
    const void* key = owner.lock().get();
    entries_.push_back({name, std::move(owner), key, std::move(fn)});
}

void NotificationCenter::removeObserver(const void* owner)
{
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [owner](const Entry& e) { return e.key == owner; }),
                   entries_.end());
}

void NotificationCenter::post(const std::string& name)
{
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [](const Entry& e) { return e.owner.expired(); }),
                   entries_.end());
    // An observer may add or remove observers: call a copy.
    std::vector<Entry> now;
    for (const auto& e : entries_)
        if (e.name == name)
            now.push_back(e);
    // Tested again because an earlier callback may have released this owner.
    for (auto& e : now)
        if (!e.owner.expired() && e.fn)
            e.fn();
}

} // namespace sdk
