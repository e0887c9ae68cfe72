/*
 * Keeps one chunk in memory: a flat cube array, the scene nodes drawn for it and a map of extra
 * records. deserialize fills position and cubes from a record, and serialize writes them back in
 * format 7, without nodes or extras. Callers guard the cubes themselves through lock and unlock,
 * while the methods that touch the extras map take its lock internally. A chunk starts with one
 * reference and deletes itself when release drops the last.
 */
#include "world/Chunk.h"

#include "core/plug/Plug.h"

#include <atomic>
#include <cstring>

namespace {

std::mutex g_liveLock;
int g_liveChunks = 0;
std::atomic<long> g_liveExtras{0};

constexpr int CubeIndexX = chunkfmt::SizeY * chunkfmt::SizeZ; // cubes per x slice
constexpr int CubeIndexY = chunkfmt::SizeZ;

// Low byte first: 0x34, 0x12 gives 0x1234, and 0xFF, 0xFF gives -1.
std::int16_t readI16(const unsigned char* p) { return std::int16_t(p[0] | (p[1] << 8)); }

void writeI16(char* p, std::int16_t v)
{
    p[0] = char(std::uint16_t(v) & 0xFF);
    p[1] = char(std::uint16_t(v) >> 8);
}

} // namespace

Chunk::Chunk()
{
    std::memset(cubes_, 0, sizeof(cubes_));
    std::lock_guard<std::mutex> g(g_liveLock);
    ++g_liveChunks;
}

Chunk::~Chunk()
{
    std::lock_guard<std::mutex> g(extrasLock_);
    // Takes this chunk's records off the process-wide total, which would otherwise keep counting
    // them.
    g_liveExtras -= long(extras_.size());
    extras_.clear();
}

int Chunk::liveCount()
{
    std::lock_guard<std::mutex> g(g_liveLock);
    return g_liveChunks;
}

long Chunk::liveExtras() { return g_liveExtras.load(); }

pos_t<short> Chunk::getPos() { return {x_, y_, z_}; }

void Chunk::setPos(pos_t<short> p)
{
    x_ = p.x;
    y_ = p.y;
    z_ = p.z;
    key_ = std::int64_t(p.x) * (std::int64_t(1) << 32) + std::int64_t(p.y) * (std::int64_t(1) << 16) +
           std::int64_t(p.z);
}

// The mutex is not recursive: a thread that holds it must not lock again.
void Chunk::lock() { cubeLock_.lock(); }
void Chunk::unlock() { cubeLock_.unlock(); }

// Coordinates are local to the chunk and not range-checked. The pointer leads into the chunk's own
// array, so it is good only while the chunk lives.
oCube* Chunk::getCube(int x, int y, int z) { return &cubes_[x * CubeIndexX + y * CubeIndexY + z]; }

oCube* Chunk::getCubeByPos(pos_t<int> p) { return getCube(p.x, p.y, p.z); }

void Chunk::clearNodes() { nodes_.clear(); }
int Chunk::nodeCount() { return int(nodes_.size()); }

irr::scene::ISceneNode* Chunk::getNode(int i)
{
    if (i < 0 || i >= int(nodes_.size()))
        return nullptr;
    return nodes_[std::size_t(i)];
}

// Only the pointer is kept; no reference is taken here, and clearNodes merely forgets the
// pointers.
void Chunk::addNode(irr::scene::ISceneNode* node) { nodes_.push_back(node); }

// `out` must have room for Format7Size bytes: the format byte, three 16-bit coordinates at 1, 3
// and 5, then the cubes from 7.
int Chunk::serialize(char* out)
{
    out[0] = 7;
    writeI16(out + 1, x_);
    writeI16(out + 3, y_);
    writeI16(out + 5, z_);
    std::memcpy(out + 7, cubes_, chunkfmt::CubeBytes);
    return chunkfmt::Format7Size;
}

// Returns 1 on success; on 0 the chunk is unchanged, because the length is checked before anything
// is written. Bytes beyond the format's size are ignored.
int Chunk::deserialize(const void* data, int len)
{
    // The record comes off the network: its length decides, never a guess.
    if (!data || len < 1)
        return 0;
    const auto* p = static_cast<const unsigned char*>(data);
    if (p[0] == 7) {
        if (len < chunkfmt::Format7Size)
            return 0;
        setPos({readI16(p + 1), readI16(p + 3), readI16(p + 5)});
        std::memcpy(cubes_, p + 7, chunkfmt::CubeBytes);
        return 1;
    }
    if (p[0] == 6) {
        if (len < chunkfmt::Format6Size)
            return 0;
        setPos({readI16(p + 3), readI16(p + 5), readI16(p + 7)});
        readFormat6(p + 9);
        return 1;
    }
    return 0;
}

void Chunk::readFormat6(const unsigned char* r)
{
    // Old records are 4 bytes in the same x, y, z order; the flag bits were
    // laid out differently and light was not stored.
    const int n = chunkfmt::SizeX * chunkfmt::SizeY * chunkfmt::SizeZ;
    for (int i = 0; i < n; ++i, r += 4) {
        oCube& q = cubes_[i];
        const unsigned f = r[0];
        // Bit 3 has no source in the old record, so its present value stays. With it clear, an old
        // flag byte of 0x1D becomes 0x33: present, hasExtra, opaque and direction 1.
        unsigned flags = q.b[0] & 0x08;
        flags |= f & 0x01;             // present
        flags |= ((f >> 2) & 1u) << 1; // hasExtra
        flags |= ((f >> 1) & 1u) << 2; // directBeam
        flags |= ((f >> 3) & 1u) << 4; // opaque
        flags |= ((f >> 4) & 7u) << 5; // direction
        q.b[0] = std::uint8_t(flags);
        q.b[1] = r[1];
        q.b[2] = r[2];
        q.b[3] = std::uint8_t((q.b[3] & 0xF0) | (r[3] & 0x0F));
        q.b[4] = 0;
    }
}

void Chunk::addRef() { refCount_.fetch_add(1, std::memory_order_relaxed); }

void Chunk::release()
{
    // Decide on the value this call produced, so two releasers cannot both delete.
    if (refCount_.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // No member may be touched after this; the lock and counter below are globals, so they outlive
    // the chunk.
    delete this;
    std::lock_guard<std::mutex> g(g_liveLock);
    --g_liveChunks;
}

std::int64_t Chunk::getKey() { return key_; }

// A record at an occupied place is overwritten, and only a new place raises the total. The
// returned pointer leads into the live map: it survives other insertions but not the removal of
// its record.
ChunkExtra* Chunk::setExtra(const ChunkExtra* e)
{
    std::lock_guard<std::mutex> g(extrasLock_);
    const auto [it, added] = extras_.try_emplace(extraKey(e->x, e->y, e->z));
    if (added)
        ++g_liveExtras;
    it->second = *e;
    return &it->second;
}

int Chunk::extraBegin()
{
    // A copy taken under the lock: the render thread re-lists records while
    // the main thread walks them, so iterating the live map is not safe.
    std::lock_guard<std::mutex> g(extrasLock_);
    extraSnapshot_.clear();
    extraSnapshot_.reserve(extras_.size());
    for (const auto& kv : extras_)
        extraSnapshot_.push_back(kv.second);
    extraCursor_ = 0;
    return int(extraSnapshot_.size());
}

// Hands out pointers into the snapshot, so changes made through them do not reach the map, and the
// next extraBegin invalidates them. There is one cursor per chunk, so two walks cannot overlap.
ChunkExtra* Chunk::extraNext()
{
    if (extraCursor_ >= extraSnapshot_.size())
        return nullptr;
    return &extraSnapshot_[extraCursor_++];
}

void Chunk::clearExtras()
{
    std::lock_guard<std::mutex> g(extrasLock_);
    g_liveExtras -= long(extras_.size());
    extras_.clear();
}

// A null `out` turns this into a plain test for presence.
bool Chunk::getExtra(pos_t<int> u, ChunkExtra* out)
{
    std::lock_guard<std::mutex> g(extrasLock_);
    auto it = extras_.find(extraKey(u.x, u.y, u.z));
    if (it == extras_.end())
        return false;
    if (out)
        *out = it->second;
    return true;
}

bool Chunk::removeExtra(pos_t<int> u)
{
    std::lock_guard<std::mutex> g(extrasLock_);
    if (extras_.erase(extraKey(u.x, u.y, u.z)) == 0)
        return false;
    --g_liveExtras;
    return true;
}

// Splits the value over two fields: 0x12345678 stores 0x5678 in state, then 0x34 and 0x12 in
// stateHigh.
bool Chunk::setExtraState(pos_t<int> u, int value)
{
    std::lock_guard<std::mutex> g(extrasLock_);
    auto it = extras_.find(extraKey(u.x, u.y, u.z));
    if (it == extras_.end())
        return false;
    const auto v = std::uint32_t(value);
    ChunkExtra& e = it->second;
    e.state = std::int16_t(std::uint16_t(v & 0xFFFF));
    e.stateHigh[0] = std::uint8_t(v >> 16);
    e.stateHigh[1] = std::uint8_t(v >> 24);
    return true;
}

PLUG_REGISTER_MODULE(Chunk, I_Chunk)
