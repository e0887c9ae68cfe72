/*
 * Declares the I_TxtFrame implementation that owns a single CGUIText and forwards the interface's
 * calls to it.
 */
#pragma once

#include "engine/input/I_TxtFrame.h"

#include <memory>

class TxtFrame : public I_TxtFrame {
public:
    void init(RECT_IOS rect) override;
    void creatTextFrame() override;
    void setClearOnBeginEditing(bool clear) override;
    void setClearOnEndEditing(bool clear) override;
    void setFontSize(int size) override;
    void setFontName(const char* utf8Name) override;
    void setFontColor(float r, float g, float b, float a) override;
    void setBackGroundColor(float r, float g, float b, float a) override;
    void setVisible(bool visible) override;
    std::wstring getText() override;
    void setEditAble(bool editable) override;
    void setPreText(const wchar_t* text) override;
    void setScrollEnable(bool enabled) override;
    void activeKeyboard() override;
    void recycleKeyboard() override;

    /* Null until init. The pointer is only lent: it dangles once this object is destroyed or
       another init replaces the control. */
    CGUIText* controller() const { return text_.get(); }

private:
    std::unique_ptr<CGUIText> text_;
};
