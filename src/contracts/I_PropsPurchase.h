// The purchase popup "PropsPurchase" of the stores: the player picks how many
// batches of one goods item to buy, sees the total, and confirms. The store
// opens it on its goods pages; the family store opens it for family goods.
// The popup judges the player's funds as given at opening, sends the purchase
// through the network client's shop view, and says through its tip hook that
// the request left: whether it succeeded is the server's answer. It never
// changes the funds itself. Owners make it with Plug::createPrivate. Main
// thread only.
#pragma once

#include <functional>

class I_GUIImage;

// The store's pages; the purchase popup also serves the family store (12).
enum storePageType : int {
    kStorePageRecharge = 1,
    kStorePageGoods = 2,
    kStorePageExchange = 4,
    kStorePagePoints = 10,
    kStorePageFamily = 12,
};

class I_PropsPurchase {
public:
    // (text, milliseconds, colour or null): the owner shows it as a tip.
    std::function<void(const wchar_t* text, int ms, const void* colour)> showTip;

    // Opens the popup under `parent` (null: the screen root) for goods at
    // `unitPrice` a batch, judged against `funds` (coins on the goods and
    // points pages, merit on the family page). The goods page buys goods
    // number `b` (`a` unused, -1); the family page buys with (a, b) as given:
    // the 1-based slot and the goods' id. An open popup is closed first, so
    // one popup for the new goods is open afterwards.
    virtual void CreatePopup(storePageType page, int a, int b, int unitPrice, int funds, const wchar_t* itemName,
                             I_GUIImage* parent) = 0;
    // While open the popup is modal: every touch is its, true. x, y as the
    // widgets' hit test takes them for the popup's parent: screen pixels for
    // a popup at the root, else relative to the corner of the parent's parent.
    virtual bool eventTouch(bool down, float x, float y) = 0;
    // Removes the popup and its buttons; the next opening starts at quantity 1.
    virtual void closePopup() = 0;
    virtual bool isOpen() const = 0;
    virtual int quantity() const = 0;
    virtual ~I_PropsPurchase() = default;
};
