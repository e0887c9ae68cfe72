// `QuenrixPlatform`: the SDK's one entry point for the host game: the
// process-wide facade with its four delegates (initialisation, sign-in, pay,
// account cut), through which alone the SDK reports to the host. Delegates are
// held weakly: one that is gone, or none registered, receives nothing.
// It initialises the SDK ("Initialize"), decides which sign-in screens open,
// which pay flow a product goes through, keeps the game's user information,
// and builds and answers the floating toolbar over the game
// (sdk/usercenter/QuenrixToolbar.cpp). Main thread only.
#pragma once

#include "sdk/core/Screens.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sdk {

class FloatButton;
class TabbarMenuView;

// The platform-store pay flow (the in-app purchase helper), reached through
// this interface so the facade does not depend on it.
class I_StorePayFlow {
public:
    // Orders the product and pays for it; the result goes to the pay delegate.
    virtual void requestOrderID(const ViewControllerPtr& view, const std::string& productId,
                                const std::string& extraData) = 0;
    // Reports again every purchase the store holds open that is paid or
    // waiting for approval (as it first reported them).
    virtual void reportOpenPurchases() {}
    // The game credited the paid purchase of that store transaction: it is
    // finished. False when the store holds no such paid transaction.
    virtual bool finishPaid(const std::string& /*transactionId*/) { return false; }
    virtual ~I_StorePayFlow() = default;
};

using ResultDict = std::optional<nlohmann::json>;

class QuenrixPlatformInitDelegate {
public:
    virtual void quenrixInitCallBack(std::int64_t code, const ResultDict& result) = 0;
    virtual ~QuenrixPlatformInitDelegate() = default;
};
class QuenrixPlatformLoginDelegate {
public:
    virtual void quenrixLoginCallBack(std::int64_t code, const ResultDict& result) = 0;
    virtual ~QuenrixPlatformLoginDelegate() = default;
};
class QuenrixPlatformPayDelegate {
public:
    virtual void quenrixPayCallBack(std::int64_t code, const ResultDict& result) = 0;
    virtual ~QuenrixPlatformPayDelegate() = default;
};
class QuenrixPlatformCutDelegate {
public:
    virtual void quenrixCutCallBack(std::int64_t code, const ResultDict& result) = 0;
    virtual ~QuenrixPlatformCutDelegate() = default;
};

class QuenrixPlatform {
public:
    // Result codes sent through the delegates.
    enum : std::int64_t {
        kInitDone = 1,
        kInitTransportFailed = 5,
        kLoginNotInitialised = 0,
        kLoginDone = 3,
        kPayDone = 100,
        // The store's payment waits for someone's approval; paid or refused later.
        kPayWaiting = 107,
        kPayQueryRefused = 102,
        kPayQueryFailed = 121,
        // No pay flow or page to pay with (the "other failure" of the pay codes).
        kPayFlowUnavailable = 110,
        kCutSignedOut = 1,
    };

    static QuenrixPlatform& sharedUserData();
    QuenrixPlatform(const QuenrixPlatform&) = delete;
    QuenrixPlatform& operator=(const QuenrixPlatform&) = delete;

    void setQuenrixInitDelegate(std::weak_ptr<QuenrixPlatformInitDelegate> d) { init_ = std::move(d); }
    void setQuenrixLoginDelegate(std::weak_ptr<QuenrixPlatformLoginDelegate> d) { login_ = std::move(d); }
    void setQuenrixPayDelegate(std::weak_ptr<QuenrixPlatformPayDelegate> d) { pay_ = std::move(d); }
    void setQuenrixCutDelegate(std::weak_ptr<QuenrixPlatformCutDelegate> d) { cut_ = std::move(d); }
    std::shared_ptr<QuenrixPlatformInitDelegate> quenrixInitDelegate() const { return init_.lock(); }
    std::shared_ptr<QuenrixPlatformLoginDelegate> quenrixLoginDelegate() const { return login_.lock(); }
    std::shared_ptr<QuenrixPlatformPayDelegate> quenrixPayDelegate() const { return pay_.lock(); }
    std::shared_ptr<QuenrixPlatformCutDelegate> quenrixCutDelegate() const { return cut_.lock(); }

    // A result to the registered delegate of its kind; false when none is there.
    bool sendInitResult(std::int64_t code, const ResultDict& result);
    bool sendLoginResult(std::int64_t code, const ResultDict& result);
    bool sendPayResult(std::int64_t code, const ResultDict& result);
    bool sendCutResult(std::int64_t code, const ResultDict& result);

    bool is_JailBreak = false;
    bool isAutoLogin = false;
    std::optional<nlohmann::json> gameUserInfo;

    // ---- initialisation, sign-in and pay decisions

    // Sends "Initialize"; the reply sets the user state, the verification
    // levels and calls the init delegate (an answer that is no usable reply,
    // code 1 to 4, is told as kInitTransportFailed). Any outcome but code 1 starts the
    // next attempt after a growing pause (1 s, doubling up to 30 s), so a
    // failed start neither stops for good nor floods the server. A
    // configuration that cannot be used sends nothing: the delegate gets
    // kInitTransportFailed at once.
    void quenrixInit();
    // The pause before the next attempt after a failure, in milliseconds.
    int initRetryDelayMs() const { return initRetryMs_; }
    // No further attempt by itself: the player decides (a notice asks).
    void stopInitRetries() { initAttempt_.reset(); }
    static constexpr int kInitRetryFirstMs = 1000;
    static constexpr int kInitRetryMostMs = 30000;

    // Opens the token screen for a stored current account, else the first-time
    // screens; before the initialisation the login delegate gets 0.
    void quenrixLogin(bool autoLogin);
    // The sign-in container ("DODEV"/"BGViewController", value "isNewLogin").
    void loginNewLogin();
    void tokenLogin();
    // The view controller the SDK lays its views over: the game window's.
    ViewControllerPtr current_active_viewcontroller() const { return gameView_; }
    // The game window's view controller (set by the window's toolbar layer).
    void setGameViewController(ViewControllerPtr vc) { gameView_ = std::move(vc); }

    // Publisher currency when the configuration's "IsJailBreak" says so
    // ("GetProduct", then "UserCenter"/"BuyItemViewController"), else the
    // platform-store flow. The extra data (the game's order) goes on as Base64.
    void quenrixPayWithView(const ViewControllerPtr& view, const std::string& productId,
                            const std::optional<std::string>& extraData);
    // The platform-store flow, made on first need by the maker its module sets.
    void setStorePayFlowMaker(std::function<std::shared_ptr<I_StorePayFlow>()> maker)
    {
        storePayMaker_ = std::move(maker);
    }
    // The maker the pay module registers at start; reset() goes back to it.
    static void setDefaultStorePayFlowMaker(std::function<std::shared_ptr<I_StorePayFlow>()> maker);
    std::shared_ptr<I_StorePayFlow> storePayFlow();

    // Keeps the dictionary when it has "pid", "gid", "gsid", "rid" and "rname".
    bool setSDKGameUserInfo(const nlohmann::json& info);
    // Payment apps do not hand results back on this system.
    void walletOpenURL(const std::string&) {}

    // The real-name levels from the initialisation reply (0 none, 1 asked).
    std::int64_t regVerifyLev = 0, qLoginVerifyLev = 0, loginVerifyLev = 0;
    // Each of "regverifylevel", "quickloginverifylevel" and "loginverifylevel"
    // the reply carries sets its level to its integer value (a number, a
    // text by its leading integer, true 1, false 0); a missing one stays.
    void takeVerifyLevels(const nlohmann::json& reply);

    // ---- the floating toolbar (sdk/usercenter/QuenrixToolbar.cpp)

    // Builds the toolbar on the first call, then shows the button.
    void quenrixShowToolBar(std::int64_t location);
    // The toolbar is hidden by the player only.
    void quenrixHideToolBar() {}
    void setFloatButtonLocation(FloatButton& button, std::int64_t location);
    void showRedPointOnFloatButton();
    void showRedPointOnFloatMenu();
    void notifyMessageStatus();
    void floatButtonClick();
    void tapBackGround();
    ImagePtr getFloatButImage() const;

    std::shared_ptr<TabbarMenuView> tabmenuview;
    std::shared_ptr<FloatButton> fbut;
    std::shared_ptr<View> tipsView, tipsView2;

    // Back to the state at start (tests).
    void reset();

private:
    QuenrixPlatform() = default;
    void initAnswered(bool succeeded, const std::shared_ptr<int>& attemptAnswered);
    void presentContainer(bool isNewLogin);

    ViewControllerPtr gameView_;
    std::function<std::shared_ptr<I_StorePayFlow>()> storePayMaker_;
    std::shared_ptr<I_StorePayFlow> storePay_;
    int initRetryMs_ = kInitRetryFirstMs;
    std::shared_ptr<int> initAttempt_ = std::make_shared<int>(0); // replaced per attempt: older timers do nothing
    std::shared_ptr<int> observer_ = std::make_shared<int>(0);    // the notification observer's owner
    std::weak_ptr<QuenrixPlatformInitDelegate> init_;
    std::weak_ptr<QuenrixPlatformLoginDelegate> login_;
    std::weak_ptr<QuenrixPlatformPayDelegate> pay_;
    std::weak_ptr<QuenrixPlatformCutDelegate> cut_;
};

} // namespace sdk
