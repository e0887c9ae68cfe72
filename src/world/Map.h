#pragma once

#include "world/I_Map.h"
#include "base/oCube.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

class I_BaseData;
class I_BrightCalc;
class I_NetClient;
class I_TimerFactory;

class Map : public I_Map {
public:
    static constexpr int GridSide = 1000;
    // The main thread's time for storing arrived chunks in one timer tick (their
    // light is computed as they are stored while the map loads); the rest wait
    // for the next tick, at least one chunk going each time.
    static constexpr int StoreBudgetMs = 8;

    Map();
    ~Map() override;

    void onChunkRecord(const char* data, int length) override;
    void onNoChunk(int cx, int cy, int cz) override;
    bool awaitsChunk(pos_t<short> chunk) const override;
    void clearChunks() override;
    bool request_move(MapInfo* window) override;
    bool request_force(MapInfo* window) override;
    bool request_placed(MapInfo* window) override;
    const oCube* getCube(int x, int y, int z) override;
    I_Chunk* getChunkAt(pos_t<int> cube) override;
    I_Chunk* getChunk(int cx, int cy, int cz) override;
    I_Chunk* getChunkByPos(pos_t<short> chunk) override;
    I_Chunk* acquireChunk(int cx, int cy, int cz) override;
    void getRequestArea(MapInfo* out) override;
    void resetChunk(pos_t<short> chunk) override;
    bool isChunkMissing(int cx, int cy, int cz) override;
    bool hasNoChunk(int cx, int cz) override;
    void loadedCells(std::vector<pos_t<short>>& out) override;
    std::uint64_t answersTaken() const override { return answersTaken_; }
    bool awaitsAnswers() const override { return !pending_.empty(); }

    // Stores a chunk made elsewhere (takes over its reference), as a parsed
    // record is stored: a chunk for an occupied or foreign cell is released;
    // one for a cell marked "no chunk" takes the mark's place.
    void storeChunk(I_Chunk* chunk);

    // Where the camera stands (engine units); false without a camera. The
    // default asks the engine facade of the engine block.
    using CameraFn = std::function<bool(float& x, float& y, float& z)>;
    void setCameraSource(CameraFn fn) { camera_ = std::move(fn); }
    // The client that sends the requests; default: the "NetClient" service.
    // A lost link takes the requests it carried along: once the player is
    // logged in on the next one and the server has placed it there, every
    // cell still waited for is asked for again.
    void setNetClient(I_NetClient* client);

    // Read by tests: cells asked for and not answered yet, and whether a pass waits for them.
    std::size_t pendingCount() const { return pending_.size(); }
    bool isPending(int cx, int cz) const;
    // A record for the cell has arrived and waits for the next tick to be stored.
    bool awaitsStore(int cx, int cz) const;
    bool storesWaiting() const { return !arrived_.empty(); }
    bool requestBusy() const { return requestBusy_; }
    // Another time budget for storing in one tick (benchmarks compare).
    void setStoreBudgetMs(int ms) { storeBudgetMs_ = ms; }

    // True when (cx, cz) is a cell of the grid.
    static bool inGrid(int cx, int cz) { return cx >= 0 && cz >= 0 && cx < GridSide && cz < GridSide; }
    // True when the world cube position lies in a chunk of the grid. Checked
    // before dividing: truncation would put -15..-1 and heights below 0 into
    // a real chunk.
    static bool inWorld(int x, int y, int z)
    {
        return x >= 0 && y >= 0 && z >= 0 && y < 160 && inGrid(x / 16, z / 16);
    }

private:
    static constexpr std::uintptr_t NoChunk = ~std::uintptr_t(0);

    // again: the cells whose requests are on their way are asked for once more.
    void requestPass(bool again);
    // The player is logged in on a new link: every pending cell is asked for
    // again once the server has placed the player on it.
    void askAgain();
    // Whether the window has a cell of the grid that is empty and not pending.
    bool hasUnasked(const MapInfo& window) const;
    // Forgets the pending cells outside the window, and withdraws their held requests.
    void keepOnly(const MapInfo& window);
    I_Chunk* parseRecord(const char* data, int length);
    void storeArrived();
    // Stores what has arrived at the next timer tick.
    void queueStore();
    void donePending(int cx, int cy, int cz);
    std::uintptr_t cell(int cx, int cz) const
    {
        return grid_[std::size_t(cx) * GridSide + std::size_t(cz)].load(std::memory_order_acquire);
    }
    // Under the cell lock: a chunk leaves its cell before the map releases
    // it, so acquireChunk either sees it and takes its reference first, or
    // does not see it.
    void setCell(int cx, int cz, std::uintptr_t v)
    {
        const std::size_t i = std::size_t(cx) * GridSide + std::size_t(cz);
        {
            std::lock_guard<std::mutex> g(cellLock_);
            grid_[i].store(v, std::memory_order_release);
        }
        if (v != 0 && v != NoChunk)
            loaded_.insert(std::uint32_t(i));
        else
            loaded_.erase(std::uint32_t(i));
    }
    void log(const wchar_t* text);

    // What getCube answers for every place without a loaded cube. A constant:
    // a write through it would change every unloaded position at once.
    static constexpr oCube FallbackCube{{oCube::Present, 0, 0, 0, 0}};
    bool requestBusy_ = false;
    // Logged in on a new link, and the server has not placed the player yet.
    bool askAtPlacement_ = false;
    std::shared_ptr<I_BaseData> factory_;
    // The render thread looks cubes up while the main thread stores and drops
    // chunks, so cells are atomic words (a plain load on x86).
    std::unique_ptr<std::atomic<std::uintptr_t>[]> grid_;
    std::mutex cellLock_; // cell writes and acquireChunk
    // The cells that hold a chunk (main thread): chunks that landed far from
    // the camera are found here, not by a search of the grid.
    std::unordered_set<std::uint32_t> loaded_;
    MapInfo window_;
    std::map<std::int64_t, pos_t<short>> pending_;
    std::uint64_t answersTaken_ = 0; // answers to pending cells
    std::shared_ptr<I_BrightCalc> bright_;
    std::atomic<bool> brightCancel_{false};
    I_TimerFactory* timers_ = nullptr;
    I_NetClient* net_ = nullptr;
    I_NetClient* heard_ = nullptr; // the client whose link events this map follows
    CameraFn camera_;
    // Chunks parsed since the last store, oldest first, each with its
    // reference. One delayed call stores them all: the timers run one delayed
    // call per update, so a call per record would store one chunk per frame.
    std::vector<I_Chunk*> arrived_;
    bool storeQueued_ = false;
    int storeBudgetMs_ = StoreBudgetMs;
    // Delayed stores hold this weakly, so a store never outlives the map.
    std::shared_ptr<Map*> self_;
};
