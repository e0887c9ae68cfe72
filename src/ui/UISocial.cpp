// The UI's side of the family screen: made and started with the UI, its hooks
// bound to the screen, the store and the HUD's back bar; and the back bar
// itself, which the family's way home runs.
#include "ui/UI.h"

#include "core/plug/Plug.h"
#include "contracts/I_Knapsack.h"
#include "contracts/I_Family.h"

void UI::startFamily()
{
    family_ = Plug::createPrivate(mod::Family);
    if (!family_)
        return;
    family_->start();
    std::weak_ptr<bool> life = alive_;
    family_->showTip = [this, life](const wchar_t* t, int ms, const void* colour) {
        if (!life.expired())
            showTip(t, ms, static_cast<const std::uint32_t*>(colour));
    };
    family_->setHudVisible = [this, life](bool visible) {
        if (!life.expired())
            setHudVisible(visible);
    };
    family_->onPanelOpen = [](bool open) { onPanelShown(open); };
    std::weak_ptr<I_Family> family = family_;
    family_->showBackBar = [this, life, family](bool show) {
        if (!show || life.expired())
            return;
        runBackBar([family] {
            if (auto f = family.lock())
                if (f->backAction)
                    f->backAction();
        });
    };
    if (auto* bag = Plug::find(svc::Knapsack)) {
        family_->getItemDef = bag->getItemDef;
        family_->isBagFullFor = [](int itemId, int count) {
            auto* b = Plug::find(svc::Knapsack);
            return b && b->isBagFullFor(itemId, count);
        };
    }
    family_->buyInStore = [this, life](int itemId) {
        if (!life.expired())
            storeShowItem(itemId);
    };
    setPanel(Panel::Family, std::shared_ptr<I_HudPanel>(family_, family_.get()));
}

void UI::familySetPlayerId(int id)
{
    if (family_)
        family_->setPlayerId(id);
}

void UI::familySetLevel(int level)
{
    if (family_)
        family_->setPlayerLevel(level);
}

void UI::setFamilyRefreshTime(int minutes, int seconds)
{
    if (family_)
        family_->setRefreshTime(minutes, seconds);
}

void UI::runBackBar(std::function<void()> done)
{
    hotbar_.onBackDone = std::move(done);
    hotbar_.createBackBar(true);
}
