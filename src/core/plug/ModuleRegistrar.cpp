/*
 * Ties a module's registration to the lifetime of one object: the constructor registers it, the
 * destructor takes it out.
 */
#include "core/plug/ModuleRegistrar.h"

#include <cstring>

ModuleRegistrar::ModuleRegistrar(const char* name, Plug::CreateModuleFn create, Plug::FreeModuleFn free,
                                 const std::type_info* iface)
    : name_{0}, manager_(nullptr), createdManager_(false)
{
    // Static objects in different source files have no fixed order of construction, so whichever
    // registrar runs first makes the manager.
    if (!Plug::g_manager) {
        Plug::ensureManager();
        createdManager_ = true;
    }
    manager_ = Plug::g_manager;
    manager_->registerModule(name, create, free, iface);
    if (name) {
        std::strncpy(name_, name, sizeof(name_) - 1);
        name_[sizeof(name_) - 1] = '\0';
    }
}

ModuleRegistrar::~ModuleRegistrar()
{
    if (manager_)
        manager_->unregisterModule(name_);
}
