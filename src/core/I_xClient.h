// The client driver: owns the engine block, opens the window, hands the frame
// to the start screen and then runs one game frame per tick of the main loop.
#pragma once

class I_xClient {
public:
    virtual int init() = 0;
    // One tick of the main loop: the start screen's pump or a game frame.
    virtual bool tick() = 0;
    virtual ~I_xClient() = default;
};
