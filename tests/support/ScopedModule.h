// Puts a test's own module in place of the program's module of that name for
// the life of the scope, and puts the program's one back afterwards. The
// stand-in is recorded with the interface of the module it replaces.
#pragma once

#include "core/plug/PlugModuleManage.h"

#include <string>

namespace testsupport {

class ScopedModule {
public:
    ScopedModule(const char* name, Plug::CreateModuleFn create, Plug::FreeModuleFn free) : name_(name)
    {
        had_ = Plug::g_manager->findModule(name, &savedCreate_, &savedFree_) != 0;
        iface_ = Plug::g_manager->interfaceOf(name);
        if (had_)
            Plug::g_manager->unregisterModule(name); // the first entry is the one lookups find
        Plug::g_manager->registerModule(name, create, free, iface_);
    }
    ~ScopedModule()
    {
        Plug::g_manager->unregisterModule(name_.c_str());
        if (had_)
            Plug::g_manager->registerModule(name_.c_str(), savedCreate_, savedFree_, iface_);
    }
    ScopedModule(const ScopedModule&) = delete;
    ScopedModule& operator=(const ScopedModule&) = delete;

private:
    std::string name_;
    bool had_ = false;
    Plug::CreateModuleFn savedCreate_ = nullptr;
    Plug::FreeModuleFn savedFree_ = nullptr;
    const std::type_info* iface_ = nullptr;
};

} // namespace testsupport
