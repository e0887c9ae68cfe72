/*
 * Exercises the node that gathers many cubes into shared mesh buffers, the colour and picture
 * helpers beside it, and the table that maps cube keys to vertex runs. Tests add a template cube
 * at packed positions, commit, and then read the drawn, solid and pick meshes after deletions or
 * crack marks. The order matters: a commit on a fresh node welds the collision meshes, whereas one
 * after dropHardwareBuffer() keeps separate runs. The slot table is compared with an ordered map
 * over a long repeatable sequence of operations.
 */
#include "core/plug/Plug.h"
#include "engine/render/BigSceneNode.h"
#include "engine/render/ImgCover.h"

#include <gtest/gtest.h>
#include <SMesh.h>
#include <SMeshBuffer.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <vector>

using irr::scene::BigSceneNode;
using irr::scene::cubeKey;
using irr::scene::SMeshBuffer;
using irr::video::S3DVertex;

namespace {

// The uint32 casts stop a negative x from filling the upper half, which belongs to y.
std::uint64_t xy(int x, int y)
{
    return std::uint64_t(std::uint32_t(x)) | (std::uint64_t(std::uint32_t(y)) << 32);
}

// A unit cube of 100 units: six quads, each four corners on its own plane.
SMeshBuffer* cubeBuffer()
{
    // Built once and never dropped, so one template serves all the tests. Nodes must place copies
    // of its vertices and leave the template as it is.
    static SMeshBuffer* mb = [] {
        auto* b = new SMeshBuffer();
        const float q[6][4][3] = {
            {{0, 0, 0}, {0, 100, 0}, {100, 100, 0}, {100, 0, 0}},         // front, z = 0
            {{100, 0, 100}, {100, 100, 100}, {0, 100, 100}, {0, 0, 100}}, // back
            {{0, 0, 100}, {0, 100, 100}, {0, 100, 0}, {0, 0, 0}},         // left, x = 0
            {{100, 0, 0}, {100, 100, 0}, {100, 100, 100}, {100, 0, 100}}, // right
            {{0, 100, 0}, {0, 100, 100}, {100, 100, 100}, {100, 100, 0}}, // top
            {{0, 0, 0}, {0, 0, 100}, {100, 0, 100}, {100, 0, 0}},         // bottom
        };
        for (int f = 0; f < 6; ++f) {
            for (int k = 0; k < 4; ++k)
                b->Vertices.push_back(S3DVertex(q[f][k][0], q[f][k][1], q[f][k][2], 0, 0, 0,
                                                irr::video::SColor(255, 255, 255, 255), 0.5f, 0.5f));
            // Two triangles per quad over its own four corners: quad 2 gives 8, 9, 10 and 8, 10,
            // 11. The whole cube comes to 24 vertices and 36 indices.
            for (irr::u16 i : {0, 1, 2, 0, 2, 3})
                b->Indices.push_back(irr::u16(f * 4 + i));
        }
        return b;
    }();
    return mb;
}

// Owns the single reference to a node without parent or scene manager, and drops it even when an
// assertion leaves the test early.
struct NodeHolder {
    BigSceneNode* node = new BigSceneNode(nullptr, nullptr, 1);
    ~NodeHolder() { node->drop(); }
    SMeshBuffer* drawn() { return static_cast<SMeshBuffer*>(node->getDrawnMesh()->getMeshBuffer(0)); }
};

TEST(BigSceneNode, KeysFoldYToSixteenBits)
{
    // Only the low 16 bits of y count, so heights 65536 apart share a key.
    EXPECT_EQ(cubeKey(100, 200, 300), cubeKey(100, 200 + 65536, 300));
    EXPECT_NE(cubeKey(100, 200, 300), cubeKey(100, 300, 300));
    // The parts are added, not joined bit by bit: x gives -1 x 2^32, y gives 3 x 65536, and z = -1
    // then takes one away, making -4294770689.
    EXPECT_EQ(std::int64_t(-4294967296LL) + 3 * 65536 - 1, cubeKey(-1, 3, -1));
}

TEST(BigSceneNode, DeletedCubesCollapseAndAreGoneOnlyOnce)
{
    NodeHolder h;
    h.node->collisionBox = cubeBuffer();
    // The last argument decides the collision mesh: the cube given 2 lands in solid, the one given
    // 0 in pick. The slot counts at the end rely on that.
    h.node->addCube(xy(100, 200), 300, cubeBuffer(), 2);
    h.node->addCube(xy(200, 200), 300, cubeBuffer(), 0);
    // Ends the fresh state before the commit. The next test leaves this call out and gets welded
    // collision meshes.
    h.node->dropHardwareBuffer();
    h.node->commit();
    ASSERT_EQ(48u, h.drawn()->getVertexCount());
    EXPECT_EQ(irr::core::vector3df(100, 200, 300), h.drawn()->Vertices[0].Pos);

    EXPECT_TRUE(h.node->delCube(xy(100, 200), 300));
    // Deletion moves the 24 vertices to the origin instead of erasing them, so the second cube's
    // run still starts at vertex 24 and no other run needs new offsets.
    for (irr::u32 i = 0; i < 24; ++i)
        EXPECT_EQ(irr::core::vector3df(0, 0, 0), h.drawn()->Vertices[i].Pos);
    EXPECT_EQ(irr::core::vector3df(200, 200, 300), h.drawn()->Vertices[24].Pos);
    // The run has gone from the tables, so a repeated deletion reports that it found nothing.
    EXPECT_FALSE(h.node->delCube(xy(100, 200), 300));
    EXPECT_EQ(1u, h.node->pick.slots.size());
    EXPECT_TRUE(h.node->solid.slots.empty());
    EXPECT_EQ(irr::scene::EHM_NEVER, h.drawn()->getHardwareMappingHint_Vertex());
}

TEST(BigSceneNode, AFreshCommitWeldsCollisionButDeletionStillReachesDrawnAndPick)
{
    NodeHolder h;
    h.node->addCube(xy(0, 0), 0, cubeBuffer(), 2);
    h.node->addCube(xy(100, 0), 0, cubeBuffer(), 2);
    h.node->addCube(xy(300, 0), 0, cubeBuffer(), 0);
    h.node->commit(); // still fresh: solid and pick are welded
    EXPECT_TRUE(h.node->solid.welded);
    auto* solid = static_cast<SMeshBuffer*>(h.node->getSolidMesh()->getMeshBuffer(0));
    // Each cube has 8 distinct corners and the pair shares 4: 8 + 8 - 4 = 12. No triangle is
    // removed by welding, hence 2 x 36 = 72 indices.
    EXPECT_EQ(12u, solid->getVertexCount()); // two touching cubes share their middle corners
    EXPECT_EQ(72u, solid->getIndexCount());

    EXPECT_TRUE(h.node->delCube(xy(300, 0), 0));
    EXPECT_TRUE(h.node->delCube(xy(0, 0), 0));
    // Vertex 5 started at (100, 100, 100), so it shows the collapse. Vertex 0 would prove nothing,
    // as this cube's first corner was at the origin already.
    EXPECT_EQ(irr::core::vector3df(0, 0, 0), h.drawn()->Vertices[5].Pos);
}

TEST(BigSceneNode, BoundingBoxOnlyGrowsFromTheEngineDefault)
{
    NodeHolder h;
    h.node->addCube(xy(160000, 0), 160000, cubeBuffer(), 0);
    h.node->dropHardwareBuffer();
    h.node->commit();
    // Irrlicht's default box runs from -1 to 1, so -1 stays as the lower corner while the cube
    // pushes the upper one to 160000 + 100. Deleting the cube does not shrink the box again.
    EXPECT_EQ(irr::core::aabbox3df(-1, -1, -1, 160100, 100, 160100), h.node->getBoundingBox());
    h.node->delCube(xy(160000, 0), 160000);
    EXPECT_EQ(irr::core::aabbox3df(-1, -1, -1, 160100, 100, 160100), h.node->getBoundingBox());
}

TEST(BigSceneNode, CrackCellGoesOnTheMatchingQuadsOnly)
{
    // The corners span one cell of a 16 x 16 grid, from 1/16 to 2/16 on both axes.
    const irr::core::vector2df cell[4] = {
        {0.0625f, 0.0625f}, {0.0625f, 0.125f}, {0.125f, 0.125f}, {0.125f, 0.0625f}};
    // Quad numbers follow the order in cubeBuffer(). Face 5 marks both top and bottom; the other
    // faces listed mark one quad each.
    struct {
        int face;
        std::vector<int> quads;
    } cases[] = {{5, {4, 5}}, {2, {2}}, {3, {3}}, {0, {0}}, {1, {1}}};
    for (const auto& c : cases) {
        NodeHolder h;
        h.node->addCube(xy(300, 400), 500, cubeBuffer(), 0);
        h.node->dropHardwareBuffer();
        h.node->commit();
        h.node->showCrack(xy(300, 400), 500, L"none.png", 3, c.face);
        for (int q = 0; q < 6; ++q) {
            const bool marked = std::find(c.quads.begin(), c.quads.end(), q) != c.quads.end();
            for (int k = 0; k < 4; ++k) {
                const auto& t = h.drawn()->Vertices[irr::u32(q * 4 + k)].TCoords;
                // Unmarked quads must keep the template's 0.5, so a mark that spills onto a
                // neighbouring quad is caught.
                EXPECT_EQ(marked ? cell[k] : irr::core::vector2df(0.5f, 0.5f), t)
                    << "face " << c.face << " quad " << q;
            }
        }
    }
}

TEST(BigSceneNode, CrackStagesOutsideOneToTenChangeNothing)
{
    for (int stage : {0, 11}) {
        NodeHolder h;
        h.node->addCube(xy(0, 0), 0, cubeBuffer(), 0);
        h.node->commit();
        // Set by hand so that a call which touched the buffer's hint would show up below.
        h.drawn()->setHardwareMappingHint(irr::scene::EHM_STATIC);
        h.node->showCrack(xy(0, 0), 0, L"none.png", stage, 4);
        EXPECT_EQ(irr::scene::EHM_STATIC, h.drawn()->getHardwareMappingHint_Vertex());
        // Vertex 16 is the first corner of quad 4, the top.
        EXPECT_EQ(irr::core::vector2df(0.5f, 0.5f), h.drawn()->Vertices[16].TCoords);
    }
}

// Results are capped at 255 and fractions cut off: 255 x 0.7 = 178.5 gives 178. The warm variant
// then keeps about 0.9 of green and 0.75 of blue, so 200 becomes 180 and 150. The cap comes first,
// since 300 ends as 229 in green, not 255.
TEST(BigSceneNode, ColourScaling)
{
    struct {
        irr::u32 in[3];
        float f;
        irr::u32 plain[3], warm[3];
    } cases[] = {{{300, 300, 300}, 1.f, {255, 255, 255}, {255, 229, 191}},
                 {{100, 100, 100}, 2.f, {200, 200, 200}, {200, 180, 150}},
                 {{255, 255, 255}, 0.7f, {178, 178, 178}, {178, 160, 133}}};
    for (const auto& c : cases) {
        irr::u32 r = c.in[0], g = c.in[1], b = c.in[2];
        scaleColour(r, g, b, c.f);
        EXPECT_EQ(c.plain[0], r);
        EXPECT_EQ(c.plain[1], g);
        EXPECT_EQ(c.plain[2], b);
        r = c.in[0], g = c.in[1], b = c.in[2];
        scaleColourWarm(r, g, b, c.f);
        EXPECT_EQ(c.warm[0], r);
        EXPECT_EQ(c.warm[1], g);
        EXPECT_EQ(c.warm[2], b);
    }
}

TEST(ImgCover, CopiesTheBlockBottomUpAndClipsToTheDestination)
{
    auto cover = Plug::createPrivate(mod::ImgCover);
    ASSERT_NE(nullptr, cover);
    EXPECT_TRUE(cover->selfTest());
    const std::uint32_t A = 0xA, B = 0xB, C = 0xC, D = 0xD;
    std::vector<std::uint32_t> dest(16, 0);
    const std::uint32_t block[4] = {A, B, C, D};
    cover->setRect(4, 4, 2, 2, 1, 1);
    cover->cover(dest.data(), block);
    // The block's rows are A B and C D; bottom-up, C D lands in row 1 and A B in row 2, both from
    // column 1.
    EXPECT_EQ((std::vector<std::uint32_t>{0, 0, 0, 0, 0, C, D, 0, 0, A, B, 0, 0, 0, 0, 0}), dest);

    std::vector<std::uint32_t> untouched(16, 7);
    // A block of height zero must write nothing, so the sevens stay.
    cover->setRect(4, 4, 2, 0, 1, 1);
    cover->cover(untouched.data(), block);
    EXPECT_EQ(std::vector<std::uint32_t>(16, 7), untouched);

    // Hanging over the right and bottom edges: only the inside part lands.
    std::vector<std::uint32_t> edge(16, 0);
    cover->setRect(4, 4, 2, 2, 3, 3);
    cover->cover(edge.data(), block);
    // Only the block's upper left cell falls inside, at row 3, column 3. After the flip that cell
    // is C.
    EXPECT_EQ(C, edge[15]);
    EXPECT_EQ(1, std::count(edge.begin(), edge.end(), C) + std::count(edge.begin(), edge.end(), D) +
                     std::count(edge.begin(), edge.end(), A) + std::count(edge.begin(), edge.end(), B));
    std::vector<std::uint32_t> before(16, 0);
    cover->setRect(4, 4, 2, 2, -1, -1);
    cover->cover(before.data(), block);
    // Shifted up and left by one, the block shows only its lower right cell, which is B after the
    // flip.
    EXPECT_EQ(B, before[0]);
}

} // namespace

// The run table against an ordered map: many adds, overwrites and removals
// (long probe chains through removed entries, growth in between) leave the
// same runs findable, and walking the table visits each exactly once.
TEST(SlotTable, KeepsTheSameRunsAsAMapThroughAddsOverwritesAndRemovals)
{
    irr::scene::SlotTable table;
    std::map<std::int64_t, int> model;
    // A fixed seed repeats the same sequence in each run, so a reported step can be reproduced.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods, so they are dropped before
        // the modulo.
        return seed >> 8;
    };
    // The grid has 24 x 16 x 24 = 9216 possible keys for 20000 steps, so overwrites and returning
    // keys are frequent.
    for (int step = 0; step < 20000; ++step) {
        // Keys on a small grid of cube positions, so that removed keys come back.
        const std::int64_t key = cubeKey(int(next() % 24) * 100, int(next() % 16) * 100, int(next() % 24) * 100);
        if (next() % 3 == 0) {
            // Both sides must agree on whether the key was there, not merely end up without it.
            EXPECT_EQ(model.erase(key) == 1, table.erase(key)) << step;
        } else {
            const int first = int(next() % 1000);
            table[key].firstVertex = first;
            model[key] = first;
        }
        // Requests range from 0 to 3999 and may be smaller than the current size; the stored runs
        // must survive either way.
        if (step % 997 == 0)
            table.reserve(std::size_t(next() % 4000));
    }
    ASSERT_EQ(model.size(), table.size());
    for (const auto& kv : model) {
        ASSERT_EQ(1u, table.count(kv.first));
        EXPECT_EQ(kv.second, table.at(kv.first).firstVertex);
    }
    std::map<std::int64_t, int> walked;
    for (const auto& kv : table)
        EXPECT_TRUE(walked.emplace(kv.first, kv.second.firstVertex).second) << "visited twice";
    EXPECT_EQ(model, walked);
    // The grid's x stops at 2300, so this key was never added: find() answers end() and at()
    // throws.
    EXPECT_EQ(table.end(), table.find(cubeKey(99900, 0, 0)));
    EXPECT_THROW(table.at(cubeKey(99900, 0, 0)), std::out_of_range);
}
