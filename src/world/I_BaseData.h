// The chunk factory: the map makes every chunk through its private instance
// when chunk data arrives, and reads the count of live chunks from it.
#pragma once

class I_Chunk;

class I_BaseData {
public:
    virtual int init() = 0;
    // A new chunk (reference count 1, all air) stamped with the wall clock; returns 1.
    virtual int createChunk(I_Chunk** out) = 0;
    // Deletes the chunk at once, whatever its count; the live count is not changed.
    virtual int destroyChunk(I_Chunk* chunk) = 0;
    virtual int chunkCount() = 0;
    virtual ~I_BaseData() = default;
};
