/*
 * Relays the game's sign-in and payment calls to one platform module, looked up by name at
 * initialisation and recorded with the module manager. Until that lookup has succeeded, a
 * forwarded call is dropped, not queued. Results come back through callbacks set on the module:
 * sign-outs through a guarded closure, payments and purchases through copies.
 */
#include "sdk/bridge/GameSDK.h"

#include "core/plug/Plug.h"
#include "sdk/bridge/I_GameSDKIOS.h"
#include "sdk/core/SdkLog.h"

PLUG_REGISTER_MODULE(GameSDK, I_GameSDK)

namespace {

// A new platform module recorded with the manager; null when it is not
// registered or its making throws.
I_GameSDKIOS* makePlatform()
{
    if (!Plug::g_manager)
        return nullptr;
    Plug::CreateModuleFn create = nullptr;
    Plug::FreeModuleFn free = nullptr;
    // Only create is required: free may stay null, and the clean-up below then skips it.
    if (!Plug::g_manager->findModule("GameSDKIOS", &create, &free) || !create)
        return nullptr;
    void* made = nullptr;
    try {
        made = create();
        if (made)
            Plug::g_manager->addInstance(made, free);
    } catch (...) {
        // made is set here only when addInstance threw after create succeeded; without this the
        // instance would leak.
        if (made && free)
            free(made);
        return nullptr;
    }
    return static_cast<I_GameSDKIOS*>(made);
}

} // namespace

void GameSDK::initSDK()
{
    // A failed attempt leaves platform null, so a later initSDK tries again.
    if (!platform)
        platform = makePlatform();
    if (!platform) {
        sdk::sdkLog("GameSDK: no platform module");
        return;
    }
    // The manager owns the module, which may outlive this object, so the closure checks alive_
    // before using this.
    std::weak_ptr<int> life = alive_;
    platform->onSignedOut = [this, life] {
        if (!life.expired() && onSignedOut)
            onSignedOut();
    };
    platform->initSDK();
    platform->payCb = payCb;
    platform->purchaseCb = purchaseCb;
}

void GameSDK::takePurchases()
{
    if (platform)
        platform->takePurchases();
}

void GameSDK::onLaunch()
{
    if (platform)
        platform->onLaunch();
}

void GameSDK::login()
{
    if (platform)
        platform->login();
}

void GameSDK::reserved()
{
    if (platform)
        platform->reserved();
}

void GameSDK::pay(const char* productId, const char* productName, const char* productDesc, int price, int count,
                  int a, const char* b, const char* roleName, int c, int d, const char* serverId, const char* cpinfo)
{
    if (platform)
        platform->pay(productId, productName, productDesc, price, count, a, b, roleName, c, d, serverId, cpinfo);
}

void GameSDK::reportPay(const char* platformId, const char* roleId, const char* roleName, const char* serverId,
                        int count, const char* order, const char* a, const char* productId, const char* price)
{
    if (platform)
        platform->reportPay(platformId, roleId, roleName, serverId, count, order, a, productId, price);
}

void GameSDK::setRoleInfo(const char* roleName, const char* serverId)
{
    if (platform)
        platform->setRoleInfo(roleName, serverId);
}
