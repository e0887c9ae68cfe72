/*
 * Builds the geometry of single cubes: six-faced boxes whose faces can be moved, cleared, extended
 * or turned, and crossed quads that are drawn from both sides. A box keeps a separate vertex and
 * index list per face, and build() joins the wanted faces into one mesh buffer for a direction
 * without changing them. Turning pairs remapFace with turnVertex, and the two must agree on what
 * each direction means. A box has either no faces or six, which rotate() relies on.
 */
#include "engine/CubeModel.h"

#include <algorithm>

using irr::u16;
using irr::u32;
using irr::core::vector3df;
using irr::video::S3DVertex;
using irr::video::SColor;

namespace cubemodel {

const vector3df faceNormals[6] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};

namespace {
// Row is the direction, column the output face, value the model face that lands there. For
// direction 2, output 0 (front) takes face 3: turnVertex sends its x = 100 to z = 0, the front
// plane. Top and bottom keep their number, since the turn is about the vertical axis. Changing a
// row means changing the matching case in turnVertex.
constexpr int FaceRemap[4][6] = {
    {0, 1, 2, 3, 4, 5},
    {1, 0, 3, 2, 4, 5},
    {3, 2, 0, 1, 4, 5},
    {2, 3, 1, 0, 4, 5},
};
} // namespace

int remapFace(int direction, int out)
{
    if (direction < 1 || direction > 3)
        return out;
    return FaceRemap[direction][out];
}

void turnVertex(S3DVertex& v, int direction)
{
    // Both offsets are read before either coordinate is written, because the quarter turns swap
    // them. With direction 2, x = 100, z = 0 gives a = 50, b = -50 and so x = 0, z = 0.
    const float a = v.Pos.X - 50.f, b = v.Pos.Z - 50.f;
    switch (direction) {
    case 1:
        v.Pos.X = 50.f - a;
        v.Pos.Z = 50.f - b;
        break;
    case 2:
        v.Pos.X = 50.f + b;
        v.Pos.Z = 50.f - a;
        break;
    case 3:
        v.Pos.X = 50.f - b;
        v.Pos.Z = 50.f + a;
        break;
    default:
        break;
    }
}

} // namespace cubemodel

namespace {

struct BoxVertex {
    float x, y, z, u, v;
};

// Four corners per face, face f at 4f..4f+3, unit size.
constexpr BoxVertex BoxVertices[24] = {
    {0, 0, 0, 0, 1}, {0, 1, 0, 0, 0}, {1, 1, 0, 1, 0}, {1, 0, 0, 1, 1}, // front
    {1, 0, 1, 0, 1}, {1, 1, 1, 0, 0}, {0, 1, 1, 1, 0}, {0, 0, 1, 1, 1}, // back
    {0, 0, 1, 0, 1}, {0, 1, 1, 0, 0}, {0, 1, 0, 1, 0}, {0, 0, 0, 1, 1}, // left
    {1, 0, 0, 0, 1}, {1, 1, 0, 0, 0}, {1, 1, 1, 1, 0}, {1, 0, 1, 1, 1}, // right
    {0, 1, 0, 0, 1}, {0, 1, 1, 0, 0}, {1, 1, 1, 1, 0}, {1, 1, 0, 1, 1}, // top
    {0, 0, 0, 0, 1}, {0, 0, 1, 0, 0}, {1, 0, 1, 1, 0}, {1, 0, 0, 1, 1}, // bottom
};

const SColor White(255, 255, 255, 255);

// Returns a reference so that callers can write the coordinate. Any axis but 0 and 1 yields z, so
// a -1 from faceAxis has to be caught first.
float& axisOf(vector3df& p, int axis) { return axis == 0 ? p.X : (axis == 1 ? p.Y : p.Z); }

// 0 = x, 1 = y, 2 = z; -1 for a face number that is not one.
int faceAxis(int face)
{
    switch (face) {
    case 0:
    case 1:
        return 2;
    case 2:
    case 3:
        return 0;
    case 4:
    case 5:
        return 1;
    default:
        return -1;
    }
}

void copyInto(const std::vector<S3DVertex>& verts, const std::vector<u16>& idx, irr::scene::SMeshBuffer& out)
{
    // The arrays get their final length first, because std::copy writes through the raw pointer
    // and does not grow them.
    out.Vertices.set_used(u32(verts.size()));
    out.Indices.set_used(u32(idx.size()));
    std::copy(verts.begin(), verts.end(), out.Vertices.pointer());
    std::copy(idx.begin(), idx.end(), out.Indices.pointer());
}

} // namespace

CubeModel::CubeModel(float size) : out_(new irr::scene::SMeshBuffer())
{
    // Size 0 leaves the model without faces, ready to be filled by copyFrom; 100 gives a full
    // cube.
    if (size != 0.f) {
        faces_.resize(6);
        for (int f = 0; f < 6; ++f) {
            ModelFace& face = faces_[std::size_t(f)];
            face.id = f;
            for (int k = 0; k < 4; ++k) {
                const BoxVertex& b = BoxVertices[f * 4 + k];
                face.vertices.emplace_back(b.x * size, b.y * size, b.z * size, cubemodel::faceNormals[f].X,
                                           cubemodel::faceNormals[f].Y, cubemodel::faceNormals[f].Z, White, b.u,
                                           b.v);
            }
            // The bottom lists its corners the other way round to keep the winding outward.
            face.indices = f == 5 ? std::vector<u16>{2, 1, 0, 3, 2, 0} : std::vector<u16>{0, 1, 2, 0, 2, 3};
        }
    }
    updateBox();
}

CubeModel::~CubeModel() { out_->drop(); }

// The vertices come back in the model's own unturned frame, even when a direction picked the face.
// After changing positions through the pointer, call updateBox(); rotate() and copyFrom() replace
// the faces and leave the pointer dangling.
std::vector<S3DVertex>* CubeModel::getFaceVertices(int face, int direction)
{
    if (face < 0 || face >= faceCount())
        return nullptr;
    const int src = direction >= 1 && direction <= 3 ? cubemodel::remapFace(direction, face) : face;
    if (src >= faceCount())
        return nullptr;
    return &faces_[std::size_t(src)].vertices;
}

void CubeModel::setFaceHidden(int face, bool hidden)
{
    if (face >= 0 && face < faceCount())
        faces_[std::size_t(face)].hidden = hidden;
}

// Empties the face but keeps its slot, so the other faces keep their numbers. The box stays as it
// was until updateBox() runs.
void CubeModel::clearFace(int face)
{
    if (face < 0 || face >= faceCount())
        return;
    faces_[std::size_t(face)].vertices.clear();
    faces_[std::size_t(face)].indices.clear();
}

// The buffer belongs to the model and is overwritten by the next call.
irr::scene::SMeshBuffer* CubeModel::build(int direction, const bool shown[6])
{
    build(direction, shown, *out_);
    return out_;
}

void CubeModel::build(int direction, const bool shown[6], irr::scene::SMeshBuffer& out) const
{
    // Reused per thread so that building a cube allocates only when a buffer must grow.
    thread_local std::vector<S3DVertex> verts;
    thread_local std::vector<u16> idx;
    verts.clear();
    idx.clear();
    u16 base = 0;
    for (int i = 0; i < 6 && i < faceCount(); ++i) {
        if (!shown[i])
            continue;
        // `shown` is asked about the output face, `hidden` about the model face that supplies it.
        const int src = cubemodel::remapFace(direction, i);
        const ModelFace& face = faces_[std::size_t(src)];
        if (face.hidden)
            continue;
        for (S3DVertex v : face.vertices) {
            if (direction != 0) {
                cubemodel::turnVertex(v, direction);
                v.Normal = cubemodel::faceNormals[i];
            }
            verts.push_back(v);
        }
        for (u16 k : face.indices)
            idx.push_back(u16(k + base));
        // Face indices count from the face's own first vertex, so each is raised by the vertices
        // already written. With two four-cornered faces, index 2 of the second becomes 6; skipped
        // faces leave no gap.
        base = u16(base + face.vertices.size());
    }
    copyInto(verts, idx, out);
}

void CubeModel::rotate(int direction)
{
    if (direction == 0 || faces_.empty())
        return;
    // Turned faces go into a second list because the sources are still being read: face 0 may be
    // needed after its slot would have been overwritten. Turns add up, so direction 2 applied
    // twice equals direction 1.
    std::vector<ModelFace> turned(6);
    for (int i = 0; i < 6; ++i) {
        const ModelFace& src = faces_[std::size_t(cubemodel::remapFace(direction, i))];
        ModelFace& f = turned[std::size_t(i)];
        f.id = i;
        f.vertices = src.vertices;
        for (S3DVertex& v : f.vertices) {
            cubemodel::turnVertex(v, direction);
            v.Normal = cubemodel::faceNormals[i];
        }
        f.indices = src.indices;
        f.shown = true;
        f.hidden = src.hidden;
    }
    faces_.swap(turned);
    updateBox();
}

void CubeModel::moveFace(int face, float d) { shiftFace(face, d, true); }
void CubeModel::movePositions(int face, float d) { shiftFace(face, d, false); }

void CubeModel::shiftFace(int f, float d, bool moveTexture)
{
    const int axis = faceAxis(f);
    if (axis < 0 || f >= faceCount() || faces_[std::size_t(f)].vertices.empty())
        return;
    // The plane's position before the move. Neighbouring corners are found by exact comparison
    // with it, which holds as long as shared edges carry the identical float.
    const float p = axisOf(faces_[std::size_t(f)].vertices[0].Pos, axis);
    for (S3DVertex& v : faces_[std::size_t(f)].vertices)
        axisOf(v.Pos, axis) += d;

    // The edges of the four faces around the axis follow; the texture is cut, not squeezed.
    const float s = (d / 100.f) * 0.0625f;
    struct Shift {
        int face;
        bool u;
        float sign;
    };
    // Signs follow the way u and v run in BoxVertices: v falls as y rises, hence -1 throughout
    // yShift.
    static const Shift zShift[4] = {{2, true, -1}, {3, true, 1}, {4, false, -1}, {5, false, -1}};
    static const Shift xShift[4] = {{0, true, 1}, {1, true, -1}, {4, true, 1}, {5, true, 1}};
    static const Shift yShift[4] = {{2, false, -1}, {3, false, -1}, {0, false, -1}, {1, false, -1}};
    const Shift* shifts = axis == 2 ? zShift : (axis == 0 ? xShift : yShift);
    for (int n = 0; n < 4; ++n) {
        const Shift& sh = shifts[n];
        if (sh.face >= faceCount())
            continue;
        for (S3DVertex& v : faces_[std::size_t(sh.face)].vertices) {
            if (axisOf(v.Pos, axis) != p)
                continue;
            axisOf(v.Pos, axis) += d;
            if (moveTexture)
                (sh.u ? v.TCoords.X : v.TCoords.Y) += sh.sign * s;
        }
    }
    updateBox();
}

bool CubeModel::addFaceGeometry(const float* rec, int vertexCount, const u16* indices, int indexCount, int f)
{
    if (f < 0 || f >= faceCount())
        return false;
    ModelFace& face = faces_[std::size_t(f)];
    if (face.hidden)
        return false;
    // New indices count from 0 and are placed after the highest index in use: on a plain box face
    // that is 3, so 0 becomes 4. The face's last vertex must therefore be used by some index. A
    // cleared face takes them unchanged.
    int m = 0;
    for (u16 k : face.indices)
        m = std::max(m, int(std::int16_t(k)));
    const vector3df& n = cubemodel::faceNormals[f];
    for (int i = 0; i < vertexCount; ++i, rec += 9)
        face.vertices.emplace_back(rec[0], rec[1], rec[2], n.X, n.Y, n.Z, White, rec[7], rec[8]);
    for (int i = 0; i < indexCount; ++i)
        face.indices.push_back(m > 0 ? u16(m + 1 + indices[i]) : indices[i]);
    updateBox();
    return true;
}

// The old faces are dropped before the source is read, so `other` must be a different model.
void CubeModel::copyFrom(const CubeModel& other)
{
    faces_.clear();
    for (const ModelFace& src : other.faces_) {
        ModelFace f;
        f.id = src.id;
        f.vertices = src.vertices;
        f.indices = src.indices;
        f.shown = true;
        f.hidden = src.hidden;
        faces_.push_back(std::move(f));
    }
    updateBox();
}

void CubeModel::updateBox()
{
    // The start values are reversed so that the first vertices replace them. A full cube gives
    // corner -1 and size 1.02. Hidden faces count too, as they keep their vertices.
    float mn[3] = {100, 100, 100}, mx[3] = {0, 0, 0};
    for (const ModelFace& f : faces_)
        for (const S3DVertex& v : f.vertices) {
            const float c[3] = {v.Pos.X, v.Pos.Y, v.Pos.Z};
            for (int a = 0; a < 3; ++a) {
                mn[a] = std::min(mn[a], c[a]);
                mx[a] = std::max(mx[a], c[a]);
            }
        }
    // One unit of slack on every side; the size is in cubes.
    for (int a = 0; a < 3; ++a) {
        boxMin_[std::size_t(a)] = mn[a] - 1.f;
        boxSize_[std::size_t(a)] = ((mx[a] + 1.f) - (mn[a] - 1.f)) / 100.f;
    }
}

namespace {
struct FlatVertex {
    float x, y, z, u, v;
};
constexpr FlatVertex FlatVertices[8] = {
    {0, 0, 0, 0, 1}, {0, 1, 0, 0, 0}, {1, 1, 1, 1, 0}, {1, 0, 1, 1, 1},
    {0, 1, 1, 0, 0}, {1, 1, 0, 1, 0}, {0, 0, 1, 0, 1}, {1, 0, 0, 1, 1},
};
// Each quad is listed in both windings to be visible from either side. The second quad's corners
// run top left, top right, bottom left, bottom right, not around the edge as in the first, so its
// triangles pair up differently: 4-5-6 with 5-7-6, and 6-7-4 with 7-5-4.
constexpr u16 FlatIndices[24] = {0, 1, 2, 2, 3, 0, 0, 2, 1, 2, 0, 3, 4, 5, 6, 6, 7, 4, 5, 7, 6, 7, 5, 4};
} // namespace

FlatModel::FlatModel(float size) : buffer_(new irr::scene::SMeshBuffer())
{
    for (const FlatVertex& f : FlatVertices)
        buffer_->Vertices.push_back(S3DVertex(f.x * size, f.y * size, f.z * size, 0, 1, 0, White, f.u, f.v));
    for (u16 i : FlatIndices)
        buffer_->Indices.push_back(i);
    buffer_->recalculateBoundingBox();
}

FlatModel::FlatModel(const FlatModel& other) : buffer_(new irr::scene::SMeshBuffer())
{
    buffer_->Vertices = other.buffer_->Vertices;
    buffer_->Indices = other.buffer_->Indices;
    buffer_->BoundingBox = other.buffer_->BoundingBox;
}

FlatModel::~FlatModel() { buffer_->drop(); }

// `face` is not checked; 1 gives vertices 4 to 7.
S3DVertex* FlatModel::getFaceVertices(int face) { return buffer_->Vertices.pointer() + 4 * face; }

bool FlatModel::setFaceColour(S3DVertex* v, u32 red, u32 green, u32 blue)
{
    for (int k = 0; k < 4; ++k) {
        SColor& c = v[k].Color;
        // Alpha is kept, and levels wrap instead of clamping: 256 becomes 0.
        c.color = (c.color & 0xFF000000u) | ((red % 256) << 16) | ((green % 256) << 8) | (blue % 256);
    }
    return true;
}
