/*
 * Makes one native text view and passes the panel's calls on to it. The first successful create
 * fixes the view, its looks and its handler; a later one returns true and ignores its arguments.
 * After a failed create the next call tries again.
 */
#include "widgets/TextField.h"

#include "core/plug/Plug.h"

bool TextField::create(const RECT_IOS& rect, std::function<void(const wchar_t*)> done, const Style& style,
                       const Maker& make)
{
    if (frame_)
        return true;
    frame_ = make ? make() : Plug::createPrivate(mod::TxtFrame);
    if (!frame_)
        return false;
    // The handler holds only a weak reference to alive_, which dies with this widget, so a text
    // finished later is dropped instead of reaching `done`.
    std::weak_ptr<bool> life = alive_;
    frame_->onTxtDone = [life, done = std::move(done)](const wchar_t* text) {
        if (!life.expired() && done)
            done(text);
    };
    frame_->init(rect);
    frame_->creatTextFrame();
    if (style.scroll)
        frame_->setScrollEnable(true);
    if (style.background)
        frame_->setBackGroundColor(style.red, style.green, style.blue, style.alpha);
    return true;
}

void TextField::setText(const std::wstring& text)
{
    if (frame_)
        frame_->setPreText(text.c_str());
}

void TextField::setFontSize(int size)
{
    if (frame_)
        frame_->setFontSize(size);
}

void TextField::setVisible(bool visible)
{
    if (frame_)
        frame_->setVisible(visible);
}

void TextField::edit()
{
    if (!frame_)
        return;
    frame_->setVisible(true);
    frame_->activeKeyboard();
}

void TextField::endEdit()
{
    if (frame_)
        frame_->recycleKeyboard();
}
