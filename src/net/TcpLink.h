#pragma once

#include "net/I_TcpLink.h"

#include <atomic>
#include <cstddef>
#include <memory>

class TcpLink : public I_TcpLink {
public:
    // Largest frame body the link accepts; a longer (or negative) length
    // field is a protocol error that ends the link.
    static constexpr int kMaxBody = 512000;
    static constexpr int kDefaultQueueLimit = 40;

    TcpLink();
    ~TcpLink() override;
    TcpLink(const TcpLink&) = delete;
    TcpLink& operator=(const TcpLink&) = delete;

    bool setListener(I_NetEvent* listener) override;
    bool connect(const char* host, int port) override;
    bool send(const void* data, int len) override;
    bool close() override;
    void setQueueLimit(int limit) override;
    void resumeReceive() override;

    // Frames waiting in the send queue, the one being written included.
    std::size_t queuedFrames() const;

private:
    struct Io; // asio state, kept out of this header
    void notifyDisconnected();

    std::unique_ptr<Io> io_;
    I_NetEvent* listener_ = nullptr;
    // Set by whichever of the I/O thread and close() reports the loss first.
    std::atomic_flag disconnectNotified_ = ATOMIC_FLAG_INIT;
    std::atomic<int> queueLimit_{kDefaultQueueLimit};
};
