#include "core/plug/PlugSingleton.h"

namespace Plug {

// get inserts entries for unknown names and the render thread calls it while the
// main thread publishes, so it takes the lock like set and remove.
void* PlugSingleton::get(const char* name)
{
    if (!name)
        return nullptr;
    std::lock_guard<std::mutex> lock(mutex_);
    return table_[name];
}

void PlugSingleton::set(const char* name, void* instance)
{
    if (!name)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    table_[name] = instance;
}

void PlugSingleton::remove(const char* name)
{
    if (!name)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    table_[name] = nullptr;
}

void PlugSingleton::removeInstance(void* instance)
{
    if (!instance)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& entry : table_)
        if (entry.second == instance)
            entry.second = nullptr;
}

bool PlugSingleton::contains(const char* name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return table_.count(name) != 0;
}

} // namespace Plug
