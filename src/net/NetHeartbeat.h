// The client's heartbeat to the game server: once logged in, the world sends
// the heartbeat message every 5000 ms so that the server keeps the session.
#pragma once

#include <memory>

class I_NetClient;
class I_Timer;
class I_TimerFactory;

class NetHeartbeat {
public:
    static constexpr int kIntervalMs = 5000;

    NetHeartbeat(I_TimerFactory& timers, I_NetClient& client);
    ~NetHeartbeat();
    NetHeartbeat(const NetHeartbeat&) = delete;
    NetHeartbeat& operator=(const NetHeartbeat&) = delete;

    // The first heartbeat leaves one interval after start.
    void start();
    void stop();

private:
    std::shared_ptr<I_Timer> timer_;
};
