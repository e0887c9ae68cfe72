/*
 * Creates modules and reaches published services, both by name and both through the one manager.
 * Lookups go from the manager to its context to the context's registry, and a gap anywhere on that
 * path gives null.
 */
#include "core/plug/Plug.h"

namespace Plug {

void* createModule(const char* name)
{
    if (!g_manager)
        return nullptr;
    CreateModuleFn create = nullptr;
    FreeModuleFn free = nullptr;
    if (!g_manager->findModule(name, &create, &free) || !create)
        return nullptr;
    void* instance = nullptr;
    try {
        // An exception from a module's constructor ends here, so callers need only test for null.
        instance = create();
    } catch (...) {
        return nullptr;
    }
    try {
        g_manager->addInstance(instance, free);
    } catch (...) {
        return nullptr;
    }
    return instance;
}

PlugContext* context()
{
    PlugContext* ctx = nullptr;
    if (g_manager)
        g_manager->getContext(&ctx);
    return ctx;
}

namespace detail {

void* lookup(const char* name)
{
    PlugContext* ctx = context();
    if (!ctx || !ctx->singleton)
        return nullptr;
    return ctx->singleton->get(name);
}

// Publishing null withdraws a service; without a context the call does nothing.
void publish(const char* name, void* instance)
{
    PlugContext* ctx = context();
    if (ctx && ctx->singleton)
        ctx->singleton->set(name, instance);
}

} // namespace detail

} // namespace Plug
