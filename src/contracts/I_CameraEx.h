// The camera controller "CameraEx": the local player's body as the game moves
// it. It owns the movement mode (walk, fly, run, swim, climb) with each mode's
// gravity and speed, jumps and vertical flight, the per-tick correction that
// keeps the body out of cubes and inside the map, footsteps and trigger cubes,
// the leap to another map and the camera's text commands. The world creates
// it, publishes it as "CameraEx" and calls start at once; the local player
// switches modes and fills the two hooks, the HUD's side buttons call jump,
// flyUp and flyDown. Main thread only.
#pragma once

#include "base/Pos.h"

#include <functional>

// Movement modes, as getMoveMode answers and setMoveMode takes them.
enum CameraMoveMode : int {
    MoveWalk = 0,
    MoveFly = 1,
    MoveRun = 2,
    MoveSwim = 3,
    MoveClimb = 4,
};

class I_CameraEx {
public:
    // Set by the local player. onLeapDone runs at the end of every completed
    // leap to a new map; onToggleFly answers toggleFly. While a hook is empty
    // the controller skips it (toggleFly then answers 0).
    std::function<void()> onLeapDone;
    std::function<int()> onToggleFly;

    // Makes the (hidden) camera and the swim-up timer, registers the tick,
    // the key bindings and the text commands. The camera shows and the tick
    // runs from user event 10 (the first map load is done) on.
    virtual void start() = 0;
    // Sets gravity and move speed of the mode; other numbers are only stored.
    virtual void setMoveMode(int mode) = 0;
    virtual int getMoveMode() = 0;
    virtual void jump() = 0;
    virtual void flyDown() = 0;
    virtual void flyUp() = 0;
    virtual int toggleFly() = 0;
    // The server orders a leap to another map (target in world units): the
    // old map is cleared, then the new one requested around the target.
    // Ignored while an earlier leap is still clearing the old map.
    virtual void LeapNewMap(pos_t<int> target) = 0;
    // The map layer's load after a leap has finished: restores the mode,
    // puts the player on the ground and shows the game again.
    virtual void onLeapMapDone() = 0;
    // The server has put the player at `pos` (world units; the world has
    // moved the camera there). The player waits there, without falling, until
    // the ground under it is shown; a move still waiting for its area gives
    // way to this later place, and a leap under way lands there.
    virtual void placeAt(pos_t<int> pos) = 0;
    virtual ~I_CameraEx() = default;
};
