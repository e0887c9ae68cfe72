// What the map updater hands the chunk feed (ChunkFeed.h): the loaded chunks
// to build, nearest first, and the end of a load once the last of its chunks
// has been handed over. Main thread.
#pragma once

#include "base/Pos.h"

class I_ChunkFeed {
public:
    virtual void push(pos_t<short> chunk) = 0;
    virtual void endLoad() = 0;

protected:
    ~I_ChunkFeed() = default;
};
