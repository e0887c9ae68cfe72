/*
 * Declares the edit box wrapper, which adds no data of its own: the element and the reference to
 * it live in I_GUIBase.
 */
#pragma once

#include "engine/gui/I_EditBox.h"

namespace irr {
namespace gui {
class IGUIEditBox;
}
} // namespace irr

// I_EditBox on an engine edit box.
class EditBox : public I_EditBox {
public:
    explicit EditBox(irr::gui::IGUIEditBox* element);

    void setRect(Rect2D rect) override;
    const wchar_t* getText() override;
    void setText(const wchar_t* text) override;
    void setOverrideColor(int a, int r, int g, int b) override;

    irr::gui::IGUIEditBox* element() const;
};
