// The map layer wired as in the game, with the real map, cube operations and
// network client (against the protocol test peer), a renderer that records
// what it is asked, a recording sound service and a hand-driven clock.
#pragma once

#include "core/CoreFixtures.h"
#include "engine/sound/I_Sound.h"
#include "net/NetClient.h"
#include "net/NetTestUtil.h"
#include "net/PeerProcess.h"
#include "support/ModuleDoubles.h"
#include "support/TestSupport.h"
#include "world/I_OptCube.h"
#include "world/Map.h"
#include "world/MapLayer.h"
#include "world/MapUpdate.h"
#include "world/WorldFixtures.h"
#include "base/oCube.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace layertest {

using namespace worldtest;

class RecSound : public testsupport::NullSound {
public:
    std::vector<int> digs;
    int woods = 0;
    int playDig(int kind) override
    {
        digs.push_back(kind);
        return 0;
    }
    int playDigWood() override { return ++woods; }
};

class RecRender : public FakeRender {
public:
    struct Staged {
        pos_t<short> p;
        int priority;
    };
    std::vector<pos_t<short>> rendered, updated, refreshed;
    std::vector<Staged> staged;
    int cleared = 0;
    int light = -1;
    irr::core::vector3df boxCorner, boxSize;
    bool hasBox = false;

    void renderChunk(pos_t<short> p, bool) override { rendered.push_back(p); }
    void updateCube(std::uint64_t, std::int32_t, pos_t<short> p) override { updated.push_back(p); }
    void refreshCube(std::uint64_t, std::int32_t, pos_t<short> p, std::int32_t) override
    {
        refreshed.push_back(p);
    }
    void setChunkState(pos_t<short> p, std::int32_t prio) override { staged.push_back({p, prio}); }
    void clearChunkState() override { ++cleared; }
    void setLight(std::int32_t level, bool, std::int32_t, std::int32_t, std::int32_t) override { light = level; }
    std::int32_t getLight() override { return light; }
    bool getCubeBox(std::int32_t, std::int32_t, irr::core::vector3df& a, irr::core::vector3df& b) override
    {
        a = boxCorner;
        b = boxSize;
        return hasBox;
    }
    void reset()
    {
        rendered.clear();
        updated.clear();
        refreshed.clear();
        staged.clear();
        cleared = 0;
    }
};

// One frame the client sent: id and decoded fields.
struct Sent {
    int id;
    nlohmann::json fields;
};

struct Layer : ::testing::Test, Clocked {
    coretest::ScopedResourceRoot root{testsupport::resourceDir() + "/"};
    Engine engine;
    RecSound sound;
    ScopedPublish publishSound{svc::Sound, &sound};
    testpeer::PeerProcess peer{{"--serve", "--world", "0"}};
    NetClient client;
    ScopedPublish publishNet{svc::NetClient, &client};
    std::shared_ptr<I_OptCube> ops = Plug::createPrivate(mod::OptCube);
    ScopedPublish publishOps{svc::OptCube, ops.get()};
    RecRender render;
    std::vector<std::wstring> tips;
    float camX = 16800, camY = 6500, camZ = 16800; // camera chunk (10, 10), cube (168, 65, 168)
    int firstLoads = 0, leaps = 0;
    int tag = 300;
    std::unique_ptr<MapLayer> layer;

    void SetUp() override
    {
        engine.block.showTip = [this](const wchar_t* t) { tips.push_back(t); };
        client.init();
        ASSERT_TRUE(nettest::connectTo(client, peer.port()));
        ASSERT_TRUE(peer.waitEvent("accepted").has_value());

        layer = std::make_unique<MapLayer>();
        layer->visibility = 7;
        layer->onFirstLoadDone = [this] { ++firstLoads; };
        layer->onLeapDone = [this] { ++leaps; };
        layer->cameraPosition = [this](float& x, float& y, float& z) {
            x = camX;
            y = camY;
            z = camZ;
            return true;
        };
        layer->makeRenderer = [this] { return std::shared_ptr<I_Render>(&render, [](I_Render*) {}); };
        layer->init();
    }
    void TearDown() override
    {
        if (layer)
            layer->map()->clearChunks();
        layer.reset();
    }
    Map* map() { return dynamic_cast<Map*>(layer->map()); }
    // A chunk with ground: every cube below height 64 present (stone).
    void load(short cx, short cz)
    {
        Chunk* c = chunkAt(cx, cz);
        for (int x = 0; x < 16; ++x)
            for (int z = 0; z < 16; ++z)
                for (int y = 0; y < 64; ++y) {
                    oCube* q = c->getCube(x, y, z);
                    q->setFlag(oCube::Present, true);
                    q->setFlag(oCube::Opaque, true);
                    q->setType(1);
                }
        map()->storeChunk(c);
    }
    // A cube of a loaded chunk, for writing (the map's lookups are read-only).
    oCube* cubeAt(int x, int y, int z)
    {
        I_Chunk* c = layer->map()->getChunk(x / 16, 0, z / 16);
        return c ? c->getCube(x % 16, y, z % 16) : nullptr;
    }
    // A loaded chunk as its format-7 record, to compare before and after.
    std::vector<char> bytesOf(short cx, short cz)
    {
        std::vector<char> out(chunkfmt::Format7Size);
        layer->map()->getChunk(cx, 0, cz)->serialize(out.data());
        return out;
    }
    void loadAround(short cx, short cz, int r = 1)
    {
        for (int x = cx - r; x <= cx + r; ++x)
            for (int z = cz - r; z <= cz + r; ++z)
                load(short(x), short(z));
    }
    // Frames the client sent since the last call (a marker frame ends them).
    // The client is pumped meanwhile, as the game's frame loop pumps it: what
    // the link could not take at once (a burst of chunk requests while its
    // I/O thread waits for the processor) is held back in the client and
    // leaves from its pump, the marker after it.
    std::vector<Sent> sent()
    {
        const int marker = ++tag;
        client.hitPlayer(marker);
        const std::string hex = testpeer::hex(nettest::body(20, nettest::le32(marker)));
        auto frames = peer.framesUntil([&](const nlohmann::json& f) { return f.value("hex", "") == hex; },
                                       nettest::kWaitMs, [&] { client.update(); });
        std::vector<Sent> out;
        for (const auto& f : frames)
            if (f.value("hex", "") != hex && f.value("id", 0) != 2 && f.value("id", 0) != 11)
                out.push_back({f.value("id", 0), f.value("fields", nlohmann::json::object())});
        return out;
    }
    // Runs the shared timers for `ms` milliseconds of the hand-driven clock, in steps.
    void run(int ms, int step = 10)
    {
        for (int t = 0; t < ms; t += step) {
            clock.advanceMs(step);
            timers.update();
        }
    }
};

} // namespace layertest
