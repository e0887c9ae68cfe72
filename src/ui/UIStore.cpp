// The UI's part of the store: it makes the store, installs it in the store
// slot (which gives it the keys and touches), fills its hooks when the game
// camera starts, and passes the openers, the exchange switch and the payment
// result on to it.
#include "ui/UI.h"

#include "base/SItem.h"
#include "core/plug/Plug.h"
#include "contracts/I_Knapsack.h"
#include "contracts/I_Store.h"

void UI::createStore()
{
    if (store_)
        return;
    store_ = Plug::createPrivate(mod::Store);
    setPanel(Panel::Store, store_);
    // The points total arrives with the map entry, before the game camera
    // starts the store.
    if (store_)
        store_->listen();
}

void UI::startStore()
{
    if (!store_)
        return;
    std::weak_ptr<bool> life = alive_;
    store_->cameraLock = [](bool open) { UI::onPanelShown(open); };
    store_->hudVisible = [this, life](bool shown) {
        if (!life.expired())
            setHudVisible(shown);
    };
    store_->showTip = [this, life](const wchar_t* t, int ms, void*) {
        if (!life.expired())
            showTip(t, ms, nullptr);
    };
    store_->bagFullFor = [](int itemId, int count) {
        auto* bag = Plug::find(svc::Knapsack);
        return bag && bag->isBagFullFor(itemId, count);
    };
    // The inventory answers an unknown id with another item's definition: the
    // store must see it as unknown.
    store_->itemLookupHook = [](int itemId) -> SItem* {
        auto* bag = Plug::find(svc::Knapsack);
        SItem* def = bag && bag->getItemDef ? bag->getItemDef(itemId) : nullptr;
        return def && def->id == itemId ? def : nullptr;
    };
    store_->openActivities = [this, life] {
        if (!life.expired())
            openActivities();
    };
    store_->start();
}

void UI::storeShowItem(int itemId)
{
    if (store_)
        store_->showItem(itemId, false);
}

void UI::storeSetExchangeEnabled(bool enabled)
{
    if (store_)
        store_->setExchangeEnabled(enabled);
}

void UI::storePay(bool ok, const char* platformId, const char* roleId, const char* order)
{
    if (store_)
        store_->onPayResult(ok, platformId, roleId, order);
}
