#pragma once

#include "base/ChunkRef.h"
#include "engine/CubeKinds.h"
#include "engine/render/ChunkMesher.h"
#include "engine/render/ChunkStateSets.h"
#include "engine/render/I_Render.h"

#include <S3DVertex.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

struct EngineBlock;
class I_BrightCalc;
class NodeTableLuaApi;

namespace irr {
namespace video {
class IVideoDriver;
class ITexture;
} // namespace video
namespace scene {
class BigSceneNode;
class ISceneManager;
class ISceneNode;
template <class T>
class CMeshBuffer;
} // namespace scene
} // namespace irr

class Render : public I_Render {
public:
    Render();
    ~Render() override;

    void init() override;
    void renderChunk(pos_t<short> chunk, bool unused) override;
    void updateCube(std::uint64_t xy, std::int32_t z, pos_t<short> chunk) override;
    void refreshCube(std::uint64_t xy, std::int32_t z, pos_t<short> chunk, std::int32_t unused) override;
    void removeSelectors(I_Chunk* chunk) override;
    void addSelectors(I_Chunk* chunk) override;
    bool isBusy() override;
    void setChunkState(pos_t<short> chunk, std::int32_t priority) override;
    void clearChunkState() override;
    std::int32_t getCubeCollision(std::int32_t type) override;
    void removeChunk(pos_t<short> chunk) override;
    void justBright(pos_t<short> chunk) override;
    bool postTask(std::function<void()> task) override;
    void pause() override;
    void resume() override;
    void setLight(std::int32_t level, bool tinted, std::int32_t r, std::int32_t g, std::int32_t b) override;
    std::int32_t getLight() override;
    bool getCubeBox(std::int32_t type, std::int32_t part, irr::core::vector3df& corner,
                    irr::core::vector3df& size) override;

    // What one cycle of the render thread did.
    enum class Cycle { Worked, Idle, Paused };
    Cycle threadCycle();
    // True when the thread's last cycle found nothing to do and nothing has
    // been staged or posted for it since (tests and benchmarks wait for it).
    bool settled();
    // Stops the render thread and waits for it (the destructor does too);
    // tests then drive threadCycle themselves.
    void stopThread();

    // Main thread, once per frame (after the scene draw): where the camera
    // is, for the render thread's distance checks. Never read from the scene.
    void publishCamera(float x, float z);
    // Clock of the slow-build log, in milliseconds.
    void setClock(std::function<std::int64_t()> nowMs) { nowMs_ = std::move(nowMs); }

    // Main thread: replace the chunk's nodes with new ones.
    void attachNodes(I_Chunk* chunk, irr::scene::ISceneNode* root,
                     const std::vector<irr::scene::BigSceneNode*>& nodes);
    MeshContext makeContext();
    std::size_t renderQueueSize();
    const CubeKinds& kinds() const { return kinds_; }
    irr::video::ITexture* atlas() const { return atlas_; }

private:
    // Nodes built for a chunk and not attached yet; dropped with the holder.
    struct BuiltNodes {
        std::vector<irr::scene::BigSceneNode*> nodes;
        ~BuiltNodes();
    };
    void threadMain();
    Cycle cycle();
    void threadRender(const ChunkRef& chunk);
    // The chunk at p, held for the caller.
    ChunkRef take(pos_t<short> p);
    void postMain(std::function<void()> task);
    void postPausedOnce();
    void log(const std::wstring& text);
    void publishCameraFromScene();

    EngineBlock* block_ = nullptr;
    std::shared_ptr<I_BrightCalc> bright_;
    std::unique_ptr<NodeTableLuaApi> nodeTable_;
    std::unique_ptr<LightKinds> lightKinds_;
    std::mutex renderLock_;
    std::deque<pos_t<short>> renderQueue_; // guarded by renderLock_ (isBusy reads it from the main thread)
    CubeKinds kinds_;
    irr::scene::CMeshBuffer<irr::video::S3DVertex>* template_ = nullptr;
    irr::video::ITexture* atlas_ = nullptr;
    irr::scene::ISceneManager* smgr_ = nullptr;
    irr::video::IVideoDriver* driver_ = nullptr;
    irr::scene::ISceneNode* root_ = nullptr;
    std::atomic<bool> paused_{false};
    std::atomic<bool> working_{false}; // from the start of a cycle until one finds nothing to do
    std::atomic<bool> cancel_{false};
    std::atomic<unsigned> pauseGen_{0};
    unsigned postedGen_ = 0; // render thread only

    std::mutex taskLock_;
    std::deque<std::function<void()>> tasks_;
    ChunkStateSets sets_;
    std::map<pos_t<short>, int, ChunkPosLess> staging_; // guarded by renderLock_
    std::atomic<int> level_{0};
    std::atomic<int> tint_[3] = {{255}, {255}, {255}};
    std::function<const oCube*(int, int, int)> cubeFn_;
    std::function<I_Chunk*(pos_t<int>)> chunkAtFn_;
    std::function<bool(int, int, int)> wantedFn_;

    std::atomic<std::uint64_t> camera_{0};
    std::atomic<bool> cameraKnown_{false};
    std::function<std::int64_t()> nowMs_;

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::mutex wakeLock_;
    std::condition_variable wake_;
    bool stop_ = false; // guarded by wakeLock_
    std::thread thread_;
};
