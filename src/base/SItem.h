// The definition of one cube kind or item, as the local player reads it from
// "terrain.jml" and hands it to the inventory, the weapons, the held-item
// model and the dropped items. Texts are NUL-terminated and always fit their
// fields (the loader cuts longer ones).
#pragma once

#include <cstdint>

struct SItem {
    static constexpr int NameChars = 64;  // including the terminating zero
    static constexpr int PathChars = 256; // including the terminating zero

    std::int32_t type = 0;     // 1 a placeable cube, 5 a digging tool, 6 a weapon
    std::int32_t id = 0;       // item and cube type id
    std::int32_t hardness = 0; // dig hardness
    wchar_t name[NameChars] = {};
    wchar_t iconPath[PathChars] = {};  // the icon in the game's own style
    wchar_t iconPath2[PathChars] = {}; // the icon the inventory's panels show
};
