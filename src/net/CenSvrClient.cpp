/*
 * Talks to the central server over a transport of its own: it signs the player in, asks for the
 * game-server list and hands the answers to callbacks. A start builds a fresh transport and wires
 * it up; after that update has to be called regularly, since it pumps the transport and checks for
 * a missing answer. Outgoing messages are framed by sendMsg, incoming bodies are taken apart by
 * receive and dispatched by message id. The connection attempt, the SDK sign-in and the list
 * request share one wait, which any body of at least header size ends.
 */
#include "net/CenSvrClient.h"

#include "core/config/ConfigLoader.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "net/CenSvrRecords.h"
#include "net/I_TcpLayer.h"
#include "net/I_Zlibs.h"
#include "net/NetLog.h"
#include "net/WireReader.h"
#include "base/Platform.h"

#include <boost/property_tree/ptree.hpp>
#include <openssl/evp.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

PLUG_REGISTER_MODULE(CenSvrClient, I_CenSvrClient)

namespace {

// One compressor for every central client of the process, made by the first start.
std::shared_ptr<I_Zlibs>& sharedZlibs()
{
    // Empty until a start fills it through the returned reference.
    static std::shared_ptr<I_Zlibs> zlibs;
    return zlibs;
}

void putI32(char* p, std::int32_t v)
{
    // Shifting the unsigned value puts the low byte first whatever the host's byte order: 300
    // becomes 2C 01 00 00.
    const std::uint32_t u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

// Turning right by 21 equals turning left by 11 in 32 bits: 0x00200000 gives 1, and 1 gives 2048.
std::uint32_t rotateRight21(std::uint32_t v) { return (v >> 21) | (v << 11); }

} // namespace

std::string md5Hex(const void* data, std::size_t len)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    // On failure the result is "", which login turns into an all-zero digest field.
    if (EVP_Digest(data, len, digest, &size, EVP_md5(), nullptr) != 1 || size != 16)
        return std::string();
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < size; ++i) {
        hex += digits[digest[i] >> 4];
        hex += digits[digest[i] & 15];
    }
    return hex;
}

CenSvrClient::CenSvrClient()
    : makeTransport_([] { return Plug::createPrivate(mod::TcpLayer); }),
      retrySleep_([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
{
    // The handlers capture this, which stays valid because the class cannot be copied.
    handlers_[msgByte(CenterMsg::ServerList)] = [this](const char* p, int n) { onServerListMsg(p, n); };
    handlers_[msgByte(CenterMsg::SignInAnswer)] = [this](const char* p, int n) { onLoginBackMsg(p, n); };
    handlers_[msgByte(CenterMsg::AccountNumber)] = [this](const char* p, int n) { onAccountMsg(p, n); };
}

CenSvrClient::~CenSvrClient()
{
    // The transport may still report into callbacks that point at us: drop it first.
    transport_.reset();
}

void CenSvrClient::setSendRetry(std::function<void(int)> sleep, int limitMs)
{
    // The limit counts nominal steps, not measured time; with 0 the first refusal already drops
    // the message. An empty sleep function retries without pausing.
    retrySleep_ = std::move(sleep);
    retryLimitMs_ = limitMs;
}

bool CenSvrClient::readConfig(std::string& host, int& port)
{
    const std::wstring path = utf8ToWide(platform::resourceRoot()) + L"config/center_server.jml";
    const boost::property_tree::wptree tree = loadConfigFile(path.c_str());
    auto set = tree.get_child_optional(L"set");
    if (!set)
        return false;
    std::wstring ip;
    int p = 0;
    // Each element overwrites the one before, so the last one under "set" decides both host and
    // port.
    for (const auto& child : *set) {
        if (child.first == L"<xmlattr>" || child.first == L"<xmlcomment>")
            continue;
        ip = child.second.get<std::wstring>(L"ip", L"");
        const auto portText = child.second.get_optional<std::wstring>(L"port");
        // Reading the port as text first tells a missing one, which counts as 0, from one that is
        // not a number, which fails the whole read.
        if (!portText) {
            p = 0;
            continue;
        }
        const auto value = child.second.get_optional<int>(L"port");
        if (!value)
            return false; // a port that is not a number: the file is broken
        p = *value;
    }
    host = wideToGbk(ip);
    port = p;
    return true;
}

bool CenSvrClient::start(const char* host, int port)
{
    startError_ = kStartOk;
    if (!sharedZlibs())
        sharedZlibs() = Plug::createPrivate(mod::Zlibs);
    if (port != 0)
        return start2(host, port);
    std::string configHost;
    int configPort = 0;
    if (!readConfig(configHost, configPort)) {
        netLog(L"central server: \"config/center_server.jml\" cannot be read");
        startError_ = kNoConfig;
        return false;
    }
    // Calling start2 directly means that a configured port of 0 does not lead back to the file.
    return start2(configHost.c_str(), configPort);
}

bool CenSvrClient::start2(const char* host, int port)
{
    transport_.reset(); // a previous link ends before the next one starts
    transport_ = makeTransport_ ? makeTransport_() : nullptr;
    if (!transport_) {
        netLog(L"central server: no transport");
        startError_ = kUnresolved;
        return false;
    }
    // onConnect and onDisconnect are copied here, so assigning them later takes effect only at the
    // next start. The other callbacks are looked up when they are called.
    transport_->connectCallback = [this, report = onConnect](bool connected) {
        awaiting_ = false;
        if (report)
            report(connected);
    };
    transport_->disconnectCallback = [this, report = onDisconnect] {
        awaiting_ = false;
        if (report)
            report();
    };
    transport_->receiveCallback = [this](char* data, int len) { receive(data, len); };
    if (!transport_->connect(host ? host : "", port)) {
        startError_ = kUnresolved;
        return false;
    }
    awaitAnswer();
    return true;
}

void CenSvrClient::awaitAnswer()
{
    // A new request restarts a wait already running, so the timeout counts from the latest one.
    awaiting_ = true;
    awaitWatch_.restart();
}

bool CenSvrClient::sendMsg(CenterMsg type, const void* payload, int len)
{
    if (len < 0 || !transport_)
        return false;
    // The frame is one type byte, the payload length in four bytes, then the payload. A null
    // payload with a positive length goes out as zeros.
    std::vector<char> body(std::size_t(len) + 5, 0);
    body[0] = static_cast<char>(msgByte(type));
    putI32(body.data() + 1, len);
    if (payload && len > 0)
        std::memcpy(body.data() + 5, payload, std::size_t(len));
    // This blocks the caller: with the default limit of 2000 ms and 5 ms steps, a message is tried
    // 401 times at most.
    int waitedMs = 0;
    while (!transport_->send(body.data(), static_cast<int>(body.size()))) {
        // A link that is gone for good would keep refusing: give up then.
        if (transport_->linkDown() || waitedMs >= retryLimitMs_) {
            netLog(L"central server: message " + std::to_wstring(msgByte(type)) +
                   L" dropped, the link takes no more");
            return false;
        }
        if (retrySleep_)
            retrySleep_(kSendRetryStepMs);
        waitedMs += kSendRetryStepMs;
    }
    return true;
}

void CenSvrClient::signInWithSdk(const void* record)
{
    // The size is fixed, so a non-null record must point to a full _login3sdkRequest. The wait
    // starts only if the frame was taken.
    if (sendMsg(CenterMsg::SdkSignIn, record, static_cast<int>(sizeof(_login3sdkRequest))))
        awaitAnswer();
}

void CenSvrClient::requestServerList()
{
    if (sendMsg(CenterMsg::RequestServerList, "0", 1))
        awaitAnswer();
}

void CenSvrClient::sendText(const char* text)
{
    if (!text)
        return;
    // The terminating NUL is sent along.
    sendMsg(CenterMsg::Text, text, static_cast<int>(std::strlen(text)) + 1);
}

void CenSvrClient::login(const char name[256], const char* password)
{
    char payload[513] = {0};
    // All 256 bytes are copied whatever the name's length, so the caller's buffer must really be
    // that big.
    if (name)
        std::memcpy(payload, name, 256);
    const std::string digest = md5Hex(password ? password : "", password ? std::strlen(password) : 0);
    // 32 digits and their NUL at 256..288; the rest stays zero.
    std::memcpy(payload + 256, digest.data(), std::min<std::size_t>(digest.size(), 32));
    sendMsg(CenterMsg::PasswordSignIn, payload, static_cast<int>(sizeof payload));
}

void CenSvrClient::sendZipped(const char* name, const void* data, int len)
{
    const std::shared_ptr<I_Zlibs> zlibs = sharedZlibs();
    if (!zlibs || len < 0 || (len > 0 && !data))
        return;
    // The name field holds 64 bytes; a longer name is cut to fit it.
    std::vector<char> block(std::size_t(len) + 108, 0);
    if (name)
        std::memcpy(block.data(), name, std::min<std::size_t>(std::strlen(name), 64));
    // The name takes bytes 0 to 63, the length 64 to 67, and the data starts at 68. The len + 72
    // bytes compressed below therefore end in four zero bytes after the data.
    putI32(block.data() + 64, len);
    if (len > 0)
        std::memcpy(block.data() + 68, data, std::size_t(len));
    std::vector<char> out(kZipLimit);
    // Goes in as the room available and is then read as the compressed size; a result that fills
    // the buffer is dropped unsent.
    int outLen = kZipLimit;
    if (!zlibs->compress(out.data(), &outLen, block.data(), len + 72) || outLen >= kZipLimit)
        return;
    sendMsg(CenterMsg::Zipped, out.data(), outLen);
}

void CenSvrClient::update()
{
    if (!transport_)
        return;
    // Pumping comes before the timeout check, so an answer delivered in this very call still ends
    // the wait in time.
    transport_->update();
    if (awaiting_ && awaitWatch_.elapsed() * 1000.0 > answerTimeoutMs_) {
        netLog(L"central server: no answer within " + std::to_wstring(answerTimeoutMs_) + L" ms");
        close();
        if (onNoAnswer)
            onNoAnswer();
    }
}

void CenSvrClient::close()
{
    // Clearing the flag makes onNoAnswer fire once per wait. The transport object itself is kept,
    // as close can run inside one of its callbacks, for example when a server list arrives.
    awaiting_ = false;
    if (transport_)
        transport_->close();
}

void CenSvrClient::receive(const char* body, int total)
{
    if (!body || total < 5)
        return;
    awaiting_ = false; // the server is alive; what it said is the handlers' business
    WireReader head(body, total);
    const int id = head.u8();
    const int len = head.i32();
    const char* payload = nullptr;
    // An empty message reaches its handler with a null payload, which the handlers check for. A
    // length shorter than the body is accepted and the surplus ignored.
    if (len != 0) {
        if (len < 0 || len > total - 5)
            return;
        payload = body + 5;
    }
    auto it = handlers_.find(id);
    if (it != handlers_.end() && it->second)
        it->second(payload, len);
}

void CenSvrClient::onServerListMsg(const char* payload, int len)
{
    if (!payload)
        return;
    WireReader r(payload, len);
    const int announced = r.i32();
    if (r.bad())
        return;
    // The payload decides how many records there are; a larger count is cut.
    const int fits = (len - 4) / int(sizeof(GSinfo));
    int count = announced < 0 ? 0 : std::min(announced, fits);
    if (announced != count)
        netLog(L"central server: server list announces " + std::to_wstring(announced) + L" servers, carries " +
               std::to_wstring(fits));
    // The extra zeroed record keeps the pointer usable when the count is 0.
    std::vector<GSinfo> servers(std::size_t(count) + 1);
    if (count > 0)
        std::memcpy(servers.data(), payload + 4, std::size_t(count) * sizeof(GSinfo));
    // The records are already copied, so the callback does not depend on the transport's buffer
    // once the link is closed.
    close();
    if (onServerList)
        onServerList(count, servers.data());
}

void CenSvrClient::onLoginBackMsg(const char* payload, int len)
{
    // Four bytes are the result field alone; the added terminator then makes the account an empty
    // text.
    if (!payload || !onLoginBack || len < 4)
        return;
    // A copy with a terminator after the payload: the account text ends inside it.
    std::vector<char> copy(std::size_t(len) + 1, 0);
    std::memcpy(copy.data(), payload, std::size_t(len));
    onLoginBack(reinterpret_cast<_login3sdkCallBack*>(copy.data()));
}

void CenSvrClient::onAccountMsg(const char* payload, int len)
{
    if (!payload || len == 0)
        return;
    WireReader r(payload, len);
    // Unsigned, so that the rotation shifts in zeros and not copies of the sign bit.
    const std::uint32_t v = static_cast<std::uint32_t>(r.i32());
    if (r.bad())
        return;
    if (onAccount)
        onAccount(static_cast<int>(rotateRight21(v)));
    if (onSignInNumber)
        onSignInNumber(static_cast<int>(v));
}
