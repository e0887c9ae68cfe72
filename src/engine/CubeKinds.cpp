/*
 * Builds a model, a collision number and light attributes for each block type from the terrain
 * table, and answers lookups by type. Loading parses every row into a mesh part and a box part
 * with separate models, so a change to one table does not show in the other. Script geometry is
 * applied afterwards, because it starts from the loaded cube models and writes its results to both
 * tables. The lookups read whatever these two steps have left.
 */
#include "engine/CubeKinds.h"

#include "core/config/ConfigLoader.h"
#include "core/text/TextConv.h"
#include "base/Platform.h"
#include "engine/I_LuaApi.h"

#include <boost/property_tree/ptree.hpp>

#include <algorithm>

using boost::property_tree::wptree;
using irr::video::S3DVertex;

namespace {

constexpr float KindSize = 100.f;

// Face children of "纹理位置" in the order they are read, with their face numbers.
struct FaceChild {
    const wchar_t* name;
    int face;
};
constexpr FaceChild CubeFaces[6] = {{L"上", 4}, {L"下", 5}, {L"前", 0}, {L"后", 1}, {L"左", 2}, {L"右", 3}};
constexpr FaceChild FlatFaces[2] = {{L"前", 0}, {L"后", 1}};

// Script geometry comes from mods: bounded so that a face stays within 16-bit indices.
constexpr int MaxSubNodeVertices = 4096;
constexpr int MaxSubNodeIndices = 3 * 4096;

// A missing child, or an attribute that is missing or not a number, throws a ptree_error; load
// catches it and drops the whole row.
void cellOf(const wptree& textures, const wchar_t* child, int& x, int& y)
{
    const wptree& t = textures.get_child(child);
    x = t.get<int>(L"<xmlattr>.x");
    y = t.get<int>(L"<xmlattr>.y");
}

// One parse of a kind row; called once per table so each table has its own models.
CubePart parsePart(const wptree& row, int id, int shape, int collision)
{
    CubePart part;
    part.collision = collision;
    // A shape other than 0 or 1 builds no model and leaves the part with just its collision
    // number. The texture element is not read then, so such a row may omit it.
    if (shape == 1) {
        const wptree& textures = row.get_child(L"纹理位置");
        auto flat = std::make_shared<FlatModel>(KindSize);
        for (const FaceChild& fc : FlatFaces) {
            int x = 0, y = 0;
            cellOf(textures, fc.name, x, y);
            CubeKinds::setFaceCell(flat->getFaceVertices(fc.face), 4, x, y);
        }
        part.flat = flat;
    } else if (shape == 0) {
        const wptree& textures = row.get_child(L"纹理位置");
        auto cube = std::make_shared<CubeModel>(KindSize);
        for (const FaceChild& fc : CubeFaces) {
            int x = 0, y = 0;
            cellOf(textures, fc.name, x, y);
            auto* verts = cube->getFaceVertices(fc.face);
            CubeKinds::setFaceCell(verts->data(), verts->size(), x, y);
        }
        // This has to follow the texture step: setFaceCell recognises corners by coordinates of
        // exactly 0 or 1, while some adjustments shift u by an amount already measured in atlas
        // units.
        CubeKinds::adjustGeometry(id, *cube);
        part.cube = cube;
        part.hasCubeModel = true;
    }
    return part;
}

void moveVertices(CubeModel& m, int face, float dx, float dz)
{
    for (S3DVertex& v : *m.getFaceVertices(face)) {
        v.Pos.X += dx;
        v.Pos.Z += dz;
    }
}

// Narrows one side of a torch plane: a corner on the plane's edge moves in,
// and its u moves with it so the picture is cropped rather than squeezed.
void cropPlane(CubeModel& m, int face, bool alongX, float uAtNear)
{
    const float du = 0.021875f; // 35 units of a 100-unit cell is 0.35 / 16 of the atlas
    for (S3DVertex& v : *m.getFaceVertices(face)) {
        float& c = alongX ? v.Pos.X : v.Pos.Z;
        // The tested axis runs along the plane, where untouched corners sit at exactly 0 or 100.
        // uAtNear is 1 when u grows with the position and -1 when it falls. Both ends together
        // take 0.04375 off a cell 0.0625 wide, leaving 0.01875, which is 30 percent of the picture
        // for 30 of 100 units.
        if (c == 0.f) {
            c = 35.f;
            v.TCoords.X += uAtNear * du;
        } else if (c == 100.f) {
            c = 65.f;
            v.TCoords.X -= uAtNear * du;
        }
    }
}

// Script geometry is checked before use: the face number, both counts and
// every index must hold together.
bool entryValid(const SubNodeFace& f)
{
    if (f.face < 0 || f.face > 5)
        return false;
    if (f.vertexCount < 0 || f.vertexCount > MaxSubNodeVertices || f.indexCount < 0 ||
        f.indexCount > MaxSubNodeIndices)
        return false;
    // A null array is accepted when its count is zero, so an entry can hide or clear a face
    // without bringing geometry.
    if ((f.vertexCount > 0 && !f.vertices) || (f.indexCount > 0 && !f.indices))
        return false;
    // Indices count from the entry's own first vertex, so they are checked against its vertexCount
    // and not against what the face already holds.
    for (int i = 0; i < f.indexCount; ++i)
        if (f.indices[i] >= f.vertexCount)
            return false;
    return true;
}

void applyEntry(CubeModel& model, const SubNodeFace& f)
{
    if (f.hide)
        model.setFaceHidden(f.face, true);
    if (f.clear)
        model.clearFace(f.face);
    // Looked up after the clear, so the corners borrowed below are those the face still has at
    // this point. Their values are copied into recs before addFaceGeometry can grow the vector
    // this reference names.
    const std::vector<S3DVertex>& existing = *model.getFaceVertices(f.face);
    // A vertex takes nine floats: position in cube widths, scaled here to 100 units, four values
    // passed on unchanged, then u and v counted in atlas cells. A u of 3.5 cells becomes 0.21875.
    std::vector<float> recs(std::size_t(f.vertexCount) * 9);
    for (int k = 0; k < f.vertexCount; ++k) {
        const float* src = f.vertices + std::size_t(k) * 9;
        float* dst = recs.data() + std::size_t(k) * 9;
        for (int a = 0; a < 3; ++a)
            dst[a] = src[a] * 100.f;
        for (int a = 3; a < 7; ++a)
            dst[a] = src[a];
        dst[7] = src[7] / 16.f;
        dst[8] = src[8] / 16.f;
        // A negative coordinate asks for the face's own texture at that corner.
        const std::size_t corner = std::size_t(k % 4);
        // One negative coordinate replaces both u and v. Corners repeat every four vertices, so
        // vertex 5 takes the texture position of corner 1.
        if ((src[7] < 0.f || src[8] < 0.f) && corner < existing.size()) {
            dst[7] = existing[corner].TCoords.X;
            dst[8] = existing[corner].TCoords.Y;
        }
    }
    model.addFaceGeometry(recs.data(), f.vertexCount, f.indices, f.indexCount, f.face);
}

std::shared_ptr<CubeModel> copyOf(const CubeModel& m)
{
    auto c = std::make_shared<CubeModel>(KindSize);
    c->copyFrom(m);
    return c;
}

} // namespace

// Maps unit texture corners onto one cell of a 16 by 16 atlas. Cell (3, 2) turns u 0 and 1 into
// 0.1875 and 0.25, and v 0 and 1 into 0.125 and 0.1875. Coordinates strictly between 0 and 1 stay
// as they are. For cells 0 to 15 the low edge is below 1, so the second test cannot catch a value
// the first has just written.
void CubeKinds::setFaceCell(S3DVertex* v, std::size_t count, int x, int y)
{
    const float u0 = float(x) / 16.f, u1 = float(x + 1) / 16.f;
    const float v0 = float(y) / 16.f, v1 = float(y + 1) / 16.f;
    for (std::size_t k = 0; k < count && k < 4; ++k) {
        auto& t = v[k].TCoords;
        if (t.X == 0.f)
            t.X = u0;
        if (t.X == 1.f)
            t.X = u1;
        if (t.Y == 0.f)
            t.Y = v0;
        if (t.Y == 1.f)
            t.Y = v1;
    }
}

// Reshapes the full cube for the listed ids; any other id keeps it unchanged. Amounts are in units
// of a 100-unit cube, and the sign gives the direction along the axis, so opposite faces move
// inwards with opposite signs.
void CubeKinds::adjustGeometry(int id, CubeModel& m)
{
    switch (id) {
    case 81: // a little narrower than a cube on every side
        moveVertices(m, 0, 0, 6.5f);
        moveVertices(m, 1, 0, -6.5f);
        moveVertices(m, 2, 6.5f, 0);
        moveVertices(m, 3, -6.5f, 0);
        break;
    case 1000:
    case 1001:
    case 1011:
    case 1012: // a slab 20 units thick across the middle
        m.moveFace(0, 40);
        m.moveFace(1, -40);
        if (id == 1000)
            m.setFaceHidden(4, true);
        if (id == 1001)
            m.setFaceHidden(5, true);
        break;
    case 1002:
    case 1003:
    case 1013:
    case 1014: // a slab 20 units thick against one side
        m.moveFace(0, 80);
        m.rotate(3);
        if (id == 1002)
            m.setFaceHidden(4, true);
        if (id == 1003)
            m.setFaceHidden(5, true);
        break;
    case 1004:
    case 1005: { // a low block lifted off the floor, one end open
        auto& back = *m.getFaceVertices(1);
        if (back.size() >= 4) {
            // All four coordinates are copied out first, since reversing them in place would
            // overwrite corner 0 before corner 3 could take its value.
            const irr::core::vector2df t[4] = {back[3].TCoords, back[2].TCoords, back[1].TCoords, back[0].TCoords};
            for (int k = 0; k < 4; ++k)
                back[std::size_t(k)].TCoords = t[k];
        }
        m.moveFace(4, -45);
        for (S3DVertex& v : *m.getFaceVertices(5))
            v.Pos.Y += 22;
        m.rotate(3);
        m.setFaceHidden(id == 1004 ? 0 : 1, true);
        break;
    }
    case 1006: // a flat board on a wall
        m.setFaceHidden(2, true);
        m.setFaceHidden(3, true);
        m.setFaceHidden(4, true);
        m.setFaceHidden(5, true);
        m.moveFace(0, 90);
        break;
    case 1007: // a post 20 units square
        m.movePositions(0, 40);
        m.movePositions(2, 40);
        m.movePositions(1, -40);
        m.movePositions(3, -40);
        break;
    case 1008: // a small plate on a wall
        m.moveFace(0, 90);
        m.moveFace(2, 10);
        m.moveFace(3, -10);
        m.moveFace(4, -20);
        m.moveFace(5, 20);
        break;
    case 1009:
    case 1018:
    case 1019:
    case 1020:
    case 1021: // a layer 10 units high
        m.moveFace(4, -90);
        break;
    case 61: { // two crossing planes 30 units wide through the centre
        moveVertices(m, 0, 0, 50);
        moveVertices(m, 1, 0, -50);
        moveVertices(m, 2, 50, 0);
        moveVertices(m, 3, -50, 0);
        cropPlane(m, 0, true, 1);
        cropPlane(m, 1, true, -1);
        cropPlane(m, 2, false, -1);
        cropPlane(m, 3, false, 1);
        for (int f = 4; f <= 5; ++f) {
            for (S3DVertex& v : *m.getFaceVertices(f)) {
                // The corners of top and bottom collapse onto the centre line, which puts them
                // inside the 35 to 65 span of the planes before the box is updated.
                v.Pos.X = 50;
                v.Pos.Z = 50;
            }
            m.setFaceHidden(f, true);
        }
        m.updateBox();
        break;
    }
    default:
        break;
    }
}

CubeKinds::LoadReport CubeKinds::load(const wptree& root)
{
    LoadReport report;
    const auto terrain = root.get_child_optional(L"terrain");
    if (!terrain) {
        report.errors.push_back(L"no terrain element");
        return report;
    }
    int index = 0;
    for (const auto& child : *terrain) {
        if (child.first == L"<xmlattr>" || child.first == L"<xmlcomment>")
            continue;
        // Counts elements from 1, leaving out attributes and comments, so "row 3" in an error is
        // the third element even if earlier ones failed.
        ++index;
        const wptree& row = child.second;
        try {
            const int id = row.get<int>(L"<xmlattr>.id");
            // The value is dropped; the read is there because it throws when the name is missing,
            // which rejects the row.
            row.get<std::wstring>(L"<xmlattr>.name");
            const int shape = row.get<int>(L"<xmlattr>.形状");
            const int collision = row.get<int>(L"<xmlattr>.碰撞检测");
            CubePart meshPart = parsePart(row, id, shape, collision);
            CubePart boxPart = parsePart(row, id, shape, collision);
            NodeAttributes node;
            // With a default given, a missing or unreadable value reads as 0 instead of throwing,
            // so these two attributes are optional. A light of 20 is clamped to 13.
            node.trans = row.get<int>(L"<xmlattr>.透明", 0) != 0;
            node.lightLevel = std::clamp(row.get<int>(L"<xmlattr>.光照", 0), 0, 13);
            // The tables are written only once the whole row has parsed, so a failed row leaves
            // earlier data for its id intact. A repeated id replaces the earlier row in all three
            // tables, dropping any parts that scripts had added, yet both rows are counted.
            mesh_[id] = {std::move(meshPart)};
            box_[id] = {std::move(boxPart)};
            nodes_[id] = node;
            ++report.rows;
        } catch (const boost::property_tree::ptree_error& e) {
            const std::string what = e.what();
            report.errors.push_back(L"row " + std::to_wstring(index) + L": " +
                                    std::wstring(what.begin(), what.end()));
        }
    }
    return report;
}

CubeKinds::LoadReport CubeKinds::loadFile()
{
    const std::wstring path = utf8ToWide(platform::resourceRoot()) + L"config/terrain.jml";
    return load(loadConfigFile(path.c_str()));
}

// Needs loaded tables, as it walks the types in mesh_ that have a cube model. Running it again
// without a fresh load would layer sub-node 0 over its own result and skip added parts whose
// places are already taken.
void CubeKinds::applySubNodes(I_LuaApi* api)
{
    if (!api)
        return;
    std::vector<SubNodeRecord> records(I_LuaApi::MaxSubNodes);
    for (auto& kv : mesh_) {
        const int id = kv.first;
        std::vector<CubePart>& parts = kv.second;
        if (parts.empty() || !parts[0].hasCubeModel)
            continue;
        std::int32_t count = 0;
        if (!api->getSubNodes(id, records.data(), I_LuaApi::MaxSubNodes, &count) || count <= 0)
            continue;
        // The reported count may exceed the buffer. Records past it are not read, which also keeps
        // out leftovers from the previous type, since the buffer is shared by the whole loop.
        count = std::min<std::int32_t>(count, I_LuaApi::MaxSubNodes);
        std::vector<CubePart>& boxParts = box_[id];
        for (int r = 0; r < count; ++r) {
            const SubNodeRecord& rec = records[std::size_t(r)];
            const int e = rec.subIndex;
            // Index 0 reshapes the base part, and a higher one must be the next free place. From
            // one part, indices 1 then 2 are both accepted, but 2 on its own is skipped because
            // the size is still 1.
            if (e < 0 || (e > 0 && std::size_t(e) != parts.size()))
                continue;
            // Starts from part 0 as it stands now, so a record for index 0 that comes first also
            // shapes the parts added after it.
            auto model = copyOf(*parts[0].cube);
            for (const SubNodeFace& f : rec.faces)
                if (f.present && entryValid(f))
                    applyEntry(*model, f);
            if (e == 0) {
                parts[0].cube = model;
            } else {
                // Copying part 0 gives the new part its collision number and its hasCubeModel
                // flag; only the model differs.
                CubePart added = parts[0];
                added.cube = model;
                parts.push_back(added);
            }
            CubePart boxCopy = parts[std::size_t(e)];
            boxCopy.cube = copyOf(*model);
            if (e == 0 && !boxParts.empty())
                boxParts[0].cube = boxCopy.cube;
            else if (boxParts.size() == std::size_t(e))
                boxParts.push_back(boxCopy);
        }
    }
}

int CubeKinds::getCubeCollision(int type) const
{
    if (type == 0)
        return 0;
    auto it = mesh_.find(type);
    // A type without a row counts as 1, unlike type 0, which is answered before the lookup.
    if (it == mesh_.end() || it->second.empty())
        return 1;
    return it->second[0].collision;
}

bool CubeKinds::getCubeBox(int type, int part, float corner[3], float size[3]) const
{
    // Only the low 16 bits select the type, so 0x10001 is looked up as 1, and a value whose low
    // bits are zero gets the fallback box.
    type &= 0xFFFF;
    if (type != 0) {
        auto it = box_.find(type);
        if (it != box_.end() && part >= 0 && std::size_t(part) < it->second.size() &&
            it->second[std::size_t(part)].hasCubeModel) {
            const auto mn = it->second[std::size_t(part)].cube->getBoxMin();
            const auto sz = it->second[std::size_t(part)].cube->getBoxSize();
            for (int a = 0; a < 3; ++a) {
                corner[a] = mn[std::size_t(a)];
                size[a] = sz[std::size_t(a)];
            }
            return true;
        }
    }
    // Both arrays are filled on this path too, so a caller that ignores the false result still
    // reads defined numbers.
    for (int a = 0; a < 3; ++a) {
        corner[a] = 0;
        size[a] = 1;
    }
    return false;
}

// Returns the table's own list, or null for a type without a row. Later loading or script geometry
// changes what the pointer shows, and can move the parts inside it.
const std::vector<CubePart>* CubeKinds::meshParts(int type) const
{
    auto it = mesh_.find(type);
    return it == mesh_.end() ? nullptr : &it->second;
}
