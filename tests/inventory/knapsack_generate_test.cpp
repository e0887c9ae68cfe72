// The desktop inventory's recipe grid matcher: patterns anywhere in the 3 x 3
// grid, keys that keep (1, 11) and (11, 1) apart, the type-match table,
// recipes of the wrong window, and the timed production of the cooking pot
// and the furnace (fire steps, cycles, continuous mode and its cap of 99).
#include "inventory/BagItem.h"
#include "inventory/KnapsackGenerate.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <boost/property_tree/ptree.hpp>
#include <boost/property_tree/xml_parser.hpp>

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

boost::property_tree::wptree parse(const std::wstring& xml)
{
    std::wistringstream in(xml);
    boost::property_tree::wptree doc;
    boost::property_tree::read_xml(in, doc);
    return doc;
}

std::wstring row(int id, int count, const std::wstring& sid, int type, int time = 0)
{
    return L"<r><id>" + std::to_wstring(id) + L"</id><count>" + std::to_wstring(count) + L"</count><sid>" + sid +
           L"</sid><type>" + std::to_wstring(type) + L"</type><time>" + std::to_wstring(time) + L"</time></r>";
}

const std::wstring kRecipes = L"<Synthesis>" + row(5, 4, L"14,0,0,0,0,0,0,0,0", 2) +
                              row(300, 1, L"14,0,0,0,0,0,0,0,0", 2) + // same pattern: the first row keeps it
                              row(6001, 4, L"5,0,0,5,0,0,0,0,0", 2) + row(100, 1, L"1,11,0,0,0,0,0,0,0", 2) +
                              row(200, 1, L"11,1,0,0,0,0,0,0,0", 2) + row(400, 1, L"900,900,0,900,900,0,0,0,0", 2) +
                              row(600, 1, L"903,0,0,0,0,0,0,0,0", 2) + row(700, 1, L"3,,0,0,0,0,0,0,0,0", 1, 5) +
                              row(7001, 1, L"9,0,0,0,0,0,0,0,0", 3, 10) + row(7002, 40, L"2,0,0,0,0,0,0,0,0", 3, 1) +
                              row(800, 1, L"14", 2) + row(900, 1, L"1,x,0,0,0,0,0,0,0", 2) +
                              L"</Synthesis>";
const std::wstring kFuels = L"<Fuel><r><id>14</id><time>15</time></r><r><id>6001</id><time>5</time></r>"
                            L"<r><id>6001</id><time>50</time></r><r><id>6201</id><time>1000</time></r></Fuel>";
const std::wstring kTypes = L"<Synthesis><r><Sid>900</Sid><MatchID>5,7</MatchID></r>"
                            L"<r><Sid>902</Sid><MatchID>8</MatchID></r><r><Sid>903</Sid><MatchID>8</MatchID></r>"
                            L"</Synthesis>";

// A window's slots as the matcher sees them through its six functions.
class Grid : public ::testing::Test {
protected:
    void make(int kind)
    {
        if (kind == 2)
            layout = std::make_unique<CraftSlotLayout>(49, 298, 430, -1, 0, 0, 40, 49);
        else if (kind == 1)
            layout = std::make_unique<CraftSlotLayout>(50, 439, 429, 49, 254, 471, 40, 49);
        else
            layout = std::make_unique<CraftSlotLayout>(50, 385, 435, 49, 195, 493, 40, 41);
        layout->kind = kind;
        gen = std::make_unique<KnapsackGenerate>(layout.get());
        gen->setSlot = [this](int slot, int id, int delta) {
            if (slot == layout->resultSlot && delta > 0) {
                if (gen->continuous() && slots.count(slot))
                    slots[slot].count += delta;
                else
                    put(slot, id, delta);
                return;
            }
            if (slots.count(slot) && (slots[slot].count += delta) <= 0)
                slots.erase(slot);
        };
        gen->itemAt = [this](int slot) { return slots.count(slot) ? &slots[slot] : nullptr; };
        gen->clearSlot = [this](int slot) { return slots.erase(slot) != 0; };
        gen->onFuelProgress = [this](int s) { fire.push_back(s); };
        gen->onCraftProgress = [this](int s) { craft.push_back(s); };
        gen->consumeMaterials = [this](int spare) {
            for (int s = layout->inputFirst; s < layout->inputEnd; ++s)
                if (s != spare && slots.count(s) && --slots[s].count <= 0)
                    slots.erase(s);
        };
        gen->readRecipes(parse(kRecipes));
        gen->readFuels(parse(kFuels));
        gen->readTypeMatches(parse(kTypes));
    }
    void put(int slot, int id, int count)
    {
        BagItem b;
        b.itemId = id;
        b.count = count;
        b.slot = slot;
        slots[slot] = b;
    }
    int count(int slot) const { return slots.count(slot) ? slots.at(slot).count : 0; }
    int id(int slot) const { return slots.count(slot) ? slots.at(slot).itemId : 0; }
    // Whole seconds of the manager's 1000 ms ticks.
    void seconds(int n)
    {
        for (int i = 0; i < n; ++i) {
            clock.advanceMs(1000);
            gen->timers()->tick();
        }
    }

    testsupport::ManualClock clock;
    std::unique_ptr<CraftSlotLayout> layout;
    std::unique_ptr<KnapsackGenerate> gen;
    std::map<int, BagItem> slots;
    std::vector<int> fire, craft;
};

TEST_F(Grid, BagPatternsMatchAnywhereAndOnlyPositionByPosition)
{
    make(2);
    EXPECT_EQ(10u, gen->recipeCount()) << "the row with a bad pattern is left out, the duplicate dropped";
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> grid; // grid position, item id
        int result, count;
    };
    const Case cases[] = {
        {"top left", {{0, 14}}, 5, 4},
        {"bottom right", {{8, 14}}, 5, 4}, // the first of two rows of this pattern
        {"a recipe's own ids are never mapped", {{1, 5}, {4, 5}}, 0, 0}, // 5 counts as type 900 here
        {"(1, 11)", {{0, 1}, {1, 11}}, 100, 1},
        {"(11, 1)", {{3, 11}, {4, 1}}, 200, 1},
        {"mixed members of a type", {{4, 5}, {5, 7}, {7, 7}, {8, 5}}, 400, 1},
        {"the later type row of an item wins", {{6, 8}}, 600, 1},
        {"a cooking-pot recipe in the bag", {{0, 3}}, 0, 0},
        {"two logs", {{0, 14}, {1, 14}}, 0, 0},
        {"an empty grid", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        slots.clear();
        put(49, 42, 1); // last preview: cleared before every match
        for (auto [pos, item] : c.grid)
            put(40 + pos, item, 1);
        EXPECT_EQ(c.result ? 1 : 0, gen->update());
        EXPECT_EQ(c.result, id(49));
        EXPECT_EQ(c.count, count(49));
        EXPECT_FALSE(gen->burning());
    }
}

TEST_F(Grid, KeysKeepTheirNumbersApart)
{
    const int a[] = {1, 11, 0}, b[] = {11, 1, 0};
    EXPECT_NE(KnapsackGenerate::keyOf(a, 3), KnapsackGenerate::keyOf(b, 3));
}

TEST_F(Grid, AFurnaceBurnsFuelInWholeSecondStepsAndCraftsInCycles)
{
    make(3);
    put(40, 9, 3);  // ore
    put(49, 14, 1); // one log: 15 s of fire, steps of 1 s
    EXPECT_EQ(0, gen->update());
    EXPECT_TRUE(gen->burning());
    EXPECT_TRUE(gen->crafting());
    EXPECT_EQ(0, count(49)) << "the fuel item is used up when it lights";
    EXPECT_EQ(std::vector<int>{0}, fire);

    // A tick runs what more than its delay lies behind: step i of i seconds at second i + 1.
    seconds(10);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}), fire);
    EXPECT_EQ(0, count(50));
    seconds(1); // step 10 of both, then the end of the cycle in the same tick
    EXPECT_EQ(10, fire.back());
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}), craft)
        << "step 10 before the product, then the next cycle";
    EXPECT_EQ(7001, id(50));
    EXPECT_EQ(1, count(50));
    EXPECT_EQ(2, count(40));
    EXPECT_TRUE(gen->continuous());

    // The log burns out at 15 s (second 16): no fuel left, the cycle runs dark.
    seconds(5);
    EXPECT_FALSE(gen->burning());
    EXPECT_EQ(-1, fire.back());
    seconds(6);
    EXPECT_EQ(-1, craft.back()) << "steps of an unlit cycle show nothing";
    EXPECT_EQ(1, count(50)) << "no product without fire";
    EXPECT_EQ(2, count(40));

    // New fuel lights at the next click and the next cycle makes the second bar.
    put(49, 6001, 2); // the first row of 6001 (5 s) wins: every fire step due at once
    gen->update();
    EXPECT_TRUE(gen->burning());
    EXPECT_EQ(1, count(49));
    seconds(1);
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}),
              std::vector<int>(fire.end() - 11, fire.end()));
    seconds(10);
    EXPECT_EQ(2, count(50));
    EXPECT_EQ(1, count(40));
}

TEST_F(Grid, ContinuousModeStopsBeforeTheResultPasses99)
{
    make(3);
    put(40, 2, 10);
    put(49, 6201, 1);
    gen->update();
    seconds(2);
    EXPECT_EQ(40, count(50));
    seconds(2);
    EXPECT_EQ(80, count(50));
    seconds(4);
    EXPECT_EQ(80, count(50)) << "120 would pass 99";
    EXPECT_TRUE(gen->outputFull());
    EXPECT_FALSE(gen->crafting());
    EXPECT_EQ(8, count(40)) << "the refused cycle used nothing";

    // The player takes the 80: production goes on.
    slots.erase(50);
    gen->resetOutput();
    gen->update();
    seconds(2);
    EXPECT_EQ(40, count(50));
    EXPECT_EQ(7, count(40));
}

TEST_F(Grid, RecipesOfAnotherWindowMakeNothing)
{
    make(1); // a cooking pot with a furnace recipe
    put(40, 9, 1);
    put(49, 14, 1);
    gen->update();
    EXPECT_FALSE(gen->burning());
    EXPECT_EQ(1, count(49));
    slots.erase(40);
    put(44, 3, 2); // its own recipe, in the middle of the grid
    gen->update();
    EXPECT_TRUE(gen->burning());
    EXPECT_TRUE(gen->crafting());
    seconds(6);
    EXPECT_EQ(700, id(50));

    // Changing the grid mid-cycle ends the cycle without a product.
    slots.erase(50);
    gen->resetOutput();
    gen->update();
    EXPECT_TRUE(gen->crafting());
    slots.erase(44);
    gen->update();
    EXPECT_FALSE(gen->crafting());
    EXPECT_EQ(-1, craft.back());
    seconds(6);
    EXPECT_EQ(0, count(50));
}

} // namespace
