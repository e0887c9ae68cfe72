/*
 * Declares the image wrapper, whose remove() ends both the element's place in the GUI and the
 * wrapper itself, so no caller may delete it after that.
 */
#pragma once

#include "engine/gui/I_GUIImage.h"

namespace irr {
namespace gui {
class IGUIImage;
class IGUIEnvironment;
} // namespace gui
} // namespace irr

// I_GUIImage on an engine image element.
class GUIImage : public I_GUIImage {
public:
    GUIImage(irr::gui::IGUIImage* element, irr::gui::IGUIEnvironment* env);

    void setImage(I_Texture* texture) override;
    void setScaleImage(bool scale) override;
    void setVisible(bool visible) override;
    void setRect(Rect2D rect) override;
    Rect2D getRect() override;
    bool isVisible() override;
    Rect2D getParentRect() override;
    void move(int dx, int dy) override;
    void remove() override;
    Rect2D getAbsoluteRect() override;
    void removeChildren() override;
    void bringToFront() override;

    irr::gui::IGUIImage* element() const;

private:
    // Borrowed, with no reference taken; when null, bringToFront does nothing.
    irr::gui::IGUIEnvironment* env_;
};
