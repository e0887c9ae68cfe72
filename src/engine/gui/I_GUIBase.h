// The common base of the 2-D GUI wrappers (texts, edit boxes, images): what a
// factory of the engine facade takes as the parent of a new element.
#pragma once

namespace irr {
namespace gui {
class IGUIElement;
}
} // namespace irr

class I_GUIBase {
public:
    // The wrapped engine element; factories hang new elements under it.
    irr::gui::IGUIElement* guiElement() const { return element_; }
    // The element is in the GUI, and it and every element above it are
    // visible and enabled: a control that is not takes no input.
    bool takesInput() const;

    I_GUIBase(const I_GUIBase&) = delete;
    I_GUIBase& operator=(const I_GUIBase&) = delete;

protected:
    // The wrapper holds a reference of its own: when a parent's removal takes
    // the element out of the GUI, the wrapper still points at a live element
    // (one no longer drawn) until the wrapper itself goes.
    explicit I_GUIBase(irr::gui::IGUIElement* element);
    ~I_GUIBase();

    irr::gui::IGUIElement* element_;
};
