/*
 * Builds two buttons on the common one. ORButton stacks four pictures in one rectangle and shows
 * the one that fits its state; ORBlinkButton flashes an overlay from a timer that is made in
 * loadFile and ended by remove or the destructor.
 */
#include "widgets/ORButton.h"

#include "core/timer/I_TimerFactory.h"
#include "engine/gui/I_GUIImage.h"
#include "widgets/WidgetSupport.h"

void ORButton::loadFile(const std::wstring& normal, const std::wstring& pressed, const std::wstring& claimed,
                        const std::wstring& unmet, int id, I_GUIImage* parent)
{
    UIButton::loadFile(normal, pressed, parent);
    claimed_ = widgets::makeImage(claimed, parent);
    unmet_ = widgets::makeImage(unmet, parent);
    id_ = id;
}

void ORButton::showOnly(I_GUIImage* image)
{
    for (I_GUIImage* each : {element_, pressed_, claimed_, unmet_})
        show(each, each == image);
}

void ORButton::setStateGet()
{
    showOnly(element_);
    state_ = Claimable;
}

void ORButton::setStateGot()
{
    showOnly(claimed_);
    state_ = Claimed;
}

void ORButton::setStateUnmet()
{
    showOnly(unmet_);
    state_ = Unmet;
}

void ORButton::setRect(Rect2D rect)
{
    // All or nothing: the pictures must share one rectangle, so none moves until all four exist.
    if (!element_ || !pressed_ || !claimed_ || !unmet_)
        return;
    for (I_GUIImage* each : {element_, pressed_, claimed_, unmet_})
        each->setRect(rect);
}

// While disabled the base never sees the touch, and it is reported as unused.
bool ORButton::eventTouch(bool down, float x, float y) { return enabled && UIButton::eventTouch(down, x, y); }

void ORButton::setScaleImage(bool scale)
{
    UIButton::setScaleImage(scale);
    for (I_GUIImage* each : {claimed_, unmet_})
        if (each)
            each->setScaleImage(scale);
}

void ORButton::remove()
{
    drop(claimed_);
    drop(unmet_);
    UIButton::remove();
}

// The timer's callback holds a plain this, so the timer must end before the object does.
ORBlinkButton::~ORBlinkButton() { endTimer(); }

void ORBlinkButton::loadFile(const std::wstring& normal, const std::wstring& pressed, const std::wstring& overlay,
                             I_GUIImage* parent)
{
    UIButton::loadFile(normal, pressed, parent);
    overlay_ = widgets::makeImage(overlay, parent);
    // A repeated load ends the earlier timer before timer_ is replaced.
    endTimer();
    if (I_TimerFactory* factory = widgets::timers()) {
        timer_ = factory->createTimer();
        timer_->setInterval(300);
        timer_->setCallback([this] { blink(); }, "");
    }
}

void ORBlinkButton::startBlink()
{
    if (blinking_)
        return;
    blinking_ = true;
    if (timer_)
        timer_->start();
}

void ORBlinkButton::stopBlink()
{
    if (!blinking_)
        return;
    blinking_ = false;
    // The stop can fall in the lit half of a blink, which would leave the overlay showing.
    show(overlay_, false);
    if (timer_)
        timer_->stop();
}

void ORBlinkButton::blink()
{
    // Each tick flips the overlay, so a full blink takes two ticks, 600 ms. The timer runs on
    // while the button is hidden, and the visibility test keeps the overlay from appearing alone.
    if (element_ && element_->isVisible() && blinking_ && overlay_)
        overlay_->setVisible(!overlay_->isVisible());
}

void ORBlinkButton::setRect(Rect2D rect)
{
    if (!element_ || !pressed_ || !overlay_)
        return;
    for (I_GUIImage* each : {element_, pressed_, overlay_})
        each->setRect(rect);
}

void ORBlinkButton::setVisible(bool visible)
{
    show(element_, visible);
    show(overlay_, visible && blinking_);
}

void ORBlinkButton::setScaleImage(bool scale)
{
    UIButton::setScaleImage(scale);
    if (overlay_)
        overlay_->setScaleImage(scale);
}

void ORBlinkButton::remove()
{
    // The timer's callback reaches the overlay: it must not tick on after the
    // elements are gone.
    endTimer();
    blinking_ = false;
    drop(overlay_);
    UIButton::remove();
}

void ORBlinkButton::endTimer()
{
    if (!timer_)
        return;
    timer_->stop();
    timer_->remove();
    timer_.reset();
}
