// Everyday use of the module framework: create modules, keep private
// instances, publish and look up shared ones, and register a module class.
#pragma once

#include "core/plug/ModuleRegistrar.h"
#include "core/plug/PlugContext.h"
#include "core/plug/PlugModuleManage.h"
#include "core/plug/PlugSingleton.h"
#include "core/plug/Services.h"

#include <memory>
#include <typeinfo>

namespace Plug {

// The creation protocol, untyped: null when the manager or the name is
// missing, or when the create function (or recording the instance) throws.
void* createModule(const char* name);

// The context block; null before the loader has run.
PlugContext* context();

namespace detail {
// The registry by bare name (no-ops without a context). Everything else goes
// through the typed declarations of Services.h.
void* lookup(const char* name);
void publish(const char* name, void* instance);

template <class T>
struct Same {
    using Type = T;
};
} // namespace detail

// The instance published under the key, as the key's interface; null when
// nothing (or null) is published.
template <class I>
I* find(Service<I> key)
{
    return static_cast<I*>(detail::lookup(key.name));
}

// Publishes under the key; the instance must convert to the key's interface
// (null is allowed). Deduced from the key alone, so a derived pointer is
// converted to the interface before it is stored.
template <class I>
void publish(Service<I> key, typename detail::Same<I>::Type* instance)
{
    detail::publish(key.name, static_cast<void*>(instance));
}

// A module instance through the creation protocol, as the module's interface.
template <class I>
I* create(Module<I> module)
{
    return static_cast<I*>(createModule(module.name));
}

// A private instance: the last owner frees it through the manager.
template <class I>
std::shared_ptr<I> createPrivate(Module<I> module)
{
    I* p = create(module);
    if (!p)
        return nullptr;
    if (g_manager)
        g_manager->markOwned(static_cast<void*>(p));
    return std::shared_ptr<I>(p, [](I* q) {
        if (g_manager)
            g_manager->freeInstance(static_cast<void*>(q));
    });
}

} // namespace Plug

// Registers module class `Class` (implementing `Iface`, its first base) under
// the name `Name`. Put it in the module's .cpp file. The create function
// returns an `Iface*`, which is what the module's declaration in Services.h
// must name; the interface is recorded so that the services test can check it.
#define PLUG_REGISTER_MODULE_AS(Class, Iface, Name)                                                      \
    namespace {                                                                                          \
    void* plugCreate_##Class() { return static_cast<Iface*>(new Class()); }                              \
    void plugFree_##Class(void* p) { delete static_cast<Iface*>(p); }                                    \
    ModuleRegistrar plugRegistrar_##Class(Name, &plugCreate_##Class, &plugFree_##Class, &typeid(Iface)); \
    }

#define PLUG_REGISTER_MODULE(Class, Iface) PLUG_REGISTER_MODULE_AS(Class, Iface, #Class)
