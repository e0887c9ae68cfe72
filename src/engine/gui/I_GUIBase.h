// The common base of the 2-D GUI wrappers (texts, edit boxes, images): what a
// factory of the engine facade takes as the parent of a new element.
#pragma once

namespace irr { namespace gui { class IGUIElement; } }

class I_GUIBase {
public:
    // The wrapped engine element; factories hang new elements under it.
    irr::gui::IGUIElement* guiElement() const { return m_element; }

protected:
    explicit I_GUIBase(irr::gui::IGUIElement* element) : m_element(element) {}
    ~I_GUIBase() = default;

    irr::gui::IGUIElement* m_element;
};
