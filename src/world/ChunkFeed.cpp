/*
 * Moves chunks from a queue to the renderer on a repeating timer. push and endLoad only record
 * work; each tick then calls buildOne until the time budget is spent or it returns false. Load
 * ends are stored as positions on the running count taken_, so several loads can share one queue.
 */
#include "world/ChunkFeed.h"

#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/render/I_Render.h"
#include "world/MapUpdate.h"
#include "world/Vice.h"

#include <chrono>

// self_ goes away with the feed, so a callback that fires later fails to lock its weak pointer and
// does nothing.
ChunkFeed::ChunkFeed() : self_(std::make_shared<ChunkFeed*>(this))
{
    steadyMs = [] {
        return std::int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
    };
}

ChunkFeed::~ChunkFeed()
{
    if (timer_)
        timer_->remove();
}

void ChunkFeed::init(std::function<void()> onLoaded)
{
    onLoaded_ = std::move(onLoaded);
    block_ = Plug::context() ? Plug::context()->engineBlock : nullptr;
    timers_ = Plug::find(svc::TimerFactory);
    if (!timers_)
        return;
    std::weak_ptr<ChunkFeed*> weak = self_;
    timer_ = timers_->createTimer();
    timer_->setInterval(LoadTickMs);
    timer_->setCallback(
        [weak] {
            if (auto s = weak.lock())
                (*s)->tick();
        },
        "");
    timer_->start();
}

void ChunkFeed::setTickMs(int ms)
{
    if (timer_)
        timer_->setInterval(ms);
}

void ChunkFeed::push(pos_t<short> chunk) { loadList_.push_back(chunk); }

// With 5 chunks taken and 3 waiting the end is 8, reached once those three are built. This is why
// taken_ is never reset, unlike built_.
void ChunkFeed::endLoad() { ends_.push_back(taken_ + loadList_.size()); }

bool ChunkFeed::isChunkWanted(pos_t<short> p) { return updater && updater->isInKeepRange(p.x, p.y, p.z); }

void ChunkFeed::onChunkRendered(pos_t<short> p)
{
    if (updater)
        updater->markShown(p);
}

void ChunkFeed::tick()
{
    // Frames keep being drawn between ticks; within one tick a load may use
    // up to loadBudgetMs, so that a load is not paced by the frame rate.
    const std::int64_t start = steadyMs ? steadyMs() : 0;
    while (buildOne()) {
        // Checked after a build: with a budget of 40 and builds of 15 ms, the checks see 15, 30
        // and 45, so three chunks are built.
        if (loadBudgetMs <= 0 || !steadyMs || steadyMs() - start >= loadBudgetMs)
            break;
    }
}

// Builds the front of the load list; false when the list is empty or a
// load's end was reached.
bool ChunkFeed::buildOne()
{
    // Tested before the list, so a load without chunks still ends, and the next load's chunks wait
    // for a later tick.
    if (!ends_.empty() && ends_.front() == taken_) {
        ends_.pop_front();
        endReached();
        return false;
    }
    if (loadList_.empty())
        return false;
    const pos_t<short> p = loadList_.front();
    loadList_.pop_front();
    ++taken_;
    ++built_;
    // Whole percent: 3 built of 8 expected reports 37. An expected count of 0 reports 0 instead of
    // dividing by it.
    if (block_ && !block_->threadedRender && block_->progress)
        block_->progress(expected_ ? double(built_ * 100 / expected_) : 0.0);
    if (render)
        render->renderChunk(p, true);
    return true;
}

void ChunkFeed::endReached()
{
    std::weak_ptr<ChunkFeed*> weak = self_;
    auto done = [weak] {
        auto s = weak.lock();
        if (!s)
            return;
        ChunkFeed* feed = *s;
        if (feed->edits)
            feed->edits->process_delay_same();
        // Frames are drawn until the renderer is idle, so onLoaded_ runs after the edits just
        // applied have been worked off too.
        while (feed->render && feed->render->isBusy() && feed->block_ && feed->block_->drawFrame)
            feed->block_->drawFrame();
        if (feed->onLoaded_)
            feed->onLoaded_();
    };
    if (timers_)
        timers_->addDelayCall(done, 1);
    else
        done();
}
