// The tables the game ships in its resource tree: they load without a single
// complaint, and every item they name is an item of the kind table with its
// attributes in both languages and its pictures.
#include "core/config/ConfigLoader.h"
#include "core/text/TextConv.h"
#include "inventory/Containers.h"
#include "inventory/ItemTables.h"
#include "inventory/Recipes.h"
#include "player/ItemTable.h"
#include "support/TestSupport.h"

#include <boost/property_tree/ptree.hpp>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>

namespace {

std::wstring root() { return utf8ToWide(testsupport::resourceDir()) + L"/"; }

boost::property_tree::wptree load(const wchar_t* name)
{
    return loadConfigFile((root() + L"config/" + name).c_str());
}

// Tells whether a file can be read by opening it. The item table takes this as its probe for
// files, and the check of the icons below uses it too.
bool opens(const std::wstring& path)
{
    FILE* f = std::fopen(wideToUtf8(path).c_str(), "rb");
    if (f)
        std::fclose(f);
    return f != nullptr;
}

} // namespace

TEST(ShippedTables, LoadCleanlyAndNameOnlyKnownItems)
{
    // Stops at once when no resource folder is known; every path below is built on it.
    ASSERT_FALSE(testsupport::resourceDir().empty());
    std::vector<std::wstring> complaints;
    // All tables report into one list, which is checked once after the last of them, so a single
    // run covers every table.
    TableReport report = [&](const std::wstring& l) { complaints.push_back(l); };

    ItemTable kinds;
    const auto kindReport = kinds.load(load(L"terrain.jml"), root(), opens);
    EXPECT_TRUE(kindReport.skipped.empty())
        << wideToUtf8(kindReport.skipped.empty() ? L"" : kindReport.skipped[0]);
    // An empty table skips nothing either, so the check above would pass without this one.
    ASSERT_GT(kinds.size(), 0u);

    std::set<int> named; // every item id another table names
    for (int language : {0, 1}) {
        // Without the clear, rows of the first language would stay and hide those missing in the
        // second.
        itemExtTable().clear();
        loadItemExtTable(root(), language, report);
        for (const auto& row : itemExtTable()) {
            EXPECT_NE(nullptr, kinds.find(row.first)) << "attribute row of an unknown item " << row.first;
            EXPECT_FALSE(row.second.name.empty()) << row.first;
        }
        // Every row names a known kind and the two sizes are equal, so both tables hold exactly
        // the same ids.
        EXPECT_EQ(kinds.size(), itemExtTable().size()) << "every item has its attributes, language " << language;
    }
    for (const auto& h : readHungerTable(load(L"hunger.jml"), report)) {
        named.insert(h.first);
        EXPECT_EQ(4, itemExtTable().at(h.first).type) << "what restores hunger is food: " << h.first;
    }
    // A drop id of 0 means none is given; the block's own id then stands in, so that 0 never gets
    // into the set.
    for (const auto& d : readItemDrops(load(L"ItemDrops.jml"), report))
        named.insert({d.first, d.second->dropIdOne ? d.second->dropIdOne : d.first,
                      d.second->dropIdTwo ? d.second->dropIdTwo : d.first});
    for (const auto& s : readSynthesisList(load(L"合成表.jml"), report)) {
        named.insert(s->id);
        EXPECT_GT(s->count, 0) << s->id;
        // Item 0 is an empty cell of the recipe's pattern and not an item to look up.
        for (const auto& m : s->materials)
            if (m.second->itemId)
                named.insert(m.second->itemId);
    }
    for (const auto& b : readBoxTypes(load(L"box.jml"), report)) {
        named.insert(b.first);
        EXPECT_GT(b.second.capacity, 0);
    }
    UILayoutTable layout;
    // 1280 by 720 is the size at which the layout is not scaled.
    readUILayout(load(L"UILayout.jml"), 1280, 720, layout, report);
    EXPECT_FLOAT_EQ(1.0f, layout.scaleX);
    EXPECT_EQ(4u, layout.buttons.size()) << "close, bag, crafting, equipment";

    EXPECT_TRUE(complaints.empty()) << wideToUtf8(complaints.empty() ? L"" : complaints[0]);
    for (int id : named) {
        const SItem* def = kinds.find(id);
        // Has to stop the test, because the next line reads the definition.
        ASSERT_NE(nullptr, def) << "a table names item " << id;
        EXPECT_TRUE(opens(def->iconPath2)) << wideToUtf8(def->iconPath2);
    }
    // The table is global; it is left empty for whichever test runs next.
    itemExtTable().clear();
}
