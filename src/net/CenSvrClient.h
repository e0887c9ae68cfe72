// The central-server client "CenSvrClient": its own transport ("TcpLayer"),
// the sign-in and server-list messages, and the receive parser that turns
// messages 65, 66 and 67 into callbacks on the main thread.
#pragma once

#include "core/util/high_resolution_timer.h"
#include "net/I_CenSvrClient.h"
#include "net/MsgIds.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class I_TcpLayer;
class I_Zlibs;

class CenSvrClient : public I_CenSvrClient {
public:
    static constexpr int kSendRetryStepMs = 5;
    static constexpr int kZipLimit = 102400;
    // How long a connection attempt, the sign-in record or the list request
    // may wait for the server before onNoAnswer.
    static constexpr int kAnswerTimeoutMs = 10000;

    CenSvrClient();
    ~CenSvrClient() override;
    CenSvrClient(const CenSvrClient&) = delete;
    CenSvrClient& operator=(const CenSvrClient&) = delete;

    bool start(const char* host, int port) override;
    void signInWithSdk(const void* record) override;
    void requestServerList() override;
    void sendText(const char* text) override;
    void login(const char name[256], const char* password) override;
    void sendZipped(const char* name, const void* data, int len) override;
    void update() override;
    void close() override;
    int lastStartError() const override { return startError_; }

    // The receive parser: one frame body as the transport delivers it.
    void receive(const char* body, int total);

    // Seams for tests: where transports come from, and how a refused send
    // waits (a sender gives up after limitMs or once the link is down).
    void setTransportFactory(std::function<std::shared_ptr<I_TcpLayer>()> make)
    {
        makeTransport_ = std::move(make);
    }
    void setSendRetry(std::function<void(int ms)> sleep, int limitMs);
    void setAnswerTimeout(int ms) { answerTimeoutMs_ = ms; }

    // The central server named by "config/center_server.jml" below the
    // resource root: false when the file or its "set" element cannot be read.
    static bool readConfig(std::string& host, int& port);

private:
    bool start2(const char* host, int port);
    bool sendMsg(CenterMsg type, const void* payload, int len);
    void onServerListMsg(const char* payload, int len);
    void onLoginBackMsg(const char* payload, int len);
    void onAccountMsg(const char* payload, int len);

    void awaitAnswer();

    std::map<int, std::function<void(const char*, int)>> handlers_;
    std::shared_ptr<I_TcpLayer> transport_;
    std::function<std::shared_ptr<I_TcpLayer>()> makeTransport_;
    std::function<void(int)> retrySleep_;
    int retryLimitMs_ = 2000;
    int startError_ = kStartOk;
    int answerTimeoutMs_ = kAnswerTimeoutMs;
    bool awaiting_ = false;
    util::high_resolution_timer awaitWatch_;
};

// The MD5 digest (RFC 1321) of the bytes as 32 lower-case hex digits.
std::string md5Hex(const void* data, std::size_t len);
