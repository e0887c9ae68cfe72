// "GameSDK" for development: the publisher's account service is not part of
// this program yet, so sign-in takes its session text from the development
// setting "set.dev_sdk_session" of "config/option.xml" and sends the sign-in
// record to the central server at once. Payments are not available.
#pragma once

#include "contracts/I_GameSDK.h"

#include <string>

struct _login3sdkRequest;

class GameSDK : public I_GameSDK {
public:
    static constexpr const char* kGameCode = "235426772";

    bool start() override { return true; }
    void initSDK() override;
    void onLaunch() override {}
    void login() override;
    void reserved() override {}
    void pay(const char* productId, const char* productName, const char* productDesc, int price, int count, int,
             const char*, const char* roleName, int, int, const char* serverId, const char* cpinfo) override;
    void reportPay(const char*, const char*, const char*, const char*, int, const char*, const char*, const char*,
                   const char*) override
    {}
    void setRoleInfo(const char*, const char*) override {}

    // The sign-in record for a session text; false when a field would not
    // fit (the session then is not sent: a cut session is a wrong one).
    static bool buildRecord(_login3sdkRequest& record, const std::string& ip, const std::string& advertisingId,
                            const std::string& session);
    // The first IPv4 address of an interface that is up and not loopback;
    // "127.0.0.1" when there is none.
    static std::string localIp();
    // The development session text ("" when not set).
    static std::string developmentSession();

private:
    // The copy initSDK takes; payments never succeed here, so it is never called.
    std::function<void(bool, const char*, const char*, const char*)> platformPayCb_;
    std::string sentSession_;
};
