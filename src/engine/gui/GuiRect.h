// Conversions between the wrappers' Rect2D and the engine's rectangles.
#pragma once

#include "engine/gui/Rect2D.h"

#include <irrlicht.h>

inline irr::core::rect<irr::s32> toEngineRect(const Rect2D& r)
{
    return irr::core::rect<irr::s32>(r.x1, r.y1, r.x2, r.y2);
}

inline Rect2D fromEngineRect(const irr::core::rect<irr::s32>& r)
{
    return Rect2D{r.UpperLeftCorner.X, r.UpperLeftCorner.Y, r.LowerRightCorner.X, r.LowerRightCorner.Y};
}
