/*
 * Declares the reference-counted chunk, whose cubes and extra records have separate locks, so work
 * on one does not block the other.
 */
#pragma once

#include "base/I_Chunk.h"

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <vector>

class Chunk : public I_Chunk {
public:
    Chunk();
    ~Chunk() override;

    pos_t<short> getPos() override;
    void setPos(pos_t<short> p) override;
    void lock() override;
    void unlock() override;
    oCube* getCube(int x, int y, int z) override;
    oCube* getCubeByPos(pos_t<int> local) override;
    void clearNodes() override;
    int nodeCount() override;
    irr::scene::ISceneNode* getNode(int i) override;
    void addNode(irr::scene::ISceneNode* node) override;
    int serialize(char* out) override;
    int deserialize(const void* data, int len) override;
    void addRef() override;
    void release() override;
    std::int64_t getKey() override;
    ChunkExtra* setExtra(const ChunkExtra* e) override;
    int extraBegin() override;
    ChunkExtra* extraNext() override;
    void clearExtras() override;
    bool getExtra(pos_t<int> units, ChunkExtra* out) override;
    bool removeExtra(pos_t<int> units) override;
    bool setExtraState(pos_t<int> units, int value) override;

    // Set by BaseData::createChunk; stays 0 for a chunk made any other way.
    std::int32_t creationMs = 0;

    // The process-wide count of chunks made and not yet released to zero.
    static int liveCount();
    // The process-wide count of extra records held by live chunks.
    static long liveExtras();

private:
    void readFormat6(const unsigned char* p);

    // Guards extras_ and the filling of the snapshot; extraNext reads the snapshot without it.
    std::mutex extrasLock_;
    std::mutex cubeLock_;
    short x_ = 0, y_ = 0, z_ = 0;
    // Derived from x_, y_ and z_ in setPos, so the coordinates must not be changed elsewhere.
    std::int64_t key_ = 0;
    // Starts at 1: the creator owns the first reference and must release it or pass it on.
    std::atomic<int> refCount_{1};
    oCube cubes_[chunkfmt::SizeX * chunkfmt::SizeY * chunkfmt::SizeZ];
    std::vector<irr::scene::ISceneNode*> nodes_;
    std::map<std::int64_t, ChunkExtra> extras_;
    // Copies for the current extraBegin and extraNext walk, unaffected by later changes to
    // extras_.
    std::vector<ChunkExtra> extraSnapshot_;
    std::size_t extraCursor_ = 0;
};
