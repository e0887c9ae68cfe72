#include "engine/gui/I_GUIBase.h"

#include <irrlicht.h>

I_GUIBase::I_GUIBase(irr::gui::IGUIElement* element) : element_(element)
{
    if (element_)
        element_->grab();
}

bool I_GUIBase::takesInput() const
{
    const irr::gui::IGUIElement* e = element_;
    for (; e; e = e->getParent()) {
        if (!e->isVisible() || !e->isEnabled())
            return false;
        if (!e->getParent())
            break;
    }
    // A removed element (or one under a removed parent) ends below the root.
    return e && e->getType() == irr::gui::EGUIET_ROOT;
}

I_GUIBase::~I_GUIBase()
{
    if (element_)
        element_->drop();
}
