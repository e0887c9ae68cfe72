// The world: wires the gameplay modules and connects to the chosen game
// server. Created by GameMain; start runs when the player enters the game.
// The options dialog reads and sets the start point. Main thread only.
#pragma once

#include "base/Pos.h"

class I_World {
public:
    // host and port of the chosen game server, as the start screen gave them.
    virtual void start(char* host, int port) = 0;
    // The start point, in cubes.
    virtual pos_t<int> getStartPos() = 0;
    // pos null: the camera's current place becomes the start point.
    virtual void setStartPos(const pos_t<int>* pos) = 0;
    virtual ~I_World() = default;
};
