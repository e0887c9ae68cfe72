// A column of 16 x 160 x 16 cubes (x, height, z) with its position, lock,
// reference count, mesh nodes and the extra records of its special cubes.
// Made by the BaseData factory when chunk data arrives, read and written by
// the light computation, the mesh builder and the cube operations, and
// released by the map when it lets go of it.
#pragma once

#include "base/ChunkExtra.h"
#include "base/Pos.h"
#include "base/oCube.h"

#include <cstdint>

namespace irr {
namespace scene {
class ISceneNode;
}
} // namespace irr

namespace chunkfmt {
constexpr int SizeX = 16;
constexpr int SizeY = 160;
constexpr int SizeZ = 16;
constexpr int CubeBytes = SizeX * SizeY * SizeZ * 5;       // 204,800
constexpr int Format7Size = 7 + CubeBytes;                 // 204,807
constexpr int Format6Size = 9 + SizeX * SizeY * SizeZ * 4; // 163,849
} // namespace chunkfmt

class I_Chunk {
public:
    virtual pos_t<short> getPos() = 0;
    virtual void setPos(pos_t<short> p) = 0;
    virtual void lock() = 0;
    virtual void unlock() = 0;
    // Local coordinates 0-15, 0-159, 0-15; not checked, no lock taken.
    virtual oCube* getCube(int x, int y, int z) = 0;
    virtual oCube* getCubeByPos(pos_t<int> local) = 0;
    virtual void clearNodes() = 0;
    virtual int nodeCount() = 0;
    virtual irr::scene::ISceneNode* getNode(int i) = 0;
    virtual void addNode(irr::scene::ISceneNode* node) = 0;
    // Writes format 7 into out (at least 204,807 bytes); returns 204,807.
    virtual int serialize(char* out) = 0;
    // Reads format 7 or 6. Returns 1 when read, 0 when the record is of an
    // unknown format or shorter than its format (the chunk is then unchanged).
    virtual int deserialize(const void* data, int len) = 0;
    virtual void addRef() = 0;
    virtual void release() = 0;
    virtual std::int64_t getKey() = 0;
    virtual ChunkExtra* setExtra(const ChunkExtra* e) = 0;
    // A snapshot of the extra records in key order: extraBegin returns the
    // count, then extraNext exactly that many times gives each record.
    virtual int extraBegin() = 0;
    virtual ChunkExtra* extraNext() = 0;
    virtual void clearExtras() = 0;
    virtual bool getExtra(pos_t<int> units, ChunkExtra* out) = 0;
    virtual bool removeExtra(pos_t<int> units) = 0;
    virtual bool setExtraState(pos_t<int> units, int value) = 0;
    virtual ~I_Chunk() = default;
};
