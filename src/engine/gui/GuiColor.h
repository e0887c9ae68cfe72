// Colours cross the wrapper interfaces as four ints a, r, g, b; the engine
// wants one 32-bit ARGB value, each component taken modulo 256.
#pragma once

#include <irrlicht.h>

inline irr::video::SColor packColor(int a, int r, int g, int b)
{
    const auto low = [](int v) { return static_cast<irr::u32>(v) & 0xFFu; };
    return irr::video::SColor((low(a) << 24) | (low(r) << 16) | (low(g) << 8) | low(b));
}
