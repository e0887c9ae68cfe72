// Light computation: the sky and lamp levels of every cube of a batch of
// chunks, spread across the borders of loaded neighbours. The renderer keeps
// one instance (render thread, and the main thread while the world loads);
// the map keeps another for chunks it receives while the world loads.
#pragma once

#include "base/ChunkRef.h"
#include "base/Pos.h"

#include <atomic>
#include <functional>

class I_Chunk;
class I_LuaApi;
struct oCube;

class I_BrightCalc {
public:
    using CubeFn = std::function<const oCube*(int x, int y, int z)>; // world cube coordinates
    // The chunk at a chunk position with a reference of the caller's, or null.
    using ChunkFn = std::function<ChunkRef(pos_t<short>)>;

    virtual void init() = 0;
    // Locks the chunk (and its loaded neighbours), computes its light, unlocks.
    // The caller holds the chunk; the neighbours are held while they are read.
    virtual void calcBright(I_Chunk* chunk) = 0;
    // Queues a chunk for the next calcPending (once; null is ignored), with a
    // reference held until then.
    virtual void addChunk(I_Chunk* chunk) = 0;
    // Computes every queued chunk as one batch and empties the queue.
    virtual void calcPending() = 0;
    virtual ~I_BrightCalc() = default;

    // Set-up, before the first computation.
    // A flag owned by the caller; when raised, a computation stops at the next cube.
    virtual void setCancelFlag(const std::atomic<bool>* flag) = 0;
    // The world's cube lookup; where nothing is loaded it answers a default record or null.
    virtual void setCubeFn(CubeFn fn) = 0;
    // The world's chunk lookup; neighbours found through it are held, locked and lit across borders.
    virtual void setChunkFn(ChunkFn fn) = 0;
    // Where transparency and light levels of cube types come from (default: the "LuaApi" service).
    virtual void setScriptApi(I_LuaApi* api) = 0;
};
