// A 3-D position: cube or engine-unit coordinates as pos_t<int>, chunk
// coordinates as pos_t<short>. One cube is 100 engine units.
#pragma once

#include <cstdint>

template <class T>
struct pos_t {
    T x = 0;
    T y = 0;
    T z = 0;
    bool operator==(const pos_t& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const pos_t& o) const { return !(*this == o); }
};

// Chunk positions that travel as one 64-bit value: x in bits 0-15, y in 16-31, z in 32-47.
inline std::uint64_t packChunkPos(pos_t<short> p)
{
    return std::uint64_t(std::uint16_t(p.x)) | (std::uint64_t(std::uint16_t(p.y)) << 16) |
           (std::uint64_t(std::uint16_t(p.z)) << 32);
}

inline pos_t<short> unpackChunkPos(std::uint64_t v)
{
    return {short(std::uint16_t(v)), short(std::uint16_t(v >> 16)), short(std::uint16_t(v >> 32))};
}
