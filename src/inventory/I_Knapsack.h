// The inventory "PhoneKnapsack", published as "Knapsack": the bag, the
// hotbar and the container panels. The local player creates it, fills the
// three hooks below and starts it at the game start; the world registers its
// input after the first map load. Main thread only.
#pragma once

#include "base/Pos.h"
#include "base/SItem.h"
#include "net/NetRecords.h"

#include <functional>

class I_Knapsack {
public:
    std::function<void(DropItem)> onItemDrop;
    // Called with the item id when the hotbar selection changes.
    std::function<void(int)> onCurItem;
    // The definition of an item id; never null once the local player filled it.
    std::function<SItem*(int)> getItemDef;

    // Loads the tables and builds the panels; only the first call does anything.
    virtual void start() = 0;
    // Opens the cooking pot (4000), the furnace (4002) or a box; true when one opened.
    virtual bool openContainer(pos_t<int> cube, int cubeType) = 0;
    virtual bool addContainer(pos_t<int> cube, int itemId) = 0;
    virtual void removeContainer(pos_t<int> cube, int cubeType) = 0;
    // True when the selected hotbar slot holds an item (the server then takes it).
    virtual bool consumeSelectedItem() = 0;
    virtual bool isBagFullFor(int itemId, int count) = 0;
    // The first item of the hotbar, then of the bag, whose id is in the list.
    virtual bool findItem(const int* itemIds, int n, int* outItemId) = 0;
    virtual bool isFood(int itemId) = 0;
    // Connects the inventory's key, mouse and touch handlers.
    virtual void RegisterEvent() = 0;
    virtual bool isPasswordBox(int cubeType) = 0;
    virtual ~I_Knapsack() = default;
};
