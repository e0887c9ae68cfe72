// The game-server client: one TCP link, its message tables and dispatch.
// Created by the client driver for network play and published as "NetClient".
#pragma once

class I_TimerFactory;

class I_NetClient {
public:
    // The shared timer factory that drives the client's pump timer.
    virtual void setTimerFactory(I_TimerFactory* timers) = 0;
    virtual ~I_NetClient() = default;
};
