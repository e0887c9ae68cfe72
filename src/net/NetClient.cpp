#include "net/NetClient.h"

#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/I_TimerFactory.h"
#include "net/I_TcpLayer.h"
#include "net/I_Zlibs.h"
#include "net/NetLog.h"

#include <chrono>
#include <cstring>
#include <thread>

PLUG_REGISTER_MODULE(NetClient, I_NetClient)

namespace {

std::int32_t readI32(const char* p)
{
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::int32_t>(std::uint32_t(u[0]) | std::uint32_t(u[1]) << 8 |
                                     std::uint32_t(u[2]) << 16 | std::uint32_t(u[3]) << 24);
}

} // namespace

NetClient::NetClient()
    : chunkBuffer_(new char[kChunkBufferSize]),
      transport_(Plug::createPrivate<I_TcpLayer>("TcpLayer")),
      zlib_(Plug::createPrivate<I_Zlibs>("Zlibs")),
      retrySleep_([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
{
}

NetClient::~NetClient()
{
    pumpTimer_.reset();
    // The transport's own close reports a loss into its queue, which dies with it.
    transport_.reset();
}

bool NetClient::init()
{
    initProcFun();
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

void NetClient::initProcFun()
{
    procTable_[38] = [this](void* payload, int len) { onNamedMessage(payload, len); };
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
        return false;
    }
    // A connect callback installed before (by a reconnection) stays.
    if (!transport_->connectCallback)
        transport_->connectCallback = onConnect;
    transport_->disconnectCallback = [this] { OnDisconnectDeal(); };
    transport_->receiveCallback = [this](char* data, int len) { parseMsg(data, len); };
    return transport_->connect(host_.c_str(), port);
}

void NetClient::update()
{
    if (transport_)
        transport_->update();
}

void NetClient::regJsonCallback(const wchar_t* name, std::function<void(const wchar_t*)> fn)
{
    if (!name)
        return;
    dispatcher_.addText(name, std::move(fn));
}

void NetClient::parseMsg(char* data, int total)
{
    if (!data || total < 5)
        return;
    const int id = static_cast<unsigned char>(data[0]);
    const std::int32_t len = readI32(data + 1);
    if (len < 0)
        return; // a negative length would reach the handlers as a negative size
    char* payload = nullptr;
    if (len != 0) {
        if (std::int64_t(len) + 5 > total)
            return;
        payload = data + 5;
    }
    if (procTable_[id])
        procTable_[id](payload, len);
    dispatcher_.fireId(id, payload);
}

void NetClient::onNamedMessage(void* payload, int len)
{
    // i32 nameLen, name, NUL, 4 bytes, i32 dataLen, data
    const char* p = static_cast<const char*>(payload);
    if (!p || len < 13)
        return;
    const std::int32_t nameLen = readI32(p);
    if (nameLen < 0 || std::int64_t(nameLen) + 13 > len) {
        netLog(L"game server: named message with a bad name length dropped");
        return;
    }
    const std::int32_t dataLen = readI32(p + 9 + nameLen);
    if (dataLen < 0 || std::int64_t(nameLen) + 13 + dataLen > len) {
        netLog(L"game server: named message with a bad data length dropped");
        return;
    }
    const std::string gbk(p + 4, strnlen(p + 4, std::size_t(nameLen)));
    dispatcher_.fireNamed(gbkToWide(gbk), const_cast<char*>(p) + 13 + nameLen, dataLen);
}

void NetClient::OnDisconnectDeal()
{
    running_ = false;
    if (pumpTimer_)
        pumpTimer_->start();
    if (onDisconnect)
        onDisconnect();
    dispatcher_.fireText(L"断线", L"");
}

void NetClient::reconnect()
{
    const std::int32_t version = kProtocolVersion;
    sendMsg(29, &version, 4);
    if (onReconnect)
        onReconnect();
    dispatcher_.fireText(L"重连", L"");
}

void NetClient::setSendRetry(std::function<void(int)> sleep, int limitMs)
{
    retrySleep_ = std::move(sleep);
    retryLimitMs_ = limitMs;
}

bool NetClient::sendMsg(int id, const void* payload, int len)
{
    if (len < 0 || !transport_)
        return false;
    std::vector<char> body(std::size_t(len) + 5, 0);
    body[0] = static_cast<char>(id);
    const std::uint32_t n = static_cast<std::uint32_t>(len);
    for (int i = 0; i < 4; ++i)
        body[1 + i] = static_cast<char>((n >> (8 * i)) & 0xFF);
    if (payload && len > 0)
        std::memcpy(body.data() + 5, payload, std::size_t(len));

    int waitedMs = 0;
    while (!transport_->send(body.data(), static_cast<int>(body.size()))) {
        // The loss notice waits in the transport's queue until the next pump,
        // so a failed link is asked directly; a stalled one is given up on.
        if (!running_ || transport_->linkDown() || waitedMs >= retryLimitMs_) {
            netLog(L"game server: message " + std::to_wstring(id) + L" dropped, the link takes no more");
            return false;
        }
        if (retrySleep_)
            retrySleep_(kSendRetryStepMs);
        waitedMs += kSendRetryStepMs;
    }
    return true;
}
