#include "app/GameMain.h"

#include "core/I_xClient.h"
#include "core/plug/Plug.h"
#include "sdk/bridge/I_GameSDK.h"

PLUG_REGISTER_MODULE(GameMain, I_GameMain)

namespace {

// Modules are published under their names even when they could not be made,
// so that lookups find an entry either way.
void* createAndPublish(const char* name)
{
    void* module = Plug::createModule(name);
    Plug::publish(name, module);
    return module;
}

} // namespace

int GameMain::init(int)
{
    // Constructors only: each module is initialised later by whoever needs it,
    // and none may touch the engine block yet.
    auto* sdk = static_cast<I_GameSDK*>(createAndPublish("GameSDK"));
    for (const char* name : {"MultiLanguage", "LiteMsg", "xClient", "Config", "UI"})
        createAndPublish(name);
    if (sdk)
        sdk->initSDK();
    for (const char* name : {"StartUI", "World", "ChatForm", "KeyState"})
        createAndPublish(name);

    auto* client = Plug::find<I_xClient>("xClient");
    if (!client || client->init() == 0)
        return 0;
    return 1;
}
