#pragma once

#include "core/plug/I_PlugModuleManage.h"

#include <map>
#include <mutex>
#include <string>
#include <typeinfo>
#include <vector>

namespace Plug {

struct ModuleEntry {
    std::string name;
    CreateModuleFn create;
    FreeModuleFn free;
    const std::type_info* iface; // what create returns; null when not told
};

struct InstanceRecord {
    void* instance;
    FreeModuleFn free;
};

class PlugModuleManage : public I_PlugModuleManage {
public:
    void registerModule(const char* name, CreateModuleFn create, FreeModuleFn free) override;
    // The same, with the interface the create function returns (registrars).
    void registerModule(const char* name, CreateModuleFn create, FreeModuleFn free, const std::type_info* iface);
    void unregisterModule(const char* name) override;
    int findModule(const char* name, CreateModuleFn* create, FreeModuleFn* free) override;
    void addInstance(void* instance, FreeModuleFn free) override;
    void freeInstance(void* instance) override;
    void setContext(PlugContext* context) override;
    void getContext(PlugContext** context) override;

    // Registered names in registration order (diagnostics and tests).
    std::vector<std::string> registeredNames() const;
    // The interface the name's create function returns, as its registrar
    // gave it; null for an unknown name or one registered without it.
    const std::type_info* interfaceOf(const char* name) const;
    bool hasInstance(void* instance);

private:
    PlugContext* context_ = nullptr;
    std::vector<ModuleEntry> entries_;
    std::mutex mutex_;
    std::map<void*, InstanceRecord> instances_;
};

// The one process-wide manager; null until the first registrar or the loader
// creates it. Constant-initialised, so it is null before any static constructor runs.
extern PlugModuleManage* g_manager;

// Creates the manager when it does not exist yet; returns it.
PlugModuleManage* ensureManager();

} // namespace Plug
