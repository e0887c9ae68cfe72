/*
 * Builds chunk meshes from hand-placed cubes and checks which faces appear, which node they land
 * in and what colour their corners get. The fixture's put() writes cubes and their extra records,
 * build() runs the mesher through the context's callbacks, and the tests read the resulting vertex
 * buffers. Later tests rebuild around a single changed cube and run builds on two threads at once.
 * Vertex counts are the main measure: a quad has four, so a plain cube with no hidden face has 24.
 */
#include "engine/render/MesherFixture.h"

#include "engine/NodeTableLuaApi.h"

#include <array>
#include <thread>

using irr::scene::BigSceneNode;
using irr::scene::cubeKey;
using irr::video::SColor;

namespace {

// What a cube of type 3 (not full) shows between two neighbours along x.
struct FaceCase {
    const char* what;
    int neighbourType;
    bool neighbourFull;
    unsigned vertices;
};

class FaceCulling : public MesherTest, public ::testing::WithParamInterface<FaceCase> {};

TEST_P(FaceCulling, SharedFacesHideOnlyBehindFullOrSameCubes)
{
    const FaceCase& c = GetParam();
    // Only the middle cube is listed. The two neighbours add no vertices of their own, so the
    // count belongs to this cube alone.
    put(5, 10, 5, 3, false);
    put(4, 10, 5, c.neighbourType, c.neighbourFull, false);
    put(6, 10, 5, c.neighbourType, c.neighbourFull, false);
    ASSERT_EQ(1u, build().size());
    EXPECT_EQ(c.vertices, drawnOf(nodes[0])->getVertexCount()) << c.what;
}

// Six faces make 24 vertices, and hiding the two along x leaves 24 - 2 x 4 = 16. Kind 1020 hides
// nothing although its cubes are flagged opaque.
INSTANTIATE_TEST_SUITE_P(MeshBuilder, FaceCulling,
                         ::testing::Values(FaceCase{"SameTypeNotFull", 3, false, 16},
                                           FaceCase{"FullOtherType", 5, true, 16},
                                           FaceCase{"OtherTypeNotFull", 5, false, 24},
                                           FaceCase{"Water", 8, false, 24},
                                           FaceCase{"ThinLayerKindFull", 1020, true, 24}),
                         [](const ::testing::TestParamInfo<FaceCase>& i) { return std::string(i.param.what); });

TEST_F(MesherTest, ACubeHiddenOnAllSidesAddsNothing)
{
    put(5, 10, 5, 1);
    const int d[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& s : d)
        put(5 + s[0], 10 + s[1], 5 + s[2], 1, true, false);
    build();
    // The build still returns a node, but an empty one, and the hidden cube gets no slot in it.
    EXPECT_EQ(0u, drawnOf(nodes[0])->getVertexCount());
    EXPECT_TRUE(nodes[0]->drawn.slots.empty());
}

TEST_F(MesherTest, WaterGoesToItsOwnNodeOnlyWhenItsSurfaceShows)
{
    // Water with a closed lid: its sides are open, yet nothing is drawn until the cube above is
    // cleared.
    put(5, 10, 5, 8, false);
    put(5, 11, 5, 1, true, false);
    build();
    EXPECT_EQ(nullptr, nodes[0]->waterNode);
    EXPECT_EQ(0u, drawnOf(nodes[0])->getVertexCount());

    world.cube(5, 11, 5)->b[0] = 0; // open above
    testterrain::World::set(world.cube(5, 11, 5), 0);
    build();
    ASSERT_NE(nullptr, nodes[0]->waterNode);
    EXPECT_EQ(24u, drawnOf(nodes[0]->waterNode)->getVertexCount());
    EXPECT_EQ(0u, drawnOf(nodes[0])->getVertexCount());
    // As a child of the land node, the water is shown and removed together with it.
    EXPECT_EQ(nodes[0], nodes[0]->waterNode->getParent());
    EXPECT_EQ(irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL, nodes[0]->waterNode->getMaterial(0).MaterialType);
}

TEST_F(MesherTest, NodesCloseAtAWeightOf1901)
{
    // 1900 listed cubes of weight 1, spread over the chunk.
    int n = 0;
    // A layer takes 16 x 8 = 128 cubes, so the 1900 end in layer 14 and the cube added at height
    // 150 is new, bringing the weight to 1901.
    for (int y = 0; y < 160 && n < 1900; ++y)
        for (int x = 0; x < 16 && n < 1900; ++x)
            for (int z = 0; z < 16 && n < 1900; z += 2, ++n)
                put(x, y, z, 1);
    EXPECT_EQ(1u, build().size());
    put(1, 150, 1, 1);
    ASSERT_EQ(2u, build().size());
    // The extra cube closes the first node at once; the second is opened for cubes that never
    // come, so it stays empty.
    EXPECT_EQ(0u, drawnOf(nodes[1])->getVertexCount());
    EXPECT_GT(drawnOf(nodes[0])->getVertexCount(), 0u);
}

TEST_F(MesherTest, TopFaceUnderOpenSkyIsLitByLevelAndTint)
{
    put(5, 10, 5, 1);
    // Level 0 leaves 70% of the light: 255 x 0.7 = 178.5, cut to 178. Level 99 leaves a tenth, 25.
    // The tint is scaled in the same way, so 128 becomes 89.
    struct {
        int level;
        int tint[3];
        irr::u32 r, g, b;
    } cases[] = {
        {0, {255, 255, 255}, 178, 178, 178}, {99, {255, 255, 255}, 25, 25, 25}, {0, {255, 128, 0}, 178, 89, 0}};
    for (const auto& c : cases) {
        ctx.lightLevel = c.level;
        std::copy(c.tint, c.tint + 3, ctx.tint);
        build();
        const auto* mb = drawnOf(nodes[0]);
        int tops = 0;
        for (irr::u32 i = 0; i < mb->getVertexCount(); ++i) {
            // Picks out the top face by its upward normal, as the other faces are shaded
            // differently.
            if (mb->Vertices[i].Normal.Y < 0.5f)
                continue;
            ++tops;
            const SColor col = mb->Vertices[i].Color;
            EXPECT_EQ(255u, col.getAlpha());
            EXPECT_EQ(c.r, col.getRed()) << "level " << c.level;
            EXPECT_EQ(c.g, col.getGreen());
            EXPECT_EQ(c.b, col.getBlue());
        }
        // Without this count the test would pass when no top face was drawn.
        EXPECT_EQ(4, tops);
    }
}

TEST_F(MesherTest, CornersDarkenWhereTheLayerAboveIsClosed)
{
    // A cube in a pit: the cubes of the layer above on two sides are dark
    // stone, so the corner between them takes the face cube's own value.
    put(5, 10, 5, 1);
    // The ring of eight leaves the cube directly above open, so the top face is still drawn. Its
    // symmetry gives all four corners the same expected value.
    for (int x = 4; x <= 6; ++x)
        for (int z = 4; z <= 6; ++z)
            if (x != 5 || z != 5) {
                oCube* q = put(x, 11, z, 1, true, false);
                q->setSkyLight(13);
            }
    build();
    const auto* mb = drawnOf(nodes[0]);
    for (irr::u32 i = 0; i < mb->getVertexCount(); ++i) {
        if (mb->Vertices[i].Normal.Y < 0.5f)
            continue;
        // Face cube (0), two edge cubes (13, 13), corner replaced by the face
        // cube's 0: level 26 / 4 = 6, darkness 6 x 4.62 + 30 = 57, grey 255 x 0.43.
        EXPECT_EQ(0xFF6D6D6Du, mb->Vertices[i].Color.color) << std::hex << mb->Vertices[i].Color.color;
    }
}

TEST_F(MesherTest, TorchesGiveTheirOwnWarmLightAndShowEveryFace)
{
    oCube* torch = put(5, 10, 5, 61, false);
    // The torch's own cube is made dark, so the bright red expected below can only come from the
    // torch's light.
    torch->setSkyLight(13);
    const int d[6][3] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const auto& s : d)
        put(5 + s[0], 10 + s[1], 5 + s[2], 1, true, false);
    build();
    const auto* mb = drawnOf(nodes[0]);
    EXPECT_EQ(16u, mb->getVertexCount()); // two crossing planes, four faces, top and bottom hidden
    for (irr::u32 i = 0; i < mb->getVertexCount(); ++i) {
        const SColor c = mb->Vertices[i].Color;
        EXPECT_GT(c.getRed(), c.getGreen());
        EXPECT_GT(c.getGreen(), c.getBlue());
        EXPECT_GE(c.getRed(), 190u);
    }
}

TEST_F(MesherTest, APartIndexBeyondTheKindFallsBackToPartZero)
{
    oCube* q = put(5, 10, 5, 1);
    // A cube drawn in full, with 24 vertices, shows that the oversized index neither drops the
    // cube nor reads past the kind's parts.
    q->setSubId(9);
    build();
    EXPECT_EQ(24u, drawnOf(nodes[0])->getVertexCount());
}

TEST_F(MesherTest, ScriptLightKindsAreAskedOncePerType)
{
    // Counts the questions and answers with light for type 5 alone.
    struct Counting : NodeTableLuaApi {
        std::int32_t getLightLevel(std::int32_t t) override
        {
            ++asked;
            return t == 5 ? 3 : 0;
        }
        int asked = 0;
    } api;
    lightKinds.setApi(&api);
    // Four cubes of one type, spaced so that they do not touch; the answer for the first must
    // serve the others.
    for (int x = 0; x < 8; x += 2)
        put(x, 10, 5, 5);
    build();
    EXPECT_EQ(1, api.asked);
    const SColor c = drawnOf(nodes[0])->Vertices[0].Color;
    EXPECT_GT(c.getRed(), c.getBlue()); // lamp light is warm
}

TEST_F(MesherTest, FlatPlantsAreShadedFromTheirOwnCube)
{
    oCube* q = put(5, 10, 5, 31, false); // grass tuft, two-faced
    q->setSkyLight(2);
    build();
    const auto* mb = drawnOf(nodes[0]);
    ASSERT_EQ(8u, mb->getVertexCount());
    // Front: darkness 2 x 4.62 + 30 = 39, grey 255 x 0.61. Back, shaded as a
    // face below: 39 + 40% of the rest = 63, grey 255 x 0.37.
    EXPECT_EQ(0xFF9B9B9Bu, mb->Vertices[0].Color.color) << std::hex << mb->Vertices[0].Color.color;
    // 0x9B is 155 and 0x5E is 94, both with the fraction cut off.
    EXPECT_EQ(0xFF5E5E5Eu, mb->Vertices[4].Color.color) << std::hex << mb->Vertices[4].Color.color;
}

TEST_F(MesherTest, DiggingRebuildsTheNeighboursEvenPastOneThatShowsNothing)
{
    // p: glass, turned into stone; N (x+1) is boxed in by stone, so once p is
    // stone N shows nothing; M (z-1) has air above and must keep its top face.
    put(5, 10, 5, 20, false);
    put(6, 10, 5, 1);
    for (const auto& s : {std::array<int, 3>{7, 10, 5}, {6, 11, 5}, {6, 9, 5}, {6, 10, 6}, {6, 10, 4}})
        put(s[0], s[1], s[2], 1, true, false);
    put(5, 10, 4, 1);
    build();
    for (auto* n : nodes) {
        // The chunk's list gets a reference of its own, given back at the end of the test, besides
        // the one that TearDown() drops.
        n->grab();
        chunk->addNode(n);
    }
    BigSceneNode* first = nodes[0];
    const auto keyM = cubeKey(500, 1000, 400), keyN = cubeKey(600, 1000, 500);
    ASSERT_EQ(1u, first->drawn.slots.count(keyM));
    // N is drawn at first because its face towards the glass shows.
    ASSERT_EQ(1u, first->drawn.slots.count(keyN));

    // Placed unlisted, so the rebuild must drop this cube's own slot as well as hide N's last open
    // face.
    put(5, 10, 5, 1, true, false);
    ChunkMesher::updateCube(ctx, {500, 1000, 500}, chunk);
    EXPECT_EQ(0u, first->drawn.slots.count(cubeKey(500, 1000, 500)));
    EXPECT_EQ(0u, first->drawn.slots.count(keyN));
    ASSERT_EQ(1u, first->drawn.slots.count(keyM));
    const auto& m = first->drawn.slots.at(keyM);
    const auto* mb = drawnOf(first);
    // The rebuilt run has to lie within the buffer; a stale offset would read past its end.
    ASSERT_LE(irr::u32(m.firstVertex + m.vertexCount), mb->getVertexCount());
    ASSERT_GT(m.vertexCount, 0);
    // The box M fills. Vertices outside it would mean that M's slot points at another cube's run.
    const irr::core::aabbox3df cell(500, 1000, 400, 600, 1100, 500);
    for (int i = 0; i < m.vertexCount; ++i)
        EXPECT_TRUE(cell.isPointInside(mb->Vertices[irr::u32(m.firstVertex + i)].Pos)) << i;
    for (int i = 0; i < chunk->nodeCount(); ++i)
        chunk->getNode(i)->drop();
    chunk->clearNodes();
}

TEST_F(MesherTest, TwoThreadsBuildingAtOnceGetTheSameGeometry)
{
    testterrain::World terrain;
    terrain.generate(2);
    // Only the cube lookup is redirected to the generated terrain; both threads then share this
    // one context.
    ctx.getCube = [&terrain](int x, int y, int z) { return terrain.cube(x, y, z); };
    terrain.makeExtras();
    Chunk* a = terrain.at(0, 0);
    Chunk* b = terrain.at(1, 1);
    // Copies the vertices out and drops the nodes, so builds are compared by content and not by
    // address.
    auto reference = [&](Chunk* c) {
        auto ns = ChunkMesher::buildChunk(ctx, c);
        std::vector<irr::video::S3DVertex> v;
        for (auto* n : ns) {
            auto* mb = drawnOf(n);
            v.insert(v.end(), mb->Vertices.const_pointer(), mb->Vertices.const_pointer() + mb->getVertexCount());
            n->drop();
        }
        return v;
    };
    // Both references are built before the second thread starts, so they show what a build gives
    // on its own.
    const auto wantA = reference(a), wantB = reference(b);
    ASSERT_GT(wantA.size(), 1000u);
    // Each flag is written by one thread and read after the join, so neither needs a lock. Once a
    // flag is false, the && skips that thread's remaining builds.
    bool sameA = true, sameB = true;
    std::thread t([&] {
        for (int i = 0; i < 10; ++i)
            sameA = sameA && reference(a) == wantA;
    });
    for (int i = 0; i < 10; ++i)
        sameB = sameB && reference(b) == wantB;
    t.join();
    EXPECT_TRUE(sameA);
    EXPECT_TRUE(sameB);
}

} // namespace
