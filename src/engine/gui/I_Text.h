// A static text of the user interface (labels, titles, numbers), drawn in the
// game font. Made by the engine facade's createText; ends with remove().
#pragma once

#include "engine/gui/I_GUIBase.h"
#include "engine/gui/Rect2D.h"

class I_Text : public I_GUIBase {
public:
    virtual void setText(const wchar_t* text) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setRect(Rect2D rect) = 0;
    virtual void setOverrideColor(int a, int r, int g, int b) = 0;
    virtual void setBackgroundColor(int a, int r, int g, int b) = 0;
    virtual void move(int dx, int dy) = 0;
    virtual void remove() = 0;
    virtual Rect2D getRect() = 0;
    virtual void setFontSize(int size) = 0;
    virtual int getFontSize() = 0;
    virtual void setWordWrap(bool wrap) = 0;
    virtual void setTextRestrainedInside(bool restrained) = 0;
    virtual int getTextWidth() = 0;
    virtual int getTextHeight() = 0;
    virtual void setTextAlignment(int horizontal, int vertical) = 0;
    virtual void bringToFront() = 0;
    virtual const wchar_t* getText() = 0;
    virtual void setColorStyle(int style) = 0;

protected:
    using I_GUIBase::I_GUIBase;
    ~I_Text() = default;
};
