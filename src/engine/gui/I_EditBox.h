// An edit field of the user interface (an engine edit box in the game font).
// Made by the engine facade's createEditBox; the field stays under its parent
// until the parent goes. The wrapper is its owner's to delete, before or
// after that.
#pragma once

#include "engine/gui/I_GUIBase.h"
#include "engine/gui/Rect2D.h"

class I_EditBox : public I_GUIBase {
public:
    virtual void setRect(Rect2D rect) = 0;
    virtual const wchar_t* getText() = 0;
    virtual void setText(const wchar_t* text) = 0;
    virtual void setOverrideColor(int a, int r, int g, int b) = 0;

    virtual ~I_EditBox() = default;

protected:
    using I_GUIBase::I_GUIBase;
};
