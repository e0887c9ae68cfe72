#include "app/GameMain.h"

#include "core/I_xClient.h"
#include "core/plug/Plug.h"
#include "contracts/I_GameSDK.h"

PLUG_REGISTER_MODULE(GameMain, I_GameMain)

namespace {

// Modules are published under their names even when they could not be made,
// so that lookups find an entry either way.
template <class I>
I* createAndPublish(Plug::Service<I> key, Plug::Module<I> module)
{
    I* instance = Plug::create(module);
    Plug::publish(key, instance);
    return instance;
}

} // namespace

int GameMain::init(int)
{
    // Constructors only: each module is initialised later by whoever needs it,
    // and none may touch the engine block yet.
    auto* sdk = createAndPublish(svc::GameSDK, mod::GameSDK);
    createAndPublish(svc::MultiLanguage, mod::MultiLanguage);
    createAndPublish(svc::LiteMsg, mod::LiteMsg);
    createAndPublish(svc::xClient, mod::xClient);
    createAndPublish(svc::Config, mod::Config);
    createAndPublish(svc::UI, mod::UI);
    if (sdk)
        sdk->initSDK();
    createAndPublish(svc::StartUI, mod::StartUI);
    createAndPublish(svc::World, mod::World);
    createAndPublish(svc::ChatForm, mod::ChatForm);
    createAndPublish(svc::KeyState, mod::KeyState);

    auto* client = Plug::find(svc::xClient);
    if (!client || client->init() == 0)
        return 0;
    return 1;
}
