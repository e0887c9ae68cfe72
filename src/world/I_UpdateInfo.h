// Player-state updates "UpdateInfo": every 50 ms, once started, it reads the
// camera (the player's eyes) and sends the 32-byte player state (message 7)
// when the position, the view or the state changed. The world creates it and
// starts it after the first map load; the player and the weapons set action
// states (4 a weapon used, 5 the bow drawn, 7 the B key) through setState2.
#pragma once

class I_UpdateInfo {
public:
    virtual void setState(int state) = 0;
    virtual void startTimer() = 0;
    virtual void stopTimer() = 0;
    virtual void setState2(int state) = 0;
    virtual ~I_UpdateInfo() = default;
};
