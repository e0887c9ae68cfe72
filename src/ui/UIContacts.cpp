// The UI's side of the contacts and team screens: made and started with the
// UI, their hooks bound to the tip line, the HUD and the camera. A screen that
// closes gives the HUD and the camera back only when no other modal window
// (the team's vote dialog among them) is still open.
#include "ui/UI.h"

#include "core/plug/Plug.h"
#include "contracts/I_Friend.h"
#include "contracts/I_Team.h"

void UI::startContacts()
{
    std::weak_ptr<bool> life = alive_;
    auto tipHook = [this, life](const wchar_t* t, int ms, const void* colour) {
        if (!life.expired())
            showTip(t, ms, static_cast<const std::uint32_t*>(colour));
    };
    auto hudHook = [this, life](bool visible) {
        if (!life.expired() && !(visible && isAnyPanelOpen()))
            setHudVisible(visible);
    };
    auto openHook = [this, life](bool open) {
        if (!life.expired())
            onPanelShown(open || isAnyPanelOpen());
    };
    friend_ = Plug::createPrivate(mod::Friend);
    if (friend_) {
        friend_->start();
        friend_->showTip = tipHook;
        friend_->setHudVisible = hudHook;
        friend_->onPanelOpen = openHook;
        setPanel(Panel::Friend, std::shared_ptr<I_HudPanel>(friend_, friend_.get()));
    }
    team_ = Plug::createPrivate(mod::Team);
    if (team_) {
        team_->start();
        team_->showTip = tipHook;
        team_->setHudVisible = hudHook;
        team_->onPanelOpen = openHook;
        team_->setPlayerId(ownPlayerId_);
        setPanel(Panel::Team, std::shared_ptr<I_HudPanel>(team_, team_.get()));
    }
}

void UI::contactsAddNearby(int id, const wchar_t* name, int level)
{
    if (friend_)
        friend_->addNearbyPlayer(id, name, level);
}

void UI::contactsRemoveNearby(int id, bool all)
{
    if (friend_)
        friend_->removeNearbyPlayer(id, all);
}

void UI::teamSetPlayerId(int id)
{
    if (team_)
        team_->setPlayerId(id);
}

void UI::teamLabelShown(bool shown)
{
    if (team_)
        team_->setLabelVisible(shown);
}
