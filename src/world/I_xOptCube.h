// The cube writer behind the cube operations: changes cube records in chunk
// memory (under the chunk's lock), keeps each column's sky flag, hands light
// to a removed cube, keeps the extra records of exposed cubes, and reports
// every chunk whose contents changed, border neighbours included. Each part of
// "OptCube" drives its own private instance. Main thread only.
#pragma once

#include "net/NetRecords.h"
#include "base/Pos.h"

#include <functional>

class I_Chunk;
struct oCube;

class I_xOptCube {
public:
    // Set by the owner before init.
    std::function<void()> hook; // runs after every report of changed chunks
    std::function<void(pos_t<short>)> onChunkChanged;
    std::function<I_Chunk*(pos_t<int>)> getChunkAt;
    std::function<const oCube*(int x, int y, int z)> getCube;

    // Copies onChunkChanged and hook into both edit sets.
    virtual void init() = 0;
    virtual bool removeCube(pos_t<int> cube) = 0;
    virtual bool putCube(ins_cube record) = 0;
    virtual bool removeCubes(pos_t<int>* list, int count) = 0;
    virtual bool putCubes(ins_cube* list, int count) = 0;
    virtual ~I_xOptCube() = default;
};
