// The name tables of core/plug/Services.h against what the program registers:
// every built module answers its name with an instance of its declared
// interface, every built registry key is published from a module whose
// interface converts to the key's, and the names marked as not built are not
// registered by the program.
#include "core/plug/Plug.h"

#include "base/I_Chunk.h"
#include "core/I_GameMain.h"
#include "core/I_xClient.h"
#include "core/config/I_Config.h"
#include "core/config/I_SaveOption.h"
#include "core/data/I_DataCenter.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/msg/I_LiteMsg.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_BrightCalc.h"
#include "engine/I_LuaApi.h"
#include "engine/I_gEngine.h"
#include "engine/input/I_KeyState.h"
#include "engine/input/I_TxtFrame.h"
#include "engine/input/I_TxtInput.h"
#include "engine/render/I_ImgCover.h"
#include "engine/render/I_Render.h"
#include "engine/sound/I_FModSound.h"
#include "engine/sound/I_Sound.h"
#include "contracts/I_World.h"
#include "contracts/I_Knapsack.h"
#include "net/I_CenSvrClient.h"
#include "net/I_NetClient.h"
#include "net/I_StartUI.h"
#include "net/I_TcpLayer.h"
#include "net/I_TcpLink.h"
#include "net/I_URLRequest.h"
#include "net/I_Zlibs.h"
#include "contracts/I_CameraEx.h"
#include "contracts/I_FightBase.h"
#include "contracts/I_LocPlayer.h"
#include "contracts/I_PlayerMgr.h"
#include "contracts/I_SpiritMgr.h"
#include "contracts/I_Task.h"
#include "contracts/I_PropsPurchase.h"
#include "contracts/I_Store.h"
#include "contracts/I_StoreGoodsItem.h"
#include "contracts/I_CActivity.h"
#include "contracts/I_OnlineRewards.h"
#include "contracts/I_Promotions.h"
#include "contracts/I_QianDaoReward.h"
#include "ui/chat/I_ChatForm.h"
#include "contracts/I_GameSDK.h"
#include "sdk/bridge/I_GameSDKIOS.h"
#include "contracts/I_Family.h"
#include "contracts/I_Friend.h"
#include "contracts/I_Team.h"
#include "contracts/I_PersonalHome.h"
#include "world/I_BaseData.h"
#include "contracts/I_UI.h"
#include "world/I_Map.h"
#include "world/I_MapLayer.h"
#include "world/I_OptCube.h"
#include "world/I_UpdateInfo.h"
#include "world/I_xOptCube.h"

#include "core/standins/StandIns.h"
#include "support/ScopedPublish.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace {

struct BuiltModule {
    const char* name;
    const std::type_info& declared;
    std::function<bool()> creates; // through the declaration; the instance is freed again
};

// A module's instance, made and freed through its declaration.
template <class I>
bool creates(Plug::Module<I> module)
{
    return Plug::createPrivate(module) != nullptr;
}

const std::vector<BuiltModule>& builtModules()
{
#define ROW(Name, Type) {#Name, typeid(Type), [] { return creates(mod::Name); }},
    static const std::vector<BuiltModule> rows{PLUG_BUILT_MODULES(ROW)};
#undef ROW
    return rows;
}

struct BuiltService {
    const char* key;
    const char* module;
    // Publishes a new instance of the module under the key and answers
    // whether the key then finds that instance as its interface.
    std::function<bool()> findsWhatItsModuleMade;
};

// The module must hand out something the key's interface can hold; the
// compiler checks that, the run checks that the lookup gives it back.
template <class I, class M>
bool publishedAsItsKey(Plug::Service<I> key, Plug::Module<M> module)
{
    static_assert(std::is_base_of_v<I, M>, "the module's interface does not implement the key's");
    auto instance = Plug::createPrivate(module);
    if (!instance)
        return false;
    testsupport::ScopedPublish published(key, instance.get());
    I* expected = instance.get();
    return Plug::find(key) == expected;
}

const std::vector<BuiltService>& builtServices()
{
#define ROW(Key, Type, Module) {#Key, #Module, [] { return publishedAsItsKey(svc::Key, mod::Module); }},
    static const std::vector<BuiltService> rows{PLUG_BUILT_SERVICES(ROW)};
#undef ROW
    return rows;
}

std::vector<std::string> namesOf(std::initializer_list<const char*> names)
{
    return std::vector<std::string>(names.begin(), names.end());
}

bool registered(const std::string& name)
{
    Plug::CreateModuleFn create = nullptr;
    Plug::FreeModuleFn free = nullptr;
    return Plug::g_manager->findModule(name.c_str(), &create, &free) == 1;
}

bool standIn(const std::string& name)
{
    const auto& names = standins::kRegisteredNames;
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

} // namespace

TEST(Services, EveryBuiltModuleIsRegisteredWithItsDeclaredInterfaceAndCreates)
{
    for (const BuiltModule& m : builtModules()) {
        SCOPED_TRACE(m.name);
        ASSERT_TRUE(registered(m.name));
        const std::type_info* iface = Plug::g_manager->interfaceOf(m.name);
        ASSERT_NE(nullptr, iface) << "registered without its interface";
        EXPECT_EQ(std::string(m.declared.name()), iface->name())
            << "the create function returns another type than Services.h declares";
        EXPECT_TRUE(m.creates());
    }
}

TEST(Services, EveryBuiltKeyFindsTheInstanceOfItsModule)
{
    std::set<std::string> built;
    for (const BuiltModule& m : builtModules())
        built.insert(m.name);
    for (const BuiltService& s : builtServices()) {
        SCOPED_TRACE(s.key);
        EXPECT_TRUE(built.count(s.module)) << s.module << " is not a built module";
        EXPECT_TRUE(s.findsWhatItsModuleMade());
    }
}

// A name marked "to come" that the program registers has been built: its row
// moves to the built table, where the tests above check it. Only the test
// binary's stand-ins may use those names meanwhile.
TEST(Services, NamesNotBuiltAreNotRegisteredAndEveryRegisteredNameIsDeclared)
{
    std::set<std::string> declared;
#define NAME(Name, ...) declared.insert(#Name);
    PLUG_BUILT_MODULES(NAME)
    PLUG_MODULES_TO_COME(NAME)
#undef NAME
#define NAME(Name, ...) EXPECT_TRUE(!registered(#Name) || standIn(#Name)) << #Name << " is registered: built now?";
    PLUG_MODULES_TO_COME(NAME)
#undef NAME
#define NAME(Name, ...) EXPECT_FALSE(registered(#Name)) << #Name;
    PLUG_MODULES_NEVER_PROVIDED(NAME)
#undef NAME

    // The probes of the module-manager tests are the only names of the test binary's own.
    const std::vector<std::string> testOnly = namesOf({"Probe", "ThrowingProbe"});
    for (const std::string& name : Plug::g_manager->registeredNames()) {
        if (std::find(testOnly.begin(), testOnly.end(), name) != testOnly.end())
            continue;
        EXPECT_TRUE(declared.count(name)) << name << " is registered but not declared in Services.h";
    }
}
