// The delay calls of animated models go to the shared timer factory
// ("TimerFactory"), looked up when a call is made.
#pragma once

#include "engine/spirit/Spirit.h"

namespace engine {

// Without a published factory the call is not scheduled (id 0).
Spirit::DelayCallFn sharedTimerDelayCall();

} // namespace engine
