/*
 * Keeps one engine image and turns touches on it into click calls. loadFile sets the element that
 * the other methods work on; before it, and again after remove, the setters do nothing and touches
 * are refused.
 */
#include "widgets/PanelImg.h"

#include "engine/gui/I_GUIImage.h"
#include "widgets/WidgetSupport.h"

void PanelImg::loadFile(const std::wstring& path, I_GUIImage* parent)
{
    element_ = widgets::makeImage(path, parent);
    parent_ = parent;
}

void PanelImg::setRect(Rect2D rect)
{
    if (element_)
        element_->setRect(rect);
}

bool PanelImg::eventTouch(bool down, float x, float y)
{
    if (!hit(x, y))
        return false;
    callClick(down);
    return true;
}

void PanelImg::setVisible(bool visible)
{
    if (element_)
        element_->setVisible(visible);
}

bool PanelImg::isVisible() { return element_ && element_->isVisible(); }

void PanelImg::setScaleImage(bool)
{
    if (element_)
        element_->setScaleImage(true);
}

void PanelImg::remove()
{
    if (!element_)
        return;
    element_->remove();
    element_ = nullptr;
}

I_GUIImage* PanelImg::getImage() { return element_; }

bool PanelImg::hit(float x, float y)
{
    // The element's rectangle is relative to its parent, so the parent's rectangle goes along to
    // test a screen point.
    return element_ && element_->takesInput() && widgets::inside(widgets::parentRect(parent_), element_->getRect(), x, y);
}

void PanelImg::callClick(bool down)
{
    if (click)
        click(down);
}
