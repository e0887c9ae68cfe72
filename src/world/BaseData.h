/*
 * Declares the chunk factory, which keeps no state of its own.
 */
#pragma once

#include "world/I_BaseData.h"

class BaseData : public I_BaseData {
public:
    int init() override;
    int createChunk(I_Chunk** out) override;
    int destroyChunk(I_Chunk* chunk) override;
    int chunkCount() override;
};
