// The build's own cube-kind table and a small world of hand-placed cubes for
// the mesh builder's tests.
#pragma once

#include "core/CoreFixtures.h"
#include "engine/CubeKinds.h"
#include "engine/render/BigSceneNode.h"
#include "engine/render/ChunkMesher.h"
#include "support/TestSupport.h"
#include "support/TestTerrain.h"

#include <gtest/gtest.h>
#include <SMesh.h>

#include <vector>

// Loads the table once per test process, on first use, and shares it read-only between tests. The
// resource root must be set while loadFile() runs, hence the scoped object inside the initialiser.
inline const CubeKinds& buildKinds()
{
    static CubeKinds kinds = [] {
        std::string root = testsupport::resourceDir();
        if (root.empty())
            root = testsupport::defaultResources();
        coretest::ScopedResourceRoot scoped(root + "/");
        CubeKinds k;
        k.loadFile();
        return k;
    }();
    return kinds;
}

class MesherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        chunk = world.addEmpty(0, 0);
        ctx.kinds = &buildKinds();
        ctx.lightKinds = &lightKinds;
        ctx.getCube = [this](int x, int y, int z) { return world.cube(x, y, z); };
        // Negative positions are turned away before the division, since -1 / 16 is 0 in C++ and
        // would wrongly name chunk 0.
        ctx.getChunkAt = [this](pos_t<int> p) -> I_Chunk* {
            return p.x < 0 || p.z < 0 ? nullptr : world.at(p.x / 16, p.z / 16);
        };
        ctx.isChunkWanted = [](int, int, int) { return true; };
    }

    void TearDown() override
    {
        // Each node from buildChunk() carries a reference that the fixture owns.
        for (auto* n : nodes)
            n->drop();
    }

    // A cube at cube coordinates; listed cubes get their extra record.
    oCube* put(int x, int y, int z, int type, bool opaque = true, bool listed = true)
    {
        oCube* q = world.cube(x, y, z);
        testterrain::World::set(q, type);
        q->setFlag(oCube::Opaque, opaque);
        // The flag and the extra record are set together. An unlisted cube still hides its
        // neighbours' faces but adds no geometry itself.
        q->setFlag(oCube::HasExtra, listed);
        if (listed)
            list(x, y, z, type);
        return q;
    }

    // Extra records use world units, 100 to a cube: cube (5, 10, 5) is stored as (500, 1000, 500)
    // in chunk (0, 0).
    void list(int x, int y, int z, int type)
    {
        ChunkExtra e;
        e.x = x * 100;
        e.y = y * 100;
        e.z = z * 100;
        e.state = std::int16_t(type);
        world.at(x / 16, z / 16)->setExtra(&e);
    }

    // Releases the previous result first, so node pointers kept from an earlier build() are stale
    // unless the test grabbed them.
    std::vector<irr::scene::BigSceneNode*>& build()
    {
        for (auto* n : nodes)
            n->drop();
        nodes = ChunkMesher::buildChunk(ctx, chunk);
        return nodes;
    }

    static irr::scene::SMeshBuffer* drawnOf(irr::scene::BigSceneNode* n)
    {
        return static_cast<irr::scene::SMeshBuffer*>(n->getDrawnMesh()->getMeshBuffer(0));
    }

    // Packs x into the low and y into the high 32 bits. Going through uint32 keeps a negative x
    // from spreading its sign into y: xy(-1, 3) is 0x3FFFFFFFF.
    static std::uint64_t xy(int x, int y)
    {
        return std::uint64_t(std::uint32_t(x)) | (std::uint64_t(std::uint32_t(y)) << 32);
    }

    testterrain::World world;
    Chunk* chunk = nullptr;
    LightKinds lightKinds;
    MeshContext ctx;
    std::vector<irr::scene::BigSceneNode*> nodes;
};
