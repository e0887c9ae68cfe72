// Ordering of positions by x, then y, then z, for ordered sets and maps.
#pragma once

#include "base/Pos.h"

template <class T>
struct PosLess {
    bool operator()(const pos_t<T>& a, const pos_t<T>& b) const
    {
        if (a.x != b.x)
            return a.x < b.x;
        if (a.y != b.y)
            return a.y < b.y;
        return a.z < b.z;
    }
};

using ChunkPosLess = PosLess<short>;
