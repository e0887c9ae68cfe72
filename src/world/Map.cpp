#include "world/Map.h"

#include "world/EngineCamera.h"
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/timer/I_TimerFactory.h"
#include "core/util/high_resolution_timer.h"
#include "engine/I_BrightCalc.h"
#include "engine/I_gEngine.h"
#include "engine/camera/I_Camera.h"
#include "engine/render/I_Render.h"
#include "net/I_NetClient.h"
#include "world/I_BaseData.h"
#include "base/ChunkRef.h"
#include "base/I_Chunk.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace {

// The window's cells that lie on the grid (none below 0 or past its side), in
// order, until `f` answers true; whether it did.
template <class F>
bool anyGridCell(const MapInfo& w, F f)
{
    const long long x0 = std::max<long long>(w.x, 0);
    const long long x1 = std::min<long long>((long long)w.x + w.width, Map::GridSide);
    const long long z0 = std::max<long long>(w.z, 0);
    const long long z1 = std::min<long long>((long long)w.z + w.depth, Map::GridSide);
    for (long long cx = x0; cx < x1; ++cx)
        for (long long cz = z0; cz < z1; ++cz)
            if (f(int(cx), int(cz)))
                return true;
    return false;
}

constexpr std::size_t CellCount = std::size_t(Map::GridSide) * Map::GridSide;
// The network client delivers at most this much per record; a format-7 chunk is 204,807.
constexpr int MaxRecordBytes = 819200;

std::int64_t requestKey(int cx, int cy, int cz)
{
    return std::int64_t(cx) * (std::int64_t(1) << 32) + std::int64_t(cy) * (std::int64_t(1) << 16) + cz;
}

EngineBlock* engineBlock()
{
    PlugContext* ctx = Plug::context();
    return ctx ? ctx->engineBlock : nullptr;
}

bool engineCamera(float& x, float& y, float& z) { return engineCameraPosition(engineBlock(), x, y, z); }

// Camera chunk coordinate as the request pass computes it, kept inside int16.
short cameraChunk(float units)
{
    const float c = units / 100.0f * 0.0625f;
    if (!(c > -32768.0f))
        return -32768;
    if (!(c < 32767.0f))
        return 32767;
    return short(int(c));
}

} // namespace

Map::Map() : grid_(new std::atomic<std::uintptr_t>[CellCount]), self_(std::make_shared<Map*>(this))
{
    for (std::size_t i = 0; i < CellCount; ++i)
        grid_[i].store(0, std::memory_order_relaxed);
    factory_ = Plug::createPrivate(mod::BaseData);
    bright_ = Plug::createPrivate(mod::BrightCalc);
    if (bright_) {
        bright_->setCancelFlag(&brightCancel_);
        bright_->setCubeFn([this](int x, int y, int z) { return getCube(x, y, z); });
        // Neighbours reached through the grid are locked with the chunk being lit.
        bright_->setChunkFn([this](pos_t<short> p) { return ChunkRef::adopt(acquireChunk(p.x, p.y, p.z)); });
        bright_->init();
    }
    timers_ = Plug::find(svc::TimerFactory);
    camera_ = engineCamera;
}

Map::~Map()
{
    // The grid's references go with it (whoever else holds a chunk keeps it
    // until it lets go), and so do parsed chunks that never reached it. Their
    // scene nodes are their owners' to take out first (the map layer clears
    // the map before it goes).
    for (I_Chunk* chunk : arrived_)
        chunk->release();
    for (std::size_t i = 0; i < CellCount; ++i) {
        const std::uintptr_t c = grid_[i].load(std::memory_order_acquire);
        if (c != 0 && c != NoChunk)
            reinterpret_cast<I_Chunk*>(c)->release();
    }
}

void Map::log(const wchar_t* text)
{
    EngineBlock* eb = engineBlock();
    if (eb && eb->log)
        eb->log(text);
}

// ---- requests

bool Map::request_move(MapInfo* window)
{
    log(L"NetMap::request_move----->开始");
    if (!window)
        return false;
    keepOnly(*window);
    // A pass that waits holds back only a window it already covers: one with
    // cells nobody asked for yet (the player placed a few chunks on while
    // the server was silent) is taken up now. Waiting for the old pass to
    // end would leave the new place's ground unasked for good, since nothing
    // moves the window again while the player waits there.
    if (requestBusy_ && !hasUnasked(*window)) {
        window_ = *window;
        return false;
    }
    requestBusy_ = true;
    window_ = *window;
    requestPass(false);
    log(L"NetMap::request_move----->结束");
    return true;
}

bool Map::request_force(MapInfo* window)
{
    if (!window)
        return false;
    keepOnly(*window);
    requestBusy_ = true;
    window_ = *window;
    requestPass(true);
    return true;
}

bool Map::request_placed(MapInfo* window)
{
    if (!window)
        return false;
    if (!askAtPlacement_)
        return request_move(window);
    // The first place on a new link: what was asked for on the lost one, or
    // before the server had the player again, is asked for now, all of it.
    askAtPlacement_ = false;
    return request_force(window);
}

void Map::setNetClient(I_NetClient* client)
{
    net_ = client;
    if (!client || client == heard_)
        return;
    heard_ = client;
    std::weak_ptr<Map*> self = self_;
    client->regLinkEvent([self, client](I_NetClient::LinkEvent event) {
        if (event != I_NetClient::LinkEvent::LoggedIn)
            return;
        auto s = self.lock();
        if (s && (*s)->net_ == client)
            (*s)->askAgain();
    });
}

void Map::askAgain()
{
    // Not now: the server puts the player into the map again after this
    // login, and one that reads no chunk request before it has would let
    // these run out unanswered first. Its placement asks (request_placed),
    // as the first placement asks on a first login.
    askAtPlacement_ = true;
}

bool Map::hasUnasked(const MapInfo& window) const
{
    return anyGridCell(window, [this](int cx, int cz) {
        return cell(cx, cz) == 0 && !pending_.count(requestKey(cx, 0, cz));
    });
}

bool Map::awaitsChunk(pos_t<short> chunk) const
{
    // A chunk that has arrived and waits for its store is no longer awaited.
    return pending_.count(requestKey(chunk.x, chunk.y, chunk.z)) != 0 && chunk.y == 0 && !awaitsStore(chunk.x, chunk.z);
}

bool Map::awaitsStore(int cx, int cz) const
{
    return std::any_of(arrived_.begin(), arrived_.end(), [&](I_Chunk* c) {
        const pos_t<short> p = c->getPos();
        return p.x == cx && p.z == cz;
    });
}

bool Map::isPending(int cx, int cz) const { return pending_.count(requestKey(cx, 0, cz)) != 0; }

void Map::keepOnly(const MapInfo& window)
{
    // The later place wins: what an earlier window asked for and this one
    // leaves is no longer waited for, and what of it the network client still
    // holds back is not sent at all (a burst of placements would otherwise
    // pile up requests for every place passed through). An answer that comes
    // all the same is stored, and let go as anything loaded far away is.
    const long long x0 = window.x, x1 = (long long)window.x + window.width;
    const long long z0 = window.z, z1 = (long long)window.z + window.depth;
    bool dropped = false;
    for (auto it = pending_.begin(); it != pending_.end();) {
        const pos_t<short> p = it->second;
        if (p.x >= x0 && p.x < x1 && p.z >= z0 && p.z < z1) {
            ++it;
            continue;
        }
        it = pending_.erase(it);
        dropped = true;
    }
    if (!dropped)
        return;
    if (pending_.empty())
        requestBusy_ = false;
    if (I_NetClient* net = net_ ? net_ : Plug::find(svc::NetClient))
        net->withdrawChunkRequests(
            [this](pos_t<short> c) { return pending_.count(requestKey(c.x, c.y, c.z)) != 0; });
}

void Map::requestPass(bool again)
{
    std::set<std::int64_t> added; // cells that become pending in this pass
    log(L"NetMap::request_thread----->2");
    anyGridCell(window_, [&](int cx, int cz) {
        if (cell(cx, cz) == 0 &&
            pending_.emplace(requestKey(cx, 0, cz), pos_t<short>{short(cx), 0, short(cz)}).second)
            added.insert(requestKey(cx, 0, cz));
        return false;
    });
    log(L"NetMap::request_thread----->3");
    if (pending_.empty())
        requestBusy_ = false;

    float X = 0, Y = 0, Z = 0;
    if (!camera_ || !camera_(X, Y, Z))
        X = Y = Z = 0;
    const int ccx = cameraChunk(X), ccz = cameraChunk(Z);

    struct Entry {
        int distance;
        pos_t<short> pos;
        bool added;
    };
    // A cell whose chunk has arrived and waits for its store is not asked for again.
    std::set<std::int64_t> arrived;
    for (I_Chunk* c : arrived_) {
        const pos_t<short> p = c->getPos();
        arrived.insert(requestKey(p.x, p.y, p.z));
    }
    std::vector<Entry> entries;
    entries.reserve(pending_.size());
    for (const auto& kv : pending_) {
        if (arrived.count(kv.first))
            continue;
        const long long dx = std::llabs((long long)kv.second.x - ccx);
        const long long dz = std::llabs((long long)kv.second.z - ccz);
        entries.push_back({int(std::sqrt(double(dx * dx + dz * dz))), kv.second, added.count(kv.first) != 0});
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.distance < b.distance; });

    I_NetClient* net = net_ ? net_ : Plug::find(svc::NetClient);
    if (!net) {
        if (!entries.empty())
            log(L"NetMap: no network client for chunk requests");
        return;
    }
    // Every pending cell is asked for again, nearest first: what is still
    // held back from an earlier pass goes, so nothing is held twice. A move
    // leaves out what is on its way (the server has it; asked again, it would
    // answer twice), a forced pass sends that too. A cell that has just
    // become pending is asked for in any case: whatever was on its way for it
    // belongs to an earlier wait, answered or cleared since.
    net->withdrawChunkRequests([](pos_t<short>) { return false; });
    for (const Entry& e : entries)
        if (again || e.added || !net->chunkRequestOnItsWay(e.pos))
            net->requestChunk(e.pos);
}

void Map::donePending(int cx, int cy, int cz)
{
    auto it = pending_.find(requestKey(cx, cy, cz));
    if (it == pending_.end())
        return;
    pending_.erase(it);
    ++answersTaken_;
    if (pending_.empty())
        requestBusy_ = false;
}

// ---- answers

void Map::onChunkRecord(const char* data, int length)
{
    if (!data || length <= 0 || length > MaxRecordBytes) {
        log(L"NetMap: chunk record of a bad size dropped");
        return;
    }
    // Parsed straight out of the network client's buffer, which it reuses;
    // the chunk waits for the next timer tick to be stored and lit.
    I_Chunk* chunk = parseRecord(data, length);
    if (!chunk)
        return;
    if (!timers_)
        timers_ = Plug::find(svc::TimerFactory);
    if (!timers_) {
        storeChunk(chunk);
        return;
    }
    arrived_.push_back(chunk);
    queueStore();
}

void Map::queueStore()
{
    if (storeQueued_ || !timers_)
        return;
    storeQueued_ = true;
    std::weak_ptr<Map*> self = self_;
    timers_->addDelayCall(
        [self] {
            if (auto s = self.lock())
                (*s)->storeArrived();
        },
        1);
}

void Map::storeArrived()
{
    storeQueued_ = false;
    const std::int64_t startUs = util::steadyMicros();
    std::size_t stored = 0;
    while (stored < arrived_.size()) {
        if (stored > 0 && util::steadyMicros() - startUs >= std::int64_t(storeBudgetMs_) * 1000)
            break;
        storeChunk(arrived_[stored++]);
    }
    arrived_.erase(arrived_.begin(), arrived_.begin() + std::ptrdiff_t(stored));
    if (!arrived_.empty())
        queueStore();
}

I_Chunk* Map::parseRecord(const char* data, int length)
{
    if (!factory_) {
        log(L"NetMap: no chunk factory");
        return nullptr;
    }
    I_Chunk* chunk = nullptr;
    factory_->createChunk(&chunk);
    if (!chunk)
        return nullptr;
    if (!chunk->deserialize(data, length)) {
        // An unknown format or a cut record carries no position we can trust.
        log(L"NetMap: chunk record of an unknown format or cut short dropped");
        chunk->release();
        return nullptr;
    }
    return chunk;
}

void Map::storeChunk(I_Chunk* chunk)
{
    if (!chunk)
        return;
    const pos_t<short> pos = chunk->getPos();
    if (pos.y != 0 || !inGrid(pos.x, pos.z)) {
        log(L"NetMap: chunk outside the grid dropped");
        chunk->release();
        return;
    }
    // A chunk the server delivers after saying it had none there is its
    // later word: the chunk takes the mark's place (the player may stand on it).
    if (cell(pos.x, pos.z) != 0 && cell(pos.x, pos.z) != NoChunk) {
        donePending(pos.x, pos.y, pos.z);
        chunk->release();
        return;
    }
    setCell(pos.x, pos.z, reinterpret_cast<std::uintptr_t>(chunk));
    EngineBlock* eb = engineBlock();
    I_Render* render = Plug::find(svc::Render);
    if (eb && eb->threadedRender && render)
        render->justBright(pos);
    else if (bright_)
        bright_->calcBright(chunk);
    donePending(pos.x, pos.y, pos.z);
}

void Map::onNoChunk(int cx, int cy, int cz)
{
    if (cy != 0 || !inGrid(cx, cz)) {
        log(L"NetMap: no-chunk answer outside the grid dropped");
        return;
    }
    // The server never answers "no chunk" for a chunk it delivered; a cell
    // that holds one keeps it (and keeps it drawn).
    if (cell(cx, cz) != 0 && cell(cx, cz) != NoChunk)
        return;
    setCell(cx, cz, NoChunk);
    donePending(cx, cy, cz);
}

// ---- lookups

const oCube* Map::getCube(int x, int y, int z)
{
    if (!inWorld(x, y, z))
        return &FallbackCube;
    const std::uintptr_t c = cell(x / 16, z / 16);
    if (c == 0 || c == NoChunk)
        return &FallbackCube;
    return reinterpret_cast<I_Chunk*>(c)->getCube(x % 16, y, z % 16);
}

I_Chunk* Map::getChunk(int cx, int cy, int cz)
{
    if (cy != 0 || !inGrid(cx, cz))
        return nullptr;
    const std::uintptr_t c = cell(cx, cz);
    if (c == 0 || c == NoChunk)
        return nullptr;
    return reinterpret_cast<I_Chunk*>(c);
}

I_Chunk* Map::getChunkAt(pos_t<int> p)
{
    if (!inWorld(p.x, p.y, p.z))
        return nullptr;
    return getChunk(p.x / 16, 0, p.z / 16);
}

I_Chunk* Map::getChunkByPos(pos_t<short> p) { return getChunk(p.x, p.y, p.z); }

I_Chunk* Map::acquireChunk(int cx, int cy, int cz)
{
    if (cy != 0 || !inGrid(cx, cz))
        return nullptr;
    std::lock_guard<std::mutex> g(cellLock_);
    const std::uintptr_t c = cell(cx, cz);
    if (c == 0 || c == NoChunk)
        return nullptr;
    auto* chunk = reinterpret_cast<I_Chunk*>(c);
    chunk->addRef();
    return chunk;
}

void Map::getRequestArea(MapInfo* out)
{
    if (out)
        *out = window_;
}

void Map::resetChunk(pos_t<short> p)
{
    if (p.y == 0 && inGrid(p.x, p.z))
        setCell(p.x, p.z, 0);
}

bool Map::isChunkMissing(int cx, int cy, int cz) { return getChunk(cx, cy, cz) == nullptr; }

bool Map::hasNoChunk(int cx, int cz) { return inGrid(cx, cz) && cell(cx, cz) == NoChunk; }

void Map::loadedCells(std::vector<pos_t<short>>& out)
{
    out.clear();
    out.reserve(loaded_.size());
    for (std::uint32_t i : loaded_)
        out.push_back({short(i / GridSide), 0, short(i % GridSide)});
}

void Map::clearChunks()
{
    // Records of the map being left that wait for a tick go with it: stored
    // later, they would fill cells of the next map and push its own chunks out.
    for (I_Chunk* chunk : arrived_)
        chunk->release();
    arrived_.clear();
    I_Render* render = Plug::find(svc::Render);
    for (int cx = 0; cx < GridSide; ++cx)
        for (int cz = 0; cz < GridSide; ++cz) {
            const std::uintptr_t c = cell(cx, cz);
            if (c == 0)
                continue;
            if (c == NoChunk) {
                setCell(cx, cz, 0);
                continue;
            }
            auto* chunk = reinterpret_cast<I_Chunk*>(c);
            // The renderer looks the chunk up through this grid: it must
            // still be there when its nodes are taken out of the scene.
            if (render)
                render->removeChunk(chunk->getPos());
            setCell(cx, cz, 0);
            chunk->clearNodes();
            chunk->release();
        }
}

PLUG_REGISTER_MODULE(Map, I_Map)
