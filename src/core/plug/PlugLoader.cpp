#include "core/plug/PlugLoader.h"

#include "core/plug/PlugContext.h"
#include "core/plug/PlugModuleManage.h"
#include "core/plug/PlugSingleton.h"

namespace {
constexpr int kMaxHandles = 256;
}

PlugLoader::PlugLoader(bool load) : handles_(new void*[kMaxHandles]()), count_(0)
{
    Plug::ensureManager();
    // Loading from "", "dll/" and "plugin/" under the resource root would go here;
    // every module is linked in, so there is nothing to scan even when asked.
    (void)load;
    auto* context = new PlugContext();
    context->singleton = new Plug::PlugSingleton();
    Plug::g_manager->setContext(context);
}

PlugLoader::~PlugLoader()
{
    // No library is ever opened; the table only needs freeing.
    delete[] handles_;
}

// The one loader, built after the registrars of this file's link order; lookups
// only happen from main on, when every static object exists.
static PlugLoader g_pluginLoader(false);
