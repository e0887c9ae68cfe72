#include "net/TcpLink.h"

#include "core/plug/Plug.h"
#include "net/I_NetEvent.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>

#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

PLUG_REGISTER_MODULE(TcpLink, I_TcpLink)

using boost::asio::ip::tcp;
using boost::system::error_code;

struct TcpLink::Io {
    explicit Io(TcpLink* o) : owner(o), recv(new char[kMaxBody]()) {}

    TcpLink* owner;
    boost::asio::io_context ctx;
    tcp::socket socket{ctx};
    std::thread thread;
    std::unique_ptr<char[]> recv; // the body of the frame being read

    std::mutex queueMutex;
    std::deque<std::vector<char>> queue; // whole frames: length field + body
    bool connected = false;              // guarded by queueMutex
    bool writing = false;                // one write in flight; guarded by queueMutex
    bool readHeld = false;               // the listener asked for a pause; I/O thread only
    // Keeps the loop alive while no read is pending, so that the resume and
    // later writes still find a running thread.
    std::optional<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> heldWork;

    void runIo()
    {
        try {
            ctx.run();
        } catch (...) {
            // A throwing listener ends the link's thread; the owner still joins it.
        }
    }

    void onConnect(const error_code& ec)
    {
        I_NetEvent* l = owner->listener_;
        if (ec) {
            if (l)
                l->onConnectFailed();
            error_code ignored;
            socket.close(ignored);
            return;
        }
        error_code ignored;
        socket.non_blocking(true, ignored);
        socket.set_option(tcp::no_delay(true), ignored);
        if (l)
            l->onConnected();
        {
            // Frames queued while connecting leave now.
            std::lock_guard<std::mutex> lock(queueMutex);
            connected = true;
            if (!queue.empty() && !writing) {
                writing = true;
                startWriteLocked();
            }
        }
        readHead();
    }

    void readHead()
    {
        boost::asio::async_read(socket, boost::asio::buffer(recv.get(), 4),
                                [this](const error_code& ec, std::size_t) { onReadHead(ec); });
    }

    void onReadHead(const error_code& ec)
    {
        if (ec) {
            owner->notifyDisconnected();
            return;
        }
        const unsigned char* p = reinterpret_cast<const unsigned char*>(recv.get());
        const std::int32_t len = static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 |
                                                           std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24);
        if (len < 0 || len > kMaxBody) {
            // The rest of such a frame cannot be skipped safely: the stream has
            // lost its framing, so the link is closed instead of cutting the frame.
            protocolError();
            return;
        }
        if (len == 0) {
            onReadBody(error_code(), 0);
            return;
        }
        boost::asio::async_read(socket, boost::asio::buffer(recv.get(), std::size_t(len)),
                                [this](const error_code& e, std::size_t n) { onReadBody(e, n); });
    }

    void onReadBody(const error_code& ec, std::size_t n)
    {
        if (ec) {
            owner->notifyDisconnected();
            return;
        }
        bool more = true;
        if (I_NetEvent* l = owner->listener_)
            more = l->onReceive(recv.get(), int(n));
        if (!more) {
            // Unread bytes stay in the socket, so the peer's sending slows down
            // to what the listener takes; writing goes on meanwhile.
            readHeld = true;
            heldWork.emplace(ctx.get_executor());
            return;
        }
        readHead();
    }

    void resumeRead()
    {
        if (!readHeld)
            return;
        readHeld = false;
        heldWork.reset();
        readHead();
    }

    void protocolError()
    {
        error_code ignored;
        socket.shutdown(tcp::socket::shutdown_both, ignored);
        socket.close(ignored);
        owner->notifyDisconnected();
    }

    // Called with queueMutex held and the queue not empty.
    void startWriteLocked()
    {
        std::vector<char>& front = queue.front();
        boost::asio::async_write(socket, boost::asio::buffer(front),
                                 [this](const error_code& ec, std::size_t) { onWrite(ec); });
    }

    void startWrite()
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        if (!queue.empty())
            startWriteLocked();
        else
            writing = false;
    }

    void onWrite(const error_code& ec)
    {
        if (ec) {
            // The queue keeps its frames and no further write starts.
            owner->notifyDisconnected();
            return;
        }
        std::lock_guard<std::mutex> lock(queueMutex);
        queue.pop_front();
        if (!queue.empty())
            startWriteLocked();
        else
            writing = false;
    }

    // Stops the loop and waits for the thread; afterwards only the calling
    // thread touches the socket.
    void stopThread()
    {
        ctx.stop();
        if (thread.joinable())
            thread.join();
    }
};

TcpLink::TcpLink() : io_(new Io(this)) {}

TcpLink::~TcpLink()
{
    io_->stopThread();
    error_code ignored;
    if (io_->socket.is_open())
        io_->socket.close(ignored);
}

bool TcpLink::setListener(I_NetEvent* listener)
{
    listener_ = listener;
    return true;
}

bool TcpLink::connect(const char* host, int port)
{
    // One link serves one attempt: a second connect would race the I/O thread.
    if (!host || port < 0 || port > 65535 || io_->thread.joinable())
        return false;
    tcp::endpoint endpoint;
    {
        // The service only satisfies the resolver; the port comes from the caller.
        tcp::resolver resolver(io_->ctx);
        error_code ec;
        auto results = resolver.resolve(host, "80", ec);
        if (ec || results.empty())
            return false;
        const auto address = results.begin()->endpoint().address();
        if (!address.is_v4())
            return false;
        endpoint = tcp::endpoint(address.to_v4(), static_cast<unsigned short>(port));
    }
    io_->socket.async_connect(endpoint, [io = io_.get()](const error_code& ec) { io->onConnect(ec); });
    if (!io_->thread.joinable())
        io_->thread = std::thread([io = io_.get()] { io->runIo(); });
    return true;
}

bool TcpLink::send(const void* data, int len)
{
    if (!data || len <= 0)
        return false;
    std::lock_guard<std::mutex> lock(io_->queueMutex);
    if (static_cast<int>(io_->queue.size()) > queueLimit_.load())
        return false;
    std::vector<char> frame(std::size_t(len) + 4);
    const std::uint32_t n = static_cast<std::uint32_t>(len);
    frame[0] = char(n & 0xFF);
    frame[1] = char((n >> 8) & 0xFF);
    frame[2] = char((n >> 16) & 0xFF);
    frame[3] = char((n >> 24) & 0xFF);
    std::memcpy(frame.data() + 4, data, std::size_t(len));
    io_->queue.push_back(std::move(frame));
    if (io_->connected && !io_->writing) {
        // The socket belongs to the I/O thread: the write starts there.
        io_->writing = true;
        boost::asio::post(io_->ctx, [io = io_.get()] { io->startWrite(); });
    }
    return true;
}

bool TcpLink::close()
{
    io_->stopThread();
    if (io_->socket.is_open()) {
        error_code ignored;
        io_->socket.shutdown(tcp::socket::shutdown_both, ignored);
        io_->socket.close(ignored);
        notifyDisconnected();
    }
    return true;
}

void TcpLink::setQueueLimit(int limit) { queueLimit_.store(limit); }

void TcpLink::resumeReceive()
{
    // The pause was taken on the I/O thread, inside the report that asked for
    // it, so a resume posted there always finds it.
    boost::asio::post(io_->ctx, [io = io_.get()] { io->resumeRead(); });
}

std::size_t TcpLink::queuedFrames() const
{
    std::lock_guard<std::mutex> lock(io_->queueMutex);
    return io_->queue.size();
}

void TcpLink::notifyDisconnected()
{
    if (disconnectNotified_.test_and_set())
        return;
    if (listener_)
        listener_->onDisconnected();
}
