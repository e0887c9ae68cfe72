// The local player wired as the world wires it, on a real engine facade over
// Irrlicht's null driver: recording stand-ins for the map layer, the UI, the
// camera controller and the script module, a real (unconnected) network
// client fed messages straight into its parser, a real data centre and
// message bus, and timers on a hand-driven clock.
#pragma once

#include "base/oCube.h"
#include "core/EngineBlock.h"
#include "core/config/JmlCodec.h"
#include "core/data/DataCenter.h"
#include "core/msg/LiteMsg.h"
#include "core/plug/Plug.h"
#include "core/timer/TimerFactory.h"
#include "engine/I_LuaApi.h"
#include "engine/camera/I_Camera.h"
#include "core/text/TextConv.h"
#include "engine/gEngine.h"
#include "engine/node/I_MeshSec.h"
#include "net/NetClient.h"
#include "net/NetTestUtil.h"
#include "base/Platform.h"
#include "contracts/I_CameraEx.h"
#include "player/LocPlayer.h"
#include "support/ManualClock.h"
#include "support/ModuleDoubles.h"
#include "support/TestSupport.h"
#include "contracts/I_UI.h"
#include "world/I_MapLayer.h"
#include "world/WorldFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace playertest {

using worldtest::ScopedPublish;

// Gives "1,2,3" for the cube at (1, 2, 3), the form used in the call lists and script notes below.
inline std::string str(pos_t<int> p)
{
    return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
}

// A map of single cubes. Edits ask the installed filter first, as the map
// layer does, and then take the answer the test set.
class FakeMapLayer : public testsupport::NullMapLayer {
public:
    // Only put() or the test itself changes this map. The edit methods log and answer but leave it
    // alone, so a cube that was dug is still there until the test takes it away.
    std::map<std::tuple<int, int, int>, oCube> cubes;
    std::vector<std::string> calls;
    bool answer = true; // what an edit the filter passed answers
    std::vector<int> solidTypes = {1, 2, 3};

    void put(int x, int y, int z, int type)
    {
        oCube c;
        // Without this flag the entry would differ from a real cube even with its type set, since
        // a default oCube stands for air here.
        c.setFlag(oCube::Present, true);
        c.setType(std::uint16_t(type));
        cubes[{x, y, z}] = c;
    }
    // With no filter installed each edit is refused, so an edit can succeed only after OnOptCube
    // has been set.
    bool allowed(pos_t<int> c) { return OnOptCube && OnOptCube(c); }

    bool digCube(pos_t<int> c, bool flag) override
    {
        // Logged before the filter is asked, so refused attempts appear in calls too. Digging (1,
        // 2, 3) with the flag set gives "dig 1,2,3 sound".
        calls.push_back("dig " + str(c) + (flag ? " sound" : ""));
        return allowed(c) && answer;
    }
    bool insertCube(const ins_cube* q, bool a, bool b) override
    {
        // The suffix " flags" appears only when both a and b are true; one of them alone is logged
        // like none.
        calls.push_back("insert " + str({q->x, q->y, q->z}) + " t" + std::to_string(q->type) + " d" +
                        std::to_string(q->direction) + (a && b ? " flags" : ""));
        return allowed({q->x, q->y, q->z}) && answer;
    }
    void renderChunk(int x, int y, int z) override { rerendered.push_back(str({x, y, z})); }
    std::vector<std::string> rerendered;
    // All or nothing: the first refused cube ends the loop with false, and the filter is not asked
    // about the ones after it. An empty list gives the set answer.
    bool insertCubes(const ins_cube* list, int count) override
    {
        calls.push_back("insertCubes " + std::to_string(count));
        for (int i = 0; i < count; ++i)
            if (!allowed({list[i].x, list[i].y, list[i].z}))
                return false;
        return answer;
    }
    oCube* getCube(int x, int y, int z) override
    {
        auto it = cubes.find({x, y, z});
        if (it != cubes.end())
            return &it->second;
        // A position without a cube answers a blank cube instead of null. It is one shared object,
        // reset on each such miss, so what a caller writes into it is lost and its pointer should
        // not be kept.
        air_ = oCube();
        return &air_;
    }
    bool modifyCube(pos_t<int> c, int type, std::uint8_t direction, int data) override
    {
        calls.push_back("modify " + str(c) + " t" + std::to_string(type) + " d" + std::to_string(direction) +
                        " v" + std::to_string(data));
        return allowed(c) && answer;
    }
    int getCubeCollision(int type) override
    {
        // Membership in solidTypes decides, so a test makes a type passable or solid by editing
        // that list.
        for (int t : solidTypes)
            if (t == type)
                return 1;
        return 0;
    }
    void showCrack(pos_t<int> c, int face, int stage, std::function<const wchar_t*(int)>) override
    {
        cracks.push_back(str(c) + " f" + std::to_string(face) + " s" + std::to_string(stage));
    }
    std::vector<std::string> cracks;
};

class FakeUI : public testsupport::NullUI {
public:
    std::vector<std::wstring> tips;
    std::vector<int> dialogs, thirst, oxygen, tasks;
    std::vector<std::string> fly;
    // The starting -99 shows that no map has been announced yet.
    int mapInits = 0, lastMapType = -99, shortcut = 4;

    void showTip(const wchar_t* text, int ms, const std::uint32_t*) override
    {
        // Text and duration are joined, so a tip "hi" for 2000 ms is stored as "hi/2000". A null
        // text counts as empty.
        tips.push_back(std::wstring(text ? text : L"") + L"/" + std::to_wstring(ms));
    }
    void onTaskEvent(int kind, int id, int count, const wchar_t*) override
    {
        // Events are stored flat, three numbers each: the second event starts at index 3.
        tasks.insert(tasks.end(), {kind, id, count});
    }
    void showDigProgress(int x, int y, int stage, bool shown) override
    {
        progress.push_back({x, y, stage, shown ? 1 : 0});
    }
    std::vector<std::array<int, 4>> progress;
    void permissionDialog(int kind) override { dialogs.push_back(kind); }
    void onMapInit(const MapInitInfor* m) override
    {
        ++mapInits;
        lastMapType = m->mapType;
    }
    void changeOxygen(int d) override { oxygen.push_back(d); }
    int oxygenBarShown = 0; // calls of showOxygenBar
    void showOxygenBar() override { ++oxygenBarShown; }
    void changeThirst(int d) override { thirst.push_back(d); }
    // Times and states share one list, so their order can be checked. The numbers are not padded:
    // 1 minute and 5 seconds give "1:5".
    void showFlyTime(int m, int s) override { fly.push_back(std::to_string(m) + ":" + std::to_string(s)); }
    void setFlyState(bool allowed, bool flying) override
    {
        // The two flags are written independently, giving for example "allowed flying" or just
        // "grounded".
        fly.push_back(std::string(allowed ? "allowed" : "grounded") + (flying ? " flying" : ""));
    }
    int getShortcutIndex() override { return shortcut; }
    std::vector<int> eatBars; // the lengths of the eat bars shown
    int eatBarsHidden = 0;
    void showEatBar(int ms) override { eatBars.push_back(ms); }
    void hideEatBar() override { ++eatBarsHidden; }
};

class FakeCameraEx : public I_CameraEx {
public:
    std::vector<int> modes;
    void start() override {}
    void setMoveMode(int mode) override { modes.push_back(mode); }
    // Answers the mode set last, or 0 before the first one.
    int getMoveMode() override { return modes.empty() ? 0 : modes.back(); }
    void jump() override {}
    void flyDown() override {}
    void flyUp() override {}
    // Passes the request on to the installed callback and returns its result; without a callback
    // the answer is 0.
    int toggleFly() override { return onToggleFly ? onToggleFly() : 0; }
    void LeapNewMap(pos_t<int>) override {}
    void onLeapMapDone() override {}
    void placeAt(pos_t<int>) override {}
};

// What the scripts were told, one line per notification.
struct ScriptJournal {
    std::vector<std::string> lines;
    bool takeOver = false; // onReadyInsert's answer
    int inits = 0, timers = 0;
};
inline ScriptJournal& scriptJournal()
{
    // Kept outside FakeLuaApi because the script module is created through a factory, so a test
    // has no pointer to the instance. It lives as long as the process, which is why SetUp() resets
    // it.
    static ScriptJournal j;
    return j;
}

class FakeLuaApi : public I_LuaApi {
public:
    bool isTrans(std::int32_t) override { return false; }
    std::int32_t getLightLevel(std::int32_t) override { return 0; }
    bool getSubNodes(std::int32_t, SubNodeRecord*, std::int32_t, std::int32_t*) override { return false; }
    void init() override { ++scriptJournal().inits; }
    void startTimer() override { ++scriptJournal().timers; }
    bool onReadyInsert(int id, int x, int y, int z, int px, int py, int pz) override
    {
        // The target cube is written first and the picked cube after it.
        note("ready " + std::to_string(id) + " " + str({x, y, z}) + " picked " + str({px, py, pz}));
        return scriptJournal().takeOver;
    }
    bool onCreate(int id, int x, int y, int z) override
    {
        return note("create " + std::to_string(id) + " " + str({x, y, z}));
    }
    bool onRemove(int id, int x, int y, int z) override
    {
        return note("remove " + std::to_string(id) + " " + str({x, y, z}));
    }
    // Just the second position is logged, together with both ids; the first position is left out
    // of the line.
    bool onRoundInsert(int id, int nid, pos_t<int>, pos_t<int> n) override
    {
        return note("round+ " + std::to_string(id) + " n" + std::to_string(nid) + " " + str(n));
    }
    bool onRoundRemove(int id, int nid, pos_t<int>, pos_t<int> n) override
    {
        return note("round- " + std::to_string(id) + " n" + std::to_string(nid) + " " + str(n));
    }

private:
    // Returns true so that a notification can log and answer in one statement.
    static bool note(const std::string& s)
    {
        scriptJournal().lines.push_back(s);
        return true;
    }
};

// Registers a module name for one scope, or takes a registered one away.
class ScopedModule {
public:
    // Passing a null create only takes the registered module away. The name is kept as a pointer,
    // so it must outlive this object; a string literal does.
    ScopedModule(const char* name, Plug::CreateModuleFn create, Plug::FreeModuleFn free) : name_(name)
    {
        // The old entry and its interface type are read before the name is unregistered, so that
        // the destructor can put them back and a replacement is registered with the same type.
        had_ = Plug::g_manager->findModule(name, &oldCreate_, &oldFree_) == 1;
        iface_ = Plug::g_manager->interfaceOf(name);
        if (had_)
            Plug::g_manager->unregisterModule(name);
        if (create)
            Plug::g_manager->registerModule(name, create, free, iface_);
    }
    ~ScopedModule()
    {
        // The replacement is removed before the old entry returns under the same name. Scopes for
        // one name must therefore end in reverse order of their creation.
        Plug::g_manager->unregisterModule(name_);
        if (had_)
            Plug::g_manager->registerModule(name_, oldCreate_, oldFree_, iface_);
    }

private:
    const char* name_;
    bool had_ = false;
    Plug::CreateModuleFn oldCreate_ = nullptr;
    Plug::FreeModuleFn oldFree_ = nullptr;
    const std::type_info* iface_ = nullptr; // what the services test checks stays put
};

// The pointer is turned into I_LuaApi before it becomes void, and the free function casts back to
// that same type. Both sides must name the same interface, or the address could be wrong.
inline void* createFakeLuaApi() { return static_cast<I_LuaApi*>(new FakeLuaApi()); }
inline void freeFakeLuaApi(void* p) { delete static_cast<I_LuaApi*>(p); }

// A player that shows its fields to the tests.
class OpenPlayer : public LocPlayer {
public:
    using LocPlayer::checker_;
    using LocPlayer::digHook_;
    using LocPlayer::digTimer_;
    using LocPlayer::drinkTimer_;
    using LocPlayer::flyAllowed_;
    using LocPlayer::flying_;
    using LocPlayer::flySeconds_;
    using LocPlayer::flyTimer_;
    using LocPlayer::hitPoint_;
    using LocPlayer::lastDigMs_;
    using LocPlayer::lieWen_;
    using LocPlayer::oxygenTimer_;
    using LocPlayer::pickedCube_;
    using LocPlayer::pickedFace_;
    using LocPlayer::placeHook_;
    using LocPlayer::placeTimer_;
    using LocPlayer::selectFrame_;
    using LocPlayer::signFrame_;
    using LocPlayer::signPos_;
    using LocPlayer::signs_;
    using LocPlayer::tapTicks_;
    using LocPlayer::tapTimer_;
};

// The services are published as members, before SetUp() runs, while the player exists only after
// make(). A test can thus write files and adjust the doubles first, then make the player, feed it
// messages and move the clock with run().
class Player : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old root and engine block are saved before the first assertion, because TearDown()
        // still runs when SetUp() fails and restores both.
        oldRoot_ = platform::resourceRoot();
        root_ = testsupport::makeTempDir() + "/";
        platform::setResourceRoot(root_);
        ctx_ = Plug::context();
        oldBlock_ = ctx_->engineBlock;
        // The context is shared by the whole process, so the block of this fixture stands in only
        // until TearDown().
        ctx_->engineBlock = &block;
        block.log = [this](const wchar_t* t) { logLines.push_back(t); };
        block.showTip = [this](const wchar_t* t) { engineTips.push_back(t); };
        // Chosen before the engine is made, so that init() below opens no window.
        gEngine::useDriver(irr::video::EDT_NULL);
        engine = std::make_unique<gEngine>();
        ASSERT_TRUE(engine->init(0, 0, L"test", false));
        block.engine = engine.get();
        camera = engine->createCamera();
        ASSERT_NE(nullptr, camera);
        messages.init();
        net.init();
        // Clears what an earlier test in the same process left behind.
        scriptJournal() = ScriptJournal();
    }

    void TearDown() override
    {
        // The player goes before the engine it was working on, and the engine before the block
        // that points to it is taken out of the context.
        player.reset();
        engine.reset();
        ctx_->engineBlock = oldBlock_;
        platform::setResourceRoot(oldRoot_);
        // The driver choice outlives the engine, so it is set back for tests that follow in this
        // process.
        gEngine::useDriver(irr::video::EDT_OPENGL);
    }

    // Writes a file under the resource root.
    void file(const std::string& rel, const std::string& bytes = "x")
    {
        const std::string path = root_ + rel;
        const std::string dir = path.substr(0, path.rfind('/'));
        // The parent folders are made first, since fopen() does not create them. A failed
        // assertion leaves this method, not the calling test.
        ASSERT_EQ(0, std::system(("mkdir -p '" + dir + "'").c_str()));
        coretestWrite(path, bytes);
    }
    static void coretestWrite(const std::string& path, const std::string& bytes)
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    // The item table "config/terrain.jml", packed as the build packs it.
    void items(const std::string& rows)
    {
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?><terrain>" + rows + "</terrain>";
        // Transforms the text in place, so the file receives the packed form and not the plain
        // XML.
        jml::transform(xml);
        file("config/terrain.jml", xml);
    }

    void make()
    {
        // On a second call the new player is constructed before the old one is destroyed, so the
        // two exist together for a moment.
        player = std::make_unique<OpenPlayer>();
        player->start();
    }
    // Feeds one server message into the network client's parser.
    void feed(int id, const std::string& payload)
    {
        // Kept in a local string because the parser is handed a pointer into it, which must stay
        // valid during the call.
        std::string body = nettest::body(id, payload);
        net.parseMsg(body.data(), int(body.size()));
    }
    // A JSON command (message 160) whose context is a text.
    void command(const std::wstring& cmdType, const std::wstring& context)
    {
        std::wstring escaped;
        for (wchar_t c : context) {
            // Quotes and backslashes get a backslash in front, so a context that is itself JSON
            // survives as one string value. Other characters, and the command type, go in
            // unchanged.
            if (c == L'"' || c == L'\\')
                escaped += L'\\';
            escaped += c;
        }
        feed(160, nettest::utf16z(L"{\"cmdType\":\"" + cmdType + L"\",\"context\":\"" + escaped + L"\"}"));
    }
    void enterMap(int type, int owner = 0)
    {
        // The record is the type and the owner as two 32-bit little-endian numbers, followed by
        // 132 zero bytes: 140 bytes in all.
        std::string rec = nettest::le32(type) + nettest::le32(owner) + std::string(132, '\0');
        feed(183, rec);
    }
    // Runs the shared timers for `ms` milliseconds of the hand-driven clock, in 10 ms steps.
    void run(int ms)
    {
        // The time is rounded up to whole steps: run(25) moves the clock by 30 ms. Updating after
        // each step lets a repeating timer fire at its own times instead of once after one big
        // jump.
        for (int t = 0; t < ms; t += 10) {
            clock.advanceMs(10);
            timers.update();
        }
    }
    void eye(float x, float y, float z) { camera->setPosition(x, y, z); }

    std::string root_, oldRoot_;
    PlugContext* ctx_ = nullptr;
    EngineBlock* oldBlock_ = nullptr;
    EngineBlock block;
    std::vector<std::wstring> logLines, engineTips;
    std::unique_ptr<gEngine> engine;
    I_Camera* camera = nullptr;

    // The clock comes before the factory so that it exists when the timers are built. In the pairs
    // that follow, each object is declared before its publisher, so it is withdrawn before it is
    // destroyed.
    testsupport::ManualClock clock;
    TimerFactory timers;
    ScopedPublish publishTimers{svc::TimerFactory, static_cast<I_TimerFactory*>(&timers)};
    FakeMapLayer map;
    ScopedPublish publishMap{svc::MapLayer, static_cast<I_MapLayer*>(&map)};
    FakeUI ui;
    ScopedPublish publishUI{svc::UI, static_cast<I_UI*>(&ui)};
    FakeCameraEx cameraEx;
    ScopedPublish publishCameraEx{svc::CameraEx, static_cast<I_CameraEx*>(&cameraEx)};
    DataCenter data;
    ScopedPublish publishData{svc::DataCenter, static_cast<I_DataCenter*>(&data)};
    LiteMsg messages;
    ScopedPublish publishMessages{svc::LiteMsg, static_cast<I_LiteMsg*>(&messages)};
    NetClient net;
    ScopedPublish publishNet{svc::NetClient, static_cast<I_NetClient*>(&net)};
    // Published as null, so tests start without a bag; a derived fixture can publish one over it.
    ScopedPublish noKnapsack{svc::Knapsack, nullptr};
    // There is no ready script service. Code that creates the "LuaApi" module by name gets the
    // fake registered below.
    ScopedPublish noScript{svc::LuaApi, nullptr};
    ScopedModule script{"LuaApi", &createFakeLuaApi, &freeFakeLuaApi};
    std::unique_ptr<OpenPlayer> player;
};

} // namespace playertest
