// The chunk mesh builder: turns the listed cubes of a chunk (those with extra
// records) into BigSceneNode objects with hidden faces culled and every vertex
// lit from the light levels around it; water goes to a node of its own. Also
// re-meshes single cubes after an edit. Chunk builds run on the render thread
// (or on the main thread while the world loads) with the chunk locked; single
// cube work runs on the main thread.
#pragma once

#include "base/Pos.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace irr {
namespace scene {
class BigSceneNode;
class IMeshBuffer;
class ISceneManager;
class IMetaTriangleSelector;
} // namespace scene
namespace video {
class ITexture;
}
} // namespace irr

class CubeKinds;
class I_Chunk;
class I_LuaApi;
struct oCube;

// Which cube types give light of their own: 59, 60 and 61 always, any other
// when the script interface gives it a light level. Asked once per type and
// kept; safe from both threads.
class LightKinds {
public:
    explicit LightKinds(I_LuaApi* api = nullptr);
    void setApi(I_LuaApi* api);
    bool givesLight(int type);

private:
    std::atomic<I_LuaApi*> api_{nullptr};
    std::atomic<std::int8_t> known_[65536];
};

// Everything one build needs, prepared by the renderer for each call.
struct MeshContext {
    bool checkError = false;
    irr::scene::IMeshBuffer* templateBuffer = nullptr; // solid form of collision-1 kinds
    irr::scene::ISceneManager* sceneManager = nullptr; // makes collision selectors; none without it
    irr::video::ITexture* atlas = nullptr;
    const CubeKinds* kinds = nullptr;
    LightKinds* lightKinds = nullptr;
    std::function<const oCube*(int, int, int)> getCube; // world cube coordinates
    std::function<I_Chunk*(pos_t<int>)> getChunkAt;     // chunk holding a world cube
    std::function<bool(int, int, int)> isChunkWanted;   // chunk coordinates
    std::function<bool()> runTasks;                     // the main-thread task queue
    irr::scene::IMetaTriangleSelector* worldSelector = nullptr;
    int lightLevel = 0; // 0-99, the darkness of the night sky
    int tint[3] = {255, 255, 255};
    // The camera as the main thread last published it (engine units).
    bool hasCamera = false;
    float cameraX = 0.f;
    float cameraZ = 0.f;
};

namespace ChunkMesher {

// Node weights: a node is closed once its cubes weigh this much.
constexpr int NodeWeightLimit = 1901;

// The chunk's new nodes (at least one); the first carries the water node, if any.
std::vector<irr::scene::BigSceneNode*> buildChunk(const MeshContext& ctx, I_Chunk* chunk);
// Takes the cube at p (engine units) out of the chunk's nodes and rebuilds its solid neighbours.
void updateCube(const MeshContext& ctx, pos_t<int> p, I_Chunk* chunk);
// Adds the cube at p again to the chunk's first node; the caller holds the chunk lock.
void refreshCube(const MeshContext& ctx, pos_t<int> p, I_Chunk* chunk);

// The colour of a vertex from its sky and lamp darkness (0-99) under the
// global light level and tint: ARGB, opaque.
std::uint32_t lightColour(int skyDark, int lampDark, int level, const int tint[3]);

} // namespace ChunkMesher
