// Keeps the world around the camera in step with it: moves the map's request
// window when the camera has moved far enough, hands loaded chunks to the
// chunk feed nearest first (and ends a load with a call to it), attaches
// collision data near the camera, unloads chunks out of range, those handed
// over and never shown too (the grid's reference on those the renderer had
// goes only later; the render thread holds references of its own on what it
// reads)
// and narrows the kept square after
// a low-memory warning. Not a module: the map layer makes the one instance,
// wires it and publishes it as "MapUpdate". Main thread only.
#pragma once

#include "world/MapInfo.h"
#include "base/Pos.h"
#include "base/PosOrder.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace irr {
namespace scene {
class ISceneNode;
}
} // namespace irr

class I_Chunk;
class I_ChunkFeed;
class I_Map;
class I_Render;
class I_Timer;

class MapUpdate {
public:
    struct Context {
        std::function<bool(MapInfo*)> on_new_request; // the map's request_move
        // The window of a place the server put the player at (init): the
        // map's request_placed; on_new_request when not set.
        std::function<bool(MapInfo*)> on_placed;
    } m_context;

    // What the map layer wires in.
    I_Map* map = nullptr;
    I_ChunkFeed* feed = nullptr;               // takes the chunks to build and the end of a load
    I_Render* render = nullptr;                // may stay null (no renderer)
    std::function<void(I_Chunk*)> forgetChunk; // the edit queue's forgetChunk

    // Edges to the engine and the platform; the defaults use the engine
    // facade's camera and wrappers and the platform's memory query.
    std::function<bool(float& x, float& y, float& z)> cameraPosition;
    std::function<void(irr::scene::ISceneNode*)> hideNode; // takes a chunk's mesh node out of the scene
    std::function<std::optional<double>()> residentMemoryMB;

    MapUpdate();
    ~MapUpdate();
    MapUpdate(const MapUpdate&) = delete;
    MapUpdate& operator=(const MapUpdate&) = delete;

    void init(int range, pos_t<int> position);
    void frameTick();
    void map_update();
    void map_update2();
    void refresh();
    void renderPass();
    void markShown(pos_t<short> p);
    bool isChunkShown(pos_t<short> p) const;
    bool showChunk(pos_t<short> p);
    pos_t<short> cameraChunk();
    // Also called by the renderer on its own thread; there it answers from the
    // camera chunk and radius the main thread saw last.
    bool isInKeepRange(int cx, int cy, int cz);
    bool checkMemory();
    void clear();
    // The collision data of the shown chunks near the camera; only once the
    // camera has moved on by a cube, unless `now`.
    void updateSelectors(bool now = false);
    // The camera was put at (x, z) (world units): the render thread's builds
    // judge what is kept by the new place at once, not by the last place
    // until the next tick notes the camera (a chunk of the new place built
    // meanwhile would be left out of its mesh).
    void cameraPlaced(int x, int z);

    bool initialLoad = true;
    std::int32_t initialChunkCount = 0;
    bool stopped = false;

    // Read by tests and the benchmarks.
    int keep() const { return keepSpan_ - memoryCut_; }
    int radius() const { return keep() / 2; }
    int memoryCut() const { return memoryCut_; }
    const MapInfo& window() const { return window_; }
    std::size_t releaseQueueSize() const { return releaseQueue_.size(); }
    std::size_t unloadCandidateCount() const { return unloadCandidates_.size(); }
    std::size_t shownCount() const { return shown_.size(); }
    // When the last frame tick that got past its 200 ms spacing ran (the steady clock's ms).
    std::int64_t lastTickMs() const { return lastTickMs_; }

    static constexpr int MemoryLimitMB = 170;
    // Chunks whose grace is over given up by one frame tick at most.
    static constexpr int MaxReleasesPerTick = 16;
    std::size_t handedCount() const { return handedCells_.size(); }

private:
    struct Released {
        std::int64_t queuedMs;
        I_Chunk* chunk;
    };

    bool camera(float& x, float& y, float& z);
    void cameraCell(float x, float z, int& ccx, int& ccz) const;
    void unloadChunk(I_Chunk* chunk, pos_t<short> p);
    void unloadShown(pos_t<short> p);
    void dropLateNodes(I_Chunk* chunk);
    void releaseNodes(I_Chunk* chunk);
    bool handed(int cx, int cz) const;
    void setHanded(int cx, int cz, bool on, std::int64_t ms);
    void log(const wchar_t* text);
    void noteCamera(int ccx, int ccz);

    int selectorCamera_[3] = {0, 0, 0};
    std::int64_t lastTickMs_ = 0;
    bool movedX_ = false, movedZ_ = false;
    MapInfo window_;
    float windowCamera_[3] = {0, 0, 0};
    int keepSpan_ = 0;
    int memoryCut_ = 0;
    std::set<pos_t<short>, ChunkPosLess> shown_;
    std::map<std::int64_t, pos_t<short>> unloadCandidates_;
    // Per grid cell: handed to the renderer (non-zero) and when. Flat tables,
    // so the per-cell state needs no lookup structure.
    std::vector<std::uint8_t> handed_;
    std::vector<std::int64_t> handedMs_;
    std::set<pos_t<short>, ChunkPosLess> handedCells_; // the cells of handed_ that are set
    std::map<I_Chunk*, Released> releaseQueue_;
    std::shared_ptr<I_Timer> selectorTimer_;
    bool selectorStarted_ = false;
    std::vector<pos_t<short>> loadedScratch_; // the map's loaded cells, for renderPass
    // Posted tasks and timer callbacks hold this weakly.
    std::shared_ptr<MapUpdate*> self_;
    bool alive_ = false;
    std::thread::id mainThread_ = std::this_thread::get_id();
    std::atomic<int> seenCcx_{0}, seenCcz_{0}, seenRadius_{-1};
};
