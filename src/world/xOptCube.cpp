/*
 * Applies cube removals and placements to loaded chunks and keeps the data that depends on them in
 * step: direct-beam flags, sky light and extra records. An edit resolves its position to a Site,
 * changes the cube under its chunk's lock, then updates the six neighbours. Touched chunks gather
 * in one set for removals and one for placements, and report() passes them to the callbacks.
 * init() copies those callbacks into both sets, so they must be assigned before it runs.
 */
#include "world/xOptCube.h"

#include "core/plug/Plug.h"
#include "base/ChunkExtra.h"
#include "base/CubeTypes.h"
#include "base/I_Chunk.h"

#include <algorithm>

namespace {

constexpr int TopHeight = 159;
constexpr int NoSkyStop = 20; // this type never blocks the sky

// Cube writes take the chunk's lock: the render thread reads (and lights)
// the same bytes under it.
class ChunkGuard {
public:
    explicit ChunkGuard(I_Chunk* c) : c_(c) { c_->lock(); }
    ~ChunkGuard() { c_->unlock(); }
    ChunkGuard(const ChunkGuard&) = delete;
    ChunkGuard& operator=(const ChunkGuard&) = delete;

private:
    I_Chunk* c_;
};

// Extra records are keyed by cube position times 100, so lookups and removals must convert first.
pos_t<int> units(pos_t<int> p) { return {p.x * 100, p.y * 100, p.z * 100}; }

ChunkExtra newExtra(pos_t<int> p, int type)
{
    ChunkExtra e;
    e.x = p.x * 100;
    e.y = p.y * 100;
    e.z = p.z * 100;
    e.state = std::int16_t(type);
    return e;
}

const pos_t<int> kSides[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};

pos_t<int> plus(pos_t<int> p, pos_t<int> d) { return {p.x + d.x, p.y + d.y, p.z + d.z}; }

// directBeam for every height of a column: open above the highest present
// cube that is not of the sky-passing type. Caller holds the chunk's lock.
void skyColumn(I_Chunk* chunk, int lx, int lz)
{
    // With no blocking cube top stays 0, so height 0 never gets the flag. A highest blocker at 70
    // opens 71 to 159; an empty column opens 1 to 159.
    int top = 0;
    for (int h = TopHeight; h >= 0; --h) {
        const oCube* c = chunk->getCube(lx, h, lz);
        if (c->present() && c->type() != NoSkyStop) {
            top = h;
            break;
        }
    }
    for (int h = 0; h <= TopHeight; ++h)
        chunk->getCube(lx, h, lz)->setFlag(oCube::DirectBeam, h > top);
}

bool blocksAll(const oCube& c)
{
    const int t = c.type();
    return c.present() && c.opaque() && t != cubetype::Empty && t != cubetype::Water && !cubetype::isModel(t);
}

} // namespace

void xOptCube::EditSet::report()
{
    // A callback must not start an edit on the same set, because the nested report would clear the
    // set while this loop walks it.
    for (const pos_t<short>& p : chunks)
        if (onChanged)
            onChanged(p);
    // The hook runs even when no chunk was marked, as after an empty batch.
    if (hook)
        hook();
    chunks.clear();
}

void xOptCube::init()
{
    removeSet_.onChanged = putSet_.onChanged = onChunkChanged;
    removeSet_.hook = putSet_.hook = hook;
}

xOptCube::Site xOptCube::site(int x, int y, int z)
{
    // Negative coordinates must be refused before dividing: -1 / 16 is 0, which would pick chunk 0
    // with local index -1.
    if (x < 0 || y < 0 || z < 0 || y > TopHeight || !getChunkAt)
        return {};
    I_Chunk* chunk = getChunkAt({x, y, z});
    if (!chunk)
        return {};
    const pos_t<short> cp = chunk->getPos();
    // The chunk counts only if it covers the position: x = 35 needs chunk 2 and then reads local
    // column 3.
    if (cp.x != x / 16 || cp.y != 0 || cp.z != z / 16)
        return {};
    return {chunk, chunk->getCube(x % 16, y, z % 16)};
}

oCube xOptCube::read(const Site& s)
{
    ChunkGuard g(s.chunk);
    return *s.cube;
}

void xOptCube::markNeighbours(ChunkSet& set, int x, int y, int z)
{
    // Local 10 to 15 marks the next chunk, 0 to 4 the previous one, 5 to 9 none. For x = 26, z =
    // 35 the locals are 10 and 3 in chunk (1, 2), so (2, 2), (1, 1) and (2, 1) are marked.
    const int cx = x / 16, cy = y / 160, cz = z / 16;
    const int lx = x % 16, ly = y % 160, lz = z % 16;
    pos_t<short> marked[3];
    int n = 0;
    int side = 0; // +1 east, -1 west
    if (lx >= 10)
        side = 1;
    else if (lx <= 4)
        side = -1;
    if (side)
        marked[n++] = {short(cx + side), short(cy), short(cz)};
    int row = 0;
    if (lz >= 10)
        row = 1;
    else if (lz <= 4)
        row = -1;
    if (row) {
        marked[n++] = {short(cx), short(cy), short(cz + row)};
        if (side)
            marked[n++] = {short(cx + side), short(cy), short(cz + row)};
    }
    for (int i = 0; i < n; ++i)
        set.insert(marked[i]);
    if (n == 0)
        return;
    // Heights from 106 up also mark the chunks above those already marked, heights below 53 the
    // ones beneath; 53 to 105 add nothing.
    const int up = ly >= 106 ? 1 : (ly < 53 ? -1 : 0);
    if (up)
        for (int i = 0; i < n; ++i)
            set.insert({marked[i].x, short(marked[i].y + up), marked[i].z});
}

int xOptCube::exposeNeighbour(pos_t<int> n)
{
    Site s = site(n);
    if (!s)
        return 0;
    removeSet_.chunks.insert(s.chunk->getPos());
    ChunkGuard g(s.chunk);
    // A present neighbour now has an open face, so it needs an extra record again if writeCube
    // dropped it while the cube was enclosed. An existing record is left untouched.
    if (s.cube->present()) {
        ChunkExtra existing;
        if (s.chunk->getExtra(units(n), &existing))
            return 0;
        const ChunkExtra e = newExtra(n, s.cube->type());
        s.chunk->setExtra(&e);
        s.cube->setFlag(oCube::HasExtra, true);
        return 0;
    }
    return s.cube->directBeam() ? 0 : s.cube->skyLight();
}

// Light from the neighbours, the border chunks and the extra record of a
// cube that has just been cleared.
void xOptCube::settleRemoved(pos_t<int> p, const Site& s)
{
    // No lock is held during this loop, since exposeNeighbour locks the neighbour's chunk itself,
    // and that is usually this same chunk.
    int m = 0;
    for (const pos_t<int>& d : kSides)
        m = std::max(m, exposeNeighbour(plus(p, d)));
    {
        ChunkGuard g(s.chunk);
        if (!s.cube->directBeam())
            s.cube->setSkyLight(m);
    }
    markNeighbours(removeSet_.chunks, p.x, p.y, p.z);
    removeSet_.chunks.insert(s.chunk->getPos());
    ChunkGuard g(s.chunk);
    s.chunk->removeExtra(units(p));
}

bool xOptCube::removeCube(pos_t<int> p)
{
    if (p.y >= TopHeight)
        return false;
    Site s = site(p); // nothing to remove where no chunk is loaded
    if (!s)
        return false;
    {
        ChunkGuard g(s.chunk);
        if (!s.cube->present()) {
            s.cube->setFlag(oCube::HasExtra, false);
            return false;
        }
        s.cube->setFlag(oCube::Present, false);
        s.cube->setFlag(oCube::HasExtra, false);
        s.cube->setSkyLight(0);
        s.cube->setType(0);
        // This must follow clearing Present, which the scan reads, and precede settleRemoved,
        // which relies on the new beam flags.
        skyColumn(s.chunk, p.x % 16, p.z % 16);
    }
    settleRemoved(p, s);
    removeSet_.report();
    return true;
}

bool xOptCube::removeCubes(pos_t<int>* list, int count)
{
    if (list && count > 0) {
        for (int i = 0; i < count; ++i) {
            const pos_t<int> p = list[i];
            Site s = site(p);
            if (!s || p.y > TopHeight - 1)
                continue;
            ChunkGuard g(s.chunk);
            if (!s.cube->present())
                continue;
            s.cube->setFlag(oCube::Present, false);
            s.cube->setFlag(oCube::HasExtra, false);
            s.cube->setSkyLight(0);
            s.cube->setType(0);
            skyColumn(s.chunk, p.x % 16, p.z % 16);
        }
        // Settling waits until the whole batch is cleared, so neighbours removed in the same batch
        // read as empty and get no new extra record.
        for (int i = 0; i < count; ++i) {
            Site s = site(list[i]); // positions without a loaded chunk are skipped
            if (s)
                settleRemoved(list[i], s);
        }
    }
    removeSet_.report();
    return true;
}

bool xOptCube::enclosed(pos_t<int> p)
{
    for (const pos_t<int>& d : kSides) {
        Site s = site(plus(p, d));
        // A missing neighbour counts as open, so cubes at height 0 or beside an unloaded chunk are
        // never enclosed and keep their records.
        if (!s || !blocksAll(read(s)))
            return false;
    }
    return true;
}

bool xOptCube::writeCube(const ins_cube& r)
{
    if (r.y >= TopHeight)
        return false;
    const pos_t<int> p{r.x, r.y, r.z};
    Site s = site(p);
    if (!s)
        return false;
    {
        ChunkGuard g(s.chunk);
        oCube* c = s.cube;
        // Only the beam and reserved bits survive from the old cube. The low three bits of
        // direction move to the top of the byte: 5 becomes 0xA0.
        const std::uint8_t kept = c->b[0] & (oCube::DirectBeam | oCube::Reserved);
        c->b[0] = std::uint8_t(kept | oCube::Present | oCube::HasExtra | ((r.flag2 & 1) ? oCube::Opaque : 0) |
                               ((r.direction & 7) << 5));
        c->setType(r.type & 0xFFFF);
        c->setSubId(r.data & 0xF);
        const ChunkExtra e = newExtra(p, r.type & 0xFFFF);
        s.chunk->setExtra(&e);
    }
    for (const pos_t<int>& d : kSides) {
        const pos_t<int> n = plus(p, d);
        Site ns = site(n);
        if (!ns)
            continue;
        putSet_.chunks.insert(ns.chunk->getPos());
        ChunkExtra existing;
        bool hasRecord;
        {
            ChunkGuard g(ns.chunk);
            hasRecord = ns.cube->present() && ns.chunk->getExtra(units(n), &existing);
        }
        // The new cube may have covered this neighbour's last open face, which makes its record
        // needless. The guard above is already released because enclosed() takes chunk locks too.
        if (hasRecord && enclosed(n)) {
            ChunkGuard g(ns.chunk);
            ns.chunk->removeExtra(units(n));
            ns.cube->setFlag(oCube::HasExtra, false);
        }
    }
    {
        ChunkGuard g(s.chunk);
        skyColumn(s.chunk, p.x % 16, p.z % 16);
    }
    putSet_.chunks.insert(s.chunk->getPos());
    markNeighbours(putSet_.chunks, p.x, p.y, p.z);
    return true;
}

bool xOptCube::putCube(ins_cube record)
{
    const bool ok = writeCube(record);
    if (ok)
        putSet_.report();
    return ok;
}

bool xOptCube::putCubes(ins_cube* list, int count)
{
    if (!list || count <= 0) {
        putSet_.report();
        return true;
    }
    // Stops at the first refused cube; those written before it stay in the map.
    for (int i = 0; i < count; ++i)
        if (!writeCube(list[i]))
            return false; // what was marked so far goes with the next report
    putSet_.report();
    return true;
}

PLUG_REGISTER_MODULE(xOptCube, I_xOptCube)
