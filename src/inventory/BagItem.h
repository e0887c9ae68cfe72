// The client's view of one item: a slot's stack as the server reported it,
// with what the item tables say about it. Also used for recipe-list entries
// and preview cells.
#pragma once

#include <cstdint>
#include <string>

class I_GUIImage;
class I_Text;

// The on-screen images of an item shown in a cell. The cell that made them
// owns them; copying an item's data never copies these.
struct BagItemImages {
    I_GUIImage* icon = nullptr;
    I_Text* count = nullptr;
    I_GUIImage* durability = nullptr;
    I_GUIImage* extra1 = nullptr; // further marks an owner may hang on the item
    I_GUIImage* extra2 = nullptr;
    I_GUIImage* mask = nullptr;
    I_GUIImage* shade = nullptr;
};

struct BagItem {
    static constexpr int MaxStack = 99; // every stack, whatever the attribute table says

    std::int32_t itemId = 0;
    std::int32_t kind = 0; // the definition's type; 5 and 6 wear out and never stack
    std::int32_t slot = 0; // a recipe entry: its index in the recipe list
    std::int32_t count = 0;
    std::int32_t maxStack = MaxStack;
    std::int32_t maxDurability = 0;
    std::int32_t durability = 0;
    std::uint8_t stackable = 1;
    std::uint8_t hasDurability = 0;
    std::wstring name;
    std::wstring iconPath;
    std::wstring iconPath2;       // the picture of the hotbar and the crafting views
    std::uint8_t anyMaterial = 0; // recipe entries: the bag holds some of a material
    std::uint8_t shadeShown = 0;  // the furnace's output preview
    std::int32_t recipeType = 0;  // recipe entries: 1 cooking pot, 2 crafting, 3 furnace

    BagItemImages images; // only set on a cell's own copy

    static bool wearsOut(int kind) { return kind == 5 || kind == 6; }
};
