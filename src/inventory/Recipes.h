// The recipe table "合成表.jml": every crafting, cooking and smelting recipe.
// The server performs the recipes; the client lists them and moves the
// materials.
#pragma once

#include "inventory/ItemTables.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

struct Material {
    int itemId = 0; // 0: an empty position
    int count = 1;  // a material needed twice is listed twice
    int index = 0;  // its position in "sid" (the cooking pot's slot)
};

struct Synthesis {
    std::map<int, std::unique_ptr<Material>> materials; // by index
    std::wstring sid;
    int id = 0;    // the result
    int count = 0; // results of one run
    int fire = 0;
    int time = 0;
    int type = 0; // 1 cooking pot, 3 furnace, else crafted in the inventory
};

// Splits "sid" at every ","; false when a piece is not a decimal integer
// (an empty piece included).
bool splitSid(const std::wstring& sid, std::vector<int>& ids);

// The rows of "Synthesis" in file order. A row whose "sid" does not read is
// reported and left out; the others still load.
std::vector<std::unique_ptr<Synthesis>> readSynthesisList(const boost::property_tree::wptree& doc,
                                                          const TableReport& report);
