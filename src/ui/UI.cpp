#include "ui/UI.h"

#include "contracts/I_GameSDK.h"
#include "contracts/I_PersonalHome.h"
#include "contracts/I_Store.h"

#include "base/Platform.h"
#include "base/SItem.h"
#include "core/EngineBlock.h"
#include "core/data/I_DataCenter.h"
#include "core/msg/I_LiteMsg.h"
#include "core/plug/ModuleRegistrar.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "core/timer/I_TimerFactory.h"
#include "core/util/high_resolution_timer.h"
#include "engine/I_EventReceiver.h"
#include "engine/I_gEngine.h"
#include "engine/camera/I_Camera.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "engine/gui/I_Texture.h"
#include "engine/input/I_KeyState.h"
#include "engine/sound/I_Sound.h"
#include "contracts/I_Knapsack.h"
#include "net/I_NetClient.h"
#include "net/NetRecords.h"
#include "ui/hud/Billboard.h"
#include "ui/hud/GameDisconnectUI.h"
#include "ui/hud/GameExitContinue.h"
#include "ui/hud/SettingPanel.h"
#include "ui/chat/I_ChatForm.h"
#include "ui/guide/GuideCard.h"
#include "ui/guide/NewbieGuide.h"
#include "contracts/I_Task.h"
#include "contracts/I_CActivity.h"
#include "widgets/UIButton.h"
#include "ui/options/Options.h"
#include "ui/options/PlayerSex.h"
#include "ui/controls/OnScreenControls.h"
#include "widgets/TextFit.h"
#include "widgets/WidgetSupport.h"

#include <IrrlichtDevice.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// The tip's type over the world and over a window, and the smallest it
// shrinks to where a window leaves little room under it.
constexpr int kTipOverWorld = 30, kTipOverWindow = 24, kSmallestTip = 18;

UI* g_ui = nullptr; // the one screen, for the panels' shown hook

EngineBlock* engineBlock()
{
    auto* ctx = Plug::context();
    return ctx ? ctx->engineBlock : nullptr;
}

I_gEngine* engine() { return Plug::find(svc::gEngine); }

} // namespace

UI::UI()
{
    g_ui = this;
    hotbar_.showTip = [this](const wchar_t* t, int ms) { showTip(t, ms, nullptr); };
    // The outcome of every payment, and what the platform store says of each
    // purchase, reach the store. "GameSDK" copies the
    // callback when it initialises, after this constructor.
    if (auto* sdk = Plug::find(svc::GameSDK)) {
        std::weak_ptr<bool> life = alive_;
        sdk->payCb = [this, life](bool ok, const char* platformId, const char* roleId, const char* order) {
            if (!life.expired())
                storePay(ok, platformId, roleId, order);
        };
        sdk->purchaseCb = [this, life](int state, const char* productId, const char* platformId, const char* roleId,
                                       const char* order, const char* transaction) {
            if (!life.expired() && store_)
                store_->onPurchase(state, productId, platformId, roleId, order, transaction);
        };
    }
}

UI::~UI()
{
    *alive_ = false;
    if (g_ui == this)
        g_ui = nullptr;
    hungerTimer_.reset();
    starvingTimer_.reset();
    thirstTimer_.reset();
    regenTimer_.reset();
    I_gEngine* eng = engine();
    if (!eng || !begun_)
        return; // the GUI went with the engine
    for (I_GUIImage*& frame : digFrames_)
        if (frame) {
            frame->remove();
            frame = nullptr;
        }
    for (I_GUIImage** image : {&aimIcon_, &aimLine_})
        if (*image) {
            (*image)->remove();
            *image = nullptr;
        }
    if (likeButton_)
        likeButton_->remove();
    for (I_Text** t : {&tipText_, &fpsText_, &idOnlineText_})
        if (*t) {
            (*t)->remove();
            *t = nullptr;
        }
}

void UI::setPanel(Panel slot, std::shared_ptr<I_HudPanel> panel)
{
    panels_[static_cast<int>(slot)] = std::move(panel);
}

void UI::onPanelShown(bool shown)
{
    // A dead player's camera stays locked when a dialog closes.
    if (g_ui && !shown && g_ui->isDead())
        return;
    // The camera stays with the windows still open; the last one's closing
    // gives it back.
    if (g_ui && !shown && g_ui->isAnyPanelOpen()) {
        g_ui->cameraDeferred_ = true;
        return;
    }
    if (g_ui)
        g_ui->cameraDeferred_ = false;
    if (I_gEngine* eng = engine()) {
        if (I_Camera* camera = eng->getCamera())
            camera->setInputEnabled(!shown);
        eng->setCursorVisible(shown);
    }
}

std::shared_ptr<I_Timer> UI::makeTimer(int ms, std::function<void()> fn, const char* name)
{
    auto* timers = Plug::find(svc::TimerFactory);
    if (!timers)
        return nullptr;
    auto timer = timers->createTimer();
    timer->setInterval(ms);
    timer->setCallback(std::move(fn), name);
    return timer;
}

void UI::start()
{
    if (begun_)
        return;
    begun_ = true;
    levels_.start();
    EngineBlock* block = engineBlock();
    if (block)
        block->showTip = [this](const wchar_t* t) { showTip(t, 3000, nullptr); };
    I_gEngine* eng = engine();
    int w = 1280, h = 720;
    if (eng)
        eng->getScreenSize(w, h);
    scaleX_ = static_cast<float>(w) / 1280.0f;
    scaleY_ = static_cast<float>(h) / 720.0f;

    hotbar_.onHeldItem = [this](int kind, int id) {
        if (!selectItemHook)
            return;
        SItem item{};
        item.id = id;
        item.type = kind;
        selectItemHook(item);
    };
    hotbar_.start();

    initChatForm();
    netClientStart();

    if (block && block->eventReceiver) {
        std::weak_ptr<bool> life = alive_;
        block->eventReceiver->regKeyEvent(
            [this, life](const xEvent::xKeyInput& k) { return !life.expired() && *life.lock() && eventKey(k); });
        block->eventReceiver->regUserEvent(
            [this, life](int id, int value) { return !life.expired() && *life.lock() && eventUser(id, value); });
    }
    // The touch entry: the controls offer every touch to the panels first
    // (eventTouch) and turn what they leave into gestures (touch priority 3).
    controls_ = std::make_unique<OnScreenControls>();
    controls_->panels = [this](const xEvent::xTouchInput& t) { return eventTouch(t); };
    controls_->overChoice = [this](const xEvent::xTouchInput& t) { return touchOverChoice(t); };
    controls_->rotateMax = [this] { return viewSpeed_ > 0 ? viewSpeed_ : 1; };
    controls_->panelHook = [](bool open) { onPanelShown(open); };
    controls_->hudHook = [this](bool visible) { choiceHidesHud(!visible); };
    controls_->tipHook = [this](const wchar_t* t, int ms, void* colour) {
        showTip(t, ms, static_cast<const std::uint32_t*>(colour));
    };
    controls_->start();
    createTipText();

    hungerTimer_ = makeTimer(
        60000, [this] { onHungerTimer(); }, "hunger");
    starvingTimer_ = makeTimer(
        10000,
        [this] {
            if (hurtHook)
                hurtHook();
        },
        "starving");
    thirstTimer_ = makeTimer(
        60000, [this] { onThirstTimer(); }, "thirst");

    if (eng) {
        const std::wstring dig = widgets::uiMediaPath() + L"phoneUI/挖方块进度/";
        for (int i = 0; i < 11; ++i) {
            I_GUIImage* frame = widgets::makeImage(dig + std::to_wstring(i) + L".png", nullptr);
            frame->setRect({0, 0, 200, 200});
            frame->setScaleImage(true);
            frame->setVisible(false);
            digFrames_[i] = frame;
        }
    }

    hunger_ = 100;
    oxygen_ = 10;
    const double step = 240.0 * scaleX_;
    oxygenStep_ = static_cast<int>(step + 0.5);
    hotbar_.createPage(0);
    hotbar_.setPage(0);
    hotbar_.relayout(w, h);

    if (auto* bus = Plug::find(svc::LiteMsg)) {
        std::weak_ptr<bool> life = alive_;
        bus->regMsg(
            L"_msg_game_camera_start",
            [this, life](boost::any&) {
                if (!life.expired())
                    onCameraStart();
            },
            0, false, nullptr);
        bus->regMsg(
            L"_msg_world_mode_state_change",
            [this, life](boost::any& state) {
                if (!life.expired() && can_cast<int>(state))
                    hotbar_.setPage(get<int>(state));
            },
            0, false, nullptr);
    }
    if (auto* keys = Plug::find(svc::KeyState)) {
        std::weak_ptr<bool> life = alive_;
        keys->regKeyCmd(L"fps", [this, life](const wchar_t*) {
            if (life.expired())
                return;
            if (EngineBlock* b = engineBlock(); b && b->device)
                b->device->setWindowCaption(L"");
            fpsShown_ = !fpsShown_;
        });
    }
    regenTimer_ = makeTimer(
        10000,
        [] {
            if (auto* net = Plug::find(svc::NetClient))
                net->changeProperty(L"hp", L"2");
        },
        "regeneration");

    if (eng) {
        const std::wstring ui = widgets::uiMediaPath() + L"phoneUI/";
        aimIcon_ = widgets::makeImage(ui + L"瞄准图标.png", nullptr);
        aimLine_ = widgets::makeImage(ui + L"瞄准线.png", nullptr);
        for (I_GUIImage* image : {aimIcon_, aimLine_}) {
            image->setVisible(false);
            image->setRect({0, 0, 10, 10});
            image->setScaleImage(true);
        }
    }

    // The status panel and the death screen.
    auto avatar = std::make_shared<Avatar>();
    avatar->warn = [this](int kind) { hotbar_.Onhunger(kind); };
    // The character panel is a window as the others: the HUD's controls go
    // while it is open.
    avatar->shownHook = [this](bool open) {
        onPanelShown(open);
        setHudVisible(!open);
    };
    avatar->create();
    setPanel(Panel::Avatar, avatar);
    auto death = std::make_shared<ActorHurt>();
    death->shownHook = &UI::onPanelShown;
    death->start();
    setPanel(Panel::DeathScreen, death);
    // The side bar, the exit dialog and the reconnecting notice.
    {
        std::weak_ptr<bool> life = alive_;
        auto side = std::make_shared<SettingPanel>();
        side->onChat = [this, life] {
            if (life.expired())
                return;
            // The chat takes the exit dialog's place, as the windows the side
            // bar opens by their keys do: one Esc then closes the chat alone.
            closeExitDialog();
            toggleChat();
        };
        side->start();
        setPanel(Panel::SettingPanel, side);
        auto exitDialog = std::make_shared<GameExitContinue>();
        exitDialog->shownHook = &UI::onPanelShown;
        exitDialog->closedHook = [this, life] {
            if (!life.expired())
                afterExitDialog();
        };
        setPanel(Panel::ExitDialog, exitDialog);
        reconnectNotice_ = std::make_unique<GameDisconnectUI>();
        reconnectNotice_->start();
    }
    startSettingsPanels();
    startFamily();
    startContacts();
    startPersonalHome();
    createStore();
    startTaskPanel();
    startEventPanels();
    // The inventory's attribute view shows the level and experience this screen keeps.
    if (auto* bag = Plug::find(svc::Knapsack)) {
        std::weak_ptr<bool> life = alive_;
        bag->getLevel = [this, life] { return life.expired() ? 0 : levels_.getLevel(); };
        bag->getExpProgress = [this, life](int& current, int& next) {
            if (life.expired())
                return;
            current = levels_.getExp();
            next = levels_.getLevelExp(levels_.getLevel());
        };
    }
}

SettingPanel* UI::sideBar() const { return dynamic_cast<SettingPanel*>(panel(Panel::SettingPanel)); }

// The link lost and back, from the network client (registered with the server's reports).
void UI::showDisconnectNotice(bool shown)
{
    if (shown)
        showReconnectNotice();
    else
        hideReconnectNotice();
}

void UI::showReconnectNotice()
{
    if (!reconnectNotice_)
        return;
    // One of them at a time: the notice has its own quit.
    closeExitDialog();
    reconnectNotice_->show();
    // The scheme choice's buttons would show below the notice's board.
    if (controlMethod_)
        controlMethod_->setCovered(true);
    if (I_gEngine* eng = engine())
        eng->setCursorVisible(true); // for its button
}

void UI::hideReconnectNotice()
{
    if (!reconnectNotice_ || !reconnectNotice_->isShown())
        return;
    reconnectNotice_->hide();
    if (controlMethod_)
        controlMethod_->setCovered(false);
    // The camera and the pointer as the open windows want them.
    onPanelShown(isAnyPanelOpen());
}

void UI::startSettingsPanels()
{
    auto tip = [this](const wchar_t* t, int ms, void*) { showTip(t, ms, nullptr); };
    auto hud = [this](bool shown) { setHudVisible(shown); };
    options_ = std::make_shared<Options>();
    options_->onViewSpeed = [this](int speed) { viewSpeed_ = speed; };
    options_->onShown = &UI::onPanelShown;
    options_->isDead = [this] { return isDead(); };
    options_->onHudVisible = hud;
    options_->showTip = tip;
    options_->onBuyItem = [this](int itemId) { storeShowItem(itemId); };
    options_->loadOptions();
    setPanel(Panel::Options, options_);
    playerSex_ = std::make_shared<PlayerSex>();
    playerSex_->onShown = &UI::onPanelShown;
    playerSex_->onHudVisible = hud;
    playerSex_->showTip = tip;
    playerSex_->openControlMethod = [this] { openControlMethod(); };
    setPanel(Panel::PlayerSex, playerSex_);
    // The controls' scheme chooser is the control-method panel: one dialog,
    // whose choice switches the UI's controls too.
    controlMethod_ = controls_->methodPanel();
    controlMethod_->setControlMethod = [this](bool stick) { setControlMethod(stick); };
    setPanel(Panel::ControlMethod, controlMethod_);
}

void UI::openControlMethod()
{
    if (controlMethod_)
        controlMethod_->open();
}

void UI::optionsSetName(const wchar_t* name)
{
    if (options_)
        options_->setName(name);
}

void UI::setOwnPlayerIdInPanels(int id, const wchar_t* text)
{
    ownPlayerId_ = id;
    familySetPlayerId(id);
    teamSetPlayerId(id);
    if (playerSex_)
        playerSex_->setIdText(text);
}

void UI::onCameraStart()
{
    started_ = true;
    if (hungerTimer_)
        hungerTimer_->start();
    if (thirstTimer_)
        thirstTimer_->start();
    hotbar_.setVisible(true);
    for (Panel p : {Panel::Avatar, Panel::SettingPanel})
        if (I_HudPanel* panel = this->panel(p))
            panel->setVisible(true);
    // The side bar's hold buttons before the scheme choice may open: the
    // choice hides the whole HUD, the jump button with it.
    if (SettingPanel* side = sideBar())
        side->initButtonVisible();
    if (controls_)
        controls_->onCameraStart();
    ticker_.start();
    if (chatForm_)
        chatForm_->missingItemHook = [this](int itemId) { storeShowItem(itemId); };
    if (options_)
        options_->getNameInfo();
    if (playerSex_)
        playerSex_->start();
    startStore();
    // The game start freed the view; a scheme choice still open from the
    // loading holds it while its buttons wait.
    if (controls_ && controls_->method().visible())
        onPanelShown(true);
    if (task_)
        task_->setActive(1);
    eventPanelsCameraStart();
}

void UI::createTipText()
{
    I_gEngine* eng = engine();
    if (!eng)
        return;
    int w = 0, h = 0;
    eng->getScreenSize(w, h);
    tipText_ = eng->createText(L"", {0, h * 3 / 5, w, h * 3 / 5 + 60}, nullptr);
    tipText_->setColorStyle(1);
    tipText_->setTextAlignment(2, 2);
    tipText_->setFontSize(30);
    tipText_->setVisible(false);
}

int UI::mapType()
{
    if (auto* data = Plug::find(svc::DataCenter))
        return data->getMapInitInfo().mapType;
    return 0;
}

void UI::onHungerTimer()
{
    if (mapType() == 1 || starving_)
        return; // nobody gets hungry at home
    changeHunger(-5);
    if (auto* net = Plug::find(svc::NetClient))
        net->changeProperty(L"hunger", L"-5");
}

void UI::onThirstTimer()
{
    if (mapType() == 1)
        return;
    if (auto* net = Plug::find(svc::NetClient))
        net->changeProperty(L"thirst", L"-1");
    // Shown at once, never below empty; the value itself waits for the server's.
    if (Avatar* a = avatar())
        a->setThirst(std::max(thirst_, 1) - 1);
}

// ---- messages and tips

void UI::showBillboard(std::wstring text, std::function<void()> done)
{
    I_gEngine* eng = engine();
    if (!eng) {
        if (done)
            done(); // nothing to show it on: the start-up goes on
        return;
    }
    if (!billboard_) {
        int w = 1280, h = 720;
        eng->getScreenSize(w, h);
        billboard_ = std::make_unique<Billboard>();
        Billboard& b = *billboard_;
        eng->getScreenScale(b.scaleX, b.scaleY);
        const std::wstring dir = utf8ToWide(platform::resourceRoot()) + L"media/Billboard/";
        b.backgroundPath = dir + L"background.png";
        b.maskPath = dir + L"mask.png";
        b.buttonPath = dir + L"未点击.png";
        b.buttonPressedPath = dir + L"点击.png";
        b.boardWidth = static_cast<int>(1057 * b.scaleX);
        b.boardHeight = static_cast<int>(674 * b.scaleY);
        b.boardX = (w - b.boardWidth) / 2;
        b.boardY = (h - b.boardHeight) / 2;
        b.buttonWidth = static_cast<int>(150 * b.scaleX);
        b.buttonHeight = static_cast<int>(70 * b.scaleY);
        b.start();
    }
    billboard_->show(text.c_str(), std::move(done));
}

void UI::showTip(const wchar_t* t, int ms, const std::uint32_t* argb)
{
    if (!tipText_)
        return;
    if (argb) {
        const std::uint32_t c = *argb;
        tipText_->setOverrideColor((c >> 24) & 0xFF, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
    }
    if (!t) {
        tipText_->setVisible(false);
        tipDeadline_ = 0;
        return;
    }
    tipLine_ = t;
    placeTip(true);
    tipText_->setBackgroundColor(220, 20, 16, 12);
    tipText_->bringToFront();
    tipText_->setVisible(true);
    // Never 0: that means no tip pending.
    tipDeadline_ = std::max<std::int64_t>(1, util::steadyMillis() + ms);
}

void UI::placeTip(bool anew)
{
    // Sizing the tip can build a font, and a font whose file is missing says
    // so in a tip: that tip takes its words, and this placing puts them.
    if (!tipText_ || placingTip_)
        return;
    struct Placing {
        bool& on;
        explicit Placing(bool& f) : on(f) { on = true; }
        ~Placing() { on = false; }
    } placing(placingTip_);
    // Over the world: below the middle, clear of the windows' headings and
    // of the guide's card up left, above the eat bar. Over a window that
    // hides the HUD (or the inventory), whose words fill its middle, a
    // slimmer strip at the screen's foot, in the hidden hotbar's room.
    auto* bag = Plug::find(svc::Knapsack);
    const bool overWindow = hidesHud() || (bag && bag->isOpen());
    if (!anew && overWindow == tipOverWindow_)
        return;
    tipOverWindow_ = overWindow;
    int w = 1280, h = 720;
    if (I_gEngine* eng = engine())
        eng->getScreenSize(w, h);
    // A window that comes down to the screen's foot (the online rewards)
    // keeps its bottom edge: the strip lies under it, in smaller type where
    // the room is short.
    int floorTop = 0;
    if (overWindow) {
        const Panel top = keyHolder();
        if (I_HudPanel* window = top == Panel::Count ? nullptr : panel(top)) {
            const Rect2D r = window->screenRect();
            if (r.y2 > r.y1)
                floorTop = r.y2 + 2;
        }
    }
    // Over the world the strip keeps right of the arrow pad's buttons at its
    // height (a tip over the → button hides it while it shows).
    int left = 0;
    if (!overWindow && controls_ && controls_->pad().isShown())
        for (const auto& b : controls_->pad().buttons()) {
            const Rect2D r = b->getRect();
            if (r.y1 < h * 3 / 5 + 3 * kTipOverWorld && h * 3 / 5 < r.y2)
                left = std::max(left, r.x2 + kTipOverWorld / 4);
        }
    for (int size = overWindow ? kTipOverWindow : kTipOverWorld;; size -= 2) {
        tipText_->setFontSize(size);
        // On a dark strip of its own size, so that it never reads as part of
        // the panel or the text under it; a tip wider than the screen wraps.
        const std::wstring text =
            widgets::wrapText(tipLine_, std::min(w - 4 * size, w - left - 2 * size), size);
        tipText_->setText(text.c_str());
        const int lines = 1 + static_cast<int>(std::count(text.begin(), text.end(), L'\n'));
        int tw = 0;
        for (std::size_t at = 0; at <= text.size();) {
            const std::size_t end = std::min(text.find(L'\n', at), text.size());
            tw = std::max(tw, widgets::textWidth(text.substr(at, end - at), size));
            at = end + 1;
        }
        const int padX = size / 2, padY = size / 4, lineH = size + size / 4;
        const int height = lines * lineH + 2 * padY;
        const int x1 = std::max(left, (w - tw) / 2 - padX);
        const int y1 = overWindow ? h - 2 - height : h * 3 / 5;
        if (y1 < floorTop && size > kSmallestTip)
            continue;
        tipText_->setRect({x1, y1, std::min(w, std::max(w - x1, x1 + tw + 2 * padX)), y1 + height});
        return;
    }
}

void UI::showDigProgress(int x, int y, int stage, bool shown)
{
    I_gEngine* eng = engine();
    if (!eng)
        return;
    int w = 0, h = 0;
    eng->getScreenSize(w, h);
    const double s = 160.0 * std::min(w / 1280.0, h / 720.0);
    if (!shown)
        stage = 11;
    for (int i = 0; i < 11; ++i) {
        I_GUIImage* frame = digFrames_[i];
        if (!frame)
            continue;
        if (i == stage) {
            frame->setRect({static_cast<int>(x - s), static_cast<int>(y - s), static_cast<int>(x + s),
                            static_cast<int>(y + s)});
            frame->setVisible(true);
        } else {
            frame->setVisible(false);
        }
    }
}

void UI::showAim(bool shown, Rect2D rect, int centreX, int centreY, int fingerX, int fingerY)
{
    if (!aimIcon_ || !aimLine_)
        return;
    if (!shown) {
        aimIcon_->setVisible(false);
        aimLine_->setVisible(false);
        return;
    }
    aimIcon_->setRect(rect);
    // The line's picture stretched over the box between the centre and the finger.
    aimLine_->setRect({std::min(centreX, fingerX), std::min(centreY, fingerY), std::max(centreX, fingerX) + 2,
                       std::max(centreY, fingerY) + 2});
    if (!aimIcon_->isVisible()) {
        aimIcon_->setVisible(true);
        aimLine_->setVisible(true);
    }
}

// ---- hotbar

void UI::setShortcutItem(int itemId, int kind, const wchar_t* name, const wchar_t* icon, bool fill)
{
    hotbar_.setShortcutItem(itemId, kind, name, icon, fill);
}

int UI::getShortcutIndex() { return hotbar_.getShortcutIndex(); }

void UI::setShortcutCount(int cell, int count) { hotbar_.setShortcutCount(cell, count); }

void UI::setShortcutSlot(int cell, int itemId, int kind, int durability, const wchar_t* name, const wchar_t* icon,
                         bool fill)
{
    hotbar_.setShortcutSlot(cell, itemId, kind, durability, name, icon, fill);
}

void UI::showOxygenBar() { hotbar_.showOxygenBar(); }

void UI::showEatBar(int ms)
{
    hotbar_.onEatDone = onUseItem;
    hotbar_.showEatBar(true, ms);
}

void UI::hideEatBar() { hotbar_.hideEatBar(); }

std::vector<Rect2D> UI::hudControlAreas()
{
    if (!started_ || !hudOnScreen_)
        return {};
    // The HUD's parts on the 1280 x 720 design, each kept to its corner or
    // edge: the status panel with its lines, the side bar's first row, the
    // movement controls' third, the hotbar with its bars and the jump button.
    int w = 1280, h = 720;
    if (I_gEngine* eng = engine())
        eng->getScreenSize(w, h);
    const float sx = w / 1280.0f, sy = h / 720.0f;
    auto left = [&](int x1, int y1, int x2, int y2) {
        return Rect2D{int(x1 * sx), int(y1 * sy), int(x2 * sx), int(y2 * sy)};
    };
    auto right = [&](int x1, int y1, int x2, int y2) {
        return Rect2D{w - int((1280 - x1) * sx), int(y1 * sy), w - int((1280 - x2) * sx), int(y2 * sy)};
    };
    auto bottom = [&](int x1, int y1, int x2, int y2) {
        return Rect2D{w / 2 - int((640 - x1) * sx), h - int((720 - y1) * sy), w / 2 + int((x2 - 640) * sx), h};
    };
    return {left(0, 0, 200, 205), right(620, 0, 1280, 90), left(0, 240, 426, 720), bottom(428, 600, 852, 720),
            right(1060, 500, 1280, 700)};
}

Rect2D UI::sideBarArea()
{
    SettingPanel* side = sideBar();
    return side ? side->menuArea() : Rect2D{};
}

bool UI::cancelEatBar()
{
    const bool wasRunning = hotbar_.cancelBackBar();
    if (wasRunning) {
        setHudVisible(true);
        endPraiseHold(true);
    }
    return wasRunning;
}

// ---- body state

void UI::setHunger(int value)
{
    if (Avatar* a = avatar()) {
        a->setMaxHunger(maxOr(levels_.getMaxHunger(levels_.getLevel()), 100));
        a->setHunger(value);
    }
    hunger_ = value;
    changeHunger(0);
}

void UI::changeHunger(int delta)
{
    starving_ = false;
    if (starvingTimer_)
        starvingTimer_->stop();
    hunger_ += delta;
    if (hunger_ >= 100) {
        hunger_ = 100;
        return;
    }
    if (hunger_ >= 50) {
        if (regenTimer_)
            regenTimer_->start();
    } else if (hunger_ >= 1) {
        if (regenTimer_)
            regenTimer_->stop();
    } else {
        if (regenTimer_)
            regenTimer_->stop();
        starving_ = true;
        hunger_ = 0;
        if (starvingTimer_)
            starvingTimer_->start();
    }
}

void UI::changeOxygen(int delta)
{
    oxygen_ += delta;
    if (Avatar* a = avatar())
        a->setStatus(Avatar::KindOxygen, std::clamp(oxygen_, 0, 10) * 10);
    if (oxygen_ > 10) {
        oxygen_ = 10;
        hotbar_.resetOxygenBar();
        return;
    }
    if (oxygen_ < 0) {
        oxygen_ = 0;
        if (!isDead()) {
            if (hurtHook)
                hurtHook();
            if (auto* net = Plug::find(svc::NetClient))
                net->changeProperty(L"hp", L"-10,7");
        }
        return;
    }
    const int x = hotbar_.getOxygenBarRect().x1;
    const int n = static_cast<int>(x - oxygenStep_ / 10.0);
    hotbar_.moveOxygenFill(delta > 0 ? -n : n);
}

void UI::changeThirst(int delta)
{
    if (delta < 0 && mapType() == 1)
        return;
    const int max = maxOr(levels_.getMaxThirst(levels_.getLevel()), 100);
    if (delta >= 1 && thirst_ >= max)
        return;
    if (auto* net = Plug::find(svc::NetClient))
        net->changeProperty(L"thirst", std::to_wstring(delta).c_str());
    // The server keeps the true value; shown here, thirst never drops below empty.
    thirst_ = std::clamp(thirst_ + delta, 0, std::max(max, 0));
    avatarSetThirst(thirst_, max);
}

void UI::setHp(int hp, int max)
{
    max = maxOr(levels_.getMaxHp(levels_.getLevel()), max);
    hp_ = std::min(hp, max);
    avatarSetHp(hp, max);
    if (hp == max && regenTimer_)
        regenTimer_->stop();
}

bool UI::isDead()
{
    I_HudPanel* death = panel(Panel::DeathScreen);
    return death && death->isOpen();
}

void UI::setDeathText(const wchar_t* text)
{
    if (ActorHurt* death = deathScreen())
        death->setDeathText(text);
}

void UI::onRevive()
{
    changeHunger(100);
    if (hungerTimer_)
        hungerTimer_->start();
    if (I_HudPanel* death = panel(Panel::DeathScreen))
        death->close();
}

void UI::showHurt()
{
    if (ActorHurt* death = deathScreen())
        death->showHurt();
}

// ---- visibility

void UI::setHudVisible(bool visible)
{
    // A HUD the player hid (F) stays hidden when a window closes.
    visible = visible && hudShown_;
    // The chat window goes with the HUD and comes back with it, over a HUD it
    // keeps hidden while it is up.
    showChatWithHud(visible);
    // The HUD comes back when the last window closes, not with each one.
    hudDeferred_ = visible && hidesHud();
    coverForWindows();
    if (hudDeferred_)
        return;
    hudOnScreen_ = visible;
    for (Panel p : {Panel::SettingPanel, Panel::Task})
        if (I_HudPanel* panel = this->panel(p))
            panel->setVisible(visible);
    // The team line goes and comes with the rest of the HUD.
    teamLabelShown(visible);
    if (visible && statusHidden_) {
        statusHidden_ = false;
        if (I_HudPanel* avatar = panel(Panel::Avatar))
            avatar->setVisible(true);
    }
    if (controls_)
        controls_->setHudShown(visible);
    hotbar_.setVisible(visible);
    if (chatForm_)
        chatForm_->setVisible(visible);
}

void UI::coverForWindows()
{
    // The windows are drawn under the status panel and the like heart, which
    // would lie over their corner and middle.
    Avatar* avatar = this->avatar();
    if (windowOverHud()) {
        if (avatar && avatar->visible()) {
            avatar->setVisible(false);
            statusUnderWindow_ = true;
        }
        if (likeButton_ && likeButton_->isVisible()) {
            likeButton_->setVisible(false);
            praiseUnderWindow_ = true;
        }
        return;
    }
    if (statusUnderWindow_) {
        statusUnderWindow_ = false;
        if (avatar && hudShown_ && !statusHidden_)
            avatar->setVisible(true);
    }
    if (praiseUnderWindow_) {
        praiseUnderWindow_ = false;
        I_GUIImage* bar = hotbar_.backBar();
        if (bar && bar->isVisible())
            praiseHeld_ = true; // back when the return bar is called off
        else if (likeButton_)
            likeButton_->setVisible(true);
    }
}

void UI::choiceHidesHud(bool hidden)
{
    // The scheme choice lies over the world alone: the status panel (bars,
    // coins, coordinates) goes with the rest of the HUD while it is open.
    if (hidden) {
        statusHidden_ = true;
        if (I_HudPanel* avatar = panel(Panel::Avatar))
            avatar->setVisible(false);
    }
    setHudVisible(!hidden);
}

void UI::setPanelsVisible(bool show)
{
    showChatWithHud(show);
    hudDeferred_ = show && hidesHud();
    if (hudDeferred_)
        return;
    hudOnScreen_ = show;
    for (Panel p : {Panel::SettingPanel, Panel::Task})
        if (I_HudPanel* panel = this->panel(p))
            panel->setVisible(show);
    teamLabelShown(show);
    if (controls_)
        controls_->setHudShown(show);
    if (chatForm_)
        chatForm_->setVisible(show);
}

bool UI::getControlMethod() { return controls_ ? controls_->getControlMethod() : stickMode_; }

void UI::setControlMethod(bool stick)
{
    stickMode_ = stick;
    if (controls_)
        controls_->setControlMethod(stick);
}

// ---- maps, tasks, social

void UI::onMapInit(const MapInitInfor* info)
{
    if (!info)
        return;
    if (home_)
        home_->onEnterMapInfo(info);
    // The like button belongs to the home or territory being visited: entering
    // any other map puts it away (the end of a leap into a home shows it again).
    if (info->mapType != 1 && info->mapType != 3) {
        endPraiseHold(false);
        praiseUnderWindow_ = false;
        if (likeButton_)
            likeButton_->setVisible(false);
    }
    inInstance_ = info->mapType == 2;
    if (activity_)
        activity_->setInInstance(inInstance_);
    if (inInstance_) {
        // The copy's name: NUL-terminated text at byte 56 of the record.
        const unsigned char* name = info->rest + (56 - 4);
        std::size_t n = 0;
        while (n < sizeof(instanceName_) - 1 && n < 140 - 56 && name[n])
            ++n;
        std::memcpy(instanceName_, name, n);
        instanceName_[n] = '\0';
    }
    if (SettingPanel* side = sideBar()) {
        // Out of a dungeon copy, or back from a home to the main world; none in the main world.
        if (info->mapType == 2)
            side->setReturnButton(false);
        else if (info->mapType == 1 || info->mapType == 3)
            side->setReturnButton(true);
        else if (info->mapType == 0)
            side->setReturnVisible(false);
    }
}

void UI::showFlyTime(int minutes, int seconds)
{
    if (Avatar* a = avatar())
        a->showFlyTime(minutes, seconds);
}

void UI::setFlyState(bool flyAllowed, bool flying)
{
    if (Avatar* a = avatar())
        a->setFlyState(flyAllowed, flying);
    if (SettingPanel* side = sideBar())
        side->setFlyState(flying);
}

void UI::setNickName(const wchar_t* name) { avatarSetName(name); }

void UI::avatarSetName(const wchar_t* name)
{
    if (Avatar* a = avatar())
        a->setName(name);
}

void UI::avatarSetLevel(int level)
{
    if (Avatar* a = avatar())
        a->setLevel(level);
}

void UI::avatarSetHp(int hp, int max)
{
    if (Avatar* a = avatar()) {
        a->setMaxHp(max);
        a->setHp(hp);
    }
}

void UI::avatarSetThirst(int thirst, int max)
{
    if (Avatar* a = avatar()) {
        a->setMaxThirst(max);
        a->setThirst(thirst);
    }
}

void UI::avatarSetAttribute(const wchar_t* key, const wchar_t* value)
{
    if (Avatar* a = avatar())
        a->setAttribute(key, value);
}

void UI::beginDeath()
{
    if (ActorHurt* death = deathScreen())
        death->beginDeath();
}

void UI::addNearbyPlayer(int id, const wchar_t* name, int level)
{
    nearby_.push_back({id, name ? name : L""});
    contactsAddNearby(id, name, level);
}

void UI::removeNearbyPlayer(int id, bool all)
{
    contactsRemoveNearby(id, all);
    if (all) {
        nearby_.clear();
        return;
    }
    auto it = std::find_if(nearby_.begin(), nearby_.end(), [id](const auto& e) { return e.first == id; });
    if (it != nearby_.end())
        nearby_.erase(it);
}

// ---- the server's reports

void UI::netClientStart()
{
    auto* net = Plug::find(svc::NetClient);
    if (!net)
        return;
    std::weak_ptr<bool> life = alive_;
    net->onSynProperty = [this, life](const wchar_t* key, const wchar_t* value) {
        if (!life.expired())
            onPlayerAttr(key, value);
    };
    net->onExperienceGained = [this, life](int amount) {
        if (!life.expired())
            hotbar_.showExpGain(amount);
    };
    regServerReports();
}

void UI::onPlayerAttr(const wchar_t* key, const wchar_t* value)
{
    if (!key || !value)
        return;
    const std::wstring k = key;
    if (k == L"nickName") {
        avatarSetName(value);
        if (renameHook)
            renameHook(value);
        optionsSetName(value);
    } else {
        // Every other value is a whole decimal number; anything else is not applied.
        wchar_t* end = nullptr;
        errno = 0;
        const long long v = std::wcstoll(value, &end, 10);
        if (end == value || *end != L'\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX)
            return;
        const int n = static_cast<int>(v);
        if (k == L"sex") {
            if (auto* data = Plug::find(svc::DataCenter))
                data->setLocPlayerExtra(n);
        } else if (k == L"hunger") {
            setHunger(n);
        } else if (k == L"thirst") {
            avatarSetThirst(n, maxOr(levels_.getMaxThirst(levels_.getLevel()), 100));
            thirst_ = n;
        } else if (k == L"hp") {
            setHp(n, 100);
            if (auto* data = Plug::find(svc::DataCenter))
                data->setValueA(n);
            if (n <= 0) {
                if (hungerTimer_)
                    hungerTimer_->stop();
                beginDeath();
                if (auto* sound = Plug::find(svc::Sound))
                    sound->playById(2);
                if (I_gEngine* eng = engine()) {
                    eng->setCursorVisible(true);
                    if (I_Camera* camera = eng->getCamera())
                        camera->setInputEnabled(false);
                }
            }
        } else if (k == L"lv") {
            levels_.setLevel(n);
            avatarSetLevel(n);
            // The bars are measured against the level's maxima: the values
            // told before the level are drawn again against them.
            if (Avatar* a = avatar())
                a->setMaxima(maxOr(levels_.getMaxHp(n), 100), maxOr(levels_.getMaxHunger(n), 100),
                             maxOr(levels_.getMaxThirst(n), 100));
            familySetLevel(n);
            hotbar_.setExp(levels_.getExp(), levels_.getLevelExp(n));
        } else if (k == L"exp") {
            levels_.setExp(n);
            hotbar_.setExp(n, levels_.getLevelExp(levels_.getLevel()));
        } else if (k == L"id") {
            setOwnPlayerIdInPanels(n, value);
            ownPlayerId_ = n;
        }
    }
    personalHomeUpdateProperty(key, value);
    if (auto* bag = Plug::find(svc::Knapsack))
        bag->updateProperty(key, value);
    avatarSetAttribute(key, value);
}
