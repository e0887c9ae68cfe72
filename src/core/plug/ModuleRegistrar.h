#pragma once

#include "core/plug/PlugModuleManage.h"

// One static object per module: registers the module's name before main runs
// and unregisters it at exit.
class ModuleRegistrar {
public:
    ModuleRegistrar(const char* name, Plug::CreateModuleFn create, Plug::FreeModuleFn free);
    ~ModuleRegistrar();
    ModuleRegistrar(const ModuleRegistrar&) = delete;
    ModuleRegistrar& operator=(const ModuleRegistrar&) = delete;

private:
    char name_[32];
    Plug::PlugModuleManage* manager_;
    bool createdManager_;
};
