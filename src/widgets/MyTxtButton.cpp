/*
 * Forwards geometry, colour and touches to one engine text, held from create until remove. Without
 * a text the setters do nothing and the getters return zeros.
 */
#include "widgets/MyTxtButton.h"

#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "widgets/WidgetSupport.h"

void MyTxtButton::create(const wchar_t* text, I_GUIImage* parent)
{
    parent_ = parent;
    if (I_gEngine* eng = widgets::engine())
        text_ = eng->createText(text ? text : L"", Rect2D{}, parent);
}

void MyTxtButton::setRect(Rect2D rect)
{
    if (text_)
        text_->setRect(rect);
}

bool MyTxtButton::eventTouch(bool down, float x, float y)
{
    // The parent's rectangle takes part in the hit test along with the text's own. A text that
    // takes no input leaves the touch to other receivers.
    if (!text_ || !text_->takesInput() || !widgets::inside(widgets::parentRect(parent_), text_->getRect(), x, y))
        return false;
    if (down)
        callClick(true);
    return true;
}

void MyTxtButton::remove()
{
    if (!text_)
        return;
    text_->remove();
    text_ = nullptr;
}

Rect2D MyTxtButton::getRect() { return text_ ? text_->getRect() : Rect2D{}; }

int MyTxtButton::getTextWidth() { return text_ ? text_->getTextWidth() : 0; }

void MyTxtButton::setColor(int a, int r, int g, int b)
{
    if (text_)
        text_->setOverrideColor(a, r, g, b);
}

void MyTxtButton::setFontSize(int size)
{
    if (text_)
        text_->setFontSize(size);
}
