// Every name of the module framework, declared once with the interface it is
// reached through:
//   mod::<Name>  a module name: what Plug::create / Plug::createPrivate make;
//   svc::<Key>   a key of the service registry: what Plug::publish takes and
//                Plug::find answers.
// A lookup through a declaration gives a pointer of the declared interface,
// and publishing accepts only a pointer that converts to it, so an instance of
// the wrong type cannot be published or found. The interfaces are only
// declared here; the tables below are the one list of names (the services test
// checks every built row).
#pragma once

namespace Plug {

// A module name and the interface its create function returns (the `Iface`
// of its PLUG_REGISTER_MODULE).
template <class I>
struct Module {
    using Interface = I;
    const char* name;
};

// A key of the service registry and the interface of what is published under it.
template <class I>
struct Service {
    using Interface = I;
    const char* name;
};

} // namespace Plug

// ---- module names: X(name, interface)

// Built into the program.
#define PLUG_BUILT_MODULES(X)         \
    X(BaseData, I_BaseData)           \
    X(BrightCalc, I_BrightCalc)       \
    X(CActivity, I_CActivity)         \
    X(CameraEx, I_CameraEx)           \
    X(ChatForm, I_ChatForm)           \
    X(CenSvrClient, I_CenSvrClient)   \
    X(Chunk, I_Chunk)                 \
    X(Config, I_Config)               \
    X(DataCenter, I_DataCenter)       \
    X(Family, I_Family)               \
    X(Friend, I_Friend)               \
    X(FightBase, I_FightBase)         \
    X(FModSound, I_FModSound)         \
    X(GameMain, I_GameMain)           \
    X(GameSDK, I_GameSDK)             \
    X(GameSDKIOS, I_GameSDKIOS)       \
    X(ImgCover, I_ImgCover)           \
    X(Knapsack, I_Knapsack)           \
    X(KeyState, I_KeyState)           \
    X(LiteMsg, I_LiteMsg)             \
    X(LocPlayer, I_LocPlayer)         \
    X(LuaApi, I_LuaApi)               \
    X(Map, I_Map)                     \
    X(MapLayer, I_MapLayer)           \
    X(MultiLanguage, I_MultiLanguage) \
    X(NetClient, I_NetClient)         \
    X(OnlineRewards, I_OnlineRewards) \
    X(OptCube, I_OptCube)             \
    X(PersonalHome, I_PersonalHome)   \
    X(PlayerMgr, I_PlayerMgr)         \
    X(PhoneKnapsack, I_Knapsack)      \
    X(Promotions, I_Promotions)       \
    X(PropsPurchase, I_PropsPurchase) \
    X(QianDaoReward, I_QianDaoReward) \
    X(Render, I_Render)               \
    X(SaveOption, I_SaveOption)       \
    X(SpiritMgr, I_SpiritMgr)         \
    X(StartUI, I_StartUI)             \
    X(Store, I_Store)                 \
    X(StoreGoodsItem, I_StoreGoodsItem) \
    X(Task, I_Task)                   \
    X(TcpLayer, I_TcpLayer)           \
    X(TcpLink, I_TcpLink)             \
    X(Team, I_Team)                   \
    X(TimerFactory, I_TimerFactory)   \
    X(TxtFrame, I_TxtFrame)           \
    X(TxtInput, I_TxtInput)           \
    X(UI, I_UI)                       \
    X(URLRequest, I_URLRequest)       \
    X(UpdateInfo, I_UpdateInfo)       \
    X(World, I_World)                 \
    X(Zlibs, I_Zlibs)                 \
    X(gEngine, I_gEngine)             \
    X(xClient, I_xClient)             \
    X(xOptCube, I_xOptCube)

// Not built yet; they register under these names when they are. Until then
// creating one gives null (the test binary registers stand-ins for some).
#define PLUG_MODULES_TO_COME(X)

// Asked for by the option choices, provided by no module of this program:
// creating them always gives null.
#define PLUG_MODULES_NEVER_PROVIDED(X) \
    X(LocalGPT, I_NetClient)           \
    X(ogreEngine, I_gEngine)

// ---- registry keys: X(key, interface, module published under it)

// Published instances whose module is built.
#define PLUG_BUILT_SERVICES(X)                       \
    X(CameraEx, I_CameraEx, CameraEx)                \
    X(ChatForm, I_ChatForm, ChatForm)                \
    X(CenSvrClient, I_CenSvrClient, CenSvrClient)    \
    X(Config, I_Config, Config)                      \
    X(DataCenter, I_DataCenter, DataCenter)          \
    X(GameSDK, I_GameSDK, GameSDK)                   \
    X(Knapsack, I_Knapsack, PhoneKnapsack)           \
    X(KeyState, I_KeyState, KeyState)                \
    X(LiteMsg, I_LiteMsg, LiteMsg)                   \
    X(LocPlayer, I_LocPlayer, LocPlayer)             \
    X(LuaApi, I_LuaApi, LuaApi)                      \
    X(Map, I_Map, Map)                               \
    X(MapLayer, I_MapLayer, MapLayer)                \
    X(MultiLanguage, I_MultiLanguage, MultiLanguage) \
    X(NetClient, I_NetClient, NetClient)             \
    X(OptCube, I_OptCube, OptCube)                   \
    X(Render, I_Render, Render)                      \
    X(Sound, I_Sound, FModSound)                     \
    X(StartUI, I_StartUI, StartUI)                   \
    X(TimerFactory, I_TimerFactory, TimerFactory)    \
    X(TxtInput, I_TxtInput, TxtInput)                \
    X(UI, I_UI, UI)                                  \
    X(UpdateInfo, I_UpdateInfo, UpdateInfo)          \
    X(UserOption, I_SaveOption, SaveOption)          \
    X(World, I_World, World)                         \
    X(gEngine, I_gEngine, gEngine)                   \
    X(xClient, I_xClient, xClient)

// Published by modules not built yet (looking them up gives null until then).
#define PLUG_SERVICES_TO_COME(X)

// Keys of objects that are not modules: X(key, type). "CBUI" is looked up
// (the purchase link) but nothing in this program publishes it.
#define PLUG_OTHER_SERVICES(X) \
    X(CBUI, I_CBUI)            \
    X(MapUpdate, MapUpdate)

// ---- the declarations

#define PLUG_DECLARE_TYPE(Name, Type, ...) class Type;
PLUG_BUILT_MODULES(PLUG_DECLARE_TYPE)
PLUG_MODULES_TO_COME(PLUG_DECLARE_TYPE)
PLUG_MODULES_NEVER_PROVIDED(PLUG_DECLARE_TYPE)
PLUG_BUILT_SERVICES(PLUG_DECLARE_TYPE)
PLUG_SERVICES_TO_COME(PLUG_DECLARE_TYPE)
PLUG_OTHER_SERVICES(PLUG_DECLARE_TYPE)
#undef PLUG_DECLARE_TYPE

namespace mod {
#define PLUG_DECLARE_MODULE(Name, Type) inline constexpr Plug::Module<::Type> Name{#Name};
PLUG_BUILT_MODULES(PLUG_DECLARE_MODULE)
PLUG_MODULES_TO_COME(PLUG_DECLARE_MODULE)
PLUG_MODULES_NEVER_PROVIDED(PLUG_DECLARE_MODULE)
#undef PLUG_DECLARE_MODULE
} // namespace mod

namespace svc {
#define PLUG_DECLARE_SERVICE(Key, Type, ...) inline constexpr Plug::Service<::Type> Key{#Key};
PLUG_BUILT_SERVICES(PLUG_DECLARE_SERVICE)
PLUG_SERVICES_TO_COME(PLUG_DECLARE_SERVICE)
PLUG_OTHER_SERVICES(PLUG_DECLARE_SERVICE)
#undef PLUG_DECLARE_SERVICE
} // namespace svc
