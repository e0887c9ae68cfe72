// The game's side of the publisher SDK: the first module GameMain creates;
// initSDK runs before the start screen exists.
#pragma once

class I_GameSDK {
public:
    virtual void initSDK() = 0;
    virtual ~I_GameSDK() = default;
};
