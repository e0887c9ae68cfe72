// A screen rectangle of the GUI wrappers: upper-left (x1, y1), lower-right
// (x2, y2), in pixels, relative to the parent element unless said otherwise.
#pragma once

#include <cstdint>

struct Rect2D {
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
};
