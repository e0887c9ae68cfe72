#pragma once

#include "core/I_GameMain.h"

class GameMain : public I_GameMain {
public:
    // Creates and publishes the top-level modules in their order, then starts
    // the client driver. 1, or 0 when the driver could not start.
    int init(int arg) override;
};
