/*
 * Passes text-field calls on to one CGUIText, which init makes with the given rectangle and the
 * main screen's scale. Until init has run, the setters do nothing and getText returns an empty
 * string. After it, creatTextFrame builds the control and hands it onTxtDone. Text crosses to the
 * control as UTF-8, so getText and setPreText convert between that and wide characters.
 */
#include "engine/input/TxtFrame.h"

#include "core/plug/Plug.h"
#include "core/text/TextConv.h"

#include <vector>

PLUG_REGISTER_MODULE(TxtFrame, I_TxtFrame)

void TxtFrame::init(RECT_IOS rect) { text_ = std::make_unique<CGUIText>(rect, platform::mainScreenScale()); }

void TxtFrame::creatTextFrame()
{
    if (!text_)
        return;
    text_->creatTextFrame();
    text_->setM_OnTxtDone(onTxtDone);
}

void TxtFrame::setClearOnBeginEditing(bool clear)
{
    if (text_)
        text_->setClearOnBeginEditing(clear);
}

void TxtFrame::setClearOnEndEditing(bool clear)
{
    if (text_)
        text_->setClearOnEndEditing(clear);
}

void TxtFrame::setFontSize(int size)
{
    if (text_)
        text_->setFontSize(size);
}

void TxtFrame::setFontName(const char* utf8Name)
{
    if (text_)
        text_->setFontName(utf8Name ? utf8Name : "");
}

void TxtFrame::setFontColor(float r, float g, float b, float a)
{
    if (text_)
        text_->setFontColor(r, g, b, a);
}

void TxtFrame::setBackGroundColor(float r, float g, float b, float a)
{
    if (text_)
        text_->setBackGroundColor(r, g, b, a);
}

void TxtFrame::setVisible(bool visible)
{
    if (text_)
        text_->setvisible(visible);
}

std::wstring TxtFrame::getText()
{
    if (!text_)
        return std::wstring();
    const std::string utf8 = text_->getText();
    // The buffer starts as zeros and is read back up to the first zero. Its capacity is passed in
    // bytes, not characters: with a 4-byte wchar_t, 1024 characters make 4096.
    std::vector<wchar_t> wide(1024);
    utf8ToWcs(utf8.c_str(), static_cast<int>(utf8.size()), wide.data(),
              static_cast<int>(wide.size() * sizeof(wchar_t)));
    return wide.data();
}

void TxtFrame::setEditAble(bool editable)
{
    if (text_)
        text_->setEditAble(editable);
}

void TxtFrame::setPreText(const wchar_t* text)
{
    if (!text_)
        return;
    // Room for 4096 bytes of UTF-8, which is about 1365 characters of three bytes each. A null
    // text is treated as an empty one.
    std::vector<char> utf8(4096);
    wcsToUtf8(text ? text : L"", utf8.data(), static_cast<int>(utf8.size()));
    text_->setText(utf8.data());
}

void TxtFrame::setScrollEnable(bool enabled)
{
    if (text_)
        text_->setScrollEnable(enabled);
}

void TxtFrame::activeKeyboard()
{
    if (text_)
        text_->becomeFirstResponder();
}

void TxtFrame::recycleKeyboard()
{
    if (text_)
        text_->resignFirstResponder();
}
