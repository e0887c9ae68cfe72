// The inventory "PhoneKnapsack", published as "Knapsack": the player's 36
// slots of hotbar and bag, the worn equipment, the containers opened in the
// world and crafting. The server owns every item; the inventory keeps a copy
// of what it reports and sends a request for every change. The local player
// creates it, fills the first three hooks and starts it at the game start; the
// UI fills the last two; the world registers its input after the first map
// load. Main thread only.
#pragma once

#include "base/Pos.h"
#include "base/SItem.h"
#include "net/NetRecords.h"

#include <functional>

class I_Knapsack {
public:
    // Hooks other modules fill. The inventory calls neither of the first two.
    std::function<void(DropItem)> onItemDrop;
    // Called with the item id when the held item changes (-1 clears it).
    std::function<void(int)> onCurItem;
    // The definition of an item id; an id without one gives the definition of id 1.
    std::function<SItem*(int)> getItemDef;
    // The player's current experience and that of the next level.
    std::function<void(int& current, int& next)> getExpProgress;
    std::function<int()> getLevel;

    // The operations, in this order (the screen and its panels add none).
    // 1. Loads the tables and builds the panels; only the first call does anything.
    virtual void start() = 0;
    // 2. Opens the cooking pot (4000), the furnace (4002) or a chest of the
    //    chest table and asks the server for its contents; true when one opened.
    virtual bool openContainer(pos_t<int> cube, int cubeType) = 0;
    // 3. After a cube was placed: keeps nothing, answers true.
    virtual bool addContainer(pos_t<int> cube, int itemId) = 0;
    // 4. After a cube was removed: nothing.
    virtual void removeContainer(pos_t<int> cube, int cubeType) = 0;
    // 5. The inventory screen or a container panel is open.
    virtual bool isOpen() = 0;
    // 6. All 36 slots (or more, with the server's slots 36-39) are taken.
    virtual bool isBagFull() = 0;
    // 7. The item's value in the hunger table, 0 without a row.
    virtual int getHunger(int itemId) = 0;
    // 8. True when the selected hotbar slot holds an item (the server then takes it).
    virtual bool consumeSelectedItem() = 0;
    // 9. No room for count more of the item.
    virtual bool isBagFullFor(int itemId, int count) = 0;
    // 10. A player property the server synchronised (shown on the equipment page).
    virtual void updateProperty(const wchar_t* key, const wchar_t* value) = 0;
    // 11. How many of the item the slots hold.
    virtual int getItemCount(int itemId) = 0;
    // 12. The first item of the hotbar, then of the bag, whose id is in the list.
    virtual bool findItem(const int* itemIds, int n, int* outItemId) = 0;
    // 13. The item attribute table calls the item food.
    virtual bool isFood(int) { return false; }
    // 14. While the screen is shown, the rectangle of the item's recipe entry; else zeros.
    virtual void getItemRect(int, int& x1, int& y1, int& x2, int& y2) { x1 = y1 = x2 = y2 = 0; }
    // 15. Connects the inventory's key, mouse and touch handlers.
    virtual void RegisterEvent() = 0;
    // 16. The chest type keeps its contents behind a code.
    virtual bool isPasswordBox(int cubeType) = 0;

    // Declared after the operations so that their order above stays first.
    virtual ~I_Knapsack() = default;
};
