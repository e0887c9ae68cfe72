// An image element of the user interface: panels, buttons and icons are built
// from these. Made by the engine facade's createGUIImage; ends with remove().
#pragma once

#include "engine/gui/I_GUIBase.h"
#include "engine/gui/Rect2D.h"

class I_Texture;

class I_GUIImage : public I_GUIBase {
public:
    virtual void setImage(I_Texture* texture) = 0;
    virtual void setScaleImage(bool scale) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setRect(Rect2D rect) = 0;
    virtual Rect2D getRect() = 0;
    virtual bool isVisible() = 0;
    virtual Rect2D getParentRect() = 0;
    virtual void move(int dx, int dy) = 0;
    virtual void remove() = 0;
    virtual Rect2D getAbsoluteRect() = 0;
    virtual void removeChildren() = 0;
    virtual void bringToFront() = 0;
    virtual ~I_GUIImage() = default;

protected:
    using I_GUIBase::I_GUIBase;
};
