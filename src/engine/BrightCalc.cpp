#include "engine/BrightCalc.h"

#include "base/CubeTypes.h"
#include "core/plug/Plug.h"
#include "engine/I_LuaApi.h"
#include "base/I_Chunk.h"

#include <algorithm>
#include <cstdint>
#include <mutex>

namespace {

// Levels are distances: smaller is brighter, 13 is dark, nothing spreads past 11.
constexpr int Dark = 13;
constexpr int NoValue = 14;
constexpr int SpreadStop = 12;

constexpr int Neighbours[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 0, 1}, {0, 0, -1}, {0, 1, 0}, {0, -1, 0}};

constexpr int CubesPerX = chunkfmt::SizeY * chunkfmt::SizeZ;
constexpr int CubesPerY = chunkfmt::SizeZ;

// The same neighbours as steps through one chunk's cube array.
constexpr int NeighbourStep[6] = {CubesPerX, -CubesPerX, 1, -1, CubesPerY, -CubesPerY};

constexpr unsigned AllInside = 0x3F;

// Which of the six neighbours (in the order of Neighbours) lie in the cube's
// own chunk, one bit each: those are a step through its array away.
inline unsigned insideMask(int x, int y, int z)
{
    const int lx = x & 15, lz = z & 15;
    return unsigned(lx < 15) | unsigned(lx > 0) << 1 | unsigned(lz < 15) << 2 | unsigned(lz > 0) << 3 |
           unsigned(y < chunkfmt::SizeY - 1) << 4 | unsigned(y > 0) << 5;
}

std::mutex& processLock()
{
    static std::mutex m;
    return m;
}

// Per-type answers of the script interface, -1 until asked.
struct TypeCache {
    std::atomic<std::int16_t> v[65536];
    TypeCache() { clear(); }
    void clear()
    {
        for (auto& e : v)
            e.store(-1, std::memory_order_relaxed);
    }
};

TypeCache& seedTransCache()
{
    static TypeCache c;
    return c;
}
TypeCache& spreadTransCache()
{
    static TypeCache c;
    return c;
}
TypeCache& lightCache()
{
    static TypeCache c;
    return c;
}

bool inBand(int local) { return local == 0 || local == 1 || local == 15; }

enum class Level { Sky, Lamp };

int levelOf(const oCube& c, Level l) { return l == Level::Sky ? c.skyLight() : c.blockLight(); }

void setLevel(oCube& c, Level l, int v)
{
    if (l == Level::Sky)
        c.setSkyLight(v);
    else
        c.setBlockLight(v);
}

} // namespace

// The chunks a computation may write: the batch and the loaded neighbours it
// holds locked. Cubes anywhere else are read through the world's lookup and
// never written (that may be the map's shared default record).
struct BrightCalc::Region {
    struct Cell {
        int cx, cz;
        oCube* base;
    };
    std::vector<Cell> cells;
    mutable const Cell* last = nullptr;

    // A direct table over the cells' bounding square, when it is small (it
    // is for the batches the renderer and the map hand in).
    std::vector<oCube*> grid;
    int minCx = 0, minCz = 0, gridW = 0, gridH = 0;

    void index()
    {
        grid.clear();
        if (cells.empty())
            return;
        int maxCx = cells[0].cx, maxCz = cells[0].cz;
        minCx = maxCx;
        minCz = maxCz;
        for (const Cell& c : cells) {
            minCx = std::min(minCx, c.cx);
            minCz = std::min(minCz, c.cz);
            maxCx = std::max(maxCx, c.cx);
            maxCz = std::max(maxCz, c.cz);
        }
        gridW = maxCx - minCx + 1;
        gridH = maxCz - minCz + 1;
        if (gridW * gridH > 4096)
            return;
        grid.assign(std::size_t(gridW * gridH), nullptr);
        for (const Cell& c : cells)
            grid[std::size_t((c.cz - minCz) * gridW + (c.cx - minCx))] = c.base;
    }

    oCube* at(int x, int y, int z) const
    {
        if (x < 0 || z < 0 || y < 0 || y >= chunkfmt::SizeY)
            return nullptr;
        const int cx = x >> 4, cz = z >> 4;
        if (!grid.empty()) {
            const unsigned gx = unsigned(cx - minCx), gz = unsigned(cz - minCz);
            if (gx >= unsigned(gridW) || gz >= unsigned(gridH))
                return nullptr;
            oCube* base = grid[gz * unsigned(gridW) + gx];
            return base ? base + (x & 15) * CubesPerX + y * CubesPerY + (z & 15) : nullptr;
        }
        if (!last || last->cx != cx || last->cz != cz) {
            const Cell* hit = nullptr;
            for (const Cell& c : cells)
                if (c.cx == cx && c.cz == cz) {
                    hit = &c;
                    break;
                }
            if (!hit)
                return nullptr;
            last = hit;
        }
        return last->base + (x & 15) * CubesPerX + y * CubesPerY + (z & 15);
    }

    bool has(int cx, int cz) const
    {
        for (const Cell& c : cells)
            if (c.cx == cx && c.cz == cz)
                return true;
        return false;
    }
};

namespace {

struct Entry {
    int x, y, z;
    oCube* c;
};

// A cube of the batch where light may enter, packed small because a batch
// has tens of thousands: the batch chunk's index and the cube's index in it.
using Candidate = std::uint32_t;

struct BatchChunk {
    oCube* base;
    int wx, wz; // world coordinates of its cube (0, 0, 0)
};

struct Unpacked {
    int x, y, z;
    oCube* c;
    bool band;
};

inline Unpacked unpack(Candidate k, const std::vector<BatchChunk>& chunks)
{
    const BatchChunk& b = chunks[k >> 16];
    const int i = int(k & 0xFFFF);
    const int lx = i / CubesPerX, rest = i % CubesPerX, y = rest / CubesPerY, lz = rest % CubesPerY;
    return {b.wx + lx, y, b.wz + lz, b.base + i, inBand(lx) || inBand(lz)};
}

class Pass {
public:
    Pass(const BrightCalc::CubeFn& cubeFn, const oCube& fallback, const std::atomic<bool>* cancel, I_LuaApi* api)
        : cubeFn_(cubeFn), fallback_(fallback), cancel_(cancel), api_(api)
    {}

    bool cancelled() const { return cancel_ && cancel_->load(std::memory_order_relaxed); }

    // A neighbour to read: ours when in the region, else whatever the world answers.
    template <class R>
    const oCube& read(const R& region, int x, int y, int z) const
    {
        if (oCube* c = region.at(x, y, z))
            return *c;
        if (cubeFn_) {
            if (const oCube* c = cubeFn_(x, y, z))
                return *c;
        }
        return fallback_;
    }

    bool passable(const oCube& c, TypeCache& cache) const
    {
        if (!c.present())
            return true;
        const int t = c.type();
        if (t == cubetype::Water || t == cubetype::Glass || t == cubetype::Torch)
            return true;
        return trans(t, cache);
    }

    int lightLevel(int type) const
    {
        if (type == cubetype::Glowstone || type == cubetype::Lamp)
            return 1;
        if (type == cubetype::Torch)
            return 2;
        auto& slot = lightCache().v[type];
        int v = slot.load(std::memory_order_relaxed);
        if (v >= 0)
            return v;
        I_LuaApi* api = scriptApi();
        if (!api)
            return 0;
        // A script value outside the levels a cube can hold is clamped, not trusted.
        v = std::clamp<int>(api->getLightLevel(type), 0, Dark);
        slot.store(std::int16_t(v), std::memory_order_relaxed);
        return v;
    }

    template <class R>
    void spread(const R& region, std::vector<Entry>& queue, Level level)
    {
        TypeCache& cache = spreadTransCache();
        for (std::size_t head = 0; head < queue.size(); ++head) {
            if (cancelled())
                return;
            const Entry e = queue[head];
            const int next = levelOf(*e.c, level) + 1;
            if (next >= SpreadStop)
                continue;
            const unsigned inside = insideMask(e.x, e.y, e.z);
            for (int i = 0; i < 6; ++i) {
                const auto& d = Neighbours[i];
                const int nx = e.x + d[0], ny = e.y + d[1], nz = e.z + d[2];
                if (nx < 0 || ny < 0 || nz < 0)
                    continue;
                oCube* n = (inside >> i & 1u) ? e.c + NeighbourStep[i] : region.at(nx, ny, nz);
                if (!n || !passable(*n, cache))
                    continue;
                if (level == Level::Sky && n->directBeam())
                    continue;
                const int cur = levelOf(*n, level);
                if (cur != 0 && cur <= next)
                    continue;
                setLevel(*n, level, next);
                queue.push_back({nx, ny, nz, n});
            }
        }
    }

private:
    I_LuaApi* scriptApi() const { return api_ ? api_ : Plug::find(svc::LuaApi); }

    bool trans(int type, TypeCache& cache) const
    {
        auto& slot = cache.v[type];
        int v = slot.load(std::memory_order_relaxed);
        if (v >= 0)
            return v != 0;
        I_LuaApi* api = scriptApi();
        if (!api)
            return false; // not cached: the script interface may come later
        const bool t = api->isTrans(type);
        slot.store(t ? 1 : 0, std::memory_order_relaxed);
        return t;
    }

    const BrightCalc::CubeFn& cubeFn_;
    const oCube& fallback_;
    const std::atomic<bool>* cancel_;
    I_LuaApi* api_;
};

} // namespace

struct BrightCalc::Work {
    std::vector<Candidate> candidates;
    std::vector<BatchChunk> chunks;
    std::vector<Entry> queue;
    std::vector<Entry> lamps;
    std::vector<Candidate> listed; // cubes marked for an extra record, in array order
};

BrightCalc::BrightCalc() : work_(std::make_unique<Work>()) {}
BrightCalc::~BrightCalc() = default;

void BrightCalc::init() {}

void BrightCalc::setCancelFlag(const std::atomic<bool>* flag) { cancel_ = flag; }
void BrightCalc::setCubeFn(CubeFn fn) { cubeFn_ = std::move(fn); }
void BrightCalc::setChunkFn(ChunkFn fn) { chunkFn_ = std::move(fn); }
void BrightCalc::setScriptApi(I_LuaApi* api) { api_ = api; }

void BrightCalc::forgetScriptAnswers()
{
    std::lock_guard<std::mutex> g(processLock());
    seedTransCache().clear();
    spreadTransCache().clear();
    lightCache().clear();
}

void BrightCalc::calcBright(I_Chunk* chunk)
{
    if (!chunk)
        return;
    lightBatch({chunk});
}

void BrightCalc::addChunk(I_Chunk* chunk)
{
    if (!chunk ||
        std::any_of(pending_.begin(), pending_.end(), [chunk](const ChunkRef& r) { return r.get() == chunk; }))
        return;
    pending_.push_back(ChunkRef::share(chunk));
}

void BrightCalc::calcPending()
{
    std::vector<ChunkRef> held;
    held.swap(pending_);
    if (held.empty())
        return;
    std::vector<I_Chunk*> batch;
    for (const ChunkRef& r : held)
        batch.push_back(r.get());
    lightBatch(batch);
}

void BrightCalc::lightBatch(const std::vector<I_Chunk*>& batch)
{
    // Light spreads at most 11 cubes, so it can reach the eight chunks around
    // each batch chunk and no further. Those that are loaded are held (the
    // caller holds the batch) and locked with the batch, all in key order, so
    // that two computations (or a computation and an edit) never wait on each
    // other in a circle.
    Region region;
    std::vector<I_Chunk*> held;
    std::vector<ChunkRef> neighbours;
    for (I_Chunk* c : batch) {
        const pos_t<short> p = c->getPos();
        if (p.y != 0 || region.has(p.x, p.z))
            continue;
        region.cells.push_back({p.x, p.z, c->getCube(0, 0, 0)});
        held.push_back(c);
    }
    if (chunkFn_) {
        const std::size_t batchCells = region.cells.size();
        for (std::size_t i = 0; i < batchCells; ++i) {
            const int bx = region.cells[i].cx, bz = region.cells[i].cz;
            for (int dz = -1; dz <= 1; ++dz)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int cx = bx + dx, cz = bz + dz;
                    if (cx < 0 || cz < 0 || cx > 32767 || cz > 32767 || region.has(cx, cz))
                        continue;
                    ChunkRef n = chunkFn_({short(cx), 0, short(cz)});
                    if (!n || std::find(held.begin(), held.end(), n.get()) != held.end())
                        continue;
                    region.cells.push_back({cx, cz, n->getCube(0, 0, 0)});
                    held.push_back(n.get());
                    neighbours.push_back(std::move(n));
                }
        }
    }
    region.index();
    std::vector<I_Chunk*> order = held;
    std::sort(order.begin(), order.end(), [](I_Chunk* a, I_Chunk* b) { return a->getKey() < b->getKey(); });
    for (I_Chunk* c : order)
        c->lock();
    std::vector<I_Chunk*> lit;
    for (I_Chunk* c : batch)
        if (c->getPos().y == 0 && std::find(lit.begin(), lit.end(), c) == lit.end())
            lit.push_back(c);
    calcCore(lit, region);
    for (I_Chunk* c : order)
        c->unlock();
}

void BrightCalc::calcCore(const std::vector<I_Chunk*>& batch, Region& region)
{
    std::lock_guard<std::mutex> g(processLock());
    // With chunks held for the batch (the region: the batch and every loaded
    // chunk around it, as far as light can reach), a place outside it was not
    // loaded when the batch began, and reads as unloaded: the world's lookup
    // would reach into a chunk the main thread may store and free meanwhile.
    static const BrightCalc::CubeFn none;
    Pass pass(chunkFn_ ? none : cubeFn_, fallback_, cancel_, api_);
    if (pass.cancelled())
        return;

    std::vector<Candidate>& candidates = work_->candidates;
    std::vector<BatchChunk>& chunks = work_->chunks;
    std::vector<Entry>& queue = work_->queue;
    std::vector<Entry>& lamps = work_->lamps;
    std::vector<Candidate>& listed = work_->listed;
    candidates.clear();
    chunks.clear();
    queue.clear();
    lamps.clear();
    listed.clear();
    TypeCache& seedCache = seedTransCache();

    // 1. Seeding: reset both levels, note where light may enter, light the lamps.
    for (I_Chunk* chunk : batch) {
        const pos_t<short> p = chunk->getPos();
        const int wx = p.x * 16, wz = p.z * 16;
        oCube* base = chunk->getCube(0, 0, 0);
        oCube* c = base;
        const Candidate tag = Candidate(chunks.size()) << 16;
        chunks.push_back({base, wx, wz});
        for (int x = 0; x < 16; ++x)
            for (int y = 0; y < 160; ++y) {
                if (pass.cancelled())
                    return;
                for (int z = 0; z < 16; ++z, ++c) {
                    if (c->hasExtra())
                        listed.push_back(tag | Candidate(c - base));
                    const bool open = c->directBeam();
                    const bool band = inBand(x) || inBand(z);
                    if (pass.passable(*c, seedCache) && (!open || band))
                        candidates.push_back(tag | Candidate(c - base));
                    c->b[4] = open ? 0 : std::uint8_t(Dark);
                    c->b[0] &= std::uint8_t(~oCube::Reserved);
                    // The lamp sweep, folded into the same visit: it touches only
                    // this cube and keeps the same order.
                    if (c->present()) {
                        const int lvl = pass.lightLevel(c->type());
                        if (lvl > 0) {
                            c->setBlockLight(lvl);
                            lamps.push_back({wx + x, y, wz + z, c});
                        }
                    }
                }
            }
    }

    // 2. Sky edge: a closed cube beside (or under) an open one gets level 1.
    for (Candidate packed : candidates) {
        const Unpacked k = unpack(packed, chunks);
        if (k.c->directBeam())
            continue;
        const unsigned inside = insideMask(k.x, k.y, k.z);
        for (int i = 0; i < 5; ++i) {
            if (pass.cancelled())
                return;
            const auto& d = Neighbours[i];
            const oCube& n =
                (inside >> i & 1u) ? k.c[NeighbourStep[i]] : pass.read(region, k.x + d[0], k.y + d[1], k.z + d[2]);
            if (n.directBeam()) {
                k.c->setSkyLight(1);
                queue.push_back({k.x, k.y, k.z, k.c});
                break;
            }
        }
    }
    // 3 and 4.
    pass.spread(region, queue, Level::Sky);
    pass.spread(region, lamps, Level::Lamp);

    // 5 and 6: take up what the neighbours (also those of other chunks) already hold.
    auto borrow = [&](Level level, bool bandOnly) {
        queue.clear();
        for (Candidate packed : candidates) {
            if (pass.cancelled())
                return false;
            const Unpacked k = unpack(packed, chunks);
            if (level == Level::Sky ? k.c->directBeam() : (bandOnly && !k.band))
                continue;
            int cur = levelOf(*k.c, level);
            if (cur == 0 || cur >= NoValue)
                cur = Dark;
            // A cube whose six neighbours all lie in its own chunk can only
            // borrow what this computation's spread already brought it: every
            // level in the batch that offers light was set through the queue.
            const unsigned inside = insideMask(k.x, k.y, k.z);
            if (inside == AllInside)
                continue;
            int best = NoValue;
            for (int i = 0; i < 6; ++i) {
                const auto& d = Neighbours[i];
                const int ny = k.y + d[1];
                if (ny < 0)
                    continue;
                const oCube& n =
                    (inside >> i & 1u) ? k.c[NeighbourStep[i]] : pass.read(region, k.x + d[0], ny, k.z + d[2]);
                const int v = levelOf(n, level);
                const int offer = (v == 0 || v >= NoValue) ? NoValue : v + 1;
                best = std::min(best, offer);
            }
            // Borrowed light obeys the same limit as spread light, so a chunk
            // border comes out the same whichever side was lit first.
            if (best < cur && best < SpreadStop) {
                setLevel(*k.c, level, best);
                queue.push_back({k.x, k.y, k.z, k.c});
            }
        }
        pass.spread(region, queue, level);
        return true;
    };
    if (!borrow(Level::Sky, false))
        return;
    // Lamp light can only be borrowed from a lamp level that still spreads:
    // without a lamp in the batch, the batch holds none, and the layers just
    // outside it are all the band cubes read besides their own.
    auto lampOutside = [&] {
        for (const BatchChunk& b : chunks)
            for (int y = 0; y < chunkfmt::SizeY; ++y)
                for (int i = 0; i < 16; ++i) {
                    const int around[4][2] = {{b.wx - 1, b.wz + i}, {b.wx + 16, b.wz + i}, {b.wx + i, b.wz - 1},
                                              {b.wx + i, b.wz + 16}};
                    for (const auto& xz : around) {
                        const int v = pass.read(region, xz[0], y, xz[1]).blockLight();
                        if (v != 0 && v + 1 < SpreadStop)
                            return true;
                    }
                }
        // Above the top the world's lookup answers.
        for (const BatchChunk& b : chunks)
            for (int i = 0; i < 16; ++i)
                for (int k = 0; k < 16; ++k) {
                    const int v = pass.read(region, b.wx + i, chunkfmt::SizeY, b.wz + k).blockLight();
                    if (v != 0 && v + 1 < SpreadStop)
                        return true;
                }
        return false;
    };
    if ((!lamps.empty() || lampOutside()) && !borrow(Level::Lamp, true))
        return;

    // 7. Re-list every cube marked for an extra record; the mesh builder builds exactly those.
    if (pass.cancelled())
        return;
    for (Candidate packed : listed) {
        const Unpacked k = unpack(packed, chunks);
        ChunkExtra e;
        e.x = k.x * 100;
        e.y = k.y * 100;
        e.z = k.z * 100;
        e.state = std::int16_t(k.c->type());
        batch[packed >> 16]->setExtra(&e);
    }
}

PLUG_REGISTER_MODULE(BrightCalc, I_BrightCalc)
