/*
 * Draws the hurt flash and runs the death screen from the countdown to the revive. beginDeath
 * starts a timer whose ticks call CreateDeadImage; this shows one number per tick and at zero
 * offers the Space picture or the chooser with its buttons. A button click or the Space key sends
 * the command to the server, and endDeath puts flags, timer and pictures back together. The
 * element pointers double as state: null means not on screen. start has to come first, since it
 * makes both timers.
 */
#include "ui/hud/ActorHurt.h"

#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/data/I_DataCenter.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "net/I_NetClient.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetSupport.h"

#include <algorithm>

namespace {

std::wstring resourceRoot()
{
    const char* root = platform::resourceRoot();
    return root ? utf8ToWide(root) : std::wstring();
}

template <class T>
void drop(T*& element)
{
    if (!element)
        return;
    element->setVisible(false);
    element->remove();
    element = nullptr;
}

bool playerReady()
{
    PlugContext* ctx = Plug::context();
    return ctx && ctx->engineBlock && ctx->engineBlock->mapReady;
}

int mapType()
{
    if (auto* data = Plug::find(svc::DataCenter))
        return data->getMapInitInfo().mapType;
    // Without map data the type reads 0, which leads to the chooser.
    return 0;
}

void sendRevive(const wchar_t* mode)
{
    // mode is the command's context; the Space key sends none.
    if (auto* net = Plug::find(svc::NetClient))
        net->sendCmd(L"重生", mode);
}

struct ReviveChoice {
    const wchar_t* picture; // without the 1/2 of normal and pressed
    Rect2D design;          // inside the chooser, in design pixels
    const wchar_t* mode;    // the context of "重生"
};

const ReviveChoice kChoices[] = {
    {L"原地复活", {82, 67, 227, 140}, L"原地复活"},
    {L"返回家园", {82, 166, 227, 239}, L"返回家园"},
    {L"返回坐标点", {82, 266, 227, 341}, L"返回坐标点"},
    {L"随机复活", {82, 366, 227, 438}, L"随机复活"},
};

} // namespace

ActorHurt::~ActorHurt()
{
    *alive_ = false;
    // The timers go first, so the elements are removed after the ticks that would draw them have
    // lost their source.
    hurtTimer_.reset();
    deathTimer_.reset();
    I_gEngine* eng = widgets::engine();
    if (!started_ || !eng)
        return; // the elements went with the GUI
    drop(hurtImage_);
    clearDeathScreen();
}

void ActorHurt::start()
{
    if (started_)
        return;
    started_ = true;
    auto* timers = widgets::timers();
    if (!timers)
        return;
    // The callbacks hold a weak pointer: a shared one would keep alive_ in existence and the
    // expiry test could never fail.
    std::weak_ptr<bool> life = alive_;
    hurtTimer_ = timers->createTimer();
    hurtTimer_->setInterval(kFlashMs);
    hurtTimer_->setCallback(
        [this, life] {
            if (!life.expired())
                onHurtTimer();
        },
        "");
    deathTimer_ = timers->createTimer();
    deathTimer_->setInterval(kTickMs);
    deathTimer_->setCallback(
        [this, life] {
            if (!life.expired())
                onDeathTimer();
        },
        "");
}

I_GUIImage* ActorHurt::fullScreen(const std::wstring& path)
{
    I_gEngine* eng = widgets::engine();
    if (!eng)
        return nullptr;
    int w = 1280, h = 720;
    eng->getScreenSize(w, h);
    I_GUIImage* image = widgets::makeImage(path, nullptr);
    image->setRect({0, 0, w, h});
    image->setScaleImage(true);
    image->setVisible(true);
    return image;
}

// ---- the hurt flash

void ActorHurt::showHurt()
{
    if (!playerReady() || dead_)
        return;
    createHurtImage();
    if (hurtTimer_)
        hurtTimer_->start(); // every hit restarts the 500 ms
}

void ActorHurt::createHurtImage()
{
    // A hit during a flash keeps the picture already up; only its time starts over.
    if (!hurtImage_)
        hurtImage_ = fullScreen(resourceRoot() + L"media/hurt/hurt0.png");
}

void ActorHurt::onHurtTimer()
{
    drop(hurtImage_);
    // The timer repeats, so it is stopped after its first tick, until the next hit.
    if (hurtTimer_)
        hurtTimer_->stop();
}

// ---- the death screen

void ActorHurt::setDeathText(const wchar_t* text) { deathMessage_ = text ? text : L""; }

void ActorHurt::beginDeath()
{
    dead_ = true;
    // The numbers 15 to 1 take fifteen ticks and the sixteenth opens the revive, so the player
    // waits about 16 seconds. A second death during the countdown starts it over.
    countdown_ = kCountdown;
    if (deathTimer_) {
        deathTimer_->start();
        deathTicking_ = true;
    }
}

void ActorHurt::stopDeathTimer()
{
    if (deathTimer_)
        deathTimer_->stop();
    deathTicking_ = false;
}

void ActorHurt::CreateDeadImage()
{
    I_gEngine* eng = widgets::engine();
    if (!eng)
        return;
    if (countdown_ < 0) {
        // No death in progress: a tick that outlived its screen draws nothing.
        stopDeathTimer();
        return;
    }
    int w = 1280, h = 720;
    eng->getScreenSize(w, h);
    scaleX_ = static_cast<float>(w) / 1280.0f;
    scaleY_ = static_cast<float>(h) / 720.0f;
    // The chooser's background is stretched on each axis separately, but its buttons use the
    // smaller scale on both, which keeps their proportions.
    scale_ = std::min(scaleX_, scaleY_);

    // The number, the Space picture and the chooser are made anew on each tick; the death picture
    // and the label stay, and only the label's text is refreshed.
    drop(countdownImage_);
    drop(spaceImage_);
    drop(chooserImage_);
    // The buttons lived under the chooser background, gone with it.
    for (UIButton* b : reviveButtons_)
        delete b;
    reviveButtons_.clear();

    const std::wstring root = resourceRoot();
    if (!deadImage_)
        deadImage_ = fullScreen(root + L"media/hurt/dead.png");
    if (!deathLabel_) {
        // The label fills the third seventh of the screen height; whole-number division gives 204
        // to 306 on a 720 high screen.
        deathLabel_ = eng->createText(L"", {0, 2 * (h / 7), w, 3 * (h / 7)}, nullptr);
        deathLabel_->setFontSize(24);
        deathLabel_->setTextAlignment(2, 2);
        deathLabel_->setOverrideColor(255, 0, 255, 0);
    }
    deathLabel_->setText(deathMessage_.c_str());

    if (countdown_ != 0) {
        countdownImage_ =
            fullScreen(widgets::uiMediaPath() + L"../common/countdown/" + std::to_wstring(countdown_) + L".png");
        // Lowered after drawing, so the first tick shows 15 and the last number shown is 1.
        --countdown_;
        return;
    }
    // At zero the countdown no longer changes, so a timer left running would rebuild the revive
    // screen every second.
    stopDeathTimer();
    reviveReady_ = true;
    if (mapType() != 0) {
        spaceImage_ = fullScreen(root + L"media/hurt/SpaceResurgence.png");
        return;
    }
    buildChooser();
}

Rect2D ActorHurt::centredRect(int w, int h, float scaleX, float scaleY, int screenW, int screenH)
{
    // Sizes are cut to whole pixels before centring: 311 x 480 at scale 1.5 on 1920 x 1080 becomes
    // 466 x 720, placed at x = 727, y = 180.
    const int bw = static_cast<int>(w * scaleX);
    const int bh = static_cast<int>(h * scaleY);
    const int x = (screenW - bw) / 2;
    const int y = (screenH - bh) / 2;
    return {x, y, x + bw, y + bh};
}

void ActorHurt::buildChooser()
{
    // Called from CreateDeadImage, which has already checked the engine and set the scales used
    // here.
    I_gEngine* eng = widgets::engine();
    int w = 1280, h = 720;
    eng->getScreenSize(w, h);
    const std::wstring folder = resourceRoot() + L"media/hurt/选择复活点/";
    chooserImage_ = widgets::makeImage(folder + L"复活界面.png", nullptr);
    chooserImage_->setScaleImage(true);
    chooserImage_->setVisible(true);
    chooserImage_->setRect(centredRect(311, 480, scaleX_, scaleY_, w, h));
    for (const ReviveChoice& c : kChoices) {
        // The pointer refers to a string literal, which lives as long as the program, so the click
        // handler can keep it.
        const wchar_t* mode = c.mode;
        addReviveButton(folder + c.picture + L"1.png", folder + c.picture + L"2.png", c.design,
                        [this, mode](bool down) { choose(down, mode); });
    }
}

void ActorHurt::addReviveButton(const std::wstring& normal, const std::wstring& pressed, Rect2D design,
                                std::function<void(bool)> click)
{
    // reviveButtons_ owns the button; clearDeathScreen or the next tick deletes it. The chooser is
    // its parent and must exist first, as the design rectangle is measured from the chooser's
    // corner.
    auto* button = new UIButton();
    button->loadFile(normal, pressed, chooserImage_);
    button->setRect({static_cast<int>(design.x1 * scale_), static_cast<int>(design.y1 * scale_),
                     static_cast<int>(design.x2 * scale_), static_cast<int>(design.y2 * scale_)});
    button->setScaleImage(true);
    button->click = std::move(click);
    button->showPressed(false);
    button->setVisible(true);
    reviveButtons_.push_back(button);
}

void ActorHurt::choose(bool down, const wchar_t* mode)
{
    // Acts on the release, and only while the chooser is visible and the revive is open, so a late
    // click after the screen has ended sends nothing.
    if (down || !chooserImage_ || !chooserImage_->isVisible() || !reviveReady_ || !dead_)
        return;
    sendRevive(mode);
    if (std::wstring(mode) != L"返回家园")
        return; // the screen stays until the world's revive
    // Returning home ends the screen at once, without waiting for the server; the hook then tells
    // the UI that the panel is closed.
    endDeath();
    if (shownHook)
        shownHook(false);
}

bool ActorHurt::takeKey(const xEvent::xKeyInput& key)
{
    // Only the release of the key counts, so holding Space down sends no repeated commands.
    if (key.Key != kSpace || !reviveReady_ || !dead_ || key.PressedDown)
        return false;
    sendRevive(nullptr);
    endDeath();
    return true;
}

void ActorHurt::reset() { endDeath(); }

void ActorHurt::endDeath()
{
    reviveReady_ = false;
    dead_ = false;
    // -1 marks that no death is running; CreateDeadImage checks for it and draws nothing.
    countdown_ = -1;
    // A revive during the countdown must not leave the timer ticking: its
    // next tick would draw the death picture over a living player.
    stopDeathTimer();
    clearDeathScreen();
}

void ActorHurt::clearDeathScreen()
{
    drop(deadImage_);
    drop(spaceImage_);
    drop(countdownImage_);
    drop(deathLabel_);
    // The buttons' pictures are children of the chooser: removed before it.
    while (!reviveButtons_.empty()) {
        UIButton* b = reviveButtons_.front();
        b->remove();
        // During a touch the button's own eventTouch may still be running, so deleting it here
        // would destroy an object in use.
        if (touching_)
            retired_.push_back(b);
        else
            delete b;
        reviveButtons_.erase(reviveButtons_.begin());
    }
    drop(chooserImage_);
}

bool ActorHurt::eventTouch(bool down, float x, float y)
{
    // A click may end the screen from inside the button's own touch: the
    // buttons cleared meanwhile are deleted once the touch is over.
    touching_ = true;
    bool used = false;
    // The size is read again on each pass because a click can empty the list; the first button
    // that uses the touch ends the search.
    for (std::size_t i = 0; i < reviveButtons_.size() && !used; ++i)
        used = reviveButtons_[i]->eventTouch(down, x, y);
    touching_ = false;
    for (UIButton* b : retired_)
        delete b;
    retired_.clear();
    return used;
}
