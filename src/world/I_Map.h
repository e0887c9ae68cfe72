// The map of chunks the client holds: a fixed grid of 1000 x 1000 chunk
// columns. It asks the game server for the chunks of a request window
// (nearest first), stores the records the network client delivers, and answers
// cube and chunk lookups for the rest of the world. The map layer creates it
// and publishes it as "Map"; everything runs on the main thread except
// acquireChunk and getCube, which the render thread calls too.
#pragma once

#include "world/MapInfo.h"
#include "base/Pos.h"

class I_Chunk;
struct oCube;

class I_Map {
public:
    // One chunk record (format 7 or 6) from the network client; the bytes are
    // copied and parsed on the next timer tick.
    virtual void on_rec_chunk(void* data, int len) = 0;
    // The server has no chunk at that position.
    virtual void markNoChunk(int cx, int cy, int cz) = 0;
    // Drops every chunk of the grid (and the no-chunk marks).
    virtual void clearChunks() = 0;
    // Starts a request pass for the window unless one is waiting for answers.
    virtual bool request_move(MapInfo* window) = 0;
    // Starts a request pass regardless.
    virtual bool request_force(MapInfo* window) = 0;
    // The cube at a world cube position, for reading; never null. Where no
    // chunk is loaded it is one shared constant record (present, type 0).
    // Writers go through the chunk (getChunkAt), under its lock.
    virtual const oCube* getCube(int x, int y, int z) = 0;
    virtual I_Chunk* getChunkAt(pos_t<int> cube) = 0;
    virtual I_Chunk* getChunk(int cx, int cy, int cz) = 0;
    virtual I_Chunk* getChunkByPos(pos_t<short> chunk) = 0;
    // Like getChunk, with a reference taken for the caller, who releases it
    // (ChunkRef::adopt); any thread. The chunk outlives the map letting go of
    // it for as long as the caller holds that reference.
    virtual I_Chunk* acquireChunk(int cx, int cy, int cz) = 0;
    virtual void getRequestArea(MapInfo* out) = 0;
    // Empties the cell without releasing anything: the caller owns the reference.
    virtual void resetChunk(pos_t<short> chunk) = 0;
    virtual bool isChunkMissing(int cx, int cy, int cz) = 0;
    virtual ~I_Map() = default;
};
