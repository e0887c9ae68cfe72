#include "ui/controls/OnScreenControls.h"

#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "engine/I_EventReceiver.h"

OnScreenControls::OnScreenControls()
{
    stick_.isStickScheme = [this] { return stickScheme_; };
    method_->setControlMethod = [this](bool stick) { setControlMethod(stick); };
    method_->panelHook = [this](bool open) {
        if (panelHook)
            panelHook(open);
    };
    method_->hudHook = [this](bool visible) {
        if (hudHook)
            hudHook(visible);
    };
    method_->tipHook = [this](const wchar_t* text, int ms, void* colour) {
        if (tipHook)
            tipHook(text, ms, colour);
    };
    gestures_.preFilter = [this](const xEvent::xTouchInput& t) { return routeTouch(t); };
    gestures_.rotateMax = [this] { return rotateMax ? rotateMax() : 1; };
}

OnScreenControls::~OnScreenControls()
{
    life_.reset();
    // An owner may keep the chooser as its panel: it calls nothing here any more.
    method_->setControlMethod = nullptr;
    method_->panelHook = nullptr;
    method_->hudHook = nullptr;
    method_->tipHook = nullptr;
}

void OnScreenControls::start()
{
    if (started_)
        return;
    started_ = true;
    stick_.start();
    pad_.start();
    gestures_.start();
    PlugContext* ctx = Plug::context();
    EngineBlock* block = ctx ? ctx->engineBlock : nullptr;
    if (block && block->eventReceiver) {
        std::weak_ptr<int> alive = life_;
        block->eventReceiver->regTouchEvent(
            [this, alive](const xEvent::xTouchInput& t) { return !alive.expired() && gestures_.onTouch(t); }, 3);
    }
    updatePad();
}

void OnScreenControls::updatePad()
{
    pad_.setShow(!stickScheme_ && cameraStarted_ && hudShown_);
    stick_.setShow(stickScheme_ && cameraStarted_ && hudShown_);
}

void OnScreenControls::onCameraStart()
{
    const bool first = !cameraStarted_;
    cameraStarted_ = true;
    updatePad();
    // The stored scheme, or the choice over the world (never over the loading bar).
    if (first)
        method_->applySavedMethod();
}

void OnScreenControls::setHudShown(bool shown)
{
    hudShown_ = shown;
    updatePad();
}

bool OnScreenControls::routeTouch(const xEvent::xTouchInput& t)
{
    const bool pressed = t.Event != xEvent::TOUCH_LEFT_UP;
    // The choice is modal: while it is open no touch reaches the game, only
    // what lies over it.
    if (method_->visible()) {
        if (overChoice && overChoice(t))
            return true;
        method_->onTouch(pressed, float(t.X), float(t.Y));
        return true;
    }
    if (!stick_.isActive()) {
        if (panels && panels(t))
            return true;
        if (pad_.touchDown(pressed, float(t.X), float(t.Y))) // hidden buttons take nothing
            return true;
    }
    if (stick_.eventTouch(t))
        return true;
    // A steering finger ends the routing without being taken.
    return false;
}

void OnScreenControls::setControlMethod(bool stick)
{
    stickScheme_ = stick;
    updatePad();
}
