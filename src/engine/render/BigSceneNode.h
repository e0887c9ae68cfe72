// A scene node holding the merged geometry of many cubes of one chunk in
// three batches: what is drawn, what the player collides with and what can
// only be picked. Each cube is one run of vertices found again by its
// position, so single cubes can be taken out without a rebuild. Filled by the
// mesh builder on any thread before it is attached; main thread afterwards.
#pragma once

#include "engine/render/BaseSceneNode.h"
#include "engine/render/I_BigSceneNode.h"

#include <CMeshBuffer.h>
#include <S3DVertex.h>

#include <cstdint>
#include <utility>
#include <vector>

class I_Chunk;

namespace irr {
namespace scene {

class SMesh;

struct CubeSlot {
    s32 x = 0, y = 0, z = 0;
    s32 firstVertex = 0;
    s16 vertexCount = 0;
};

// The key of a cube in a batch: x * 2^32 + (y as 16 bits, sign-extended) * 2^16 + z.
std::int64_t cubeKey(s32 x, s32 y, s32 z);

// A batch's cube runs by key. A chunk build adds a run per cube, so this is
// an open-addressed table in one array rather than a node per entry.
class SlotTable {
public:
    using value_type = std::pair<std::int64_t, CubeSlot>;

    // Walks the runs in table order.
    template <class V>
    class Iter {
    public:
        Iter(V* at, V* end, const std::uint8_t* state) : at_(at), end_(end), state_(state) { skip(); }
        V& operator*() const { return *at_; }
        V* operator->() const { return at_; }
        Iter& operator++()
        {
            ++at_;
            ++state_;
            skip();
            return *this;
        }
        bool operator==(const Iter& o) const { return at_ == o.at_; }
        bool operator!=(const Iter& o) const { return at_ != o.at_; }

    private:
        void skip()
        {
            while (at_ != end_ && *state_ != Full) {
                ++at_;
                ++state_;
            }
        }
        V* at_;
        V* end_;
        const std::uint8_t* state_;
    };
    using iterator = Iter<value_type>;
    using const_iterator = Iter<const value_type>;

    CubeSlot& operator[](std::int64_t key);
    iterator find(std::int64_t key);
    const_iterator find(std::int64_t key) const;
    iterator begin() { return iterator(entries_.data(), entries_.data() + entries_.size(), states_.data()); }
    iterator end() { return iterAt(entries_.size()); }
    const_iterator begin() const
    {
        return const_iterator(entries_.data(), entries_.data() + entries_.size(), states_.data());
    }
    const_iterator end() const { return iterAt(entries_.size()); }
    // The run of the key; throws std::out_of_range when there is none.
    const CubeSlot& at(std::int64_t key) const;
    std::size_t count(std::int64_t key) const { return find(key) != end() ? 1 : 0; }
    bool erase(std::int64_t key);
    void reserve(std::size_t n);
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    enum : std::uint8_t { Free = 0, Full = 1, Gone = 2 };
    iterator iterAt(std::size_t i)
    {
        return iterator(entries_.data() + i, entries_.data() + entries_.size(), states_.data() + i);
    }
    const_iterator iterAt(std::size_t i) const
    {
        return const_iterator(entries_.data() + i, entries_.data() + entries_.size(), states_.data() + i);
    }
    std::size_t probe(std::int64_t key) const;
    void rehash(std::size_t capacity);

    std::vector<value_type> entries_;
    std::vector<std::uint8_t> states_;
    std::size_t size_ = 0;
    std::size_t used_ = 0; // full and gone entries: what lengthens a probe
};

class CubeBatch {
public:
    CubeBatch();
    ~CubeBatch();
    CubeBatch(const CubeBatch&) = delete;
    CubeBatch& operator=(const CubeBatch&) = delete;

    // Copies the cube's vertices, moved to (x, y, z), and its indices into the pending arrays.
    void add(s32 x, s32 y, s32 z, const IMeshBuffer* cube);
    // Same from raw arrays (the mesh builder's scratch geometry).
    void add(s32 x, s32 y, s32 z, const video::S3DVertex* v, u32 vertexCount, const u16* idx, u32 indexCount);
    void commit();
    // Merges vertices at equal positions; slots no longer describe the buffer afterwards.
    void weld();
    // Collapses the cube's run to (0, 0, 0); true when it was there (always true once welded).
    bool remove(std::int64_t key);

    SMesh* mesh = nullptr;
    SlotTable slots;
    std::vector<video::S3DVertex> pendingVertices;
    std::vector<u16> pendingIndices;
    bool welded = false;

    SMeshBuffer* buffer() const;
};

class BigSceneNode : public BaseSceneNode, public I_BigSceneNode {
public:
    BigSceneNode(ISceneNode* parent, ISceneManager* mgr, s32 id);
    ~BigSceneNode() override;

    void addCube(std::uint64_t xy, s32 z, IMeshBuffer* cube, s32 collision);
    // The same with the builder's scratch arrays, no copy through a mesh buffer.
    void addCube(std::uint64_t xy, s32 z, const video::S3DVertex* v, u32 vertexCount, const u16* idx,
                 u32 indexCount, s32 collision);
    void addDrawnCube(std::uint64_t xy, s32 z, IMeshBuffer* cube);
    void addDrawnCube(std::uint64_t xy, s32 z, const video::S3DVertex* v, u32 vertexCount, const u16* idx,
                      u32 indexCount);
    void commit();
    void dropHardwareBuffer();
    SMesh* getDrawnMesh() const { return drawn.mesh; }
    SMesh* getSolidMesh() const { return solid.mesh; }
    SMesh* getPickMesh() const { return pick.mesh; }
    // Vertices waiting for the next commit, over all batches (the builder keeps nodes under 16-bit indices).
    u32 pendingDrawnVertices() const { return u32(drawn.pendingVertices.size()); }

    bool delCube(std::uint64_t xy, std::int32_t z) override;
    void showCrack(std::uint64_t xy, std::int32_t z, const wchar_t* texture, std::int32_t stage,
                   std::int32_t face) override;
    void release() override;

    // The process-wide count of nodes made and not yet destroyed.
    static int liveCount();

    bool fresh = true;
    CubeBatch drawn;
    CubeBatch solid;
    CubeBatch pick;
    u8 chunkNode = 1;
    u8 checkError = 0;
    I_Chunk* chunk = nullptr;
    IMeshBuffer* collisionBox = nullptr;
    BigSceneNode* waterNode = nullptr;

private:
    void refillCrackCell(const wchar_t* texture, s32 stage);
};

} // namespace scene
} // namespace irr

// Colour scaling of vertex light: each channel times factor (single precision,
// truncated), at most 255; the warm form tints lamp light towards yellow.
void scaleColour(irr::u32& r, irr::u32& g, irr::u32& b, irr::f32 factor);
void scaleColourWarm(irr::u32& r, irr::u32& g, irr::u32& b, irr::f32 factor);
