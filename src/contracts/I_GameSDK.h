// The game's side of the publisher SDK: the first module GameMain creates and
// publishes as "GameSDK"; initSDK runs before the start screen exists. The
// start screen signs the player in through login, whose outcome arrives as
// the central server's answer to the sign-in record; the store pays through pay.
#pragma once

#include <functional>

class I_GameSDK {
public:
    // The outcome of a payment: (success, platform id, role id, order id).
    // Assign before initSDK, which takes a copy.
    std::function<void(bool, const char*, const char*, const char*)> payCb;
    // The player signed out in the SDK's user centre to switch account; the
    // SDK's sign-in has opened again by itself, and its record goes to the
    // published central client once the player signed in. May be assigned at
    // any time; empty: nobody is told.
    std::function<void()> onSignedOut;

    virtual bool start() = 0;
    virtual void initSDK() = 0;
    virtual void onLaunch() = 0;
    virtual void login() = 0;
    virtual void reserved() = 0;
    virtual void pay(const char* productId, const char* productName, const char* productDesc, int price, int count,
                     int, const char*, const char* roleName, int, int, const char* serverId,
                     const char* cpinfo) = 0;
    virtual void reportPay(const char* platformId, const char* roleId, const char* roleName, const char* serverId,
                           int count, const char* order, const char*, const char* productId,
                           const char* price) = 0;
    virtual void setRoleInfo(const char* roleName, const char* serverId) = 0;
    virtual ~I_GameSDK() = default;
};
