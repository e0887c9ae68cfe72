/*
 * Drives the SDK's main flows for the game: initialisation, sign-in and payment, with results
 * going to weakly held delegates. quenrixInit() sends the first request and repeats it with
 * growing delays until it succeeds; userState in VZGlobalData records the outcome, and
 * quenrixLogin() refuses to go on while it is 0. Payment goes either to a store pay flow or, with
 * the jailBreak setting, through a product query to a purchase page. The token initAttempt_ ties
 * replies and timers to the attempt that started them, so replacing it silences the older ones.
 */
#include "sdk/core/QuenrixPlatform.h"

#include "sdk/core/Dispatch.h"
#include "sdk/core/NotificationCenter.h"
#include "sdk/core/QXWidgetLayerDesigner.h"
#include "sdk/core/SdkConfig.h"
#include "sdk/core/SdkConfigProblem.h"
#include "sdk/core/SdkLog.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/core/VZUserData.h"
#include "sdk/core/myNetWork.h"
#include "sdk/usercenter/TabbarMenuView.h"
#include "sdk/util/Tools.h"
#include "sdk/util/Utils.h"
#include "sdk/util/JsonReply.h"

#include <algorithm>

#ifndef CUBECLIENT_VERSION
#define CUBECLIENT_VERSION "0"
#endif

namespace sdk {

namespace {
// A function-local static is built on first use, so a maker can be registered even while other
// globals are still being initialised.
std::function<std::shared_ptr<I_StorePayFlow>()>& defaultStorePayMaker()
{
    static std::function<std::shared_ptr<I_StorePayFlow>()> maker;
    return maker;
}
} // namespace

void QuenrixPlatform::setDefaultStorePayFlowMaker(std::function<std::shared_ptr<I_StorePayFlow>()> maker)
{
    // Stored twice: the copy here survives reset(), which reads it back, while the next line
    // serves the current instance.
    defaultStorePayMaker() = maker;
    sharedUserData().setStorePayFlowMaker(std::move(maker));
}

namespace {

// A reply's integer field when it holds a number or a text of one.
std::optional<std::int64_t> intField(const nlohmann::json& reply, const char* key)
{
    auto it = reply.find(key);
    // An empty result means no usable number, which keeps a missing price apart from a price of 0.
    // A boolean counts as missing.
    if (it == reply.end() || it->is_boolean())
        return std::nullopt;
    return jsonInteger(*it);
}

} // namespace

void QuenrixPlatform::takeVerifyLevels(const nlohmann::json& reply)
{
    if (!reply.is_object())
        return;
    // Each level is taken on its own: a reply holding only "loginverifylevel" changes
    // loginVerifyLev and leaves the other two as they were.
    for (auto [key, level] :
         {std::pair{"regverifylevel", &regVerifyLev}, std::pair{"quickloginverifylevel", &qLoginVerifyLev},
          std::pair{"loginverifylevel", &loginVerifyLev}})
        if (auto it = reply.find(key); it != reply.end())
            if (auto v = jsonInteger(*it))
                *level = *v;
}

QuenrixPlatform& QuenrixPlatform::sharedUserData()
{
    static QuenrixPlatform instance; // made once, thread-safe
    return instance;
}

bool QuenrixPlatform::sendInitResult(std::int64_t code, const ResultDict& result)
{
    // The locked pointer keeps the delegate alive through its callback, even if the callback drops
    // the last other reference. False tells the caller that no delegate was there; the three
    // senders below work the same way.
    auto d = init_.lock();
    if (d)
        d->quenrixInitCallBack(code, result);
    return d != nullptr;
}

bool QuenrixPlatform::sendLoginResult(std::int64_t code, const ResultDict& result)
{
    auto d = login_.lock();
    if (d)
        d->quenrixLoginCallBack(code, result);
    return d != nullptr;
}

bool QuenrixPlatform::sendPayResult(std::int64_t code, const ResultDict& result)
{
    auto d = pay_.lock();
    if (d)
        d->quenrixPayCallBack(code, result);
    return d != nullptr;
}

bool QuenrixPlatform::sendCutResult(std::int64_t code, const ResultDict& result)
{
    auto d = cut_.lock();
    if (d)
        d->quenrixCutCallBack(code, result);
    return d != nullptr;
}

void QuenrixPlatform::quenrixInit()
{
    initAttempt_ = std::make_shared<int>(0); // a retry already waiting is dropped
    // The callbacks hold the token weakly, so a later quenrixInit() or reset() expires it and a
    // late reply to this attempt is ignored.
    std::weak_ptr<int> attempt = initAttempt_;
    if (!sdkConfigProblem().empty()) {
        // Its addresses may point anywhere: no request leaves with them.
        VZGlobalData::sharedGlobaDataInstance().userState = 0;
        sdkLog("init: the SDK configuration cannot be used");
        // The delegate may call quenrixInit() from inside its callback and so replace
        // initAttempt_. This copy lets initAnswered() notice that.
        auto mine = initAttempt_;
        sendInitResult(kInitTransportFailed, nlohmann::json::object());
        initAnswered(false, mine);
        return;
    }
    nlohmann::json fields = {{"appversion", CUBECLIENT_VERSION},
                             {"app", Utils::base64StringFromText(Tools::getDeviceInfo())},
                             {"method", "1"},
                             {"path", "api/v1/Initialize.ashx"}};
    myNetWork::sharedManager().networkWithGetParam(
        std::move(fields),
        [this, attempt](const std::optional<nlohmann::json>& reply, std::int64_t code) {
            // Besides showing that the attempt is still current, this keeps the token alive during
            // the delegate's callback. A new token then cannot get the same address and pass for
            // this one in initAnswered().
            auto mine = attempt.lock();
            if (!mine)
                return;
            auto& global = VZGlobalData::sharedGlobaDataInstance();
            const nlohmann::json r = reply.value_or(nlohmann::json::object());
            if (code == 1) {
                // Set before the callback, so a delegate that signs in from within it passes the
                // userState check in quenrixLogin().
                global.userState = 1;
                sendInitResult(code, r);
                takeVerifyLevels(r);
                sdkLog("init SUCCESS");
            } else if (code >= 2 && code <= 4) {
                sendInitResult(code, r);
                global.userState = 0;
            } else {
                // No JSON object, no code, or one the publisher never sends:
                // nothing to go on, as when no answer came at all.
                global.userState = 0;
                sdkLog("init: the answer cannot be used (code " + std::to_string(code) + ")");
                sendInitResult(kInitTransportFailed, nlohmann::json::object());
            }
            // Called for its side effect: the flow is made once the server has answered, whatever
            // the code, instead of at the first payment.
            storePayFlow();
            // Codes 2 to 4 count as failures here too, so the request is repeated and the delegate
            // hears a result again for the next attempt.
            initAnswered(code == 1, mine);
        },
        [this, attempt](const NetError& e) {
            auto mine = attempt.lock();
            if (!mine)
                return;
            sendInitResult(kInitTransportFailed, nlohmann::json::object());
            sdkLog("init error:" + e.text);
            initAnswered(false, mine);
        });
    // Read the storyboards now so the first screen opens without delay.
    StoryboardFactory::getDODEVStoryboard();
    StoryboardFactory::getPayCenterStoryboard();
    StoryboardFactory::getUserCenterStoryboard();
}

void QuenrixPlatform::initAnswered(bool succeeded, const std::shared_ptr<int>& attemptAnswered)
{
    if (succeeded) {
        // A later run of failures starts again from the shortest wait.
        initRetryMs_ = kInitRetryFirstMs;
        return;
    }
    // The delegate started a new attempt itself: that one runs instead.
    if (initAttempt_ != attemptAnswered)
        return;
    // This retry uses the current wait and the doubled one is stored for the next, so waits go 1,
    // 2, 4 times the first until kInitRetryMostMs caps them.
    const int delay = initRetryMs_;
    initRetryMs_ = std::min(initRetryMs_ * 2, kInitRetryMostMs);
    std::weak_ptr<int> attempt = initAttempt_;
    sdkLog("init again in " + std::to_string(delay / 1000) + " s");
    dispatch()->afterOnMain(delay, [this, attempt] {
        // If another attempt or reset() replaced the token during the wait, the timer does
        // nothing, so two chains of retries cannot run side by side.
        if (!attempt.expired())
            quenrixInit();
    });
}

void QuenrixPlatform::quenrixLogin(bool autoLogin)
{
    if (VZGlobalData::sharedGlobaDataInstance().userState == 0) {
        sendLoginResult(kLoginNotInitialised, std::nullopt);
        return;
    }
    isAutoLogin = autoLogin;
    auto& users = VZUserData::sharedUserData();
    const std::string current = users.getUserDataForStringKey("vz_accountname");
    // Signing in by token needs both a current account name and at least one stored user; with
    // either missing, the player gets the new sign-in.
    if (!current.empty() && !users.readUserdata().entries().empty())
        tokenLogin();
    else
        loginNewLogin();
}

void QuenrixPlatform::loginNewLogin() { presentContainer(true); }
void QuenrixPlatform::tokenLogin() { presentContainer(false); }

void QuenrixPlatform::presentContainer(bool isNewLogin)
{
    auto container = StoryboardFactory::instantiate("DODEV", "BGViewController");
    auto host = screenHost();
    if (!container || !host) {
        sdkLog("no sign-in container to show");
        return;
    }
    container->setValue("isNewLogin", isNewLogin);
    // Black at 0.6 opacity, so what lies beneath the container shows through dimmed.
    if (auto v = container->view())
        v->backgroundColor = Color{0, 0, 0, 0.6f};
    host->present(container, false, {});
}

void QuenrixPlatform::quenrixPayWithView(const ViewControllerPtr& view, const std::string& productId,
                                         const std::optional<std::string>& extraData)
{
    // Absent and empty extra data both become an empty string, so the code after this has one case
    // to handle.
    const std::string extra = extraData && !extraData->empty() ? Utils::base64StringFromText(*extraData) : "";
    // Read from the configuration again at each payment, so the choice of path follows the current
    // setting.
    is_JailBreak = sdkConfig()->jailBreak;
    if (!is_JailBreak) {
        if (auto flow = storePayFlow()) {
            flow->requestOrderID(view, productId, extra);
        } else {
            sdkLog("no store pay flow");
            sendPayResult(kPayFlowUnavailable, nlohmann::json{{"message", "no store"}});
        }
        return;
    }
    auto& users = VZUserData::sharedUserData();
    const std::string token =
        users.getUserByAccountName(users.getUserDataForStringKey("vz_accountname")).token;
    nlohmann::json fields = {{"token", token}, {"productid", productId}, {"path", "api/v1/GetProduct.ashx"},
                             {"method", "21"}};
    myNetWork::sharedManager().networkWithGetParam(
        std::move(fields),
        [this, productId, extra](const std::optional<nlohmann::json>& reply, std::int64_t code) {
            // A price no number of ours holds makes the reply malformed.
            if (code == 1 && (!reply || !intField(*reply, "productprice") || *intField(*reply, "productprice") < 0))
                code = 0;
            // A reply with code 1 but a productprice of -5, or none at all, arrives here as code
            // 0. It then takes the refusal path below, with a dialog and kPayQueryRefused.
            if (code == 1) {
                auto page = StoryboardFactory::instantiate("UserCenter", "BuyItemViewController");
                auto host = screenHost();
                if (!page || !host) {
                    sdkLog("no currency purchase page to show");
                    sendPayResult(kPayFlowUnavailable, nlohmann::json{{"message", "no purchase page"}});
                    return;
                }
                page->setValue("productId", productId);
                page->setValue("itemInfo", *reply);
                page->setValue("extraData", extra);
                if (auto v = page->view())
                    v->backgroundColor = Color{0, 0, 0, 0.6f};
                host->present(page, true, {});
                // Showing the page sends no pay result; from this function the delegate hears only
                // of failures.
                return;
            }
            const std::string text = myNetWork::codeText(code);
            QXWidgetLayerDesigner::GetInstance().SimpleDialog(text);
            sendPayResult(kPayQueryRefused, nlohmann::json{{"message", text}});
        },
        [this](const NetError&) { sendPayResult(kPayQueryFailed, nlohmann::json{{"message", "network error"}}); });
}

std::shared_ptr<I_StorePayFlow> QuenrixPlatform::storePayFlow()
{
    // Made on first need and then reused. Without a maker, or if the maker returns null, the
    // result is null and the next call tries again, so callers must test it.
    if (!storePay_ && storePayMaker_)
        storePay_ = storePayMaker_();
    return storePay_;
}

bool QuenrixPlatform::setSDKGameUserInfo(const nlohmann::json& info)
{
    if (!info.is_object())
        return false;
    // The five keys must be present and not null, but their types and contents are not checked: 0
    // or an empty text passes. On refusal the earlier gameUserInfo stays.
    for (const char* key : {"pid", "gid", "gsid", "rid", "rname"}) {
        auto it = info.find(key);
        if (it == info.end() || it->is_null())
            return false;
    }
    gameUserInfo = info;
    return true;
}

void QuenrixPlatform::reset()
{
    // Observers are removed by the old token's address, so this must come before observer_ is
    // replaced.
    NotificationCenter::defaultCenter().removeObserver(observer_.get());
    observer_ = std::make_shared<int>(0);
    // Expires the weak copies held by pending replies and retry timers, so none of them acts on
    // the fresh state.
    initAttempt_ = std::make_shared<int>(0);
    initRetryMs_ = kInitRetryFirstMs;
    gameView_.reset();
    // Goes back to the registered default instead of being cleared, so storePayFlow() can make a
    // new flow after a reset.
    storePayMaker_ = defaultStorePayMaker();
    storePay_.reset();
    regVerifyLev = qLoginVerifyLev = loginVerifyLev = 0;
    tabmenuview.reset();
    fbut.reset();
    tipsView.reset();
    tipsView2.reset();
    TabbarMenuView::resetShared();
    init_.reset();
    login_.reset();
    pay_.reset();
    cut_.reset();
    is_JailBreak = false;
    isAutoLogin = false;
    gameUserInfo.reset();
}

} // namespace sdk
