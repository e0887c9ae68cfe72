// The map of chunks the client holds: a fixed grid of 1000 x 1000 chunk
// columns. It asks the game server for the chunks of a request window
// (nearest first), takes the records and no-chunk answers the network client
// hands it (its chunk sink: a record is parsed as it comes and stored on the
// next timer tick), and answers cube and chunk lookups for the rest of the
// world, the renderer's among them (its chunk source). The map layer creates
// it and publishes it as "Map"; everything runs on the main thread except
// acquireChunk and getCube, which the render thread calls too.
#pragma once

#include "engine/render/I_ChunkSource.h"
#include "net/I_ChunkSink.h"
#include "world/MapInfo.h"
#include "base/Pos.h"

#include <cstdint>
#include <vector>

class I_Chunk;
struct oCube;

class I_Map : public I_ChunkSink, public I_ChunkSource {
public:
    // Drops every chunk of the grid (and the no-chunk marks).
    virtual void clearChunks() = 0;
    // Makes the window the current one and starts a request pass for it,
    // unless a pass waits for answers and every cell of the window is already
    // loaded or asked for (then false). Pending cells outside the window are
    // not waited for any more. Cells whose requests are on their way are not
    // asked for again.
    virtual bool request_move(MapInfo* window) = 0;
    // Starts a request pass regardless, asking again for every pending cell.
    virtual bool request_force(MapInfo* window) = 0;
    // The window of a place the server put the player at: as request_move,
    // and on a link the player was logged in on again, the first such place
    // asks for every cell still waited for (the server may ignore requests
    // until it has placed the player).
    virtual bool request_placed(MapInfo* window) { return request_move(window); }
    // getCube, getChunkAt, getChunk and acquireChunk (I_ChunkSource): where
    // no chunk is loaded getCube answers one shared constant record (present,
    // type 0); writers go through the chunk (getChunkAt), under its lock. A
    // chunk taken with acquireChunk outlives the map letting go of it for as
    // long as the caller holds that reference.
    virtual I_Chunk* getChunkByPos(pos_t<short> chunk) = 0;
    virtual void getRequestArea(MapInfo* out) = 0;
    // Empties the cell without releasing anything: the caller owns the reference.
    virtual void resetChunk(pos_t<short> chunk) = 0;
    virtual bool isChunkMissing(int cx, int cy, int cz) = 0;
    // The server answered that it has no chunk at the cell (past the
    // world's edge): nothing will ever be there to load or draw.
    virtual bool hasNoChunk(int cx, int cz) = 0;
    // Every cell that holds a chunk, wherever it lies (main thread).
    virtual void loadedCells(std::vector<pos_t<short>>& out) = 0;
    // Answers (a chunk or "no chunk") taken so far for cells the request
    // window waits for: a count that moves while the awaited ground arrives.
    virtual std::uint64_t answersTaken() const { return 0; }
    // Whether any cell of the request window still waits for its answer.
    virtual bool awaitsAnswers() const { return false; }
    virtual ~I_Map() = default;
};
