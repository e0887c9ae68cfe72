// The camera controller on the real engine facade (null driver) over a floor
// of cubes the test lays out. The map layer, the UI, the start screen, the
// network client and the sound are recording doubles published under their
// module names; the data centre, the key commands and the timers are the real
// ones, the timers on a hand-driven clock. Time moves only in run().
#pragma once

#include "engine/EngineFixture.h"

#include "core/config/I_Config.h"
#include "core/data/DataCenter.h"
#include "engine/camera/xCamera.h"
#include "engine/input/KeyState.h"
#include "engine/sound/I_Sound.h"
#include "engine/sound/I_StepSound.h"
#include "net/I_NetClient.h"
#include "net/I_StartUI.h"
#include "net/NetSubInterfaces.h"
#include "base/oCube.h"
#include "player/CameraEx.h"
#include "contracts/I_UI.h"
#include "world/I_MapLayer.h"
#include "world/WorldFixtures.h"
#include "support/ModuleDoubles.h"
#include "support/NetDoubles.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace cameratest {

using worldtest::ScopedPublish;
using Cube = std::tuple<int, int, int>;

// Cube kinds of the tests that stop the body; the others (water 8, ladder
// 1006, kind 105) are passed through.
inline bool solidKind(int type) { return type != 0 && type != 8 && type != 105 && type != 1006; }

class FakeMap : public testsupport::NullMapLayer {
public:
    std::map<Cube, oCube> cubes;
    std::function<bool(pos_t<int>)> shown = [](pos_t<int>) { return true; };
    std::function<bool(int, int)> areaReady = [](int, int) { return true; };
    bool clearAtOnce = true;
    std::function<void()> pendingClear;
    std::vector<pos_t<int>> leaps, digs;
    int areaQueries = 0;

    void set(int x, int y, int z, int type)
    {
        oCube c{};
        c.setFlag(oCube::Present, true);
        c.setType(type);
        cubes[{x, y, z}] = c;
    }
    int typeAt(int x, int y, int z) const
    {
        auto it = cubes.find({x, y, z});
        return it == cubes.end() ? 0 : it->second.type();
    }

    void clearMap(std::function<void()> done) override
    {
        if (clearAtOnce)
            done();
        else
            pendingClear = std::move(done);
    }
    bool digCube(pos_t<int> cube, bool) override
    {
        digs.push_back(cube);
        cubes.erase({cube.x, cube.y, cube.z});
        return true;
    }
    oCube* getCube(int x, int y, int z) override
    {
        auto it = cubes.find({x, y, z});
        if (it != cubes.end())
            return &it->second;
        air_ = oCube{};
        return &air_;
    }
    void leapToPos(int x, int z) override { leaps.push_back({x, 0, z}); }
    // Kinds solid in their own mesh's shape (collision value 2), not as a unit cube.
    std::set<int> shapedKinds;
    int getCubeCollision(int type) override
    {
        if (!solidKind(type))
            return 0;
        return shapedKinds.count(type) ? 2 : 1;
    }
    bool isChunkShown(pos_t<int> cube) override { return shown(cube); }
    bool isAreaReady(int x, int z) override
    {
        ++areaQueries;
        return areaReady(x, z);
    }
};

class RecUI : public testsupport::NullUI {
public:
    std::vector<std::pair<std::wstring, int>> tips;
    std::vector<std::array<int, 3>> taskEvents;
    std::vector<int> homePraise, familyPraise;
    int hunger = 0;
    int hudShown = 0;
    bool deadNow = false;

    void showTip(const wchar_t* text, int ms, const std::uint32_t*) override { tips.push_back({text, ms}); }
    bool isDead() override { return deadNow; }
    void setHudVisible(bool visible) override { hudShown += visible ? 1 : 0; }
    void onTaskEvent(int kind, int id, int count, const wchar_t*) override
    {
        taskEvents.push_back({kind, id, count});
    }
    void showHomePraise(int id) override { homePraise.push_back(id); }
    void showFamilyPraise(int id) override { familyPraise.push_back(id); }
    void changeHunger(int delta) override { hunger += delta; }
    // The oxygen as the HUD keeps it (0 to 10), and the steps taken with none
    // left (each one a drowning hit).
    int oxygen = 10, drowningHits = 0;
    void changeOxygen(int delta) override
    {
        if (oxygen + delta < 0)
            ++drowningHits;
        oxygen = std::clamp(oxygen + delta, 0, 10);
    }
    // The drinks taken in the water.
    int drinks = 0;
    void changeThirst(int delta) override { drinks += delta == 3 ? 1 : 0; }
};

class RecStartUI : public I_StartUI {
public:
    std::vector<std::string> calls;
    // Whether the wait for the ground is shown now.
    bool groundWait = false;
    void showGroundWait(bool waiting) override { groundWait = waiting; }
    void start() override {}
    void showWelcome(bool show) override { calls.push_back(show ? "welcome on" : "welcome off"); }
    bool pumpOnce() override { return true; }
    void finishStart(bool keep) override { calls.push_back(keep ? "finish keep" : "finish"); }
    void showConnectState(bool) override {}
    int getServerNo() override { return 0; }
};

// Records what the controller sends (properties, commands, cube operations
// and the scene's messages 26 and 27); every other request is refused.
class RecNet : public testsupport::RecordingNet, public testsupport::NullScene {
public:
    std::vector<std::pair<int, std::vector<unsigned char>>> sceneMessages;

    bool createCopyMap(const void* r) override { return scene(26, r); }
    bool enterCopyMap(const void* r) override { return scene(27, r); }
    I_SCENE* getScene() override { return this; }

private:
    bool scene(int id, const void* r)
    {
        const auto* b = static_cast<const unsigned char*>(r);
        sceneMessages.push_back({id, std::vector<unsigned char>(b, b + 80)});
        return true;
    }
};

class RecSteps : public I_StepSound {
public:
    std::vector<int> steps;
    bool playStep(int type) override
    {
        steps.push_back(type);
        return true;
    }
    int init() override { return 0; }
    void release() override {}
};

class RecSound : public testsupport::NullSound {
public:
    RecSteps steps;
    int initStepSound(I_StepSound** out) override
    {
        *out = &steps;
        return 0;
    }
};

class FakeConfig : public I_Config {
public:
    ConfInfo conf;
    void load() override {}
    int getLanguage() override { return 0; }
    ConfString getString(int id) override { return {id, L"", L"", L""}; }
    ConfString getString2(int id) override { return {id, L"", L"", L""}; }
    ConfInfo* getConf() override { return &conf; }
    const wchar_t* getLocation() override { return L"cn"; }
    void setFlag(int) override {}
};

// The map-entry record: type, the two praise ids and the map's box.
inline std::vector<char> mapEntry(int type, int minX, int minZ, int maxX, int maxZ, int homeId = 0,
                                  int familyId = 0)
{
    std::vector<char> r(140, 0);
    const auto put = [&](int offset, int v) { std::memcpy(r.data() + offset, &v, sizeof v); };
    put(0, type);
    put(4, homeId);
    put(8, minX);
    put(16, minZ);
    put(20, maxX);
    put(28, maxZ);
    put(100, familyId);
    return r;
}

class CameraRig : public EngineFixture, public worldtest::Clocked {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        ASSERT_TRUE(open());
        block_.engine = engine_.get();
        block_.threadedRender = true; // the collision callback reads cubes
        block_.runTasks = [this] {
            ++taskRuns;
            return true;
        };
        device()->getTimer()->stop();
        device()->getTimer()->setTime(now);
        engine_->isCubePassable = [this](int x, int y, int z) { return !solidKind(map.typeAt(x, y, z)); };
        data.setMapInitInfo(mapEntry(0, 0, 0, 3200, 3200).data());
        config.conf.develop = true;
    }
    void TearDown() override
    {
        camera.reset();
        // The virtual timer is the whole process's: going again for later tests.
        if (engine_ && device())
            while (device()->getTimer()->isStopped())
                device()->getTimer()->start();
        EngineFixture::TearDown();
    }

    irr::IrrlichtDevice* device() { return engine_->device(); }

    // A cube of the map; solid kinds also get triangles for the collision body.
    void addCube(int x, int y, int z, int type = 1)
    {
        map.set(x, y, z, type);
        if (!solidKind(type))
            return;
        auto* node =
            scene()->addCubeSceneNode(100.f, nullptr, -1, {x * 100.f + 50, y * 100.f + 50, z * 100.f + 50});
        node->updateAbsolutePosition();
        auto* sel = scene()->createTriangleSelector(node->getMesh(), node);
        block_.worldSelector->addTriangleSelector(sel);
        sel->drop();
    }
    // A cube of a kind solid in its mesh's shape: a box from `lo` to `hi`
    // in the cube's own units (0 to 100 across; a mesh may reach above it).
    void addShapedCube(int x, int y, int z, int type, irr::core::vector3df lo, irr::core::vector3df hi)
    {
        map.shapedKinds.insert(type);
        map.set(x, y, z, type);
        const irr::core::vector3df corner(x * 100.f, y * 100.f, z * 100.f);
        auto* node = scene()->addCubeSceneNode(1.f, nullptr, -1, corner + (lo + hi) * 0.5f, {}, hi - lo);
        node->updateAbsolutePosition();
        auto* sel = scene()->createTriangleSelector(node->getMesh(), node);
        block_.worldSelector->addTriangleSelector(sel);
        sel->drop();
    }
    void addFloor(int y, int x0, int x1, int z0, int z1, int type = 1)
    {
        for (int x = x0; x <= x1; ++x)
            for (int z = z0; z <= z1; ++z)
                addCube(x, y, z, type);
    }

    // Makes and starts the controller; the camera stands at `eye`.
    CameraEx& startController(irr::core::vector3df eye = {450, 275, 450})
    {
        camera = std::make_unique<CameraEx>();
        camera->start();
        engine_->cameraNode()->setInputReceiverEnabled(false); // the tests walk it
        cam()->setPosition(eye.X, eye.Y, eye.Z);
        return *camera;
    }
    // The first map load is done: the camera shows and the ticks count.
    void firstLoadDone() { engine_->postUserEvent(10, 0); }
    xCamera* cam() { return static_cast<xCamera*>(engine_->getCamera()); }
    irr::core::vector3df eye() { return cam()->getPosition(); }
    // Whether the collision body is on the camera (no-clip takes it off).
    bool bodyAttached()
    {
        auto* body = cam()->playerCollision();
        for (auto* a : engine_->cameraNode()->getAnimators())
            if (a == body)
                return true;
        return false;
    }
    void place(float x, float y, float z) { cam()->setPosition(x, y, z); }

    // Runs the game for ms in 10 ms steps: clock, shared timers, scene
    // animation, and the tick (user event 2) every 50 ms.
    void run(int ms, irr::core::vector3df walkPerStep = {})
    {
        for (int t = 0; t < ms; t += 10) {
            now += 10;
            clock.advanceMs(10);
            timers.update();
            if (walkPerStep != irr::core::vector3df()) {
                const auto p = eye() + walkPerStep;
                place(p.X, p.Y, p.Z);
            }
            device()->getTimer()->setTime(now);
            scene()->getRootSceneNode()->OnAnimate(now);
            if ((now - tickBase) % 50 == 0)
                engine_->postUserEvent(2, 50);
        }
    }
    // Only the shared timers run (the controller's 10 ms timers among them).
    void runTimers(int ms)
    {
        for (int t = 0; t < ms; t += 10) {
            clock.advanceMs(10);
            timers.update();
        }
    }
    // The game loop's frames (user event 9), without time passing.
    void frames(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            engine_->postUserEvent(9, 0);
    }
    // One tick of the controller, without time passing.
    void tick() { engine_->postUserEvent(2, 50); }
    void command(const wchar_t* text) { keys.sendKeyCmd(text); }

    FakeMap map;
    RecUI ui;
    RecStartUI startUI;
    RecNet net;
    RecSound sound;
    DataCenter data;
    KeyState keys;
    FakeConfig config;
    ScopedPublish publishMap{svc::MapLayer, static_cast<I_MapLayer*>(&map)};
    ScopedPublish publishUI{svc::UI, static_cast<I_UI*>(&ui)};
    ScopedPublish publishStart{svc::StartUI, static_cast<I_StartUI*>(&startUI)};
    ScopedPublish publishNet{svc::NetClient, static_cast<I_NetClient*>(&net)};
    ScopedPublish publishSound{svc::Sound, static_cast<I_Sound*>(&sound)};
    ScopedPublish publishData{svc::DataCenter, static_cast<I_DataCenter*>(&data)};
    ScopedPublish publishKeys{svc::KeyState, static_cast<I_KeyState*>(&keys)};
    ScopedPublish publishConfig{svc::Config, static_cast<I_Config*>(&config)};

    std::unique_ptr<CameraEx> camera;
    int taskRuns = 0;
    irr::u32 now = 1000;
    irr::u32 tickBase = 1000;
};

} // namespace cameratest
