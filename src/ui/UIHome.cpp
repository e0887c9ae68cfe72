// The UI's side of the personal home: made and started with the UI, its hooks
// bound to the HUD, the back bar, the store and the local player's permitted
// homes; the map entries, property syncs and home results reach it here.
#include "ui/UI.h"

#include "core/plug/Plug.h"
#include "contracts/I_PersonalHome.h"

void UI::startPersonalHome()
{
    home_ = Plug::createPrivate(mod::PersonalHome);
    if (!home_)
        return;
    std::weak_ptr<bool> life = alive_;
    home_->isDead = [this, life] { return !life.expired() && isDead(); };
    home_->onPanelOpen = [](bool open) { onPanelShown(open); };
    home_->setHudVisible = [this, life](bool visible) {
        if (!life.expired())
            setHudVisible(visible);
    };
    home_->setPanelsVisible = [this, life](bool visible) {
        if (!life.expired())
            setPanelsVisible(visible);
    };
    // The local player fills the permit hooks; they are looked up when used.
    home_->OnPermissionChange = [this, life](int id) {
        if (!life.expired() && onPermitAdded)
            onPermitAdded(id);
    };
    home_->OnPermissionDeletes = [this, life](int id) {
        if (!life.expired() && onPermitRemoved)
            onPermitRemoved(id);
    };
    home_->start();
    std::weak_ptr<I_PersonalHome> home = home_;
    home_->showBackBar = [this, life, home](bool show) {
        if (!show || life.expired())
            return;
        runBackBar([this, life, home] {
            if (auto h = home.lock())
                h->runPendingAction();
            // The bar took the HUD's panels for the way; whether the way
            // leads to another map or the server turns it down, the HUD is
            // the player's again (as the F key and the open windows leave it).
            if (!life.expired())
                setHudVisible(true);
        });
    };
    home_->cancelBackBar = [this, life] { return !life.expired() && cancelEatBar(); };
    home_->showTip = [this, life](const wchar_t* t, int ms, const void* colour) {
        if (!life.expired())
            showTip(t, ms, static_cast<const std::uint32_t*>(colour));
    };
    home_->buyInStore = [this, life](int itemId) {
        if (!life.expired())
            storeShowItem(itemId);
    };
    setPanel(Panel::PersonalHome, std::shared_ptr<I_HudPanel>(home_, home_.get()));
}

void UI::permissionDialog(int kind)
{
    if (home_)
        home_->PermissionDialog(kind);
}

void UI::personalHomeUpdateProperty(const wchar_t* key, const wchar_t* value)
{
    if (home_)
        home_->updateProperty(key, value);
}
