// The three narrow views of the game-server client that the inventory, the
// store and the scene modules use (`I_NetClient::getBackPack`, `getShop`,
// `getScene`). Each operation is the client's operation of the same name.
#pragma once

#include "core/data/I_DataCenter.h"
#include "net/NetRecords.h"

#include <cstdint>
#include <functional>

// Lets game modules send requests to the server and hear back without seeing the rest of the
// client. Requests return a bool, while data from the server reaches callers through std::function
// handlers. The backpack and scene views hold no data and take handlers through their regOn
// functions; the shop view stores its handler itself. Handlers given plain values own their
// copies, while those given pointers depend on storage that belongs to the caller.
class I_BACK_PACK {
public:
    virtual bool openBox(pos_t<int> cube) = 0;
    virtual bool useProp(int item) = 0;
    virtual bool useUpHotbarItem(const void* record) = 0;
    // The code is a bare pointer with no length, so caller and implementer must agree on how many
    // integers it covers.
    virtual bool checkBoxPassword(int boxId, const std::int32_t* code) = 0;
    virtual bool changeBoxPassword(int boxId, const std::int32_t* oldCode, const std::int32_t* newCode) = 0;
    virtual bool craftItem(int item, int recipe, const void* entries, int n) = 0;
    virtual bool compoundItem(int a, int b) = 0;
    virtual bool moveItemStack(ItemPos from, ItemPos to, const std::int32_t* code) = 0;
    virtual bool moveItemLoose(ItemPos from, ItemPos to, int count, const std::int32_t* code) = 0;
    virtual bool pickupItem(int dropId) = 0;
    virtual void regOnBoxInit(std::function<void(const BoxInfo*)> fn) = 0;
    virtual void regOnItemDrop(std::function<void(DropItem)> fn) = 0;
    virtual void regOnPickupItem(std::function<void(int dropId)> fn) = 0;
    virtual void regOnKnapsackProp(std::function<void(const Prop*)> fn) = 0;
    virtual void regOnPlayerCurEquipChange(std::function<void(int playerId, int slot, int itemId)> fn) = 0;
    virtual bool increaseSilver(int amount) = 0;
    // The result is a bool, so an amount cannot be read from it.
    virtual bool totalSilver() = 0;

protected:
    // Protected and non-virtual: holders of this view cannot delete the object through it, so its
    // lifetime stays with whoever owns the implementing class.
    ~I_BACK_PACK() = default;
};

// Unlike the other two views this one carries state: assigning the public handler replaces the
// earlier one, and calling it while empty throws std::bad_function_call.
class I_SHOP {
public:
    virtual bool buyMallProp(int a, int b) = 0;
    virtual bool sendGiftCode(const wchar_t* code) = 0;
    virtual bool buyFamilyItem(int a, int b, int c) = 0;

    // Message 177, the result of a gift code; assigned by the store panel.
    std::function<void(GiftCodeBackState)> onGiftCodeBack;

protected:
    ~I_SHOP() = default;
};

class I_SCENE {
public:
    virtual void regOnLocPlayerPos(std::function<void(pos_t<int>, int playerId)> fn) = 0;
    virtual bool enterMap(const wchar_t* key, const wchar_t* val) = 0;
    // fn gets the client's saved copy, valid until the next map entry arrives.
    virtual void regOnEnterMapInfo(std::function<void(const MapInitInfor*)> fn) = 0;
    virtual bool createCopyMap(const void* record) = 0;
    virtual bool enterCopyMap(const void* record) = 0;
    virtual void regOnLeapNewMap(std::function<void(pos_t<int>)> fn) = 0;
    // Test created before relying on the CopyMapInfo, which is passed in either case.
    virtual void regOnCreateCopyMap(std::function<void(bool created, CopyMapInfo)> fn) = 0;
    virtual bool askHomePermission(int ownerId) = 0;
    virtual bool allowedOptMap(int playerId, int value) = 0;
    virtual void regOnVisitorLog(std::function<void(int kind, playerInfo*)> fn) = 0;
    // No size is passed and any pointer compiles, so the caller must supply the full record.
    virtual bool sendPlayerState(const void* record) = 0; // 32 bytes
    virtual bool setStartPos() = 0;
    virtual void regOnPlayerEnter(std::function<void(playerEnterInfo)> fn) = 0;
    virtual void regOnPlayerLeave(std::function<void(int playerId)> fn) = 0;
    // count bounds the array. The signature promises no lifetime past the call, so a handler
    // copies what it keeps.
    virtual void regOnRecvMulPos(std::function<void(playerPos*, int count)> fn) = 0;
    virtual void regOnSpiritEnter(std::function<void(int id, int type, pos_t<int>)> fn) = 0;
    virtual void regOnSpiritLeave(std::function<void(int id)> fn) = 0;
    virtual void regOnRecvMulSpiritMove(std::function<void(SpriteMove*, int count)> fn) = 0;
    virtual void regOnSpiritDied(std::function<void(SpiritDied)> fn) = 0;
    virtual void regOnOffLine(std::function<void(int playerId)> fn) = 0;
    virtual void regOnItemVanish(std::function<void(int dropId)> fn) = 0;
    virtual bool sendBillBoardContent(pos_t<int> cube, const wchar_t* text) = 0;
    virtual void regOnBillBoardContentInit(std::function<void(const BillBoardContent*)> fn) = 0;

protected:
    ~I_SCENE() = default;
};
