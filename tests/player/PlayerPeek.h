// Reads the local player's sub-objects and calls its handlers directly.
#pragma once

#include "player/LocPlayer.h"

namespace playertest {

// Reaches protected members of a plain LocPlayer by naming them through the derived type:
// &Peek::member passes the access check, and the resulting pointer to member is applied to the
// caller's own player, so no Peek is constructed here. The sub-object getters dereference without
// a check, so those pointers must already be set.
struct Peek : LocPlayer {
    static PlaneParticle& planes(LocPlayer& p) { return *(p.*(&Peek::planes_)); }
    static AirBubbles& bubbles(LocPlayer& p) { return *(p.*(&Peek::bubbles_)); }
    static DebugDisplay& debug(LocPlayer& p) { return *(p.*(&Peek::debug_)); }
    static DropRecover& drops(LocPlayer& p) { return *(p.*(&Peek::drops_)); }
    static bool key(LocPlayer& p, const xEvent::xKeyInput& k) { return (p.*(&Peek::eventKey))(k); }
    static bool tick(LocPlayer& p) { return (p.*(&Peek::eventUser))(2, 50); }
    static int tap(LocPlayer& p) { return (p.*(&Peek::onFlyTap))(); }
    static void toggleDebug(LocPlayer& p) { (p.*(&Peek::toggleDebugDisplay))(); }
    static bool inWater(LocPlayer& p) { return p.*(&Peek::inWater_); }
};

} // namespace playertest
