/*
 * Draws a button as two sibling images, of which the pressed one is shown or hidden, and decides
 * when a touch becomes a click. UIButton, ClickButton and JumpButton share hit, show and callClick
 * and differ in eventTouch: which touches change the picture and which reach the click handler.
 * The caption methods create texts under the button's element, so loadFile has to run first;
 * without an element they add nothing.
 */
#include "widgets/UIButton.h"

#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "widgets/TextFit.h"
#include "widgets/WidgetSupport.h"

#include <IGUIElement.h>

void UIButton::loadFile(const std::wstring& normal, const std::wstring& pressed, I_GUIImage* parent)
{
    PanelImg::loadFile(normal, parent);
    pressed_ = widgets::makeImage(pressed, parent);
    show(pressed_, false);
}

void UIButton::setRect(Rect2D rect)
{
    if (!element_ || !pressed_)
        return;
    element_->setRect(rect);
    pressed_->setRect(rect);
}

void UIButton::hangOverEdge()
{
    if (!element_ || !pressed_)
        return;
    // Clipped by the screen only, not by the parent.
    element_->guiElement()->setNotClipped(true);
    pressed_->guiElement()->setNotClipped(true);
}

bool UIButton::eventTouch(bool down, float x, float y)
{
    if (!hit(x, y)) {
        show(pressed_, false);
        return false;
    }
    show(pressed_, down);
    // The picture is settled before the click, so whatever the handler does to it stands.
    if (!down)
        callClick(false);
    return true;
}

void UIButton::setScaleImage(bool scale)
{
    if (element_)
        element_->setScaleImage(scale);
    if (pressed_)
        pressed_->setScaleImage(scale);
}

void UIButton::remove()
{
    // The pressed picture is a sibling, so removing the element would not take it along. drop also
    // nulls the member, which makes a second remove do nothing.
    drop(pressed_);
    drop(element_);
}

void UIButton::showPressed(bool shown) { show(pressed_, shown); }

bool UIButton::isPressedVisible() { return pressed_ && pressed_->isVisible(); }

Rect2D UIButton::getRect() { return element_ ? element_->getRect() : Rect2D{}; }

void UIButton::show(I_GUIImage* image, bool shown)
{
    if (image)
        image->setVisible(shown);
}

void UIButton::drop(I_GUIImage*& image)
{
    if (!image)
        return;
    image->remove();
    image = nullptr;
}

bool ClickButton::eventTouch(bool down, float x, float y)
{
    if (!hit(x, y))
        return false;
    // Shown on the lift as well, where UIButton would hide it; this is what leaves the mark.
    show(pressed_, true);
    if (!down)
        callClick(false);
    return true;
}

bool JumpButton::eventTouch(bool down, float x, float y)
{
    if (!hit(x, y)) {
        show(pressed_, false);
        return false;
    }
    show(pressed_, down);
    callClick(down);
    return true;
}

namespace {

Rect2D scaled(Rect2D r, float sx, float sy)
{
    // Edges are scaled, not sizes, so two rectangles that share an edge still share it after the
    // cut: 101 at 1.5 is 151 in both.
    return Rect2D{static_cast<int>(r.x1 * sx), static_cast<int>(r.y1 * sy), static_cast<int>(r.x2 * sx),
                  static_cast<int>(r.y2 * sy)};
}

I_Text* makeCaption(I_GUIImage* under, const wchar_t* text, Rect2D rect, int fontSize)
{
    I_gEngine* eng = widgets::engine();
    if (!eng || !under)
        return nullptr;
    I_Text* caption = eng->createText(text ? text : L"", rect, under);
    // The font size goes through unscaled, unlike the rectangle, so it has to be in screen pixels
    // already.
    if (caption)
        caption->setFontSize(fontSize);
    return caption;
}

} // namespace

void SelectButtonWithTxt::addText(const wchar_t* text, Rect2D rect, int fontSize, float scaleX, float scaleY,
                                  int colorStyle)
{
    if (I_Text* caption = makeCaption(element_, text, scaled(rect, scaleX, scaleY), fontSize)) {
        caption->setWordWrap(true);
        if (colorStyle >= 0)
            caption->setColorStyle(colorStyle);
    }
}

I_Text* SelectButtonWithTxt::addFittedText(const wchar_t* text, Rect2D rect, int fontSize, float scaleX,
                                           float scaleY)
{
    I_Text* caption = makeCaption(element_, text, scaled(rect, scaleX, scaleY), fontSize);
    if (caption) {
        caption->setWordWrap(false);
        caption->setTextAlignment(0, 2); // the row's captions on one middle line, whatever their type
        // Fitted last, on the single line set above; a text too wide even at kSmallestFont keeps
        // that size and sticks out.
        widgets::fitFontSize(caption, fontSize);
    }
    return caption;
}

void SelectButtonWithTxt::addCenteredText(const wchar_t* text, Rect2D rect, int fontSize, float scaleX,
                                          float scaleY)
{
    const Rect2D r = scaled(rect, scaleX, scaleY);
    I_Text* caption = makeCaption(element_, text, r, fontSize);
    if (!caption)
        return;
    // Measured on one line, before wrapping can narrow it to the rectangle.
    caption->setWordWrap(false);
    const int w = caption->getTextWidth();
    const int h = caption->getTextHeight();
    // In a rectangle from 100 to 200, a text 60 wide starts at 100 + 40 / 2 = 120, and one 140
    // wide at 100 - 40 / 2 = 80.
    const int x = r.x1 + (r.x2 - r.x1 - w) / 2;
    const int y = r.y1 + (r.y2 - r.y1 - h) / 2;
    caption->setRect(Rect2D{x, y, x + w, y + h});
    caption->setWordWrap(true);
}
