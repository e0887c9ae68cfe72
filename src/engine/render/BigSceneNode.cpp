/*
 * Gathers the vertices of many cubes into a few large meshes and still lets one cube be taken out
 * or cracked later. Adding a cube puts its geometry into pending arrays and notes its run in a
 * hash table; commit appends the pending arrays to the mesh buffers. Deleting looks the run up by
 * position and collapses its vertices, so the other runs stay where they are. Edits to a drawn
 * node are followed by dropHardwareBuffer, which also ends the fresh state in which commit welds
 * the solid and pick batches. The functions at the end scale vertex light colours.
 */
#include "engine/render/BigSceneNode.h"

#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "engine/render/I_ImgCover.h"
#include "base/Platform.h"

#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <SMesh.h>
#include <SMeshBuffer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>

namespace irr {
namespace scene {

namespace {

// Orders positions for weld, taking coordinates up to 0.000001 apart as equal. From 16 units
// upwards neighbouring floats lie further apart than that, so only identical values match there.
struct PosLess {
    bool operator()(const core::vector3df& a, const core::vector3df& b) const
    {
        const f32 eps = 0.000001f;
        if (std::fabs(a.X - b.X) > eps)
            return a.X < b.X;
        if (std::fabs(a.Y - b.Y) > eps)
            return a.Y < b.Y;
        if (std::fabs(a.Z - b.Z) > eps)
            return a.Z < b.Z;
        return false;
    }
};

// Which side of the cube a quad of its run lies on, by the coordinate its corners share.
int quadFace(const video::S3DVertex* q, const CubeSlot& s)
{
    auto same = [q](f32 core::vector3df::*axis) {
        return q[0].Pos.*axis == q[1].Pos.*axis && q[0].Pos.*axis == q[2].Pos.*axis &&
               q[0].Pos.*axis == q[3].Pos.*axis;
    };
    // Horizontal quads give 4 whether they are the top or the bottom, which is why showCrack turns
    // face 5 into 4.
    if (same(&core::vector3df::Y))
        return 4;
    // The low side lies at the slot's own coordinate: for a cube at x = 300 a quad at 300 is face
    // 2 and one at 400 is face 3.
    if (same(&core::vector3df::X))
        return q[0].Pos.X == f32(s.x) ? 2 : 3;
    if (same(&core::vector3df::Z))
        return q[0].Pos.Z == f32(s.z) ? 0 : 1;
    return 0;
}

// Staging arrays are handed back to a per-thread pool after each commit, so
// the render thread builds chunk after chunk without fresh pages every time.
struct PendingPool {
    std::vector<std::vector<video::S3DVertex>> vertices;
    std::vector<std::vector<u16>> indices;
};

PendingPool& pendingPool()
{
    thread_local PendingPool pool;
    return pool;
}

constexpr std::size_t PoolArrays = 4;
constexpr std::size_t PoolArrayBytes = 2u << 20;

template <class T>
void takeFromPool(std::vector<T>& v, std::vector<std::vector<T>>& pool)
{
    // An array that already has storage is left alone, since it may hold pending geometry.
    if (v.capacity() == 0 && !pool.empty()) {
        v.swap(pool.back());
        pool.pop_back();
    }
}

template <class T>
void giveToPool(std::vector<T>& v, std::vector<std::vector<T>>& pool)
{
    // An array that is too large, or finds the pool full, is freed by the swap below. Either way v
    // ends without capacity, which is what takeFromPool looks for next time.
    v.clear();
    if (pool.size() < PoolArrays && v.capacity() * sizeof(T) <= PoolArrayBytes)
        pool.push_back(std::move(v));
    std::vector<T>().swap(v);
}

std::atomic<int> g_liveNodes{0};

bool is32Bit(video::ITexture* t) { return t && t->getColorFormat() == video::ECF_A8R8G8B8; }

} // namespace

// Adds the parts instead of joining bits, in unsigned arithmetic so that wrapping is defined.
// Position (100, 200, 300) gives 100 * 2^32 + 200 * 65536 + 300 = 429509837100; a negative z
// borrows from the higher parts.
std::int64_t cubeKey(s32 x, s32 y, s32 z)
{
    const std::uint64_t hi = std::uint64_t(std::uint32_t(x)) << 32;
    const std::int64_t mid = std::int64_t(std::int16_t(std::uint16_t(y))) * 65536;
    return std::int64_t(hi + std::uint64_t(mid) + std::uint64_t(std::int64_t(z)));
}

namespace {

std::size_t slotHash(std::int64_t key)
{
    // The low bits of the product depend only on the low bits of the key, which hold nothing of x.
    // Folding the high bits down brings x into the table index; otherwise cubes that differ only
    // in x would start at the same entry.
    std::uint64_t h = std::uint64_t(key) * 0x9E3779B97F4A7C15ull;
    return std::size_t(h ^ (h >> 29));
}

} // namespace

std::size_t SlotTable::probe(std::int64_t key) const
{
    // The entry holding the key, else the first free one on its path
    // (entries_.size() when the table is empty).
    const std::size_t cap = entries_.size();
    if (cap == 0)
        return 0;
    // The capacity is a power of two, so the mask wraps the index. The loop ends because
    // operator[] keeps at least a quarter of the entries free; gone entries are stepped over.
    const std::size_t mask = cap - 1;
    for (std::size_t i = slotHash(key) & mask;; i = (i + 1) & mask) {
        if (states_[i] == Free || (states_[i] == Full && entries_[i].first == key))
            return i;
    }
}

// Moves the full entries into a table of at least 16 entries, a power of two, and leaves the gone
// ones behind, so used_ falls back to size_. References and iterators into the old table are dead
// afterwards.
void SlotTable::rehash(std::size_t capacity)
{
    std::size_t cap = 16;
    while (cap < capacity)
        cap *= 2;
    std::vector<value_type> entries(cap);
    std::vector<std::uint8_t> states(cap, Free);
    entries.swap(entries_);
    states.swap(states_);
    used_ = size_;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (states[i] == Full) {
            const std::size_t at = probe(entries[i].first);
            entries_[at] = entries[i];
            states_[at] = Full;
        }
}

void SlotTable::reserve(std::size_t n)
{
    // For n = 100 the request is 134 entries, and rehash makes 256.
    if (n * 4 > entries_.size() * 3)
        rehash(n * 4 / 3 + 1);
}

CubeSlot& SlotTable::operator[](std::int64_t key)
{
    // Gone entries count towards the load because they lengthen probes too. With 16 entries twelve
    // keys fit, and the thirteenth moves the table to 32. The test comes before the lookup, so
    // even a known key may cause a rehash.
    if ((used_ + 1) * 4 > entries_.size() * 3)
        rehash(std::max<std::size_t>(16, (size_ + 1) * 2));
    const std::size_t at = probe(key);
    if (states_[at] != Full) {
        // A free entry ends the probe; a gone one on the way is not reused,
        // so the path of every other key stays whole.
        states_[at] = Full;
        entries_[at] = {key, CubeSlot()};
        ++size_;
        ++used_;
    }
    return entries_[at].second;
}

SlotTable::iterator SlotTable::find(std::int64_t key)
{
    if (entries_.empty())
        return end();
    const std::size_t i = probe(key);
    return states_[i] == Full ? iterAt(i) : end();
}

SlotTable::const_iterator SlotTable::find(std::int64_t key) const
{
    if (entries_.empty())
        return end();
    const std::size_t i = probe(key);
    return states_[i] == Full ? iterAt(i) : end();
}

const CubeSlot& SlotTable::at(std::int64_t key) const
{
    const_iterator it = find(key);
    if (it == end())
        throw std::out_of_range("no cube run at this key");
    return it->second;
}

bool SlotTable::erase(std::int64_t key)
{
    if (entries_.empty())
        return false;
    const std::size_t i = probe(key);
    if (states_[i] != Full)
        return false;
    // Marked gone instead of free, because a free entry would end the probe for keys stored beyond
    // it. The entry is won back at the next rehash.
    states_[i] = Gone;
    --size_;
    return true;
}

CubeBatch::CubeBatch() : mesh(new SMesh())
{
    SMeshBuffer* mb = new SMeshBuffer();
    mesh->addMeshBuffer(mb);
    mb->drop();
}

CubeBatch::~CubeBatch()
{
    if (mesh)
        mesh->drop();
}

SMeshBuffer* CubeBatch::buffer() const
{
    if (!mesh || mesh->getMeshBufferCount() == 0)
        return nullptr;
    return static_cast<SMeshBuffer*>(mesh->getMeshBuffer(0));
}

void CubeBatch::add(s32 x, s32 y, s32 z, const IMeshBuffer* cube)
{
    // The raw copy reads standard vertices and 16-bit indices, so other buffers, and a null
    // collision box, add nothing.
    if (!cube || cube->getVertexType() != video::EVT_STANDARD || cube->getIndexType() != video::EIT_16BIT)
        return;
    add(x, y, z, static_cast<const video::S3DVertex*>(cube->getVertices()), cube->getVertexCount(),
        cube->getIndices(), cube->getIndexCount());
}

void CubeBatch::add(s32 x, s32 y, s32 z, const video::S3DVertex* v, u32 vertexCount, const u16* idx,
                    u32 indexCount)
{
    if (!mesh)
        return;
    SMeshBuffer* mb = buffer();
    takeFromPool(pendingVertices, pendingPool().vertices);
    takeFromPool(pendingIndices, pendingPool().indices);
    const u32 before = u32(pendingVertices.size());
    CubeSlot& slot = slots[cubeKey(x, y, z)];
    slot.x = x;
    slot.y = y;
    slot.z = z;
    // The slot counts from the start of the final buffer, the indices below from the start of the
    // pending array. With 1000 committed and 24 pending vertices the run starts at 1024, index 0
    // becomes 24 and commit adds the other 1000.
    slot.firstVertex = s32((mb ? mb->getVertexCount() : 0) + before);
    slot.vertexCount = s16(vertexCount);

    const core::vector3df at{f32(x), f32(y), f32(z)};
    pendingVertices.insert(pendingVertices.end(), v, v + vertexCount);
    video::S3DVertex* out = pendingVertices.data() + before;
    for (u32 i = 0; i < vertexCount; ++i)
        out[i].Pos += at;
    const std::size_t i0 = pendingIndices.size();
    pendingIndices.insert(pendingIndices.end(), idx, idx + indexCount);
    for (std::size_t i = i0; i < pendingIndices.size(); ++i)
        pendingIndices[i] = u16(pendingIndices[i] + before);
}

void CubeBatch::commit()
{
    SMeshBuffer* mb = buffer();
    if (mb && !pendingVertices.empty()) {
        // The engine's append, in bulk: indices move by the buffer's vertex
        // count and the box grows by every new vertex.
        const u32 base = mb->Vertices.size(), n = u32(pendingVertices.size());
        mb->Vertices.set_used(base + n);
        std::copy(pendingVertices.begin(), pendingVertices.end(), mb->Vertices.pointer() + base);
        for (const video::S3DVertex& v : pendingVertices)
            mb->BoundingBox.addInternalPoint(v.Pos);
        const u32 ibase = mb->Indices.size(), m = u32(pendingIndices.size());
        mb->Indices.set_used(ibase + m);
        u16* out = mb->Indices.pointer() + ibase;
        for (u32 i = 0; i < m; ++i)
            out[i] = u16(pendingIndices[i] + base);
        mb->setDirty();
    }
    // The geometry now lives in the buffer: the staging memory goes back.
    giveToPool(pendingVertices, pendingPool().vertices);
    giveToPool(pendingIndices, pendingPool().indices);
}

// Works on the pending arrays only, so it has to run before commit. The first vertex found at a
// position stands for all later ones there, whose normal, colour and texture place are lost; the
// 24 vertices of a plain box become 8.
void CubeBatch::weld()
{
    welded = true;
    std::map<core::vector3df, u16, PosLess> seen;
    std::vector<video::S3DVertex> verts;
    std::vector<u16> idx;
    idx.reserve(pendingIndices.size());
    for (u16 k : pendingIndices) {
        if (k >= pendingVertices.size())
            continue;
        const video::S3DVertex& v = pendingVertices[k];
        auto it = seen.find(v.Pos);
        if (it == seen.end()) {
            it = seen.emplace(v.Pos, u16(verts.size())).first;
            verts.push_back(v);
        }
        idx.push_back(it->second);
    }
    pendingVertices.swap(verts);
    pendingIndices.swap(idx);
}

bool CubeBatch::remove(std::int64_t key)
{
    // Welded vertices may be shared with neighbouring cubes, so collapsing one run would drag
    // their triangles along.
    if (welded)
        return true;
    const auto it = slots.find(key);
    if (it == slots.end())
        return false;
    const CubeSlot s = it->second;
    slots.erase(key);
    if (SMeshBuffer* mb = buffer()) {
        // A run still pending is not in the buffer: only the committed part is touched.
        const u32 n = mb->getVertexCount();
        // With its corners at one point a triangle has no area and draws nothing, while the
        // indices and the starts of other runs stay valid. The count is read as unsigned, so a run
        // of more than 32767 vertices is covered whole.
        for (s32 i = 0; i < s32(std::uint16_t(s.vertexCount)); ++i) {
            const u32 at = u32(s.firstVertex + i);
            if (at < n)
                mb->Vertices[at].Pos.set(0, 0, 0);
        }
    }
    return true;
}

BigSceneNode::BigSceneNode(ISceneNode* parent, ISceneManager* mgr, s32 id)
    : BaseSceneNode(parent, mgr, id, core::vector3df(0, 0, 0), core::vector3df(0, 0, 0), core::vector3df(1, 1, 1),
                    0.f)
{
    setMesh(drawn.mesh);
    ++g_liveNodes;
}

BigSceneNode::~BigSceneNode()
{
    --g_liveNodes;
    if (mesh) {
        // The driver's copy is found through the buffer, so it has to go while the buffer still
        // exists.
        dropHardwareBuffer();
        mesh = nullptr; // it belongs to `drawn`
    }
}

void BigSceneNode::release() { drop(); }

int BigSceneNode::liveCount() { return g_liveNodes.load(); }

void BigSceneNode::addCube(std::uint64_t xy, s32 z, IMeshBuffer* cube, s32 collision)
{
    const s32 x = s32(std::uint32_t(xy)), y = s32(std::uint32_t(xy >> 32));
    drawn.add(x, y, z, cube);
    // With collision 2 the cube's own shape is solid, with 1 the plain box stands in for it, and
    // with any other value the cube can only be picked.
    if (collision == 2)
        solid.add(x, y, z, cube);
    else if (collision == 1)
        solid.add(x, y, z, collisionBox);
    else
        pick.add(x, y, z, cube);
}

void BigSceneNode::addCube(std::uint64_t xy, s32 z, const video::S3DVertex* v, u32 vertexCount, const u16* idx,
                           u32 indexCount, s32 collision)
{
    const s32 x = s32(std::uint32_t(xy)), y = s32(std::uint32_t(xy >> 32));
    drawn.add(x, y, z, v, vertexCount, idx, indexCount);
    if (collision == 2)
        solid.add(x, y, z, v, vertexCount, idx, indexCount);
    else if (collision == 1)
        solid.add(x, y, z, collisionBox);
    else
        pick.add(x, y, z, v, vertexCount, idx, indexCount);
}

void BigSceneNode::addDrawnCube(std::uint64_t xy, s32 z, IMeshBuffer* cube)
{
    drawn.add(s32(std::uint32_t(xy)), s32(std::uint32_t(xy >> 32)), z, cube);
}

void BigSceneNode::addDrawnCube(std::uint64_t xy, s32 z, const video::S3DVertex* v, u32 vertexCount,
                                const u16* idx, u32 indexCount)
{
    drawn.add(s32(std::uint32_t(xy)), s32(std::uint32_t(xy >> 32)), z, v, vertexCount, idx, indexCount);
}

void BigSceneNode::commit()
{
    drawn.commit();
    if (fresh)
        solid.weld();
    solid.commit();
    if (fresh)
        pick.weld();
    pick.commit();
    setMesh(drawn.mesh);
}

void BigSceneNode::dropHardwareBuffer()
{
    // From here on commit no longer welds, so cubes added later keep runs of their own that
    // delCube can find.
    fresh = false;
    if (!mesh || mesh->getMeshBufferCount() == 0)
        return;
    IMeshBuffer* mb = mesh->getMeshBuffer(0);
    // Only a node that was drawn can have a GPU copy, and only the main thread
    // draws: a node still being built never reaches into the driver.
    if (wasDrawn() && SceneManager && SceneManager->getVideoDriver())
        SceneManager->getVideoDriver()->removeHardwareBuffer(mb);
    // With this hint the driver draws from main memory, so later vertex edits show without an
    // upload.
    mb->setHardwareMappingHint(EHM_NEVER, EBT_VERTEX_AND_INDEX);
}

bool BigSceneNode::delCube(std::uint64_t xy, std::int32_t z)
{
    const std::int64_t key = cubeKey(s32(std::uint32_t(xy)), s32(std::uint32_t(xy >> 32)), z);
    // The drawn batch decides: a cube that is not there leaves the other two batches untouched.
    if (!drawn.remove(key))
        return false;
    dropHardwareBuffer();
    solid.remove(key);
    pick.remove(key);
    return true;
}

void BigSceneNode::showCrack(std::uint64_t xy, std::int32_t z, const wchar_t* texture, std::int32_t stage,
                             std::int32_t face)
{
    if (stage < 1 || stage > 10)
        return;
    if (face == 5)
        face = 4;
    const std::int64_t key = cubeKey(s32(std::uint32_t(xy)), s32(std::uint32_t(xy >> 32)), z);
    auto it = drawn.slots.find(key);
    SMeshBuffer* mb = drawn.buffer();
    if (it != drawn.slots.end() && mb && it->second.vertexCount >= 4) {
        const CubeSlot& s = it->second;
        const u32 n = mb->getVertexCount();
        const s32 quads = s.vertexCount / 4;
        for (s32 q = 0; q < quads; ++q) {
            const u32 first = u32(s.firstVertex + q * 4);
            if (first + 4 > n)
                break;
            video::S3DVertex* v = &mb->Vertices[first];
            if (quadFace(v, s) != face)
                continue;
            // One atlas cell is 1/16 = 0.0625 wide, so the quad now shows cell (1, 1), from 0.0625
            // to 0.125 both ways. Cracked faces on the same atlas share this cell, and the last
            // refill decides what they show.
            v[0].TCoords.set(0.0625f, 0.0625f);
            v[1].TCoords.set(0.0625f, 0.125f);
            v[2].TCoords.set(0.125f, 0.125f);
            v[3].TCoords.set(0.125f, 0.0625f);
        }
    }
    dropHardwareBuffer();
    refillCrackCell(texture, stage);
}

// Puts the cube's own picture into the atlas's crack cell (1, 1) and blends
// the crack picture of the stage over it. Every picture comes from a file, so
// formats and sizes are checked; a copy that does not fit is clipped or skipped.
void BigSceneNode::refillCrackCell(const wchar_t* texture, s32 stage)
{
    if (!SceneManager)
        return;
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    video::ITexture* atlas = getMaterial(0).getTexture(0);
    if (!driver || !is32Bit(atlas))
        return;
    const core::dimension2du asz = atlas->getSize();
    const s32 rowPixels = s32(atlas->getPitch() / 4);
    const s32 cellW = s32(asz.Width / 16), cellH = s32(asz.Height / 16);
    if (cellW <= 0 || cellH <= 0 || rowPixels < s32(asz.Width))
        return;

    video::ITexture* own = texture ? driver->getTexture(wideToUtf8(texture).c_str()) : nullptr;
    auto* dest = static_cast<u8*>(atlas->lock());
    if (!dest)
        return;
    // The cube's picture is used only when it fills the cell exactly and has no padding at the row
    // ends.
    if (is32Bit(own) && s32(own->getSize().Width) == cellW && s32(own->getSize().Height) == cellH &&
        own->getPitch() == own->getSize().Width * 4) {
        if (const void* src = own->lock(video::ETLM_READ_ONLY)) {
            if (auto cover = Plug::createPrivate(mod::ImgCover)) {
                cover->setRect(rowPixels, s32(asz.Height), cellW, cellH, cellW, cellH);
                cover->cover(dest, src);
            }
            own->unlock();
        }
    }

    const std::string path =
        std::string(platform::resourceRoot()) + "media/icon/裂纹/" + std::to_string(stage) + ".png";
    video::ITexture* crack = driver->getTexture(path.c_str());
    if (is32Bit(crack)) {
        const s32 cw = s32(crack->getSize().Width), ch = s32(crack->getSize().Height);
        const s32 cpitch = s32(crack->getPitch() / 4);
        if (const auto* src = static_cast<const u8*>(crack->lock(video::ETLM_READ_ONLY))) {
            const s32 h = std::min(cellH, ch), w = std::min(cellW, cw);
            for (s32 i = 0; i < h; ++i) {
                // Source rows are taken in reverse: with h = 16, the cell's row 0 gets source row
                // 15. Both sides step by their pitch, which may be wider than the picture.
                const u8* srow = src + std::size_t(h - 1 - i) * std::size_t(cpitch) * 4;
                u8* drow = dest + (std::size_t(cellH + i) * std::size_t(rowPixels) + std::size_t(cellW)) * 4;
                for (s32 j = 0; j < w; ++j) {
                    const u8* sp = srow + j * 4;
                    u8* dp = drow + j * 4;
                    // Divided by 256, so even alpha 255 lets a trace of the ground through. Source
                    // 200 at alpha 128 over 100 gives 150; the destination's own alpha is not
                    // touched.
                    const double a = sp[3] / 256.0;
                    for (int c = 0; c < 3; ++c)
                        dp[c] = u8(a * sp[c] + (1.0 - a) * dp[c]);
                }
            }
            atlas->unlock();
            crack->unlock();
            return;
        }
    }
    atlas->unlock();
}

} // namespace scene
} // namespace irr

void scaleColour(irr::u32& r, irr::u32& g, irr::u32& b, irr::f32 factor)
{
    r = std::min<irr::u32>(255, irr::u32(irr::f32(r) * factor));
    g = std::min<irr::u32>(255, irr::u32(irr::f32(g) * factor));
    b = std::min<irr::u32>(255, irr::u32(irr::f32(b) * factor));
}

void scaleColourWarm(irr::u32& r, irr::u32& g, irr::u32& b, irr::f32 factor)
{
    r = irr::u32(irr::f32(r) * factor);
    g = irr::u32(irr::f32(g) * factor);
    b = irr::u32(irr::f32(b) * factor);
    r = std::min<irr::u32>(255, r);
    // The fixed values are what a channel capped at 255 gives: 255 * 0.9 = 229.5 and 255 * 0.75 =
    // 191.25, both cut off.
    g = g > 255 ? 229 : irr::u32(double(g) * 0.9);
    b = b > 255 ? 191 : irr::u32(double(b) * 0.75);
}
