// The world: wires the gameplay modules and connects to the chosen game
// server. Created by GameMain; start runs when the player enters the game.
#pragma once

class I_World {
public:
    virtual void start(char* host, int port) = 0;
    virtual ~I_World() = default;
};
