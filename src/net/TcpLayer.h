#pragma once

#include "net/I_NetEvent.h"
#include "net/I_TcpLayer.h"

#include <atomic>
#include <cstdint>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <utility>

class I_TcpLink;

class TcpLayer : public I_TcpLayer, public I_NetEvent {
public:
    static constexpr int kFramesPerUpdate = 20;
    void clearCallbacks() override;
    // The main thread's time for frames in one update: once it is spent, the
    // rest waits for the next update (at least one frame goes each time), so
    // costly frames (large records, what a handler builds for them) never
    // hold the picture, the input or the heartbeat for long.
    static constexpr int kFrameBudgetMs = 8;
    // What one link may hold for the main thread: every queued frame counts
    // its body and kFrameCost more (empty frames are not free). Once the next
    // frame of the largest size could pass it, the link stops reading until
    // update() has made room, so a fast server slows down instead of filling
    // memory, and nothing is dropped.
    static constexpr std::size_t kMaxQueuedBytes = std::size_t(4) << 20;
    static constexpr std::size_t kFrameCost = 64;

    TcpLayer();
    ~TcpLayer() override;
    TcpLayer(const TcpLayer&) = delete;
    TcpLayer& operator=(const TcpLayer&) = delete;

    bool connect(const char* host, int port) override;
    bool close() override;
    void update() override;
    bool send(const void* data, int len) override;
    bool linkDown() const override;
    bool framesWaitingFrom(std::int64_t beforeMs) const override;

    bool onConnected() override;
    bool onConnectFailed() override;
    bool onReceive(const void* data, int len) override;
    bool onDisconnected() override;
    bool onIdle() override;

    bool hasLink() const { return link_ != nullptr; }
    // Another time budget for the frames of one update (benchmarks compare).
    void setFrameBudgetMs(int ms) { frameBudgetMs_ = ms; }
    std::size_t queuedFrames() const;
    // Bytes held for the main thread, as the bound counts them.
    std::size_t queuedBytes() const;

private:
    struct Frame {
        std::unique_ptr<char[]> data;
        int len;
        // No later than the frame came: the program's clock as the main
        // thread last read it for this layer (the link's thread never reads
        // the clock, which tests may drive by hand).
        std::int64_t heardMs;
    };
    void queueConnectOutcome(bool connected);
    static std::size_t cost(int len) { return std::size_t(len) + kFrameCost; }
    // True when a frame of the largest size still fits under the bound.
    bool roomForAnyFrameLocked() const;

    mutable std::mutex mutex_;
    std::deque<Frame> packets_;
    std::size_t queuedBytes_ = 0; // guarded by mutex_
    bool readHeld_ = false;       // the link waits for room; guarded by mutex_
    std::deque<std::function<void()>> events_;
    std::atomic<bool> linkDown_{false};
    // The program's clock at the start of the last update() (or connect()).
    std::atomic<std::int64_t> clockMs_{0};
    int frameBudgetMs_ = kFrameBudgetMs;
    std::shared_ptr<I_TcpLink> link_;
};
