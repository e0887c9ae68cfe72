/*
 * Passes each delayed call to the timer factory published at that moment, so models can be built
 * before it exists.
 */
#include "engine/spirit/SharedDelayCall.h"

#include "core/plug/Plug.h"
#include "core/timer/I_TimerFactory.h"

#include <utility>

namespace engine {

Spirit::DelayCallFn sharedTimerDelayCall()
{
    return [](std::function<void()> fn, int ms) {
        auto* timers = Plug::find(svc::TimerFactory);
        return timers ? timers->addDelayCall(std::move(fn), ms) : 0;
    };
}

} // namespace engine
