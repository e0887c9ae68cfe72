// The streamed world's road for the tests that play it: the real network
// client, map layer and renderer against the protocol test peer, on whichever
// video driver the test chooses. The peer places the player above chunk
// (12, 12) of a 24 x 24-chunk world; the map loads the 9 x 9 chunks around the
// player. Figures of the first load and of a walk are collected for the
// tests to print; nothing here asserts a time.
#pragma once

#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/timer/TimerFactory.h"
#include "engine/gEngine.h"
#include "engine/render/Render.h"
#include "net/I_ChunkSink.h"
#include "net/NetClient.h"
#include "net/I_TcpLayer.h"
#include "net/PeerProcess.h"
#include "platform/Heap.h"
#include "base/Platform.h"
#include "support/ScopedPublish.h"
#include "support/TestSupport.h"
#include "world/I_OptCube.h"
#include "world/MapLayer.h"
#include "world/MapUpdate.h"
#include "world/Vice.h"

#include <boost/property_tree/ptree.hpp>
#include <irrlicht.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace streamtest {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}
inline double msBetween(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Deadlines for what a loaded machine may take long over; never waited out on success.
constexpr double kLongMs = 180000;
constexpr double kShortMs = 30000;

// The main-thread task queue of the client driver, as the engine block sees it.
struct MainQueue {
    std::mutex lock;
    std::deque<std::function<void()>> tasks;
    void post(std::function<void()> t)
    {
        std::lock_guard<std::mutex> g(lock);
        tasks.push_back(std::move(t));
    }
    // One task, as the client driver runs one per game frame.
    bool runOne()
    {
        std::function<void()> t;
        {
            std::lock_guard<std::mutex> g(lock);
            if (tasks.empty())
                return false;
            t = std::move(tasks.front());
            tasks.pop_front();
        }
        t();
        return true;
    }
    void runAll()
    {
        while (runOne()) {
        }
    }
    bool empty()
    {
        std::lock_guard<std::mutex> g(lock);
        return tasks.empty();
    }
};

// Where the first load's time went, from the first chunk request to its end.
struct LoadFigures {
    double loadMs = 0;
    std::size_t chunks = 0; // chunks meshed at least once
    int builds = 0;         // meshes attached
    int arrivals = 0;
    double lastArrivalMs = 0, firstMeshMs = 0, lastMeshMs = 0;
    double lastNeededMs = 0; // the last of the 11 x 11 chunks the square's meshes read
    int frames = 0;
    double drawMs = 0; // in the engine's frame (the scene and the driver)
    double tickMs = 0; // in the layer's per-frame work (network, timers, load ticks, render passes)
    double taskMs = 0; // in the main-thread tasks (attaching nodes)

    void print() const
    {
        std::printf("first load of the 9 x 9 area: %.0f ms from the first request; %zu chunks meshed %d times "
                    "(%.2f per chunk)\n",
                    loadMs, chunks, builds, chunks ? double(builds) / double(chunks) : 0.0);
        std::printf("  %d chunks received, the last at %.0f ms (the last the square needs at %.0f ms); meshes "
                    "attached from %.0f ms to %.0f ms\n",
                    arrivals, lastArrivalMs, lastNeededMs, firstMeshMs, lastMeshMs);
        std::printf("  %d frames: %.0f ms drawing, %.0f ms in the per-frame work, %.0f ms in main-thread tasks\n",
                    frames, drawMs, tickMs, taskMs);
    }
};

// One frame's time, and its parts.
struct FrameMs {
    double total = 0, draw = 0, tick = 0, tasks = 0;
};

struct WalkFigures {
    std::size_t frames = 0;
    double median = 0, p90 = 0, p99 = 0, max = 0;
    int over = 0; // frames over 1.5 x median
    FrameMs overParts; // the mean parts of those frames
    std::vector<FrameMs> slowest; // the three slowest frames

    void print(const char* what = "walk") const
    {
        std::printf(
            "%s: %zu frames; frame ms median %.2f, p90 %.2f, p99 %.2f, max %.2f; %d frames over 1.5 x median\n",
            what, frames, median, p90, p99, max, over);
        if (over)
            std::printf("  the frames over: on average %.2f ms drawing, %.2f ms per-frame work, %.2f ms tasks\n",
                        overParts.draw, overParts.tick, overParts.tasks);
        for (const FrameMs& f : slowest)
            std::printf("  a slowest frame: %.2f ms = %.2f drawing + %.2f per-frame work + %.2f tasks\n", f.total,
                        f.draw, f.tick, f.tasks);
    }
};

inline WalkFigures distribution(const std::vector<FrameMs>& frames)
{
    WalkFigures w;
    if (frames.empty())
        return w;
    std::vector<double> ms;
    for (const FrameMs& f : frames)
        ms.push_back(f.total);
    std::sort(ms.begin(), ms.end());
    w.frames = ms.size();
    w.median = ms[ms.size() / 2];
    w.p90 = ms[ms.size() * 9 / 10];
    w.p99 = ms[ms.size() * 99 / 100];
    w.max = ms.back();
    for (const FrameMs& f : frames)
        if (f.total > 1.5 * w.median) {
            ++w.over;
            w.overParts.draw += f.draw;
            w.overParts.tick += f.tick;
            w.overParts.tasks += f.tasks;
        }
    std::vector<FrameMs> byTime = frames;
    std::sort(byTime.begin(), byTime.end(), [](const FrameMs& a, const FrameMs& b) { return a.total > b.total; });
    byTime.resize(std::min<std::size_t>(3, byTime.size()));
    w.slowest = byTime;
    if (w.over) {
        w.overParts.draw /= w.over;
        w.overParts.tick /= w.over;
        w.overParts.tasks /= w.over;
    }
    return w;
}

// The network client's transport, with a look at every chunk request that
// leaves on the wire: the map's, and the client's own, made again after an
// answer wait ran out.
class RequestTap : public I_TcpLayer {
public:
    explicit RequestTap(std::shared_ptr<I_TcpLayer> inner) : inner_(std::move(inner))
    {
        // The client sets the callbacks on this layer; the inner one reports through them.
        inner_->connectCallback = [this](bool connected) {
            if (connectCallback)
                connectCallback(connected);
        };
        inner_->disconnectCallback = [this] {
            if (disconnectCallback)
                disconnectCallback();
        };
        inner_->receiveCallback = [this](char* data, int len) {
            if (receiveCallback)
                receiveCallback(data, len);
        };
    }
    ~RequestTap() override { inner_->clearCallbacks(); }
    bool connect(const char* host, int port) override { return inner_->connect(host, port); }
    bool close() override { return inner_->close(); }
    void update() override { inner_->update(); }
    bool send(const void* data, int len) override
    {
        const bool sent = inner_->send(data, len);
        // A chunk request (message 2): its three int16 chunk coordinates after the 5-byte head.
        const auto* b = static_cast<const unsigned char*>(data);
        if (sent && onChunkRequest && len == 11 && b[0] == 2)
            onChunkRequest(std::int16_t(b[5] | b[6] << 8), std::int16_t(b[9] | b[10] << 8));
        return sent;
    }
    bool linkDown() const override { return inner_->linkDown(); }
    bool framesWaitingFrom(std::int64_t beforeMs) const override { return inner_->framesWaitingFrom(beforeMs); }
    void clearCallbacks() override
    {
        I_TcpLayer::clearCallbacks();
        inner_->clearCallbacks();
    }

    std::function<void(int cx, int cz)> onChunkRequest;
    I_TcpLayer* inner() const { return inner_.get(); }

private:
    std::shared_ptr<I_TcpLayer> inner_;
};

// The network client with a record of the chunk requests it sends on the
// wire and of what it hears of each chunk, by chunk, with their times.
class CountingClient : public NetClient {
public:
    using Cell = std::pair<int, int>;
    CountingClient()
    {
        auto tap = std::make_shared<RequestTap>(transport_);
        tap->onChunkRequest = [this](int cx, int cz) {
            ++requests;
            ++asked[{cx, cz}];
            sentAt[{cx, cz}].push_back(Clock::now());
        };
        transport_ = tap;
    }
    // A chunk record or a "no chunk" for the cell reached the client's chunk sink.
    void heardOf(int cx, int cz) { heardAt[{cx, cz}].push_back(Clock::now()); }
    // Whether anything was heard of the cell after `from`, up to `to`.
    bool heardBetween(Cell cell, Clock::time_point from, Clock::time_point to) const
    {
        auto it = heardAt.find(cell);
        return it != heardAt.end() && std::any_of(it->second.begin(), it->second.end(),
                                                  [&](Clock::time_point t) { return t > from && t <= to; });
    }
    int requests = 0;
    std::map<Cell, int> asked;
    std::map<Cell, std::vector<Clock::time_point>> sentAt, heardAt;
    // The transport that carries the link, under the tap.
    I_TcpLayer* transport() const { return static_cast<RequestTap*>(transport_.get())->inner(); }
};

class StreamedWorld {
public:
    StreamedWorld()
    {
        platform::tuneHeap(); // as the game's entry point does
        std::string built = testsupport::resourceDir();
        if (built.empty())
            built = testsupport::defaultResources();
        platform::setResourceRoot(built + "/");
        block.postTask = [this](std::function<void()> t) { main.post(std::move(t)); };
        block.runTasks = [this] {
            main.runAll();
            return false;
        };
        block.drawFrame = [this] {
            engine.drawFrame();
            main.runAll();
        };
        block.threadedRender = false;
        Plug::context()->engineBlock = &block;
    }
    ~StreamedWorld()
    {
        layer.reset();
        Plug::context()->engineBlock = nullptr;
        delete block.configCache; // the tables the modules cached, as the client driver frees them
    }

    // The window (or the null driver's stand-in) and the camera.
    bool startEngine(irr::video::E_DRIVER_TYPE driver)
    {
        gEngine::useDriver(driver);
        engine.setRunLoopPump([] {});
        const bool ok = engine.init(640, 480, L"world stream test", false);
        gEngine::useDriver(irr::video::EDT_OPENGL);
        if (!ok)
            return false;
        engine.createCamera();
        cam = engine.cameraNode();
        cam->setInputReceiverEnabled(false);
        cam->setFarValue(20000.f);
        return true;
    }

    // The peer, the connection and the map layer with its counters.
    // The world is worldChunks chunks on a side; the player is placed at x (units) over chunk row 12.
    // `peerArgs` go to the peer besides (a kept world file, say).
    bool connect(int worldChunks = 24, int placeX = 19250, const std::vector<std::string>& peerArgs = {})
    {
        std::vector<std::string> args{"--serve", "--world", std::to_string(worldChunks), "--place",
                                      std::to_string(placeX), "7300", "19250"};
        args.insert(args.end(), peerArgs.begin(), peerArgs.end());
        peer = std::make_unique<testpeer::PeerProcess>(args);
        if (!peer->ok())
            return false;
        publishNet = std::make_unique<testsupport::ScopedPublish>(svc::NetClient, &client);
        bool connected = false;
        client.onConnect = [&connected](bool ok) { connected = ok; };
        client.init();
        if (!client.start("127.0.0.1", peer->port()))
            return false;
        for (auto t0 = Clock::now(); !connected && msSince(t0) < kShortMs;)
            client.update();
        if (!connected)
            return false;
        ops = Plug::createPrivate(mod::OptCube);
        publishOps = std::make_unique<testsupport::ScopedPublish>(svc::OptCube, ops.get());

        layer = std::make_unique<MapLayer>();
        layer->visibility = 7; // a 9 x 9 kept square
        layer->onFirstLoadDone = [this] {
            loaded = true;
            loadedAt = Clock::now();
            block.threadedRender = true; // the arrival is done
        };
        layer->cameraPosition = [this](float& x, float& y, float& z) {
            const irr::core::vector3df p = cam->getAbsolutePosition();
            x = p.X;
            y = p.Y;
            z = p.Z;
            return true;
        };
        layer->init();
        render = dynamic_cast<Render*>(layer->render());
        if (!render)
            return false;
        countedReport.next = render->report;
        countedReport.seen = [this](pos_t<short> p) {
            if (counting) {
                if (meshed.empty())
                    firstMesh = Clock::now();
                lastMesh = Clock::now();
                ++meshed[{p.x, p.z}];
            }
        };
        render->report = &countedReport;
        countedSink.next = client.chunkSink;
        countedSink.seen = [this](const char* data, int len) {
            ++chunksReceived;
            // A format-7 record starts with its chunk position as three int16.
            const auto* r = reinterpret_cast<const unsigned char*>(data);
            if (len >= 7 && r[0] == 7)
                client.heardOf(std::int16_t(r[1] | r[2] << 8), std::int16_t(r[5] | r[6] << 8));
            if (counting) {
                ++arrivals;
                lastArrival = Clock::now();
                // A format-7 record starts with its chunk position as three int16.
                const auto* b = reinterpret_cast<const unsigned char*>(data);
                if (len >= 7 && b[0] == 7) {
                    const int cx = std::int16_t(b[1] | b[2] << 8), cz = std::int16_t(b[5] | b[6] << 8);
                    if (cx >= 7 && cx <= 17 && cz >= 7 && cz <= 17)
                        lastNeeded = Clock::now();
                }
            }
        };
        countedSink.heard = [this](int cx, int cz) { client.heardOf(cx, cz); };
        client.chunkSink = &countedSink;
        client.onPlayerPosSet = [this](pos_t<int> at, int) {
            cam->setPosition(irr::core::vector3df(float(at.x), float(at.y), float(at.z)));
            cam->setTarget(irr::core::vector3df(float(at.x) + 300, float(at.y) - 900, float(at.z) + 1500));
            cam->updateAbsolutePosition();
            requested = Clock::now();
            load = LoadFigures(); // the figures count from the first request
            layer->FirstLeapToPos(at, 0);
        };
        // The local player's place (132), taken as the world module takes it:
        // the camera goes there and the map layer places the map around it.
        client.getScene()->regOnLocPlayerPos([this](pos_t<int> at, int id) {
            ++placements;
            cam->setPosition(irr::core::vector3df(float(at.x), float(at.y), float(at.z)));
            cam->setTarget(irr::core::vector3df(float(at.x) + 1500, float(at.y) - 900, float(at.z) + 300));
            cam->updateAbsolutePosition();
            layer->FirstLeapToPos(at, id);
        });
        return true;
    }

    // One frame of the game: the scene, then the layer's per-frame work and one main-thread task.
    void frame()
    {
        const auto t0 = Clock::now();
        engine.drawFrame();
        const auto t1 = Clock::now();
        const irr::core::vector3df p = cam->getAbsolutePosition();
        render->publishCamera(p.X, p.Z);
        layer->eventUser(9, 0);
        const auto t2 = Clock::now();
        main.runOne();
        const auto t3 = Clock::now();
        // The peer writes an event line for every frame it sees and sends; a
        // pipe nobody reads fills up and stops the peer mid-stream.
        if (peer)
            peer->drain();
        if (counting) {
            ++load.frames;
            load.drawMs += msBetween(t0, t1);
            load.tickMs += msBetween(t1, t2);
            load.taskMs += msBetween(t2, t3);
        }
        frameMs.push_back({msBetween(t0, t3), msBetween(t0, t1), msBetween(t1, t2), msBetween(t2, t3)});
    }

    // Enters the map and draws frames until the first load has ended.
    bool firstLoad()
    {
        if (!client.sendCmd(L"EnterMap", L""))
            return false;
        for (auto t0 = Clock::now(); !loaded && msSince(t0) < kLongMs;)
            frame();
        counting = false;
        if (!loaded)
            return false;
        load.loadMs = msBetween(requested, loadedAt);
        load.chunks = meshed.size();
        for (auto& kv : meshed)
            load.builds += kv.second;
        load.arrivals = arrivals;
        load.lastArrivalMs = msBetween(requested, lastArrival);
        load.lastNeededMs = msBetween(requested, lastNeeded);
        load.firstMeshMs = msBetween(requested, firstMesh);
        load.lastMeshMs = msBetween(requested, lastMesh);
        return true;
    }

    // Nothing asked of the map and the renderer is left: no delayed rebuild
    // or echo waits, the render thread found nothing to do and nothing waits
    // for the main thread.
    bool quiet()
    {
        Vice& vice = layer->vice();
        return vice.renderTick().entries().empty() && vice.removalEchoes().empty() &&
               vice.changedChunks().empty() && render->settled() && main.empty();
    }
    // Frames until quiet over two frames in a row.
    bool settle()
    {
        for (auto t0 = Clock::now(); msSince(t0) < kLongMs;) {
            frame();
            if (quiet()) {
                frame();
                if (quiet())
                    return true;
            }
        }
        return false;
    }

    // Walks along x at the given speed (units per second) for ms of wall time,
    // a frame at a time. With `blockedAt`, the walk stops there as against a
    // wall: each frame steps forward and is pushed back, as the collision does.
    WalkFigures walk(double ms, float speed, float blockedAt = 0)
    {
        frameMs.clear();
        auto last = Clock::now();
        const auto start = last;
        while (msSince(start) < ms) {
            const double dt = msSince(last) / 1000.0;
            last = Clock::now();
            irr::core::vector3df p = cam->getPosition();
            p.X += float(speed * dt);
            if (blockedAt > 0 && p.X > blockedAt)
                p.X = blockedAt - float(frameMs.size() % 2) * 30.f;
            cam->setPosition(p);
            cam->setTarget(p + irr::core::vector3df(1500, -900, 300));
            cam->updateAbsolutePosition();
            frame();
        }
        return distribution(frameMs);
    }

    EngineBlock block;
    MainQueue main;
    gEngine engine;
    TimerFactory timers;
    testsupport::ScopedPublish publishTimers{svc::TimerFactory, &timers};
    irr::scene::ICameraSceneNode* cam = nullptr;
    std::unique_ptr<testpeer::PeerProcess> peer;
    CountingClient client;
    std::unique_ptr<testsupport::ScopedPublish> publishNet;
    decltype(Plug::createPrivate(mod::OptCube)) ops;
    std::unique_ptr<testsupport::ScopedPublish> publishOps;
    std::unique_ptr<MapLayer> layer;
    Render* render = nullptr;

    bool loaded = false;
    int placements = 0;     // the local player's places (132) taken
    int chunksReceived = 0; // every chunk record, the first load's and the walks'
    Clock::time_point requested, loadedAt;
    LoadFigures load;
    std::vector<FrameMs> frameMs;

private:
    // The feed's build report and the map's chunk sink, each counted on the way through.
    struct CountedReport : I_ChunkBuildReport {
        I_ChunkBuildReport* next = nullptr;
        std::function<void(pos_t<short>)> seen;
        bool isChunkWanted(pos_t<short> p) override { return next->isChunkWanted(p); }
        void onChunkRendered(pos_t<short> p) override
        {
            seen(p);
            next->onChunkRendered(p);
        }
    } countedReport;
    struct CountedSink : I_ChunkSink {
        I_ChunkSink* next = nullptr;
        std::function<void(const char*, int)> seen;
        void onChunkRecord(const char* data, int length) override
        {
            seen(data, length);
            next->onChunkRecord(data, length);
        }
        void onNoChunk(int cx, int cy, int cz) override
        {
            if (heard)
                heard(cx, cz);
            next->onNoChunk(cx, cy, cz);
        }
        // As the game's sink answers it: a request that went unanswered too
        // long is made again only for a chunk the map still waits for.
        bool awaitsChunk(pos_t<short> chunk) const override { return next->awaitsChunk(chunk); }
        std::function<void(int, int)> heard;
    } countedSink;

    bool counting = true;
    std::map<std::pair<int, int>, int> meshed;
    Clock::time_point firstMesh, lastMesh, lastArrival, lastNeeded;
    int arrivals = 0;
};

} // namespace streamtest
