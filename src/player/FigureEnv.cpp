/*
 * Fills the environment with functions that look up the engine or a service each time they run.
 * They capture nothing, so the environment can be built before those exist and keeps working when
 * they change; until then each call gives a fallback or does nothing. Only root is fixed at the
 * time of the call.
 */
#include "player/FigureEnv.h"

#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/config/I_SaveOption.h"
#include "core/config/UserOptions.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "core/text/TextConv.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_gEngine.h"
#include "engine/camera/I_Camera.h"
#include "engine/node/I_MeshSec.h"
#include "engine/sound/I_Sound.h"
#include "contracts/I_LocPlayer.h"

#include <cstdlib>
#include <ctime>

namespace {

I_gEngine* engine()
{
    const PlugContext* ctx = Plug::context();
    return ctx && ctx->engineBlock ? ctx->engineBlock->engine : nullptr;
}

} // namespace

FigureEnv engineFigureEnv()
{
    FigureEnv env;
    env.createSpirit = []() -> I_Spirit* {
        I_gEngine* e = engine();
        return e ? e->createSpirit() : nullptr;
    };
    env.createText = [](const wchar_t* text) -> I_TextSec* {
        I_gEngine* e = engine();
        return e ? e->createTextSec(text) : nullptr;
    };
    env.rootNode = []() -> I_BaseNode* {
        I_gEngine* e = engine();
        return e ? e->getRootNode() : nullptr;
    };
    // Without an engine the light counts as 100, full daylight.
    env.skyLight = [] {
        I_gEngine* e = engine();
        return e ? e->getSkyLight() : 100;
    };
    env.cameraPos = [] {
        I_gEngine* e = engine();
        I_Camera* camera = e ? e->getCamera() : nullptr;
        return camera ? camera->getPosition() : posge(0, 0, 0);
    };
    env.playSound = [](int id) {
        if (I_Sound* sound = Plug::find(svc::Sound))
            sound->playById(id);
    };
    env.playHit = [] {
        if (I_Sound* sound = Plug::find(svc::Sound))
            sound->playHit();
    };
    // Without a timer factory fn is dropped and does not run.
    env.delayCall = [](std::function<void()> fn, int ms) {
        if (I_TimerFactory* timers = Plug::find(svc::TimerFactory))
            timers->addDelayCall(std::move(fn), ms);
    };
    // srand() resets the one generator that random also draws from, so its rolls after an idleRoll
    // continue from this second's seed.
    env.idleRoll = [] {
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        return std::rand();
    };
    env.random = [] { return std::rand(); };
    // Answers false when there is no local player, leaving out as it was.
    env.itemDef = [](int id, SItem& out) {
        I_LocPlayer* player = Plug::find(svc::LocPlayer);
        return player && player->getItem(id, out);
    };
    env.mapReady = [] {
        const PlugContext* ctx = Plug::context();
        return ctx && ctx->engineBlock && ctx->engineBlock->mapReady;
    };
    env.root = utf8ToWide(platform::resourceRoot());
    return env;
}

// With a fallback of 8, a stored 0 answers 8 and is replaced by 8 in the file, while a stored 3 is
// returned with no write. Without an option store the fallback is returned and nothing is saved.
int readFullModelCount(const wchar_t* key, int fallback)
{
    I_SaveOption* options = useroptions::get();
    if (!options)
        return fallback;
    int value = options->getInt(key);
    if (value < 1) {
        value = fallback;
        options->setInt(key, value);
        options->save();
    }
    return value;
}
