// Loading: the chunks the map updater hands over, nearest first, wait in the
// load list and are built by the renderer from a timer, one a tick (more while
// the tick's time budget lasts); while the world loads, each build moves the
// loading bar. The renderer reports every chunk it attached (the build report)
// and the updater then counts it as shown. The updater ends a load with a call
// once it has handed over the load's last chunk: when the chunks handed before
// that call are built, the server edits held back meanwhile are applied, the
// renderer's remaining work is drawn and the load's end is reported. The map
// layer makes the one instance and wires it at its start. Main thread, except
// isChunkWanted, which the render thread asks too.
#pragma once

#include "engine/render/I_ChunkSource.h"
#include "world/I_ChunkFeed.h"
#include "base/Pos.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

struct EngineBlock;
class I_Render;
class I_Timer;
class I_TimerFactory;
class MapUpdate;
class Vice;

class ChunkFeed final : public I_ChunkFeed, public I_ChunkBuildReport {
public:
    static constexpr int LoadTickMs = 10;  // while the first load runs
    static constexpr int StreamTickMs = 50; // after it, while the player walks

    // Wired by the map layer before init; each may stay null.
    MapUpdate* updater = nullptr;
    I_Render* render = nullptr;
    Vice* edits = nullptr; // its held-back server edits are applied at a load's end
    // A tick builds chunks until this much time has passed (at least one;
    // 0: exactly one a tick), measured on steadyMs.
    int loadBudgetMs = 40;
    std::function<std::int64_t()> steadyMs;

    ChunkFeed();
    ~ChunkFeed();
    ChunkFeed(const ChunkFeed&) = delete;
    ChunkFeed& operator=(const ChunkFeed&) = delete;

    // Starts the build timer; onLoaded is called at the end of every load.
    void init(std::function<void()> onLoaded);
    void setTickMs(int ms);
    // How many chunks a load expects, for the loading bar.
    void setExpected(int count) { expected_ = count; }
    // A new load (a leap) counts its builds from zero.
    void restartCount() { built_ = 0; }

    void push(pos_t<short> chunk) override;
    void endLoad() override;

    bool isChunkWanted(pos_t<short> chunk) override;
    void onChunkRendered(pos_t<short> chunk) override;

    // Read by tests.
    const std::deque<pos_t<short>>& loadList() const { return loadList_; }
    bool endPending() const { return !ends_.empty(); }
    int built() const { return built_; }

private:
    void tick();
    bool buildOne();
    void endReached();

    std::deque<pos_t<short>> loadList_;
    // Where each load ends, counted in chunks taken from the list since the start.
    std::deque<std::uint64_t> ends_;
    std::uint64_t taken_ = 0;
    int expected_ = 0;
    int built_ = 0;
    EngineBlock* block_ = nullptr;
    I_TimerFactory* timers_ = nullptr;
    std::shared_ptr<I_Timer> timer_;
    std::function<void()> onLoaded_;
    // Timer callbacks and the delayed end hold this weakly.
    std::shared_ptr<ChunkFeed*> self_;
};
