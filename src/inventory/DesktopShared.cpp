/*
 * Holds the shared state of the desktop inventory and the function that clears it. bagItems and
 * scratchItem own their raw pointers, so resetDesktopShared must free the items before it drops
 * the pointers.
 */
#include "inventory/DesktopShared.h"

#include "inventory/BagItem.h"
#include "inventory/InventoryWindows.h"

namespace inventory {

std::map<int, BagItem*> bagItems;
std::map<int, std::wstring> itemDescriptions;
std::function<void(DropItem)> desktopDropItem;
std::function<void(int)> desktopSetHeldItem;
std::function<SItem*(int)> desktopGetItemDef;
std::function<bool()> desktopClosePanel;
std::function<int(bool, int, float, float)> equipDropTarget;
std::function<int(bool, int, float, float)> bagDropTarget;
BagItem* scratchItem = nullptr;

SItem* desktopItemDef(int itemId) { return desktopGetItemDef ? desktopGetItemDef(itemId) : nullptr; }

void resetDesktopShared()
{
    // The images are released through the item, so this has to come before the delete.
    for (auto& [slot, item] : bagItems) {
        releaseItemImages(item);
        delete item;
    }
    bagItems.clear();
    itemDescriptions.clear();
    desktopDropItem = nullptr;
    desktopSetHeldItem = nullptr;
    desktopGetItemDef = nullptr;
    desktopClosePanel = nullptr;
    equipDropTarget = nullptr;
    bagDropTarget = nullptr;
    // Setting the pointer to null afterwards lets a second reset run without a double delete.
    delete scratchItem;
    scratchItem = nullptr;
}

} // namespace inventory
