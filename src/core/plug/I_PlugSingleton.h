// The service registry: shared instances published by name ("LiteMsg",
// "gEngine", "NetClient", ...) and looked up by every module.
#pragma once

namespace Plug {

class I_PlugSingleton {
public:
    // The pointer published under the name; an unknown name gets a null entry.
    virtual void* get(const char* name) = 0;
    virtual void set(const char* name, void* instance) = 0;
    // Stores null under the name; the entry stays.
    virtual void remove(const char* name) = 0;
    virtual ~I_PlugSingleton() = default;
};

} // namespace Plug
