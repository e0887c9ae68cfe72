// A 3-D position: cube or engine-unit coordinates as pos_t<int>, chunk
// coordinates as pos_t<short>. One cube is 100 engine units. The template
// itself lives with the wire records (the same bytes travel to the server);
// the world adds comparison and the 64-bit packing here.
#pragma once

#include "net/NetRecords.h"

#include <cstdint>

template <class T>
bool operator==(const pos_t<T>& a, const pos_t<T>& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

template <class T>
bool operator!=(const pos_t<T>& a, const pos_t<T>& b)
{
    return !(a == b);
}

// Chunk positions that travel as one 64-bit value: x in bits 0-15, y in 16-31, z in 32-47.
inline std::uint64_t packChunkPos(pos_t<short> p)
{
    return std::uint64_t(std::uint16_t(p.x)) | (std::uint64_t(std::uint16_t(p.y)) << 16)
         | (std::uint64_t(std::uint16_t(p.z)) << 32);
}

inline pos_t<short> unpackChunkPos(std::uint64_t v)
{
    return {short(std::uint16_t(v)), short(std::uint16_t(v >> 16)), short(std::uint16_t(v >> 32))};
}
