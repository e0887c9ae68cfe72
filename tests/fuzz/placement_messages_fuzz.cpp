// libFuzzer target: the server's placement of the local player (message 132)
// and the map that follows it. Frames go through the network client's parser;
// a placement the world takes (inside the world's bounds, as the world checks
// it) moves the camera there and starts the map layer's first load at it, as
// the world does, and the frame loop then runs so that the updater and the
// map ask for the chunks around it and hand the stored ones to the renderer.
//
// Input: steps of an op byte, a little-endian u16 length and that many
// bytes. Op 0 delivers the bytes as the payload of 132; op 1 lets the frame
// loop run for a u16 number of milliseconds (at most 6 s per step); op 2
// stores a chunk of open ground at the chunk (two i16) nearest the camera
// plus that offset, as an arriving chunk would be.
#include "base/Platform.h"
#include "base/WorldBounds.h"
#include "engine/UserEvents.h"
#include "fuzz/FuzzDefaults.h"
#include "net/NetClient.h"
#include "net/NetSubInterfaces.h"
#include "world/I_OptCube.h"
#include "world/Map.h"
#include "world/MapLayer.h"
#include "world/MapUpdate.h"
#include "world/WorldFixtures.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using worldtest::Clocked;
using worldtest::Engine;
using worldtest::ScopedPublish;

namespace {

std::uint16_t u16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// Made once: a fresh map costs two 8 MB grids per input. Each input ends the
// way the game leaves a map (the updater and every loaded cell cleared).
struct Kit : Clocked {
    Engine engine;
    NetClient client;
    ScopedPublish publishNet{svc::NetClient, static_cast<I_NetClient*>(&client)};
    std::shared_ptr<I_OptCube> ops = Plug::createPrivate(mod::OptCube);
    ScopedPublish publishOps{svc::OptCube, ops.get()};
    FakeRender render;
    std::unique_ptr<MapLayer> layer;
    float camX = 800, camY = 6600, camZ = 800;
    int placements = 0;
    std::vector<pos_t<short>> stored; // cells filled by this input

    Kit()
    {
        engine.block.log = [](const wchar_t*) {};
        engine.block.threadedRender = true;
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
        // As the world takes a placement.
        client.getScene()->regOnLocPlayerPos([this](pos_t<int> pos, int id) {
            if (!worldbounds::unitsInWorld(pos))
                return;
            camX = float(pos.x);
            camY = float(pos.y);
            camZ = float(pos.z);
            ++placements;
            layer->FirstLeapToPos(pos, id);
        });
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

    void store(const std::uint8_t* p)
    {
        const int cx = int(camX) / 1600 + std::int16_t(u16(p)), cz = int(camZ) / 1600 + std::int16_t(u16(p + 2));
        if (!Map::inGrid(cx, cz))
            return;
        Map* map = dynamic_cast<Map*>(layer->map());
        if (!map || map->getChunk(cx, 0, cz))
            return;
        map->storeChunk(worldtest::chunkAt(short(cx), short(cz)));
        stored.push_back({short(cx), 0, short(cz)});
    }

    void runFor(int ms)
    {
        for (int t = 0; t < ms; t += 50) {
            clock.advanceMs(50);
            timers.update();
            layer->eventUser(userevent::FrameDrawn, 0);
            engine.runTasks();
        }
    }

    void finish()
    {
        layer->updater()->clear();
        engine.runTasks();
        // As Map::clearChunks does, for the cells this target filled (a walk
        // over the whole grid would cost more than the input itself).
        I_Map* map = layer->map();
        for (const pos_t<short>& p : stored)
            if (I_Chunk* c = map->getChunk(p.x, p.y, p.z)) {
                map->resetChunk(p);
                c->clearNodes();
                c->release();
            }
        stored.clear();
        if (Chunk::liveCount() != 0)
            std::abort(); // a chunk was released once too often or kept
        render.brightened.clear();
        render.removed.clear();
        render.selectorsAdded.clear();
        render.selectorsRemoved.clear();
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzdefaults::prepend(argc, argv, {"-max_len=4096"});
    platform::setResourceRoot(platform::getResourceDir() + "/");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Kit* kit = new Kit();
    std::size_t at = 0;
    while (at + 3 <= size) {
        const int op = data[at] % 3;
        const std::uint16_t len = std::uint16_t(std::min<std::size_t>(u16(data + at + 1), size - at - 3));
        const std::uint8_t* bytes = data + at + 3;
        at += 3 + len;
        if (op == 0)
            kit->deliver(132, bytes, len);
        else if (op == 1)
            kit->runFor(len >= 2 ? std::min(6000, int(u16(bytes))) : 0);
        else if (len >= 4)
            kit->store(bytes);
    }
    kit->finish();
    return 0;
}
