/*
 * Connects the game's sign-in and payment calls to the shared native bridge and carries the
 * bridge's results back. A sign-in installs a completion that packs the session, address and
 * device id into a fixed-size record for the central server. Payments and store purchases return
 * through callbacks kept by the shared bridge objects, so those that use this module check that it
 * still exists.
 */
#include "sdk/bridge/GameSDKIOS.h"

#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "net/CenSvrRecords.h"
#include "net/I_CenSvrClient.h"
#include "platform/DeviceIds.h"
#include "sdk/bridge/SDKBridge.h"
#include "sdk/core/SdkLog.h"

#include <cstring>

PLUG_REGISTER_MODULE(GameSDKIOS, I_GameSDKIOS)

namespace {

// UTF-8 -> wide -> GBK, as the record's texts travel; false when it does not fit.
bool putText(char* field, std::size_t size, const std::string& utf8)
{
    const std::string gbk = wideToGbk(utf8ToWide(utf8));
    // One byte stays free for the NUL: a 16-byte field takes at most 15 bytes of GBK.
    if (gbk.size() >= size)
        return false;
    std::memcpy(field, gbk.data(), gbk.size());
    return true;
}

} // namespace

GameSDKIOS::~GameSDKIOS() { alive_.reset(); }

void GameSDKIOS::initSDK()
{
    // What the store says of a purchase reaches the copy of the game's callback.
    PlatformSDK::sharedInstance()->Game_purchaseCb = [this, life = std::weak_ptr<int>(alive_)](
                                                         int state, const char* product, const char* pid,
                                                         const char* role, const char* order, const char* transaction) {
        // purchaseCb is read when a purchase arrives, not captured, because GameSDK::initSDK
        // assigns it only after this method returns.
        if (!life.expired() && purchaseCb)
            purchaseCb(state, product, pid, role, order, transaction);
    };
    std::weak_ptr<int> life = alive_;
    SDKBridge::shared().onSignedOut = [this, life] {
        if (!life.expired() && onSignedOut)
            onSignedOut();
    };
    SDKBridge::shared().initSDK();
}

bool GameSDKIOS::buildRecord(_login3sdkRequest& record, const std::string& ip, const std::string& advertisingId,
                             const std::string& session)
{
    // The copies below write no terminator; this zeroing supplies it.
    std::memset(&record, 0, sizeof record);
    if (session.size() >= sizeof record.session)
        return false;
    std::memcpy(record.session, session.data(), session.size());
    std::memcpy(record.gameCode, kGameCode, std::strlen(kGameCode));
    return putText(record.deviceId, sizeof record.deviceId, advertisingId + "_ios") &&
           putText(record.ip, sizeof record.ip, ip);
}

void GameSDKIOS::sendLoginRecord()
{
    SDKBridge& bridge = SDKBridge::shared();
    const std::string ip = bridge.getLocalIp();
    const std::string session = bridge.getSession().first;
    _login3sdkRequest record;
    if (!buildRecord(record, ip, platform::getAdvertisingId(), session)) {
        // The session is a secret: only its length is told.
        sdk::sdkLog("sign-in record not sent: session of " + std::to_string(session.size()) +
                    " bytes does not fit its field of " + std::to_string(sizeof record.session));
        // Leads to the same retry-or-exit alert as a failed verification, so the player is not
        // left waiting.
        bridge.sessionUnusable();
        return;
    }
    auto* central = Plug::find(svc::CenSvrClient);
    if (!central) {
        sdk::sdkLog("sign-in record not sent: no central-server client");
        return;
    }
    central->signInWithSdk(&record);
}

void GameSDKIOS::login()
{
    SDKBridge& bridge = SDKBridge::shared();
    // Must precede bridge.login(), which copies onConnect into the shared PlatformSDK. The
    // completion is static and needs no lifetime check.
    bridge.onConnect = &GameSDKIOS::sendLoginRecord;
    bridge.login();
}

void GameSDKIOS::pay(const char* productId, const char* productName, const char*, int price, int count, int,
                     const char*, const char*, int, int, const char*, const char*)
{
    SDKBridge& bridge = SDKBridge::shared();
    // The copy of the game's callback: the result outlives nothing it needs.
    auto game = payCb;
    // Set before bridge.pay, which copies it only when no payment is open; a refused request
    // leaves the open payment's callback in place.
    bridge.payCb = [game](bool ok, const char* platformId, const char* roleId, const char* order) {
        if (game)
            game(ok, platformId, roleId, order);
    };
    // The price passes unconverted to a parameter counted in fen, so 600 means 6 yuan.
    bridge.pay(price, count, productId ? productId : "", productName ? productName : "");
}

void GameSDKIOS::reportPay(const char*, const char*, const char*, const char*, int, const char* order, const char*,
                           const char* productId, const char*)
{
    // The order is the lookup key and the product id only reaches the log. A repeated report finds
    // no entry and is just logged.
    PlatformSDK::sharedInstance()->purchaseCredited(order ? order : "", productId ? productId : "");
}

void GameSDKIOS::takePurchases() { PlatformSDK::sharedInstance()->takePurchases(); }
