#include "net/TcpLayer.h"

#include "core/plug/Plug.h"
#include "core/util/high_resolution_timer.h"
#include "net/I_TcpLink.h"
#include "net/TcpLink.h"

#include <cstring>

PLUG_REGISTER_MODULE(TcpLayer, I_TcpLayer)

// A bound below one largest frame would hold the link with nothing to deliver.
static_assert(TcpLayer::kMaxQueuedBytes >= std::size_t(TcpLink::kMaxBody) + TcpLayer::kFrameCost,
              "the receive bound holds at least one frame of the largest size");

TcpLayer::TcpLayer() : link_(Plug::createPrivate(mod::TcpLink))
{
    if (link_)
        link_->setListener(static_cast<I_NetEvent*>(this));
}

TcpLayer::~TcpLayer()
{
    // The disconnect this close reports lands in our queue and is never run.
    if (link_)
        link_->close();
    link_.reset();
    std::lock_guard<std::mutex> lock(mutex_);
    events_.clear();
    packets_.clear();
}

bool TcpLayer::connect(const char* host, int port)
{
    clockMs_.store(util::steadyMillis());
    return link_ && link_->connect(host, port);
}

bool TcpLayer::close() { return link_ && link_->close(); }

bool TcpLayer::send(const void* data, int len) { return link_ && link_->send(data, len); }

// Without a link nothing can ever be sent.
bool TcpLayer::linkDown() const { return !link_ || linkDown_.load(); }

void TcpLayer::update()
{
    // Frames that come from now on came no earlier than this.
    clockMs_.store(util::steadyMillis());
    // Events first, all of them, including those queued by the events themselves.
    for (;;) {
        std::function<void()> event;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (events_.empty())
                break;
            event = std::move(events_.front());
            events_.pop_front();
        }
        if (event)
            event();
    }
    // Then a bounded number of frames within the time budget, so one pump
    // never stalls the frame loop.
    const std::int64_t startUs = util::steadyMicros();
    for (int delivered = 0; delivered < kFramesPerUpdate; ++delivered) {
        if (delivered > 0 && util::steadyMicros() - startUs >= std::int64_t(frameBudgetMs_) * 1000)
            break;
        Frame frame;
        bool resume = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (packets_.empty())
                break;
            frame = std::move(packets_.front());
            packets_.pop_front();
            queuedBytes_ -= cost(frame.len);
            if (readHeld_ && roomForAnyFrameLocked()) {
                readHeld_ = false;
                resume = true;
            }
        }
        if (resume && link_)
            link_->resumeReceive();
        // A copy: the handler may clear the layer's own (its owner letting go of it).
        if (auto deliver = receiveCallback)
            deliver(frame.data.get(), frame.len);
    }
}

std::size_t TcpLayer::queuedFrames() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return packets_.size();
}

bool TcpLayer::framesWaitingFrom(std::int64_t beforeMs) const
{
    // In the order they came: the oldest tells.
    std::lock_guard<std::mutex> lock(mutex_);
    return !packets_.empty() && packets_.front().heardMs < beforeMs;
}

std::size_t TcpLayer::queuedBytes() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return queuedBytes_;
}

bool TcpLayer::roomForAnyFrameLocked() const { return queuedBytes_ + cost(TcpLink::kMaxBody) <= kMaxQueuedBytes; }

void TcpLayer::clearCallbacks()
{
    std::lock_guard<std::mutex> lock(mutex_);
    I_TcpLayer::clearCallbacks();
}

void TcpLayer::queueConnectOutcome(bool connected)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::function<void(bool)> cb = connectCallback;
    events_.push_back([cb, connected] {
        if (cb)
            cb(connected);
    });
}

bool TcpLayer::onConnected()
{
    queueConnectOutcome(true);
    return true;
}

bool TcpLayer::onConnectFailed()
{
    linkDown_.store(true);
    queueConnectOutcome(false);
    return true;
}

bool TcpLayer::onReceive(const void* data, int len)
{
    if (len < 0)
        return true;
    Frame frame{std::unique_ptr<char[]>(new char[std::size_t(len) + 1]), len, clockMs_.load()};
    if (len > 0)
        std::memcpy(frame.data.get(), data, std::size_t(len));
    std::lock_guard<std::mutex> lock(mutex_);
    queuedBytes_ += cost(len);
    packets_.push_back(std::move(frame));
    if (!roomForAnyFrameLocked()) {
        readHeld_ = true;
        return false;
    }
    return true;
}

bool TcpLayer::onDisconnected()
{
    linkDown_.store(true);
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(disconnectCallback);
    return true;
}

bool TcpLayer::onIdle()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return true;
}
