// The renderer's two seams to the world, both given to it by the map layer
// when it starts: where it reads chunks and cubes (the map), and what it asks
// and reports about the chunks it builds (the world's chunk feed).
#pragma once

#include "base/Pos.h"

class I_Chunk;
struct oCube;

class I_ChunkSource {
public:
    // The cube at a world cube position, for reading; never null. Any thread.
    virtual const oCube* getCube(int x, int y, int z) = 0;
    // The chunk holding a world cube, or null. Main thread.
    virtual I_Chunk* getChunkAt(pos_t<int> cube) = 0;
    // The chunk at chunk coordinates, or null. Main thread.
    virtual I_Chunk* getChunk(int cx, int cy, int cz) = 0;
    // The same with a reference taken for the caller, who releases it
    // (ChunkRef::adopt). Any thread: the render thread reads chunks only so.
    virtual I_Chunk* acquireChunk(int cx, int cy, int cz) = 0;

protected:
    ~I_ChunkSource() = default;
};

class I_ChunkBuildReport {
public:
    // Whether the chunk is still worth building (inside the kept square).
    // Any thread.
    virtual bool isChunkWanted(pos_t<short> chunk) = 0;
    // The chunk's new nodes are attached to the scene. Main thread.
    virtual void onChunkRendered(pos_t<short> chunk) = 0;

protected:
    ~I_ChunkBuildReport() = default;
};
