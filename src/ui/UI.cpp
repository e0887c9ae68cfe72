#include "ui/UI.h"

#include "base/Platform.h"
#include "base/SItem.h"
#include "core/EngineBlock.h"
#include "core/data/I_DataCenter.h"
#include "core/lang/I_MultiLanguage.h"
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
#include "net/I_NetClient.h"
#include "net/NetRecords.h"
#include "ui/controls/OnScreenControls.h"
#include "ui/widgets/WidgetSupport.h"

#include <IrrlichtDevice.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

UI* g_ui = nullptr; // the one screen, for the panels' shown hook

EngineBlock* engineBlock()
{
    auto* ctx = Plug::context();
    return ctx ? ctx->engineBlock : nullptr;
}

I_gEngine* engine() { return Plug::find(svc::gEngine); }

std::wstring text(const wchar_t* key)
{
    if (auto* lang = Plug::find(svc::MultiLanguage))
        if (const wchar_t* t = lang->getText(key))
            return t;
    return std::wstring();
}

} // namespace

UI::UI()
{
    g_ui = this;
    hotbar_.showTip = [this](const wchar_t* t, int ms) { showTip(t, ms, nullptr); };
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
    for (I_Text** t : {&tipText_, &fpsText_})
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
    controls_->rotateMax = [this] { return viewSpeed_ > 0 ? viewSpeed_ : 1; };
    controls_->panelHook = [](bool open) { onPanelShown(open); };
    controls_->hudHook = [this](bool visible) { setHudVisible(visible); };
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
}

void UI::onCameraStart()
{
    started_ = true;
    if (hungerTimer_)
        hungerTimer_->start();
    if (thirstTimer_)
        thirstTimer_->start();
    hotbar_.setVisible(true);
    for (Panel p : {Panel::Avatar, Panel::MoveStick, Panel::SettingPanel})
        if (I_HudPanel* panel = this->panel(p))
            panel->setVisible(true);
    if (I_HudPanel* pad = panel(Panel::DirectionPad))
        pad->setVisible(!stickMode_);
    // The game start freed the view; a scheme choice still open from the
    // loading holds it while its buttons wait.
    if (controls_ && controls_->method().visible())
        onPanelShown(true);
}

void UI::createTipText()
{
    I_gEngine* eng = engine();
    if (!eng)
        return;
    int w = 0, h = 0;
    eng->getScreenSize(w, h);
    tipText_ = eng->createText(L"", {0, h / 4, w, h / 4 + 60}, nullptr);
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
}

// ---- messages and tips

void UI::showBillboard(std::wstring text, std::function<void()> done)
{
    // The notice board is not part of this screen yet: the start-up goes on.
    (void)text;
    if (done)
        done();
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
    tipText_->setText(t);
    tipText_->bringToFront();
    tipText_->setVisible(true);
    // Never 0: that means no tip pending.
    tipDeadline_ = std::max<std::int64_t>(1, util::steadyMillis() + ms);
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

bool UI::cancelEatBar()
{
    const bool wasRunning = hotbar_.cancelBackBar();
    if (wasRunning)
        setHudVisible(true);
    return wasRunning;
}

// ---- body state

void UI::setHunger(int value)
{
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
    thirst_ = std::min(thirst_ + delta, max);
}

void UI::setHp(int hp, int max)
{
    max = maxOr(levels_.getMaxHp(levels_.getLevel()), max);
    hp_ = std::min(hp, max);
    if (hp == max && regenTimer_)
        regenTimer_->stop();
}

bool UI::isDead()
{
    I_HudPanel* death = panel(Panel::DeathScreen);
    return death && death->isOpen();
}

void UI::setDeathText(const wchar_t*) {}

void UI::onRevive()
{
    changeHunger(100);
    if (hungerTimer_)
        hungerTimer_->start();
    if (I_HudPanel* death = panel(Panel::DeathScreen))
        death->close();
}

void UI::showHurt() {}

// ---- visibility

void UI::setHudVisible(bool visible)
{
    for (Panel p : {Panel::SettingPanel, Panel::Task, Panel::Chat})
        if (I_HudPanel* panel = this->panel(p))
            panel->setVisible(visible);
    if (!stickMode_)
        if (I_HudPanel* pad = panel(Panel::DirectionPad))
            pad->setVisible(visible);
    hotbar_.setVisible(visible);
}

void UI::setPanelsVisible(bool show)
{
    for (Panel p : {Panel::MoveStick, Panel::DirectionPad, Panel::SettingPanel, Panel::Task, Panel::Chat})
        if (I_HudPanel* panel = this->panel(p))
            panel->setVisible(show);
}

bool UI::getControlMethod() { return controls_ ? controls_->getControlMethod() : stickMode_; }

void UI::setControlMethod(bool stick)
{
    stickMode_ = stick;
    if (controls_)
        controls_->setControlMethod(stick);
    if (I_HudPanel* move = panel(Panel::MoveStick))
        move->setVisible(stick);
    if (I_HudPanel* pad = panel(Panel::DirectionPad))
        pad->setVisible(!stick);
}

// ---- maps, tasks, social

void UI::onMapInit(const MapInitInfor* info)
{
    if (!info)
        return;
    inInstance_ = info->mapType == 2;
    if (inInstance_) {
        // The copy's name: NUL-terminated text at byte 56 of the record.
        const unsigned char* name = info->rest + (56 - 4);
        std::size_t n = 0;
        while (n < sizeof(instanceName_) - 1 && n < 140 - 56 && name[n])
            ++n;
        std::memcpy(instanceName_, name, n);
        instanceName_[n] = '\0';
    }
}

void UI::onTaskEvent(int, int, int, const wchar_t*) {}
void UI::showHomePraise(int) {}
void UI::showFamilyPraise(int) {}
void UI::permissionDialog(int) {}
void UI::showFlyTime(int, int) {}
void UI::setFlyState(bool, bool) {}

void UI::addNearbyPlayer(int id, const wchar_t* name, int) { nearby_.push_back({id, name ? name : L""}); }

void UI::removeNearbyPlayer(int id, bool all)
{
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
    net->onTalk = [this, life](message_talk* m) {
        if (!life.expired())
            onChatMessage(m);
    };
    net->onMsg210 = [this, life](int amount) {
        if (!life.expired())
            hotbar_.showExpGain(amount);
    };
    net->onIdOnline = [this, life] {
        if (!life.expired())
            started_ = false; // the account plays elsewhere: this screen takes no more input
    };
}

void UI::onPlayerAttr(const wchar_t* key, const wchar_t* value)
{
    if (!key || !value)
        return;
    const std::wstring k = key;
    if (k == L"nickName") {
        if (renameHook)
            renameHook(value);
        return;
    }
    // Every other value is a whole decimal number; anything else is not applied.
    wchar_t* end = nullptr;
    errno = 0;
    const long long v = std::wcstoll(value, &end, 10);
    if (end == value || *end != L'\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX)
        return;
    const int n = static_cast<int>(v);
    if (k == L"hunger") {
        setHunger(n);
    } else if (k == L"thirst") {
        thirst_ = n;
    } else if (k == L"hp") {
        setHp(n, 100);
        if (auto* data = Plug::find(svc::DataCenter))
            data->setValueA(n);
        if (n <= 0 && hungerTimer_)
            hungerTimer_->stop();
    } else if (k == L"lv") {
        levels_.setLevel(n);
        hotbar_.setExp(levels_.getExp(), levels_.getLevelExp(n));
    } else if (k == L"exp") {
        levels_.setExp(n);
        hotbar_.setExp(n, levels_.getLevelExp(levels_.getLevel()));
    } else if (k == L"id") {
        ownPlayerId_ = n;
    } else if (k == L"sex") {
        if (auto* data = Plug::find(svc::DataCenter))
            data->setLocPlayerExtra(n);
    }
}

void UI::onChatMessage(const message_talk* m)
{
    if (!m || !m->text)
        return;
    // Received text is only ever shown, never run: a line that looks like a
    // key command ("c/...") is dropped whoever sent it.
    const std::string body = m->text;
    if (body.size() > 2 && body.compare(0, 2, "c/") == 0)
        return;
    I_HudPanel* chat = panel(Panel::Chat);
    (void)chat; // the chat window shows received lines once it is built
}
