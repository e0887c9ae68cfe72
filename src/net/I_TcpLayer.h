// The transport between a TCP link and a protocol client: the link's reports
// (connect outcome, received frames, loss) wait in queues until the owner pumps
// them on the main thread with update(), so protocol code never needs a lock.
#pragma once

#include <cstdint>
#include <functional>

class I_TcpLayer {
public:
    virtual bool connect(const char* host, int port) = 0;
    virtual bool close() = 0;
    // Main-thread pump: every queued event, then at most 20 frames.
    virtual void update() = 0;
    // False when the link refuses (no link, empty frame, or the queue is full).
    virtual bool send(const void* data, int len) = 0;
    // True once the link has reported a failed connect or a loss (any thread),
    // and always when the layer has no link.
    virtual bool linkDown() const = 0;
    // True while a received frame that may have come before `beforeMs` (on
    // the program's monotonic clock, util::steadyMillis) waits for update()
    // to hand it over: a pump hands over at most 20, within its time budget,
    // and leaves the rest. Frames that came later do not count, however many
    // wait: a peer that sends faster than the client takes frames in never
    // makes this true for good.
    virtual bool framesWaitingFrom(std::int64_t beforeMs) const
    {
        (void)beforeMs;
        return false;
    }
    virtual ~I_TcpLayer() = default;
    // Lets go of the three callbacks while the link may still be running: its
    // thread reads them when it reports a connect or a loss.
    virtual void clearCallbacks()
    {
        connectCallback = nullptr;
        disconnectCallback = nullptr;
        receiveCallback = nullptr;
    }

    // Assigned by the owner before connect and left alone while the link runs.
    std::function<void(bool connected)> connectCallback;
    std::function<void()> disconnectCallback;
    std::function<void(char* data, int len)> receiveCallback; // data valid during the call
};
