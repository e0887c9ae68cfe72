// libFuzzer target: the server's cube edits as the game receives them. Frames
// of messages 138 (a cube placed), 139 (removed), 142 (many placed) and 143
// (changed) go through the network client's parser into the map layer and its
// edit queue, over a few loaded chunks at both corners of the grid, with time
// passing between them so that held-back echoes, the 5-second pass and the
// delayed rebuilds run.
//
// Input: a settings byte (bit 0: the threaded renderer's echo path, bit 1:
// the camera at the far corner), then steps of an op byte, a little-endian
// u16 length and that many bytes. Ops 0-3 deliver the bytes as the payload of
// 138, 139, 142 and 143; op 4 lets the frame loop run for a u16 number of
// milliseconds (at most 6 s per step).
#include "base/Platform.h"
#include "engine/UserEvents.h"
#include "fuzz/FuzzDefaults.h"
#include "net/NetClient.h"
#include "world/I_OptCube.h"
#include "world/Map.h"
#include "world/MapLayer.h"
#include "world/MapUpdate.h"
#include "world/WorldFixtures.h"

#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

using worldtest::Clocked;
using worldtest::Engine;
using worldtest::ScopedPublish;

namespace {

const pos_t<short> kLoaded[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}, {998, 0, 999}, {999, 0, 999}};

// Ground up to height 63 (stone, its top layer listed), open sky above.
const std::vector<char>& groundRecord()
{
    static const std::vector<char> record = [] {
        auto* c = new Chunk();
        for (int x = 0; x < 16; ++x)
            for (int z = 0; z < 16; ++z)
                for (int y = 0; y < 160; ++y) {
                    oCube* q = c->getCube(x, y, z);
                    if (y < 64) {
                        q->setType(y == 0 ? 7 : 1);
                        q->setFlag(oCube::Present, true);
                        q->setFlag(oCube::Opaque, true);
                        q->setFlag(oCube::HasExtra, y == 63);
                    } else {
                        q->setFlag(oCube::DirectBeam, true);
                        q->setSkyLight(15);
                    }
                }
        std::vector<char> out(chunkfmt::Format7Size);
        c->serialize(out.data());
        c->release();
        return out;
    }();
    return record;
}

std::uint16_t u16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// Made once: a fresh map and updater cost two 8 MB grids per input. Each input
// starts from the same loaded chunks, and ends the way the game leaves a map
// (pending edits dropped, the updater and the loaded cells cleared).
struct World : Clocked {
    Engine engine;
    NetClient client;
    ScopedPublish publishNet{svc::NetClient, static_cast<I_NetClient*>(&client)};
    std::shared_ptr<I_OptCube> ops = Plug::createPrivate(mod::OptCube);
    ScopedPublish publishOps{svc::OptCube, ops.get()};
    FakeRender render;
    std::unique_ptr<MapLayer> layer;
    float camX = 800, camY = 6600, camZ = 800;

    World()
    {
        engine.block.log = [](const wchar_t*) {};
        client.init();
        layer = std::make_unique<MapLayer>();
        layer->visibility = 3;
        layer->cameraPosition = [this](float& x, float& y, float& z) {
            x = camX;
            y = camY;
            z = camZ;
            return true;
        };
        layer->makeRenderer = [this] { return std::shared_ptr<I_Render>(&render, [](I_Render*) {}); };
        layer->init();
    }

    void start(bool farCamera, bool threaded)
    {
        camX = camZ = farCamera ? 999 * 1600 + 800 : 800;
        // Stored as the threaded renderer takes them (lit later), which keeps each input cheap.
        engine.block.threadedRender = true;
        Map* map = dynamic_cast<Map*>(layer->map());
        for (std::size_t i = 0; i < std::size(kLoaded); ++i) {
            // The same chunks every time, read afresh (a new one costs more than the input).
            static Chunk* chunks[std::size(kLoaded)] = {};
            static std::vector<char> records[std::size(kLoaded)];
            if (!chunks[i]) {
                chunks[i] = new Chunk(); // this reference is never given up
                records[i] = groundRecord();
                std::memcpy(records[i].data() + 1, &kLoaded[i], sizeof kLoaded[i]);
            }
            Chunk* c = chunks[i];
            if (c->deserialize(records[i].data(), int(records[i].size())) != 1)
                std::abort();
            c->clearExtras();
            c->clearNodes();
            c->addRef(); // the map's
            map->storeChunk(c);
        }
        layer->updater()->init(layer->visibility, {int(camX), int(camY), int(camZ)});
        engine.block.threadedRender = threaded;
    }

    void finish()
    {
        layer->vice().clearPending();
        layer->updater()->clear();
        // As Map::clearChunks does, for the cells this target fills (a walk
        // over the whole grid would cost more than the input itself).
        I_Map* map = layer->map();
        for (const pos_t<short>& p : kLoaded)
            if (I_Chunk* c = map->getChunk(p.x, p.y, p.z)) {
                render.removeChunk(p);
                map->resetChunk(p);
                c->clearNodes();
                c->release();
            }
        layer->vice().process_delay_same(); // held echoes find no chunk: dropped
        if (Chunk::liveCount() != int(std::size(kLoaded)))
            std::abort(); // a chunk was released once too often or kept
        engine.runTasks();
        render.brightened.clear();
        render.removed.clear();
        render.selectorsAdded.clear();
        render.selectorsRemoved.clear();
    }

    void deliver(int id, const std::uint8_t* payload, std::uint16_t len)
    {
        std::vector<char> body(5 + std::size_t(len));
        body[0] = char(id);
        const std::uint32_t n = len;
        std::memcpy(body.data() + 1, &n, 4);
        if (len)
            std::memcpy(body.data() + 5, payload, len);
        client.parseMsg(body.data(), int(body.size()));
    }

    void runFor(int ms)
    {
        for (int t = 0; t < ms; t += 50) {
            clock.advanceMs(50);
            layer->eventUser(userevent::FrameDrawn, 0);
            engine.runTasks();
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzdefaults::prepend(argc, argv, {"-max_len=131072"});
    // The cube-kind table ("terrain.jml") of the resource tree.
    platform::setResourceRoot(platform::getResourceDir() + "/");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static World* world = new World();
    world->start((data[0] & 2) != 0, (data[0] & 1) != 0);
    static const int ids[4] = {138, 139, 142, 143};
    std::size_t at = 1;
    while (at + 3 <= size) {
        const int op = data[at] % 5;
        const std::uint16_t len = std::uint16_t(std::min<std::size_t>(u16(data + at + 1), size - at - 3));
        const std::uint8_t* bytes = data + at + 3;
        at += 3 + len;
        if (op < 4)
            world->deliver(ids[op], bytes, len);
        else
            world->runFor(len >= 2 ? std::min(6000, int(u16(bytes))) : 0);
    }
    world->finish();
    return 0;
}
