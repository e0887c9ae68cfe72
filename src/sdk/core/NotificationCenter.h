// `NotificationCenter`: the SDK's named notices (no object, no user
// information), such as "tongzhiIsNewMessage" after the message flag changed.
// An observer stays until its token goes or it is removed. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <cstdint>
#include <string>

namespace sdk {

class NotificationCenter {
public:
    using Observer = std::function<void()>;
    // Keeps the observation alive; dropping it ends the observation.
    using Token = std::shared_ptr<void>;

    static NotificationCenter& defaultCenter();

    [[nodiscard]] Token addObserver(const std::string& name, Observer observer);
    // Calls every observer of the name, in the order they were added.
    void postNotificationName(const std::string& name);
    std::size_t observerCount(const std::string& name) const;

private:
    struct Entry {
        std::string name;
        Observer fn;
    };
    std::map<std::uint64_t, std::weak_ptr<Entry>> entries_;
    std::uint64_t next_ = 0;
};

} // namespace sdk
