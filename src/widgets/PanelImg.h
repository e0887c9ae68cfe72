// The base of the panel widgets: one image element that reports touches.
// Panels create a widget empty, load it once, place it with rectangles they
// have already scaled from the 1280 x 720 design, show or hide it, pass it
// every touch while they are open, and remove it when they close for good.
// A widget holds engine wrappers, never owns the engine: removing the parent
// element first leaves the widget pointing at freed elements.
#pragma once

#include "engine/gui/Rect2D.h"

#include <functional>
#include <string>

class I_GUIImage;

class PanelImg {
public:
    PanelImg() = default;
    virtual ~PanelImg() = default;
    PanelImg(const PanelImg&) = delete;
    PanelImg& operator=(const PanelImg&) = delete;

    // Called with the touch's down flag when the widget uses a touch.
    std::function<void(bool down)> click;

    // The picture at `path` (full path; a missing file leaves the element
    // empty) in a new element under `parent` (null: the screen root).
    virtual void loadFile(const std::wstring& path, I_GUIImage* parent);
    // Relative to the parent.
    virtual void setRect(Rect2D rect);
    // down: true for the press and every move, false for the lift; x, y in
    // screen pixels. True when the widget used the touch.
    virtual bool eventTouch(bool down, float x, float y);
    virtual void setVisible(bool visible);
    virtual bool isVisible();
    // The plain image always scales its picture to its rectangle.
    virtual void setScaleImage(bool scale);
    virtual void remove();
    // So that owners can hang child elements under the widget.
    virtual I_GUIImage* getImage();

protected:
    // The element takes input (shown and enabled, as is every element above
    // it) and its rectangle holds the screen point (see widgets::inside).
    bool hit(float x, float y);
    void callClick(bool down);

    I_GUIImage* element_ = nullptr;
    I_GUIImage* parent_ = nullptr;
};

// A button that is only an image; the text button below builds on it.
class TxtButton : public PanelImg {};
