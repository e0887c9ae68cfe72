#include "engine/gui/I_GUIBase.h"

#include <irrlicht.h>

I_GUIBase::I_GUIBase(irr::gui::IGUIElement* element) : m_element(element)
{
    if (m_element)
        m_element->grab();
}

I_GUIBase::~I_GUIBase()
{
    if (m_element)
        m_element->drop();
}
