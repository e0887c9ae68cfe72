// The module manager: knows every module by name (a create and a free function
// each) and remembers every instance created through it, so that the instance
// is later freed with the free function it was made with.
#pragma once

struct PlugContext;

namespace Plug {

using CreateModuleFn = void* (*)();
using FreeModuleFn = void (*)(void*);

class I_PlugModuleManage {
public:
    virtual void registerModule(const char* name, CreateModuleFn create, FreeModuleFn free) = 0;
    virtual void unregisterModule(const char* name) = 0;
    // 1 and both out-values written when found; 0 and nothing written otherwise.
    virtual int findModule(const char* name, CreateModuleFn* create, FreeModuleFn* free) = 0;
    virtual void addInstance(void* instance, FreeModuleFn free) = 0;
    virtual void freeInstance(void* instance) = 0;
    virtual void setContext(PlugContext* context) = 0;
    virtual void getContext(PlugContext** context) = 0;
    virtual ~I_PlugModuleManage() = default;
};

} // namespace Plug
