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
    // What the platform store says of a purchase handed to it, whenever it
    // says it: (state, product id, platform id, role id, order). Waiting: the
    // payment waits for someone's approval (the payment asked for ends there,
    // another may start); Paid: paid for, in this run or an earlier one (the
    // game credits the product's tier once and, once its server has read the
    // credit, calls reportPay with the same order and product id, which ends
    // the purchase at the store: until then the store keeps it and hands it
    // again, at the next start too); Declined: a payment that waited was
    // refused. The last argument is the platform store's own id of the
    // purchase (its transaction), the same at every start; empty for a
    // purchase it does not hold. Called only once the game asked for them with takePurchases,
    // and only while the account that ordered the purchase is signed in (the
    // others wait for their account's sign-in). Assign before initSDK, as payCb.
    enum PurchaseState { kPurchaseWaiting = 0, kPurchasePaid = 1, kPurchaseDeclined = 2 };
    std::function<void(int, const char*, const char*, const char*, const char*, const char*)> purchaseCb;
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
    // The game can credit purchases now (it is signed in at its server):
    // every purchase the store holds that is paid or waiting reaches
    // purchaseCb at once, and every later word of the store as it comes.
    virtual void takePurchases() {}
    virtual ~I_GameSDK() = default;
};
