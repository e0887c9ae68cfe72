// libFuzzer target: other players' arrows (message 156) as the game receives
// them. Frames go through the network client's parser to the fight module's
// bow, as the world hands them over, on the engine over Irrlicht's null
// driver with the shipped weapon tables; time passes between them, so the
// arrows fly their paths in drawn frames, land and leave the scene.
//
// Input: steps of an op byte, a little-endian u16 length and that many
// bytes. Op 0 delivers the bytes as the payload of 156; op 1 lets the frame
// loop run for a u16 number of milliseconds (at most 6 s per step); op 2
// delivers a shot of the shipped bow's first arrow kind from the twelve bytes
// given (three i32) to the camera's place, so the path is one the bow knows.
#include "base/Platform.h"
#include "contracts/I_FightBase.h"
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/timer/TimerFactory.h"
#include "engine/camera/I_Camera.h"
#include "engine/gEngine.h"
#include "fuzz/FuzzDefaults.h"
#include "net/NetClient.h"
#include "net/NetRecords.h"
#include "player/FightBase.h"
#include "player/FightScene.h"
#include "support/ManualClock.h"
#include "support/ScopedPublish.h"

#include <irrlicht.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

std::uint16_t u16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// The shipped bow's first arrow kind ("ThrownWeapon.jml").
constexpr int kArrow = 6301;

// Made once: an engine and the fight module for the run. Each input ends
// with every arrow landed and gone from the scene.
struct Kit {
    testsupport::ManualClock clock;
    TimerFactory timers;
    testsupport::ScopedPublish publishTimers{svc::TimerFactory, static_cast<I_TimerFactory*>(&timers)};
    EngineBlock block;
    gEngine engine;
    NetClient client;
    testsupport::ScopedPublish publishNet{svc::NetClient, static_cast<I_NetClient*>(&client)};
    std::unique_ptr<FightBase> fight;
    I_Camera* camera = nullptr;
    irr::scene::ISceneNode* root = nullptr;
    irr::u32 baseline = 0;

    Kit()
    {
        block.log = [](const wchar_t*) {};
        Plug::context()->engineBlock = &block;
        gEngine::useDriver(irr::video::EDT_NULL);
        engine.setRunLoopPump([] {});
        if (!engine.init(320, 240, L"arrows", false))
            std::abort();
        block.engine = &engine;
        camera = engine.createCamera();
        if (camera)
            camera->setPosition(80000, 7000, 80000);
        root = engine.device()->getSceneManager()->getRootSceneNode();
        client.init();
        fight = std::make_unique<FightBase>();
        fight->Start();
        if (!fight->bow())
            std::abort();
        // As the world hands another player's shot to the bow.
        client.onShot = [this](shootArrowInfo shot) {
            I_WeaponBase* bow = fight->selectWeapon(3);
            if (!bow)
                return;
            auto f = [](const std::int32_t* v) { return posge(float(v[0]), float(v[1]), float(v[2])); };
            bow->showShot(shot.ammoType, f(shot.start), f(shot.end), f(shot.rotation));
        };
        runFor(200);
        baseline = root->getChildren().size();
    }

    void deliver(int id, const void* payload, std::size_t len)
    {
        std::vector<char> body(5 + len);
        body[0] = char(id);
        const std::uint32_t n = std::uint32_t(len);
        std::memcpy(body.data() + 1, &n, 4);
        if (len)
            std::memcpy(body.data() + 5, payload, len);
        client.parseMsg(body.data(), int(body.size()));
    }

    void knownShot(const std::uint8_t* p)
    {
        shootArrowInfo shot;
        std::memcpy(shot.start, p, 12);
        shot.end[0] = 80000;
        shot.end[1] = 7000;
        shot.end[2] = 80000;
        shot.ammoType = kArrow;
        deliver(156, &shot, sizeof shot);
    }

    // Frames of 50 ms: the engine's clock, the timers and a drawn scene.
    void runFor(int ms)
    {
        irr::ITimer* t = engine.device()->getTimer();
        for (int at = 0; at < ms; at += 50) {
            clock.advanceMs(50);
            t->setTime(t->getTime() + 50);
            timers.update();
            engine.drawFrame();
        }
    }

    void finish()
    {
        // The longest path the bow flies, then the arrows' delete animators.
        for (int i = 0; i < 200 && root->getChildren().size() > baseline; ++i)
            runFor(500);
        if (root->getChildren().size() > baseline) {
            for (irr::scene::ISceneNode* n : root->getChildren())
                std::fprintf(stderr, "left: type %d name %s visible %d animators %d\n", int(n->getType()),
                             n->getName(), int(n->isVisible()), int(n->getAnimators().size()));
            std::abort(); // an arrow never landed
        }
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
            kit->deliver(156, bytes, len);
        else if (op == 1)
            kit->runFor(len >= 2 ? std::min(6000, int(u16(bytes))) : 0);
        else if (len >= 12)
            kit->knownShot(bytes);
    }
    kit->finish();
    return 0;
}
