// The native bridge between the platform module "GameSDKIOS" and the
// publisher SDK's facade. `SDKBridge` holds the two callbacks back into the
// game and drives `PlatformSDK`, the process-wide delegate of the facade,
// which verifies each SDK sign-in with the game's middleware (BasePlatformSDK)
// and turns the facade's results into the game's callbacks. Main thread only.
#pragma once

#include "sdk/bridge/BasePlatformSDK.h"
#include "sdk/core/QuenrixPlatform.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

class PlatformSDK : public BasePlatformSDK,
                    public sdk::QuenrixPlatformInitDelegate,
                    public sdk::QuenrixPlatformLoginDelegate,
                    public sdk::QuenrixPlatformPayDelegate,
                    public sdk::QuenrixPlatformCutDelegate {
public:
    using PayCallback = std::function<void(bool, const char*, const char*, const char*)>;
    // (state, product id, platform id, role id, order, transaction): I_GameSDK::purchaseCb.
    using PurchaseCallback = std::function<void(int, const char*, const char*, const char*, const char*, const char*)>;

    // Made on first use, kept until the process ends.
    static std::shared_ptr<PlatformSDK> sharedInstance();
    // Drops the instance (tests): the next use makes a fresh one.
    static void resetShared();

    // Registers the init and cut delegates and starts the facade's
    // initialisation once the main loop runs. A failed initialisation is tried
    // again by the facade itself, after a growing pause.
    void initSDK();
    // Opens the facade's sign-in; before the initialisation succeeded the
    // sign-in waits and starts from the init result (nothing blocks).
    void login();
    void _doPay() override;
    void _payOrderFailed() override;
    // Tells the game how the payment in progress ended, once.
    void endPayment(bool paid);
    // The game takes the store's purchases from now on: those the store
    // holds paid or waiting are told at once, each while the account that
    // ordered it is signed in (those of another account wait for its sign-in).
    void takePurchases();
    // The game credited the purchase of that order and product: its store
    // transaction is finished.
    void purchaseCredited(const std::string& order, const std::string& productId);

    // The verified sign-in gave a session the game cannot send (longer than
    // its record holds): told as a verification that failed, with its retry.
    void verifiedSessionUnusable();

    void quenrixInitCallBack(std::int64_t code, const sdk::ResultDict& result) override;
    void quenrixLoginCallBack(std::int64_t code, const sdk::ResultDict& result) override;
    void quenrixPayCallBack(std::int64_t code, const sdk::ResultDict& result) override;
    void quenrixCutCallBack(std::int64_t code, const sdk::ResultDict& result) override;

    bool supportUserCenter() override { return true; }
    void setViewController(sdk::ViewControllerPtr view) { viewCtrl = std::move(view); }

    bool isInitSuccess = false;
    // A sign-in asked for before the initialisation succeeded.
    bool loginPending = false;
    // The code of the last initialisation that failed (0: none since the last success).
    std::int64_t initFailure = 0;
    sdk::ViewControllerPtr viewCtrl;
    PayCallback Game_payCb;
    // What the store says of each purchase, once the game takes them.
    PurchaseCallback Game_purchaseCb;
    bool purchasesTaken = false;
    // The product of the payment in progress (the order's reply clears productId).
    std::string payProductId;
    // The role id sent with the order of the payment in progress: the order's
    // reply clears the role fields before the pay result comes.
    std::string payRoleId;
    // A payment is in progress: asked for and not yet paid, refused or left
    // waiting for approval. Only a result that names its order (the extra
    // data the pay flows hand back) ends it; the results of other purchases
    // (one that waited, one of an earlier run) go to the game as such.
    bool payOpen = false;

private:
    bool isOpenPayment(const sdk::ResultDict& result) const;
    // The order the game knows a store purchase by: the game's own order of
    // a payment it asked for in this run, else the store purchase's order.
    std::string gameOrder(const std::string& storeOrder) const;
    // Told only while the account that ordered it (`account`, "" when no
    // record names it) is the one signed in; else it waits, open.
    void tellPurchase(int state, const std::string& productId, const std::string& order,
                      const std::string& transaction, const std::string& account);
    void _loginVerified() override;
    std::map<std::string, std::string> gameOrders_;    // store order -> the game's order
    std::map<std::string, std::string> toFinish_;      // the game's order -> paid transaction told
    std::set<std::string> toldPaid_;                   // paid transactions told this run
    PlatformSDK() = default;
    // While a sign-in waits on a failed initialisation: the SDK's notice of
    // what failed, with retry (at once) and quit; the facade's own retries
    // stop meanwhile, so the player's answer decides.
    void showInitFailure();
    void _loginVerifyFailed() override;
    bool failureShown_ = false;
};

class SDKBridge {
public:
    // The fixed extension record the bridge sends with every pay order.
    static constexpr const char* kCpRecord = "0.0.0.0|235426772|1001|0.0.0.0|aabbccddee|";
    // The role id the bridge sends with every pay order.
    static constexpr const char* kRoleId = "1";
    // The address reported when the machine has no IPv4 address of its own.
    static constexpr const char* kFallbackIp = "192.168.1.100";
    // The notice to a payment asked for while another is in progress.
    static constexpr const char* kPaymentOpenNotice = "上一笔支付尚未完成,请稍候再试";

    static SDKBridge& shared();

    // The machine's IPv4 address (the configured interface, else the first
    // one up that is not loopback), else kFallbackIp.
    std::string getLocalIp();
    void initSDK();
    // Hands onConnect to the singleton and signs in.
    void login();
    // (session, channel) of the last successful verification.
    std::pair<std::string, std::string> getSession();
    // The session of the last verification cannot be sent: the player is told,
    // with a retry of the verification.
    void sessionUnusable();
    // Hands payCb to the singleton and asks the middleware for an order;
    // while a payment is in progress it refuses with a notice instead.
    void pay(int price, int count, const std::string& productId, const std::string& productName);

    std::function<void()> onConnect;
    PlatformSDK::PayCallback payCb;
    // The player signed out in the user centre (its sign-in opens again).
    std::function<void()> onSignedOut;
};
