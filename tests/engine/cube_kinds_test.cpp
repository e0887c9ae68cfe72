/*
 * Checks how CubeKinds turns terrain XML into drawable parts and collision boxes. Most tests write
 * a few rows as text, parse them into a property tree and load that, so each one sees just the
 * kinds it names. The loaded kinds are then queried through two tables, one for meshes and one for
 * boxes, which hold separate models and have to stay in step. Script-supplied parts are applied
 * after loading, through a fake script interface that serves prepared records. The last test loads
 * the packed table of the build instead and passes its attributes on to the node table.
 */
#include "core/CoreFixtures.h"
#include "core/text/TextConv.h"
#include "engine/CubeKinds.h"
#include "engine/NodeTableLuaApi.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <sstream>

using boost::property_tree::wptree;

namespace {

// Writes one terrain row. Apart from the top, each side has a fixed cell in a column of its own:
// bottom 2, front 3, back 4, left 5, right 6. A u coordinate therefore tells which side's cell was
// used. In these tests shape 0 gives a box, 1 a flat model and 3 nothing to draw. The extra text
// goes inside the opening tag, so it has to be attributes with a leading space.
std::wstring row(int id, int shape, int collision, int topX = 1, int topY = 0, const std::wstring& extra = L"")
{
    std::wostringstream s;
    s << L"<k id=\"" << id << L"\" name=\"k" << id << L"\" 形状=\"" << shape << L"\" 碰撞检测=\"" << collision
      << L"\"" << extra << L"><纹理位置><上 x=\"" << topX << L"\" y=\"" << topY
      << L"\"/><下 x=\"2\" y=\"0\"/><前 x=\"3\" y=\"0\"/><后 x=\"4\" y=\"0\"/>"
      << L"<左 x=\"5\" y=\"0\"/><右 x=\"6\" y=\"0\"/></纹理位置></k>";
    return s.str();
}

// Wraps the rows in the terrain root element. Malformed XML makes read_xml throw, which fails the
// test before CubeKinds is reached.
wptree tree(const std::wstring& rows)
{
    std::wistringstream in(L"<terrain>" + rows + L"</terrain>");
    wptree t;
    boost::property_tree::read_xml(in, t);
    return t;
}

// For rows that should load without complaint. An error is recorded as a failure but the kinds are
// still returned, so the caller's own checks run too.
CubeKinds loaded(const std::wstring& rows)
{
    CubeKinds k;
    auto report = k.load(tree(rows));
    EXPECT_TRUE(report.errors.empty());
    return k;
}

// Faces a cube of this kind shows when nothing hides it.
std::set<int> drawnFaces(const CubeModel& m)
{
    std::set<int> faces;
    for (int f = 0; f < m.faceCount(); ++f)
        if (!m.face(f).hidden && !m.face(f).vertices.empty())
            faces.insert(f);
    return faces;
}

// Stands in for the script side and serves records by cube type. A type without records answers
// false and leaves the outputs untouched.
class FakeSubNodes : public I_LuaApi {
public:
    bool isTrans(std::int32_t) override { return false; }
    std::int32_t getLightLevel(std::int32_t) override { return 0; }
    bool getSubNodes(std::int32_t type, SubNodeRecord* out, std::int32_t capacity, std::int32_t* count) override
    {
        auto it = records.find(type);
        if (it == records.end())
            return false;
        *count = std::min(capacity, std::int32_t(it->second.size()));
        // Copies no more than the caller's buffer holds; the count set above already respects the
        // capacity.
        for (std::size_t i = 0; i < std::size_t(*count); ++i)
            out[i] = it->second[i];
        return true;
    }
    std::map<int, std::vector<SubNodeRecord>> records;
};

// A record that sets only its part index and leaves the face entries at their defaults, so it adds
// or names a part without editing a face.
SubNodeRecord subNode(int index)
{
    SubNodeRecord r;
    r.subIndex = index;
    return r;
}

} // namespace

TEST(CubeKinds, TextureCellsMapTheUnitSquareIntoTheAtlas)
{
    CubeKinds k = loaded(row(3, 0, 1, 2, 0));
    const CubeModel& m = *k.meshParts(3)->at(0).cube;
    // The minima start at 1 and the maxima at 0, the far ends of the texture range, so the
    // vertices themselves decide the result.
    float umin = 1, umax = 0, vmin = 1, vmax = 0;
    for (const auto& v : m.face(4).vertices) {
        umin = std::min(umin, v.TCoords.X);
        umax = std::max(umax, v.TCoords.X);
        vmin = std::min(vmin, v.TCoords.Y);
        vmax = std::max(vmax, v.TCoords.Y);
    }
    EXPECT_FLOAT_EQ(0.125f, umin);
    EXPECT_FLOAT_EQ(0.1875f, umax);
    EXPECT_FLOAT_EQ(0.f, vmin);
    EXPECT_FLOAT_EQ(0.0625f, vmax);
    // Front is cell (3, 0).
    EXPECT_FLOAT_EQ(0.1875f, m.face(0).vertices[0].TCoords.X);
}

TEST(CubeKinds, LaterRowsReplaceEarlierOnesInBothTables)
{
    // The same id first as a box and then as a flat model. One part must remain, because replacing
    // is not appending, and no trace of the box may survive in either table.
    CubeKinds k = loaded(row(5, 0, 1) + row(5, 1, 0));
    ASSERT_EQ(1u, k.meshTable().at(5).size());
    EXPECT_FALSE(k.meshTable().at(5)[0].hasCubeModel);
    EXPECT_NE(nullptr, k.meshTable().at(5)[0].flat);
    EXPECT_FALSE(k.boxTable().at(5)[0].hasCubeModel);
    EXPECT_EQ(0, k.getCubeCollision(5));
    EXPECT_NE(k.meshTable().at(5)[0].flat, k.boxTable().at(5)[0].flat); // each table has its own
}

TEST(CubeKinds, CollisionAndBoxQueries)
{
    // Type 0 answers 0 although its row says 2, and the unlisted type 12345 falls back to 1.
    CubeKinds k = loaded(row(0, 0, 2) + row(7, 0, 2) + row(1009, 0, 1) + row(9, 3, 0));
    struct Case {
        int type, collision;
    } cases[] = {{0, 0}, {7, 2}, {1009, 1}, {9, 0}, {12345, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.collision, k.getCubeCollision(c.type)) << c.type;

    float corner[3], size[3];
    EXPECT_TRUE(k.getCubeBox(1009 | 0x30000, 0, corner, size)); // high bits are not the type
    EXPECT_FLOAT_EQ(-1.f, corner[1]);
    // Kind 1009 is 10 units high. The box gets a margin of 1 unit on each side and its size is in
    // cubes, so (10 + 2) / 100 = 0.12, while the corner stays in units at -1.
    EXPECT_FLOAT_EQ(0.12f, size[1]);
    struct Miss {
        int type, part;
    } misses[] = {{7, 1}, {7, -1}, {0, 0}, {12345, 0}, {9, 0}};
    // The misses are a part past the end, a negative part, type 0, an unlisted type and a kind
    // without a cube model.
    for (const Miss& m : misses) {
        SCOPED_TRACE(m.type);
        // Filled with 42 first to prove that a miss still writes its outputs: corner 0 and size 1,
        // a plain full cube.
        corner[0] = size[0] = 42;
        EXPECT_FALSE(k.getCubeBox(m.type, m.part, corner, size));
        EXPECT_FLOAT_EQ(0.f, corner[0]);
        EXPECT_FLOAT_EQ(1.f, size[0]);
    }
    EXPECT_NE(nullptr, k.meshParts(9));
    EXPECT_FALSE(k.meshParts(9)->at(0).cube || k.meshParts(9)->at(0).flat); // shape 3 draws nothing
}

TEST(CubeKinds, ABrokenRowIsLeftOutAlone)
{
    const std::wstring noShape = L"<k id=\"20\" name=\"x\" 碰撞检测=\"1\"/>";
    const std::wstring badId = L"<k id=\"twelve\" name=\"x\" 形状=\"1\" 碰撞检测=\"1\"/>";
    const std::wstring noFront =
        L"<k id=\"21\" name=\"x\" 形状=\"1\" 碰撞检测=\"1\"><纹理位置><后 x=\"1\" y=\"1\"/></纹理位置></k>";
    CubeKinds k;
    // Boost's XML reader keeps comments as nodes of the tree by default, so the loader meets one
    // here and must count it neither as a row nor as an error.
    auto report = k.load(tree(row(1, 0, 1) + noShape + badId + noFront + L"<!-- note -->" + row(2, 0, 1)));
    EXPECT_EQ(2, report.rows);
    EXPECT_EQ(3u, report.errors.size());
    EXPECT_NE(nullptr, k.meshParts(1));
    EXPECT_NE(nullptr, k.meshParts(2));
    EXPECT_EQ(nullptr, k.meshParts(20));
    EXPECT_EQ(nullptr, k.meshParts(21));
    EXPECT_EQ(2u, k.boxTable().size());

    // A tree without the terrain element is reported as a single error.
    CubeKinds none;
    EXPECT_EQ(1u, none.load(wptree()).errors.size());
}

TEST(CubeKinds, SpecialIdsAreReshaped)
{
    // These ids are loaded as ordinary boxes, so each difference checked below comes from the id
    // and not from the row.
    CubeKinds k = loaded(row(1006, 0, 2) + row(61, 0, 0) + row(1000, 0, 2) + row(1004, 0, 2) + row(81, 0, 2) +
                         row(1007, 0, 2));
    EXPECT_EQ((std::set<int>{0, 1}), drawnFaces(*k.meshParts(1006)->at(0).cube));
    const CubeModel& board = *k.meshParts(1006)->at(0).cube;
    EXPECT_FLOAT_EQ(90.f, board.face(0).vertices[0].Pos.Z);

    // A torch: two planes through the centre, 30 units wide, the texture cropped.
    const CubeModel& torch = *k.meshParts(61)->at(0).cube;
    EXPECT_EQ((std::set<int>{0, 1, 2, 3}), drawnFaces(torch));
    for (int f = 0; f < 4; ++f) {
        float lo = 100, hi = 0, ulo = 1, uhi = 0;
        for (const auto& v : torch.face(f).vertices) {
            // Faces 0 and 1 run along x and lie at a fixed z, faces 2 and 3 the other way round.
            const float along = f < 2 ? v.Pos.X : v.Pos.Z;
            EXPECT_FLOAT_EQ(50.f, f < 2 ? v.Pos.Z : v.Pos.X);
            lo = std::min(lo, along);
            hi = std::max(hi, along);
            ulo = std::min(ulo, v.TCoords.X);
            uhi = std::max(uhi, v.TCoords.X);
        }
        EXPECT_FLOAT_EQ(35.f, lo);
        EXPECT_FLOAT_EQ(65.f, hi);
        // The plane is 30 of 100 units wide, so it shows 0.3 of a cell, and a cell is 1/16 of the
        // atlas.
        EXPECT_NEAR(0.3f / 16.f, uhi - ulo, 1e-6);
    }
    float corner[3], size[3];
    k.getCubeBox(61, 0, corner, size);
    // The box follows the narrowed planes: 35 - 1 = 34 for the corner and (30 + 2) / 100 = 0.32
    // for the size.
    EXPECT_FLOAT_EQ(34.f, corner[0]);
    EXPECT_FLOAT_EQ(0.32f, size[2]);

    const CubeModel& door = *k.meshParts(1000)->at(0).cube;
    EXPECT_TRUE(door.face(4).hidden);
    EXPECT_FLOAT_EQ(40.f, door.face(0).vertices[0].Pos.Z);
    EXPECT_FLOAT_EQ(60.f, door.face(1).vertices[0].Pos.Z);

    const CubeModel& bed = *k.meshParts(1004)->at(0).cube;
    EXPECT_TRUE(bed.face(0).hidden);
    for (const auto& v : bed.face(5).vertices)
        EXPECT_FLOAT_EQ(22.f, v.Pos.Y);
    for (const auto& v : bed.face(4).vertices)
        EXPECT_FLOAT_EQ(55.f, v.Pos.Y);

    const CubeModel& cactus = *k.meshParts(81)->at(0).cube;
    EXPECT_FLOAT_EQ(6.5f, cactus.face(0).vertices[0].Pos.Z);
    EXPECT_FLOAT_EQ(93.5f, cactus.face(3).vertices[0].Pos.X);

    const CubeModel& post = *k.meshParts(1007)->at(0).cube;
    // The top narrows to x 40 to 60 but still shows its whole cell, column 1, from 1/16 to 2/16.
    // The torch above has its texture cropped instead.
    for (const auto& v : post.face(4).vertices) {
        EXPECT_TRUE(v.Pos.X == 40.f || v.Pos.X == 60.f);
        EXPECT_TRUE(v.TCoords.X == 1 / 16.f || v.TCoords.X == 2 / 16.f); // positions only
    }
}

TEST(CubeKinds, SubNodesReshapeAndAddParts)
{
    FakeSubNodes api;
    // Nine floats a vertex: position first, u and v last. Positions are in cubes and become units,
    // so 1 turns into 100, and texture values are in cells and are divided by 16. The records keep
    // bare pointers to these arrays, which must live until applySubNodes has run.
    const float tri[3 * 9] = {0, 1, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, -1, 0, 1, 1, 1, 0, 0, 0, 0, 2, 2};
    const irr::u16 idx[3] = {0, 1, 2};
    SubNodeRecord reshape = subNode(0);
    reshape.faces[0] = {1, 1, 0, 4, nullptr, 0, nullptr, 0}; // hide the top
    reshape.faces[1] = {1, 0, 1, 5, tri, 3, idx, 3};         // replace the bottom
    api.records[30] = {reshape, subNode(2)};                 // 2 with one part: skipped
    // Index 0 edits the existing part, and a higher index is taken only if it equals the number of
    // parts so far. Here 1 and 2 are appended in turn, and the second 1 meets three parts and is
    // skipped.
    api.records[31] = {subNode(1), subNode(2), subNode(1)};  // the last 1 is out of turn
    SubNodeRecord bad = subNode(1);
    // Index 7 points past the three vertices supplied.
    const irr::u16 badIdx[3] = {0, 1, 7};
    bad.faces[0] = {1, 0, 1, 4, tri, 3, badIdx, 3};
    SubNodeRecord badFace = subNode(2);
    // Face 9 does not exist; a cube has faces 0 to 5.
    badFace.faces[0] = {1, 1, 0, 9, nullptr, 0, nullptr, 0};
    api.records[32] = {bad, badFace};
    api.records[33] = {subNode(0)}; // flat kinds are not asked

    CubeKinds k = loaded(row(30, 0, 2) + row(31, 0, 2) + row(32, 0, 2) + row(33, 1, 0));
    k.applySubNodes(&api);

    ASSERT_EQ(1u, k.meshParts(30)->size());
    const CubeModel& m = *k.meshParts(30)->at(0).cube;
    EXPECT_TRUE(m.face(4).hidden);
    ASSERT_EQ(3u, m.face(5).vertices.size());
    EXPECT_FLOAT_EQ(100.f, m.face(5).vertices[1].Pos.X);
    EXPECT_FLOAT_EQ(1 / 16.f, m.face(5).vertices[0].TCoords.X);
    EXPECT_FLOAT_EQ(2 / 16.f, m.face(5).vertices[2].TCoords.Y);
    // A negative u takes the texture of the face's existing corner; the face was cleared, so it stays.
    EXPECT_FLOAT_EQ(-1 / 16.f, m.face(5).vertices[1].TCoords.X);
    float corner[3], size[3];
    ASSERT_TRUE(k.getCubeBox(30, 0, corner, size));
    // The box table received the same edit on a model of its own, so drawing and collision agree
    // without sharing data.
    EXPECT_TRUE(k.boxTable().at(30)[0].cube->face(4).hidden);
    EXPECT_NE(k.boxTable().at(30)[0].cube, k.meshParts(30)->at(0).cube);

    EXPECT_EQ(3u, k.meshParts(31)->size());
    EXPECT_EQ(3u, k.boxTable().at(31).size());
    EXPECT_TRUE(k.getCubeBox(31, 2, corner, size));

    // Both records of 32 are faulty script geometry: the part is added, the bad faces are not.
    ASSERT_EQ(3u, k.meshParts(32)->size());
    // Four vertices show that the face was neither cleared nor extended: a refused replacement
    // leaves the old face whole.
    EXPECT_EQ(4u, k.meshParts(32)->at(1).cube->face(4).vertices.size());
    EXPECT_EQ(1u, k.meshParts(33)->size());
}

TEST(CubeKinds, OurTerrainTableLoadsWhole)
{
    std::string root = testsupport::resourceDir();
    if (root.empty())
        root = testsupport::defaultResources();
    // Has to be in place before loadFile, which is given no path of its own.
    coretest::ScopedResourceRoot scoped(root + "/");
    CubeKinds k;
    auto report = k.loadFile(); // the packed "config/terrain.jml" of the build
    // Prints each row error by itself, so a broken table names its faults in one run.
    for (const auto& e : report.errors)
        ADD_FAILURE() << wideToUtf8(e);
    EXPECT_GE(report.rows, 70);
    const int special[] = {1, 8, 20, 59, 60, 61, 81};
    for (int id : special)
        EXPECT_NE(nullptr, k.meshParts(id)) << id;
    for (int id = 1000; id <= 1021; ++id)
        EXPECT_NE(nullptr, k.meshParts(id)) << id;

    // Copies the loaded attributes into the node table, so the checks below cover the path from
    // the terrain file to the answers on light.
    NodeTableLuaApi nodes;
    for (const auto& kv : k.nodeAttributes())
        nodes.setNode(kv.first, {kv.second.trans, kv.second.lightLevel});
    EXPECT_TRUE(nodes.isTrans(8));
    EXPECT_TRUE(nodes.isTrans(18));
    // Plants (sapling, grass, flowers, mushroom, cane, wheat) shade nothing:
    // light reaches them, so they are not drawn black.
    for (int plant : {6, 31, 32, 33, 34, 82, 83})
        EXPECT_TRUE(nodes.isTrans(plant)) << plant;
    EXPECT_FALSE(nodes.isTrans(1));
    EXPECT_EQ(2, nodes.getLightLevel(85));
    EXPECT_EQ(0, nodes.getLightLevel(1));
}
