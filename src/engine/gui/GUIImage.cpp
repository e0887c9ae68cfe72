/*
 * Forwards image calls to the wrapped Irrlicht element, converting between Rect2D and engine
 * rectangles. The reference taken by I_GUIBase keeps the element alive until the wrapper is
 * deleted, which remove() does itself.
 */
#include "engine/gui/GUIImage.h"

#include "engine/gui/GuiRect.h"
#include "engine/gui/I_Texture.h"

#include <irrlicht.h>

#include <vector>

using namespace irr;

GUIImage::GUIImage(gui::IGUIImage* element, gui::IGUIEnvironment* env) : I_GUIImage(element), env_(env) {}

gui::IGUIImage* GUIImage::element() const { return static_cast<gui::IGUIImage*>(element_); }

void GUIImage::setImage(I_Texture* texture) { element()->setImage(texture ? texture->engineTexture() : nullptr); }

void GUIImage::setScaleImage(bool scale) { element()->setScaleImage(scale); }

void GUIImage::setVisible(bool visible) { element()->setVisible(visible); }

void GUIImage::setRect(Rect2D rect) { element()->setRelativePosition(toEngineRect(rect)); }

Rect2D GUIImage::getRect() { return fromEngineRect(element()->getRelativePosition()); }

bool GUIImage::isVisible() { return element()->isVisible(); }

Rect2D GUIImage::getParentRect()
{
    gui::IGUIElement* parent = element()->getParent();
    // The parent's rectangle is relative to its own parent; a detached image has none and gets a
    // default Rect2D.
    return parent ? fromEngineRect(parent->getRelativePosition()) : Rect2D{};
}

void GUIImage::move(int dx, int dy) { element()->move(core::position2d<s32>(dx, dy)); }

void GUIImage::remove()
{
    // Detach first: the destructor then drops the wrapper's reference. The wrapper must come from
    // new and not be used afterwards.
    element()->remove();
    delete this;
}

Rect2D GUIImage::getAbsoluteRect() { return fromEngineRect(element()->getAbsolutePosition()); }

void GUIImage::removeChildren()
{
    // Removing a child changes the list being walked: walk a copy.
    const core::list<gui::IGUIElement*>& children = element()->getChildren();
    std::vector<gui::IGUIElement*> copy;
    for (auto it = children.begin(); it != children.end(); ++it)
        copy.push_back(*it);
    for (gui::IGUIElement* child : copy)
        child->remove();
}

void GUIImage::bringToFront()
{
    // Reorders only direct children of the root; an image nested deeper keeps its place.
    if (env_)
        env_->getRootGUIElement()->bringToFront(element());
}
