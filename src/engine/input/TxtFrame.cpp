#include "engine/input/TxtFrame.h"

#include "core/plug/Plug.h"
#include "core/text/TextConv.h"

#include <vector>

PLUG_REGISTER_MODULE(TxtFrame, I_TxtFrame)

void TxtFrame::init(RECT_IOS rect) { m_text = std::make_unique<CGUIText>(rect, platform::mainScreenScale()); }

void TxtFrame::creatTextFrame()
{
    if (!m_text)
        return;
    m_text->creatTextFrame();
    m_text->setM_OnTxtDone(onTxtDone);
}

void TxtFrame::setClearOnBeginEditing(bool clear)
{
    if (m_text)
        m_text->setClearOnBeginEditing(clear);
}

void TxtFrame::setClearOnEndEditing(bool clear)
{
    if (m_text)
        m_text->setClearOnEndEditing(clear);
}

void TxtFrame::setFontSize(int size)
{
    if (m_text)
        m_text->setFontSize(size);
}

void TxtFrame::setFontName(const char* utf8Name)
{
    if (m_text)
        m_text->setFontName(utf8Name ? utf8Name : "");
}

void TxtFrame::setFontColor(float r, float g, float b, float a)
{
    if (m_text)
        m_text->setFontColor(r, g, b, a);
}

void TxtFrame::setBackGroundColor(float r, float g, float b, float a)
{
    if (m_text)
        m_text->setBackGroundColor(r, g, b, a);
}

void TxtFrame::setVisible(bool visible)
{
    if (m_text)
        m_text->setvisible(visible);
}

std::wstring TxtFrame::getText()
{
    if (!m_text)
        return std::wstring();
    const std::string utf8 = m_text->getText();
    std::vector<wchar_t> wide(1024);
    utf8ToWcs(utf8.c_str(), static_cast<int>(utf8.size()), wide.data(), static_cast<int>(wide.size() * sizeof(wchar_t)));
    return wide.data();
}

void TxtFrame::setEditAble(bool editable)
{
    if (m_text)
        m_text->setEditAble(editable);
}

void TxtFrame::setPreText(const wchar_t* text)
{
    if (!m_text)
        return;
    std::vector<char> utf8(4096);
    wcsToUtf8(text ? text : L"", utf8.data(), static_cast<int>(utf8.size()));
    m_text->setText(utf8.data());
}

void TxtFrame::setScrollEnable(bool enabled)
{
    if (m_text)
        m_text->setScrollEnable(enabled);
}

void TxtFrame::activeKeyboard()
{
    if (m_text)
        m_text->becomeFirstResponder();
}

void TxtFrame::recycleKeyboard()
{
    if (m_text)
        m_text->resignFirstResponder();
}
