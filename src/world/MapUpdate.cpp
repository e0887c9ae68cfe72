#include "world/MapUpdate.h"

#include "world/I_ChunkFeed.h"
#include "world/EngineCamera.h"
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/timer/I_TimerFactory.h"
#include "core/util/high_resolution_timer.h"
#include "engine/I_gEngine.h"
#include "engine/camera/I_Camera.h"
#include "engine/render/I_Render.h"
#include "platform/App.h"
#include "base/Platform.h"
#include "base/I_Chunk.h"
#include "world/I_Map.h"
#include "world/Map.h"

#include <ISceneNode.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int ChunkUnits = 1600; // 16 cubes of 100 units
constexpr std::size_t CellCount = std::size_t(Map::GridSide) * Map::GridSide;

std::int64_t nowMs() { return util::steadyMillis(); }

EngineBlock* engineBlock()
{
    PlugContext* ctx = Plug::context();
    return ctx ? ctx->engineBlock : nullptr;
}

bool threadedRender()
{
    EngineBlock* eb = engineBlock();
    return eb && eb->threadedRender;
}

std::int64_t chunkKey(int cx, int cz) { return std::int64_t(cx) * (std::int64_t(1) << 32) + cz; }

// Engine units to a whole chunk, as int(X) / 1600 with the float kept in range.
int unitsToChunk(float units)
{
    if (!(units > -2.0e9f))
        return -2000000000 / ChunkUnits;
    if (!(units < 2.0e9f))
        return 2000000000 / ChunkUnits;
    return int(units) / ChunkUnits;
}

bool far(int a, int b, int limit) { return std::abs(a - b) > limit; }

} // namespace

MapUpdate::MapUpdate() : handed_(CellCount, 0), handedMs_(CellCount, 0), self_(std::make_shared<MapUpdate*>(this))
{
    lastTickMs_ = nowMs();
    cameraPosition = [](float& x, float& y, float& z) { return engineCameraPosition(engineBlock(), x, y, z); };
    // Straight on the scene node: through the engine facade's wrapper it
    // needed the facade, and without it the node stayed in the scene.
    hideNode = [](irr::scene::ISceneNode* node) {
        if (!node)
            return;
        node->setVisible(false);
        node->remove();
    };
    residentMemoryMB = [] { return platform::getResidentMemoryMB(); };
    alive_ = true;
}

MapUpdate::~MapUpdate()
{
    if (selectorTimer_)
        selectorTimer_->stop();
}

void MapUpdate::log(const wchar_t* text)
{
    EngineBlock* eb = engineBlock();
    if (eb && eb->log)
        eb->log(text);
}

bool MapUpdate::camera(float& x, float& y, float& z) { return cameraPosition && cameraPosition(x, y, z); }

void MapUpdate::cameraCell(float x, float z, int& ccx, int& ccz) const
{
    ccx = unitsToChunk(x);
    ccz = unitsToChunk(z);
}

void MapUpdate::noteCamera(int ccx, int ccz)
{
    seenCcx_.store(ccx, std::memory_order_relaxed);
    seenCcz_.store(ccz, std::memory_order_relaxed);
    seenRadius_.store(radius(), std::memory_order_relaxed);
}

void MapUpdate::cameraPlaced(int x, int z)
{
    int ccx, ccz;
    cameraCell(float(x), float(z), ccx, ccz);
    noteCamera(ccx, ccz);
}

bool MapUpdate::handed(int cx, int cz) const
{
    return Map::inGrid(cx, cz) && handed_[std::size_t(cx) * Map::GridSide + std::size_t(cz)];
}

void MapUpdate::setHanded(int cx, int cz, bool on, std::int64_t ms)
{
    if (!Map::inGrid(cx, cz))
        return;
    const std::size_t i = std::size_t(cx) * Map::GridSide + std::size_t(cz);
    handed_[i] = on ? 1 : 0;
    const pos_t<short> p{short(cx), 0, short(cz)};
    if (on) {
        handedMs_[i] = ms;
        handedCells_.insert(p);
    } else {
        handedCells_.erase(p);
    }
}

// ---- set-up

void MapUpdate::init(int range, pos_t<int> position)
{
    keepSpan_ = range + 2;
    initialChunkCount = (range + 4) * (range + 4);
    const int side = range + 6;
    window_ = {position.x / ChunkUnits - side / 2, position.z / ChunkUnits - side / 2, side, side};
    cameraPlaced(position.x, position.z);
    if (m_context.on_placed)
        m_context.on_placed(&window_);
    else if (m_context.on_new_request)
        m_context.on_new_request(&window_);

    if (!selectorTimer_) {
        if (auto* timers = Plug::find(svc::TimerFactory)) {
            selectorTimer_ = timers->createTimer();
            std::weak_ptr<MapUpdate*> self = self_;
            selectorTimer_->setCallback(
                [self] {
                    if (auto s = self.lock())
                        (*s)->updateSelectors();
                },
                "");
        }
    }
    // Started once: a later placement must not put its period off again
    // (placements closer together than that would stop it for good).
    if (selectorTimer_ && !selectorStarted_) {
        selectorTimer_->setInterval(600);
        selectorTimer_->start();
        selectorStarted_ = true;
    }
}

// ---- collision data near the camera

void MapUpdate::updateSelectors(bool now)
{
    float X, Y, Z;
    if (!camera(X, Y, Z))
        return;
    // A chunk shown since the camera last moved is in the world's collision
    // data only once this runs again: a body started now must not wait for
    // a move.
    if (!now && std::fabs(X - float(selectorCamera_[0])) <= 100 && std::fabs(Z - float(selectorCamera_[2])) <= 100)
        return;
    selectorCamera_[0] = int(X);
    selectorCamera_[1] = int(Y);
    selectorCamera_[2] = int(Z);
    if (!render || !map)
        return;
    for (const pos_t<short>& p : shown_) {
        I_Chunk* chunk = map->getChunk(p.x, p.y, p.z);
        if (!chunk)
            continue;
        const float centreX = float(p.x) * ChunkUnits + 800, centreZ = float(p.z) * ChunkUnits + 800;
        if (std::fabs(X - centreX) > 1279 || std::fabs(Z - centreZ) > 1279)
            render->removeSelectors(chunk);
        else
            render->addSelectors(chunk);
    }
}

// ---- per frame

void MapUpdate::frameTick()
{
    if (stopped)
        return;
    const std::int64_t now = nowMs();
    if (now - lastTickMs_ < 200)
        return;
    lastTickMs_ = now;
    float X, Y, Z;
    if (!camera(X, Y, Z))
        return;
    int ccx, ccz;
    cameraCell(X, Z, ccx, ccz);
    noteCamera(ccx, ccz);

    if (threadedRender() && !releaseQueue_.empty()) {
        // Several per tick: one was too few for a brisk walk, whose chunks
        // then waited here without end.
        const int limit = radius() + 2;
        int released = 0;
        for (auto it = releaseQueue_.begin(); it != releaseQueue_.end() && released < MaxReleasesPerTick;) {
            const pos_t<short> p = it->second.chunk->getPos();
            if (far(p.x, ccx, limit) || far(p.z, ccz, limit) || now - it->second.queuedMs >= 10000) {
                I_Chunk* chunk = it->second.chunk;
                it = releaseQueue_.erase(it);
                dropLateNodes(chunk);
                chunk->release();
                ++released;
            } else {
                ++it;
            }
        }
    }

    if (!initialLoad) {
        if (std::fabs(X - windowCamera_[0]) > 600) {
            movedX_ = true;
            windowCamera_[0] = X;
        }
        if (std::fabs(Z - windowCamera_[2]) > 600) {
            movedZ_ = true;
            windowCamera_[2] = Z;
        }
        if (!movedX_ && !movedZ_)
            return;
        movedX_ = movedZ_ = false;
    }
    map_update();
}

void MapUpdate::map_update()
{
    if (stopped)
        return;
    float X, Y, Z;
    if (!camera(X, Y, Z))
        return;
    // The window follows the kept square: narrowed with it after a low-memory
    // warning, it never reaches the chunks that map_update2 unloads (beyond
    // radius + 2), which would otherwise be asked for again at every move.
    if (keepSpan_ > 0)
        window_.width = window_.depth = std::max(1, keep() + 4);
    window_.x = unitsToChunk(X) - window_.width / 2;
    window_.z = unitsToChunk(Z) - window_.depth / 2;
    try {
        if (m_context.on_new_request)
            m_context.on_new_request(&window_);
    } catch (...) {
        log(L"MapUpdate::map_update->m_context.on_new_request出错");
    }
    map_update2();
}

void MapUpdate::refresh()
{
    float X, Y, Z;
    if (camera(X, Y, Z)) {
        windowCamera_[0] = X;
        windowCamera_[1] = Y;
        windowCamera_[2] = Z;
    }
    movedX_ = movedZ_ = false;
    map_update2();
}

void MapUpdate::map_update2()
{
    if (stopped || !map)
        return;
    float X, Y, Z;
    if (!camera(X, Y, Z))
        return;
    int ccx, ccz;
    cameraCell(X, Z, ccx, ccz);
    noteCamera(ccx, ccz);
    const int r = radius();
    try {
        for (auto it = unloadCandidates_.begin(); it != unloadCandidates_.end();) {
            const pos_t<short> p = it->second;
            if (!far(p.x, ccx, r + 2) && !far(p.z, ccz, r + 2)) {
                ++it;
                continue;
            }
            I_Chunk* chunk = map->getChunk(p.x, p.y, p.z);
            if ((chunk && handed(p.x, p.z)) || shown_.count(p) || (chunk && releaseQueue_.count(chunk))) {
                ++it;
                continue;
            }
            if (chunk) {
                unloadChunk(chunk, p);
                chunk->release();
            }
            it = unloadCandidates_.erase(it);
        }

        // Handed to the renderer but never attached (it let go of them once
        // they were out of its range) and now left behind: unloaded as the
        // shown ones are, their release waiting for the render thread.
        for (auto it = handedCells_.begin(); it != handedCells_.end();) {
            const pos_t<short> p = *it;
            if ((!far(p.x, ccx, r + 2) && !far(p.z, ccz, r + 2)) || shown_.count(p)) {
                ++it;
                continue;
            }
            handed_[std::size_t(p.x) * Map::GridSide + std::size_t(p.z)] = 0;
            it = handedCells_.erase(it);
            I_Chunk* chunk = map->getChunk(p.x, p.y, p.z);
            if (chunk && !releaseQueue_.count(chunk)) {
                unloadChunk(chunk, p);
                releaseQueue_[chunk] = {nowMs(), chunk};
            }
        }

        EngineBlock* eb = engineBlock();
        for (auto it = shown_.begin(); it != shown_.end();) {
            const pos_t<short> p = *it;
            if (!far(p.x, ccx, r) && !far(p.z, ccz, r)) {
                ++it;
                continue;
            }
            setHanded(p.x, p.z, false, 0);
            std::weak_ptr<MapUpdate*> self = self_;
            auto task = [self, p] {
                if (auto s = self.lock())
                    (*s)->unloadShown(p);
            };
            if (eb && eb->postTask)
                eb->postTask(task);
            else
                task();
            it = shown_.erase(it);
        }
    } catch (...) {
        log(L"删除可视范围以外chunk出错");
    }
}

void MapUpdate::unloadChunk(I_Chunk* chunk, pos_t<short> p)
{
    if (forgetChunk)
        forgetChunk(chunk);
    releaseNodes(chunk);
    if (map)
        map->resetChunk(p);
}

// The chunk's nodes leave the scene and the collision data. The builder made
// each with one reference, which the chunk's list holds (as the renderer
// does when it replaces them): it goes with them, or their meshes stay behind.
void MapUpdate::releaseNodes(I_Chunk* chunk)
{
    if (render)
        render->removeSelectors(chunk);
    std::vector<irr::scene::ISceneNode*> nodes;
    for (int i = 0; i < chunk->nodeCount(); ++i)
        if (irr::scene::ISceneNode* n = chunk->getNode(i))
            nodes.push_back(n);
    chunk->clearNodes();
    for (irr::scene::ISceneNode* n : nodes) {
        if (hideNode)
            hideNode(n);
        n->drop();
    }
}

// A build the render thread finished after the chunk was unloaded attaches
// its meshes all the same: they leave the scene with the chunk.
void MapUpdate::dropLateNodes(I_Chunk* chunk)
{
    if (chunk->nodeCount() != 0)
        releaseNodes(chunk);
}

void MapUpdate::unloadShown(pos_t<short> p)
{
    // Drawn again since this was posted (placed away and back before the
    // task ran): the chunk is on screen and stays.
    if (!map || shown_.count(p))
        return;
    I_Chunk* chunk = map->getChunk(p.x, p.y, p.z);
    if (!chunk)
        return;
    // Back in the kept square since this was posted (placed away and back,
    // the main thread's queue running one task a frame): the request pass of
    // the return has seen the chunk loaded and asked for it no more, so its
    // data stays. Handed again, its new meshes replace the old; otherwise its
    // meshes go and the next pass hands it over again.
    float X, Y, Z;
    if (camera(X, Y, Z)) {
        int ccx, ccz;
        cameraCell(X, Z, ccx, ccz);
        const int r = radius();
        if (!far(p.x, ccx, r) && !far(p.z, ccz, r)) {
            if (!handed(p.x, p.z))
                releaseNodes(chunk);
            return;
        }
        // Off screen, but still within the request window's reach (which
        // ends where chunks never shown are let go): its meshes go, its data
        // stays until it lies that far too. Let go now, its cell would be
        // asked for again at the next move of the window.
        if (!far(p.x, ccx, r + 2) && !far(p.z, ccz, r + 2)) {
            releaseNodes(chunk);
            unloadCandidates_.emplace(chunkKey(p.x, p.z), p);
            return;
        }
    }
    unloadChunk(chunk, p);
    // The grid's reference waits here; work of the render thread on it holds its own.
    releaseQueue_[chunk] = {nowMs(), chunk};
}

// ---- handing chunks to the renderer

void MapUpdate::renderPass()
{
    if (stopped || !map)
        return;
    float X, Y, Z;
    if (!camera(X, Y, Z))
        return;
    int ccx, ccz;
    cameraCell(X, Z, ccx, ccz);
    const std::int64_t now = nowMs();
    const int k = keep();
    const int r = radius();

    std::vector<pos_t<short>> candidates;
    if (k >= 1) {
        const int half = (k - 1) / 2;
        const int x0 = std::max(0, ccx - half), z0 = std::max(0, ccz - half);
        for (int x = x0; x < x0 + k; ++x)
            for (int z = z0; z < z0 + k; ++z) {
                if (!Map::inGrid(x, z))
                    continue;
                const pos_t<short> p{short(x), 0, short(z)};
                // Past the world's edge nothing comes to hand over: a load
                // there ends with what there is.
                if (map->hasNoChunk(x, z))
                    continue;
                if (handed(x, z)) {
                    const std::int64_t ms = handedMs_[std::size_t(x) * Map::GridSide + std::size_t(z)];
                    if (now - ms < 15000 || shown_.count(p))
                        continue; // handed and still expected (or on screen)
                }
                candidates.push_back(p);
            }
    }

    // Every loaded chunk out of the kept square that was never handed over,
    // however far: one that landed after the camera had gone on (a placement
    // or a leap far away while it was asked for) lies beyond any square
    // around the camera, and only a sweep of what is loaded lets it go.
    bool beyond = false;
    map->loadedCells(loadedScratch_);
    for (const pos_t<short>& p : loadedScratch_) {
        if (far(p.x, ccx, r + 2) || far(p.z, ccz, r + 2))
            beyond = true;
        if ((!far(p.x, ccx, r) && !far(p.z, ccz, r)) || handed(p.x, p.z))
            continue;
        unloadCandidates_.emplace(chunkKey(p.x, p.z), p);
    }
    // What is loaded beyond the unloading distance goes now, not at the next
    // move of the camera: after a placement it may stand there for good.
    if (beyond)
        map_update2();

    if (candidates.empty() && initialLoad) {
        initialLoad = false;
        if (feed)
            feed->endLoad();
        return;
    }
    if (checkMemory() && initialLoad) {
        initialLoad = false;
        if (feed)
            feed->endLoad();
        return;
    }

    auto dist = [&](const pos_t<short>& p) {
        const long long dx = p.x - ccx, dz = p.z - ccz;
        return int(std::sqrt(double(dx * dx + dz * dz)));
    };
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const pos_t<short>& a, const pos_t<short>& b) { return dist(a) < dist(b); });
    const bool paused = alive_ && platform::memoryWarning() && !threadedRender();
    for (const pos_t<short>& p : candidates) {
        // A mesh needs its four neighbours; past the world's edge there is
        // none to wait for.
        auto settled = [&](int x, int z) { return map->getChunk(x, 0, z) || map->hasNoChunk(x, z); };
        if (!map->getChunk(p.x, 0, p.z) || !settled(p.x + 1, p.z) || !settled(p.x - 1, p.z) ||
            !settled(p.x, p.z + 1) || !settled(p.x, p.z - 1))
            continue;
        unloadCandidates_.erase(chunkKey(p.x, p.z));
        if (paused)
            continue;
        if (feed)
            feed->push(p);
        setHanded(p.x, p.z, true, now);
    }
}

// ---- queries

void MapUpdate::markShown(pos_t<short> p) { shown_.insert(p); }

bool MapUpdate::isChunkShown(pos_t<short> p) const { return shown_.count(p) != 0; }

bool MapUpdate::showChunk(pos_t<short> p)
{
    if (!shown_.count(p) || !map)
        return false;
    I_Chunk* chunk = map->getChunk(p.x, p.y, p.z);
    if (!chunk)
        return false;
    if (render)
        render->addSelectors(chunk);
    return true;
}

pos_t<short> MapUpdate::cameraChunk()
{
    float X = 0, Y = 0, Z = 0;
    camera(X, Y, Z);
    int ccx, ccz;
    cameraCell(X, Z, ccx, ccz);
    return {short(std::clamp(ccx, -32768, 32767)), 0, short(std::clamp(ccz, -32768, 32767))};
}

bool MapUpdate::isInKeepRange(int cx, int, int cz)
{
    int ccx, ccz, r;
    if (std::this_thread::get_id() == mainThread_) {
        float X = 0, Y = 0, Z = 0;
        camera(X, Y, Z);
        cameraCell(X, Z, ccx, ccz);
        noteCamera(ccx, ccz);
        r = radius();
    } else {
        // The camera belongs to the main thread's scene.
        r = seenRadius_.load(std::memory_order_relaxed);
        if (r < 0)
            return true; // nothing seen yet: keep everything
        ccx = seenCcx_.load(std::memory_order_relaxed);
        ccz = seenCcz_.load(std::memory_order_relaxed);
    }
    return !far(ccx, cx, r) && !far(ccz, cz, r);
}

bool MapUpdate::checkMemory()
{
    if (!alive_)
        return false;
    // A query that fails tells nothing: it must not count as memory pressure.
    std::optional<double> mb = residentMemoryMB ? residentMemoryMB() : std::nullopt;
    if (!mb || int(*mb) < MemoryLimitMB) {
        platform::clearMemoryWarning();
        memoryCut_ = 0;
        seenRadius_.store(radius(), std::memory_order_relaxed);
        return false;
    }
    if (platform::memoryWarning()) {
        memoryCut_ = 2;
        seenRadius_.store(radius(), std::memory_order_relaxed);
        return true;
    }
    return false;
}

void MapUpdate::clear()
{
    selectorCamera_[0] = selectorCamera_[1] = selectorCamera_[2] = 0;
    for (const pos_t<short>& p : shown_) {
        setHanded(p.x, p.z, false, 0);
        I_Chunk* chunk = map ? map->getChunk(p.x, p.y, p.z) : nullptr;
        if (chunk) {
            unloadChunk(chunk, p);
            chunk->release();
        }
    }
    shown_.clear();
    for (const pos_t<short>& p : handedCells_)
        handed_[std::size_t(p.x) * Map::GridSide + std::size_t(p.z)] = 0;
    handedCells_.clear();
    for (auto& kv : releaseQueue_) {
        dropLateNodes(kv.second.chunk);
        kv.second.chunk->release();
    }
    releaseQueue_.clear();
    for (auto& kv : unloadCandidates_) {
        const pos_t<short> p = kv.second;
        I_Chunk* chunk = map ? map->getChunk(p.x, p.y, p.z) : nullptr;
        if (chunk) {
            map->resetChunk(p);
            chunk->release();
        }
    }
    unloadCandidates_.clear();
}
