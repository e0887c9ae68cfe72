// Stand-ins for the game-server client. The null ones refuse every send and
// drop every registration, so a test double overrides only what its module
// reaches; RecordingNet keeps the requests most screens and controllers make.
#pragma once

#include "net/I_NetClient.h"
#include "net/I_StartUI.h"
#include "net/NetSubInterfaces.h"

#include <functional>
#include <string>
#include <utility>
#include <map>
#include <vector>

namespace testsupport {

// Answers the client's calls with constants: in the null classes each bool method returns false,
// and a callback handed in is dropped without being run. The scene and inventory views are
// separate classes that nothing here connects to a client, so a derived client must override
// getScene or getBackPack to return one. RecordingNet overrides a few of the sends to return true
// and append to public containers, which a test reads afterwards. Its sync runs the other way,
// from test to module, and reaches just the functions registered before it is called.
class NullNet : public I_NetClient {
public:
    // The function is taken by value and destroyed on return, along with whatever it captured, so
    // code waiting for this callback never hears back.
    void regNetCallback(const wchar_t*, std::function<void(void*, int)>, int) override {}
    void unregNetCallback(const wchar_t*, int) override {}
    bool sendNamedMsg(const wchar_t*, const void*, int) override { return false; }
    // With init and start both false, a caller that checks them takes its connection-failed path.
    bool init() override { return false; }
    bool start(const char*, int) override { return false; }
    bool insertCube(const ins_cube*, EditSound) override { return false; }
    bool insertCubes(const ins_cube*, int, EditSound) override { return false; }
    bool digCube(pos_t<int>, EditSound) override { return false; }
    bool modifyCube(modif_cube) override { return false; }
    bool operateCube(pos_t<int>) override { return false; }
    bool requestChunk(pos_t<short>) override { return false; }
    void regOnCubeChanged(std::function<void(const modif_cube*)>) override {}
    void regJsonCallback(const wchar_t*, std::function<void(const wchar_t*)>) override {}
    bool sendCmd(const wchar_t*, const wchar_t*) override { return false; }
    void update() override {}
    bool login(const wchar_t*) override { return false; }
    bool sendShot(const shootArrowInfo*) override { return false; }
    bool hitPlayer(int) override { return false; }
    bool hitCreature(int) override { return false; }
    bool changeProperty(const wchar_t*, const wchar_t*) override { return false; }
    void regOnPropertyInit(const wchar_t*, std::function<void(const wchar_t*)>) override {}
    bool sendChatLine(message_talk*) override { return false; }
    // This getter and the next two return null, so a module that uses a view without checking
    // needs a double that overrides the getter.
    I_BACK_PACK* getBackPack() override { return nullptr; }
    I_SHOP* getShop() override { return nullptr; }
    I_SCENE* getScene() override { return nullptr; }
    bool completeMainTask(int) override { return false; }
    bool addToActivityCopy(int) override { return false; }
    bool selectOpenActivity() override { return false; }
    bool addScore(int) override { return false; }
    bool reduceScore(int) override { return false; }
    // The factory is not kept, so this client starts no timers on it.
    void setTimerFactory(I_TimerFactory*) override {}
    bool getOnlineReward(int) override { return false; }
    bool selectOnlineReward() override { return false; }
    void regOnRegisterPlayer(std::function<void(const void*)>) override {}
    void regOnChangeName(std::function<void(const void*)>) override {}
};

// The start screen as the data folder's per-character files see it: the game
// server chosen from the list, by its name; nothing else is done.
class ChosenServer : public I_StartUI {
public:
    // Public so that a test can set it directly, before or between calls.
    std::wstring name; // "" before any choice
    void start() override {}
    void showWelcome(bool) override {}
    void showConnectState(bool) override {}
    // Constant true, so a loop that waits for false here would not end.
    bool pumpOnce() override { return true; }
    void finishStart(bool) override {}
    // Stays 0 whatever name holds; the two are not tied together.
    int getServerNo() override { return 0; }
    std::wstring chosenServer() const override { return name; }
};

// The scene view; a double that derives from it hands itself out from getScene.
class NullScene : public I_SCENE {
public:
    void regOnLocPlayerPos(std::function<void(pos_t<int>, int)>) override {}
    bool enterMap(const wchar_t*, const wchar_t*) override { return false; }
    void regOnEnterMapInfo(std::function<void(const MapInitInfor*)>) override {}
    bool createCopyMap(const void*) override { return false; }
    bool enterCopyMap(const void*) override { return false; }
    void regOnLeapNewMap(std::function<void(pos_t<int>)>) override {}
    void regOnCreateCopyMap(std::function<void(bool, CopyMapInfo)>) override {}
    bool askHomePermission(int) override { return false; }
    bool allowedOptMap(int, int) override { return false; }
    void regOnVisitorLog(std::function<void(int, playerInfo*)>) override {}
    bool sendPlayerState(const void*) override { return false; }
    bool setStartPos() override { return false; }
    void regOnPlayerEnter(std::function<void(playerEnterInfo)>) override {}
    void regOnPlayerLeave(std::function<void(int)>) override {}
    void regOnRecvMulPos(std::function<void(playerPos*, int)>) override {}
    void regOnSpiritEnter(std::function<void(int, int, pos_t<int>)>) override {}
    void regOnSpiritLeave(std::function<void(int)>) override {}
    void regOnRecvMulSpiritMove(std::function<void(SpriteMove*, int)>) override {}
    void regOnSpiritDied(std::function<void(SpiritDied)>) override {}
    void regOnOffLine(std::function<void(int)>) override {}
    void regOnItemVanish(std::function<void(int)>) override {}
    bool sendBillBoardContent(pos_t<int>, const wchar_t*) override { return false; }
    void regOnBillBoardContentInit(std::function<void(const BillBoardContent*)>) override {}

protected:
    // Protected, so a NullScene cannot be created on its own or deleted through a NullScene
    // pointer; the derived double decides its lifetime.
    ~NullScene() = default;
};

// The inventory view; a double that derives from it hands itself out from getBackPack.
class NullBackPack : public I_BACK_PACK {
public:
    bool openBox(pos_t<int>) override { return false; }
    bool useProp(int) override { return false; }
    bool useUpHotbarItem(const void*) override { return false; }
    bool checkBoxPassword(int, const std::int32_t*) override { return false; }
    bool changeBoxPassword(int, const std::int32_t*, const std::int32_t*) override { return false; }
    bool craftItem(int, int, const void*, int) override { return false; }
    bool compoundItem(int, int) override { return false; }
    bool moveItemStack(ItemPos, ItemPos, const std::int32_t*) override { return false; }
    bool moveItemLoose(ItemPos, ItemPos, int, const std::int32_t*) override { return false; }
    bool pickupItem(int) override { return false; }
    void regOnBoxInit(std::function<void(const BoxInfo*)>) override {}
    void regOnItemDrop(std::function<void(DropItem)>) override {}
    void regOnPickupItem(std::function<void(int)>) override {}
    void regOnKnapsackProp(std::function<void(const Prop*)>) override {}
    void regOnPlayerCurEquipChange(std::function<void(int, int, int)>) override {}
    bool increaseSilver(int) override { return false; }
    bool totalSilver() override { return false; }

protected:
    // Protected for the same reason as NullScene's destructor.
    ~NullBackPack() = default;
};

// Takes and keeps property changes, named messages (by name), commands (a
// missing text kept as "(none)"), cube operations and the property
// registrations ("synproperty" from the server: `sync`); refuses the rest.
class RecordingNet : public NullNet {
public:
    // Key and value, or command and text, in call order with repeats kept. They are separate
    // lists, so the order between a property change and a command is not recorded.
    std::vector<std::pair<std::wstring, std::wstring>> properties, commands;
    // Names alone: the payload and its length are dropped, so a test cannot check what a message
    // carried.
    std::vector<std::wstring> named;
    std::vector<pos_t<int>> operated;
    // Several functions may share a key; they are kept in registration order and a later one does
    // not replace an earlier one.
    std::map<std::wstring, std::vector<std::function<void(const wchar_t*)>>> propertyInits;

    // Nothing removes a registration, so whatever fn captures must stay valid until the last sync
    // of its key.
    void regOnPropertyInit(const wchar_t* key, std::function<void(const wchar_t*)> fn) override
    {
        propertyInits[key].push_back(std::move(fn));
    }
    // The server's property sync of key.
    void sync(const std::wstring& key, const std::wstring& val)
    {
        // A key without registrations calls nothing, though the lookup leaves an empty list under
        // it. A callback must not register for the same key while this loop runs, as push_back may
        // move the vector being walked. The text pointer is valid while val lives, so a callback
        // that needs it later must copy it.
        for (const auto& fn : propertyInits[key])
            fn(val.c_str());
    }

    // The change is not echoed to the functions in propertyInits; a test that wants the server's
    // answer calls sync itself.
    bool changeProperty(const wchar_t* key, const wchar_t* val) override
    {
        // Both pointers must be non-null, since a std::wstring is built from each; the copies
        // outlive the caller's buffers.
        properties.push_back({key, val});
        return true;
    }
    bool sendNamedMsg(const wchar_t* name, const void*, int) override
    {
        named.push_back(name);
        return true;
    }
    bool sendCmd(const wchar_t* name, const wchar_t* text) override
    {
        // Null and empty text stay distinct: a null text for "EnterMap" is kept as {"EnterMap",
        // "(none)"}, an empty one as {"EnterMap", ""}.
        commands.push_back({name, text ? text : L"(none)"});
        return true;
    }
    bool operateCube(pos_t<int> cube) override
    {
        // Just the position is noted; no cube changes and no callback follows.
        operated.push_back(cube);
        return true;
    }
    // How many times this property was set to this value.
    int count(const std::wstring& key, const std::wstring& val) const
    {
        // Both parts must match exactly, over all changes since construction. After hp=5, hp=6,
        // hp=5, the count for hp and 5 is 2, and for hp and 7 it is 0.
        int n = 0;
        for (const auto& p : properties)
            n += (p.first == key && p.second == val) ? 1 : 0;
        return n;
    }
};

} // namespace testsupport
