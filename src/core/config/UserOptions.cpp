#include "core/config/UserOptions.h"

#include "core/config/SaveOption.h"
#include "core/plug/Plug.h"

#include <memory>
#include <mutex>
#include <string>

namespace useroptions {

namespace {

// The store is not a manager instance: freeing every module (the end of a
// run, a test's clean-up) must not free it under the modules still reading it,
// nor let a new instance at the same address be taken for it.
struct Store {
    std::mutex mutex;
    std::unique_ptr<SaveOption> options;
    std::wstring dir; // the writable directory it was loaded from
    bool loaded = false;
};

// Never destroyed: modules freed at exit may still ask for it.
Store& store()
{
    static Store* s = new Store();
    return *s;
}

I_SaveOption* openLocked(Store& s, const PlugContext& ctx)
{
    auto fresh = std::make_unique<SaveOption>();
    const std::wstring dir = ctx.writableDir;
    // Without a user folder the options live in memory only, as on a first
    // start: a bare file name would read and write wherever the process stands.
    const bool loaded = !dir.empty() && fresh->load((dir + L"user_option.xml").c_str());
    I_SaveOption* published = Plug::find(svc::UserOption);
    if (!published || published == s.options.get())
        Plug::publish(svc::UserOption, fresh.get());
    s.options = std::move(fresh); // the old one goes once the new one is published
    s.dir = dir;
    s.loaded = loaded;
    return s.options.get();
}

} // namespace

I_SaveOption* open()
{
    PlugContext* ctx = Plug::context();
    if (!ctx)
        return nullptr;
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    return openLocked(s, *ctx);
}

I_SaveOption* get()
{
    PlugContext* ctx = Plug::context();
    if (!ctx)
        return nullptr;
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    I_SaveOption* published = Plug::find(svc::UserOption);
    // Somebody else's store (a test's) is used as it is.
    if (published && published != s.options.get())
        return published;
    if (published && s.dir == ctx->writableDir)
        return published;
    return openLocked(s, *ctx);
}

void close()
{
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.options && Plug::find(svc::UserOption) == s.options.get())
        Plug::publish(svc::UserOption, nullptr);
    s.options.reset();
    s.dir.clear();
    s.loaded = false;
}

bool loaded()
{
    I_SaveOption* options = get();
    Store& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    return options && (options != s.options.get() || s.loaded);
}

} // namespace useroptions
