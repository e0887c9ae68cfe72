// The UI module's input routing: which panel gets a touch, what each key does
// on the game screen, and what runs on the engine's frame and tick events.
#include "ui/UI.h"
#include "ui/hud/GameExitContinue.h"
#include "widgets/UIButton.h"

#include "core/EngineBlock.h"
#include "core/data/I_DataCenter.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/util/high_resolution_timer.h"
#include "engine/I_gEngine.h"
#include "engine/UserEvents.h"
#include "engine/camera/I_Camera.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "contracts/I_Knapsack.h"
#include "net/I_NetClient.h"
#include "ui/guide/GuideCard.h"
#include "ui/hud/GameDisconnectUI.h"
#include "ui/hud/SettingPanel.h"

#include <IrrlichtDevice.h>
#include <IVideoDriver.h>

#include <string>

namespace {

EngineBlock* engineBlock()
{
    auto* ctx = Plug::context();
    return ctx ? ctx->engineBlock : nullptr;
}

constexpr int kKeyO = 79, kKeyF = 70, kKeyEsc = 27, kKeyK = 75, kKeyX = 88, kKey222 = 222;

// Each window's own key: while the window is open it is the one key besides
// Esc that acts (it closes the window). The keys that open a window (and the
// inventory's E) close the exit dialog first: its side bar posts them too.
struct WindowKey {
    UI::Panel panel;
    int key;
};
constexpr WindowKey kWindowKeys[] = {
    {UI::Panel::Options, 79},       {UI::Panel::Family, 75},  {UI::Panel::Ranking, 88},
    {UI::Panel::Activity, 72},      {UI::Panel::Store, 80},   {UI::Panel::Promotions, 89},
    {UI::Panel::OnlineRewards, 82}, {UI::Panel::SignIn, 85},  {UI::Panel::Friend, 73},
    {UI::Panel::Team, 84},          {UI::Panel::PersonalHome, 74},
};
constexpr int kKeyBag = 69, kKeyReturn = 78;

bool opensWindow(int key)
{
    if (key == kKeyBag || key == kKeyReturn)
        return true;
    for (const WindowKey& w : kWindowKeys)
        if (w.key == key)
            return true;
    return false;
}

// The panels asked for a touch, first to last; the hotbar's turn is marked by
// Count. The exit dialog comes first: it lies over everything while open.
constexpr UI::Panel kTouchOrder[] = {
    UI::Panel::ExitDialog,   UI::Panel::Options,       UI::Panel::Activity,     UI::Panel::Chat,         UI::Panel::PersonalHome,
    UI::Panel::Team,         UI::Panel::Avatar,        UI::Panel::Task,         UI::Panel::Count,
    UI::Panel::SettingPanel, UI::Panel::OnlineRewards, UI::Panel::SignIn,       UI::Panel::Family,
    UI::Panel::Promotions,   UI::Panel::Ranking,       UI::Panel::DeathScreen,  UI::Panel::Store,
    UI::Panel::PlayerSex,    UI::Panel::ControlMethod, UI::Panel::DirectionPad, UI::Panel::Friend,
};

// The windows that are modal while open.
constexpr UI::Panel kModal[] = {
    UI::Panel::ExitDialog,    UI::Panel::Options,      UI::Panel::PlayerSex, UI::Panel::Chat,
    UI::Panel::Task,          UI::Panel::PersonalHome, UI::Panel::Team,      UI::Panel::Activity,
    UI::Panel::OnlineRewards, UI::Panel::SignIn,       UI::Panel::Family,    UI::Panel::Promotions,
    UI::Panel::Friend,        UI::Panel::Ranking,      UI::Panel::Avatar,    UI::Panel::ControlMethod,
    UI::Panel::Store,
};

// The windows Esc closes before it toggles the exit dialog, one an Esc, those
// opened over others first (the ranking boards over the family screen, the
// activities over the store).
constexpr UI::Panel kEscCloses[] = {
    UI::Panel::Options,    UI::Panel::Avatar,        UI::Panel::Task,   UI::Panel::Ranking, UI::Panel::Activity,
    UI::Panel::Store,      UI::Panel::OnlineRewards, UI::Panel::SignIn, UI::Panel::Family,  UI::Panel::Promotions,
    UI::Panel::Friend,     UI::Panel::Team,          UI::Panel::PersonalHome, UI::Panel::Chat,
};

} // namespace

bool UI::eventTouch(const xEvent::xTouchInput& t)
{
    if (!started_)
        return true; // the player is not in the map yet
    // A close button may have asked for the HUD before its window was down.
    struct Settle {
        UI* ui;
        ~Settle() { ui->settleWindows(); }
    } settle{this};
    touchOnUI_ = true;
    const bool down = t.Event != xEvent::TOUCH_LEFT_UP;
    // The reconnecting notice lies over everything while it shows.
    if (reconnectNotice_ && reconnectNotice_->eventTouch(down, static_cast<float>(t.X), static_cast<float>(t.Y)))
        return true;
    // The guide's card takes the touches that begin on it, to their lift.
    if (t.Event == xEvent::TOUCH_PRESSED_DOWN)
        guideCardTouch_ = guideCard_ && guideCard_->covers(static_cast<float>(t.X), static_cast<float>(t.Y));
    if (guideCardTouch_) {
        if (!down)
            guideCardTouch_ = false;
        return true;
    }
    if (isBowDrawing && isBowDrawing() && t.Event == xEvent::TOUCH_LEFT_UP) {
        // The lift still reaches the weapon, whatever a panel made of it.
        if (dispatchPanelTouch(true, t))
            return false;
    }
    I_HudPanel* stick = panel(Panel::MoveStick);
    if (!stick || !stick->isOpen()) {
        if (dispatchPanelTouch(down, t))
            return true;
    }
    if (likeButton_ && likeButton_->isVisible() &&
        likeButton_->eventTouch(down, static_cast<float>(t.X), static_cast<float>(t.Y)))
        return true;
    if (stick && stick->eventTouch(down, static_cast<float>(t.X), static_cast<float>(t.Y)))
        return true;
    touchOnUI_ = false;
    return false;
}

bool UI::dispatchPanelTouch(bool down, const xEvent::xTouchInput& t)
{
    const float x = static_cast<float>(t.X), y = static_cast<float>(t.Y);
    for (Panel p : kTouchOrder) {
        if (p == Panel::Count) {
            if (hotbar_.onTouch(down, x, y))
                return true;
            continue;
        }
        I_HudPanel* panel = this->panel(p);
        if (!panel)
            continue;
        if (p == Panel::ControlMethod && !panel->isOpen())
            continue;
        if (panel->eventTouch(down, x, y))
            return true;
    }
    // An open modal window swallows the touches that missed its controls.
    return isAnyPanelOpen();
}

bool UI::touchOverChoice(const xEvent::xTouchInput& t)
{
    const bool down = t.Event != xEvent::TOUCH_LEFT_UP;
    const float x = static_cast<float>(t.X), y = static_cast<float>(t.Y);
    if (reconnectNotice_ && reconnectNotice_->isShown()) {
        reconnectNotice_->eventTouch(down, x, y);
        return true;
    }
    I_HudPanel* exit = panel(Panel::ExitDialog);
    if (!exit || !exit->isOpen())
        return false;
    exit->eventTouch(down, x, y);
    settleWindows();
    return true;
}

bool UI::isAnyPanelOpen()
{
    for (Panel p : kModal)
        if (I_HudPanel* panel = this->panel(p); panel && panel->isOpen())
            return true;
    return false;
}

bool UI::hidesHud()
{
    for (Panel p : kModal)
        if (I_HudPanel* panel = this->panel(p); p != Panel::ExitDialog && panel && panel->isOpen())
            return true;
    return false;
}

bool UI::windowOverHud()
{
    // The status panel's own attribute popup is no window over it, and the
    // exit dialog leaves the HUD as it is.
    for (Panel p : kModal)
        if (I_HudPanel* panel = this->panel(p);
            p != Panel::ExitDialog && p != Panel::Avatar && panel && panel->isOpen())
            return true;
    return false;
}

UI::Panel UI::keyHolder()
{
    // The order Esc closes them in: those opened over others first.
    for (Panel p : kEscCloses)
        if (I_HudPanel* panel = this->panel(p); panel && panel->isOpen())
            return p;
    for (Panel p : kModal)
        if (I_HudPanel* panel = this->panel(p); p != Panel::ExitDialog && panel && panel->isOpen())
            return p;
    return Panel::Count;
}

bool UI::isWindowOpen()
{
    if (keyHolder() != Panel::Count)
        return true;
    // The reconnecting notice lies over everything: no window opens over it.
    if (reconnectNotice_ && reconnectNotice_->isShown())
        return true;
    I_HudPanel* exit = panel(Panel::ExitDialog);
    return exit && exit->isOpen();
}

void UI::settleWindows()
{
    if (hudDeferred_ && !hidesHud())
        setHudVisible(true);
    else
        coverForWindows();
    if (cameraDeferred_ && !isAnyPanelOpen())
        onPanelShown(false);
}

bool UI::eventKey(const xEvent::xKeyInput& k)
{
    if (!started_)
        return true;
    EngineBlock* block = engineBlock();
    if (!block || !block->mapReady)
        return false;
    // The reconnecting notice takes every key while it shows: it has its own
    // way out, and nothing opens over it.
    if (reconnectNotice_ && reconnectNotice_->isShown())
        return false;
    if (isDead()) {
        int type = 0;
        if (auto* data = Plug::find(svc::DataCenter))
            type = data->getMapInitInfo().mapType;
        if (type == 0)
            return false;
        if (I_HudPanel* death = panel(Panel::DeathScreen))
            death->eventKey(k);
        return true;
    }
    const bool release = !k.PressedDown;
    if (k.PressedDown && hotbar_.backBar() && hotbar_.backBar()->isVisible()) {
        cancelEatBar(); // any key stops the way back
        // That is all an Esc does then: its lift closes nothing more.
        escForBackBar_ = k.Key == kKeyEsc;
    }
    struct Settle {
        UI* ui;
        ~Settle() { ui->settleWindows(); }
    } settle{this};
    if (k.Key != kKeyEsc) {
        // A window the exit dialog's side bar (or its key) asks for takes the
        // dialog's place.
        I_HudPanel* exit = panel(Panel::ExitDialog);
        if (exit && exit->isOpen() && opensWindow(k.Key))
            closeExitDialog();
        // One window at a time takes the keys: while one is open (or the
        // inventory) only its own key acts, and no other window opens over it.
        auto* bag = Plug::find(svc::Knapsack);
        const Panel holder = keyHolder();
        if (bag && bag->isOpen())
            return false;
        if (exit && exit->isOpen() && k.Key != kKey222)
            return false;
        if (holder != Panel::Count) {
            bool own = false;
            for (const WindowKey& w : kWindowKeys)
                own = own || (w.panel == holder && w.key == k.Key);
            // The chat window goes with the HUD: the HUD's key reaches over it.
            own = own || (holder == Panel::Chat && k.Key == kKeyF);
            if (!own)
                return false;
        }
    }
    if (k.Key == kKeyO && release) {
        I_HudPanel* options = panel(Panel::Options);
        if (!options)
            return true;
        if (options->isOpen()) {
            options->close();
            setHudVisible(true);
        } else {
            options->open();
            setHudVisible(false);
        }
        onPanelShown(options->isOpen());
    }
    if (k.Key == kKeyF && release)
        toggleHud(!hudShown_);
    if (k.Key == kKeyEsc) {
        if (!release) {
            // The inventory closes itself on the lift; note now, before it
            // does, that this Esc is its.
            auto* bag = Plug::find(svc::Knapsack);
            escForBag_ = bag && bag->isOpen();
        } else {
            onEscape();
        }
    }
    if (k.Key == kKey222)
        onPanelShown(true);
    if (k.Key == kKeyK && release) {
        I_HudPanel* family = panel(Panel::Family);
        if (family && family->isOpen()) {
            family->close();
        } else if (auto* net = Plug::find(svc::NetClient)) {
            net->sendNamedMsg(L"获取家族其他属性", nullptr, 0);
            net->sendNamedMsg(L"select_player_family", nullptr, 0);
        }
    }
    if (k.Key == kKeyX && release) {
        if (I_HudPanel* ranking = panel(Panel::Ranking))
            ranking->isOpen() ? ranking->close() : ranking->open();
    }
    // The panels that watch keys of their own (H, R, U, I and the rest); Esc
    // is the UI's alone, or one Esc would close two windows.
    if (k.Key == kKeyEsc)
        return false;
    for (Panel p : {Panel::Activity, Panel::OnlineRewards, Panel::SignIn, Panel::Friend, Panel::Team,
                    Panel::PersonalHome, Panel::Store, Panel::Promotions})
        if (I_HudPanel* panel = this->panel(p))
            panel->eventKey(k);
    return false;
}

void UI::onEscape()
{
    // One Esc closes one thing: the inventory, else the topmost window, else
    // it opens or closes the exit dialog.
    if (escForBag_ || escForBackBar_) {
        escForBag_ = escForBackBar_ = false;
        return;
    }
    // The reconnecting notice has its own way out: one of them at a time.
    if (reconnectNotice_ && reconnectNotice_->isShown())
        return;
    for (Panel p : kEscCloses) {
        I_HudPanel* panel = this->panel(p);
        // A question that waits for its answer (the team's vote) stays: the
        // Esc goes on to the next window, or to the exit dialog.
        if (!panel || !panel->isOpen() || panel->waitsForAnswer())
            continue;
        // A popup over the window's page goes first, the window stays.
        if (panel->closeTopPopup())
            return;
        panel->close();
        onPanelShown(isAnyPanelOpen());
        if (!isAnyPanelOpen())
            setHudVisible(true);
        return;
    }
    I_HudPanel* exit = panel(Panel::ExitDialog);
    if (!exit)
        return;
    SettingPanel* side = sideBar();
    if (exit->isOpen()) {
        closeExitDialog();
    } else {
        sideShownBeforeExit_ = side && side->isShown();
        // Over a window that hides the HUD (the registration, the scheme
        // choice) the side bar stays hidden with the HUD.
        bool overWindow = false;
        for (Panel p : {Panel::PlayerSex, Panel::ControlMethod})
            if (I_HudPanel* under = panel(p); under && under->isOpen())
                overWindow = true;
        // Over such a window the dialog dims it: its buttons are not the dialog's.
        if (auto* dialog = dynamic_cast<GameExitContinue*>(exit))
            dialog->setDimmed(overWindow);
        exit->open();
        onPanelShown(true);
        if (side && !overWindow)
            side->open(); // with its second row expanded
    }
}

void UI::closeExitDialog()
{
    I_HudPanel* exit = panel(Panel::ExitDialog);
    if (!exit || !exit->isOpen())
        return;
    exit->close();
    afterExitDialog();
}

void UI::afterExitDialog()
{
    onPanelShown(isAnyPanelOpen());
    // The side bar as it was before the dialog, its second row folded.
    if (SettingPanel* side = sideBar())
        side->setVisible(sideShownBeforeExit_);
}

void UI::toggleHud(bool show)
{
    hudShown_ = show;
    setHudVisible(show);
    if (I_HudPanel* avatar = panel(Panel::Avatar))
        avatar->setVisible(show && !statusHidden_ && !statusUnderWindow_);
}

bool UI::eventUser(int id, int value)
{
    (void)value;
    if (!started_)
        return false;
    EngineBlock* block = engineBlock();
    I_gEngine* eng = Plug::find(svc::gEngine);
    if (id == userevent::SceneDrawn) {
        if (fpsShown_ && block && block->device && eng) {
            const std::wstring line = L" FPS:" + std::to_wstring(block->device->getVideoDriver()->getFPS());
            block->device->setWindowCaption(line.c_str());
            if (!fpsText_) {
                fpsText_ = eng->createText(L"", {0, 200, 300, 220}, nullptr);
                fpsText_->setOverrideColor(255, 255, 0, 0);
            }
            fpsText_->setText(line.c_str());
        }
    } else if (id == userevent::TimeElapsed) {
        settleWindows();
        placeGuideCard();
        if (tipDeadline_ != 0 && util::steadyMillis() > tipDeadline_) {
            tipDeadline_ = 0;
            if (tipText_)
                tipText_->setVisible(false);
        } else if (tipDeadline_ != 0) {
            placeTip(); // a window opened or closed under the tip
        }
        if (tickCounter_ >= 4) {
            tickCounter_ = 0;
            int w = 1280, h = 720;
            if (eng)
                eng->getScreenSize(w, h);
            hotbar_.relayout(w, h);
            for (Panel p : {Panel::Avatar, Panel::ExitDialog})
                if (I_HudPanel* panel = this->panel(p))
                    panel->layout(w, h);
        }
        ++tickCounter_;
    } else if (id == 4) { // a dialog closed elsewhere: the camera may look around again
        if (!isAnyPanelOpen() && !isDead() && eng) {
            if (I_Camera* camera = eng->getCamera())
                camera->setInputEnabled(true);
            eng->setCursorVisible(false);
        }
    }
    return false;
}

PLUG_REGISTER_MODULE(UI, I_UI)
