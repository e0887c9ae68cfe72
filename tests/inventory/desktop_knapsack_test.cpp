// The desktop inventory module "Knapsack" played with the mouse and keys: the
// click rules of its windows, crafting in the bag, smelting in a furnace on a
// manual clock, containers by cube, the developer's "addSItem" command and
// the equipment window's exchange with the bag.
#include "inventory/DesktopFixture.h"

#include "engine/gui/I_Text.h"
#include "inventory/BagItem.h"

#include <algorithm>

#include <tuple>

using desktoptest::Desktop;

namespace {

TEST_F(Desktop, ClickRulesPickSplitPlaceMergeAndSwap)
{
    inventory::desktopGetItemDef = [this](int id) -> SItem* { return defs.count(id) ? &defs[id] : nullptr; };
    struct Stack {
        int id, count;
    };
    struct Case {
        const char* what;
        Stack hand;   // taken with a left click from slot 20 first; {0, 0} for an empty hand
        Stack target; // in slot 40 of a chest; {0, 0} for none
        bool right;
        Stack targetAfter, handAfter;
    };
    const Case cases[] = {
        {"right on 5 takes half", {0, 0}, {14, 5}, true, {14, 3}, {14, 2}},
        {"right on 1 takes it whole", {0, 0}, {14, 1}, true, {0, 0}, {14, 1}},
        {"left takes the stack", {0, 0}, {14, 7}, false, {0, 0}, {14, 7}},
        {"empty slot, empty hand", {0, 0}, {0, 0}, false, {0, 0}, {0, 0}},
        {"50 onto 60 fills to 99", {14, 50}, {14, 60}, false, {14, 99}, {14, 11}},
        {"30 onto 60 empties the hand", {14, 30}, {14, 60}, false, {14, 90}, {0, 0}},
        {"right with 10 on an empty slot", {14, 10}, {0, 0}, true, {14, 1}, {14, 9}},
        {"right with 10 on 98", {14, 10}, {14, 98}, true, {14, 99}, {14, 9}},
        {"left with 10 on an empty slot", {14, 10}, {0, 0}, false, {14, 10}, {0, 0}},
        {"another item swaps", {14, 10}, {9, 5}, false, {14, 10}, {9, 5}},
        {"left on a full stack moves nothing", {14, 10}, {14, 99}, false, {14, 99}, {14, 10}},
        {"right on a full stack swaps", {14, 10}, {14, 99}, true, {14, 10}, {14, 99}},
        {"tools never stack", {5001, 1}, {5001, 1}, false, {5001, 1}, {5001, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Box chest;
        auto put = [&](int slot, Stack s) {
            std::unique_ptr<BagItem> item(KnapsackBase::makeItem(s.id, s.count));
            ASSERT_NE(nullptr, item);
            chest.putItem(slot, *item);
        };
        if (c.hand.id) {
            put(20, c.hand);
            chest.setLastKind(3);
            chest.clickSlot(20);
        }
        if (c.target.id)
            put(40, c.target);
        chest.setLastKind(c.right ? 4 : 3);
        chest.clickSlot(40);
        EXPECT_EQ(c.targetAfter.id, idOf(chest.itemIn(40)));
        EXPECT_EQ(c.targetAfter.count, count(chest.itemIn(40)));
        EXPECT_EQ(c.handAfter.id, idOf(chest.heldItem()));
        EXPECT_EQ(c.handAfter.count, count(chest.heldItem()));
        inventory::resetDesktopShared();
        inventory::desktopGetItemDef = [this](int id) -> SItem* { return defs.count(id) ? &defs[id] : nullptr; };
    }
}

TEST_F(Desktop, TheBagCraftsPlanksAndItsGridFallsOutWhenItCloses)
{
    Knapsack& k = make();
    keys.sendKeyCmd(L"addSItem,14,5");
    EXPECT_EQ(5, bagCount(0));
    EXPECT_EQ(L"count 0 5", ui.calls.back()) << "hotbar cell = bag slot";

    key(irr::KEY_KEY_E);
    KnapsackBase& bag = *k.bagPanel();
    ASSERT_TRUE(bag.isOpen());
    EXPECT_EQ(&bag, k.currentPanel());
    EXPECT_EQ(1, inventory::openInventoryWindows());

    // The tooltip over the logs: name, then the description.
    float x = 0, y = 0;
    ASSERT_TRUE(bag.cellCentre(0, x, y));
    mouse(irr::EMIE_MOUSE_MOVED, x, y);
    EXPECT_TRUE(bag.infoShown());
    EXPECT_EQ(0u, std::wstring(bag.infoText()->getText()).find(L"原木\n原木"));

    click(bag, 0);       // five logs in hand
    click(bag, 40, true); // one into the grid
    EXPECT_EQ(4, count(bag.heldItem()));
    EXPECT_EQ(5, idOf(bag.itemIn(49))) << "the grid's product shows at once";
    EXPECT_EQ(4, count(bag.itemIn(49)));
    click(bag, 0); // the other four back
    EXPECT_EQ(nullptr, bag.heldItem());
    click(bag, 49); // take the planks: the log is used up
    EXPECT_EQ(5, idOf(bag.heldItem()));
    EXPECT_EQ(4, count(bag.heldItem()));
    EXPECT_EQ(nullptr, bag.itemIn(40));
    EXPECT_EQ(nullptr, bag.itemIn(49));
    click(bag, 2);
    EXPECT_EQ(4, bagCount(2));
    EXPECT_EQ(4, bagCount(0));

    // A log left in the grid falls into the world when the bag closes.
    click(bag, 0);
    click(bag, 40, true);
    click(bag, 0);
    key(irr::KEY_KEY_E);
    EXPECT_FALSE(bag.isOpen());
    EXPECT_EQ(nullptr, k.currentPanel());
    ASSERT_EQ(1u, drops.size());
    EXPECT_EQ(14, drops[0].itemId);
    EXPECT_EQ(1, drops[0].count);
    EXPECT_EQ(0, inventory::openInventoryWindows());
    key(irr::KEY_KEY_E);
    EXPECT_TRUE(bag.isOpen());
    EXPECT_EQ(nullptr, bag.itemIn(40)) << "the grid is empty at every opening";
    EXPECT_EQ(3, bagCount(0));
    key(irr::KEY_ESCAPE);
    EXPECT_FALSE(bag.isOpen());
    EXPECT_EQ(0, inventory::openInventoryWindows());
}

TEST_F(Desktop, AFurnaceSmeltsWithFuelOnTheClockAndFallsOutWhenRemoved)
{
    Knapsack& k = make();
    keys.sendKeyCmd(L"addSItem,14,3");
    keys.sendKeyCmd(L"addSItem,9,2");
    const pos_t<int> at{10, 20, 30};
    EXPECT_FALSE(k.openContainer(at, 4003)) << "no chest there";
    EXPECT_TRUE(k.openContainer(at, 4002)) << "someone else's furnace: a tip";
    EXPECT_FALSE(k.addContainer(at, 4001));
    EXPECT_TRUE(k.addContainer(at, 4002));
    EXPECT_FALSE(k.addContainer(at, 4000)) << "one panel per cube";
    ASSERT_TRUE(k.openContainer(at, 4002));
    KnapsackBase& f = *k.panelAt(at);
    ASSERT_TRUE(f.isOpen());
    float fx = 0, fy = 0;
    EXPECT_FALSE(f.cellCentre(41, fx, fy)) << "a furnace has one input";

    click(f, 1);       // the ore
    click(f, 40);      // into the input
    click(f, 0);       // the logs
    click(f, 49, true); // one as fuel
    click(f, 0);       // the rest back
    EXPECT_EQ(2, count(f.itemIn(40)));
    EXPECT_EQ(0, count(f.itemIn(49))) << "the log burns at once";
    EXPECT_EQ(2, bagCount(0));
    EXPECT_TRUE(f.matcher()->burning());
    EXPECT_EQ(0, f.fireFrame(0));

    seconds(10);
    EXPECT_EQ(nullptr, f.itemIn(50));
    EXPECT_EQ(9, f.fireFrame(0));
    seconds(1);
    EXPECT_EQ(7001, idOf(f.itemIn(50)));
    EXPECT_EQ(1, count(f.itemIn(40)));
    EXPECT_TRUE(f.matcher()->continuous());

    // Taking the bar in continuous mode uses no more ore.
    click(f, 50);
    EXPECT_EQ(7001, idOf(f.heldItem()));
    EXPECT_EQ(1, count(f.itemIn(40)));
    click(f, 3);
    EXPECT_EQ(1, bagCount(3));

    // The log burns out at 15 s: the cycle in progress makes nothing.
    seconds(12);
    EXPECT_FALSE(f.matcher()->burning());
    EXPECT_EQ(-1, f.fireFrame(0));
    EXPECT_EQ(nullptr, f.itemIn(50));

    k.removeContainer(at, 4000);
    EXPECT_NE(nullptr, k.panelAt(at)) << "a cooking pot's removal is not the furnace's";
    k.removeContainer(at, 4002);
    EXPECT_EQ(nullptr, k.panelAt(at));
    EXPECT_EQ(nullptr, k.currentPanel());
    EXPECT_EQ(0, inventory::openInventoryWindows());
    ASSERT_EQ(1u, drops.size());
    EXPECT_EQ(9, drops[0].itemId);
    EXPECT_EQ(1, drops[0].count);
}

TEST_F(Desktop, AChestKeepsItsItemsWhileClosed)
{
    Knapsack& k = make();
    keys.sendKeyCmd(L"addSItem,9,7");
    const pos_t<int> at{1, 2, 3};
    ASSERT_TRUE(k.addContainer(at, 4003));
    ASSERT_TRUE(k.openContainer(at, 4003));
    KnapsackBase& chest = *k.panelAt(at);
    click(chest, 0);
    click(chest, 66);
    float x = 0, y = 0;
    ASSERT_TRUE(chest.closeCentre(x, y));
    leftClick(x, y); // the close button
    EXPECT_FALSE(chest.isOpen());
    EXPECT_EQ(nullptr, k.currentPanel());
    EXPECT_EQ(0, inventory::openInventoryWindows());
    EXPECT_TRUE(drops.empty());
    ASSERT_TRUE(k.openContainer(at, 4003));
    EXPECT_EQ(7, count(chest.itemIn(66)));
    k.removeContainer(at, 4003);
    ASSERT_EQ(1u, drops.size());
    EXPECT_EQ(7, drops[0].count);
}

TEST_F(Desktop, AddSItemStacksOnlyForDevelopersAndWithWholeNumbers)
{
    Knapsack& k = make();
    struct Step {
        const wchar_t* command;
        std::vector<int> slots; // counts of slots 0, 1, 2, ...
    };
    const Step steps[] = {
        {L"addSItem,5,120", {120}},             // a new stack takes the whole rest
        {L"addSItem,5,10", {120, 10}},          // no stack below 99 before it
        {L"addSItem,5,10,3", {120, 40}},        //
        {L"addSItem,5,70", {120, 99, 11}},      // fills slot 1, the rest opens slot 2
        {L"addSItem,5001,1,2", {120, 99, 11, 1, 1}}, // tools never stack
        {L"addSItem,5,x", {120, 99, 11, 1, 1}},
        {L"addSItem,5,1,0", {120, 99, 11, 1, 1}},
        {L"addSItem,4242", {120, 99, 11, 1, 1}}, // no such item
    };
    for (const Step& s : steps) {
        keys.sendKeyCmd(s.command);
        std::vector<int> counts;
        for (int slot = 0; slot < int(inventory::bagItems.size()); ++slot)
            counts.push_back(bagCount(slot));
        EXPECT_EQ(s.slots, counts) << s.command;
    }
    for (int i = 0; i < 31; ++i)
        keys.sendKeyCmd(L"addSItem,5001");
    EXPECT_TRUE(k.isBagFull());
    DropItem more;
    more.itemId = 5001;
    more.count = 1;
    EXPECT_FALSE(k.addItem(more));
    EXPECT_EQ(20, k.getHunger(6101)) << "the first row of an id";

    // Without the developer setting the command does not exist.
    knapsack.reset();
    inventory::resetDesktopShared();
    config.conf.develop = false;
    KeyState fresh;
    testsupport::ScopedPublish other(svc::KeyState, static_cast<I_KeyState*>(&fresh));
    make();
    fresh.sendKeyCmd(L"addSItem,5,1");
    EXPECT_TRUE(inventory::bagItems.empty());
}

TEST_F(Desktop, TheEquipmentWindowWearsSwapsAndGivesBackPieces)
{
    write("media/obj/tools/装备/头盔.png", "png");
    write("media/obj/tools/装备/胸甲.png", "png");
    auto row = [](int id, const char* part, const char* texture) {
        return std::string("<i><ID>") + std::to_string(id) + "</ID><IndexPart>" + part +
               "</IndexPart><ViewPath>media/ui/chinese/phoneUI/Knapsack/装备预览/铁头盔.png</ViewPath>"
               "<EquipInfo><p><MeshPath>m.X</MeshPath><TextPath>" +
               texture + "</TextPath><bodypart>tou</bodypart></p></EquipInfo></i>";
    };
    write("config/Tools/match.xml", "<?xml version=\"1.0\" encoding=\"utf-8\"?><Tools>" + row(6505, "toukui", "头盔.png") +
                                        row(6501, "toukui", "头盔.png") + row(6503, "kuzi", "没有.png") +
                                        row(6502, "yifu", "胸甲.png") + "</Tools>");
    Knapsack& k = make();
    playerEquip& equip = *k.equipment();
    for (const wchar_t* c : {L"addSItem,6505", L"addSItem,6502", L"addSItem,6501"})
        keys.sendKeyCmd(c);
    EXPECT_EQ(L"1 0/0 100 5 2 0 0 0", [&] {
        std::wstring all;
        for (int i = 0; i < 8; ++i)
            all += (i ? L" " : L"") + equip.attributeText(i);
        return all;
    }());

    key(irr::KEY_KEY_E);
    key(irr::KEY_KEY_B);
    KnapsackBase& bag = *k.bagPanel();
    ASSERT_TRUE(equip.isOpen());
    EXPECT_EQ(2, inventory::openInventoryWindows());
    EXPECT_EQ(640 - 218 - 218, equip.windowRect().x1) << "the equipment left of the middle";
    EXPECT_EQ(640 - 297 + 297, bag.windowRect().x1) << "the bag right of it";

    // A helmet released over the helmet cell is worn at once.
    float x = 0, y = 0;
    click(bag, 0);
    ASSERT_TRUE(equip.cellCentre(0, x, y));
    leftClick(x, y);
    EXPECT_EQ(nullptr, bag.heldItem());
    EXPECT_EQ(nullptr, equip.dragged());
    EXPECT_EQ(6505, idOf(equip.cellItem(0)));
    EXPECT_TRUE(equip.hasPreview(0));

    // The chest plate does not fit the helmet cell: it stays dragged.
    click(bag, 1);
    leftClick(x, y);
    EXPECT_EQ(6502, idOf(equip.dragged()));
    EXPECT_EQ(6505, idOf(equip.cellItem(0)));
    ASSERT_TRUE(equip.cellCentre(1, x, y));
    leftClick(x, y);
    EXPECT_EQ(6502, idOf(equip.cellItem(1)));

    // Another helmet on the worn one swaps them.
    click(bag, 2);
    ASSERT_TRUE(equip.cellCentre(0, x, y));
    leftClick(x, y);
    EXPECT_EQ(6501, idOf(equip.cellItem(0)));
    EXPECT_EQ(6505, idOf(equip.dragged()));
    // While one piece is dragged another is refused, so the bag keeps it.
    EXPECT_EQ(0, inventory::equipDropTarget(false, 6501, x, y));
    EXPECT_EQ(6505, idOf(equip.dragged()));

    // Moving the dragged piece over the bag hands it over; a click puts it down.
    ASSERT_TRUE(bag.cellCentre(8, x, y));
    mouse(irr::EMIE_MOUSE_MOVED, x, y);
    EXPECT_EQ(nullptr, equip.dragged());
    EXPECT_EQ(6505, idOf(bag.heldItem()));
    mouse(irr::EMIE_LMOUSE_LEFT_UP, x, y);
    EXPECT_EQ(6505, idOf(bag.itemIn(8)));

    // A right release on a worn piece takes it off, as the left one does.
    ASSERT_TRUE(equip.cellCentre(1, x, y));
    rightClick(x, y);
    EXPECT_EQ(nullptr, equip.cellItem(1));
    EXPECT_FALSE(equip.hasPreview(1));
    EXPECT_EQ(6502, idOf(equip.dragged()));

    // Escape closes both; the dragged piece falls into the world.
    key(irr::KEY_ESCAPE);
    EXPECT_FALSE(equip.isOpen());
    EXPECT_FALSE(bag.isOpen());
    EXPECT_EQ(0, inventory::openInventoryWindows());
    ASSERT_FALSE(drops.empty());
    EXPECT_EQ(6502, drops.back().itemId);
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [](const std::wstring& l) { return l.find(L"没有.png") != std::wstring::npos; }))
        << "the row with a missing texture is logged";
}

} // namespace
