#include "world/MapLayer.h"

#include "core/EngineBlock.h"
#include "core/config/I_SaveOption.h"
#include "core/config/UserOptions.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_EventReceiver.h"
#include "engine/UserEvents.h"
#include "engine/render/I_BigSceneNode.h"
#include "engine/render/I_Render.h"
#include "engine/render/Render.h"
#include "engine/xEvent.h"
#include "net/I_NetClient.h"
#include "base/I_Chunk.h"
#include "world/I_Map.h"
#include "world/I_OptCube.h"
#include "world/Map.h"
#include "world/MapUpdate.h"
#include "base/oCube.h"

#include <ISceneNode.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

PLUG_REGISTER_MODULE(MapLayer, I_MapLayer)

namespace {

bool g_clearDone = false;

} // namespace

MapLayer::MapLayer()
    : vice_(std::make_unique<Vice>()), feed_(std::make_unique<ChunkFeed>()), self_(std::make_shared<MapLayer*>(this))
{
    OnOptCube = [](pos_t<int>) { return true; };
    timers_ = Plug::find(svc::TimerFactory);
}

MapLayer::~MapLayer()
{
    self_.reset();
    if (renderPassTimer_)
        renderPassTimer_->remove();
    // The render thread reads chunks through the map: stop it before anything goes.
    if (auto* r = dynamic_cast<Render*>(render_.get()))
        r->stopThread();
    if (updater_)
        updater_->clear();
    // What the updater did not hold (loaded and never shown, or left with
    // nodes whose unloading task never ran) leaves the scene while the
    // renderer is still there to take its nodes out.
    if (map_)
        map_->clearChunks();
    if (Plug::find(svc::MapUpdate) == updater_.get())
        Plug::publish(svc::MapUpdate, nullptr);
    updater_.reset();
    if (render_ && Plug::find(svc::Render) == static_cast<void*>(render_.get()))
        Plug::publish(svc::Render, nullptr);
    render_.reset();
    feed_.reset();
    vice_.reset(); // after the updater, which reports unloaded chunks to it
    // The network client outlives the map layer: it must not hand records to a map that is gone.
    if (net_ && Plug::find(svc::NetClient) == net_ && net_->chunkSink == map_)
        net_->chunkSink = nullptr;
    if (map_ && Plug::find(svc::Map) == static_cast<void*>(map_))
        Plug::publish(svc::Map, nullptr);
    mapOwner_.reset();
}

std::shared_ptr<I_Render> MapLayer::defaultRenderer()
{
    int choice = 0;
    if (I_SaveOption* options = useroptions::get())
        choice = options->getInt(L"set.gEngine");
    // Only "Render" exists: every other choice falls back to it, since the
    // map cannot show or edit anything without a renderer.
    if (choice != 0 && block_ && block_->log)
        block_->log(L"MapLayer: no such renderer, using Render");
    return Plug::createPrivate(mod::Render);
}

void MapLayer::init()
{
    const PlugContext* ctx = Plug::context();
    block_ = ctx ? ctx->engineBlock : nullptr;
    std::weak_ptr<MapLayer*> weak = self_;

    if (block_ && block_->eventReceiver) {
        block_->eventReceiver->regUserEvent([weak](int id, int value) {
            auto s = weak.lock();
            return s ? (*s)->eventUser(id, value) : true;
        });
        block_->eventReceiver->regKeyEvent([weak](const xEvent::xKeyInput& k) {
            if (!k.PressedDown)
                return false;
            auto s = weak.lock();
            if (s && (k.Key == 51 || k.Key == 53 || k.Key == 55 || k.Key == 57))
                (*s)->emptyHook(k.Key - 48);
            return true;
        });
    }

    mapOwner_ = Plug::createPrivate(mod::Map);
    Plug::publish(svc::Map, mapOwner_.get());
    map_ = Plug::find(svc::Map);
    auto* concreteMap = dynamic_cast<Map*>(map_);
    if (concreteMap && cameraPosition)
        concreteMap->setCameraSource(cameraPosition);

    // The chunk's road, wired here and nowhere else: the network client hands
    // records to the map (its chunk sink, below); the updater hands the loaded
    // chunks to the feed, which has the renderer build them; the renderer
    // reads chunks from the map (its chunk source) and reports what it built
    // to the feed (its build report).
    updater_ = std::make_shared<MapUpdate>();
    Plug::publish(svc::MapUpdate, updater_.get());
    I_Map* map = map_;
    Vice* vice = vice_.get();
    updater_->m_context.on_new_request = [map](MapInfo* w) { return map && map->request_move(w); };
    updater_->m_context.on_placed = [map](MapInfo* w) { return map && map->request_placed(w); };
    updater_->feed = feed_.get();
    updater_->map = map_;
    updater_->forgetChunk = [vice](I_Chunk* c) { vice->forgetChunk(c); };
    if (cameraPosition)
        updater_->cameraPosition = cameraPosition;

    render_ = makeRenderer ? makeRenderer() : defaultRenderer();
    Plug::publish(svc::Render, render_.get());
    updater_->render = render_.get();
    if (render_) {
        render_->viewRange = visibility + 2;
        render_->skipRender = block_ ? block_->skipRender : 0;
        render_->checkError = block_ ? block_->checkError : 0;
        render_->chunks = map_;
        render_->report = feed_.get();
        if (!(block_ && block_->autoTesting))
            render_->init();
    }

    net_ = Plug::find(svc::NetClient);
    if (concreteMap && net_)
        concreteMap->setNetClient(net_);

    OptCubeContext oc;
    oc.onChunkChanged = [vice](pos_t<short> p) { vice->onChunkChanged(p); };
    oc.getCube = [map](int x, int y, int z) { return map->getCube(x, y, z); };
    oc.getChunkAt = [map](pos_t<int> c) { return map->getChunkAt(c); };
    oc.flag = block_ ? block_->checkError : false;
    optCube_ = Plug::find(svc::OptCube);
    if (optCube_)
        optCube_->init(&oc);

    vice_->map = map_;
    vice_->updater = updater_.get();
    vice_->render = render_.get();
    vice_->optCube = optCube_;
    vice_->net = net_;
    if (cameraPosition)
        vice_->cameraPosition = cameraPosition;
    vice_->init();

    feed_->updater = updater_.get();
    feed_->render = render_.get();
    feed_->edits = vice_.get();
    feed_->setExpected(updater_->initialChunkCount);
    feed_->init([weak] {
        if (auto s = weak.lock())
            (*s)->onMapLoaded();
    });

    if (net_) {
        net_->chunkSink = map_;
        net_->onCubeRemoved = [vice](pos_t<int> c) { vice->onNetCubeRemoved(c); };
        net_->onCubeInserted = [vice](ins_cube r) { vice->onNetCubeInserted(r); };
        net_->onCubesInserted = [vice](ins_cube* list, int n) { vice->onNetCubesInserted(list, n); };
        net_->regOnCubeChanged([weak](const modif_cube* m) {
            if (auto s = weak.lock())
                (*s)->onCubeChanged(m);
        });
    }
}

bool MapLayer::eventUser(int id, int)
{
    if (id != userevent::FrameDrawn)
        return true;
    if (updater_)
        updater_->frameTick();
    if (net_)
        net_->update();
    if (timers_)
        timers_->update();
    vice_->runNextTask();
    return true;
}

void MapLayer::FirstLeapToPos(pos_t<int> position, int)
{
    if (!updater_)
        return;
    updater_->init(visibility, position);
    feed_->setExpected(updater_->initialChunkCount);
    if (!timers_)
        return;
    // The server may place the player again and again: there is one pass
    // timer, and a later placement neither adds one nor starts it anew (its
    // period would start over at each placement, and placements closer than
    // that would hold the pass back for good). The pass lets go of the square
    // left behind as it does on a walk.
    if (!renderPassTimer_) {
        renderPassTimer_ = timers_->createTimer();
        std::weak_ptr<MapLayer*> weak = self_;
        renderPassTimer_->setCallback(
            [weak] {
                if (auto s = weak.lock())
                    (*s)->updater_->renderPass();
            },
            "");
        renderPassTimer_->start();
    }
    // While a load waits for it the pass runs often: the load ends only at a
    // pass that finds every chunk of the square handed over.
    renderPassTimer_->setInterval(updater_->initialLoad ? LoadPassMs : PassMs);
}

void MapLayer::onMapLoaded()
{
    if (renderPassTimer_)
        renderPassTimer_->setInterval(PassMs);
    if (leaping_) {
        updater_->initialLoad = false;
        leaping_ = false;
        if (onLeapDone)
            onLeapDone();
        return;
    }
    feed_->setTickMs(ChunkFeed::StreamTickMs);
    if (onFirstLoadDone)
        onFirstLoadDone();
    updater_->refresh();
}

void MapLayer::leapToPos(int x, int z)
{
    leaping_ = true;
    MapInfo w{x / 1600 - 2, z / 1600 - 2, 5, 5};
    if (updater_) {
        updater_->initialLoad = true;
        updater_->cameraPlaced(x, z);
    }
    if (map_)
        map_->request_force(&w);
    feed_->restartCount();
    if (renderPassTimer_)
        renderPassTimer_->setInterval(LoadPassMs);
}

void MapLayer::clearMap(std::function<void()> done)
{
    g_clearDone = false;
    if (updater_)
        updater_->stopped = true;
    if (!render_) {
        vice_->clearPending();
        if (updater_)
            updater_->clear();
        if (map_)
            map_->clearChunks();
        if (done)
            done();
        if (updater_)
            updater_->stopped = false;
        return;
    }
    std::weak_ptr<MapLayer*> weak = self_;
    render_->onPaused = [weak, done] {
        auto s = weak.lock();
        if (!s || g_clearDone)
            return; // a paused renderer posts this again and again
        g_clearDone = true;
        MapLayer* self = *s;
        self->vice_->clearPending();
        self->updater_->clear();
        self->map_->clearChunks();
        if (done)
            done();
        self->updater_->stopped = false;
        self->render_->resume();
    };
    render_->pause();
}

bool MapLayer::allowed(pos_t<int> cube) { return OnOptCube && OnOptCube(cube); }

bool MapLayer::digCube(pos_t<int> cube, bool flag) { return allowed(cube) && vice_->digCube(cube, flag); }

bool MapLayer::insertCube(const ins_cube* record, bool sound, bool flag)
{
    if (!record || !allowed({record->x, record->y, record->z}))
        return false;
    return vice_->insertCube(*record, sound, flag);
}

void MapLayer::renderChunk(int cx, int cy, int cz)
{
    if (render_)
        render_->renderChunk({short(cx), short(cy), short(cz)}, false);
}

bool MapLayer::digCubes(const pos_t<int>* list, int count)
{
    if (!list || count <= 0)
        return false;
    for (int i = 0; i < count; ++i)
        if (!allowed(list[i]))
            return false;
    vice_->digCubes(std::vector<pos_t<int>>(list, list + count));
    return true;
}

bool MapLayer::insertCubes(const ins_cube* list, int count)
{
    if (!list || count <= 0 || !OnOptCube)
        return false;
    for (int i = 0; i < count; ++i)
        if (!OnOptCube({list[i].x, list[i].y, list[i].z}))
            return false;
    std::vector<ins_cube> copy(list, list + count);
    return vice_->insertCubes(copy.data(), count);
}

const oCube* MapLayer::getCube(int x, int y, int z) { return map_ ? map_->getCube(x, y, z) : nullptr; }

bool MapLayer::modifyCube(pos_t<int> cube, int type, std::uint8_t direction, int data)
{
    // No cube can stand outside the world: nothing to apply or to send.
    if (!Map::inWorld(cube.x, cube.y, cube.z) || !allowed(cube))
        return false;
    modif_cube m;
    m.x = cube.x;
    m.y = cube.y;
    m.z = cube.z;
    m.type = type;
    m.direction = direction;
    m.data = data;
    onCubeChanged(&m);
    if (net_)
        net_->modifyCube(m);
    return true;
}

void MapLayer::onCubeChanged(const modif_cube* m)
{
    // Server positions are checked before they pick a chunk: divided as they
    // come, negative or too-high ones would land in a real chunk.
    if (!m || !map_ || !Map::inWorld(m->x, m->y, m->z))
        return;
    I_Chunk* chunk = map_->getChunkAt({m->x, m->y, m->z});
    if (!chunk)
        return;
    {
        // The render thread lights and meshes the chunk under this lock.
        std::lock_guard<I_Chunk> guard(*chunk);
        oCube* c = chunk->getCube(m->x % 16, m->y, m->z % 16);
        c->setType(std::uint16_t(m->type));
        c->setDirection(m->direction & 7);
        c->setSubId(m->data & 0xF);
    }
    if (render_)
        render_->renderChunk(chunk->getPos(), true);
}

int MapLayer::getCubeCollision(int type) { return render_ ? render_->getCubeCollision(type) : 0; }

bool MapLayer::isChunkShown(pos_t<int> cube)
{
    return updater_ && updater_->isChunkShown({short(cube.x / 16), short(cube.y / 160), short(cube.z / 16)});
}

void MapLayer::updateCollision()
{
    if (updater_)
        updater_->updateSelectors(true);
}

bool MapLayer::isAreaReady(int x, int z)
{
    if (!updater_)
        return false;
    if (updater_->checkMemory())
        return true;
    const int cx = x / 1600, cz = z / 1600;
    // At the world's edge the server has no chunk past it: those cells are
    // as ready as they will ever be. The place's own chunk must be there.
    auto none = [&](int i, int j) { return (i != cx || j != cz) && map_ && map_->hasNoChunk(i, j); };
    for (int i = cx - 1; i <= cx + 1; ++i)
        for (int j = cz - 1; j <= cz + 1; ++j)
            if (!updater_->isChunkShown({short(i), 0, short(j)}) && !none(i, j))
                return false;
    if (none(cx - 1, cz - 1))
        return updater_->showChunk({short(cx), 0, short(cz)});
    return updater_->showChunk({short(cx - 1), 0, short(cz - 1)});
}

void MapLayer::setLight(int level, bool tinted, int r, int g, int b)
{
    if (!render_)
        return;
    render_->setLight(level, tinted, r, g, b);
    if (visibility < -1)
        return;
    float X = 0, Y = 0, Z = 0;
    if (!(cameraPosition ? cameraPosition(X, Y, Z)
                         : (updater_ && updater_->cameraPosition && updater_->cameraPosition(X, Y, Z))))
        return;
    const int ccx = short(int(X) / 1600), ccz = short(int(Z) / 1600);
    const int half = (visibility + 1) / 2;
    const int x0 = std::max(0, ccx - half), z0 = std::max(0, ccz - half);
    for (int x = x0; x <= x0 + visibility + 1; ++x)
        for (int z = z0; z <= z0 + visibility + 1; ++z)
            renderChunk(x, 0, z);
}

int MapLayer::getLight() { return render_ ? render_->getLight() : 0; }

bool MapLayer::getCubeBox(pos_t<int> p, float* a, float* b)
{
    if (!render_ || !map_ || !a || !b)
        return false;
    const oCube* cube = map_->getCube(p.x / 100, p.y / 100, p.z / 100);
    irr::core::vector3df ca, cb;
    if (!render_->getCubeBox(cube->type(), cube->subId(), ca, cb))
        return false;
    const float ax = ca.X, az = ca.Z, bx = cb.X, bz = cb.Z;
    switch (cube->direction()) {
    case 1:
        ca.X = 100 - (ax + 100 * bx);
        ca.Z = 100 - (az + 100 * bz);
        break;
    case 2:
        ca.X = az;
        ca.Z = 100 - (ax + 100 * bx);
        cb.X = bz;
        cb.Z = bx;
        break;
    case 3:
        ca.X = 100 - (az + 100 * bz);
        ca.Z = ax;
        cb.X = bz;
        cb.Z = bx;
        break;
    default:
        break;
    }
    a[0] = ca.X, a[1] = ca.Y, a[2] = ca.Z;
    b[0] = cb.X, b[1] = cb.Y, b[2] = cb.Z;
    return true;
}

void MapLayer::showCrack(pos_t<int> cube, int face, int stage, std::function<const wchar_t*(int)> faceTexture)
{
    I_Chunk* chunk = map_ ? map_->getChunkAt(cube) : nullptr;
    if (!chunk || chunk->nodeCount() == 0)
        return;
    static const int remap[4][3] = {{1, 3, 2}, {0, 2, 3}, {3, 0, 1}, {2, 1, 0}};
    const int d = map_->getCube(cube.x, cube.y, cube.z)->direction();
    const int looked = (face >= 0 && face < 4 && d >= 1 && d <= 3) ? remap[face][d - 1] : face;
    const wchar_t* texture = faceTexture ? faceTexture(looked) : nullptr;
    const std::uint64_t xy =
        std::uint64_t(std::uint32_t(cube.x * 100)) | (std::uint64_t(std::uint32_t(cube.y * 100)) << 32);
    for (int i = 0; i < chunk->nodeCount(); ++i)
        if (auto* node = dynamic_cast<I_BigSceneNode*>(chunk->getNode(i)))
            node->showCrack(xy, cube.z * 100, texture, stage, face);
}
