// The server puts the player somewhere again and again, end to end against the
// protocol test peer: the world with the program's own camera controller,
// local player, key commands, position updates and map layer, whose renderer
// meshes the chunks on the null driver (the collision body stands on those
// meshes), in frames drawn as the game loop draws them. Revivals (message
// 133) to places whose area never loads come 50 a second and end at the last
// place; places (message 132) onto ground that arrives late leave the player
// waiting there, never falling below the ground; a burst of places while the
// server reads nothing asks for nothing of the places left behind and keeps
// the link, and the server reads no request of a place left after the last
// place's; a place whose ground never comes shows the load, and 30 s without
// its ground (while the server sends its heartbeat, other players' moves and
// far cube changes) are told with 重试, which brings the player in, and 退出,
// Esc opening the exit dialog over the notice; a "no chunk" for the place's
// own chunk followed by that chunk lands the player on it, and one not followed by it is
// told as a place without ground, not as a silent server; placed 10 or 30 times, two chunks
// apart, while the server reads nothing, the player stands at the last place soon after it
// reads again, and no notice shows. Placed far and back, the player
// stands on the ground that was let go and came again; leaps land on their
// ground, at the world's last chunks too, and a place that comes while a
// leap waits for its ground lands the player on the placed ground's top.
// Placed far while the server drops the place's first requests and streams
// its heartbeat, every chunk is asked for again while the stream goes on.
#include "app/start/StartUI.h"
#include "net/NetClient.h"
#include "ui/UI.h"
#include "ui/hud/GameExitContinue.h"
#include "widgets/UIButton.h"
#include "platform/App.h"
#include "engine/gui/I_Text.h"
#include "game/PeerWorld.h"
#include "game/WorldFixture.h"
#include "engine/input/KeyState.h"
#include "net/PeerProcess.h"
#include "player/CameraEx.h"
#include "player/LocPlayer.h"
#include "world/I_Map.h"
#include "core/util/high_resolution_timer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using namespace worldgame;

namespace {

using Clock = std::chrono::steady_clock;

// The peer's ground lies between 60 and 67 cubes high: no eye over it is
// ever lower than the top of layer 60.
constexpr int kLowestGround = 6100;
constexpr int kPlayer = 1; // the peer's player

class PlacedAgainAndAgain : public ::testing::Test {
protected:
    // The client driver's main-thread queue: the renderer attaches its meshes
    // through it. First, so that it goes last: the renderer's thread posts to
    // it until the map layer that owns the renderer is gone.
    std::mutex taskLock;
    std::deque<std::function<void()>> tasks;

    std::unique_ptr<testpeer::PeerProcess> peer;
    RealModule realUpdates{"UpdateInfo"}, realCubes{"OptCube"}, realCamera{"CameraEx"}, realPlayer{"LocPlayer"},
        realMap{"MapLayer"};
    Game g;
    testsupport::ScopedModule updates{"UpdateInfo", realUpdates.create, realUpdates.free};
    testsupport::ScopedModule cubes{"OptCube", realCubes.create, realCubes.free};
    testsupport::ScopedModule camera{"CameraEx", realCamera.create, realCamera.free};
    testsupport::ScopedModule player{"LocPlayer", realPlayer.create, realPlayer.free};
    testsupport::ScopedModule map{"MapLayer", realMap.create, realMap.free};
    KeyState keys; // the program's key commands: a revival's goto reaches the camera controller
    ScopedPublish publishKeys{svc::KeyState, static_cast<I_KeyState*>(&keys)};

    int frameCount = 0;

    void SetUp() override
    {
        g.client.live = true;
        g.userOptions("<角色名>小明</角色名><main_account>player1</main_account><visibility>4</visibility>"
                      "<is_local_map>0</is_local_map>");
        g.block.postTask = [this](std::function<void()> t) {
            std::lock_guard<std::mutex> lock(taskLock);
            tasks.push_back(std::move(t));
        };
        g.block.runTasks = [this] {
            while (runOneTask()) {
            }
            return false;
        };
        // A world of 48 x 48 chunks, its edges the map's box; the player is placed over chunk (4, 4).
        peer = std::make_unique<testpeer::PeerProcess>(std::vector<std::string>{
            "--serve", "--world", "48", "--bounds", "--map-type", "0", "--locate", "7250", "7000", "7250"});
        ASSERT_TRUE(peer->ok());
    }
    void TearDown() override
    {
        if (auto* chunks = Plug::find(svc::Map))
            chunks->clearChunks();
    }
    bool runOneTask()
    {
        std::function<void()> t;
        {
            std::lock_guard<std::mutex> lock(taskLock);
            if (tasks.empty())
                return false;
            t = std::move(tasks.front());
            tasks.pop_front();
        }
        t();
        return true;
    }

    // One frame of the game loop: the scene (the collision body moves in it),
    // user event 9 with the timers, the tick every 50 ms, one main-thread task.
    void frame()
    {
        g.engine->drawFrame();
        g.frames(10);
        if (++frameCount % 5 == 0)
            g.engine->postUserEvent(2, 50);
        runOneTask();
        peer->drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void framesFor(int realMs)
    {
        for (auto t0 = Clock::now(); Clock::now() - t0 < std::chrono::milliseconds(realMs);)
            frame();
    }
    bool until(const std::function<bool()>& done, int realMs = 120000)
    {
        return nettest::pumpUntil(
            done, [this] { frame(); }, realMs);
    }
    I_MapLayer* layer() { return Plug::find(svc::MapLayer); }
    CameraEx* controller() { return dynamic_cast<CameraEx*>(Plug::find(svc::CameraEx)); }
    irr::core::vector3df eye() { return g.engine->getCamera()->getPosition(); }
    static std::string record(int x, int y, int z)
    {
        return testpeer::hex(nettest::le32(kPlayer) + nettest::le32(0) + nettest::le32(x) + nettest::le32(y) +
                             nettest::le32(z));
    }

    // Started, placed by the peer, the first load done and the player standing.
    void enterTheWorld()
    {
        g.start("127.0.0.1", peer->port());
        ASSERT_TRUE(until([&] { return g.world->localPlayerInfo().playerId == kPlayer; })) << "never placed";
        ASSERT_TRUE(until([&] { return g.block.mapReady && layer()->isAreaReady(7250, 7250); }))
            << "the first load never ended";
        ASSERT_NE(nullptr, controller());
        ASSERT_TRUE(until([&] {
            const float y = eye().Y;
            framesFor(200);
            return std::fabs(eye().Y - y) < 1.f;
        })) << "the player never came to stand";
    }

    // Frames until the player stands still above the ground or has fallen
    // below it (once `ready` holds, when given); the lowest eye seen is kept.
    bool standsOrFalls(float& lowest, const std::function<bool()>& ready = {}, int realMs = 120000)
    {
        return until(
            [&] {
                if (ready && !ready())
                    return false;
                const float y = eye().Y;
                framesFor(200);
                lowest = std::min({lowest, y, eye().Y});
                return lowest < float(kLowestGround) || (y < 7000.f && std::fabs(eye().Y - y) < 1.f);
            },
            realMs);
    }

    // The collision triangles the body can meet under (x, z), down to 50 cubes high.
    static int collisionTrianglesUnder(int x, int z)
    {
        irr::scene::IMetaTriangleSelector* world = Plug::context()->engineBlock->worldSelector;
        std::vector<irr::core::triangle3df> triangles(4096);
        irr::s32 count = 0;
        const irr::core::aabbox3df column(x - 50.f, 5000.f, z - 50.f, x + 50.f, 7000.f, z + 50.f);
        if (world)
            world->getTriangles(triangles.data(), irr::s32(triangles.size()), count, column, nullptr);
        return count;
    }

    // Every event of the peer from the cursor on, up to a marker the client sends now.
    std::vector<nlohmann::json> eventsUpToNow()
    {
        static int tag = 5000;
        const int marker = ++tag;
        g.client.hitPlayer(marker);
        const std::string hex = testpeer::hex(nettest::body(20, nettest::le32(marker)));
        std::vector<nlohmann::json> out;
        const auto last = peer->waitFor(
            [&](const nlohmann::json& e) {
                out.push_back(e);
                return e.value("hex", "") == hex;
            },
            nettest::kWaitMs, [this] { frame(); });
        EXPECT_TRUE(last.has_value()) << "marker not seen";
        return out;
    }
    // The positions (x, y, z) of every message 7 the peer has received up to now.
    std::vector<std::array<int, 3>> reported()
    {
        static int tag = 900;
        const int marker = ++tag;
        g.client.hitPlayer(marker);
        const std::string hex = testpeer::hex(nettest::body(20, nettest::le32(marker)));
        std::vector<std::array<int, 3>> out;
        for (const auto& f : peer->framesUntil([&](const nlohmann::json& e) { return e.value("hex", "") == hex; },
                                               nettest::kWaitMs, [this] { frame(); }))
            if (f.value("id", 0) == 7 && f.contains("fields") && f["fields"].contains("ints")) {
                const auto& v = f["fields"]["ints"];
                out.push_back({v[2].get<int>(), v[3].get<int>(), v[4].get<int>()});
            }
        return out;
    }
};

} // namespace

TEST_F(PlacedAgainAndAgain, RevivalsFasterThanAnyLoadEndAtTheLastPlace)
{
    enterTheWorld();
    // Revivals 50 a second to places past the edge of the world, where the
    // server answers "no chunk": each revival's move still waits for its
    // area when the next one comes. The last one is back on the ground.
    const int revivals = 700;
    for (int i = 0; i < revivals; ++i) {
        peer->command("msg 133 " + record(81050 + i * 100, 7000, 7250));
        framesFor(20);
    }
    const int cx = 78, cz = 72;
    peer->command("msg 133 " + record(cx * 100 + 50, 7000, cz * 100 + 50));

    // The last place's ground arrives and the move ends there, on the ground.
    CameraEx* cam = controller();
    ASSERT_NE(nullptr, cam);
    ASSERT_TRUE(until([&] { return !cam->arriving(); })) << "the last revival's move never ended";
    // Dropped onto the ground of the goto's cube (landing on a slope may slide it a little).
    EXPECT_NEAR(cx * 100 + 50.f, eye().X, 50.f);
    EXPECT_NEAR(cz * 100 + 50.f, eye().Z, 50.f);
    EXPECT_EQ("StartUI::showWelcome 0", g.d.journal.starting("StartUI::showWelcome").back());
    EXPECT_EQ(MoveWalk, cam->getMoveMode());
    ASSERT_TRUE(until([&] {
        const std::vector<std::array<int, 3>> r = reported();
        return !r.empty() && std::abs(r.back()[0] - (cx * 100 + 50)) <= 50 &&
               std::abs(r.back()[2] - (cz * 100 + 50)) <= 50;
    })) << "the server never heard of the last place";
    const std::vector<std::array<int, 3>> r = reported();
    for (const auto& p : r)
        EXPECT_GE(p[1], kLowestGround) << "reported below the ground at " << p[0] << "," << p[2];
}

TEST_F(PlacedAgainAndAgain, PlacedOntoGroundThatComesLateThePlayerWaitsAndNeverFallsBelowIt)
{
    enterTheWorld();
    // Near (a few cubes on, in loaded ground) and far (new ground, none of it
    // loaded): each place's chunks are answered only a while later.
    const int steps[] = {400, 400, 3200, 400, 9600, 400, 12800};
    int x = 7250;
    for (int dx : steps) {
        x += dx;
        peer->command("stall");
        peer->command("msg 132 " + record(x, 7000, 7250));
        framesFor(1500);
        peer->command("resume");
        ASSERT_TRUE(until([&] { return layer()->isAreaReady(x, 7250); })) << "the ground at " << x << " never came";
        // Its chunk drawn (the body stands on the drawn meshes), then still.
        ASSERT_TRUE(until([&] {
            if (!layer()->isChunkShown({x / 100, 7000 / 100, 7250 / 100}))
                return false;
            const float y = eye().Y;
            framesFor(200);
            return std::fabs(eye().Y - y) < 1.f;
        })) << "the player never came to stand at " << x;
        // Where the server said, standing on its ground.
        EXPECT_NEAR(float(x), eye().X, 50.f);
        EXPECT_NEAR(7250.f, eye().Z, 50.f);
        EXPECT_GE(eye().Y, float(kLowestGround)) << "at " << x;
        EXPECT_LT(eye().Y, 7000.f) << "never came down onto the ground at " << x;
    }
    const std::vector<std::array<int, 3>> r = reported();
    ASSERT_FALSE(r.empty());
    for (const auto& p : r)
        EXPECT_GE(p[1], kLowestGround) << "reported below the ground at " << p[0] << "," << p[2];
    EXPECT_NEAR(x, r.back()[0], 50);
}

TEST_F(PlacedAgainAndAgain, PlacedBackAndForthOntoGroundAlreadyDrawnThePlayerLandsOnIt)
{
    enterTheWorld();
    // Two places in the loaded square, two chunks apart: the ground of each is
    // drawn when the server puts the player there, and the player falls onto
    // it at once, never through it.
    float lowest = eye().Y;
    for (int i = 1; i <= 16; ++i) {
        const int x = i % 2 ? 10450 : 7250;
        peer->command("msg 132 " + record(x, 7000, 7250));
        ASSERT_TRUE(until([&] { return std::fabs(eye().X - float(x)) < 50.f; })) << "never placed at " << x;
        // The body falls from its first step: what it stands on is there by then.
        EXPECT_GT(collisionTrianglesUnder(x, 7250), 0) << "no ground to stand on at " << x;
        ASSERT_TRUE(until([&] {
            const float y = eye().Y;
            lowest = std::min(lowest, y);
            framesFor(200);
            lowest = std::min(lowest, eye().Y);
            return lowest < float(kLowestGround) || (y < 7000.f && std::fabs(eye().Y - y) < 1.f);
        })) << "the player never came to stand at " << x;
        ASSERT_GE(lowest, float(kLowestGround)) << "fell through the ground at " << x << " (placement " << i << ")";
    }
}

TEST_F(PlacedAgainAndAgain, ABurstOfPlacesWhileTheServerReadsNothingAsksForNoPlaceLeftAndKeepsTheLink)
{
    enterTheWorld();
    eventsUpToNow();
    peer->command("stall");
    // Revivals and places, every few frames, to places far apart (chunks 1 to
    // 44 along x, 1 to 13 along z), none of them answered while the server
    // reads nothing.
    for (int i = 0; i < 300; ++i) {
        const int x = 2050 + (i % 30) * 2400, z = 2050 + (i / 30) * 2400;
        peer->command(std::string(i % 3 ? "msg 133 " : "msg 132 ") + record(x, 7000, z));
        for (int k = 0; k < 3; ++k)
            frame();
    }
    const int px = 60050, pz = 60050; // chunk (37, 37): far from all of them
    peer->command("msg 133 " + record(px, 7000, pz));
    framesFor(300);
    // What the client has sent that the server has not read: the link's own
    // queue, the client's chunk requests held back, the bytes at the server.
    peer->command("link unread");
    const auto unread = peer->waitFor(
        [](const nlohmann::json& e) { return e.value("ev", "") == "link" && e.value("what", "") == "unread"; });
    ASSERT_TRUE(unread.has_value());
    auto* net = dynamic_cast<NetClient*>(Plug::find(svc::NetClient));
    ASSERT_NE(nullptr, net);
    RecordProperty("unread_at_the_server_bytes", std::to_string(unread->value("bytes", -1)));
    RecordProperty("chunk_requests_waiting_in_the_client", std::to_string(net->chunkRequestsWaiting()));
    RecordProperty("frames_held_back_in_the_client", std::to_string(net->backlogFrames()));
    EXPECT_LE(net->chunkRequestsInFlight(), NetClient::kChunkRequestsInFlight);
    peer->command("resume");

    CameraEx* cam = controller();
    ASSERT_TRUE(until([&] { return !cam->arriving() && std::fabs(eye().X - px) < 50.f; }))
        << "the last place's move never ended there";
    EXPECT_NEAR(float(pz), eye().Z, 50.f);

    // The one link throughout, and what the server read of it: once the last
    // place's chunks are asked for, nothing of a place left behind is; and
    // what was read of the places left is no more than the bound of requests
    // on their way at a time, for each time they stopped counting unanswered.
    const std::vector<nlohmann::json> events = eventsUpToNow();
    bool lastPlaceAsked = false;
    int requests = 0, leftBehind = 0, beforeLast = 0;
    for (const auto& e : events) {
        const std::string ev = e.value("ev", "");
        EXPECT_NE("closed", ev) << "the link was closed";
        EXPECT_NE("accepted", ev) << "the client connected again";
        if (ev != "frame" || e.value("id", 0) != 2)
            continue;
        ++requests;
        const int cx = e["fields"].value("x", -1), cz = e["fields"].value("z", -1);
        const bool near = std::abs(cx - px / 1600) <= 8 && std::abs(cz - pz / 1600) <= 8;
        if (near)
            lastPlaceAsked = true;
        else if (lastPlaceAsked)
            ++leftBehind;
        else
            ++beforeLast;
    }
    EXPECT_TRUE(lastPlaceAsked);
    EXPECT_EQ(0, leftBehind) << "of " << requests << " chunk requests read";
    RecordProperty("requests_of_places_left_read", std::to_string(beforeLast));
    const int burstMs = 300 * 3 * 10 + 2000; // the frames' game time, and some
    EXPECT_LE(beforeLast, int(NetClient::kChunkRequestsInFlight) * (1 + burstMs / NetClient::kChunkAnswerWaitMs))
        << "of " << requests << " chunk requests read";
    ASSERT_TRUE(until([&] {
        const std::vector<std::array<int, 3>> r = reported();
        return !r.empty() && std::abs(r.back()[0] - px) <= 50 && std::abs(r.back()[2] - pz) <= 50;
    })) << "the server never heard of the last place";
    // Standing on the last place's ground, never below it.
    float lowest = eye().Y;
    ASSERT_TRUE(standsOrFalls(lowest)) << "the player never came to stand at the last place";
    EXPECT_GE(lowest, float(kLowestGround)) << "fell through the last place's ground";
    EXPECT_GT(collisionTrianglesUnder(px, pz), 0) << "no ground to stand on at the last place";
}

TEST_F(PlacedAgainAndAgain, ANoChunkForThePlacesOwnChunkThenThatChunkThePlayerStandsOnIt)
{
    enterTheWorld();
    // The server first says it has no chunk under the place, then sends it.
    const int px = 60050, pz = 60050, cx = px / 1600, cz = pz / 1600;
    peer->command("absent " + std::to_string(cx) + " " + std::to_string(cz));
    peer->command("msg 132 " + record(px, 7000, pz));
    ASSERT_TRUE(peer->waitFor(
        [&](const nlohmann::json& e) {
            return e.value("ev", "") == "served" && e.value("what", "") == "no chunk" && e.value("x", -1) == cx &&
                   e.value("z", -1) == cz;
        },
        nettest::kWaitMs, [this] { frame(); }))
        << "the place's chunk was never asked for";
    framesFor(1000);
    EXPECT_FALSE(layer()->isAreaReady(px, pz)) << "the place's own chunk is not there";
    EXPECT_TRUE(controller()->holding()) << "the player waits for the ground";
    peer->command("chunk " + std::to_string(cx) + " " + std::to_string(cz));

    float lowest = eye().Y;
    auto drawn = [&] { return layer()->isChunkShown({px / 100, 70, pz / 100}); };
    ASSERT_TRUE(standsOrFalls(lowest, drawn)) << "the player never came to stand on the chunk that came";
    EXPECT_GE(lowest, float(kLowestGround)) << "fell through the ground";
    EXPECT_GT(collisionTrianglesUnder(px, pz), 0) << "no ground to stand on";
    EXPECT_NEAR(float(px), eye().X, 50.f);
    EXPECT_NEAR(float(pz), eye().Z, 50.f);
}

namespace {

// The same world with the program's own start screen, which tells a wait in
// the game, and the game's UI, whose Esc opens the exit dialog.
class PlacedInSilence : public PlacedAgainAndAgain {
protected:
    StartUI screen;
    ScopedPublish publishScreen{svc::StartUI, static_cast<I_StartUI*>(&screen)};
    ::UI ui;
    ScopedPublish publishUI{svc::UI, static_cast<I_UI*>(&ui)};

    void SetUp() override
    {
        PlacedAgainAndAgain::SetUp();
        // The UI's pictures, where the client driver finds them.
        const std::string media = std::string(platform::resourceRoot()) + "media/ui/chinese/";
        std::wcsncpy(g.block.uiMediaPath, utf8ToWide(media).c_str(), 511);
        ui.start(); // as the client driver starts it, before the world
    }
    void TearDown() override
    {
        PlacedAgainAndAgain::TearDown();
        platform::resetQuit();
    }
    void clickAt(int x, int y)
    {
        for (auto kind : {irr::EMIE_LMOUSE_PRESSED_DOWN, irr::EMIE_LMOUSE_LEFT_UP}) {
            irr::SEvent e{};
            e.EventType = irr::EET_MOUSE_INPUT_EVENT;
            e.MouseInput.Event = kind;
            e.MouseInput.X = x;
            e.MouseInput.Y = y;
            e.MouseInput.ButtonStates = kind == irr::EMIE_LMOUSE_LEFT_UP ? 0 : irr::EMBSM_LEFT;
            g.engine->receiver().OnEvent(e);
        }
        frame();
    }
    void click(Rect2D r) { clickAt((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2); }
    void click(I_Text* t) { click(t->getRect()); }
    void press(irr::EKEY_CODE key)
    {
        for (bool down : {true, false}) {
            irr::SEvent e{};
            e.EventType = irr::EET_KEY_INPUT_EVENT;
            e.KeyInput.Key = key;
            e.KeyInput.PressedDown = down;
            g.engine->receiver().OnEvent(e);
        }
        frame();
    }
    GameExitContinue* exitDialog() { return dynamic_cast<GameExitContinue*>(ui.panel(::UI::Panel::ExitDialog)); }

    // Game time passes, the frames of the game loop with it. The server keeps
    // talking meanwhile (its heartbeat, when asked for, comes by itself):
    // another player walks about, and cubes change far away, every second.
    void seconds(int s)
    {
        for (int i = 0; i < s * 10; ++i) {
            if (talking && i % 10 == 0) {
                ++said;
                peer->command("player pos 2 " + std::to_string(7250 + (said % 7) * 100) + " 6500 7350 90");
                peer->command("cube ins " + std::to_string(700 + said % 5) + " 65 700 1");
            }
            g.frames(90, 90);
            frame(); // 10 ms more
        }
    }
    // A place whose ground never comes, while the server keeps talking.
    void placedWhereNoGroundComes()
    {
        peer->command("player enter 2 小红 7250 6500 7350");
        peer->command("link heartbeat 100");
        talking = true;
        peer->command("serve off"); // reads on, answers nothing
        peer->command("msg 132 " + record(60050, 7000, 60050));
        ASSERT_TRUE(until([&] { return screen.groundWait(); })) << "the wait was never shown";
    }
    bool talking = false;
    int said = 0;
};

} // namespace

TEST_F(PlacedInSilence, APlaceWhoseGroundNeverComesShowsTheLoadThenTheSilenceAndItsRetryBringsThePlayerIn)
{
    enterTheWorld();
    EXPECT_FALSE(screen.groundWait());
    placedWhereNoGroundComes();
    EXPECT_TRUE(screen.hasWelcome());
    EXPECT_TRUE(screen.loadingTextVisible());
    EXPECT_EQ(nullptr, screen.retryButton());
    EXPECT_TRUE(controller()->holding());

    seconds(StartUI::kGameSilenceMs / 1000 - 2);
    EXPECT_EQ(nullptr, screen.retryButton()) << "told before its time";
    EXPECT_TRUE(screen.loadingTextVisible());
    seconds(3);
    ASSERT_NE(nullptr, screen.retryButton());
    ASSERT_NE(nullptr, screen.quitButton());
    EXPECT_EQ(L"游戏服务器没有响应", screen.labelText());
    EXPECT_TRUE(screen.labelVisible());
    // (a frame of 9 bytes: the heartbeat's)
    EXPECT_TRUE(peer->waitFor([](const nlohmann::json& e) { return e.value("ev", "") == "sent" && e.value("bytes", 0) == 9; }, 0))
        << "the server kept talking";

    // Esc opens the exit dialog over the notice, as anywhere in the game;
    // Esc closes it again, and so does its continue button: the notice stays.
    press(irr::KEY_ESCAPE);
    EXPECT_FALSE(platform::quitRequested()) << "Esc ended the program";
    ASSERT_NE(nullptr, exitDialog());
    ASSERT_TRUE(exitDialog()->isOpen()) << "Esc opened no exit dialog over the notice";
    press(irr::KEY_ESCAPE);
    EXPECT_FALSE(exitDialog()->isOpen());
    press(irr::KEY_ESCAPE);
    ASSERT_TRUE(exitDialog()->isOpen());
    ASSERT_EQ(2u, exitDialog()->buttons().size());
    click(exitDialog()->buttons()[0]->getRect()); // 继续游戏
    EXPECT_FALSE(exitDialog()->isOpen()) << "the dialog over the notice took no click";
    EXPECT_FALSE(platform::quitRequested());
    ASSERT_NE(nullptr, screen.retryButton()) << "the notice went with the dialog";
    EXPECT_TRUE(screen.labelVisible());

    // The server is back; 重试 connects again, the server places the player
    // at its spawn, and its ground brings the player in.
    peer->command("link heartbeat off");
    talking = false;
    peer->command("serve on");
    click(screen.retryButton());
    EXPECT_EQ(nullptr, screen.retryButton());
    ASSERT_TRUE(peer->waitEvent("accepted", nettest::kWaitMs, [this] { frame(); })) << "never connected again";
    ASSERT_TRUE(until([&] { return !screen.groundWait(); })) << "the wait never ended";
    EXPECT_FALSE(screen.hasWelcome());
    EXPECT_FALSE(screen.loadingTextVisible());
    EXPECT_FALSE(screen.labelVisible());
    EXPECT_FALSE(controller()->holding());
    EXPECT_TRUE(layer()->isChunkShown({72, 70, 72})) << "the ground under the server's place is drawn";
    EXPECT_NEAR(7250.f, eye().X, 50.f);
    EXPECT_NEAR(7250.f, eye().Z, 50.f);
    EXPECT_FALSE(platform::quitRequested());
    float lowest = eye().Y;
    ASSERT_TRUE(standsOrFalls(lowest)) << "the player never came to stand";
    EXPECT_GE(lowest, float(kLowestGround)) << "fell through the ground at the server's place";
    EXPECT_GT(collisionTrianglesUnder(7250, 7250), 0) << "no ground to stand on at the server's place";
}

TEST_F(PlacedAgainAndAgain, PlacedFarThenBackOntoGroundLetGoThePlayerStandsOnItsReturn)
{
    enterTheWorld();
    const float spawnY = eye().Y;
    // Far enough that the spawn's chunks leave the kept square and are let
    // go; then back, where they must come again, drawn and stood on.
    struct Place {
        int x, z;
        bool silent; // the server answers none of the place's chunk requests
    };
    const Place places[] = {{60050, 60050, false}, {7250, 7250, false}, {40050, 7250, true},
                            {7250, 7250, false}, {60050, 60050, true}, {7250, 7250, false}};
    for (const Place& p : places) {
        const int x = p.x, z = p.z;
        if (p.silent) {
            // Its ground never comes; the spawn's chunks are let go meanwhile.
            peer->command("serve off");
            peer->command("msg 132 " + record(x, 7000, z));
            ASSERT_TRUE(until([&] { return std::fabs(eye().X - float(x)) < 50.f; })) << "never placed at " << x;
            ASSERT_TRUE(until([&] { return !layer()->isChunkShown({72, 70, 72}); })) << "the spawn was kept";
            peer->command("serve on");
            continue;
        }
        peer->command("msg 132 " + record(x, 7000, z));
        ASSERT_TRUE(until([&] { return std::fabs(eye().X - float(x)) < 50.f; })) << "never placed at " << x;
        float lowest = eye().Y;
        auto drawn = [&] { return layer()->isChunkShown({x / 100, 70, z / 100}); };
        ASSERT_TRUE(standsOrFalls(lowest, drawn)) << "the player never came to stand at " << x << "," << z;
        EXPECT_GE(lowest, float(kLowestGround)) << "fell through the ground at " << x << "," << z;
        EXPECT_GT(collisionTrianglesUnder(x, z), 0) << "no ground to stand on at " << x << "," << z;
        EXPECT_NEAR(float(z), eye().Z, 50.f);
    }
    EXPECT_NEAR(spawnY, eye().Y, 10.f) << "back at the spawn, standing where the player first stood";
}

// Placed 40,000 units away, the server drops the first request of every
// chunk of the place, and streams its heartbeat at about 300 a second all
// the while: each of those chunks is asked for again while the stream goes
// on, and the place's ground comes. (The game's clock here moves with the
// frames, the server's with the wall: the figures printed are told, not
// held to a bound.)
TEST_F(PlacedAgainAndAgain, ChunksWhoseRequestsTheServerDroppedAreAskedForAgainWhileItStreamsItsHeartbeat)
{
    enterTheWorld();
    // The place's window: chunks 20..29 on both axes around chunk (25, 25).
    ASSERT_TRUE(peer->take("deaf 20 20 29 29", nettest::kWaitMs, [this] { frame(); }));
    ASSERT_TRUE(peer->take("link heartbeat 3", nettest::kWaitMs, [this] { frame(); }));
    peer->command("msg 132 " + record(40050, 7000, 40050));

    // When the test saw each drop and each request made again, on the game's clock.
    std::map<std::pair<int, int>, std::int64_t> dropped, again;
    int slowest = 0;
    std::int64_t slowestGame = 0;
    for (auto t0 = Clock::now(); Clock::now() - t0 < std::chrono::minutes(3);) {
        const auto e = peer->waitFor(
            [](const nlohmann::json& e) {
                const std::string what = e.value("what", "");
                return e.value("ev", "") == "served" && (what == "dropped request" || what == "asked again");
            },
            200, [this] { frame(); });
        if (e) {
            const std::pair<int, int> cell{e->value("x", -1), e->value("z", -1)};
            if (e->value("what", "") == "dropped request") {
                dropped[cell] = util::steadyMillis();
            } else {
                again[cell] = util::steadyMillis();
                slowest = std::max(slowest, e->value("after_ms", 0));
                if (dropped.count(cell))
                    slowestGame = std::max(slowestGame, again[cell] - dropped[cell]);
            }
        }
        // Every chunk of the place's window was asked for: its ground is there.
        if (!dropped.empty() && again.size() == dropped.size() && layer()->isAreaReady(40050, 40050))
            break;
    }
    peer->command("link heartbeat off");
    const auto beat = peer->waitFor(
        [](const nlohmann::json& e) { return e.value("ev", "") == "link" && e.value("what", "") == "heartbeat"; },
        nettest::kWaitMs, [this] { frame(); });
    ASSERT_TRUE(beat.has_value());
    const int sent = beat->value("sent", 0), ms = std::max(1, beat->value("ms", 1));
    std::printf("%zu chunk requests dropped, %zu asked for again, the slowest %lld ms of game time after its "
                "drop was seen (%d ms at the server); %d heartbeats in %d ms (%d a second)\n",
                dropped.size(), again.size(), (long long)slowestGame, slowest, sent, ms, int(sent * 1000LL / ms));
    // The place's window: 10 x 10 chunks, 8 x 8 once the kept square narrowed for memory.
    EXPECT_GE(dropped.size(), 64u);
    for (const auto& d : dropped)
        EXPECT_EQ(1u, again.count(d.first)) << "chunk " << d.first.first << "," << d.first.second
                                             << " never asked for again";
    EXPECT_GT(sent * 1000LL / ms, 200) << "the stream was slower than it should be";
    EXPECT_TRUE(layer()->isAreaReady(40050, 40050)) << "the place's ground never came";
}

TEST_F(PlacedAgainAndAgain, LeapsLandOnTheirGroundTheWorldsEdgeToo)
{
    enterTheWorld();
    // Into the world, onto its last chunk along x (the server has no chunk
    // past it), and back to the spawn.
    const int places[][2] = {{40050, 40050}, {76650, 7250}, {7250, 7250}};
    for (const auto& p : places) {
        const int x = p[0], z = p[1];
        peer->command("msg 169 " + testpeer::hex(nettest::le32(x) + nettest::le32(7000) + nettest::le32(z)));
        float lowest = 7000.f;
        ASSERT_TRUE(standsOrFalls(lowest, [&] {
            return std::fabs(eye().X - float(x)) < 50.f && controller()->getMoveMode() == MoveWalk &&
                   layer()->isChunkShown({x / 100, 70, z / 100});
        })) << "the leap to " << x << "," << z << " never landed";
        EXPECT_GE(lowest, float(kLowestGround)) << "fell through the ground at " << x << "," << z;
        EXPECT_GT(collisionTrianglesUnder(x, z), 0) << "no ground to stand on at " << x << "," << z;
        EXPECT_NEAR(float(z), eye().Z, 50.f);
    }
}

TEST_F(PlacedAgainAndAgain, PlacedWhileALeapWaitsForItsGroundThePlayerStandsOnThePlacedGround)
{
    enterTheWorld();
    // The peer's ground is 60 cubes high at the spawn's column (72, 72), at
    // the leap's column (405, 400) too, and 66 at the placed column (417,
    // 400), a chunk on in the leap's square.
    const float standing = eye().Y - 60 * 100.f; // the eye over the ground it stands on
    const int leapX = 40550, leapZ = 40050, placedX = 41750, placedZ = 40050;
    const float placedTop = 66 * 100.f;

    // The leap's chunks are held back: it hangs in flight over its target,
    // and the server places the player meanwhile.
    peer->command("stall");
    peer->command("msg 169 " + testpeer::hex(nettest::le32(leapX) + nettest::le32(7000) + nettest::le32(leapZ)));
    ASSERT_TRUE(until([&] { return std::fabs(eye().X - float(leapX)) < 50.f && eye().Y > 10000.f; }))
        << "the leap never took off";
    peer->command("msg 132 " + record(placedX, 7000, placedZ));
    ASSERT_TRUE(until([&] { return std::fabs(eye().X - float(placedX)) < 50.f; })) << "never placed";
    EXPECT_NE(MoveWalk, controller()->getMoveMode()) << "landed before the ground came";
    peer->command("resume");

    float lowest = 7000.f;
    ASSERT_TRUE(standsOrFalls(lowest, [&] {
        lowest = std::min(lowest, eye().Y);
        return controller()->getMoveMode() == MoveWalk && layer()->isChunkShown({placedX / 100, 70, placedZ / 100});
    })) << "the leap never landed";
    EXPECT_GE(lowest, placedTop) << "fell into the placed ground";
    EXPECT_NEAR(placedTop + standing, eye().Y, 10.f) << "not standing on the placed ground";
    EXPECT_NEAR(float(placedX), eye().X, 50.f);
    EXPECT_NEAR(float(placedZ), eye().Z, 50.f);
}

TEST_F(PlacedInSilence, TheNoticesQuitAndTheExitDialogsQuitOverItEndTheProgram)
{
    enterTheWorld();
    placedWhereNoGroundComes();
    seconds(StartUI::kGameSilenceMs / 1000 + 1);
    ASSERT_NE(nullptr, screen.quitButton()) << "the silence was never told";
    ASSERT_NE(nullptr, screen.retryButton());

    // The exit dialog over the notice: its 退出游戏 ends the program.
    press(irr::KEY_ESCAPE);
    ASSERT_TRUE(exitDialog() && exitDialog()->isOpen());
    ASSERT_EQ(2u, exitDialog()->buttons().size());
    click(exitDialog()->buttons()[1]->getRect());
    EXPECT_TRUE(platform::quitRequested()) << "the exit dialog's quit over the notice";
    platform::resetQuit();

    // The notice's own 退出 (once the dialog is gone).
    if (exitDialog()->isOpen())
        press(irr::KEY_ESCAPE);
    ASSERT_FALSE(exitDialog()->isOpen());
    ASSERT_NE(nullptr, screen.quitButton());
    click(screen.quitButton());
    EXPECT_TRUE(platform::quitRequested()) << "the notice's quit";
}


namespace {

// The server reads nothing while it places the player again and again, a
// second and two chunks apart (a path that turns at the world's far side);
// then it reads again.
class PlacedWhileTheServerReadsNothing : public PlacedInSilence, public ::testing::WithParamInterface<int> {
protected:
    static void placeOf(int i, int& x, int& z)
    {
        const int row = i / 19, j = i % 19;
        x = (4 + 2 * (row % 2 ? 18 - j : j)) * 1600 + 850;
        z = (4 + 2 * row) * 1600 + 850;
    }
};

} // namespace

TEST_P(PlacedWhileTheServerReadsNothing, ThePlayerStandsAtTheLastPlaceSoonAfterItReadsAgainAndNoNoticeShows)
{
    enterTheWorld();
    peer->command("stall");
    int x = 0, z = 0;
    for (int i = 1; i <= GetParam(); ++i) {
        placeOf(i, x, z);
        peer->command("msg 132 " + record(x, 7000, z));
        seconds(1);
        ASSERT_EQ(nullptr, screen.retryButton()) << "a notice after " << i << " places";
    }
    ASSERT_TRUE(until([&] { return std::fabs(eye().X - float(x)) < 50.f && std::fabs(eye().Z - float(z)) < 50.f; }))
        << "never placed at the last place";
    peer->command("resume");

    // Soon (a few seconds on an idle machine; the deadline is a busy one's):
    // the last place's ground drawn, the player standing on it there, and no
    // notice of a server that does not answer.
    bool stands = false;
    float lowest = eye().Y;
    const auto t0 = Clock::now();
    while (!stands && Clock::now() - t0 < std::chrono::seconds(60)) {
        const float y = eye().Y;
        framesFor(200);
        lowest = std::min({lowest, y, eye().Y});
        stands = layer()->isChunkShown({x / 100, 70, z / 100}) && !controller()->holding() && eye().Y < 7000.f &&
                 std::fabs(eye().Y - y) < 1.f;
        ASSERT_EQ(nullptr, screen.retryButton()) << "a notice after the server read again";
    }
    RecordProperty("ms_to_stand", std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                     Clock::now() - t0).count()));
    EXPECT_TRUE(stands) << "not standing at the last place 60 s after the server read again (eye " << eye().X << ","
                        << eye().Y << "," << eye().Z << ")";
    EXPECT_NEAR(float(x), eye().X, 50.f);
    EXPECT_NEAR(float(z), eye().Z, 50.f);
    EXPECT_GE(lowest, float(kLowestGround)) << "fell through the last place's ground";
    EXPECT_FALSE(screen.groundWait()) << "the wait is still shown";
}

INSTANTIATE_TEST_SUITE_P(Places, PlacedWhileTheServerReadsNothing, ::testing::Values(10, 30));

TEST_F(PlacedInSilence, APlaceWhoseOwnChunkTheServerHasNotIsToldAsThatNotAsASilentServer)
{
    enterTheWorld();
    // The server answers every request, the place's own chunk with "no chunk".
    const int px = 60050, pz = 60050, cx = px / 1600, cz = pz / 1600;
    peer->command("absent " + std::to_string(cx) + " " + std::to_string(cz));
    peer->command("msg 132 " + record(px, 7000, pz));
    ASSERT_TRUE(peer->waitFor(
        [&](const nlohmann::json& e) {
            return e.value("ev", "") == "served" && e.value("what", "") == "no chunk" && e.value("x", -1) == cx &&
                   e.value("z", -1) == cz;
        },
        nettest::kWaitMs, [this] { frame(); }))
        << "the place's chunk was never asked for";
    ASSERT_TRUE(until([&] { return screen.groundWait(); })) << "the wait was never shown";
    // Every other cell of the place answered too: nothing more is awaited.
    ASSERT_TRUE(until([&] { return !Plug::find(svc::Map)->awaitsAnswers(); })) << "cells still unanswered";
    seconds(StartUI::kGameSilenceMs / 1000 + 3);
    ASSERT_NE(nullptr, screen.retryButton()) << "the wait was never told (waiting " << screen.groundWait() << ", holding " << controller()->holding() << ", label " << testing::PrintToString(screen.labelText()) << ")";
    EXPECT_EQ(L"游戏服务器没有这里的地图", screen.labelText()) << "the server did answer";
}
