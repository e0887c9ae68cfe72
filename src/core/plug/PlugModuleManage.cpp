/*
 * Keeps two tables: module names with their create and free functions, and live instances with the
 * free function and creation number each was recorded with. A name lookup hands out the function
 * pair, addInstance records what was made, and freeInstance takes the record out again before
 * running its free function. The mutex covers the instance table and its counter only, so
 * registering or unregistering names must not overlap a lookup on another thread.
 */
#include "core/plug/PlugModuleManage.h"

#include "core/plug/PlugContext.h"
#include "core/plug/PlugSingleton.h"

#include <cstring>

namespace Plug {

PlugModuleManage* g_manager = nullptr;

PlugModuleManage* ensureManager()
{
    // Created on first use, so registrars in different source files may run in any order during
    // static initialisation.
    if (!g_manager)
        g_manager = new PlugModuleManage();
    return g_manager;
}

void PlugModuleManage::registerModule(const char* name, CreateModuleFn create, FreeModuleFn free)
{
    registerModule(name, create, free, nullptr);
}

void PlugModuleManage::registerModule(const char* name, CreateModuleFn create, FreeModuleFn free,
                                      const std::type_info* iface)
{
    // A null name must stop here, because the entry stores it as a std::string.
    if (!name)
        return;
    // Duplicates are kept: lookups find the earlier one.
    entries_.push_back(ModuleEntry{name, create, free, iface});
}

void PlugModuleManage::unregisterModule(const char* name)
{
    if (!name)
        return;
    // Only the first match goes. If a name was registered twice, the second registration answers
    // lookups from then on. Live instances are unaffected, since each record holds its own free
    // function.
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->name == name) {
            entries_.erase(it);
            return;
        }
    }
}

// Returns 1 on a match and 0 otherwise, in which case the outputs stay untouched. Either output
// pointer may be null.
int PlugModuleManage::findModule(const char* name, CreateModuleFn* create, FreeModuleFn* free)
{
    if (!name)
        return 0;
    for (const auto& e : entries_) {
        if (e.name == name) {
            if (create)
                *create = e.create;
            if (free)
                *free = e.free;
            return 1;
        }
    }
    return 0;
}

void PlugModuleManage::addInstance(void* instance, FreeModuleFn free)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Recording an address again replaces its free function and gives it a new number, so it then
    // counts as the newest.
    instances_[instance] = InstanceRecord{instance, free, nextOrder_++};
}

// The record is erased before the free function runs, so a repeated or nested call for the same
// pointer finds nothing and returns. Registry keys are cleared while the object still exists;
// afterwards its address could already belong to a new instance.
void PlugModuleManage::freeInstance(void* instance)
{
    FreeModuleFn free = nullptr;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = instances_.find(instance);
        if (it == instances_.end())
            return;
        free = it->second.free;
        instances_.erase(it);
    }
    // A freed module is no longer found under the keys it was published as.
    if (context_ && context_->singleton)
        context_->singleton->removeInstance(instance);
    // Outside the lock: a free function may itself create or free modules.
    if (free)
        free(instance);
}

std::uint64_t PlugModuleManage::creationMark()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return nextOrder_;
}

// Searches the whole table again each round, because a free function may add or remove records
// while the lock is released. With orders 3, 5 and 7 and a mark of 4, it frees 7, then 5, and
// leaves 3. The loop ends only once free functions stop creating instances.
void PlugModuleManage::freeCreatedSince(std::uint64_t mark)
{
    for (;;) {
        void* newest = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Order 0 is a real number, so the null test on newest, not this value, tells whether
            // anything was found.
            std::uint64_t order = 0;
            for (const auto& [instance, record] : instances_)
                if (record.order >= mark && (!newest || record.order > order)) {
                    newest = instance;
                    order = record.order;
                }
        }
        if (!newest)
            return;
        freeInstance(newest);
    }
}

std::size_t PlugModuleManage::instanceCount()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return instances_.size();
}

void PlugModuleManage::setContext(PlugContext* context) { context_ = context; }

void PlugModuleManage::getContext(PlugContext** context)
{
    if (context)
        *context = context_;
}

std::vector<std::string> PlugModuleManage::registeredNames() const
{
    std::vector<std::string> names;
    names.reserve(entries_.size());
    for (const auto& e : entries_)
        names.push_back(e.name);
    return names;
}

const std::type_info* PlugModuleManage::interfaceOf(const char* name) const
{
    if (!name)
        return nullptr;
    // Follows the first-match rule of findModule, so the type belongs to the create function a
    // lookup returns, even when that entry has none and a later duplicate does.
    for (const auto& e : entries_)
        if (e.name == name)
            return e.iface;
    return nullptr;
}

bool PlugModuleManage::hasInstance(void* instance)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return instances_.count(instance) != 0;
}

} // namespace Plug
