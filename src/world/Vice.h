// The edit queue behind the map layer's cube edits: checks the height limits,
// plays the dig and place sounds, sends each edit to the game server and
// applies it to the local map at once; collects the chunks an edit changed and
// hands them to the renderer at once or after a delay that grows with their
// distance from the camera; applies the server's echoes, holding back those
// that cannot be applied yet for a 5-second pass (and at the end of a load,
// which ChunkFeed runs). The map layer makes the one instance and wires it.
// Main thread only.
#pragma once

#include "net/NetRecords.h"
#include "base/Pos.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

struct EngineBlock;
class I_Chunk;
class I_Map;
class I_NetClient;
class I_OptCube;
class I_Render;
class I_Sound;
class I_Timer;
class I_TimerFactory;
class MapUpdate;

// A server echo waiting until its chunk is loaded.
struct DelayedCubeOp {
    std::uint8_t kind = 0; // 0 removal, 1 placement
    std::int32_t x = 0, y = 0, z = 0;
    std::int32_t type = 0, direction = 0, data = 0;
};

// Delayed chunk rebuilds: several changes to one chunk within the delay cost one build.
class ChunkRenderTick {
public:
    struct Entry {
        pos_t<short> pos;
        std::uint64_t scheduledMs = 0;
        std::uint64_t delayMs = 0;
        std::int32_t priority = 0;
    };

    std::function<bool(pos_t<short>)> isLoaded;
    std::function<bool(pos_t<short>)> isInKeepRange;
    std::function<pos_t<short>()> cameraChunk;
    std::function<std::uint64_t()> nowMs;
    I_Render* render = nullptr;

    void schedule(pos_t<short> p, int priority);
    void cancel(pos_t<short> p);
    void tick();
    const std::map<std::int64_t, Entry>& entries() const { return entries_; }
    void clear() { entries_.clear(); }

    static std::int64_t key(pos_t<short> p)
    {
        return std::int64_t(p.x) * (std::int64_t(1) << 32) + std::int64_t(p.y) * (std::int64_t(1) << 16) +
               std::int64_t(p.z);
    }

private:
    std::map<std::int64_t, Entry> entries_;
};

class Vice {
public:
    static constexpr int TopHeight = 159;
    static constexpr int NearCubes = 12;

    // Wired by the map layer before init.
    I_Map* map = nullptr;
    MapUpdate* updater = nullptr;
    I_Render* render = nullptr;
    I_OptCube* optCube = nullptr;
    I_NetClient* net = nullptr;
    // The camera in engine units; the default asks the engine facade.
    std::function<bool(float& x, float& y, float& z)> cameraPosition;
    // Monotonic milliseconds of the delayed rebuilds.
    std::function<std::uint64_t()> nowMs;

    Vice();
    ~Vice();
    Vice(const Vice&) = delete;
    Vice& operator=(const Vice&) = delete;

    void init();

    bool digCube(pos_t<int> cube, bool flag);
    bool insertCube(ins_cube record, bool sound, bool flag);
    void digCubes(std::vector<pos_t<int>> list);
    bool insertCubes(ins_cube* list, int count);

    void onNetCubeRemoved(pos_t<int> cube);
    void onNetCubeInserted(ins_cube record);
    void onNetCubesInserted(ins_cube* list, int count);

    void onChunkChanged(pos_t<short> p);
    void forgetChunk(I_Chunk* chunk);
    void clearPending();
    int runNextTask();

    // The 5-second pass (also run at the end of a load).
    void process_delay_same();
    bool inRequestArea(pos_t<short> p);

    // Read by tests.
    const std::vector<DelayedCubeOp>& delayedOps() const { return delayedOps_; }
    const std::vector<pos_t<short>>& changedChunks() const { return changedChunks_; }
    const std::vector<pos_t<int>>& removalEchoes() const { return removalEchoes_; }
    ChunkRenderTick& renderTick() { return *renderTick_; }

private:
    bool digLocal(pos_t<int> cube, bool deferred);
    bool insertLocal(ins_cube record, bool deferred);
    bool removeLocalCube(pos_t<int> cube);
    bool putLocalCube(ins_cube record);
    void flushChangedChunks(int priority, bool deferred);
    void echoTick();
    bool camera(int& cx, int& cy, int& cz);
    bool isNear(pos_t<int> cube);
    int priorityOf(int x, int z);
    bool keep(pos_t<short> p);
    void tip(const wchar_t* text);
    void log(const wchar_t* text);
    I_Chunk* chunkOf(pos_t<short> p);

    std::deque<std::function<void()>> tasks_;
    EngineBlock* engineBlock_ = nullptr;
    I_TimerFactory* timers_ = nullptr;
    I_Sound* sound_ = nullptr;
    std::vector<DelayedCubeOp> delayedOps_;
    std::shared_ptr<I_Timer> delayTimer_, echoTimer_, tickTimer_;
    std::unique_ptr<ChunkRenderTick> renderTick_;
    std::vector<pos_t<short>> changedChunks_;
    std::vector<pos_t<int>> removalEchoes_;
    std::shared_ptr<Vice*> self_;
};
