// The UI's part of the events panel, the activities window, the online-time
// rewards and the daily sign-in: it makes the four, fills their hooks,
// installs them in their slots (keys, touches, Esc), binds messages 230 and
// 231 and the JSON "onlineTime" to the rewards, lets the side bar's buttons
// blink for the rewards and the sign-in, and tells the activities window when
// the player is inside an instance.
#include "ui/UI.h"

#include "base/SItem.h"
#include "core/plug/Plug.h"
#include "contracts/I_CActivity.h"
#include "contracts/I_Knapsack.h"
#include "contracts/I_OnlineRewards.h"
#include "contracts/I_Promotions.h"
#include "contracts/I_QianDaoReward.h"
#include "contracts/I_Store.h"
#include "net/I_NetClient.h"
#include "ui/hud/SettingPanel.h"

#include <cerrno>
#include <climits>
#include <cwchar>

namespace {

// The whole text a decimal int; false for anything else.
bool decimalInt(const wchar_t* text, int& out)
{
    if (!text || !*text)
        return false;
    wchar_t* end = nullptr;
    errno = 0;
    const long long v = std::wcstoll(text, &end, 10);
    if (*end != L'\0' || errno != 0 || v < INT_MIN || v > INT_MAX)
        return false;
    out = static_cast<int>(v);
    return true;
}

} // namespace

void UI::startEventPanels()
{
    std::weak_ptr<bool> life = alive_;
    auto alive = [life] { return !life.expired() && *life.lock(); };
    auto camera = [](bool open) { onPanelShown(open); };
    auto hud = [this, alive](bool visible) {
        if (alive())
            setHudVisible(visible);
    };
    auto tip = [this, alive](const wchar_t* t, int ms, void* colour) {
        if (alive())
            showTip(t, ms, static_cast<const std::uint32_t*>(colour));
    };
    auto lookup = [this, alive](int id, SItem& out) {
        if (!alive())
            return false;
        if (itemInfoHook) {
            itemInfoHook(id, out);
        } else if (auto* bag = Plug::find(svc::Knapsack); bag && bag->getItemDef) {
            if (SItem* def = bag->getItemDef(id); def && def->id == id)
                out = *def;
        }
        return out.id == id && id != 0;
    };

    promotions_ = Plug::createPrivate(mod::Promotions);
    if (promotions_) {
        promotions_->cameraLock = camera;
        promotions_->hudVisible = hud;
        promotions_->showTip = tip;
        promotions_->itemLookupHook = lookup;
        promotions_->start();
        setPanel(Panel::Promotions, promotions_);
    }

    activity_ = Plug::createPrivate(mod::CActivity);
    if (activity_) {
        activity_->cameraLock = camera;
        activity_->hudVisible = hud;
        activity_->openStore = [this, alive](storePageType page) {
            if (alive() && store_)
                store_->openPage(page);
        };
        activity_->start();
        activity_->setInInstance(inInstance_);
        setPanel(Panel::Activity, activity_);
    }

    onlineRewards_ = Plug::createPrivate(mod::OnlineRewards);
    if (onlineRewards_) {
        onlineRewards_->cameraLock = camera;
        onlineRewards_->hudVisible = hud;
        onlineRewards_->showTip = tip;
        onlineRewards_->sideButtonBlink = [this, alive](bool on) {
            if (!alive())
                return;
            if (SettingPanel* side = sideBar())
                side->setOnlineRewardBlink(on);
        };
        onlineRewards_->start();
        setPanel(Panel::OnlineRewards, onlineRewards_);
    }

    signIn_ = Plug::createPrivate(mod::QianDaoReward);
    if (signIn_) {
        signIn_->cameraLock = camera;
        signIn_->hudVisible = hud;
        signIn_->showTip = tip;
        signIn_->itemLookupHook = lookup;
        signIn_->sideButtonBlink = [this, alive](bool on) {
            if (!alive())
                return;
            if (SettingPanel* side = sideBar())
                side->setSignInBlink(on);
        };
        signIn_->start();
        setPanel(Panel::SignIn, signIn_);
    }

    auto* net = Plug::find(svc::NetClient);
    if (!net || !onlineRewards_)
        return;
    net->onOnlineRewards = [this, alive](OnlineReward* rows, int count) {
        if (alive() && onlineRewards_)
            onlineRewards_->onRewardList(rows, count);
    };
    net->onOnlineRewardGranted = [this, alive](int id) {
        if (alive() && onlineRewards_)
            onlineRewards_->onRewardClaimed(id);
    };
    net->regJsonCallback(L"onlineTime", [this, alive](const wchar_t* context) {
        int minutes = 0;
        // Minutes online are a count: anything else is not one.
        if (alive() && onlineRewards_ && decimalInt(context, minutes) && minutes >= 0)
            onlineRewards_->setOnlineTime(minutes);
    });
}

void UI::eventPanelsCameraStart()
{
    if (onlineRewards_)
        onlineRewards_->requestRewards();
}

void UI::openActivities()
{
    if (activity_)
        activity_->open();
}
