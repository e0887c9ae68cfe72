/*
 * Applies cube edits from the player and from the server to the loaded map, and has the touched
 * chunks redrawn. A local edit goes to the server first, then into the map through optCube.
 * Changed chunks gather in changedChunks_ until flushChangedChunks hands them to the renderer at
 * once or to ChunkRenderTick, which waits longer the farther they are from the camera. Server
 * echoes are applied straight away, on a 200 ms timer or on a 5 s timer, depending on whether
 * their chunk is loaded and rendering is threaded. The collaborators are set from outside, and
 * init starts the timers.
 */
#include "world/Vice.h"

#include "world/EngineCamera.h"
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/timer/I_TimerFactory.h"
#include "core/util/high_resolution_timer.h"
#include "engine/I_gEngine.h"
#include "engine/camera/I_Camera.h"
#include "engine/render/I_Render.h"
#include "engine/sound/I_Sound.h"
#include "net/I_NetClient.h"
#include "base/I_Chunk.h"
#include "world/I_Map.h"
#include "world/I_OptCube.h"
#include "world/MapUpdate.h"
#include "world/OptCube.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {

std::uint64_t monoMs() { return std::uint64_t(util::steadyMillis()); }

} // namespace

// ---- delayed chunk rebuilds

void ChunkRenderTick::schedule(pos_t<short> p, int priority)
{
    // An unset test counts as a no, so nothing is scheduled until both are wired.
    if (!isLoaded || !isLoaded(p) || !isInKeepRange || !isInKeepRange(p))
        return;
    const std::uint64_t now = nowMs ? nowMs() : monoMs();
    const pos_t<short> cc = cameraChunk ? cameraChunk() : pos_t<short>{};
    const int dx = cc.x - p.x, dz = cc.z - p.z;
    // Horizontal distance in chunks, cut to a whole number: offsets (1, 1) give 1.41, so 1 and
    // 1000 ms; (2, 2) give 2.83, so 2 and 2000 ms; from 3 on it is 5000 ms.
    const int dc = int(std::sqrt(double(dx * dx + dz * dz)));
    const std::uint64_t delay = dc <= 1 ? 1000 : dc == 2 ? 2000 : 5000;
    // Set at 1000 with a delay of 2000, an entry has 1500 left at 1500. A new delay of 5000 leaves
    // it alone, priority included; a new delay of 1000 replaces it. Once the deadline has passed,
    // the unsigned difference wraps to a huge value, which is not below any delay, so the entry is
    // replaced.
    auto it = entries_.find(key(p));
    // An earlier deadline that is still ahead wins; one already due is replaced.
    if (it != entries_.end() && it->second.scheduledMs + it->second.delayMs - now < delay)
        return;
    entries_[key(p)] = {p, now, delay, priority};
}

void ChunkRenderTick::cancel(pos_t<short> p) { entries_.erase(key(p)); }

void ChunkRenderTick::tick()
{
    const std::uint64_t now = nowMs ? nowMs() : monoMs();
    int handed = 0;
    for (auto it = entries_.begin(); it != entries_.end();) {
        const Entry& e = it->second;
        // A chunk that went out of range while waiting is dropped without a redraw.
        if (!isInKeepRange || !isInKeepRange(e.pos)) {
            it = entries_.erase(it);
        } else if (now - e.scheduledMs >= e.delayMs) {
            if (render)
                render->setChunkState(e.pos, e.priority);
            // e refers into this entry and must not be used after the erase, which returns the
            // next one to visit.
            it = entries_.erase(it);
            ++handed;
        } else {
            ++it;
        }
    }
    // Called once after the whole batch, and not at all when nothing was due.
    if (handed && render)
        render->clearChunkState();
}

// ---- the edit queue

Vice::Vice() : renderTick_(std::make_unique<ChunkRenderTick>()), self_(std::make_shared<Vice*>(this))
{
    sound_ = Plug::find(svc::Sound);
    // engineBlock_ is read at each call, so this works although init sets it later.
    cameraPosition = [this](float& x, float& y, float& z) { return engineCameraPosition(engineBlock_, x, y, z); };
}

Vice::~Vice()
{
    for (auto* t : {&delayTimer_, &echoTimer_, &tickTimer_})
        if (*t)
            (*t)->remove();
}

void Vice::init()
{
    engineBlock_ = Plug::context() ? Plug::context()->engineBlock : nullptr;
    timers_ = Plug::find(svc::TimerFactory);

    // render is copied, so it must be set before init. map, updater and nowMs are reached through
    // this at each call and may be set later.
    renderTick_->render = render;
    renderTick_->isLoaded = [this](pos_t<short> p) { return chunkOf(p) != nullptr; };
    renderTick_->isInKeepRange = [this](pos_t<short> p) { return keep(p); };
    renderTick_->cameraChunk = [this] { return updater ? updater->cameraChunk() : pos_t<short>{}; };
    renderTick_->nowMs = [this] { return nowMs ? nowMs() : monoMs(); };
    if (!timers_)
        return;

    // self_ owns a slot holding the pointer, not the Vice. Once it is destroyed, lock gives null
    // and a late callback does nothing.
    std::weak_ptr<Vice*> weak = self_;
    auto make = [&](int ms, void (Vice::*fn)()) {
        std::shared_ptr<I_Timer> t = timers_->createTimer();
        t->setInterval(ms);
        t->setCallback(
            [weak, fn] {
                if (auto s = weak.lock())
                    ((*s)->*fn)();
            },
            "");
        t->start();
        return t;
    };
    // Built by hand because tick belongs to renderTick_, while make takes member functions of
    // Vice.
    tickTimer_ = timers_->createTimer();
    tickTimer_->setInterval(500);
    tickTimer_->setCallback(
        [weak] {
            if (auto s = weak.lock())
                (*s)->renderTick_->tick();
        },
        "");
    tickTimer_->start();
    delayTimer_ = make(5000, &Vice::process_delay_same);
    echoTimer_ = make(200, &Vice::echoTick);
}

// ---- helpers

I_Chunk* Vice::chunkOf(pos_t<short> p) { return map ? map->getChunk(p.x, p.y, p.z) : nullptr; }

bool Vice::keep(pos_t<short> p) { return updater && updater->isInKeepRange(p.x, p.y, p.z); }

void Vice::tip(const wchar_t* text)
{
    if (engineBlock_ && engineBlock_->showTip)
        engineBlock_->showTip(text);
}

void Vice::log(const wchar_t* text)
{
    if (engineBlock_ && engineBlock_->log)
        engineBlock_->log(text);
}

bool Vice::camera(int& cx, int& cy, int& cz)
{
    float x = 0, y = 0, z = 0;
    // On failure the outputs stay untouched, which priorityOf relies on.
    if (!cameraPosition || !cameraPosition(x, y, z))
        return false;
    cx = int(x) / 100;
    cy = int(y) / 100;
    cz = int(z) / 100;
    return true;
}

bool Vice::isNear(pos_t<int> cube)
{
    int cx, cy, cz;
    // Without a camera nothing is near: the single-cube redraw is skipped and the chunk rebuild
    // has to show the edit.
    if (!camera(cx, cy, cz))
        return false;
    const double dx = cx - cube.x, dy = cy - cube.y, dz = cz - cube.z;
    return int(std::sqrt(dx * dx + dy * dy + dz * dz)) <= NearCubes;
}

int Vice::priorityOf(int x, int z)
{
    // The zeros stand in when there is no camera. The distance ignores height and is cut down:
    // offsets (12, 4) give 12.65, so 12 and priority 2; (12, 5) give 13 and priority 4.
    int cx = 0, cy = 0, cz = 0;
    camera(cx, cy, cz);
    const double dx = x - cx, dz = z - cz;
    return int(std::sqrt(dx * dx + dz * dz)) < 13 ? 2 : 4;
}

// ---- local edits

bool Vice::digCube(pos_t<int> cube, bool flag)
{
    // The two limits answer differently: the floor returns true, the top false. As digLocal also
    // returns true in every case, true does not prove that a cube was removed.
    if (cube.y <= 2) {
        tip(L"最底下一块了，不能挖了!!!");
        if (sound_)
            sound_->playDig(-1);
        return true;
    }
    if (cube.y >= TopHeight) {
        tip(L"不能再挖了，已经到顶了!!");
        return false;
    }
    if (sound_ && flag)
        sound_->playDig(0);
    // Sent before the local removal and whatever its outcome.
    if (net)
        net->digCube(cube, flag ? EditSound::Heard : EditSound::Silent);
    return digLocal(cube, false);
}

bool Vice::digLocal(pos_t<int> cube, bool deferred)
{
    if (removeLocalCube(cube))
        flushChangedChunks(priorityOf(cube.x, cube.z), deferred);
    return true;
}

bool Vice::removeLocalCube(pos_t<int> cube)
{
    // Checked again because echoes and delayed ops get here without passing digCube.
    if (cube.y >= TopHeight) {
        tip(L"不能再挖了，已经到顶了!!");
        return false;
    }
    I_Chunk* chunk = map ? map->getChunkAt(cube) : nullptr;
    if (!chunk || !optCube)
        return false;
    optCube->delCube(cube);
    const pos_t<short> cp = chunk->getPos();
    // Shows the one cube ahead of its chunk's rebuild. The position is in engine units, x in the
    // low 32 bits and y in the high: cube x 3, y 20 packs 300 and 2000. The cast to uint32 keeps a
    // negative x from spreading its sign bits into y.
    if (render && keep(cp) && isNear(cube))
        render->updateCube(std::uint64_t(std::uint32_t(cube.x * 100)) |
                               (std::uint64_t(std::uint32_t(cube.y * 100)) << 32),
                           cube.z * 100, cp);
    return true;
}

bool Vice::insertCube(ins_cube record, bool sound, bool flag)
{
    // Over the top nothing can stand: refused before it reaches the server.
    if (record.y >= TopHeight) {
        tip(L"不能再垒了，已经到顶了!!");
        return false;
    }
    if (sound_ && sound)
        sound_->playDigWood();
    // Filled in before the send, so the server's record carries the flags too.
    const InsertCube::KindFlags k = InsertCube::kindFlags(record.type);
    record.flag1 = k.shadow;
    record.flag2 = k.opaque;
    if (net)
        net->insertCube(&record, flag ? EditSound::Heard : EditSound::Silent);
    return insertLocal(record, false);
}

bool Vice::insertLocal(ins_cube record, bool deferred)
{
    if (putLocalCube(record))
        flushChangedChunks(priorityOf(record.x, record.z), deferred);
    return true;
}

bool Vice::putLocalCube(ins_cube record)
{
    if (record.y >= TopHeight) {
        tip(L"不能再垒了，已经到顶了!!");
        return false;
    }
    if (!optCube)
        return false;
    // Must come before insertCube, which takes the type from this setting and not from the record.
    // It stays set afterwards.
    optCube->setCurCubeType(record.type);
    if (!optCube->insertCube(record.x, record.y, record.z, &record))
        return false;
    I_Chunk* chunk = map ? map->getChunkAt({record.x, record.y, record.z}) : nullptr;
    if (!chunk)
        return false;
    const pos_t<short> cp = chunk->getPos();
    if (render && keep(cp) && isNear({record.x, record.y, record.z}))
        render->refreshCube(std::uint64_t(std::uint32_t(record.x * 100)) |
                                (std::uint64_t(std::uint32_t(record.y * 100)) << 32),
                            record.z * 100, cp, record.type);
    return true;
}

void Vice::digCubes(std::vector<pos_t<int>> list)
{
    if (list.empty() || !optCube)
        return;
    // One call removes the whole list and one flush follows the loop, so a chunk that lost many
    // cubes is rebuilt once. Nothing is sent to the server here.
    optCube->delCubeList(list.data(), int(list.size()));
    for (const pos_t<int>& c : list) {
        I_Chunk* chunk = map ? map->getChunkAt(c) : nullptr;
        if (!chunk || !render)
            continue;
        const pos_t<short> cp = chunk->getPos();
        if (keep(cp) && isNear(c))
            render->updateCube(std::uint64_t(std::uint32_t(c.x * 100)) |
                                   (std::uint64_t(std::uint32_t(c.y * 100)) << 32),
                               c.z * 100, cp);
    }
    flushChangedChunks(4, false);
}

bool Vice::insertCubes(ins_cube* list, int count)
{
    if (!list || count <= 0)
        return false;
    if (net)
        net->insertCubes(list, count, EditSound::Heard);
    for (int i = 0; i < count; ++i) {
        list[i].flag2 = InsertCube::kindFlags(list[i].type).opaque;
        // Gets a copy, so what the placement fills in does not come back to the list. A refused
        // cube does not stop the rest, and the result is still true.
        putLocalCube(list[i]);
    }
    flushChangedChunks(4, true);
    return true;
}

// ---- server echoes

void Vice::onNetCubeRemoved(pos_t<int> cube)
{
    // With threaded rendering and a loaded chunk the removal waits for echoTick; otherwise it goes
    // to process_delay_same as kind 0.
    if (engineBlock_ && engineBlock_->threadedRender && map && map->getChunkAt(cube))
        removalEchoes_.push_back(cube);
    else
        delayedOps_.push_back({0, cube.x, cube.y, cube.z, 0, 0, 0});
}

void Vice::onNetCubeInserted(ins_cube r)
{
    if (engineBlock_ && engineBlock_->threadedRender && map && map->getChunkAt({r.x, r.y, r.z})) {
        insertLocal(r, true);
        return;
    }
    // Kept whole while loading too: the echo's direction is the cube's.
    delayedOps_.push_back({1, r.x, r.y, r.z, r.type, r.direction, r.data});
}

void Vice::onNetCubesInserted(ins_cube* list, int count)
{
    if (!optCube || !list || count <= 0)
        return;
    // No cube is refreshed singly on this path; the batch shows through the chunk rebuilds staged
    // below.
    optCube->insertCubeList(list, count);
    flushChangedChunks(4, true);
}

void Vice::echoTick()
{
    // The batch is moved out first, so an echo added while it runs waits for the next tick. A
    // moved-from vector has unspecified contents, hence the clear.
    auto echoes = std::move(removalEchoes_);
    removalEchoes_.clear();
    for (const pos_t<int>& c : echoes)
        removeLocalCube(c);
    // Staged at once, with the delay of their distance: a far echo is drawn
    // only through its chunk, and nothing else may come along to flush it.
    // Several echoes to one chunk within that delay still cost one rebuild.
    flushChangedChunks(4, true);
}

bool Vice::inRequestArea(pos_t<short> p)
{
    if (!map)
        return false;
    MapInfo w;
    map->getRequestArea(&w);
    // Half-open ranges: x = 10 with width 4 covers 10 to 13.
    return w.x <= p.x && p.x < w.x + w.width && w.z <= p.z && p.z < w.z + w.depth;
}

void Vice::process_delay_same()
{
    log(L"ViceThread::process_delay_same 1 start->");
    auto ops = std::move(delayedOps_);
    delayedOps_.clear();
    for (const DelayedCubeOp& op : ops) {
        // Applied whenever its chunk is loaded, in the window or not; a chunk
        // that is not loaded will arrive fresh from the server with the edit in it.
        if (!map || !map->getChunkAt({op.x, op.y, op.z}))
            continue;
        // The flags are not queued, since the placement looks them up again by type.
        if (op.kind == 1) {
            ins_cube r;
            r.x = op.x;
            r.y = op.y;
            r.z = op.z;
            r.type = op.type;
            r.direction = std::uint8_t(op.direction);
            r.data = op.data;
            insertLocal(r, true);
        } else {
            digLocal({op.x, op.y, op.z}, true);
        }
    }
    log(L"ViceThread::process_delay_same 2 end ->");
}

// ---- chunk bookkeeping

void Vice::onChunkChanged(pos_t<short> p)
{
    // The same chunk may be added many times; flushChangedChunks removes the repeats.
    if (chunkOf(p))
        changedChunks_.push_back(p);
}

void Vice::flushChangedChunks(int priority, bool deferred)
{
    if (changedChunks_.empty())
        return;
    // Keyed by chunk, so each one is handed on once however many cubes changed. The lookup is
    // repeated because a chunk may have been unloaded since it was noted.
    std::map<std::int64_t, pos_t<short>> chunks;
    for (const pos_t<short>& p : changedChunks_)
        if (I_Chunk* c = chunkOf(p))
            chunks.emplace(c->getKey(), c->getPos());
    // Cleared before the branches, so the list is also emptied when there is no renderer.
    changedChunks_.clear();
    if (deferred) {
        for (auto& kv : chunks)
            renderTick_->schedule(kv.second, priority);
        return;
    }
    if (!render)
        return;
    for (auto& kv : chunks) {
        render->setChunkState(kv.second, priority);
        // This redraw covers whatever was still waiting for the chunk, so its delayed one is
        // dropped.
        renderTick_->cancel(kv.second);
    }
    render->clearChunkState();
}

void Vice::forgetChunk(I_Chunk* chunk)
{
    if (!chunk)
        return;
    const pos_t<short> p = chunk->getPos();
    // Delayed rebuilds are left alone: they hold positions, not chunk pointers, and tick drops
    // those out of range.
    changedChunks_.erase(std::remove(changedChunks_.begin(), changedChunks_.end(), p), changedChunks_.end());
}

void Vice::clearPending()
{
    // Delayed ops and tasks stay queued.
    changedChunks_.clear();
    removalEchoes_.clear();
    renderTick_->clear();
}

int Vice::runNextTask()
{
    if (!tasks_.empty()) {
        // Taken off the queue before it runs, so a task may add others. One task runs per call,
        // and the result is 1 even when there was none.
        auto t = std::move(tasks_.front());
        tasks_.pop_front();
        t();
    }
    return 1;
}
