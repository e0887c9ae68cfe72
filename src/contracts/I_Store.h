// The in-game store "Store": the goods the server sells for coins in five
// categories, the points page, the recharge cards and the gift-code exchange.
// The UI makes it with Plug::createPrivate, installs it in its store slot,
// passes it every key and touch, fills the hooks and starts it when the game
// camera starts. Prices, the coin balance and every purchase are the server's;
// the store shows them and sends requests. Main thread only.
#pragma once

#include "contracts/I_PropsPurchase.h"
#include "contracts/I_HudPanel.h"

#include <functional>

struct SItem;

class I_Store : public I_HudPanel {
public:
    // Hooks the UI fills before start; an empty hook is not called.
    std::function<bool(int itemId, int count)> bagFullFor; // no room for count more of the item
    std::function<void(bool panelOpen)> cameraLock;        // the camera's input off while open
    std::function<void(bool)> hudVisible;
    std::function<SItem*(int itemId)> itemLookupHook; // null for an unknown id
    std::function<void(const wchar_t* text, int ms, void* colour)> showTip;
    std::function<void()> openActivities;

    // Builds the hidden screen and registers the server's messages; once.
    virtual void start() = 0;
    // Listens from now on for what the server tells before the store starts
    // (the points total comes with the map entry); start listens too. Once.
    virtual void listen() {}
    // The server offers the gift-code exchange (or no longer does): the tab
    // appears at the next opening and then stays.
    virtual void setExchangeEnabled(bool enabled) = 0;
    // The platform's payment result for the pending recharge card.
    virtual void onPayResult(bool ok, const char* platformId, const char* roleId, const char* order) = 0;
    // What the platform store says of a purchase (I_GameSDK::purchaseCb):
    // a paid one is credited to the tier of its product id. The transaction
    // is the platform store's own id of the purchase, the same at every start
    // (null or empty for a purchase it does not hold).
    virtual void onPurchase(int /*state*/, const char* /*productId*/, const char* /*platformId*/,
                            const char* /*roleId*/, const char* /*order*/, const char* /*transaction*/ = nullptr)
    {}
    // Opens the store on that page (or turns an open store to it).
    virtual void openPage(storePageType page) = 0;
    // Opens the goods page and the purchase popup for the goods of that item;
    // with onlyWhenClosed nothing happens while the store is open.
    virtual void showItem(int itemId, bool onlyWhenClosed) = 0;
};
