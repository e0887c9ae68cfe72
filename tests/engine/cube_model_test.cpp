/*
 * Checks the geometry that CubeModel and FlatModel produce, down to single vertices and indices. A
 * CubeModel keeps six separate faces, which can be hidden, moved, turned, cleared or extended, and
 * build then joins the visible ones into one mesh buffer. Faces are numbered front, back, left,
 * right, top, bottom, and that order fixes where each one lands in the buffer. The collision box
 * is checked along with the shape, since it has to follow moved faces.
 */
#include "engine/CubeModel.h"

#include <gtest/gtest.h>

using irr::video::S3DVertex;

namespace {

const bool AllShown[6] = {true, true, true, true, true, true};

void expectPos(const S3DVertex& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(x, v.Pos.X);
    EXPECT_FLOAT_EQ(y, v.Pos.Y);
    EXPECT_FLOAT_EQ(z, v.Pos.Z);
}

} // namespace

// Four vertices and six indices per face, so face f starts at vertex 4f and index 6f. The bottom,
// face 5, uses vertices 20 to 23 and indices 30 to 35.
TEST(CubeModel, FreshBoxBuildsTheTemplateInFaceOrder)
{
    CubeModel m(100);
    irr::scene::SMeshBuffer* b = m.build(0, AllShown);
    ASSERT_EQ(24u, b->getVertexCount());
    ASSERT_EQ(36u, b->getIndexCount());
    expectPos(b->Vertices[0], 0, 0, 0);
    expectPos(b->Vertices[6], 0, 100, 100);
    expectPos(b->Vertices[23], 100, 0, 0);
    EXPECT_FLOAT_EQ(1.f, b->Vertices[3].TCoords.X);
    EXPECT_FLOAT_EQ(1.f, b->Vertices[3].TCoords.Y);
    EXPECT_EQ(0xFFFFFFFFu, b->Vertices[5].Color.color);
    const irr::u16 bottom[6] = {22, 21, 20, 23, 22, 20};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bottom[i], b->Indices[30 + i]);
    // Every triangle winds outward.
    for (int t = 0; t < 12; ++t) {
        const auto& a = b->Vertices[b->Indices[t * 3]].Pos;
        const auto& p = b->Vertices[b->Indices[t * 3 + 1]].Pos;
        const auto& c = b->Vertices[b->Indices[t * 3 + 2]].Pos;
        // The cross product of two edges points to the side the triangle faces. Triangle t belongs
        // to face t / 2, and a positive dot product with that face's normal means it looks out of
        // the cube.
        const auto n = (p - a).crossProduct(c - a);
        EXPECT_GT(n.dotProduct(cubemodel::faceNormals[t / 2]), 0.f) << "triangle " << t;
    }
    // The box is 1 unit larger on each side: it starts at -1 and measures (100 + 2) / 100 = 1.02
    // cubes.
    EXPECT_FLOAT_EQ(-1.f, m.getBoxMin()[0]);
    EXPECT_FLOAT_EQ(1.02f, m.getBoxSize()[1]);
}

TEST(CubeModel, TurnedBuildsRemapFacesAndNormals)
{
    CubeModel m(100);
    // The flags name sides of the finished mesh, so even at direction 2 the single quad lies at z
    // = 0 and its indices start from 0.
    const bool frontOnly[6] = {true, false, false, false, false, false};
    irr::scene::SMeshBuffer* b = m.build(2, frontOnly);
    ASSERT_EQ(4u, b->getVertexCount());
    expectPos(b->Vertices[0], 0, 0, 0);
    expectPos(b->Vertices[1], 0, 100, 0);
    expectPos(b->Vertices[2], 100, 100, 0);
    expectPos(b->Vertices[3], 100, 0, 0);
    EXPECT_EQ(irr::core::vector3df(0, 0, -1), b->Vertices[0].Normal);
    const irr::u16 idx[6] = {0, 1, 2, 0, 2, 3};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(idx[i], b->Indices[i]);

    // Direction 5 keeps the faces where they are but gives each its own normal.
    m.getFaceVertices(4)->at(0).Normal = irr::core::vector3df(9, 9, 9);
    b = m.build(5, AllShown);
    EXPECT_EQ(irr::core::vector3df(0, 1, 0), b->Vertices[16].Normal);
    b = m.build(0, AllShown);
    EXPECT_EQ(irr::core::vector3df(9, 9, 9), b->Vertices[16].Normal);
}

TEST(CubeModel, HiddenFacesAreNeverBuilt)
{
    CubeModel m(100);
    m.setFaceHidden(4, true);
    irr::scene::SMeshBuffer* b = m.build(0, AllShown);
    EXPECT_EQ(20u, b->getVertexCount());
    EXPECT_EQ(30u, b->getIndexCount());
    // Four faces come before the bottom, so its indices start at 24 and count from vertex 16: 16 +
    // 2 = 18 for the first and 16 + 0 for the last.
    EXPECT_EQ(18, b->Indices[24]); // the bottom follows on directly
    EXPECT_EQ(16, b->Indices[29]);
}

TEST(CubeModel, MovingTheTopCutsTheSideTextures)
{
    CubeModel m(100);
    m.moveFace(4, -90);
    for (const S3DVertex& v : m.face(4).vertices)
        EXPECT_FLOAT_EQ(10.f, v.Pos.Y);
    const S3DVertex& upper = m.face(0).vertices[1]; // was (0, 100, 0), v 0
    EXPECT_FLOAT_EQ(10.f, upper.Pos.Y);
    // The side lost 90 of 100 units, so its upper edge moves down by 0.9 of an atlas cell, 0.9 /
    // 16 = 0.05625. Without this the whole picture would be squeezed into the remaining 10 units.
    EXPECT_FLOAT_EQ(0.05625f, upper.TCoords.Y);
    EXPECT_FLOAT_EQ(1.f, m.face(0).vertices[0].TCoords.Y); // lower corner untouched
    EXPECT_FLOAT_EQ(-1.f, m.getBoxMin()[1]);
    EXPECT_FLOAT_EQ(1.02f, m.getBoxSize()[0]);
    EXPECT_FLOAT_EQ(0.12f, m.getBoxSize()[1]);

    // movePositions makes the same move but leaves the texture coordinates alone.
    CubeModel p(100);
    p.movePositions(4, -90);
    EXPECT_FLOAT_EQ(10.f, p.face(0).vertices[1].Pos.Y);
    EXPECT_FLOAT_EQ(0.f, p.face(0).vertices[1].TCoords.Y);
}

TEST(CubeModel, RotateTurnsTheModelForGood)
{
    CubeModel m(100);
    m.setFaceHidden(2, true);
    m.rotate(3); // new face 3 is the old face 0, new face 0 the old face 2
    EXPECT_TRUE(m.face(0).hidden);
    EXPECT_FALSE(m.face(2).hidden);
    for (const S3DVertex& v : m.face(3).vertices) {
        EXPECT_FLOAT_EQ(100.f, v.Pos.X);
        EXPECT_EQ(irr::core::vector3df(1, 0, 0), v.Normal);
    }
    EXPECT_EQ(nullptr, m.getFaceVertices(6));
    // With 1 as the second argument, side 0 resolves to face 1. The pointer leads to the model's
    // own vertices, so writing through it edits the model.
    EXPECT_EQ(&m.face(1).vertices, m.getFaceVertices(0, 1));
}

TEST(CubeModel, AddedGeometryFollowsTheFaceIndices)
{
    CubeModel m(100);
    // The normals are zero here, and the added vertices take the normal of the face they join.
    const float recs[2 * 9] = {10, 20, 30, 0, 0, 0, 0, 0.5f, 0.25f, 40, 50, 60, 0, 0, 0, 0, 1, 1};
    const irr::u16 idx[3] = {0, 1, 0};
    ASSERT_TRUE(m.addFaceGeometry(recs, 2, idx, 3, 4));
    const ModelFace& top = m.face(4);
    ASSERT_EQ(6u, top.vertices.size());
    EXPECT_EQ(irr::core::vector3df(0, 1, 0), top.vertices[4].Normal);
    EXPECT_FLOAT_EQ(0.5f, top.vertices[4].TCoords.X);
    // New indices are shifted past the largest one in the face: 3 + 1 = 4, so 0 becomes 4 and 1
    // becomes 5. A cleared face has none, so its indices stay as given.
    EXPECT_EQ(4, top.indices[6]); // largest was 3
    EXPECT_EQ(5, top.indices[7]);

    m.clearFace(3);
    ASSERT_TRUE(m.addFaceGeometry(recs, 2, idx, 3, 3));
    EXPECT_EQ(0, m.face(3).indices[0]);
    EXPECT_EQ(1, m.face(3).indices[1]);

    m.setFaceHidden(5, true);
    // A hidden face refuses geometry and keeps its four vertices.
    EXPECT_FALSE(m.addFaceGeometry(recs, 2, idx, 3, 5));
    EXPECT_EQ(4u, m.face(5).vertices.size());

    CubeModel copy(100);
    copy.copyFrom(m);
    EXPECT_EQ(6u, copy.face(4).vertices.size());
    EXPECT_TRUE(copy.face(5).hidden);
    // Changing the copy must leave the source alone, so the vertices are copied and not shared.
    copy.getFaceVertices(4)->at(0).Pos.Y = 1;
    EXPECT_FLOAT_EQ(100.f, m.face(4).vertices[0].Pos.Y);
}

TEST(CubeModel, EmptyModelHasNoFacesAndAnInsideOutBox)
{
    CubeModel m(0);
    EXPECT_EQ(0, m.faceCount());
    EXPECT_EQ(nullptr, m.getFaceVertices(0));
    // With no vertices the bounds keep their starting values, minimum 100 and maximum 0. The
    // margin then gives 100 - 1 = 99 and (0 - 100 + 2) / 100 = -0.98.
    EXPECT_FLOAT_EQ(99.f, m.getBoxMin()[2]);
    EXPECT_FLOAT_EQ(-0.98f, m.getBoxSize()[2]);
    EXPECT_EQ(0u, m.build(0, AllShown)->getVertexCount());
}

TEST(FlatModel, TwoCrossedQuadsColouredPerFace)
{
    FlatModel f(100);
    ASSERT_EQ(8u, f.buffer()->getVertexCount());
    // Four triangles per quad, twice what one side needs.
    ASSERT_EQ(24u, f.buffer()->getIndexCount());
    expectPos(f.getFaceVertices(0)[2], 100, 100, 100);
    expectPos(f.getFaceVertices(1)[1], 100, 100, 0);
    // Only the low eight bits of a channel are kept: 300 becomes 44 and 256 becomes 0. Alpha is
    // set to 255.
    ASSERT_TRUE(FlatModel::setFaceColour(f.getFaceVertices(1), 300, 1, 256));
    const auto& c = f.getFaceVertices(1)[3].Color;
    EXPECT_EQ(255u, c.getAlpha());
    EXPECT_EQ(44u, c.getRed());
    EXPECT_EQ(1u, c.getGreen());
    EXPECT_EQ(0u, c.getBlue());
    EXPECT_EQ(255u, f.getFaceVertices(0)[0].Color.getRed());

    // The copy has vertices of its own, so recolouring it leaves the source at 44.
    FlatModel mine(f);
    FlatModel::setFaceColour(mine.getFaceVertices(1), 7, 7, 7);
    EXPECT_EQ(44u, f.getFaceVertices(1)[0].Color.getRed());
}
