// The first module start-up creates: it creates and publishes the top-level
// modules in their order and then initialises the client driver.
#pragma once

class I_GameMain {
public:
    virtual int init(int arg) = 0;
    virtual ~I_GameMain() = default;
};
