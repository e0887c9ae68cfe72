// The UI's side of the family screen: made and started with the UI, its hooks
// bound to the screen, the store and the HUD's back bar; and the back bar
// itself, which the family's way home runs.
#include "ui/UI.h"

#include "core/plug/Plug.h"
#include "contracts/I_Knapsack.h"
#include "contracts/I_Store.h"
#include "contracts/I_Family.h"
#include "contracts/I_rankingList.h"

void UI::startFamily()
{
    family_ = Plug::createPrivate(mod::Family);
    if (!family_)
        return;
    family_->start();
    startRanking();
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
    // Forwarded to the inventory's hooks as they are when asked: a copy would
    // outlive what they call.
    family_->getItemDef = [](int itemId) -> SItem* {
        auto* bag = Plug::find(svc::Knapsack);
        return bag && bag->getItemDef ? bag->getItemDef(itemId) : nullptr;
    };
    family_->isBagFullFor = [](int itemId, int count) {
        auto* b = Plug::find(svc::Knapsack);
        return b && b->isBagFullFor(itemId, count);
    };
    family_->buyInStore = [this, life](int itemId) {
        if (!life.expired())
            storeShowItem(itemId);
    };
    family_->openStore = [this, life](int page) {
        if (!life.expired() && store_)
            store_->openPage(static_cast<storePageType>(page));
    };
    family_->openRanking = [this, life] {
        if (life.expired() || !ranking_)
            return;
        ranking_->openPanel();
        ranking_->showFamilyMeritRank();
    };
    setPanel(Panel::Family, std::shared_ptr<I_HudPanel>(family_, family_.get()));
}

void UI::familySetPlayerId(int id)
{
    if (family_)
        family_->setPlayerId(id);
    if (ranking_)
        ranking_->setMyPlayerId(id);
}

void UI::startRanking()
{
    if (!family_ || !family_->ranking())
        return;
    ranking_ = std::shared_ptr<I_rankingList>(family_, family_->ranking());
    std::weak_ptr<bool> life = alive_;
    ranking_->onPanelOpen = [](bool open) { onPanelShown(open); };
    ranking_->setHudVisible = [this, life](bool visible) {
        if (!life.expired())
            setHudVisible(visible);
    };
    setPanel(Panel::Ranking, std::shared_ptr<I_HudPanel>(ranking_, ranking_.get()));
}

void UI::rankingSetOwnFamilyId(int familyId)
{
    if (ranking_)
        ranking_->setMyFamilyId(familyId);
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
    holdPraiseForBackBar();
    // A way that ran its course leaves this place: its like button stays away.
    hotbar_.onBackDone = [this, done = std::move(done)] {
        endPraiseHold(false);
        if (done)
            done();
    };
    hotbar_.createBackBar(true);
}
