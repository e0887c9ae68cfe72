// The inventory's static item tables: the extended item attributes (one
// table for the whole program), the hunger value of foods, the drop table and
// the screen layout. Each reader takes the document as the configuration
// loader returns it; what it has to leave out or replace goes to `report`
// (one line each) and reading goes on.
#pragma once

#include <boost/property_tree/ptree_fwd.hpp>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using TableReport = std::function<void(const std::wstring&)>;

struct SItemExt {
    int id = 0;
    int heat = 0;
    int maxStack = 0;
    int durability = 0; // the full durability of one item: a bag item's maximum
    int attack = 0;
    int defence = 0;
    int restoreHp = 0;
    int restoreHunger = 0;
    int type = 0; // 4: food
    bool droppable = true;
    int useType = 0;
    std::wstring name;
    std::wstring intro;
};

struct ItemDropRow {
    int id = 0;
    int dropIdOne = 0, dropTypeOne = 0, dropCountOne = 0;
    int dropIdTwo = 0, dropTypeTwo = 0, dropCountTwo = 0;
};

// One button of the inventory screen, scaled.
struct ButtonLayout {
    int x = 0, y = 0, width = 0, height = 0;
    int type = 0;
    std::wstring icon, icon2;
    int islighten = 0;
};

// Decimal text with optional surrounding white space; anything else is fallback.
int tableInt(const std::wstring& text, int fallback = 0);

// --- item attributes: "方块和物品扩充属性.jml" ("_en" in English), root "prop"
std::map<int, SItemExt>& itemExtTable();
// Reads the rows into the table: a row's attributes replace what an earlier
// row of its id left (the last row wins); a negative id skips the row.
void readItemExtTable(const boost::property_tree::wptree& doc, const TableReport& report);
// Reads the file of the language (0 Chinese) from the resource root.
void loadItemExtTable(const std::wstring& root, int language, const TableReport& report);
const SItemExt* findItemExt(int itemId);

// --- hunger: "hunger.jml", root "Hunger", rows of "id" and "vaule"; the first row of an id wins
std::map<int, int> readHungerTable(const boost::property_tree::wptree& doc, const TableReport& report);

// --- drops: "ItemDrops.jml", root "ItemDrops"; the first row of an id wins
std::map<int, std::unique_ptr<ItemDropRow>> readItemDrops(const boost::property_tree::wptree& doc,
                                                          const TableReport& report);

// --- layout: "UILayout.jml", root "UILayout"
struct UILayoutTable {
    std::map<std::wstring, int> values; // scaled lengths and plain counts
    float scaleX = 1.0f, scaleY = 1.0f;
    std::vector<ButtonLayout> buttons;

    int get(const std::wstring& key) const;
};
// Every group's keys scaled by the one factor that fits its design size into
// the screen (the smaller of width and height ratios), so that the screen
// keeps its proportions. A group without a usable "BagWidth" or "BagHeight"
// is designed for 1280 x 720.
void readUILayout(const boost::property_tree::wptree& doc, int screenWidth, int screenHeight, UILayoutTable& out,
                  const TableReport& report);
