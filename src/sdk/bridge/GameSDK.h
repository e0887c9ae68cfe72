// "GameSDK": the game's one door to the publisher's account and payment
// service. It creates the platform module "GameSDKIOS" privately at initSDK,
// hands it a copy of payCb and purchaseCb, and forwards every operation to it. Main thread only.
#pragma once

#include "contracts/I_GameSDK.h"

#include <memory>

class I_GameSDKIOS;

class GameSDK : public I_GameSDK {
public:
    bool start() override { return true; }
    // Creates the platform module (once), initialises it and copies payCb
    // and purchaseCb into it: one assigned later does not reach the platform. Its
    // sign-outs reach this module's onSignedOut as it is when they come.
    void initSDK() override;
    void onLaunch() override;
    void login() override;
    void reserved() override;
    void pay(const char* productId, const char* productName, const char* productDesc, int price, int count, int a,
             const char* b, const char* roleName, int c, int d, const char* serverId, const char* cpinfo) override;
    void reportPay(const char* platformId, const char* roleId, const char* roleName, const char* serverId,
                   int count, const char* order, const char* a, const char* productId,
                   const char* price) override;
    void setRoleInfo(const char* roleName, const char* serverId) override;
    void takePurchases() override;

    // Null until initSDK made it; the module manager owns it.
    I_GameSDKIOS* platform = nullptr;

private:
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
