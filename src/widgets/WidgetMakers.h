// Building a dialog from its 1280 x 720 design: rectangles scaled to the
// screen, and the pictures and buttons the dialogs place at them, each made
// the one way every dialog wants it (picture scaled to its rectangle, buttons
// shown unpressed).
#pragma once

#include "engine/gui/Rect2D.h"

#include <memory>
#include <string>

class I_GUIImage;
class LightButton;
class UIButton;

namespace widgets {

// Each coordinate times its axis' factor, truncated.
Rect2D scaled(const Rect2D& design, float scaleX, float scaleY);

// A picture under `parent` (the screen root for null) scaled into `rect`,
// shown or hidden. Null only without an engine.
I_GUIImage* makePicture(const std::wstring& path, I_GUIImage* parent, const Rect2D& rect, bool shown);

// A button of a normal and a pressed picture scaled into `rect`, unpressed.
std::unique_ptr<UIButton> makeButton(const std::wstring& normal, const std::wstring& pressed, I_GUIImage* parent,
                                     const Rect2D& rect, bool shown);

// A button of a lit group with its id, dark and shown.
std::unique_ptr<LightButton> makeLightButton(const std::wstring& normal, const std::wstring& pressed,
                                             const std::wstring& light, I_GUIImage* parent, const Rect2D& rect,
                                             int id);

} // namespace widgets
