#pragma once

#include "core/plug/I_PlugModuleManage.h"

#include <cstdint>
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
    std::uint64_t order; // creation order: later instances have larger numbers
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
    std::size_t instanceCount();

    // The order number the next instance gets: freeCreatedSince(mark) frees
    // everything created from now on.
    std::uint64_t creationMark();
    // Frees the instances created at or after `mark`, the newest first, so a
    // module goes before the modules it was built on. Instances a free function
    // creates on the way are freed too.
    void freeCreatedSince(std::uint64_t mark);
    // Every instance, newest first: the end of the program.
    void freeAll() { freeCreatedSince(0); }

private:
    PlugContext* context_ = nullptr;
    std::vector<ModuleEntry> entries_;
    std::mutex mutex_;
    std::map<void*, InstanceRecord> instances_;
    std::uint64_t nextOrder_ = 0;
};

// The one process-wide manager; null until the first registrar or the loader
// creates it. Constant-initialised, so it is null before any static constructor runs.
extern PlugModuleManage* g_manager;

// Creates the manager when it does not exist yet; returns it.
PlugModuleManage* ensureManager();

} // namespace Plug
