// The map's request window, simulated: the real map, the real map updater
// (its windows for placements and loads) and the real network client's
// queue of chunk requests, over a model link to a model server that stalls,
// answers late (some answers later than the client's first wait), answers
// "no chunk" (past the world's edge, or wrongly, its chunk following later
// unasked), sends chunks nobody asked for, drops requests, or loses the link
// (unreachable for a while, then the client's reconnection and relogin, and
// the server places the player again, a while after the map entry, reading
// no chunk request until it has); the server streams words that are not
// about chunks (its heartbeat) faster than the client's pumps take words in;
// and the client's own frames are held up for a while, the server reading
// and answering on meanwhile, so that its answers wait in the link for the
// client's pumps, which take in 20 words each. Random sequences of placements,
// leaps and gotos and of the server's moods are checked after every step:
//   - every cell of the current window is loaded, marked "no chunk" or pending;
//   - every pending cell is on its way to the server, waits in the client to
//     be sent as soon as there is room, or has arrived and waits for its
//     store; from a link's loss until the player is logged in on the next,
//     what was on its way is lost, and then every pending cell is asked for
//     again once the server has placed the player on the new link: none
//     waits on a request the server read before it had;
//   - once the current window's first request has left, no request for a
//     cell outside it leaves;
//   - a request leaves only for a cell the map waits for: pending, nothing
//     for it arrived;
//   - no cell is asked for again while its request, sent within the answer
//     wait, has had no word back and the cell has stayed in the window, but
//     by a leap's or goto's forced pass or the pass after a relogin;
//   - nor while a word for it that the server sent within that wait still
//     waits in the link for the client's pump, however long ago the request
//     left (the server answered in time; the client has not read it yet);
//   - yet a request whose wait has passed, with no word back for its cell,
//     no longer counts as on its way once every word the server sent within
//     that wait was taken in, however many it sent after;
//   - no more than the bound of requests are on their way, as the client
//     counts them and as the server sees those sent within the answer wait
//     and not yet answered (the server answers a cell's requests in the
//     order it read them). The wire has no request ids: a chunk sent
//     unasked that reaches the client while it counts a request for that
//     cell (on its way or run out) is, in the client's eyes, that request's
//     answer, and the server's answer to it later takes another request's
//     place in turn; so for each cell the server counts as many fewer
//     requests as such chunks reached the client, until a word of the
//     server's for the cell reaches the client while it counts no request
//     for it, or the server holds none and has none on its way. How far past
//     the bound the server's count goes through them is measured and told
//     (the long run's "excess");
// and at the end, once the server reads and answers everything, every cell
// of the current window arrives (or is marked where the world has none).
// A fixed list of seeds runs here; CUBECLIENT_MAP_SIM_SEEDS=N runs N more
// seeds from CUBECLIENT_MAP_SIM_FIRST (default 1000) and tells what it found.
// The fixed seeds fail with any one of the map's and the network client's
// mends for these claims taken out: scripts/map-sim-reverts takes each out
// in turn and runs them (and the long run) without it.
#include "net/I_TcpLayer.h"
#include "net/NetClient.h"
#include "support/ScopedModule.h"
#include "world/Map.h"
#include "world/MapUpdate.h"
#include "world/WorldFixtures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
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
const Cell kNoCell{-1, -1};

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

std::string utf16(const std::string& ascii)
{
    std::string out;
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

// What the model server does with the requests it reads.
enum class Mood {
    Answers,   // at once, truthfully
    Late,      // a few seconds later, a third of them later than the client's first wait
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
    struct Word {
        Cell cell; // kNoCell: not about a chunk
        std::string body;
        bool unasked;
        bool laterWord = false; // the chunk of a cell the server wrongly said it had none
        std::int64_t atMs = 0;  // when the server put it on the link
    };
    bool reading = true;
    Mood mood = Mood::Answers;
    std::mt19937* rng = nullptr;
    // The link: a loss starts a new one, and the server takes a connection
    // again from reachableAtMs.
    int link = 0;
    std::int64_t reachableAtMs = 0;
    bool placeDue = false;        // the player entered the map again: the server places it at placeAtMs
    std::int64_t placeAtMs = 0;
    bool placed = true;           // the server has placed the player on this link
    std::set<Cell> deafTo;        // cells whose last request the server read before it placed the player
    std::int64_t streamUntilMs = 0; // the server streams its heartbeat until then,
    int streamPerSlice = 0;         // so many words in each slice
    std::deque<Request> unread;                // sent by the client, not read yet
    std::vector<Request> held;                 // read, answer due later or never
    std::deque<Word> toClient;                 // on their way to the client
    std::vector<Due> due;
    std::map<Cell, std::string> packed;        // compressed chunk records, by cell
    std::size_t unreadLimit = 4096;            // frames the link's buffers hold before the client must wait
    int pastWait = 0;                          // answers sent later than the client's first wait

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

    void send(Cell c, const std::string& body, bool unasked, bool laterWord = false)
    {
        toClient.push_back({c, body, unasked, laterWord, util::steadyMillis()});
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

    void read(std::int64_t now)
    {
        while (reading && !unread.empty()) {
            Request r = unread.front();
            unread.pop_front();
            if (!placed) {
                // The player is not in a map of this link yet: nothing to answer from.
                r.dropped = true;
                held.push_back(r);
                deafTo.insert(r.cell);
                continue;
            }
            deafTo.erase(r.cell);
            switch (mood) {
            case Mood::Answers:
                send(r.cell, truth(r.cell), false);
                break;
            case Mood::Late: {
                held.push_back(r);
                const bool past = (*rng)() % 3 == 0; // later than the client's first wait
                const std::int64_t at = past ? now + NetClient::kChunkAnswerWaitMs + std::int64_t((*rng)() % 25000)
                                             : now + 500 + std::int64_t((*rng)() % 8000);
                due.push_back({at, truth(r.cell), r.cell, true});
                break;
            }
            case Mood::NoChunk:
                send(r.cell, noChunk(r.cell), false);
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
            send(it->cell, it->body, !it->answers, !it->answers);
            if (it->answers)
                for (auto h = held.begin(); h != held.end(); ++h)
                    if (!h->dropped && h->cell == it->cell) {
                        if (now - h->sentMs >= NetClient::kChunkAnswerWaitMs)
                            ++pastWait;
                        held.erase(h);
                        break;
                    }
            it = due.erase(it);
        }
    }
    // Words that are not about a chunk, while the stream lasts.
    void stream(std::int64_t now)
    {
        if (now >= streamUntilMs)
            return;
        for (int n = 0; n < streamPerSlice; ++n)
            toClient.push_back({kNoCell, frameBody(191, ""), false, false, now});
    }
    // The link breaks: what it carried either way is gone, and so is what
    // the server held for it.
    void loseLink(std::int64_t now, std::int64_t downMs)
    {
        ++link;
        reachableAtMs = now + downMs;
        unread.clear();
        held.clear();
        placeDue = false;
        placed = false;
        deafTo.clear();
        // Late answers go with the link; the server's own later word on a
        // chunk it wrongly said it had not comes all the same, on the next,
        // also where it was already on its way over this one.
        due.erase(std::remove_if(due.begin(), due.end(), [](const Due& d) { return d.answers; }), due.end());
        for (const Word& w : toClient)
            if (w.laterWord)
                due.push_back({now, w.body, w.cell, false});
        toClient.clear();
    }
    // What the server answers at once, in any mood: the reconnection, the
    // relogin and the map entry after it.
    void control(const unsigned char* b, int len)
    {
        const std::int64_t now = util::steadyMillis();
        if (b[0] == 29) {
            const std::int32_t ok = 0;
            toClient.push_back({kNoCell, frameBody(29, std::string(reinterpret_cast<const char*>(&ok), 4)), false, false, now});
            return;
        }
        if (b[0] != 21)
            return;
        const std::string body(reinterpret_cast<const char*>(b), std::size_t(len));
        if (body.find(utf16("\"relogin\"")) != std::string::npos)
            toClient.push_back({kNoCell, frameBody(160, utf16("{\"cmdType\":\"isLogined\",\"context\":\"\"}") + std::string(2, '\0')), false, false, now});
        else if (body.find(utf16("\"EnterMap\"")) != std::string::npos) {
            // The map is made ready first: the player is placed a while later.
            placeDue = true;
            placeAtMs = now + 200 + std::int64_t((*rng)() % 3000);
        }
    }
};

ModelServer* g_server = nullptr;
std::function<void(Cell)> g_onRequest;                 // every chunk request the client hands the link
std::function<void(const ModelServer::Word&)> g_onWord; // every chunk word the client's link hands it

// The link between the client and the model server: what the client sends
// lands in the server's unread frames (refused while they fill the link's
// buffers), what the server sends is delivered at the client's pump. A link
// the server has lost tells the client so at its next pump.
class ModelLink : public I_TcpLayer {
public:
    bool connect(const char*, int) override
    {
        connecting_ = true;
        return true;
    }
    bool close() override
    {
        if (g_server && up())
            g_server->loseLink(util::steadyMillis(), 0);
        return true;
    }
    void update() override
    {
        if (!g_server)
            return;
        if (connecting_) {
            connecting_ = false;
            const bool taken = util::steadyMillis() >= g_server->reachableAtMs;
            if (taken) {
                link_ = g_server->link;
                connected_ = true;
            }
            if (connectCallback)
                connectCallback(taken);
            return;
        }
        if (!connected_)
            return;
        if (!up()) {
            connected_ = false;
            if (disconnectCallback)
                disconnectCallback();
            return;
        }
        for (int n = 0; n < 20 && up() && !g_server->toClient.empty(); ++n) {
            ModelServer::Word w = std::move(g_server->toClient.front());
            g_server->toClient.pop_front();
            if (w.cell != kNoCell && g_onWord)
                g_onWord(w);
            if (receiveCallback)
                receiveCallback(&w.body[0], int(w.body.size()));
        }
    }
    bool send(const void* data, int len) override
    {
        if (!g_server || len < 5 || !up())
            return false;
        if (g_server->unread.size() >= g_server->unreadLimit)
            return false;
        const auto* b = static_cast<const unsigned char*>(data);
        if (b[0] == 2 && len >= 11) {
            std::int16_t v[3];
            std::memcpy(v, b + 5, 6);
            const Cell c{v[0], v[2]};
            if (g_onRequest)
                g_onRequest(c);
            g_server->unread.push_back({c, util::steadyMillis()});
        } else {
            g_server->control(b, len);
        }
        return true;
    }
    bool linkDown() const override { return connected_ && !up(); }
    // What the server sent waits here until the client's pump takes it in;
    // the server sends in order of time.
    bool framesWaitingFrom(std::int64_t beforeMs) const override
    {
        return up() && !g_server->toClient.empty() && g_server->toClient.front().atMs < beforeMs;
    }

private:
    bool up() const { return connected_ && g_server && link_ == g_server->link; }
    bool connecting_ = false;
    bool connected_ = false;
    int link_ = -1;
};

void* newModelLink() { return static_cast<void*>(static_cast<I_TcpLayer*>(new ModelLink())); }
void freeModelLink(void* p) { delete static_cast<I_TcpLayer*>(p); }

struct Findings {
    int sequences = 0, steps = 0, placements = 0, leaps = 0, gotos = 0, stalls = 0, losses = 0, holdUps = 0,
        streams = 0, requests = 0;
    int pastWait = 0;    // answers the server sent later than the client's first wait
    int runOut = 0;      // requests that ran out unanswered, at the end of each sequence, summed
    int unaskedTaken = 0; // checks at which the server held requests answered in the client's eyes by an unasked chunk
    int excess = 0;      // the most requests past the bound the server held at once through those
    std::vector<std::string> faults;
};

class WindowSimulation : Clocked {
public:
    explicit WindowSimulation(unsigned seed) : seed_(seed), rng_(seed)
    {
        server_.rng = &rng_;
        g_server = &server_;
        g_onRequest = [this](Cell c) { onRequest(c); };
        g_onWord = [this](const ModelServer::Word& w) { onWord(w); };
        engine_.block.threadedRender = true; // light goes to the (fake) renderer
        client_ = std::make_unique<NetClient>();
        client_->setTimerFactory(&timers); // the reconnection's delay
        client_->init();
        client_->start("model", 1);
        client_->update();
        client_->chunkSink = &map_;
        // The pass after a relogin is a forced one, made at the server's placement.
        client_->regLinkEvent([this](I_NetClient::LinkEvent e) {
            if (e == I_NetClient::LinkEvent::Lost || e == I_NetClient::LinkEvent::Replaced) {
                loggedIn_ = false;
                movedBeforePlacement_ = false;
            }
            if (e == I_NetClient::LinkEvent::LoggedIn)
                relogged_ = true;
        });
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
        updater_.m_context.on_placed = [this](MapInfo* w) {
            nowAsking(*w);
            return map_.request_placed(w);
        };
    }
    ~WindowSimulation()
    {
        updater_.clear();
        map_.clearChunks();
        client_->chunkSink = nullptr;
        g_onRequest = nullptr;
        g_onWord = nullptr;
        g_server = nullptr;
    }

    // One random sequence of `steps` steps, then the server answers all.
    void run(int steps, Findings& f)
    {
        f_ = &f;
        ++f.sequences;
        place(randomPlace());
        for (int i = 0; i < steps && fault_.empty(); ++i) {
            step();
            ++f.steps;
            check("step " + std::to_string(i) + " (" + last_ + ")");
        }
        if (fault_.empty())
            settle();
        f.requests += requests_;
        f.runOut += int(client_->chunkRequestsRunOut());
        f.pastWait += server_.pastWait;
        if (!fault_.empty())
            f.faults.push_back("seed " + std::to_string(seed_) + ": " + fault_);
    }

private:
    int pick(int n) { return int(rng_() % unsigned(n)); }
    std::int64_t now() const { return util::steadyMillis(); }
    bool linkUp() const { return client_->linkState() == NetClient::LinkState::Connected && loggedIn_; }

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
        // A cell that leaves the window is no longer waited for: asked for
        // when it is back, it starts a wait of its own.
        for (auto it = lastSent_.begin(); it != lastSent_.end();)
            it = inCurrent(it->first) ? std::next(it) : lastSent_.erase(it);
    }
    bool inCurrent(Cell c) const
    {
        return c.first >= current_.x && c.first < current_.x + current_.width && c.second >= current_.z &&
               c.second < current_.z + current_.depth;
    }
    void onRequest(Cell c)
    {

        ++requests_;
        const std::int64_t t = now();
        if (fault_.empty()) {
            if (inCurrent(c))
                currentAsked_ = true;
            else if (currentAsked_)
                fault_ = "cell " + show(c) + " left behind was asked for after the current window's first request";
        }
        if (fault_.empty() && (!map_.isPending(c.first, c.second) || map_.awaitsStore(c.first, c.second)))
            fault_ = "cell " + show(c) + " was asked for while the map does not wait for it";
        auto sent = lastSent_.find(c);
        if (fault_.empty() && sent != lastSent_.end() && t - sent->second < NetClient::kChunkAnswerWaitMs &&
            heard_[c] < sent->second && lastForcedMs_ < sent->second)
            fault_ = "cell " + show(c) + " was asked for again " + std::to_string(t - sent->second) +
                     " ms after its request, with no word back and no leap or goto between";
        if (fault_.empty() && sent != lastSent_.end() && lastForcedMs_ < sent->second)
            for (const ModelServer::Word& w : server_.toClient)
                if (w.cell == c && w.atMs >= sent->second && w.atMs - sent->second < NetClient::kChunkAnswerWaitMs) {
                    fault_ = "cell " + show(c) + " was asked for again " + std::to_string(t - sent->second) +
                             " ms after its request, while the word the server sent for it " +
                             std::to_string(w.atMs - sent->second) + " ms after the request waited unread in the link";
                    break;
                }
        lastSent_[c] = t;
    }
    void onWord(const ModelServer::Word& w)
    {
        heard_[w.cell] = now();
        // Heard before the client reads it: an unasked chunk for a cell it
        // counts a request for (on its way or run out) is that request's
        // answer in its eyes.
        const pos_t<short> p{short(w.cell.first), 0, short(w.cell.second)};
        const bool counted = client_->chunkRequestOnItsWay(p) || client_->chunkRequestsRunOut(p) > 0;
        if (w.unasked && counted)
            ++unaskedTaken_[w.cell];
        // An answer of the server's that lands on no request the client
        // counts ends the crossing: the server holds one request fewer past
        // the client's count.
        auto taken = unaskedTaken_.find(w.cell);
        if (!w.unasked && !counted && taken != unaskedTaken_.end() && --taken->second == 0)
            unaskedTaken_.erase(taken);
    }
    static std::string show(Cell c) { return "(" + std::to_string(c.first) + "," + std::to_string(c.second) + ")"; }

    // The placement of message 132: the camera there, the map layer's first leap.
    void place(std::pair<int, int> at)
    {
        ++f_->placements;
        camX_ = float(at.first);
        camZ_ = float(at.second);
        updater_.init(kRange, {at.first, 7000, at.second});
        last_ = "placed at " + std::to_string(at.first) + "," + std::to_string(at.second);
    }
    // The server puts the player there: on a link logged in again, the
    // first such place is the map's forced pass.
    void serverPlaces(std::pair<int, int> at)
    {
        server_.placeDue = false;
        server_.placed = true;
        placedAtMs_ = now();
        if (relogged_) {
            relogged_ = false;
            loggedIn_ = true;
            lastForcedMs_ = now();
        }
        place(at);
    }
    // A leap (the old map cleared first) or a goto: the map layer loads the
    // 5 x 5 square around the target, and the updater moves the window with
    // every tick until the load ends.
    void leap(std::pair<int, int> at, bool clear)
    {
        if (!loggedIn_)
            movedBeforePlacement_ = true;
        ++(clear ? f_->leaps : f_->gotos);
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
        lastForcedMs_ = now();
        map_.request_force(&w);
        last_ = std::string(clear ? "leapt" : "went") + " to " + std::to_string(at.first) + "," + std::to_string(at.second);
    }
    // The link breaks; the server takes a connection again after downMs.
    void loseLink(std::int64_t downMs)
    {
        ++f_->losses;
        server_.loseLink(now(), downMs);
        lastSent_.clear(); // what the new link carries is its own
        unaskedTaken_.clear();
        last_ = "link lost for " + std::to_string(downMs) + " ms";
    }

    // Time passes in frames: the server reads and answers as it is minded,
    // the client pumps its link, the timers store what arrived (and run the
    // reconnection), the updater ticks, and every 2 s the render pass runs.
    // The server places the player again once it has entered the map anew.
    void pass(int ms)
    {
        for (int t = 0; t < ms; t += kSliceMs) {
            clock.advanceMs(kSliceMs);
            server_.read(now());
            server_.release(now(), false);
            server_.stream(now());
            client_->update();
            if (server_.placeDue && now() >= server_.placeAtMs) {
                const std::string was = last_;
                serverPlaces({int(camX_), int(camZ_)});
                last_ = was + ", placed again";
            }
            timers.update();
            updater_.frameTick();
            renderMs_ += kSliceMs;
            if (renderMs_ >= 2000) {
                renderMs_ = 0;
                updater_.renderPass();
            }
        }
    }

    void step()
    {
        const bool up = client_->linkState() == NetClient::LinkState::Connected;
        switch (pick(14)) {
        case 0:
        case 1:
        case 2:
            // The server places the player only over a link; without one the player's goto moves it.
            if (up)
                serverPlaces(randomPlace());
            else
                leap(randomPlace(), false);
            pass(pick(3) * 500);
            break;
        case 3:
            leap(randomPlace(), up);
            pass(pick(3) * 500);
            break;
        case 4:
            leap(randomPlace(), false);
            pass(pick(3) * 500);
            break;
        case 5:
            server_.reading = !server_.reading;
            f_->stalls += server_.reading ? 0 : 1;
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
                    server_.send(c, server_.chunkRecord(c), true);
            }
            last_ = "unasked chunks";
            pass(kSliceMs);
            break;
        }
        case 8: {
            // The client's frames are held up; the server reads and answers on.
            const int ms = 1000 + pick(24) * 1000;
            for (int t = 0; t < ms; t += kSliceMs) {
                clock.advanceMs(kSliceMs);
                server_.read(now());
                server_.release(now(), false);
                server_.stream(now());
            }
            ++f_->holdUps;
            last_ = "the client held up for " + std::to_string(ms) + " ms";
            pass(kSliceMs);
            break;
        }
        case 10:
        case 11: {
            // The server streams its heartbeat faster than the client's pumps
            // take words in, often dropping what it reads meanwhile.
            const int seconds = 10 + pick(51);
            server_.streamUntilMs = now() + seconds * 1000;
            server_.streamPerSlice = 21 + pick(10);
            if (pick(2) == 0)
                server_.mood = Mood::Drops;
            ++f_->streams;
            last_ = "the server streams " + std::to_string(server_.streamPerSlice * 10) + " words a second for " +
                    std::to_string(seconds) + " s" + (server_.mood == Mood::Drops ? ", dropping requests" : "");
            pass(kSliceMs);
            break;
        }
        case 9:
            if (up) {
                loseLink(pick(3) * 10000);
                pass(kSliceMs);
                break;
            }
            [[fallthrough]];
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
                if (loggedIn_ && map_.isPending(x, z) && !client_->chunkRequestOnItsWay({short(x), 0, short(z)}) &&
                    !waiting({x, z}) && !map_.awaitsStore(x, z)) {
                    fault_ = "pending cell " + show({x, z}) + " neither on its way, waiting to be sent nor arrived, at " + when;
                    return;
                }
            }
        // Once the server has placed the player, no cell of the window waits
        // on a request it read before: but for a leap or goto of the player's
        // own between the link's loss and the placement, whose requests
        // may hold every place on their way until they run out.
        if (loggedIn_ && server_.placed && now() - placedAtMs_ >= kSliceMs && !movedBeforePlacement_)
            for (const Cell& c : server_.deafTo)
                if (inCurrent(c) && map_.isPending(c.first, c.second) && !map_.awaitsStore(c.first, c.second) &&
                    !waiting(c) &&
                    std::none_of(server_.unread.begin(), server_.unread.end(),
                                 [&](const ModelServer::Request& r) { return r.cell == c; })) {
                    fault_ = "cell " + show(c) + " waits on a request the server read before it placed the player, " +
                             std::to_string(now() - placedAtMs_) + " ms after the placement, at " + when;
                    return;
                }
        // A request whose wait has passed with no word back for its cell no
        // longer counts once every word sent within the wait was taken in.
        const std::int64_t wait = client_->chunkAnswerWaitMs();
        for (const auto& sent : lastSent_) {
            const Cell c = sent.first;
            auto heard = heard_.find(c);
            if (now() - sent.second < wait || (heard != heard_.end() && heard->second >= sent.second) ||
                (!server_.toClient.empty() && server_.toClient.front().atMs < sent.second + wait) ||
                !client_->chunkRequestOnItsWay({short(c.first), 0, short(c.second)}))
                continue;
            fault_ = "the request for cell " + show(c) + " still counts " + std::to_string(now() - sent.second) +
                     " ms after it left, its wait " + std::to_string(wait) + " ms, with no word back and every word "
                     "the server sent within the wait taken in (" + std::to_string(server_.toClient.size()) +
                     " later words unread), at " + when;
            return;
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
        // The server's count: requests it holds, sent within the answer wait.
        // As many of a cell's as unasked chunks the client took for an answer
        // are counted apart, until the server holds none for the cell and has
        // no word for it on its way.
        const std::vector<ModelServer::Request> held = server_.outstanding();
        for (auto it = unaskedTaken_.begin(); it != unaskedTaken_.end();) {
            const Cell c = it->first;
            const bool holds = std::any_of(held.begin(), held.end(), [&](const ModelServer::Request& r) { return r.cell == c; }) ||
                               std::any_of(server_.toClient.begin(), server_.toClient.end(),
                                           [&](const ModelServer::Word& w) { return w.cell == c; });
            it = holds ? std::next(it) : unaskedTaken_.erase(it);
        }
        std::size_t recent = 0, unaskedTaken = 0;
        std::map<Cell, int> taken;
        for (const auto& r : held) {
            if (now() - r.sentMs >= NetClient::kChunkAnswerWaitMs)
                continue;
            auto u = unaskedTaken_.find(r.cell);
            if (u != unaskedTaken_.end() && taken[r.cell] < u->second) {
                ++taken[r.cell];
                ++unaskedTaken;
            } else {
                ++recent;
            }
        }
        if (recent > NetClient::kChunkRequestsInFlight) {
            fault_ = std::to_string(recent) + " requests sent within the answer wait are unanswered at the server, at " + when;
            if (std::getenv("CUBECLIENT_MAP_SIM_TRACE"))
                for (const auto& r : server_.outstanding())
                    if (now() - r.sentMs < NetClient::kChunkAnswerWaitMs)
                        fault_ += "\n    " + show(r.cell) + " sent " + std::to_string(now() - r.sentMs) + " ms ago" +
                                  (client_->chunkRequestOnItsWay({short(r.cell.first), 0, short(r.cell.second)}) ? ", counted" : ", NOT counted") +
                                  ", last word " + std::to_string(heard_.count(r.cell) ? now() - heard_[r.cell] : -1) + " ms ago";
            return;
        }
        if (unaskedTaken > 0) {
            ++f_->unaskedTaken;
            const int over = int(recent + unaskedTaken) - int(NetClient::kChunkRequestsInFlight);
            f_->excess = std::max(f_->excess, over);
        }
    }
    bool waiting(Cell c) { return client_->chunkRequestWaiting({short(c.first), 0, short(c.second)}); }

    // The server reads and answers everything, as it should, from now on,
    // and takes the client's connection.
    void settle()
    {
        server_.reading = true;
        server_.mood = Mood::Answers;
        server_.reachableAtMs = 0;
        server_.streamUntilMs = 0;
        server_.release(now(), true);
        last_ = "the server answers";
        // Up to a few of the client's answer waits: a request the server
        // dropped is made again once its wait has run out.
        for (int ms = 0; ms < 4 * NetClient::kChunkAnswerWaitMaxMs; ms += 500) {
            pass(500);
            check("settling, " + std::to_string(ms) + " ms after the server answers again");
            if (!fault_.empty())
                return;
            if (linkUp() && map_.pendingCount() == 0 && !map_.storesWaiting() && server_.outstanding().empty() &&
                server_.toClient.empty())
                break;
        }
        const MapInfo& w = current_;
        for (int x = std::max(0, w.x); x < std::min(w.x + w.width, Map::GridSide); ++x)
            for (int z = std::max(0, w.z); z < std::min(w.z + w.depth, Map::GridSide); ++z) {
                const bool ok = ModelServer::ground({x, z}) ? map_.getChunk(x, 0, z) != nullptr : map_.hasNoChunk(x, z);
                if (!ok) {
                    const pos_t<short> p{short(x), 0, short(z)};
                    fault_ = "cell " + show({x, z}) + " of the current window never arrived once the server answered (" +
                             (map_.hasNoChunk(x, z) ? "marked no chunk" : map_.isPending(x, z) ? "pending" : "not pending") +
                             (client_->chunkRequestOnItsWay(p) ? ", on its way" : "") + (waiting({x, z}) ? ", waiting" : "") +
                             (linkUp() ? "" : ", the link down") + ")";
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
    Findings* f_ = nullptr;
    float camX_ = 0, camZ_ = 0;
    MapInfo current_;
    bool currentAsked_ = false;
    std::map<Cell, std::int64_t> lastSent_;     // the last request for each cell on this link
    std::map<Cell, std::int64_t> heard_;        // the last word for each cell the client received
    std::map<Cell, int> unaskedTaken_;          // unasked chunks the client took for an answer, by cell, on this link
    std::int64_t lastForcedMs_ = -1;            // the last leap's or goto's forced pass, or relogin's
    bool loggedIn_ = true;                      // logged in and placed (the first link needs no login here)
    bool relogged_ = false;                     // logged in again, not placed yet
    bool movedBeforePlacement_ = false;         // a leap or goto came between the loss and the placement
    int requests_ = 0;
    int renderMs_ = 0;
    std::int64_t placedAtMs_ = 0;               // the server's last placement
    std::string fault_, last_;
};

std::string summary(const Findings& f)
{
    std::ostringstream s;
    s << f.sequences << " sequences, " << f.steps << " steps (" << f.placements << " placements, " << f.leaps
      << " leaps, " << f.gotos << " gotos, " << f.stalls << " stalls, " << f.losses << " link losses, " << f.holdUps
      << " client hold-ups, " << f.streams << " streams), "
      << f.requests << " chunk requests, " << f.pastWait << " answers later than the first wait, " << f.runOut
      << " requests left run out; unasked chunks taken as answers at " << f.unaskedTaken
      << " checks, the server's excess over the bound through them at most " << f.excess << "; "
      << f.faults.size() << " faults";
    for (const std::string& x : f.faults)
        s << "\n  " << x;
    return s.str();
}

} // namespace

TEST(MapWindowSimulation, TheCurrentPlacesCellsAreAlwaysAskedForAndArriveOnceTheServerAnswers)
{
    // Seeds and lengths chosen so that each of the mends fails at least two.
    const struct {
        unsigned seed;
        int steps;
    } runs[] = {{1, 40}, {2, 40}, {3, 40}, {5, 40}, {8, 40}, {10, 40}, {17, 40}, {18, 40}, {19, 60}, {143, 40}, {239, 40}};
    Findings f;
    for (const auto& r : runs)
        WindowSimulation(r.seed).run(r.steps, f);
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
