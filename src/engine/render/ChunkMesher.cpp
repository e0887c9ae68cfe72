/*
 * Turns a chunk's listed cubes into scene nodes and keeps those nodes in step when single cubes
 * change. For a cube, its neighbours decide which faces show, the model is built into a per-thread
 * scratch buffer and coloured from sky and lamp darkness, and the result is copied into a
 * BigSceneNode; water surfaces go to a separate child node. buildChunk does this for a whole
 * chunk, updateCube takes a cube out and rebuilds its neighbours, and refreshCube adds one cube.
 * Cube records hold engine units while Reader works in cube coordinates, 100 units to a cube.
 */
#include "engine/render/ChunkMesher.h"

#include "base/CubeTypes.h"
#include "engine/CubeKinds.h"
#include "engine/render/BigSceneNode.h"
#include "engine/I_LuaApi.h"
#include "base/I_Chunk.h"

#include <IMetaTriangleSelector.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <SMesh.h>
#include <SMeshBuffer.h>

#include <algorithm>
#include <cmath>

using irr::u16;
using irr::u32;
using irr::scene::BigSceneNode;
using irr::video::S3DVertex;

namespace {

constexpr int Water = cubetype::Water;
constexpr int CubesPerX = chunkfmt::SizeY * chunkfmt::SizeZ;
constexpr int CubesPerY = chunkfmt::SizeZ;
// 16-bit indices: a node never holds more vertices than they can reach.
constexpr u32 MaxNodeVertices = 65535;

// The face numbers used throughout: 0 and 1 are low and high z, 2 and 3 low and high x, 4 the top
// and 5 the bottom. The tables below, darken and the crack faces in BigSceneNode follow the same
// order, so it can only change in all of them together.
constexpr int FaceStep[6][3] = {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
// The coordinate across each face, and where the face's outer plane lies on it.
constexpr int FaceAxis[6] = {2, 2, 0, 0, 1, 1};
constexpr float FacePlane[6] = {0, 100, 0, 100, 100, 0};
// The two coordinates that run along each face.
constexpr int FaceAlong[6][2] = {{0, 1}, {0, 1}, {2, 1}, {2, 1}, {0, 2}, {0, 2}};

bool drawnWhole(int type) { return type == cubetype::Torch || cubetype::isModel(type); }

// The share of NodeWeightLimit a cube takes up, so nodes with heavy kinds close after fewer cubes:
// a fence post counts as seven plain ones.
int weightOf(int type)
{
    if (type == cubetype::FencePost)
        return 7;
    if (type == cubetype::Anvil || type == cubetype::BrewingStand)
        return 4;
    return 1;
}

bool nearly(float a, float b) { return std::fabs(a - b) < 0.001f; }

// Cubes of the chunk being built are read straight from its array; anything
// else goes through the world's lookup (the map answers a solid type-0 cube
// where nothing is loaded).
class Reader {
public:
    Reader(const MeshContext& ctx, I_Chunk* chunk) : ctx_(ctx)
    {
        fallback_.b[0] = oCube::Present;
        if (chunk) {
            base_ = chunk->getCube(0, 0, 0);
            const pos_t<short> p = chunk->getPos();
            bx_ = p.x * chunkfmt::SizeX;
            bz_ = p.z * chunkfmt::SizeZ;
        }
    }

    const oCube& at(int x, int y, int z) const
    {
        // A position below the chunk's start turns into a huge unsigned number, so one comparison
        // per axis checks both ends. For a chunk starting at x = 32, x = 31 gives 4294967295 and
        // goes to the world lookup.
        const unsigned lx = unsigned(x - bx_), lz = unsigned(z - bz_);
        if (base_ && lx < 16u && lz < 16u && unsigned(y) < 160u)
            return base_[lx * CubesPerX + unsigned(y) * CubesPerY + lz];
        if (ctx_.getCube)
            if (const oCube* c = ctx_.getCube(x, y, z))
                return *c;
        return fallback_;
    }

private:
    // Only a reference is kept, so the context must outlive the reader.
    const MeshContext& ctx_;
    const oCube* base_ = nullptr;
    int bx_ = 0, bz_ = 0;
    oCube fallback_{};
};

// Light values count darkness here. Zero means no lamp light and is read as 13, for which 13 *
// 6.27 + 23.73 passes 99 and is capped in shadeVertex; a value of 2 gives 36.
int lampOf(const oCube& c) { return c.blockLight() == 0 ? 13 : c.blockLight(); }

// Moves a darkness value part of the way towards 100. A value of 30 becomes 44 on a z side, 35 on
// an x side and 58 on the bottom, while the top and slanted faces (-1) keep 30.
int darken(int v, int face)
{
    double f = 0;
    switch (face) {
    case 0:
    case 1:
        f = 0.2;
        break;
    case 2:
    case 3:
        f = 0.08;
        break;
    case 5:
        f = 0.4;
        break;
    default:
        return v;
    }
    return std::min(99, v + int((100 - v) * f));
}

// Gives -1 for a normal along no axis; shadeVertex then lights the vertex from its own cube.
int faceOfNormal(const irr::core::vector3df& n)
{
    for (int f = 0; f < 6; ++f) {
        const int* s = FaceStep[f];
        if (std::fabs(n.X - float(s[0])) <= 0.000001f && std::fabs(n.Y - float(s[1])) <= 0.000001f &&
            std::fabs(n.Z - float(s[2])) <= 0.000001f)
            return f;
    }
    return -1;
}

// Colours by (sky, lamp) darkness for the light level and tint in force:
// most vertices of a chunk share a few dozen pairs. One table per thread,
// looked up once per cube.
struct ColourTable {
    int level = -1;
    int tint[3] = {-1, -1, -1};
    std::uint32_t colour[100 * 100] = {};

    std::uint32_t get(int sky, int lamp, const MeshContext& ctx)
    {
        if (sky < 0 || sky > 99 || lamp < 0 || lamp > 99)
            return ChunkMesher::lightColour(sky, lamp, ctx.lightLevel, ctx.tint);
        std::uint32_t& c = colour[sky * 100 + lamp];
        if (c == 0) // every colour is opaque, so 0 marks "not yet known"
            c = ChunkMesher::lightColour(sky, lamp, ctx.lightLevel, ctx.tint);
        return c;
    }
};

ColourTable& colourTable(const MeshContext& ctx)
{
    thread_local ColourTable t;
    // The table holds for one light level and tint. When either changes it is emptied, or cubes
    // would keep the old colours.
    if (t.level != ctx.lightLevel || t.tint[0] != ctx.tint[0] || t.tint[1] != ctx.tint[1] ||
        t.tint[2] != ctx.tint[2]) {
        t.level = ctx.lightLevel;
        std::copy(ctx.tint, ctx.tint + 3, t.tint);
        std::fill(std::begin(t.colour), std::end(t.colour), 0u);
    }
    return t;
}

// Smooth light of one vertex: the face cube and, at a face corner, the two
// edge cubes and the corner cube of the layer across the face.
void shadeVertex(S3DVertex& v, int f, const int c[3], const Reader& rd, bool ownLight, const MeshContext& ctx,
                 ColourTable& colours)
{
    int s[4], l[4];
    if (f < 0) {
        const oCube& own = rd.at(c[0], c[1], c[2]);
        s[0] = s[1] = s[2] = s[3] = own.skyLight();
        l[0] = l[1] = l[2] = l[3] = lampOf(own);
    } else {
        const float p[3] = {v.Pos.X, v.Pos.Y, v.Pos.Z};
        const int* step = FaceStep[f];
        const int n[3] = {c[0] + step[0], c[1] + step[1], c[2] + step[2]};
        // Positions are still relative to the cube, 0 to 100, so shading must come before the
        // batch moves the vertices. A face on the outer plane is lit by the cube in front of it,
        // an inset one by its own cube.
        const bool outer = nearly(p[FaceAxis[f]], FacePlane[f]);
        const oCube& face = outer ? rd.at(n[0], n[1], n[2]) : rd.at(c[0], c[1], c[2]);
        s[0] = face.skyLight();
        // Sky darkness 0 is the brightest, so a cube with a type that reports 0 is taken as dark
        // instead.
        if (s[0] == 0 && face.type() != 0)
            s[0] = 13;
        l[0] = lampOf(face);
        const int a1 = FaceAlong[f][0], a2 = FaceAlong[f][1];
        const bool corner = (nearly(p[a1], 0) || nearly(p[a1], 100)) && (nearly(p[a2], 0) || nearly(p[a2], 100));
        if (corner) {
            // The edge cubes and the corner cube lie in the layer in front of the face. For the
            // top-face vertex at (0, 100, 100) the steps are -1 in x and +1 in z, around the cube
            // above.
            int e1[3] = {n[0], n[1], n[2]}, e2[3] = {n[0], n[1], n[2]};
            const int d1 = nearly(p[a1], 0) ? -1 : 1, d2 = nearly(p[a2], 0) ? -1 : 1;
            e1[a1] += d1;
            e2[a2] += d2;
            int k[3] = {n[0], n[1], n[2]};
            k[a1] += d1;
            k[a2] += d2;
            const oCube& E1 = rd.at(e1[0], e1[1], e1[2]);
            const oCube& E2 = rd.at(e2[0], e2[1], e2[2]);
            const oCube& C = rd.at(k[0], k[1], k[2]);
            s[1] = E1.skyLight();
            l[1] = lampOf(E1);
            s[2] = E2.skyLight();
            l[2] = lampOf(E2);
            const bool block1 = E1.skyLight() == 13 && E1.type() != 0;
            const bool block2 = E2.skyLight() == 13 && E2.type() != 0;
            // Two filled, dark edge cubes close off the corner, so the face cube's light counts a
            // second time in place of the corner cube's.
            if (block1 && block2) {
                s[3] = s[0];
                l[3] = l[0];
            } else {
                s[3] = C.skyLight();
                l[3] = lampOf(C);
            }
        } else {
            s[1] = s[2] = s[3] = s[0];
            l[1] = l[2] = l[3] = l[0];
        }
    }
    // The average is a whole-number division first: 0, 0, 0 and 13 give 3, and 3 * 4.62 + 30 is
    // cut to 43.
    int skyDark = std::min(99, int(double((s[0] + s[1] + s[2] + s[3]) / 4) * 4.62 + 30));
    int lampDark = ownLight ? 5 : std::min(99, int(double((l[0] + l[1] + l[2] + l[3]) / 4) * 6.27 + 23.73));
    skyDark = darken(skyDark, f);
    lampDark = darken(lampDark, f);
    v.Color.color = colours.get(skyDark, lampDark, ctx);
}

// Scratch geometry of the cube being built; one per thread, so the render
// thread and the main thread never share it, nor the kind table's models.
struct Scratch {
    irr::scene::SMeshBuffer buffer;
};

Scratch& scratch()
{
    thread_local Scratch s;
    return s;
}

void shadeAll(irr::scene::SMeshBuffer& b, const int c[3], const Reader& rd, bool ownLight, const MeshContext& ctx)
{
    ColourTable& colours = colourTable(ctx);
    // The vertices of a face come together and share its normal.
    irr::core::vector3df normal;
    // -2 means that no normal has been looked up yet; -1 cannot serve for that, being a valid
    // answer of faceOfNormal.
    int face = -2;
    for (u32 i = 0; i < b.Vertices.size(); ++i) {
        S3DVertex& v = b.Vertices[i];
        if (face == -2 || v.Normal.X != normal.X || v.Normal.Y != normal.Y || v.Normal.Z != normal.Z) {
            normal = v.Normal;
            face = faceOfNormal(normal);
        }
        shadeVertex(v, face, c, rd, ownLight, ctx, colours);
    }
}

bool isLightKind(const MeshContext& ctx, int type)
{
    if (type == cubetype::Glowstone || type == cubetype::Lamp || type == cubetype::Torch)
        return true;
    return ctx.lightKinds && ctx.lightKinds->givesLight(type);
}

void flatShade(irr::scene::SMeshBuffer& b, const oCube& own, bool ownLight, const MeshContext& ctx)
{
    const int bits = own.blockLight();
    int lamp = ownLight ? 10 : (bits == 0 ? 99 : std::min(99, int(bits * 6.27 + 23.73)));
    int sky = std::min(99, int(own.skyLight() * 4.62 + 30));
    const u32 front = ChunkMesher::lightColour(sky, lamp, ctx.lightLevel, ctx.tint);
    const u32 back = ChunkMesher::lightColour(darken(sky, 5), darken(lamp, 5), ctx.lightLevel, ctx.tint);
    // The first four vertices are the front and the next four the back, which is shaded like an
    // underside. Only the colour bits change; the alpha is kept.
    for (u32 i = 0; i < b.Vertices.size() && i < 8; ++i) {
        irr::video::SColor& col = b.Vertices[i].Color;
        col.color = (col.color & 0xFF000000u) | ((i < 4 ? front : back) & 0x00FFFFFFu);
    }
}

const CubePart* partOf(const MeshContext& ctx, int type, const oCube& cube)
{
    if (!ctx.kinds)
        return nullptr;
    const std::vector<CubePart>* parts = ctx.kinds->meshParts(type);
    // A kind without parts takes those of kind 1, and below a sub id past the end takes part 0.
    if (!parts)
        parts = ctx.kinds->meshParts(1);
    if (!parts || parts->empty())
        return nullptr;
    const std::size_t sub = std::size_t(cube.subId());
    return &(*parts)[sub < parts->size() ? sub : 0];
}

// The cube's geometry into the scratch buffer; water surfaces go to the water
// node straight away. False when the cube shows nothing.
bool makeBuffer(const MeshContext& ctx, const Reader& rd, const CubePart& part, const oCube& cube, int type,
                const int c[3], BigSceneNode* water)
{
    irr::scene::SMeshBuffer& out = scratch().buffer;
    const bool ownLight = isLightKind(ctx, type);
    if (!part.cube) {
        if (!part.flat)
            return false;
        const irr::scene::SMeshBuffer* src = part.flat->buffer();
        // Copied, because shading writes into the vertices and the part's own buffer serves other
        // cubes of the kind too.
        out.Vertices = src->Vertices;
        out.Indices = src->Indices;
        flatShade(out, rd.at(c[0], c[1], c[2]), ownLight, ctx);
        return true;
    }
    bool shown[6] = {true, true, true, true, true, true};
    const int dir = cube.direction();
    if (drawnWhole(type)) {
        part.cube->build(dir, shown, out);
        shadeAll(out, c, rd, ownLight, ctx);
        return true;
    }
    bool any = false;
    if (type == Water) {
        for (int f : {3, 2, 1, 0}) {
            const int* s = FaceStep[f];
            shown[f] = !rd.at(c[0] + s[0], c[1] + s[1], c[2] + s[2]).present();
        }
        shown[4] = !rd.at(c[0], c[1] + 1, c[2]).present();
        shown[5] = !rd.at(c[0], c[1] - 1, c[2]).present();
        for (bool b : shown)
            any = any || b;
        if (!any)
            return false;
        // Water is drawn only when its top is open. With just a side or the bottom open the answer
        // is still true although the scratch buffer is not filled; prepareCube turns it into 0, so
        // the scratch is not read.
        if (shown[4] && water) {
            part.cube->build(dir, shown, out);
            shadeAll(out, c, rd, ownLight, ctx);
            const std::uint64_t xy =
                std::uint64_t(std::uint32_t(c[0] * 100)) | (std::uint64_t(std::uint32_t(c[1] * 100)) << 32);
            water->addDrawnCube(xy, c[2] * 100, out.Vertices.const_pointer(), out.Vertices.size(),
                                out.Indices.const_pointer(), out.Indices.size());
        }
        return true;
    }
    for (int f : {3, 2, 1, 0, 4, 5}) {
        const int* s = FaceStep[f];
        const oCube& n = rd.at(c[0] + s[0], c[1] + s[1], c[2] + s[2]);
        const int nt = n.type();
        // A face is hidden by an opaque neighbour or one of the same type, so two touching
        // see-through cubes of one kind lose the faces between them. Water and models hide
        // nothing, whatever their opacity.
        const bool hides = n.present() && nt != Water && !cubetype::isModel(nt) && (n.opaque() || nt == type);
        shown[f] = !hides;
        any = any || shown[f];
    }
    if (!any)
        return false;
    part.cube->build(dir, shown, out);
    shadeAll(out, c, rd, ownLight, ctx);
    return true;
}

void applyMaterials(BigSceneNode* node, irr::video::ITexture* atlas)
{
    // The setters reach the drawn buffer's own material through getMaterial.
    node->setMaterialTexture(0, atlas);
    // Cut out along the atlas cells' alpha: a plant's cell is see-through around it;
    // a cube's cell is opaque, so cubes draw as solid.
    node->setMaterialType(irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL_REF);
    node->setMaterialFlag(irr::video::EMF_LIGHTING, false);
    node->setMaterialFlag(irr::video::EMF_FOG_ENABLE, true);
    node->setMaterialFlag(irr::video::EMF_BILINEAR_FILTER, false);
    if (node->getDrawnMesh() && node->getDrawnMesh()->getMeshBufferCount() > 0)
        node->getDrawnMesh()->getMeshBuffer(0)->setHardwareMappingHint(irr::scene::EHM_STATIC,
                                                                       irr::scene::EBT_VERTEX_AND_INDEX);
}

BigSceneNode* newChunkNode(const MeshContext& ctx)
{
    // Made without parent or scene manager, so it can be filled away from the main thread. Its one
    // reference passes to the caller.
    auto* node = new BigSceneNode(nullptr, nullptr, 1);
    node->setName("BigSceneNode");
    node->checkError = ctx.checkError ? 1 : 0;
    node->collisionBox = ctx.templateBuffer;
    node->chunkNode = 1;
    node->setVisible(true);
    applyMaterials(node, ctx.atlas);
    return node;
}

void finishNode(BigSceneNode* node, const MeshContext& ctx, std::vector<BigSceneNode*>& out)
{
    // The order counts. dropHardwareBuffer ends the fresh state, so commit does not weld and each
    // cube keeps its own run for a later delCube. It also turns the mapping hint off, which
    // applyMaterials sets to static again at the end.
    node->dropHardwareBuffer();
    node->commit();
    out.push_back(node);
    applyMaterials(node, ctx.atlas);
}

irr::scene::ITriangleSelector* firstOf(irr::scene::ITriangleSelector* s)
{
    return s && s->getSelectorCount() > 0 ? s->getSelector(0) : nullptr;
}

void giveSelectors(irr::scene::ISceneManager* smgr, BigSceneNode* node, bool octree)
{
    irr::scene::IMetaTriangleSelector* meta = smgr->createMetaTriangleSelector();
    irr::scene::ITriangleSelector* a = octree ? smgr->createOctreeTriangleSelector(node->getSolidMesh(), node, 32)
                                              : smgr->createTriangleSelector(node->getSolidMesh(), node);
    irr::scene::ITriangleSelector* b = octree ? smgr->createOctreeTriangleSelector(node->getPickMesh(), node, 32)
                                              : smgr->createTriangleSelector(node->getPickMesh(), node);
    // The solid selector has to go in first, since firstOf takes index 0 as the one the world
    // holds. The meta selector keeps references to both and the node to the meta selector, so the
    // creator's own are dropped below.
    meta->addTriangleSelector(a);
    meta->addTriangleSelector(b);
    node->setTriangleSelector(meta);
    a->drop();
    b->drop();
    meta->drop();
}

// Swaps a live node's collision selectors; the world holds the new solid one only.
void replaceSelectors(const MeshContext& ctx, BigSceneNode* node)
{
    // The old solid selector must leave the world while the node still holds it, since clearing
    // the node's selector may free it.
    if (irr::scene::ITriangleSelector* old = firstOf(node->getTriangleSelector())) {
        if (ctx.worldSelector)
            ctx.worldSelector->removeTriangleSelector(old);
    }
    node->setTriangleSelector(nullptr);
    if (!ctx.sceneManager)
        return;
    giveSelectors(ctx.sceneManager, node, false);
    if (irr::scene::ITriangleSelector* first = firstOf(node->getTriangleSelector()); first && ctx.worldSelector) {
        ctx.worldSelector->removeTriangleSelector(first);
        ctx.worldSelector->addTriangleSelector(first);
    }
}

std::uint64_t packXY(int x, int y)
{
    return std::uint64_t(std::uint32_t(x)) | (std::uint64_t(std::uint32_t(y)) << 32);
}

// Makes one listed cube's geometry in the scratch buffer (water surfaces go
// straight to the water node). -1: the cube shows nothing; 0: nothing for the
// chunk node (water); 1: geometry for the chunk node with that collision value.
int prepareCube(const MeshContext& ctx, const Reader& rd, const ChunkExtra& rec, BigSceneNode* water,
                int& collision)
{
    // The type is the low 16 bits of the state. Type 0 is an empty place.
    const int type = int(std::uint16_t(rec.state));
    if (type == 0)
        return -1;
    const int c[3] = {rec.x / 100, rec.y / 100, rec.z / 100};
    const oCube& cube = rd.at(c[0], c[1], c[2]);
    const CubePart* part = partOf(ctx, type, cube);
    if (!part || !makeBuffer(ctx, rd, *part, cube, type, c, water))
        return -1;
    collision = part->collision;
    return type == Water ? 0 : 1;
}

void addScratch(BigSceneNode* node, const ChunkExtra& rec, int collision)
{
    const irr::scene::SMeshBuffer& b = scratch().buffer;
    node->addCube(packXY(rec.x, rec.y), rec.z, b.Vertices.const_pointer(), b.Vertices.size(),
                  b.Indices.const_pointer(), b.Indices.size(), collision);
}

BigSceneNode* firstNodeOf(I_Chunk* chunk)
{
    return chunk->nodeCount() > 0 ? dynamic_cast<BigSceneNode*>(chunk->getNode(0)) : nullptr;
}

} // namespace

LightKinds::LightKinds(I_LuaApi* api)
{
    for (auto& k : known_)
        k.store(-1, std::memory_order_relaxed);
    api_.store(api);
}

void LightKinds::setApi(I_LuaApi* api)
{
    // The new api is stored first and the remembered answers are then cleared, since another api
    // may give other light levels.
    api_.store(api);
    for (auto& k : known_)
        k.store(-1, std::memory_order_relaxed);
}

bool LightKinds::givesLight(int type)
{
    if (type < 0 || type > 65535)
        return false;
    std::atomic<std::int8_t>& k = known_[type];
    std::int8_t v = k.load(std::memory_order_relaxed);
    // -1 stands for not asked yet. Without an api the answer 0 is remembered until setApi clears
    // it.
    if (v < 0) {
        I_LuaApi* api = api_.load();
        v = api && api->getLightLevel(type) != 0 ? 1 : 0;
        k.store(v, std::memory_order_relaxed);
    }
    return v == 1;
}

namespace ChunkMesher {

std::uint32_t lightColour(int skyDark, int lampDark, int level, const int tint[3])
{
    // The level moves sky darkness towards 100: 30 at level 50 becomes 30 + 35 = 65. The less dark
    // source then wins: lamp darkness 5 against 65 gives the warm colour (242, 217, 181). On a tie
    // the sky is used.
    const int night = skyDark + (int(double(level) / 100.0 * double(100 - skyDark)) % 256);
    u32 r = 255, g = 255, b = 255;
    if (lampDark < night) {
        scaleColourWarm(r, g, b, 1.f - float(lampDark) / 100.f);
    } else {
        // The factor stays at a tenth or more, so cubes under a dark sky do not turn black before
        // tinting. A tint of 255 leaves a channel as it is.
        scaleColour(r, g, b, std::max(0.1f, 1.f - float(night) / 100.f));
        const u32 ch[3] = {r, g, b};
        u32 t[3];
        for (int i = 0; i < 3; ++i)
            t[i] = std::min<u32>(255, ch[i] * u32(std::clamp(tint[i], 0, 255)) / 255);
        r = t[0];
        g = t[1];
        b = t[2];
    }
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

std::vector<BigSceneNode*> buildChunk(const MeshContext& ctx, I_Chunk* chunk)
{
    std::vector<BigSceneNode*> result;
    const Reader rd(ctx, chunk);
    const int n = chunk->extraBegin();
    // Every listed cube is a run in the drawn batch and most in the solid one.
    const std::size_t runs = std::size_t(std::clamp(n, 0, NodeWeightLimit));
    auto newNode = [&] {
        BigSceneNode* nd = newChunkNode(ctx);
        nd->drawn.slots.reserve(runs);
        nd->solid.slots.reserve(runs);
        return nd;
    };
    BigSceneNode* node = newNode();
    auto* water = new BigSceneNode(nullptr, nullptr, 1);
    water->setName("BigSceneNode水");
    int weight = 0;
    for (int i = 0; i < n; ++i) {
        const ChunkExtra* rec = chunk->extraNext();
        if (!rec)
            break;
        int collision = 0;
        if (prepareCube(ctx, rd, *rec, water, collision) == 1) {
            // Script-shaped kinds can carry many vertices: close the node
            // before its 16-bit indices would run out.
            if (node->pendingDrawnVertices() + scratch().buffer.Vertices.size() > MaxNodeVertices) {
                // The cube waits in the scratch buffer, which newNode does not touch, and so goes
                // whole into the new node. With 65520 vertices pending, a cube of 24 closes the
                // node.
                finishNode(node, ctx, result);
                node = newNode();
                weight = 0;
            }
            addScratch(node, *rec, collision);
        }
        // Water and cubes that show nothing add their weight too.
        weight += weightOf(int(std::uint16_t(rec->state)));
        if (weight >= NodeWeightLimit) {
            finishNode(node, ctx, result);
            node = newNode();
            weight = 0;
        }
    }
    // Runs even for an empty chunk, so result has at least one node and front() below is valid.
    finishNode(node, ctx, result);

    water->commit();
    if (water->getDrawnMesh()->getMeshBuffer(0)->getVertexCount() > 0) {
        applyMaterials(water, ctx.atlas);
        water->setMaterialType(irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL);
        result.front()->waterNode = water;
        result.front()->addChild(water);
    }
    water->drop(); // the first node holds it now, or nobody does

    const pos_t<short> cp = chunk->getPos();
    const float centreX = float(cp.x) * 1600.f + 800.f, centreZ = float(cp.z) * 1600.f + 800.f;
    // With a known camera, a chunk whose centre is more than 1279 units away on either axis gets
    // no selectors here. Chunk 0 has its centre at 800, so a camera at x = 2100 is too far.
    const bool far =
        ctx.hasCamera && (std::fabs(centreX - ctx.cameraX) > 1279.f || std::fabs(centreZ - ctx.cameraZ) > 1279.f);
    for (BigSceneNode* nd : result) {
        nd->chunk = chunk;
        if (!far && ctx.sceneManager)
            giveSelectors(ctx.sceneManager, nd, true);
    }
    return result;
}

// Takes the cube at p, in engine units, out of the chunk's nodes and rebuilds the six neighbours,
// whose faces towards it may now show. Faces follow from the cubes as they read during the call,
// so the change must already be stored. When no node drew a cube at p, nothing is rebuilt.
void updateCube(const MeshContext& ctx, pos_t<int> p, I_Chunk* chunk)
{
    if (!chunk)
        return;
    if (ctx.runTasks)
        ctx.runTasks();
    const std::uint64_t pxy = packXY(p.x, p.y);
    chunk->lock();
    if (chunk->nodeCount() == 0) {
        chunk->unlock();
        return;
    }
    bool had = false;
    for (int i = 0; i < chunk->nodeCount(); ++i)
        if (auto* nd = dynamic_cast<BigSceneNode*>(chunk->getNode(i)))
            had = nd->delCube(pxy, p.z) || had;
    chunk->unlock();
    if (!had)
        return;

    struct Touched {
        I_Chunk* chunk;
        std::vector<pos_t<int>> cubes; // cube coordinates
    };
    // Starts with the cube's own chunk even when none of its cubes needs rebuilding, so that its
    // selectors are renewed too.
    std::vector<Touched> touched{{chunk, {}}};
    const int c[3] = {p.x / 100, p.y / 100, p.z / 100};
    const int around[6][3] = {{0, 1, 0}, {0, -1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, 0, -1}, {0, 0, 1}};
    const Reader world(ctx, nullptr);
    for (const auto& d : around) {
        const pos_t<int> q{c[0] + d[0], c[1] + d[1], c[2] + d[2]};
        if (!world.at(q.x, q.y, q.z).present() || !ctx.getChunkAt)
            continue;
        I_Chunk* owner = ctx.getChunkAt(q);
        if (!owner)
            continue;
        const pos_t<short> op = owner->getPos();
        if (!ctx.isChunkWanted || !ctx.isChunkWanted(op.x, op.y, op.z))
            continue;
        auto it =
            std::find_if(touched.begin(), touched.end(), [owner](const Touched& t) { return t.chunk == owner; });
        if (it == touched.end())
            touched.push_back({owner, {q}});
        else
            it->cubes.push_back(q);
    }

    // Old runs are taken out before new ones are added. The other way round the first node's slot
    // would already point at the new run, and delCube would collapse that one.
    for (Touched& t : touched) {
        t.chunk->lock();
        for (const pos_t<int>& q : t.cubes)
            for (int i = 0; i < t.chunk->nodeCount(); ++i)
                if (auto* nd = dynamic_cast<BigSceneNode*>(t.chunk->getNode(i)))
                    nd->delCube(packXY(q.x * 100, q.y * 100), q.z * 100);
        t.chunk->unlock();
    }

    for (Touched& t : touched) {
        t.chunk->lock();
        BigSceneNode* first = firstNodeOf(t.chunk);
        if (!first) {
            t.chunk->unlock();
            continue;
        }
        const Reader rd(ctx, t.chunk);
        for (const pos_t<int>& q : t.cubes) {
            ChunkExtra rec;
            if (!t.chunk->getExtra({q.x * 100, q.y * 100, q.z * 100}, &rec))
                continue;
            // A neighbour that now shows nothing is simply left out; the
            // others still get their geometry back.
            int collision = 0;
            if (prepareCube(ctx, rd, rec, first->waterNode, collision) == 1) {
                addScratch(first, rec, collision);
                // Done before commit, so that a node still fresh is not welded.
                first->dropHardwareBuffer();
            }
        }
        first->commit();
        if (first->waterNode)
            first->waterNode->commit();
        // All nodes of the chunk are renewed, since the deleted runs may have been in any of them.
        for (int i = 0; i < t.chunk->nodeCount(); ++i)
            if (auto* nd = dynamic_cast<BigSceneNode*>(t.chunk->getNode(i)))
                replaceSelectors(ctx, nd);
        t.chunk->unlock();
    }
}

// Adds the cube at p, in engine units, to the chunk's first node; taking an old run out is
// updateCube's part. Only the first node gains solid or pick geometry, so only its selectors are
// replaced.
void refreshCube(const MeshContext& ctx, pos_t<int> p, I_Chunk* chunk)
{
    if (!chunk)
        return;
    BigSceneNode* first = firstNodeOf(chunk);
    if (!first)
        return;
    ChunkExtra rec;
    if (!chunk->getExtra(p, &rec))
        rec = ChunkExtra();
    const Reader rd(ctx, chunk);
    int collision = 0;
    const int made = prepareCube(ctx, rd, rec, first->waterNode, collision);
    // The cube shows nothing, so buffers and selectors stay as they are.
    if (made < 0)
        return;
    if (made == 1) {
        addScratch(first, rec, collision);
        first->dropHardwareBuffer();
    }
    first->commit();
    first->dropHardwareBuffer();
    if (first->waterNode)
        first->waterNode->commit();
    replaceSelectors(ctx, first);
}

} // namespace ChunkMesher
