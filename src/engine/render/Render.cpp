#include "engine/render/Render.h"

#include "core/EngineBlock.h"
#include "core/config/I_SaveOption.h"
#include "core/config/UserOptions.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "engine/I_BrightCalc.h"
#include "engine/I_EventReceiver.h"
#include "engine/UserEvents.h"
#include "engine/render/BigSceneNode.h"
#include "base/Platform.h"
#include "engine/NodeTableLuaApi.h"
#include "base/I_Chunk.h"

#include <irrlicht.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>

PLUG_REGISTER_MODULE(Render, I_Render)

using irr::scene::BigSceneNode;

namespace {

std::int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

irr::scene::ITriangleSelector* firstSelector(irr::scene::ISceneNode* node)
{
    irr::scene::ITriangleSelector* s = node ? node->getTriangleSelector() : nullptr;
    return s && s->getSelectorCount() > 0 ? s->getSelector(0) : nullptr;
}

// A game style names a file: letters, digits and '_' only.
std::string checkedStyle(const std::wstring& style)
{
    std::string out;
    for (wchar_t c : style) {
        if (!((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9') || c == L'_'))
            return "";
        out.push_back(char(c));
    }
    return out.size() <= 32 ? out : "";
}

// What a place in no loaded chunk reads as (the map's answer there).
constexpr oCube Unloaded{{oCube::Present, 0, 0, 0, 0}};

// The chunk coordinate of a world cube coordinate, rounding down.
int chunkOf(int v) { return v >= 0 ? v / chunkfmt::SizeX : -((chunkfmt::SizeX - 1 - v) / chunkfmt::SizeX); }

} // namespace

Render::Render() : nowMs_(&steadyMs)
{
    PlugContext* ctx = Plug::context();
    block_ = ctx ? ctx->engineBlock : nullptr;
    if (block_ && block_->eventReceiver) {
        std::weak_ptr<bool> alive = alive_;
        // The only per-frame hook the renderer needs: after each scene draw
        // (user event 1) it notes where the camera is for the render thread.
        block_->eventReceiver->regKeyEvent([](const xEvent::xKeyInput&) { return false; });
        block_->eventReceiver->regUserEvent([this, alive](int id, int) {
            auto a = alive.lock();
            if (a && *a && id == userevent::SceneDrawn)
                publishCameraFromScene();
            return false;
        });
    }
    thread_ = std::thread([this] { threadMain(); });
}

Render::~Render()
{
    *alive_ = false;
    stopThread();
    if (template_)
        template_->drop();
}

void Render::stopThread()
{
    {
        std::lock_guard<std::mutex> g(wakeLock_);
        stop_ = true;
    }
    cancel_ = true;
    wake_.notify_all();
    if (thread_.joinable())
        thread_.join();
    cancel_ = paused_.load();
}

void Render::init()
{
    // block_ stays as the constructor found it: the render thread reads it.
    cubeFn_ = nullptr;
    chunkAtFn_ = nullptr;
    wantedFn_ = nullptr;
    if (I_ChunkSource* source = chunks) {
        cubeFn_ = [source](int x, int y, int z) { return source->getCube(x, y, z); };
        chunkAtFn_ = [source](pos_t<int> cube) { return source->getChunkAt(cube); };
    }
    if (I_ChunkBuildReport* r = report)
        wantedFn_ = [r](int cx, int cy, int cz) { return r->isChunkWanted({short(cx), short(cy), short(cz)}); };

    if (block_ && block_->device) {
        driver_ = block_->device->getVideoDriver();
        smgr_ = block_->device->getSceneManager();
        root_ = smgr_ ? smgr_->getRootSceneNode() : nullptr;
    }

    const std::string res = platform::resourceRoot();
    std::string style;
    if (I_SaveOption* opt = useroptions::get(); opt && useroptions::loaded())
        style = checkedStyle(opt->getString(L"set.game_style"));
    if (driver_) {
        // The atlas is one picture of cells: mip levels would bleed neighbours into each other.
        const bool mips = driver_->getTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS);
        driver_->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, false);
        atlas_ = driver_->getTexture((res + "media/terrain/terrain_" + style + ".png").c_str());
        if (!atlas_ && !style.empty()) {
            // A style without its own atlas draws with the plain one rather than untextured.
            log(L"terrain: no atlas for the game style, the plain one is used");
            atlas_ = driver_->getTexture((res + "media/terrain/terrain_.png").c_str());
        }
        driver_->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, mips);
    }

    const CubeKinds::LoadReport report = kinds_.loadFile();
    for (const std::wstring& e : report.errors)
        log(L"terrain.jml: " + e);
    I_LuaApi* api = Plug::find(svc::LuaApi);
    if (!api) {
        // Until the script host publishes its answers, the kind table's own attributes stand in.
        nodeTable_ = std::make_unique<NodeTableLuaApi>();
        for (const auto& kv : kinds_.nodeAttributes())
            nodeTable_->setNode(kv.first, {kv.second.trans, kv.second.lightLevel});
        api = nodeTable_.get();
    } else {
        kinds_.applySubNodes(api);
    }
    lightKinds_ = std::make_unique<LightKinds>(api);
    if (const auto* parts = kinds_.meshParts(4); parts && !parts->empty() && (*parts)[0].cube) {
        template_ = new irr::scene::SMeshBuffer();
        const bool all[6] = {true, true, true, true, true, true};
        (*parts)[0].cube->build(0, all, *template_);
    }

    bright_ = Plug::createPrivate(mod::BrightCalc);
    if (bright_) {
        bright_->setCancelFlag(&cancel_);
        bright_->setCubeFn(cubeFn_);
        bright_->setChunkFn([this](pos_t<short> p) { return take(p); });
        bright_->setScriptApi(api);
        bright_->init();
    }
}

MeshContext Render::makeContext()
{
    MeshContext c;
    c.checkError = checkError != 0;
    c.templateBuffer = template_;
    c.sceneManager = smgr_;
    c.atlas = atlas_;
    c.kinds = &kinds_;
    c.lightKinds = lightKinds_.get();
    c.getCube = cubeFn_;
    c.getChunkAt = chunkAtFn_;
    c.isChunkWanted = wantedFn_;
    if (block_) {
        c.runTasks = block_->runTasks;
        c.worldSelector = block_->worldSelector;
    }
    c.lightLevel = level_.load();
    for (int i = 0; i < 3; ++i)
        c.tint[i] = tint_[i].load();
    if (cameraKnown_.load()) {
        const std::uint64_t cam = camera_.load();
        const std::uint32_t xb = std::uint32_t(cam), zb = std::uint32_t(cam >> 32);
        std::memcpy(&c.cameraX, &xb, 4);
        std::memcpy(&c.cameraZ, &zb, 4);
        c.hasCamera = true;
    }
    return c;
}

void Render::publishCamera(float x, float z)
{
    std::uint32_t xb = 0, zb = 0;
    std::memcpy(&xb, &x, 4);
    std::memcpy(&zb, &z, 4);
    camera_.store(std::uint64_t(xb) | (std::uint64_t(zb) << 32));
    cameraKnown_.store(true);
}

void Render::publishCameraFromScene()
{
    irr::scene::ICameraSceneNode* cam = smgr_ ? smgr_->getActiveCamera() : nullptr;
    if (!cam)
        return;
    // A hidden camera is not animated, so its absolute position lags behind
    // where it was placed (the player waits hidden while the first map loads):
    // bring it up to date, or every chunk built meanwhile counts as far away
    // and gets no collision.
    cam->updateAbsolutePosition();
    const irr::core::vector3df p = cam->getAbsolutePosition();
    publishCamera(p.X, p.Z);
}

void Render::log(const std::wstring& text)
{
    if (block_ && block_->log)
        block_->log(text.c_str());
}

ChunkRef Render::take(pos_t<short> p)
{
    return ChunkRef::adopt(chunks ? chunks->acquireChunk(p.x, p.y, p.z) : nullptr);
}

void Render::postMain(std::function<void()> task)
{
    if (block_ && block_->postTask)
        block_->postTask(std::move(task));
    else
        task();
}

void Render::threadMain()
{
    if (block_ && block_->logThread) {
        wchar_t name[] = L"Render::thread";
        block_->logThread(std::this_thread::get_id(), name);
    }
    for (;;) {
        {
            std::lock_guard<std::mutex> g(wakeLock_);
            if (stop_)
                return;
        }
        const Cycle c = threadCycle();
        if (c == Cycle::Worked)
            continue;
        std::unique_lock<std::mutex> g(wakeLock_);
        if (c == Cycle::Idle)
            wake_.wait_for(g, std::chrono::milliseconds(1), [this] { return stop_; });
        else // paused: onPaused went out once; sleep until resumed
            wake_.wait(g, [this] { return stop_ || !paused_.load(); });
    }
}

void Render::postPausedOnce()
{
    const unsigned gen = pauseGen_.load();
    if (gen == postedGen_)
        return;
    postedGen_ = gen;
    if (onPaused)
        postMain(onPaused);
}

bool Render::settled()
{
    if (working_.load())
        return false;
    {
        std::lock_guard<std::mutex> g(taskLock_);
        if (!tasks_.empty())
            return false;
    }
    std::lock_guard<std::mutex> g(renderLock_);
    return renderQueue_.empty() && sets_.empty() && staging_.empty();
}

Render::Cycle Render::threadCycle()
{
    working_ = true;
    const Cycle c = cycle();
    if (c != Cycle::Worked)
        working_ = false;
    return c;
}

Render::Cycle Render::cycle()
{
    if (paused_.load()) {
        {
            std::lock_guard<std::mutex> g(taskLock_);
            tasks_.clear();
        }
        {
            std::lock_guard<std::mutex> g(renderLock_);
            renderQueue_.clear();
        }
        sets_.clear();
        postPausedOnce();
        return Cycle::Paused;
    }
    // A pause that ended before this thread saw it still gets its answer.
    postPausedOnce();

    std::function<void()> task;
    {
        std::lock_guard<std::mutex> g(taskLock_);
        if (!tasks_.empty()) {
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
    }
    if (task) {
        try {
            task();
        } catch (...) {
            log(L"render task failed");
        }
        return Cycle::Worked;
    }

    bool queued = false;
    pos_t<short> next{};
    {
        std::lock_guard<std::mutex> g(renderLock_);
        if (!renderQueue_.empty()) {
            queued = true;
            if (cameraKnown_.load()) {
                const std::uint64_t cam = camera_.load();
                float x = 0, z = 0;
                const std::uint32_t xb = std::uint32_t(cam), zb = std::uint32_t(cam >> 32);
                std::memcpy(&x, &xb, 4);
                std::memcpy(&z, &zb, 4);
                const int cx = int(x) / 1600, cz = int(z) / 1600;
                const int r = viewRange / 2 + 1;
                renderQueue_.erase(std::remove_if(renderQueue_.begin(), renderQueue_.end(),
                                                  [&](const pos_t<short>& p) {
                                                      return std::abs(p.x - cx) > r || std::abs(p.z - cz) > r;
                                                  }),
                                   renderQueue_.end());
            }
            if (!renderQueue_.empty()) {
                next = renderQueue_.front();
                renderQueue_.pop_front();
            } else {
                return Cycle::Worked;
            }
        }
    }
    if (queued) {
        const ChunkRef chunk = take(next);
        if (!chunk)
            return Cycle::Worked;
        try {
            threadRender(chunk);
            return Cycle::Worked;
        } catch (...) {
            // the chunk keeps the nodes it had; go on with the staged work
        }
    }

    const std::vector<pos_t<short>> taken = sets_.take(4);
    if (taken.empty())
        return queued ? Cycle::Worked : Cycle::Idle;
    for (const pos_t<short>& p : taken) {
        const ChunkRef chunk = take(p);
        if (!chunk)
            continue;
        if (report && !report->isChunkWanted(p))
            continue;
        if (!paused_.load() && bright_)
            bright_->addChunk(chunk.get()); // held by the light computation until it has run
        std::lock_guard<std::mutex> g(renderLock_);
        renderQueue_.push_back(p);
    }
    if (bright_)
        bright_->calcPending();
    return Cycle::Worked;
}

void Render::threadRender(const ChunkRef& chunk)
{
    MeshContext ctx = makeContext();
    // Faces and light at the border read the eight chunks around: they are
    // held for the build and read directly, so the map may let go of any of
    // them meanwhile. Elsewhere (where none was loaded, or past them, which a
    // build never reads) a place reads as unloaded: the world's lookup would
    // reach into a chunk the main thread may store and free meanwhile. Above
    // and below the world the world's lookup answers.
    const pos_t<short> at = chunk->getPos();
    ChunkRef around[3][3];
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            around[i][k] = (i == 1 && k == 1) ? chunk : take({short(at.x + i - 1), at.y, short(at.z + k - 1)});
    if (ctx.getCube) {
        ctx.getCube = [&around, at, world = ctx.getCube](int x, int y, int z) -> const oCube* {
            const int cx = chunkOf(x), cz = chunkOf(z);
            const int i = cx - at.x + 1, k = cz - at.z + 1;
            if (y < 0 || y >= chunkfmt::SizeY)
                return world(x, y, z);
            if (i >= 0 && i < 3 && k >= 0 && k < 3)
                if (I_Chunk* c = around[i][k].get())
                    return c->getCube(x - cx * chunkfmt::SizeX, y, z - cz * chunkfmt::SizeZ);
            return &Unloaded;
        };
    }

    chunk->lock();
    struct Unlock {
        I_Chunk* c;
        ~Unlock() { c->unlock(); }
    } unlock{chunk.get()};
    const std::int64_t t0 = nowMs_();
    std::vector<BigSceneNode*> nodes = ChunkMesher::buildChunk(ctx, chunk.get());
    const std::int64_t took = nowMs_() - t0;
    if (took > 60)
        log(L"group time : " + std::to_wstring(took));
    irr::scene::ISceneNode* root = root_;
    std::weak_ptr<bool> alive = alive_;
    // The task holds the chunk until the main thread has attached the nodes,
    // and the nodes until they are attached: a task that never runs (or runs
    // for a chunk the map has let go of) frees them with itself, on whichever
    // thread lets it go. They were never in the scene, so any thread may.
    auto built = std::make_shared<BuiltNodes>();
    built->nodes = std::move(nodes);
    postMain([this, alive, chunk, root, built] {
        auto a = alive.lock();
        if (!a || !*a)
            return; // the renderer is gone: nothing to attach them to
        // A chunk unloaded while it was built is no longer in the grid: its
        // meshes would stay in the scene with nothing to take them out.
        const pos_t<short> p = chunk->getPos();
        if (chunks && chunks->getChunk(p.x, p.y, p.z) != chunk.get())
            return;
        attachNodes(chunk.get(), root, built->nodes);
        built->nodes.clear(); // the chunk holds them now
    });
}

Render::BuiltNodes::~BuiltNodes()
{
    for (BigSceneNode* n : nodes)
        n->drop();
}

void Render::attachNodes(I_Chunk* chunk, irr::scene::ISceneNode* root, const std::vector<BigSceneNode*>& nodes)
{
    std::vector<irr::scene::ISceneNode*> old;
    for (int i = 0; i < chunk->nodeCount(); ++i)
        if (irr::scene::ISceneNode* n = chunk->getNode(i))
            old.push_back(n);
    chunk->clearNodes();
    irr::scene::IMetaTriangleSelector* world = block_ ? block_->worldSelector : nullptr;
    for (BigSceneNode* n : nodes) {
        if (root)
            root->addChild(n);
        chunk->addNode(n);
        if (irr::scene::ITriangleSelector* s = firstSelector(n); s && world) {
            world->removeTriangleSelector(s); // never twice in the world
            world->addTriangleSelector(s);
        }
    }
    for (irr::scene::ISceneNode* n : old) {
        if (irr::scene::ITriangleSelector* s = firstSelector(n); s && world)
            world->removeTriangleSelector(s);
        n->setTriangleSelector(nullptr);
        n->setVisible(false);
        n->remove();
        n->drop();
    }
    if (report)
        report->onChunkRendered(chunk->getPos());
}

void Render::renderChunk(pos_t<short> p, bool)
{
    if (!block_ || !block_->threadedRender) {
        I_Chunk* chunk = chunks ? chunks->getChunk(p.x, p.y, p.z) : nullptr;
        if (!chunk)
            return;
        const MeshContext ctx = makeContext();
        if (bright_)
            bright_->calcBright(chunk);
        chunk->lock();
        std::vector<BigSceneNode*> nodes = ChunkMesher::buildChunk(ctx, chunk);
        chunk->unlock();
        attachNodes(chunk, root_, nodes);
        return;
    }
    if (paused_.load())
        return;
    setChunkState(p, 4);
    clearChunkState();
}

void Render::updateCube(std::uint64_t xy, std::int32_t z, pos_t<short> p)
{
    if (skipRender)
        return;
    I_Chunk* chunk = chunks ? chunks->getChunk(p.x, p.y, p.z) : nullptr;
    if (!chunk)
        return;
    ChunkMesher::updateCube(makeContext(),
                            {std::int32_t(std::uint32_t(xy)), std::int32_t(std::uint32_t(xy >> 32)), z}, chunk);
}

void Render::refreshCube(std::uint64_t xy, std::int32_t z, pos_t<short> p, std::int32_t)
{
    if (skipRender)
        return;
    I_Chunk* chunk = chunks ? chunks->getChunk(p.x, p.y, p.z) : nullptr;
    if (!chunk)
        return;
    const MeshContext ctx = makeContext();
    chunk->lock();
    if (block_ && block_->runTasks)
        block_->runTasks();
    ChunkMesher::refreshCube(ctx, {std::int32_t(std::uint32_t(xy)), std::int32_t(std::uint32_t(xy >> 32)), z},
                             chunk);
    chunk->unlock();
}

void Render::removeSelectors(I_Chunk* chunk)
{
    if (!chunk)
        return;
    irr::scene::IMetaTriangleSelector* world = block_ ? block_->worldSelector : nullptr;
    for (int i = 0; i < chunk->nodeCount(); ++i) {
        irr::scene::ISceneNode* n = chunk->getNode(i);
        irr::scene::ITriangleSelector* s = firstSelector(n);
        if (!s)
            continue;
        if (world)
            world->removeTriangleSelector(s);
        n->setTriangleSelector(nullptr);
    }
}

void Render::addSelectors(I_Chunk* chunk)
{
    if (!chunk || !smgr_)
        return;
    irr::scene::IMetaTriangleSelector* world = block_ ? block_->worldSelector : nullptr;
    for (int i = 0; i < chunk->nodeCount(); ++i) {
        auto* n = dynamic_cast<BigSceneNode*>(chunk->getNode(i));
        if (!n || n->getTriangleSelector())
            continue;
        irr::scene::IMetaTriangleSelector* meta = smgr_->createMetaTriangleSelector();
        irr::scene::ITriangleSelector* a = smgr_->createTriangleSelector(n->getSolidMesh(), n);
        irr::scene::ITriangleSelector* b = smgr_->createTriangleSelector(n->getPickMesh(), n);
        meta->addTriangleSelector(a);
        meta->addTriangleSelector(b);
        if (world) {
            world->removeTriangleSelector(a);
            world->addTriangleSelector(a);
        }
        n->setTriangleSelector(meta);
        a->drop();
        b->drop();
        meta->drop();
    }
}

bool Render::isBusy()
{
    std::lock_guard<std::mutex> g(renderLock_);
    return !renderQueue_.empty() || !sets_.empty();
}

std::size_t Render::renderQueueSize()
{
    std::lock_guard<std::mutex> g(renderLock_);
    return renderQueue_.size();
}

void Render::setChunkState(pos_t<short> p, std::int32_t priority)
{
    std::lock_guard<std::mutex> g(renderLock_);
    staging_[p] = priority;
}

void Render::clearChunkState()
{
    std::lock_guard<std::mutex> g(renderLock_);
    if (paused_.load()) {
        // The paused thread sleeps instead of emptying the classes every
        // cycle, so work staged now is thrown away here.
        staging_.clear();
        return;
    }
    for (const auto& kv : staging_)
        sets_.add(kv.first, kv.second);
    staging_.clear();
}

std::int32_t Render::getCubeCollision(std::int32_t type) { return kinds_.getCubeCollision(type); }

void Render::removeChunk(pos_t<short> p)
{
    I_Chunk* chunk = chunks ? chunks->getChunk(p.x, p.y, p.z) : nullptr;
    if (!chunk)
        return;
    irr::scene::IMetaTriangleSelector* world = block_ ? block_->worldSelector : nullptr;
    for (int i = 0; i < chunk->nodeCount(); ++i) {
        irr::scene::ISceneNode* n = chunk->getNode(i);
        if (!n)
            continue;
        if (irr::scene::ITriangleSelector* s = firstSelector(n); s && world)
            world->removeTriangleSelector(s);
        n->setTriangleSelector(nullptr);
        n->setVisible(false);
        n->remove();
        n->drop();
    }
}

void Render::justBright(pos_t<short> p)
{
    postTask([this, p] {
        const ChunkRef chunk = take(p);
        if (chunk && bright_)
            bright_->calcBright(chunk.get());
    });
}

bool Render::postTask(std::function<void()> task)
{
    if (paused_.load())
        return true; // no task runs while paused
    {
        std::lock_guard<std::mutex> g(taskLock_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_all();
    return true;
}

void Render::pause()
{
    cancel_ = true;
    paused_ = true;
    ++pauseGen_;
    wake_.notify_all();
}

void Render::resume()
{
    {
        std::lock_guard<std::mutex> g(wakeLock_);
        cancel_ = false;
        paused_ = false;
    }
    wake_.notify_all();
}

void Render::setLight(std::int32_t level, bool tinted, std::int32_t r, std::int32_t g, std::int32_t b)
{
    level_ = std::clamp(level, 0, 99);
    const std::int32_t t[3] = {tinted ? r : 255, tinted ? g : 255, tinted ? b : 255};
    for (int i = 0; i < 3; ++i)
        tint_[i] = t[i];
}

std::int32_t Render::getLight() { return level_.load(); }

bool Render::getCubeBox(std::int32_t type, std::int32_t part, irr::core::vector3df& corner,
                        irr::core::vector3df& size)
{
    float c[3], s[3];
    const bool ok = kinds_.getCubeBox(type, part, c, s);
    corner.set(c[0], c[1], c[2]);
    size.set(s[0], s[1], s[2]);
    return ok;
}
