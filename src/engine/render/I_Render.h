// The renderer: turns chunks of cubes into scene nodes. The map side stages
// chunk builds by urgency; a render thread lights and meshes them and the
// main thread attaches the finished nodes (one main-thread task per chunk).
// While the world loads (EngineBlock::threadedRender is 0) builds run at once
// on the caller's thread. Created and wired by the map layer, which fills the
// members below before init: it reads chunks from its chunk source and tells
// its build report about them (I_ChunkSource.h).
#pragma once

#include "engine/render/I_ChunkSource.h"
#include "base/Pos.h"

#include <vector3d.h>

#include <cstdint>
#include <functional>

class I_Chunk;
struct oCube;

class I_Render {
public:
    std::uint8_t checkError = 0;
    std::uint8_t skipRender = 1;                                // while set, updateCube and refreshCube do nothing
    std::int32_t viewRange = 0;                                 // in chunks
    I_ChunkSource* chunks = nullptr;       // where chunks and cubes are read
    I_ChunkBuildReport* report = nullptr;  // may stay null: nothing is told, no chunk gets collision data
    std::function<void()> onPaused; // main thread, at least once after each pause

    virtual void init() = 0;
    virtual void renderChunk(pos_t<short> chunk, bool unused) = 0;
    // xy: x in the low 32 bits, y in the high 32 bits (engine units).
    virtual void updateCube(std::uint64_t xy, std::int32_t z, pos_t<short> chunk) = 0;
    virtual void refreshCube(std::uint64_t xy, std::int32_t z, pos_t<short> chunk, std::int32_t unused) = 0;
    virtual void removeSelectors(I_Chunk* chunk) = 0;
    virtual void addSelectors(I_Chunk* chunk) = 0;
    virtual bool isBusy() = 0;
    virtual void setChunkState(pos_t<short> chunk, std::int32_t priority) = 0;
    virtual void clearChunkState() = 0;
    virtual std::int32_t getCubeCollision(std::int32_t type) = 0;
    virtual void removeChunk(pos_t<short> chunk) = 0;
    virtual void justBright(pos_t<short> chunk) = 0;
    virtual bool postTask(std::function<void()> task) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void setLight(std::int32_t level, bool tinted, std::int32_t r, std::int32_t g, std::int32_t b) = 0;
    virtual std::int32_t getLight() = 0;
    virtual bool getCubeBox(std::int32_t type, std::int32_t part, irr::core::vector3df& corner,
                            irr::core::vector3df& size) = 0;
    virtual ~I_Render() = default;
};
