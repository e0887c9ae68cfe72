// What every panel widget shares: the engine facade and timers from the
// registry, picture loading and the hit test.
#pragma once

#include "engine/gui/Rect2D.h"

#include <string>

class I_gEngine;
class I_GUIBase;
class I_GUIImage;
class I_TimerFactory;

namespace widgets {

// The published "gEngine" and "TimerFactory"; null before they exist.
I_gEngine* engine();
I_TimerFactory* timers();

// The engine block's media folder of language-dependent pictures ("" without a block).
std::wstring uiMediaPath();

// A new image element under `parent` (the screen root for null) showing the
// picture at `path`. A missing picture is no error: the element stays empty.
// Null only without an engine.
I_GUIImage* makeImage(const std::wstring& path, I_GUIBase* parent);

// The rectangle of an optional parent; (0, 0, 0, 0) for none.
Rect2D parentRect(I_GUIImage* parent);

// The widgets' hit test: the screen point moved into the parent's frame (one
// level: the parent's own rectangle stands for its place on the screen) lies
// strictly inside `rect`; a touch on the border is outside.
bool inside(const Rect2D& parent, const Rect2D& rect, float x, float y);

} // namespace widgets
