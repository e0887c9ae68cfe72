#include "engine/gui/I_GUIBase.h"

#include <irrlicht.h>

I_GUIBase::I_GUIBase(irr::gui::IGUIElement* element) : element_(element)
{
    if (element_)
        element_->grab();
}

I_GUIBase::~I_GUIBase()
{
    if (element_)
        element_->drop();
}
