/*
 * Makes chunks, stamps them with their creation time and hands the first reference to the caller;
 * the live count is kept by Chunk itself.
 */
#include "world/BaseData.h"

#include "core/plug/Plug.h"
#include "world/Chunk.h"

#include <sys/time.h>

int BaseData::init() { return 1; }

int BaseData::createChunk(I_Chunk** out)
{
    auto* c = new Chunk();
    timeval tv{};
    ::gettimeofday(&tv, nullptr);
    // Wall-clock milliseconds, kept in 32 bits as the chunk records them.
    const std::uint64_t ms = std::uint64_t(tv.tv_sec) * 1000u + std::uint64_t(tv.tv_usec) / 1000u;
    // 32 bits of milliseconds wrap about every 49.7 days, and the signed value can be negative.
    c->creationMs = std::int32_t(std::uint32_t(ms));
    if (out)
        *out = c;
    else
        c->release();
    return 1;
}

int BaseData::destroyChunk(I_Chunk* chunk)
{
    // Skips the reference count, so nobody else may still hold the chunk.
    delete chunk;
    return 1;
}

int BaseData::chunkCount() { return Chunk::liveCount(); }

PLUG_REGISTER_MODULE(BaseData, I_BaseData)
