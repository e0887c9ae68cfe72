#pragma once

#include "net/I_NetEvent.h"
#include "net/I_TcpLayer.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

class I_TcpLink;

class TcpLayer : public I_TcpLayer, public I_NetEvent {
public:
    static constexpr int kFramesPerUpdate = 20;

    TcpLayer();
    ~TcpLayer() override;
    TcpLayer(const TcpLayer&) = delete;
    TcpLayer& operator=(const TcpLayer&) = delete;

    bool connect(const char* host, int port) override;
    bool close() override;
    void update() override;
    bool send(const void* data, int len) override;
    bool linkDown() const override;

    bool onConnected() override;
    bool onConnectFailed() override;
    bool onReceive(const void* data, int len) override;
    bool onDisconnected() override;
    bool onIdle() override;

    bool hasLink() const { return link_ != nullptr; }
    std::size_t queuedFrames() const;

private:
    struct Frame {
        std::unique_ptr<char[]> data;
        int len;
    };
    void queueConnectOutcome(bool connected);

    mutable std::mutex mutex_;
    std::deque<Frame> packets_;
    std::deque<std::function<void()>> events_;
    std::atomic<bool> linkDown_{false};
    std::shared_ptr<I_TcpLink> link_;
};
