// Everyday use of the module framework: create modules, keep private
// instances, publish and look up shared ones, and register a module class.
#pragma once

#include "core/plug/ModuleRegistrar.h"
#include "core/plug/PlugContext.h"
#include "core/plug/PlugModuleManage.h"
#include "core/plug/PlugSingleton.h"

#include <memory>

namespace Plug {

// The creation protocol: null when the manager or the name is missing, or when
// the create function (or recording the instance) throws.
void* createModule(const char* name);

// The context block; null before the loader has run.
PlugContext* context();

// Registry lookup and publication (no-ops without a context).
void* lookup(const char* name);
void publish(const char* name, void* instance);

template <class I>
I* find(const char* name)
{
    return static_cast<I*>(lookup(name));
}

template <class I>
I* create(const char* name)
{
    return static_cast<I*>(createModule(name));
}

// A private instance: the last owner frees it through the manager.
template <class I>
std::shared_ptr<I> createPrivate(const char* name)
{
    I* p = static_cast<I*>(createModule(name));
    if (!p)
        return nullptr;
    return std::shared_ptr<I>(p, [](I* q) {
        if (g_manager)
            g_manager->freeInstance(static_cast<void*>(q));
    });
}

} // namespace Plug

// Registers module class `Class` (implementing `Iface`, its first base) under
// the name `Name`. Put it in the module's .cpp file.
#define PLUG_REGISTER_MODULE_AS(Class, Iface, Name)                                  \
    namespace {                                                                      \
    void* plugCreate_##Class() { return static_cast<Iface*>(new Class()); }          \
    void plugFree_##Class(void* p) { delete static_cast<Iface*>(p); }               \
    ModuleRegistrar plugRegistrar_##Class(Name, &plugCreate_##Class, &plugFree_##Class); \
    }

#define PLUG_REGISTER_MODULE(Class, Iface) PLUG_REGISTER_MODULE_AS(Class, Iface, #Class)
