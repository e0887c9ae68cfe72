// Publishes an instance under a registry key for one scope, then puts back
// what was published before.
#pragma once

#include "core/plug/Plug.h"

#include <functional>
#include <memory>
#include <vector>

namespace testsupport {

class ScopedPublish {
public:
    template <class I>
    ScopedPublish(Plug::Service<I> key, typename Plug::detail::Same<I>::Type* instance)
    {
        I* saved = Plug::find(key);
        Plug::publish(key, instance);
        restore_ = [key, saved] { Plug::publish(key, saved); };
    }
    ~ScopedPublish() { restore_(); }
    ScopedPublish(const ScopedPublish&) = delete;
    ScopedPublish& operator=(const ScopedPublish&) = delete;

private:
    std::function<void()> restore_;
};

// Publications made one after another for a test; clear() (or the end of the
// object) puts back what was there, the last first.
class ScopedPublications {
public:
    template <class I>
    void publish(Plug::Service<I> key, typename Plug::detail::Same<I>::Type* instance)
    {
        scopes_.push_back(std::make_unique<ScopedPublish>(key, instance));
    }
    void clear()
    {
        while (!scopes_.empty())
            scopes_.pop_back();
    }
    ~ScopedPublications() { clear(); }

private:
    std::vector<std::unique_ptr<ScopedPublish>> scopes_;
};

} // namespace testsupport
