// Publishes an instance under a registry key for one scope, then puts back
// what was published before.
#pragma once

#include "core/plug/Plug.h"

#include <functional>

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

} // namespace testsupport
