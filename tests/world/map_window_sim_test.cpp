// The map's request window, simulated: the real map, the real map updater
// (its windows for placements and loads) and the real network client's
// queue of chunk requests, over a model link to a model server that stalls,
// answers late, answers "no chunk" (past the world's edge, or wrongly, its
// chunk following later unasked), sends chunks nobody asked for, or drops
// requests. Random sequences of placements, leaps and gotos and of the
// server's moods are checked after every step:
//   - every cell of the current window is loaded, marked "no chunk" or pending;
//   - every pending cell is on its way to the server or waits in the client
//     to be sent as soon as there is room (so it is asked for within a round);
//   - once the current window's first request has left, no request for a
//     cell outside it leaves;
//   - no more than the bound of requests are on their way, as the client
//     counts them and as the server sees those sent within the answer wait;
// and at the end, once the server reads and answers everything, every cell
// of the current window arrives (or is marked where the world has none).
// A fixed list of seeds runs here; CUBECLIENT_MAP_SIM_SEEDS=N runs N more
// seeds from CUBECLIENT_MAP_SIM_FIRST (default 1000) and tells what it found.
#include "net/I_TcpLayer.h"
#include "net/NetClient.h"
#include "support/ScopedModule.h"
#include "world/Map.h"
#include "world/MapUpdate.h"
#include "world/WorldFixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace worldtest;

namespace {

constexpr int kWorld = 40;  // chunks 0..39 on both axes hold ground; past them the server has none
constexpr int kRange = 4;   // the view range the map layer gives the updater
constexpr int kSliceMs = 100;

using Cell = std::pair<int, int>;

std::string frameBody(int id, const std::string& payload)
{
    std::string b(5, '\0');
    b[0] = char(id);
    const std::uint32_t n = std::uint32_t(payload.size());
    for (int i = 0; i < 4; ++i)
        b[1 + i] = char((n >> (8 * i)) & 0xFF);
    return b + payload;
}

std::string le16s(int x, int y, int z)
{
    std::string p(6, '\0');
    const std::int16_t v[3] = {std::int16_t(x), std::int16_t(y), std::int16_t(z)};
    std::memcpy(&p[0], v, 6);
    return p;
}

// What the model server does with the requests it reads.
enum class Mood {
    Answers,   // at once, truthfully
    Late,      // a few seconds later
    NoChunk,   // "no chunk" now (wrongly where there is ground), the chunk itself later, unasked
    Drops,     // never answers
};

struct ModelServer {
    struct Request {
        Cell cell;
        std::int64_t sentMs;
        bool dropped = false;
    };
    struct Due {
        std::int64_t atMs;
        std::string body;
        Cell cell;
        bool answers; // answers a request (a late answer) rather than coming unasked
    };
    bool reading = true;
    Mood mood = Mood::Answers;
    std::mt19937* rng = nullptr;
    std::deque<Request> unread;                // sent by the client, not read yet
    std::vector<Request> held;                 // read, answer due later or never
    std::deque<std::string> toClient;          // bodies on their way to the client
    std::map<Cell, std::int64_t> lastToClient; // when the server last sent anything for a cell
    std::vector<Due> due;
    std::map<Cell, std::string> packed;        // compressed chunk records, by cell
    std::size_t unreadLimit = 4096;            // frames the link's buffers hold before the client must wait

    static bool ground(Cell c) { return c.first >= 0 && c.second >= 0 && c.first < kWorld && c.second < kWorld; }

    const std::string& chunkRecord(Cell c)
    {
        auto it = packed.find(c);
        if (it != packed.end())
            return it->second;
        const std::vector<char> raw = record(short(c.first), short(c.second), 1);
        uLongf size = compressBound(uLong(raw.size()));
        std::string out(size, '\0');
        compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(raw.data()),
                  uLong(raw.size()), 1);
        out.resize(size);
        return packed.emplace(c, frameBody(129, out)).first->second;
    }
    std::string noChunk(Cell c) { return frameBody(130, le16s(c.first, 0, c.second)); }
    std::string truth(Cell c) { return ground(c) ? chunkRecord(c) : noChunk(c); }

    void send(Cell c, const std::string& body, std::int64_t now)
    {
        toClient.push_back(body);
        lastToClient[c] = now;
    }
    // The requests on their way that the server has not answered and will.
    std::vector<Request> outstanding() const
    {
        std::vector<Request> out(unread.begin(), unread.end());
        for (const Request& r : held)
            if (!r.dropped)
                out.push_back(r);
        return out;
    }
    // Whether anything for the cell was sent since the request: the client
    // counts any word on a chunk as the answer to its request.
    bool spokenOf(const Request& r) const
    {
        auto it = lastToClient.find(r.cell);
        return it != lastToClient.end() && it->second >= r.sentMs;
    }

    void read(std::int64_t now)
    {
        while (reading && !unread.empty()) {
            Request r = unread.front();
            unread.pop_front();
            switch (mood) {
            case Mood::Answers:
                send(r.cell, truth(r.cell), now);
                break;
            case Mood::Late:
                held.push_back(r);
                due.push_back({now + 500 + std::int64_t((*rng)() % 8000), truth(r.cell), r.cell, true});
                break;
            case Mood::NoChunk:
                send(r.cell, noChunk(r.cell), now);
                if (ground(r.cell))
                    due.push_back({now + 1000 + std::int64_t((*rng)() % 6000), chunkRecord(r.cell), r.cell, false});
                break;
            case Mood::Drops:
                r.dropped = true;
                held.push_back(r);
                break;
            }
        }
    }
    void release(std::int64_t now, bool all)
    {
        for (auto it = due.begin(); it != due.end();) {
            if (!all && it->atMs > now) {
                ++it;
                continue;
            }
            send(it->cell, it->body, now);
            if (it->answers)
                for (auto h = held.begin(); h != held.end(); ++h)
                    if (!h->dropped && h->cell == it->cell) {
                        held.erase(h);
                        break;
                    }
            it = due.erase(it);
        }
    }
};

ModelServer* g_server = nullptr;
std::function<void(Cell, std::int64_t)> g_onRequest; // every chunk request the client hands the link

// The link between the client and the model server: what the client sends
// lands in the server's unread frames (refused while they fill the link's
// buffers), what the server sends is delivered at the client's pump.
class ModelLink : public I_TcpLayer {
public:
    bool connect(const char*, int) override
    {
        connecting_ = true;
        return true;
    }
    bool close() override { return true; }
    void update() override
    {
        if (connecting_) {
            connecting_ = false;
            if (connectCallback)
                connectCallback(true);
        }
        for (int n = 0; n < 20 && g_server && !g_server->toClient.empty(); ++n) {
            std::string body = std::move(g_server->toClient.front());
            g_server->toClient.pop_front();
            if (receiveCallback)
                receiveCallback(&body[0], int(body.size()));
        }
    }
    bool send(const void* data, int len) override
    {
        if (!g_server || len < 5)
            return false;
        if (g_server->unread.size() >= g_server->unreadLimit)
            return false;
        const auto* b = static_cast<const unsigned char*>(data);
        if (b[0] == 2 && len >= 11) {
            std::int16_t v[3];
            std::memcpy(v, b + 5, 6);
            const Cell c{v[0], v[2]};
            if (g_onRequest)
                g_onRequest(c, util::steadyMillis());
            g_server->unread.push_back({c, util::steadyMillis()});
        }
        return true;
    }
    bool linkDown() const override { return false; }

private:
    bool connecting_ = false;
};

void* newModelLink() { return static_cast<void*>(static_cast<I_TcpLayer*>(new ModelLink())); }
void freeModelLink(void* p) { delete static_cast<I_TcpLayer*>(p); }

struct Findings {
    int sequences = 0, steps = 0, placements = 0, leaps = 0, gotos = 0, stalls = 0, requests = 0;
    std::vector<std::string> faults;
};

class WindowSimulation : Clocked {
public:
    explicit WindowSimulation(unsigned seed) : seed_(seed), rng_(seed)
    {
        server_.rng = &rng_;
        g_server = &server_;
        g_onRequest = [this](Cell c, std::int64_t) { onRequest(c); };
        engine_.block.threadedRender = true; // light goes to the (fake) renderer
        client_ = std::make_unique<NetClient>();
        client_->init();
        client_->start("model", 1);
        client_->update();
        client_->chunkSink = &map_;
        map_.setNetClient(client_.get());
        map_.setCameraSource([this](float& x, float& y, float& z) {
            x = camX_;
            y = 7000;
            z = camZ_;
            return true;
        });
        updater_.map = &map_;
        updater_.cameraPosition = [this](float& x, float& y, float& z) {
            x = camX_;
            y = 7000;
            z = camZ_;
            return true;
        };
        updater_.residentMemoryMB = [] { return std::optional<double>(1.0); };
        updater_.m_context.on_new_request = [this](MapInfo* w) {
            nowAsking(*w);
            return map_.request_move(w);
        };
    }
    ~WindowSimulation()
    {
        updater_.clear();
        map_.clearChunks();
        client_->chunkSink = nullptr;
        g_onRequest = nullptr;
        g_server = nullptr;
    }

    // One random sequence of `steps` steps, then the server answers all.
    void run(int steps, Findings& f)
    {
        ++f.sequences;
        place(randomPlace(), f);
        for (int i = 0; i < steps && fault_.empty(); ++i) {
            step(f);
            ++f.steps;
            check("step " + std::to_string(i) + " (" + last_ + ")");
        }
        if (fault_.empty())
            settle();
        f.requests += requests_;
        if (!fault_.empty())
            f.faults.push_back("seed " + std::to_string(seed_) + ": " + fault_);
    }

private:
    int pick(int n) { return int(rng_() % unsigned(n)); }
    std::int64_t now() const { return util::steadyMillis(); }

    std::pair<int, int> randomPlace()
    {
        // Mostly places two chunks on from the last (the burst of the
        // report), sometimes anywhere, past the world's edges too.
        if (pick(3) != 0) {
            const int dx = (pick(5) - 2) * 1600, dz = (pick(5) - 2) * 1600;
            return {std::clamp(int(camX_) + dx, 850, (kWorld + 3) * 1600), std::clamp(int(camZ_) + dz, 850, (kWorld + 3) * 1600)};
        }
        return {850 + pick(kWorld + 4) * 1600 + pick(1500), 850 + pick(kWorld + 4) * 1600 + pick(1500)};
    }

    void nowAsking(const MapInfo& w)
    {
        if (w.x != current_.x || w.z != current_.z || w.width != current_.width || w.depth != current_.depth)
            currentAsked_ = false;
        current_ = w;
    }
    bool inCurrent(Cell c) const
    {
        return c.first >= current_.x && c.first < current_.x + current_.width && c.second >= current_.z &&
               c.second < current_.z + current_.depth;
    }
    void onRequest(Cell c)
    {
        ++requests_;
        if (inCurrent(c))
            currentAsked_ = true;
        else if (currentAsked_ && fault_.empty())
            fault_ = "cell " + show(c) + " left behind was asked for after the current window's first request";
    }
    static std::string show(Cell c) { return "(" + std::to_string(c.first) + "," + std::to_string(c.second) + ")"; }

    // The placement of message 132: the camera there, the map layer's first leap.
    void place(std::pair<int, int> at, Findings& f)
    {
        ++f.placements;
        camX_ = float(at.first);
        camZ_ = float(at.second);
        updater_.init(kRange, {at.first, 7000, at.second});
        last_ = "placed at " + std::to_string(at.first) + "," + std::to_string(at.second);
    }
    // A leap (the old map cleared first) or a goto: the map layer loads the
    // 5 x 5 square around the target, and the updater moves the window with
    // every tick until the load ends.
    void leap(std::pair<int, int> at, bool clear, Findings& f)
    {
        ++(clear ? f.leaps : f.gotos);
        if (clear) {
            updater_.clear();
            map_.clearChunks();
        }
        camX_ = float(at.first);
        camZ_ = float(at.second);
        updater_.initialLoad = true;
        updater_.cameraPlaced(at.first, at.second);
        MapInfo w{at.first / 1600 - 2, at.second / 1600 - 2, 5, 5};
        nowAsking(w);
        map_.request_force(&w);
        last_ = std::string(clear ? "leapt" : "went") + " to " + std::to_string(at.first) + "," + std::to_string(at.second);
    }

    // Time passes in frames: the server reads and answers as it is minded,
    // the client pumps its link, the timers store what arrived, the updater
    // ticks, and every 2 s the render pass runs.
    void pass(int ms)
    {
        for (int t = 0; t < ms; t += kSliceMs) {
            clock.advanceMs(kSliceMs);
            server_.read(now());
            server_.release(now(), false);
            client_->update();
            timers.update();
            updater_.frameTick();
            renderMs_ += kSliceMs;
            if (renderMs_ >= 2000) {
                renderMs_ = 0;
                updater_.renderPass();
            }
        }
    }

    void step(Findings& f)
    {
        switch (pick(10)) {
        case 0:
        case 1:
        case 2:
            place(randomPlace(), f);
            pass(pick(3) * 500);
            break;
        case 3:
            leap(randomPlace(), true, f);
            pass(pick(3) * 500);
            break;
        case 4:
            leap(randomPlace(), false, f);
            pass(pick(3) * 500);
            break;
        case 5:
            server_.reading = !server_.reading;
            f.stalls += server_.reading ? 0 : 1;
            last_ = server_.reading ? "reads again" : "stops reading";
            pass(kSliceMs);
            break;
        case 6:
            server_.mood = Mood(pick(4));
            last_ = "mood " + std::to_string(int(server_.mood));
            pass(kSliceMs);
            break;
        case 7: {
            // Chunks nobody asked for, near the camera or anywhere.
            for (int n = pick(6); n > 0; --n) {
                const Cell c{int(camX_) / 1600 + pick(11) - 5, int(camZ_) / 1600 + pick(11) - 5};
                if (ModelServer::ground(c))
                    server_.send(c, server_.chunkRecord(c), now());
            }
            last_ = "unasked chunks";
            pass(kSliceMs);
            break;
        }
        default:
            last_ = "time passes";
            pass(500 + pick(12000));
            break;
        }
    }

    void check(const std::string& when)
    {
        if (!fault_.empty()) {
            fault_ += " at " + when;
            return;
        }
        const MapInfo& w = current_;
        for (int x = std::max(0, w.x); x < std::min(w.x + w.width, Map::GridSide); ++x)
            for (int z = std::max(0, w.z); z < std::min(w.z + w.depth, Map::GridSide); ++z) {
                const bool there = map_.getChunk(x, 0, z) || map_.hasNoChunk(x, z);
                if (!there && !map_.isPending(x, z)) {
                    fault_ = "cell " + show({x, z}) + " of the current window neither loaded nor pending, at " + when;
                    return;
                }
                if (map_.isPending(x, z) && !client_->chunkRequestOnItsWay({short(x), 0, short(z)}) &&
                    !waiting({x, z}) && !map_.awaitsStore(x, z)) {
                    fault_ = "pending cell " + show({x, z}) + " neither on its way, waiting to be sent nor arrived, at " + when;
                    return;
                }
            }
        MapInfo area;
        map_.getRequestArea(&area);
        if (area.x != w.x || area.z != w.z || area.width != w.width || area.depth != w.depth) {
            fault_ = "the map's window is not the one last asked for, at " + when;
            return;
        }
        if (client_->chunkRequestsInFlight() > NetClient::kChunkRequestsInFlight) {
            fault_ = std::to_string(client_->chunkRequestsInFlight()) + " requests in flight, at " + when;
            return;
        }
        std::size_t recent = 0;
        for (const auto& r : server_.outstanding())
            if (now() - r.sentMs < NetClient::kChunkAnswerWaitMs && !server_.spokenOf(r))
                ++recent;
        if (recent > NetClient::kChunkRequestsInFlight)
            fault_ = std::to_string(recent) + " requests sent within the answer wait are unanswered at the server, at " + when;
    }
    bool waiting(Cell c) { return client_->chunkRequestWaiting({short(c.first), 0, short(c.second)}); }

    // The server reads and answers everything, as it should, from now on.
    void settle()
    {
        server_.reading = true;
        server_.mood = Mood::Answers;
        server_.release(now(), true);
        last_ = "the server answers";
        // Up to a few of the client's answer waits: a request the server
        // dropped is made again once its wait has run out.
        for (int ms = 0; ms < 4 * NetClient::kChunkAnswerWaitMaxMs; ms += 500) {
            pass(500);
            check("settling, " + std::to_string(ms) + " ms after the server answers again");
            if (!fault_.empty())
                return;
            if (map_.pendingCount() == 0 && server_.outstanding().empty() && server_.toClient.empty())
                break;
        }
        const MapInfo& w = current_;
        for (int x = std::max(0, w.x); x < std::min(w.x + w.width, Map::GridSide); ++x)
            for (int z = std::max(0, w.z); z < std::min(w.z + w.depth, Map::GridSide); ++z) {
                const bool ok = ModelServer::ground({x, z}) ? map_.getChunk(x, 0, z) != nullptr : map_.hasNoChunk(x, z);
                if (!ok) {
                    fault_ = "cell " + show({x, z}) + " of the current window never arrived once the server answered";
                    return;
                }
            }
    }

    unsigned seed_;
    std::mt19937 rng_;
    Engine engine_;
    FakeRender render_;
    ScopedPublish publishRender_{svc::Render, &render_};
    testsupport::ScopedModule link_{"TcpLayer", newModelLink, freeModelLink};
    ModelServer server_;
    std::unique_ptr<NetClient> client_;
    Map map_;
    MapUpdate updater_;
    float camX_ = 0, camZ_ = 0;
    MapInfo current_;
    bool currentAsked_ = false;
    int requests_ = 0;
    int renderMs_ = 0;
    std::string fault_, last_;
};

std::string summary(const Findings& f)
{
    std::ostringstream s;
    s << f.sequences << " sequences, " << f.steps << " steps (" << f.placements << " placements, " << f.leaps
      << " leaps, " << f.gotos << " gotos, " << f.stalls << " stalls), " << f.requests << " chunk requests, "
      << f.faults.size() << " faults";
    for (const std::string& x : f.faults)
        s << "\n  " << x;
    return s.str();
}

} // namespace

TEST(MapWindowSimulation, TheCurrentPlacesCellsAreAlwaysAskedForAndArriveOnceTheServerAnswers)
{
    Findings f;
    for (unsigned seed : {1u, 2u, 3u, 5u})
        WindowSimulation(seed).run(40, f);
    EXPECT_TRUE(f.faults.empty()) << summary(f);
}

// The long run, for a release: CUBECLIENT_MAP_SIM_SEEDS=N (and
// CUBECLIENT_MAP_SIM_STEPS, default 200) runs N seeds from
// CUBECLIENT_MAP_SIM_FIRST and records what it found.
TEST(MapWindowSimulation, LongRun)
{
    const char* n = std::getenv("CUBECLIENT_MAP_SIM_SEEDS");
    if (!n)
        GTEST_SKIP() << "set CUBECLIENT_MAP_SIM_SEEDS to run it";
    const char* first = std::getenv("CUBECLIENT_MAP_SIM_FIRST");
    const char* steps = std::getenv("CUBECLIENT_MAP_SIM_STEPS");
    const unsigned from = first ? unsigned(std::strtoul(first, nullptr, 10)) : 1000u;
    const int length = steps ? std::atoi(steps) : 200;
    Findings f;
    for (unsigned s = from; s < from + unsigned(std::strtoul(n, nullptr, 10)); ++s)
        WindowSimulation(s).run(length, f);
    RecordProperty("findings", summary(f));
    std::printf("%s\n", summary(f).c_str());
    EXPECT_TRUE(f.faults.empty()) << summary(f);
}
