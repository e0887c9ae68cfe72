// The connection to the central server, which checks the player's account and
// hands out the list of game servers. The start screen creates one, publishes
// it as "CenSvrClient", assigns the callbacks, starts it and pumps it every
// tick; the SDK sign-in sends the session record through it.
#pragma once

#include <functional>

struct _login3sdkCallBack;
struct GSinfo;

class I_CenSvrClient {
public:
    // Why the last start failed.
    enum StartError { kStartOk = 0, kNoConfig, kUnresolved };

    // Assign before start: start hands the first two to the transport.
    std::function<void(bool connected)> onConnect;
    std::function<void()> onDisconnect;
    // The pointers are valid during the call only.
    std::function<void(_login3sdkCallBack*)> onLoginBack;
    std::function<void(int count, GSinfo* servers)> onServerList;
    // The account number message: its value unscrambled, and as it came.
    std::function<void(int account)> onAccount;
    std::function<void(int signInNumber)> onSignInNumber;
    // The server left a connection attempt, the sign-in record or the list
    // request unanswered for too long; the link is closed before the call.
    std::function<void()> onNoAnswer;

    // Port 0: the host and port come from "config/center_server.jml". False
    // when that file cannot be read or the host does not resolve (see
    // lastStartError); otherwise the outcome arrives through onConnect.
    virtual bool start(const char* host, int port) = 0;
    // The SDK session record (_login3sdkRequest); the answer is onLoginBack.
    virtual void signInWithSdk(const void* record) = 0;
    virtual void requestServerList() = 0;
    virtual void sendText(const char* text) = 0;
    // Sign-in by account name (a zero-filled 256-byte buffer) and password,
    // sent as the MD5 hex digest of the password.
    virtual void login(const char name[256], const char* password) = 0;
    virtual void sendZipped(const char* name, const void* data, int len) = 0;
    // Main-thread pump: every callback runs inside it.
    virtual void update() = 0;
    virtual void close() = 0;
    virtual int lastStartError() const = 0;
    virtual ~I_CenSvrClient() = default;
};
