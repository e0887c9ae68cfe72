// A point of the panel layout, in pixels.
#pragma once

#include <cstdint>

struct Pos2d {
    std::int32_t x = 0;
    std::int32_t y = 0;
};
