// The request window of the map: a rectangle of chunk columns, in chunks.
#pragma once

#include <cstdint>

struct MapInfo {
    std::int32_t x = 0;     // first chunk x of the window
    std::int32_t z = 0;     // first chunk z of the window
    std::int32_t width = 0; // chunk columns along x
    std::int32_t depth = 0; // chunk rows along z
};
