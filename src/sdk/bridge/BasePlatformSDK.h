// The base of the native bridge: its configuration and session state, and the
// two requests to the game's middleware that sit between the publisher's
// account service and the central server:
// - login verification: the middleware confirms a signed-in account and gives
//   the player's platform id, a login time and a signature, from which the
//   session text for the central server is made;
// - pay order: the middleware gives an order id for a product before the
//   publisher's pay flow starts.
// Every value in a middleware address is percent-encoded. Tokens, sessions,
// signatures and the game key are secrets: never logged, never handed to a
// listener. Main thread only.
#pragma once

#include "sdk/core/HttpTransport.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// What the bridge tells whoever listens (nobody in this program).
class IResultListener {
public:
    virtual ~IResultListener() = default;
    virtual void onLoginSuccess(const std::string& channel, const std::string& platformId, const std::string& gameId)
    {}
    virtual void onLoginFail() {}
    virtual void onPayFail(const std::string& message) {}
    virtual void onExit() {}
};

// The Base64, MD5 and escaping helpers of the middleware requests.
class SDKUtils {
public:
    // Standard Base64 (padded, one line) of the text's bytes.
    static std::string encodeBase64String(const std::string& text);
    // The Base64 text decoded and read as UTF-8; "" when it does not decode.
    static std::string decodeBase64String(const std::string& text);
    // MD5 of the bytes up to the first zero byte, 32 lower-case hex digits.
    static std::string encryptMD5String(const std::string& text);
    // Every byte but ASCII letters, digits and "-", "_", ".", "~" as "%XX".
    static std::string UrlEncode(const std::string& text);
    // The kept advertising identifier.
    static std::string getMac();
    static std::string getBundleId();
};

// One HTTP GET with a completion. Any completed response is a success, whatever
// its status: its body is handed on. The handler runs once, on the main thread.
class HttpRequest {
public:
    using Handler = std::function<void(bool success, const std::string* body, HttpRequest* request)>;
    Handler handler;

    explicit HttpRequest(std::shared_ptr<sdk::I_HttpTransport> transport = {});
    void start(const std::string& url);

private:
    std::shared_ptr<sdk::I_HttpTransport> transport_;
};

class BasePlatformSDK {
public:
    static constexpr const char* kChannel = "quenrix";

    BasePlatformSDK();
    virtual ~BasePlatformSDK() = default;

    // Reads the configuration again (the middleware's addresses, ids and keys).
    void init();
    void initSDK();

    // Verifies account `accountId` signed in with `token`; on success keeps the
    // session and calls onConect.
    void _doLoginVerify(const std::string& accountId, const std::string& token);
    // Asks the middleware for an order for the payment; on an order calls _doPay.
    void pay(int priceFen, int count, const std::string& productId, const std::string& productName,
             const std::string& cp, const std::string& roleId, const std::string& roleName,
             const std::string& serverId);

    void showLoadingView();
    void hideLoadingView();
    void exitSDK();

    virtual bool supportUserCenter() { return false; }
    virtual bool supportBBS() { return false; }
    virtual bool switchLogin() { return false; }
    // Starts the publisher's pay flow for `order` (the bridge does).
    virtual void _doPay() {}
    // The middleware gave no order (no answer, or none in it): the payment
    // ends here (the bridge tells the game).
    virtual void _payOrderFailed() {}
    // The middleware did not confirm the sign-in (no answer, no JSON, or
    // another code than 1): the bridge tells the player.
    virtual void _loginVerifyFailed() {}
    // The middleware confirmed a sign-in (after onConect).
    virtual void _loginVerified() {}
    // The last verification once more (its account and token are kept in
    // memory until the next one).
    void retryLoginVerify();

    // The middleware's HTTP (tests give a transport of their own).
    void setTransport(std::shared_ptr<sdk::I_HttpTransport> transport) { transport_ = std::move(transport); }

    std::string loginVerifyUrl, payRequestUrl;
    std::string appId, appKey, gameId, gameKey;
    int productAmount = 0; // fen
    int productNumber = 0;
    std::string channelId = kChannel;
    std::optional<std::string> platformId;
    // The publisher account id of the last sign-in the middleware confirmed.
    std::optional<std::string> signedInAccount;
    std::optional<std::string> productId, productName;
    std::optional<std::string> m_session;
    std::optional<std::string> cp;
    std::optional<std::string> roleId, roleName, serverId;
    std::string order;
    std::shared_ptr<IResultListener> listener;
    std::function<void()> onConect;

    // The session text for a verification reply: Base64 of the pretty-printed
    // JSON object of the ten members.
    static std::string makeSession(const std::string& channel, const std::string& appId,
                                   const std::string& platformId, const std::string& loginTime,
                                   const std::string& sign);

private:
    void onVerifyReply(bool success, const std::string* body);
    void onOrderReply(bool success, const std::string* body);
    void clearPayment();
    std::string verifyAccountId_, verifyToken_;
    std::shared_ptr<sdk::I_HttpTransport> transport_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // replies after destruction do nothing
};
