// A text field for typed input (chat, dialogs, names, the store): a text view
// over the game at a pixel rectangle whose finished text, on the return key,
// goes to onTxtDone. Modules make private instances; assign onTxtDone before
// creatTextFrame, which hands a copy of it to the view.
#pragma once

#include "platform/text/CGUIText.h"

#include <functional>
#include <string>

class I_TxtFrame {
public:
    std::function<void(const wchar_t*)> onTxtDone;

    virtual void init(RECT_IOS rect) = 0;
    virtual void creatTextFrame() = 0;
    virtual void setClearOnBeginEditing(bool clear) = 0;
    virtual void setClearOnEndEditing(bool clear) = 0;
    virtual void setFontSize(int size) = 0;
    virtual void setFontName(const char* utf8Name) = 0;
    virtual void setFontColor(float r, float g, float b, float a) = 0;
    virtual void setBackGroundColor(float r, float g, float b, float a) = 0;
    virtual void setVisible(bool visible) = 0;
    // At most 1023 characters.
    virtual std::wstring getText() = 0;
    virtual void setEditAble(bool editable) = 0;
    // Cut to what fits in 4096 UTF-8 bytes.
    virtual void setPreText(const wchar_t* text) = 0;
    virtual void setScrollEnable(bool enabled) = 0;
    virtual void activeKeyboard() = 0;
    virtual void recycleKeyboard() = 0;

    virtual ~I_TxtFrame() = default;
};
