// What a TCP link reports to its one listener. Every report comes from the
// link's I/O thread, except the disconnect that close() itself produces.
#pragma once

class I_NetEvent {
public:
    virtual bool onConnected() = 0;
    virtual bool onConnectFailed() = 0;
    // One frame body; data is valid only during the call. False asks the link
    // to read nothing more until its resumeReceive().
    virtual bool onReceive(const void* data, int len) = 0;
    // At most once per link.
    virtual bool onDisconnected() = 0;
    virtual bool onIdle() = 0;

protected:
    ~I_NetEvent() = default;
};
