// The world's extent, for coordinates that arrive from outside (the game
// server, files): a 1000 x 1000 grid of chunks of 16 x 160 x 16 cubes, one
// cube 100 engine units. Handlers test a position here before any
// arithmetic on it, so a hostile value never reaches a multiplication or a
// float-to-int conversion.
#pragma once

#include "base/Pos.h"

namespace worldbounds {

constexpr int ChunksPerSide = 1000;
constexpr int ChunkSide = 16;
constexpr int Height = 160; // cubes
constexpr int UnitsPerCube = 100;
constexpr int CubesPerSide = ChunksPerSide * ChunkSide;   // 16,000
constexpr int UnitsPerSide = CubesPerSide * UnitsPerCube; // 1,600,000
constexpr int UnitsHigh = Height * UnitsPerCube;          // 16,000
// Above the top cube a body may still fly or fall: engine-unit heights are
// accepted up to another world's height of open sky.
constexpr int SkyUnits = 2 * UnitsHigh;

// A cube of the world: 0 <= x, z < 16,000 and 0 <= y < 160.
inline bool cubeInWorld(int x, int y, int z)
{
    return x >= 0 && z >= 0 && y >= 0 && x < CubesPerSide && z < CubesPerSide && y < Height;
}
inline bool cubeInWorld(pos_t<int> c) { return cubeInWorld(c.x, c.y, c.z); }

// A point in engine units over the world: x and z on the grid, y from the
// floor to the open sky above it.
inline bool unitsInWorld(double x, double y, double z)
{
    // NaN fails every comparison, so it is outside too.
    return x >= 0 && z >= 0 && y >= 0 && x <= UnitsPerSide && z <= UnitsPerSide && y <= SkyUnits;
}
inline bool unitsInWorld(pos_t<int> p) { return unitsInWorld(double(p.x), double(p.y), double(p.z)); }

} // namespace worldbounds
