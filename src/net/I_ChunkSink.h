// Where the network client puts what the game server says about chunks: every
// chunk record once inflated, and every "no chunk there" answer. The map layer
// gives the client its map as the sink when it starts; without one both are
// dropped. Main thread.
#pragma once

#include "base/Pos.h"

class I_ChunkSink {
public:
    // One chunk record (format 7 or 6) as inflated. The bytes are the
    // client's buffer and valid only during the call.
    virtual void onChunkRecord(const char* data, int length) = 0;
    // The server has no chunk at that position (chunk coordinates as sent).
    virtual void onNoChunk(int cx, int cy, int cz) = 0;
    // Whether the chunk is still waited for: a request for it that went
    // unanswered too long is made again only then.
    virtual bool awaitsChunk(pos_t<short> chunk) const
    {
        (void)chunk;
        return false;
    }

protected:
    ~I_ChunkSink() = default;
};
