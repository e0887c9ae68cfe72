#pragma once

#include "core/plug/PlugModuleManage.h"

#include <typeinfo>

// One static object per module: registers the module's name before main runs
// and unregisters it at exit. `iface` is the interface the create function
// returns, when the registrar knows it.
class ModuleRegistrar {
public:
    ModuleRegistrar(const char* name, Plug::CreateModuleFn create, Plug::FreeModuleFn free,
                    const std::type_info* iface = nullptr);
    ~ModuleRegistrar();
    ModuleRegistrar(const ModuleRegistrar&) = delete;
    ModuleRegistrar& operator=(const ModuleRegistrar&) = delete;

private:
    char name_[32];
    Plug::PlugModuleManage* manager_;
    bool createdManager_;
};
