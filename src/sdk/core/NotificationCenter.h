// `NotificationCenter`: the SDK's named notifications without payload (such
// as "tongzhiIsNewMessage" after the unread-message flag changed). An
// observer is kept while its owner lives; posting calls each live observer of
// the name at once, in the order they were added. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace sdk {

class NotificationCenter {
public:
    static NotificationCenter& defaultCenter();

    void addObserver(const std::string& name, std::weak_ptr<const void> owner, std::function<void()> fn);
    // Drops every observer of that owner.
    void removeObserver(const void* owner);
    void post(const std::string& name);

private:
    struct Entry {
        std::string name;
        std::weak_ptr<const void> owner;
        const void* key;
        std::function<void()> fn;
    };
    std::vector<Entry> entries_;
};

} // namespace sdk
