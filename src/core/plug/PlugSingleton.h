#pragma once

#include "core/plug/I_PlugSingleton.h"

#include <map>
#include <mutex>
#include <string>

namespace Plug {

class PlugSingleton : public I_PlugSingleton {
public:
    void* get(const char* name) override;
    void set(const char* name, void* instance) override;
    void remove(const char* name) override;

    bool contains(const char* name);
    // Empties every key under which `instance` is published.
    void removeInstance(void* instance);

private:
    std::mutex mutex_;
    std::map<std::string, void*> table_;
};

} // namespace Plug
