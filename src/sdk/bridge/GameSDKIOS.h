// "GameSDKIOS": the platform module behind "GameSDK". initSDK starts the
// native bridge; login hands the bridge the login completion, which sends
// the central-server sign-in record once the middleware verified the
// publisher login; pay starts a payment whose success reaches payCb (the copy
// GameSDK::initSDK made); what the store says of every purchase reaches
// purchaseCb once the game takes them, and reportPay ends a credited one.
// The other operations do nothing on this platform.
#pragma once

#include "sdk/bridge/I_GameSDKIOS.h"

#include <memory>
#include <string>

struct _login3sdkRequest;

class GameSDKIOS : public I_GameSDKIOS {
public:
    static constexpr const char* kGameCode = "235426772";

    ~GameSDKIOS() override;

    bool start() override { return true; }
    // Also tells onSignedOut of a sign-out in the user centre.
    void initSDK() override;
    void onLaunch() override {}
    void login() override;
    void reserved() override {}
    void pay(const char* productId, const char* productName, const char* productDesc, int price, int count, int,
             const char*, const char* roleName, int, int, const char* serverId, const char* cpinfo) override;
    // The game credited the purchase of that order and product: the store's
    // transaction of it is finished.
    void reportPay(const char* platformId, const char* roleId, const char* roleName, const char* serverId, int count,
                   const char* order, const char*, const char* productId, const char* price) override;
    // The store's purchases reach purchaseCb from now on.
    void takePurchases() override;
    void setRoleInfo(const char*, const char*) override {}

    // The sign-in record: ip, advertising id + "_ios", the game code and the
    // session. False when a text does not fit its field with its NUL (the
    // session of 512 bytes or more): a cut session is a wrong one, so the
    // record is then not to be sent.
    static bool buildRecord(_login3sdkRequest& record, const std::string& ip, const std::string& advertisingId,
                            const std::string& session);
    // The login completion: the record of the bridge's session sent to "CenSvrClient".
    static void sendLoginRecord();

private:
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
