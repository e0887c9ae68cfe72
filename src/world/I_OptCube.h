// The cube operations: write local and server-confirmed cube edits into chunk
// memory and report the chunks to rebuild. The world module creates and
// publishes "OptCube"; the map layer calls init once with the context; the
// edit queue calls the rest. Main thread only.
#pragma once

#include "net/NetRecords.h"
#include "base/Pos.h"

#include <functional>

class I_Chunk;
struct oCube;

struct OptCubeContext {
    std::function<void(pos_t<short>)> onChunkChanged;         // a chunk's cubes changed
    std::function<const oCube*(int x, int y, int z)> getCube; // the map's cube lookup (read only)
    std::function<I_Chunk*(pos_t<int>)> getChunkAt;           // the map's chunk at a cube position
    bool flag = false;                                        // carried along, read by nobody
};

class I_OptCube {
public:
    virtual bool init(OptCubeContext* context) = 0;
    virtual bool delCube(pos_t<int> cube) = 0;
    // kind 1: the cube; kind 2: the cube and its six neighbours; else nothing.
    virtual void delCubeArea(pos_t<int> cube, int kind) = 0;
    virtual bool delCubeList(pos_t<int>* list, int count) = 0;
    // Places a cube of the current type; the resolved record is written back.
    virtual bool insertCube(int x, int y, int z, ins_cube* record) = 0;
    virtual bool insertCubeAtWorld(pos_t<int> units) = 0;
    virtual bool insertCubeList(ins_cube* list, int count) = 0;
    virtual void setCurCubeType(int type) = 0;
    virtual int getCurCubeType() = 0;
    virtual ~I_OptCube() = default;
};
