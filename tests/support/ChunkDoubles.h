// Stand-ins for the chunk road's seams, made of lambdas: a chunk sink for the
// network client's tests, and a chunk source with its build report for the
// renderer's tests over a made-up world. An empty lambda answers null, true or
// nothing.
#pragma once

#include "base/I_Chunk.h"
#include "engine/render/I_ChunkSource.h"
#include "net/I_ChunkSink.h"

#include <functional>

namespace testsupport {

struct ChunkSinkFns : I_ChunkSink {
    std::function<void(const char* data, int length)> record;
    std::function<void(int cx, int cy, int cz)> noChunk;

    void onChunkRecord(const char* data, int length) override
    {
        if (record)
            record(data, length);
    }
    void onNoChunk(int cx, int cy, int cz) override
    {
        if (noChunk)
            noChunk(cx, cy, cz);
    }
};

struct ChunkSourceFns : I_ChunkSource, I_ChunkBuildReport {
    std::function<const oCube*(int x, int y, int z)> cube;
    std::function<I_Chunk*(pos_t<int> cube)> chunkAt;
    std::function<I_Chunk*(pos_t<short> chunk)> chunk;
    std::function<I_Chunk*(pos_t<short> chunk)> acquire; // empty: chunk, with a reference added
    std::function<bool(pos_t<short> chunk)> wanted;
    std::function<void(pos_t<short> chunk)> rendered;

    const oCube* getCube(int x, int y, int z) override { return cube ? cube(x, y, z) : nullptr; }
    I_Chunk* getChunkAt(pos_t<int> c) override { return chunkAt ? chunkAt(c) : nullptr; }
    I_Chunk* getChunk(int cx, int cy, int cz) override
    {
        return chunk ? chunk({short(cx), short(cy), short(cz)}) : nullptr;
    }
    I_Chunk* acquireChunk(int cx, int cy, int cz) override
    {
        if (acquire)
            return acquire({short(cx), short(cy), short(cz)});
        I_Chunk* c = getChunk(cx, cy, cz);
        if (c)
            c->addRef();
        return c;
    }
    bool isChunkWanted(pos_t<short> p) override { return !wanted || wanted(p); }
    void onChunkRendered(pos_t<short> p) override
    {
        if (rendered)
            rendered(p);
    }
};

} // namespace testsupport
