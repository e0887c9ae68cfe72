// One TCP client connection with its own I/O thread: cuts the byte stream into
// length-prefixed frames and writes queued frames one at a time. The transport
// layer creates one per connection attempt and discards it afterwards.
#pragma once

class I_NetEvent;

class I_TcpLink {
public:
    // Called once, before connect.
    virtual bool setListener(I_NetEvent* listener) = 0;
    // False when the host does not resolve to IPv4; otherwise the outcome is
    // reported later as onConnected or onConnectFailed.
    virtual bool connect(const char* host, int port) = 0;
    // Queues one frame (the body is copied); false when refused.
    virtual bool send(const void* data, int len) = 0;
    // Shuts the connection down and waits for the I/O thread. Never call it
    // from inside a listener report.
    virtual bool close() = 0;
    virtual void setQueueLimit(int limit) = 0;
    // Reads again after the listener's onReceive answered false (any thread).
    virtual void resumeReceive() = 0;
    virtual ~I_TcpLink() = default;
};
