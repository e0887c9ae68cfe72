// The extra record of one special cube, held in memory beside the chunk's
// cubes and looked up by its extra key.
#pragma once

#include "base/Pos.h"

#include <cstdint>

#pragma pack(push, 1)
struct ChunkExtra {
    std::int32_t x = 0; // engine units (cube x * 100)
    std::int32_t y = 0;
    std::int32_t z = 0;
    std::int16_t state = 0; // the cube's type id when the record was made
    std::uint8_t stateHigh[2] = {0, 0};
    std::uint8_t rest[58] = {0};
};
#pragma pack(pop)

static_assert(sizeof(ChunkExtra) == 74, "an extra record is 74 bytes");

// x * 2^32 + y * 2^16 + z from engine-unit coordinates; y * 2^16 wraps as a
// signed 32-bit value and z is sign-extended, as the records were always keyed.
inline std::int64_t extraKey(std::int32_t x, std::int32_t y, std::int32_t z)
{
    std::uint64_t hi = std::uint64_t(std::uint32_t(x)) << 32;
    std::int32_t mid = std::int32_t(std::uint32_t(y) << 16);
    return std::int64_t(hi + std::uint64_t(std::int64_t(mid)) + std::uint64_t(std::int64_t(z)));
}
