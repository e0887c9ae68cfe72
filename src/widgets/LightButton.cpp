/*
 * Adds a light picture to the base button's two and uses it as the mark of the chosen one. A lift
 * inside lights just this button and clicks; the rest of the group changes when the owner calls
 * lightIf on every member.
 */
#include "widgets/LightButton.h"

#include "engine/gui/I_GUIImage.h"
#include "widgets/WidgetSupport.h"

void LightButton::loadFile(const std::wstring& normal, const std::wstring& pressed, const std::wstring& light,
                           I_GUIImage* parent)
{
    UIButton::loadFile(normal, pressed, parent);
    light_ = widgets::makeImage(light, parent);
    show(light_, false);
}

void LightButton::remove()
{
    drop(light_);
    UIButton::remove();
}

void LightButton::setLight(bool lit) { show(light_, lit); }

void LightButton::lightIf(int which) { setLight(which == id); }

void LightButton::setRect(Rect2D rect)
{
    if (!element_ || !pressed_ || !light_)
        return;
    element_->setRect(rect);
    pressed_->setRect(rect);
    light_->setRect(rect);
}

bool LightButton::eventTouch(bool down, float x, float y)
{
    if (!hit(x, y)) {
        show(pressed_, false);
        return false;
    }
    if (down) {
        if (light_ && light_->isVisible())
            return true;
        show(pressed_, true);
        return false;
    }
    show(light_, true);
    show(pressed_, false);
    // Runs after the pictures are set, so the click handler already finds the button lit.
    callClick(false);
    return true;
}

void LightButton::setScaleImage(bool scale)
{
    UIButton::setScaleImage(scale);
    if (light_)
        light_->setScaleImage(scale);
}
