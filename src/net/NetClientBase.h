// The registration half of the game-server client: it owns the dispatcher
// that holds every handler other modules register, and turns the typed
// registrations into dispatcher handlers that decode one message each.
#pragma once

#include "net/I_NetClient.h"
#include "net/MsgDispatcher.h"
#include "net/NetSubInterfaces.h"

#include <map>
#include <string>
#include <vector>

class NetClientBase : public I_NetClient,
                      public virtual I_BACK_PACK,
                      public virtual I_SHOP,
                      public virtual I_SCENE {
public:
    void regNetCallback(const wchar_t* name, std::function<void(void*, int)> fn, int id) override;
    void unregNetCallback(const wchar_t* name, int id) override;
    void regOnCubeChanged(std::function<void(const modif_cube*)> fn) override;
    void regOnPropertyInit(const wchar_t* key, std::function<void(const wchar_t*)> fn) override;
    I_BACK_PACK* getBackPack() override { return this; }
    I_SHOP* getShop() override { return this; }
    I_SCENE* getScene() override { return this; }

    // I_BACK_PACK
    void regOnBoxInit(std::function<void(const BoxInfo*)> fn) override;
    void regOnItemDrop(std::function<void(DropItem)> fn) override;
    void regOnPickupItem(std::function<void(int)> fn) override;
    void regOnKnapsackProp(std::function<void(const Prop*)> fn) override;
    void regOnPlayerCurEquipChange(std::function<void(int, int, int)> fn) override;

    // I_SCENE
    void regOnLocPlayerPos(std::function<void(pos_t<int>, int)> fn) override;
    void regOnLeapNewMap(std::function<void(pos_t<int>)> fn) override;
    void regOnCreateCopyMap(std::function<void(bool, CopyMapInfo)> fn) override;
    void regOnVisitorLog(std::function<void(int, playerInfo*)> fn) override;
    void regOnPlayerEnter(std::function<void(playerEnterInfo)> fn) override;
    void regOnPlayerLeave(std::function<void(int)> fn) override;
    void regOnRecvMulPos(std::function<void(playerPos*, int)> fn) override;
    void regOnSpiritEnter(std::function<void(int, int, pos_t<int>)> fn) override;
    void regOnSpiritLeave(std::function<void(int)> fn) override;
    void regOnRecvMulSpiritMove(std::function<void(SpriteMove*, int)> fn) override;
    void regOnSpiritDied(std::function<void(SpiritDied)> fn) override;
    void regOnOffLine(std::function<void(int)> fn) override;
    void regOnItemVanish(std::function<void(int)> fn) override;
    void regOnBillBoardContentInit(std::function<void(const BillBoardContent*)> fn) override;

protected:
    // Runs the property handlers of the key in a "synproperty" context.
    void dispatchProperty(const wchar_t* context);

    MsgDispatcher dispatcher_;
    std::map<std::wstring, std::vector<std::function<void(const wchar_t*)>>> properties_;
    bool propertyHandlerInstalled_ = false;
};

// A decimal integer: optional sign, digits, nothing else, within int range.
bool parseDecimal(const wchar_t* text, int& out);
