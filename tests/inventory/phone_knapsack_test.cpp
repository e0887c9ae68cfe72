// The inventory's item model: the slot map as the server's item records fill
// it, the hotbar it drives, the queries other modules put to it, containers
// and furnace flames.
#include "inventory/KnapsackFixture.h"

#include <algorithm>
#include <cstdint>

using knapsacktest::Knapsack;

namespace {

// Compares whole recorded lines, so a call that differs in one argument or in the name at its end
// does not count as found.
bool has(const std::vector<std::wstring>& calls, const std::wstring& line)
{
    return std::find(calls.begin(), calls.end(), line) != calls.end();
}

// Builds the body of a 182 message as the raw bytes of the struct. The owner travels in
// chestState, which the chest panel later gives back as its ownerId; for the furnace and the pot
// it stays 0.
std::string boxInfo(int containerId, int kind, int owner = 0)
{
    BoxInfo b;
    b.containerId = containerId;
    b.kind = kind;
    b.chestState = owner;
    return nettest::bytesOf(&b, sizeof b);
}

} // namespace

TEST_F(Knapsack, RecordsBeforeStartWaitAndApplyAtStartInArrivalOrder)
{
    // The inventory exists but is not started, so the records sent below have to wait until
    // start().
    PhoneKnapsack& k = make(false);
    send(prop(2, 3, 5));
    // Slot 2 gets a second record here, 5 dirt and then 7. Applied in arrival order the slot ends
    // at 7; applied the other way round it would end at 5.
    sendAll({prop(2, 3, 7), prop(37, 6101, 4)});
    EXPECT_EQ(0, k.getItemCount(3)) << "nothing applies before start";
    EXPECT_TRUE(ui.calls.empty());

    k.start();
    EXPECT_EQ(7, k.getItemCount(3)) << "the later record of slot 2 wins";
    EXPECT_EQ(4, k.getItemCount(6101)) << "slot 37 is kept and counted";
    // The -1 stands where a worn tool shows its percentage (75 for the hoe further down): dirt has
    // no durability to show.
    EXPECT_TRUE(has(ui.calls, L"slot 2 3 1 -1 泥土"));
    EXPECT_TRUE(has(ui.calls, L"count 2 7"));
    for (const auto& c : ui.calls)
        EXPECT_EQ(std::wstring::npos, c.find(L" 6101 ")) << "slot 37 never reaches the hotbar: " << c;

    // A second start changes nothing.
    k.start();
    EXPECT_EQ(7, k.getItemCount(3));
}

TEST_F(Knapsack, BagRecordsStoreClearOrLeaveTheSlot)
{
    struct Case {
        const char* what;
        Prop record;
        int countAfter; // of dirt in slot 2, which held 5 before
        bool hotbarCleared;
    };
    // The first three rows differ only in the count, and only a positive one is taken. Clearing a
    // slot needs a record whose item has no definition; a count of 0 alone does not do it.
    const Case cases[] = {
        {"a newer count replaces the stack", prop(2, 3, 9), 9, false},
        {"a count of 0 leaves the old item", prop(2, 3, 0), 5, false},
        {"a negative count leaves the old item", prop(2, 3, -4), 5, false},
        {"item 0 (no definition) empties the slot", prop(2, 0, 1), 0, true},
        {"an item without an attribute row is ignored", prop(2, 7000, 3), 5, false},
        {"a slot above 39 is ignored", prop(40, 3, 3), 5, false},
        {"slot -1 reads as 65535 and is ignored", prop(-1, 3, 3), 5, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The slot map is static, so without the reset each row would start with the slots the row
        // before it left behind.
        PhoneKnapsack::resetShared();
        PhoneKnapsack& k = make();
        send(prop(2, 3, 5));
        // The setup record draws slot 2 itself. Its calls are dropped so that the checks see only
        // what the record under test caused.
        ui.calls.clear();
        send(c.record);
        EXPECT_EQ(c.countAfter, k.getItemCount(3));
        // Compared with the flag instead of merely expected, so the rows that ignore or replace
        // the stack also prove that nothing was cleared.
        EXPECT_EQ(c.hotbarCleared, has(ui.calls, L"slot 2 0 0 -1 ")) << "the hotbar cell is emptied";
        EXPECT_EQ(c.hotbarCleared, has(ui.calls, L"count 2 0"));
        EXPECT_EQ(c.hotbarCleared, has(ui.calls, L"item 0 0  fill")) << "the held item is cleared";
        // An emptied slot leaves the map altogether: size 0 for the clearing row and 1 for the
        // others, not an entry with a count of 0.
        EXPECT_EQ(c.countAfter == 0 ? 0u : 1u, PhoneKnapsack::slotMap().size());
    }
}

TEST_F(Knapsack, TheSelectedHotbarSlotBecomesTheHeldItemWithItsDurability)
{
    // Selected before the record comes in, because it is the arrival of slot 4's record that hands
    // the item over to the hand.
    ui.selected = 4;
    make();
    // After the count come kind 0 (the bag), container 0 and durability 150. The hoe's maximum is
    // 200, so the cell shows 150 * 100 / 200 = 75.
    send(prop(4, 5001, 1, 0, 0, 150));
    EXPECT_TRUE(has(ui.calls, L"slot 4 5001 5 75 锄")) << "150 of 200 is 75 percent";
    EXPECT_TRUE(has(ui.calls, L"count 4 1"));
    EXPECT_TRUE(has(ui.calls, L"item 5001 5 锄"));

    ui.calls.clear();
    send(prop(3, 3, 12)); // not the selected slot
    // The whole list is compared: an "item" line for the hand would fail here, as slot 3 is not
    // the selected one.
    EXPECT_EQ((std::vector<std::wstring>{L"slot 3 3 1 -1 泥土", L"count 3 12"}), ui.calls);

    ui.calls.clear();
    // The hotbar ends at slot 8, so a record for slot 9 draws nothing on it.
    send(prop(9, 3, 12)); // a bag slot
    EXPECT_TRUE(ui.calls.empty());

    const BagItem* tool = PhoneKnapsack::slotMap().at(4).get();
    EXPECT_EQ(200, tool->maxDurability);
    EXPECT_EQ(150, tool->durability);
    EXPECT_EQ(0, tool->stackable);
    EXPECT_EQ(1, tool->hasDurability);
    // The stack limit is 99 even for a tool, so stackable and not maxStack tells whether an item
    // can pile up.
    EXPECT_EQ(99, tool->maxStack);
}

TEST_F(Knapsack, TheBagIsFullFrom36ItemsOn)
{
    struct Case {
        std::vector<int> slots;
        bool full;
    };
    std::vector<int> first35, first36, with37, all40;
    for (int s = 0; s < 40; ++s) {
        if (s < 35)
            first35.push_back(s);
        if (s < 36)
            first36.push_back(s);
        if (s < 37)
            with37.push_back(s);
        all40.push_back(s);
    }
    // 35 items in slots 0 to 34 and one in slot 37 make 36. Slot 35 is still empty, yet the bag
    // counts as full: the number of items decides, not which slots are free.
    std::vector<int> oneAt37 = first35;
    oneAt37.push_back(37);
    const Case cases[] = {{first35, false}, {first36, true}, {oneAt37, true}, {with37, true}, {all40, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.slots.size()) + " items, last in slot " + std::to_string(c.slots.back()));
        // Starts each case from an empty map; otherwise the slots of the smaller cases would be
        // counted in the larger ones.
        PhoneKnapsack::resetShared();
        PhoneKnapsack& k = make();
        std::vector<Prop> props;
        for (int s : c.slots)
            props.push_back(prop(s, 3, 1));
        sendAll(props);
        EXPECT_EQ(c.full, k.isBagFull());
        EXPECT_EQ(c.full, k.isBagFullFor(5001, 1)) << "a tool needs a free slot";
        EXPECT_EQ(c.full, k.isBagFullFor(6300, 1)) << "so does a bow";
    }
}

TEST_F(Knapsack, RoomForMoreOfAStackableItem)
{
    struct Case {
        const char* what;
        int items; // slots filled with one dirt each, slot 0 then holding `stack`
        int stack;
        int item, count;
        bool full;
    };
    // From 36 items on, a stack of the same item must stay below 99 after the addition: 97 + 1 =
    // 98 fits, 98 + 1 = 99 does not. Below 36 items the count is not looked at, so even 98 + 50
    // finds room.
    const Case cases[] = {
        {"98 + 1 is not below 99", 36, 98, 3, 1, true},
        {"97 + 1 is", 36, 97, 3, 1, false},
        {"97 + 2 is not", 36, 97, 3, 2, true},
        {"another item finds no stack", 36, 10, 6101, 1, true},
        {"with 38 items a stack still has room", 38, 10, 3, 5, false},
        {"a tool with 35 items", 35, 10, 5001, 1, false},
        {"anything with 35 items", 35, 98, 3, 50, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PhoneKnapsack::resetShared();
        PhoneKnapsack& k = make();
        fill(c.items);
        // Replaces the single dirt that fill() put into slot 0 with the stack under test.
        send(prop(0, 3, c.stack));
        // Every other dirt stack is full, so only slot 0 can take more.
        std::vector<Prop> fullStacks;
        for (int s = 1; s < c.items; ++s)
            fullStacks.push_back(prop(s, 3, 99));
        sendAll(fullStacks);
        EXPECT_EQ(c.full, k.isBagFullFor(c.item, c.count));
    }
}

TEST_F(Knapsack, FindItemPrefersTheHotbarThenTheUpperLeftOfTheBag)
{
    PhoneKnapsack& k = make();
    // The order of this list does not decide. Dirt stands first in it, but what lies in the
    // earlier cell is found first.
    const int wanted[] = {3, 6301, 6101};
    // A value that is no item id, to show whether a failed search writes to the result.
    int found = -7;
    EXPECT_FALSE(k.findItem(wanted, 3, &found));
    EXPECT_EQ(-7, found) << "untouched when nothing matches";

    // Sent out of slot order on purpose: slot 20 arrives first and slot 9 must still win.
    sendAll({prop(20, 3, 5), prop(9, 6301, 5), prop(37, 3, 1)});
    ASSERT_TRUE(k.findItem(wanted, 3, &found));
    EXPECT_EQ(6301, found) << "slot 9 is the bag's upper-left cell, before slot 20";

    // Slot 8 is the last hotbar cell, directly before the bag's first cell, so this tests the
    // border between the two.
    send(prop(8, 6101, 1));
    ASSERT_TRUE(k.findItem(wanted, 3, &found));
    EXPECT_EQ(6101, found) << "the hotbar comes first";

    // Item 0 empties the three slots. The dirt in slot 37 remains in the map, but the search goes
    // over cells and does not see it.
    sendAll({prop(8, 0, 0), prop(9, 0, 0), prop(20, 0, 0)});
    EXPECT_FALSE(k.findItem(wanted, 3, &found)) << "slot 37 has no cell";
}

TEST_F(Knapsack, ConsumingTheSelectedItemOnlyAsksAndChangesNothing)
{
    ui.selected = 2;
    PhoneKnapsack& k = make();
    EXPECT_FALSE(k.consumeSelectedItem()) << "nothing held";
    send(prop(2, 3, 1));
    // Asked twice with a stack of one: if the first call took a unit locally, the second would
    // return false.
    EXPECT_TRUE(k.consumeSelectedItem());
    EXPECT_TRUE(k.consumeSelectedItem()) << "the server takes the item, not the inventory";
    EXPECT_EQ(1, k.getItemCount(3));
}

TEST_F(Knapsack, TheSharedSlotMapOutlivesAnInventoryUntilReset)
{
    make();
    fill(3);
    // Destroys the first inventory. Its records stay, because the slot map belongs to the class
    // and not to the object.
    bag.reset();
    PhoneKnapsack& second = make();
    EXPECT_EQ(3, second.getItemCount(3)) << "one slot map for the process";
    EXPECT_FALSE(itemExtTable().empty());

    // Resets while an inventory is alive: slots, attribute table and layout are emptied together
    // and the scale returns to 1, and the living inventory must go on working.
    PhoneKnapsack::resetShared();
    EXPECT_EQ(0, second.getItemCount(3));
    EXPECT_TRUE(itemExtTable().empty());
    EXPECT_EQ(0, PhoneKnapsack::layout().get(L"BagItemW"));
    EXPECT_FLOAT_EQ(1.0f, PhoneKnapsack::layout().scaleX);
    // The attribute table loads again when the next item is built.
    send(prop(5, 3, 2));
    EXPECT_EQ(2, second.getItemCount(3));
}

TEST_F(Knapsack, ContainersOpenByTypeAndTakeOnlyTheirOwnRecords)
{
    // Type 4003 switches the lock off, 4010 says nothing about it, and 4000, asked about below,
    // has no row at all and so counts as not locked.
    table("box.jml", "<box><b id='4003' 容量='27' 锁开启='0'/><b id='4010' 容量='9'/></box>");
    PhoneKnapsack& k = make();
    // Type 1 is refused before anything changes: no panel opens and the HUD gets no call.
    EXPECT_FALSE(k.openContainer({1, 2, 3}, 1)) << "no container";
    EXPECT_FALSE(k.isOpen());
    EXPECT_TRUE(ui.hud.empty());
    EXPECT_FALSE(k.isPasswordBox(4003));
    EXPECT_TRUE(k.isPasswordBox(4010)) << "the lock is on unless the row says 0";
    EXPECT_FALSE(k.isPasswordBox(4000));

    ASSERT_TRUE(k.openContainer({1, 2, 3}, 4002));
    EXPECT_TRUE(k.isOpen());
    EXPECT_EQ(std::vector<bool>{false}, ui.hud);
    // The state record ties the open furnace to container 77. From then on an item record must
    // carry both kind 1 and container 77 to be taken.
    feed(182, boxInfo(77, 1));
    sendAll({prop(0, 11, 3, 1, 77), prop(1, 6201, 2, 1, 78)});
    ASSERT_EQ(1u, k.furnace().slots.size()) << "another furnace's record is dropped";
    EXPECT_EQ(11, k.furnace().slots.at(0).itemId);

    // Opened with the furnace still open. The HUD is told to hide once more, with no show in
    // between.
    ASSERT_TRUE(k.openContainer({4, 5, 6}, 4000));
    feed(182, boxInfo(80, 2));
    sendAll({prop(3, 6103, 1, 2, 80), prop(3, 6103, 1, 2, 81)});
    EXPECT_EQ(1u, k.cookingPot().slots.size());

    ASSERT_TRUE(k.openContainer({7, 8, 9}, 4003));
    // A chest's state record carries its block type, 4003, as the kind, where furnace and pot use
    // 1 and 2.
    feed(182, boxInfo(90, 4003, 1234));
    EXPECT_EQ(90, k.chest().containerId);
    EXPECT_EQ(1234, k.chest().ownerId);
    // The first record matches by kind 5 and container 90, the second fails on container 91, and
    // the third passes by its kind 4003 although container 12345 is not this chest: two slots in
    // the end.
    sendAll({prop(4, 3, 10, 5, 90), prop(5, 3, 10, 5, 91), prop(6, 6101, 1, 4003, 12345)});
    EXPECT_EQ(2u, k.chest().slots.size()) << "kind 5 of this chest, and the chest type whatever its id";
    EXPECT_EQ(0, k.getItemCount(3)) << "container records never reach the bag";

    k.closeKnapsack();
    EXPECT_FALSE(k.isOpen());
    EXPECT_FALSE(k.chest().open);
    EXPECT_EQ((std::vector<bool>{false, false, false, true}), ui.hud);
}

TEST_F(Knapsack, FlamesBurnOncePerFurnaceAtTheSideItFaces)
{
    PhoneKnapsack& k = make();
    // The body of message 140 is four little-endian 32-bit numbers: x, y, z and the state, where 0
    // means out.
    auto fire = [this](int x, int y, int z, int state) {
        feed(140, nettest::le32(x) + nettest::le32(y) + nettest::le32(z) + nettest::le32(state));
    };
    fire(1, 2, 3, 1);
    // The same furnace again with another non-zero state: still lit, and no second flame.
    fire(1, 2, 3, 5);
    EXPECT_EQ(1, k.flameCount()) << "one flame per furnace";
    fire(4, 2, 3, 0);
    EXPECT_EQ(1, k.flameCount()) << "no flame to put out there";
    fire(1, 2, 3, 0);
    EXPECT_EQ(0, k.flameCount());
    // Furnaces outside the world: their positions were scaled to units as they came.
    for (int v : {INT32_MIN, INT32_MAX, -1, 16000}) {
        // Each value is tried on each axis. A block is 100 units wide, so INT32_MAX * 100 does not
        // fit an int: the range has to be checked before the position is scaled.
        fire(v, 2, 3, 1);
        fire(1, v, 3, 1);
        fire(1, 2, v, 1);
    }
    fire(1, 160, 3, 1);
    EXPECT_EQ(0, k.flameCount()) << "no flame off the world";

    struct Case {
        std::uint8_t firstByte;
        pos_t<int> at;
    };
    // Block (1, 2, 3) begins at (100, 200, 300) in units. The bytes differ in their top three
    // bits: 0 gives the near z edge (300), 1 the far one (400), 2 the near x edge (100), 3 the far
    // one (200), and 4 and 7 fall back to the near x edge. The other axis stays at the middle, 150
    // or 350.
    const Case cases[] = {
        {0x00, {150, 200, 300}}, {0x21, {150, 200, 400}}, {0x41, {100, 200, 350}},
        {0x61, {200, 200, 350}}, {0x81, {100, 200, 350}}, {0xE1, {100, 200, 350}},
    };
    for (const Case& c : cases) {
        const pos_t<int> at = PhoneKnapsack::flameSpot({1, 2, 3}, c.firstByte);
        EXPECT_EQ(c.at.x, at.x) << int(c.firstByte);
        EXPECT_EQ(c.at.y, at.y) << int(c.firstByte);
        EXPECT_EQ(c.at.z, at.z) << int(c.firstByte);
    }
}

TEST_F(Knapsack, PlacesInTheBagAndMaterialSlots)
{
    PhoneKnapsack& k = make();
    // Slots 2, 4 and 6 are left free, so 2 is the first empty one. Dirt lies full in slot 0 and
    // with room in 3 and 5.
    sendAll({prop(0, 3, 99), prop(1, 5001, 1), prop(3, 3, 40), prop(5, 3, 2), prop(7, 6101, 1)});

    BagItem dirt;
    dirt.itemId = 3;
    // The place is a new object that the caller has to delete, hence the unique_ptr and the
    // reset() for each further result.
    std::unique_ptr<BagItem> place(k.findBagPlace(&dirt, {}));
    ASSERT_TRUE(place);
    EXPECT_EQ(3, place->itemId);
    EXPECT_EQ(3, place->slot) << "slot 0 is full; slot 3 has room";
    EXPECT_EQ(40, place->count);
    place.reset(k.findBagPlace(&dirt, {3}));
    EXPECT_EQ(5, place->slot) << "excluded slots are skipped";
    place.reset(k.findBagPlace(&dirt, {3, 5}));
    // An itemId of -1 marks an empty place; the slot still says where it is.
    EXPECT_EQ(-1, place->itemId);
    EXPECT_EQ(2, place->slot) << "else the first empty slot";

    BagItem tool;
    tool.itemId = 5001;
    // Not stackable, so no stack is looked for and the first gap, slot 2, is the answer at once.
    tool.stackable = 0;
    tool.count = 1;
    place.reset(k.findBagPlace(&tool, {}));
    EXPECT_EQ(-1, place->itemId);
    EXPECT_EQ(2, place->slot);
    // Only a cell of the screen shows the piece early; the slot waits for the server.
    EXPECT_EQ(nullptr, k.getBagItem(2));

    PhoneKnapsack::resetShared();
    // From here on the test goes through bag, the fixture's current inventory, and no longer
    // through k, which refers to the first one.
    make();
    sendAll({prop(3, 3, 1), prop(5, 3, 2), prop(7, 6101, 1)});
    struct Case {
        std::vector<int> ids, slots;
    };
    // Units are taken slot by slot: slot 3 holds one dirt and slot 5 two, which gives 3, 5, 5. A
    // unit that is not there adds no entry, so the result can be shorter than the list asked for.
    const Case cases[] = {
        {{3, 3, 3}, {3, 5, 5}},
        {{3, 3, 3, 3}, {3, 5, 5}}, // the fourth unit is not there
        {{6101, 3}, {7, 3}},
        {{9999}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.slots, bag->takeMaterialSlots(c.ids));
}
