// What the desktop inventory module "Knapsack", its panels and its equipment
// window share program-wide: the local bag, the item descriptions of the
// tooltip, the copies of the inventory's hooks that the panels call, the
// panel close function, the two drop targets through which the bag panel and
// the equipment window hand items to each other, and the scratch item of
// Knapsack::addItem. Main thread only.
#pragma once

#include "base/SItem.h"
#include "net/NetRecords.h"

#include <functional>
#include <map>
#include <string>

struct BagItem;

namespace inventory {

// The desktop bag: slots 0-35 (0-8 the hotbar); 36 entries mean full.
extern std::map<int, BagItem*> bagItems;
// Item id to the tooltip's description.
extern std::map<int, std::wstring> itemDescriptions;
// Copies of the inventory's hooks, taken by Knapsack::start.
extern std::function<void(DropItem)> desktopDropItem;
extern std::function<void(int)> desktopSetHeldItem;
extern std::function<SItem*(int)> desktopGetItemDef;
// Closes the module's current panel; the panels' close button calls it.
extern std::function<bool()> desktopClosePanel;
// (down, item id, x, y) -> answer: the equipment window takes items from the
// bag panel through the first, the bag panel from the equipment window
// through the second. 0 kept by the giver, 1 taken, 2 outside the receiver.
extern std::function<int(bool, int, float, float)> equipDropTarget;
extern std::function<int(bool, int, float, float)> bagDropTarget;
// Made by the first Knapsack::addItem and reused.
extern BagItem* scratchItem;

// The definition of an item id through the copied hook; null when none.
SItem* desktopItemDef(int itemId);
// Frees the bag and the scratch item and empties every shared hook and table.
void resetDesktopShared();

} // namespace inventory
