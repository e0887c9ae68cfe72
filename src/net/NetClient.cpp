#include "net/NetClient.h"

#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/I_TimerFactory.h"
#include "core/util/high_resolution_timer.h"
#include "net/I_ChunkSink.h"
#include "net/I_TcpLayer.h"
#include "net/I_Zlibs.h"
#include "net/IncomingCheck.h"
#include "net/NetLog.h"
#include "net/WireReader.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

PLUG_REGISTER_MODULE(NetClient, I_NetClient)

namespace {

std::uint64_t chunkKey(pos_t<short> c)
{
    return std::uint64_t(std::uint16_t(c.x)) | std::uint64_t(std::uint16_t(c.y)) << 16 |
           std::uint64_t(std::uint16_t(c.z)) << 32;
}

} // namespace

NetClient::NetClient()
    : showTip_([](const wchar_t* text) {
          PlugContext* ctx = Plug::context();
          if (ctx && ctx->engineBlock && ctx->engineBlock->showTip)
              ctx->engineBlock->showTip(text);
      }),
      chunkBuffer_(new char[kChunkBufferSize]), transport_(Plug::createPrivate(mod::TcpLayer)),
      zlib_(Plug::createPrivate(mod::Zlibs))
{
    jsonText_.reserve(256);
}

NetClient::~NetClient()
{
    // A pending reconnection must not run on a dead client.
    if (reconnectCallId_ && timerFactory_)
        timerFactory_->cancelDelayCall(reconnectCallId_);
    pumpTimer_.reset();
    // The transport's own close reports a loss into its queue, which dies with it.
    transport_.reset();
}

bool NetClient::init()
{
    if (!decodersInstalled_) {
        decodersInstalled_ = true;
        installDecoders();
        initJsonReg();
    }
    if (timerFactory_ && !pumpTimer_) {
        // Pumps the transport while the frame loop does not (from a link loss
        // until the reconnection has an outcome); stopped until then.
        pumpTimer_ = timerFactory_->createTimer();
        pumpTimer_->setCallback([this] { update(); }, "");
        pumpTimer_->setInterval(kPumpIntervalMs);
        pumpTimer_->stop();
    }
    return transport_ != nullptr;
}

void NetClient::setTimerFactory(I_TimerFactory* factory) { timerFactory_ = factory; }

void NetClient::installConnectCallback()
{
    // The member is copied now: a later change of onConnect does not reach
    // this transport, and a callback installed by a reconnection stays.
    if (transport_->connectCallback)
        return;
    std::function<void(bool)> cb = onConnect;
    transport_->connectCallback = [this, cb](bool connected) {
        state_ = connected ? LinkState::Connected : LinkState::Failed;
        // The retry's new link is there: the player is no longer cut off.
        if (connected && replacing_) {
            replacing_ = false;
            fireLink(LinkEvent::Back);
        }
        if (cb)
            cb(connected);
    };
}

bool NetClient::start(const char* host, int port)
{
    host_ = host ? host : "";
    port_ = port;
    serverKey_ = L"s" + gbkToWide(host_) + L"-" + std::to_wstring(port);
    for (wchar_t& c : serverKey_)
        if (c == L'.')
            c = L'_';
    if (!transport_) {
        netLog(L"game server: no transport, cannot connect");
        state_ = LinkState::Failed;
        return false;
    }
    forgetChunkRequests(); // a link of its own from here
    installConnectCallback();
    transport_->disconnectCallback = [this] { OnDisconnectDeal(); };
    transport_->receiveCallback = [this](char* data, int len) { parseMsg(data, len); };
    if (state_ != LinkState::Reconnecting)
        state_ = LinkState::Connecting;
    const bool started = transport_->connect(host_.c_str(), port);
    if (!started && state_ == LinkState::Connecting)
        state_ = LinkState::Failed;
    return started;
}

void NetClient::update()
{
    // A handler run from the pump may replace the transport (a reconnection
    // started from a nested pump): the one being pumped lives until its pump
    // returns.
    if (std::shared_ptr<I_TcpLayer> pumped = transport_)
        pumped->update();
    flushBacklog();
    sendWaitingChunkRequests();
}

void NetClient::regJsonCallback(const wchar_t* name, std::function<void(const wchar_t*)> fn)
{
    if (!name)
        return;
    dispatcher_.addText(name, std::move(fn));
}

void NetClient::regLinkEvent(std::function<void(LinkEvent)> fn)
{
    if (fn)
        linkListeners_.push_back(std::move(fn));
}

void NetClient::fireLink(LinkEvent event)
{
    // By index: a listener may register another one.
    for (std::size_t i = 0; i < linkListeners_.size(); ++i) {
        auto fn = linkListeners_[i];
        fn(event);
    }
}

void NetClient::parseMsg(char* data, int total)
{
    if (!data || total < 5)
        return;
    WireReader head(data, total);
    const int id = head.u8();
    const std::int32_t len = head.i32();
    if (len < 0)
        return; // a negative length would reach the handlers as a negative size
    char* payload = nullptr;
    if (len != 0) {
        if (std::int64_t(len) + 5 > total)
            return;
        payload = data + 5;
    }
    if (!checkIncoming(static_cast<ServerMsg>(id), payload, len)) {
        netLog(L"game server: message " + std::to_wstring(id) + L" with a malformed payload of " +
               std::to_wstring(len) + L" bytes dropped");
        return;
    }
    dispatcher_.fire(static_cast<ServerMsg>(id), payload, len);
}

bool NetClient::sendMsg(ClientMsg id, const void* payload, int len)
{
    if (len < 0 || !transport_)
        return false;
    // After a loss nothing is queued until a reconnection is through: the
    // frames would wait on a dead link (or a new one not yet accepted).
    if (state_ == LinkState::Failed || state_ == LinkState::Lost || state_ == LinkState::Reconnecting) {
        netLog(L"game server: message " + std::to_wstring(msgByte(id)) +
               L" not sent, the client is not connected");
        return false;
    }
    std::vector<char> body(std::size_t(len) + 5, 0);
    body[0] = static_cast<char>(msgByte(id));
    const std::uint32_t n = static_cast<std::uint32_t>(len);
    for (int i = 0; i < 4; ++i)
        body[1 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    if (payload && len > 0)
        std::memcpy(body.data() + 5, payload, std::size_t(len));

    // Frames held back before this one leave first.
    flushBacklog();
    if (backlog_.empty() && transport_->send(body.data(), static_cast<int>(body.size())))
        return true;
    // The loss notice waits in the transport's queue until the next pump, so
    // a failed link is asked directly: what it cannot send is not kept.
    if (transport_->linkDown()) {
        netLog(L"game server: message " + std::to_wstring(msgByte(id)) + L" not sent, the link has failed");
        return false;
    }
    backlogBytes_ += body.size() + kBacklogFrameCost;
    backlog_.push_back(std::move(body));
    if (backlogBytes_ > kMaxBacklogBytes) {
        dropBacklog(L"the server has read nothing for too long; the link is closed");
        transport_->close(); // its loss notice starts the reconnection
        return false;
    }
    // A burst that outruns the link for a moment leaves within a few
    // milliseconds: wait that short while once, not again until the link has
    // taken everything held (a server that stops reading costs one wait).
    if (!sendStalled_) {
        for (int waited = 0; !backlog_.empty() && waited < kSendWaitMs; waited += kSendRetryStepMs) {
            std::this_thread::sleep_for(std::chrono::milliseconds(kSendRetryStepMs));
            flushBacklog();
        }
        sendStalled_ = !backlog_.empty();
    }
    return true;
}

void NetClient::flushBacklog()
{
    if (backlog_.empty() || !transport_)
        return;
    if (transport_->linkDown()) {
        dropBacklog(L"the link has failed");
        return;
    }
    while (!backlog_.empty()) {
        std::vector<char>& front = backlog_.front();
        if (!transport_->send(front.data(), static_cast<int>(front.size())))
            return;
        backlogBytes_ -= front.size() + kBacklogFrameCost;
        backlog_.pop_front();
    }
    sendStalled_ = false;
}

void NetClient::withdrawChunkRequests(const std::function<bool(pos_t<short>)>& wanted)
{
    // Only what waits here can be taken back: what is on its way is the server's.
    chunkWaiting_.erase(std::remove_if(chunkWaiting_.begin(), chunkWaiting_.end(),
                                       [&](pos_t<short> c) { return !wanted || !wanted(c); }),
                        chunkWaiting_.end());
}

bool NetClient::chunkRequestOnItsWay(pos_t<short> chunk) const
{
    return std::any_of(chunkInFlight_.begin(), chunkInFlight_.end(), [&](const SentRequest& r) {
        return r.chunk.x == chunk.x && r.chunk.y == chunk.y && r.chunk.z == chunk.z;
    });
}

std::size_t NetClient::chunkRequestsRunOut() const
{
    std::size_t n = 0;
    for (const auto& kv : chunkRunOut_)
        n += std::size_t(kv.second);
    return n;
}

std::size_t NetClient::chunkRequestsRunOut(pos_t<short> chunk) const
{
    auto it = chunkRunOut_.find(chunkKey(chunk));
    return it == chunkRunOut_.end() ? 0 : std::size_t(it->second);
}

bool NetClient::chunkRequestWaiting(pos_t<short> chunk) const
{
    return std::any_of(chunkWaiting_.begin(), chunkWaiting_.end(),
                       [&](pos_t<short> c) { return c.x == chunk.x && c.y == chunk.y && c.z == chunk.z; });
}

void NetClient::sendWaitingChunkRequests()
{
    if (!transport_ || (chunkInFlight_.empty() && chunkWaiting_.empty()))
        return;
    const std::int64_t now = util::steadyMillis();
    bool ranOut = false;
    // The wait is the server's, not the client's own: an answer that came
    // within the wait but still waits in the transport for a pump (the main
    // thread was held up, or a pump's budget ran out before it) answers its
    // request, so a request runs out only once every frame that came before
    // its wait ended was taken in. What came after does not hold it: a
    // server that sends faster than the client takes frames in still has
    // its dropped requests made again. The oldest request ends its wait first.
    while (!chunkInFlight_.empty() && now - chunkInFlight_.front().atMs >= chunkAnswerWaitMs_ &&
           !transport_->framesWaitingFrom(chunkInFlight_.front().atMs + chunkAnswerWaitMs_)) {
        const pos_t<short> chunk = chunkInFlight_.front().chunk;
        chunkInFlight_.pop_front();
        ranOut = true;
        // The server may still hold it: its answer is the chunk's next.
        ++chunkRunOut_[chunkKey(chunk)];
        // Never answered: asked again if the map still waits for it (a
        // server that dropped the request would otherwise leave it missing).
        if (chunkSink && chunkSink->awaitsChunk(chunk) && !chunkRequestOnItsWay(chunk) &&
            std::none_of(chunkWaiting_.begin(), chunkWaiting_.end(), [&](pos_t<short> c) {
                return c.x == chunk.x && c.y == chunk.y && c.z == chunk.z;
            }))
            chunkWaiting_.push_back(chunk);
    }
    if (ranOut)
        chunkAnswerWaitMs_ = std::min<std::int64_t>(chunkAnswerWaitMs_ * 2, kChunkAnswerWaitMaxMs);
    if (chunkWaiting_.empty())
        return;
    flushBacklog();
    constexpr int kBody = 5 + int(sizeof(pos_t<short>));
    char body[kBody] = {static_cast<char>(msgByte(ClientMsg::RequestChunk)), char(sizeof(pos_t<short>)), 0, 0, 0};
    while (backlog_.empty() && !chunkWaiting_.empty() && chunkInFlight_.size() < kChunkRequestsInFlight) {
        const pos_t<short> chunk = chunkWaiting_.front();
        std::memcpy(body + 5, &chunk, sizeof chunk);
        if (!transport_->send(body, kBody))
            return; // the link is full: the rest waits for the next pump
        chunkWaiting_.pop_front();
        chunkInFlight_.push_back({chunk, now});
    }
}

void NetClient::chunkAnswered(pos_t<short> chunk)
{
    chunkAnswerWaitMs_ = kChunkAnswerWaitMs; // the server answers
    auto same = [&](pos_t<short> c) { return c.x == chunk.x && c.y == chunk.y && c.z == chunk.z; };
    // An answer the client did not wait for (sent unasked, or late after a
    // request for it was made again) still answers what waits here.
    chunkWaiting_.erase(std::remove_if(chunkWaiting_.begin(), chunkWaiting_.end(), same), chunkWaiting_.end());
    // The oldest request for the chunk takes the answer: one that ran out
    // before one on its way was made.
    auto runOut = chunkRunOut_.find(chunkKey(chunk));
    if (runOut != chunkRunOut_.end()) {
        if (--runOut->second == 0)
            chunkRunOut_.erase(runOut);
        return;
    }
    for (auto it = chunkInFlight_.begin(); it != chunkInFlight_.end(); ++it)
        if (same(it->chunk)) {
            chunkInFlight_.erase(it);
            return;
        }
}

void NetClient::forgetChunkRequests()
{
    chunkWaiting_.clear();
    chunkInFlight_.clear();
    chunkRunOut_.clear();
    chunkAnswerWaitMs_ = kChunkAnswerWaitMs;
}

void NetClient::dropBacklog(const wchar_t* why)
{
    forgetChunkRequests();
    if (backlog_.empty())
        return;
    netLog(L"game server: " + std::to_wstring(backlog_.size()) + L" held-back messages not sent: " + why);
    backlog_.clear();
    backlogBytes_ = 0;
    sendStalled_ = false;
}

void NetClient::showMismatch(const std::wstring& serverText)
{
    const std::wstring text = printableText(kRefusedHead + serverText + kRefusedTail);
    netLog(L"game server: " + text);
    if (showTip_)
        showTip_(text.c_str());
}
