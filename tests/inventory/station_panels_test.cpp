// The cooking pot and the furnace: what they list, which requests a tap sends,
// the one compose check after a burst of records and the fire animation.
// Time is a manual clock; the requests are recorded at the panels' hooks.
#include "inventory/KnapsackFixture.h"
#include "core/timer/TimerFactory.h"
#include "support/ManualClock.h"

#include <cstring>

using knapsacktest::Knapsack;

namespace {

// Fire and level pictures as the base asks for them.
class FrameRecorder : public CrossKnapsackBase {
public:
    std::vector<int> fire, level; // frames shown by the last tick
    // Notes only pictures that are switched on. A list with exactly one frame therefore means that
    // one picture of the row is visible.
    void setFireImage(bool isLevel, int frame, bool visible) override
    {
        if (visible)
            (isLevel ? level : fire).push_back(frame);
    }
    void tick()
    {
        fire.clear();
        level.clear();
        onFireTick();
    }
};

// A station's state record. The four numbers begin 4 bytes into ovenState, in the order work left,
// work total, burn left, burn total; memcpy keeps this independent of the array's alignment.
BoxInfo oven(int container, int kind, int workLeft, int workTotal, int burnLeft, int burnTotal)
{
    BoxInfo b;
    b.containerId = container;
    b.kind = kind;
    const std::int32_t v[4] = {workLeft, workTotal, burnLeft, burnTotal};
    std::memcpy(b.ovenState + 4, v, sizeof v);
    return b;
}

// Writes a position as kind:slot:container. A bag slot has kind 0 and container -1, so "0:2:-1" is
// slot 2 of the bag.
std::string text(ItemPos p)
{
    return std::to_string(p.kind) + ":" + std::to_string(p.slot) + ":" + std::to_string(p.containerId);
}

class Stations : public Knapsack {
protected:
    void SetUp() override
    {
        Knapsack::SetUp();
        table("方块和物品扩充属性.jml", "<prop><i id='3' name='泥土' 类型='1'/><i id='5' name='沙'/>"
                                        "<i id='7' name='煤'/><i id='8' name='木头'/><i id='11' name='铁矿'/>"
                                        "<i id='12' name='铁锭'/><i id='20' name='玻璃'/>"
                                        "<i id='6200' name='汤'/><i id='6201' name='粥'/></prop>");
        // The 0 in porridge's list leaves its first cell empty. Wood (8) smelts into 6 and is a
        // fuel as well, which the furnace test relies on. Recipe 99 has type 2 and must appear in
        // neither panel.
        table("合成表.jml", "<Synthesis>"
                            "<r><id>6200</id><count>1</count><sid>3,3,5</sid><type>1</type></r>"
                            "<r><id>6201</id><count>1</count><sid>0,5</sid><type>1</type></r>"
                            "<r><id>12</id><time>8</time><sid>11</sid><type>3</type></r>"
                            "<r><id>20</id><time>8</time><sid>5</sid><type>3</type></r>"
                            "<r><id>6</id><sid>8</sid><type>3</type></r>"
                            "<r><id>99</id><sid>3</sid><type>2</type></r>"
                            "</Synthesis>");
        table("fuel.jml", "<Fuel><f><id>7</id><time>80</time></f><f><id>8</id><time>15</time></f></Fuel>");
        for (int id : {5, 7, 8, 11, 12, 20, 6200, 6201})
            define(id, 0, L"物");
    }
    // Started inventory with the panels' requests recorded.
    PhoneKnapsack& start()
    {
        PhoneKnapsack& k = make();
        // Both hooks are replaced, so requests end in the two lists. They return true as if sent,
        // but nothing is moved: a test has to play the server and send the records itself.
        for (CrossKnapsackBase* b : {static_cast<CrossKnapsackBase*>(k.cookingPotPanel()),
                                     static_cast<CrossKnapsackBase*>(k.furnacePanel())}) {
            b->moveItemLoose = [this](ItemPos from, ItemPos to, int n) {
                moves.push_back(text(from) + ">" + text(to) + "x" + std::to_string(n));
                return true;
            };
            b->compoundItem = [this](int recipe, int container) {
                composes.push_back(std::to_string(recipe) + " " + std::to_string(container));
                return true;
            };
        }
        return k;
    }
    // With the defaults the station is bound but neither burns nor works.
    void box(int container, int kind, int workLeft = 0, int workTotal = 0, int burnLeft = 0, int burnTotal = 0)
    {
        BoxInfo b = oven(container, kind, workLeft, workTotal, burnLeft, burnTotal);
        feed(182, nettest::bytesOf(&b, sizeof b));
    }
    // Lets `ms` pass on the main thread's timers.
    void pass(int ms)
    {
        // Moves on in steps of 100 ms with an update after each, so timers fall due in their order
        // and a repeating one runs once per period instead of once for the whole jump.
        for (int t = 0; t < ms; t += 100) {
            clock.advanceMs(100);
            timers.update();
        }
    }
    std::vector<std::string> listed(ItemListView& l)
    {
        std::vector<std::string> out;
        for (int i = 0; i < l.filledCount(); ++i)
            out.push_back(std::to_string(l.getItem(i)->itemId) + "x" + std::to_string(l.getItem(i)->count));
        return out;
    }

    // The clock stands before the timers that run on it, so it is also destroyed after them.
    testsupport::ManualClock clock;
    TimerFactory timers;
    testsupport::ScopedPublish publishTimers{svc::TimerFactory, static_cast<I_TimerFactory*>(&timers)};
    std::vector<std::string> moves, composes;
};

} // namespace

TEST(StationFrames, CountdownPicturesStayInRangeAndSurviveAZeroTotal)
{
    struct Case {
        int left, total, frame;
    };
    // Frames run from 0 to 10 tenths of the time gone and are held in that range on both sides. A
    // total of 0 or less gives 0. For 7 of 11, 3.6 tenths are gone and the picture is 4, not 3.
    const Case cases[] = {
        {10, 10, 0}, {9, 10, 1}, {5, 10, 5}, {1, 10, 9}, {0, 10, 10}, {-4, 10, 10}, // overdue
        {12, 10, 0},                                                                // more left than the total
        {0, 0, 0},   {-1, 0, 0}, {3, -5, 0}, {7, 11, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.frame, countdownFrame(c.left, c.total)) << c.left << "/" << c.total;
}

TEST(StationFrames, FireAndLevelFollowTheCountdownUntilTheFuelIsOut)
{
    FrameRecorder r;
    // A container id of 0 leaves the panel unbound: the first record binds it to 40, and the
    // record of 41 then changes nothing, so burnLeft stays 2 and not 9.
    r.box.containerId = 0;
    r.onBoxInfo(oven(40, 1, 3, 4, 2, 10));
    r.onBoxInfo(oven(41, 1, 9, 9, 9, 9));
    EXPECT_EQ(40, r.box.containerId) << "another station's record is ignored once bound";
    EXPECT_EQ(2, r.burnLeft());

    // The tick counts down before it draws. Burn goes from 10 to 9 of 10, which is frame 1; work
    // goes from 3 to 2 of 4, which is frame 5.
    r.box = oven(40, 1, 3, 4, 10, 10);
    r.tick();
    EXPECT_EQ(std::vector<int>{1}, r.fire) << "one second of ten: the second picture";
    EXPECT_EQ(std::vector<int>{5}, r.level) << "half of the step done";

    // The last second burns away, 1 to 0. Work would stand at 4 of 5, but without fire the step is
    // dropped to 0 left, hence frame 10 in both rows.
    r.box = oven(40, 1, 5, 5, 1, 10);
    r.tick();
    EXPECT_EQ(std::vector<int>{10}, r.fire) << "the fuel is out";
    EXPECT_EQ(std::vector<int>{10}, r.level) << "the step is reset with the fire";
    EXPECT_EQ(0, r.workLeft());

    // Totals of 0 must neither divide by zero nor leave the rows without a picture.
    r.box = oven(40, 1, 5, 0, 5, 0); // a station that reports no totals
    r.tick();
    EXPECT_EQ(std::vector<int>{0}, r.fire);
    EXPECT_EQ(std::vector<int>{0}, r.level);
}

TEST_F(Stations, CookingListCountsMakeableRunsThenListsFuels)
{
    PhoneKnapsack& k = start();
    // Soup takes two dirt and one sand: 4 / 2 = 2 and 1 / 1 = 1, so one run. Porridge counts the
    // same single sand again, as each recipe is reckoned against the whole bag. The ingot in slot
    // 9 is neither recipe nor fuel and is not listed.
    sendAll({prop(0, 3, 4), prop(1, 5, 1), prop(2, 7, 6), prop(9, 12, 1)});
    ASSERT_TRUE(k.openContainer({1, 2, 3}, 4000));
    CookingPot& pot = *k.cookingPotPanel();
    EXPECT_TRUE(pot.isOpen());
    EXPECT_EQ((std::vector<std::string>{"6200x1", "6201x1", "7x6"}), listed(pot.list()));

    // One dirt is half of what soup needs, 1 / 2 = 0. The recipe stays in the list with 0, where a
    // tap can still preview it.
    send(prop(0, 3, 1)); // a bag change refreshes the open list
    EXPECT_EQ((std::vector<std::string>{"6200x0", "6201x1", "7x6"}), listed(pot.list()));
    EXPECT_EQ(2, pot.list().getItem(2)->slot) << "a fuel entry keeps its bag slot";
}

TEST_F(Stations, CookingTapsMoveMaterialsAndFuelOneUnitAtATime)
{
    PhoneKnapsack& k = start();
    sendAll({prop(0, 3, 4), prop(1, 5, 1), prop(2, 7, 6), prop(3, 8, 2)});
    ASSERT_TRUE(k.openContainer({1, 2, 3}, 4000));
    // Binds the pot first: the requests below carry container 70 as their target.
    box(70, 2);
    CookingPot& pot = *k.cookingPotPanel();
    ItemListView& list = pot.list();

    pot.onListItem(*list.getItem(0), 0);
    // Both dirt units come from bag slot 0, which holds four, and each goes into a cell of its
    // own.
    EXPECT_EQ((std::vector<std::string>{"0:0:-1>2:0:70x1", "0:0:-1>2:1:70x1", "0:1:-1>2:2:70x1"}), moves);
    EXPECT_EQ(6200, pot.recipeInUse());
    moves.clear();

    // The two recipes take entries 0 and 1, so the fuels begin at 2. Slot 6 of the pot is the fuel
    // slot.
    pot.onListItem(*list.getItem(2), 2); // coal into the empty fuel slot
    EXPECT_EQ(std::vector<std::string>{"0:2:-1>2:6:70x1"}, moves);
    // The hook moved nothing, so the coal's arrival is reported here as the server would do it.
    send(prop(6, 7, 1, 2, 70));
    moves.clear();
    pot.onListItem(*list.getItem(3), 3); // wood while coal burns there: nothing
    EXPECT_TRUE(moves.empty());
    pot.onListItem(*list.getItem(2), 2);
    EXPECT_EQ(std::vector<std::string>{"0:2:-1>2:6:70x1"}, moves) << "more of the same fuel";
}

TEST_F(Stations, CookingPreviewShadesMissingMaterialsAndMovesNothing)
{
    PhoneKnapsack& k = start();
    sendAll({prop(0, 3, 1)});
    ASSERT_TRUE(k.openContainer({1, 2, 3}, 4000));
    box(70, 2);
    CookingPot& pot = *k.cookingPotPanel();
    // A copy, because the list the entry belongs to can be rebuilt while the panel is in use.
    const BagItem soup = *pot.list().getItem(0);
    ASSERT_EQ(0, soup.count);
    // With a count of 0 the tap only shows the recipe: its items appear in the cells, but no
    // request goes out.
    pot.onListItem(soup, 0);
    EXPECT_TRUE(pot.inPreview());
    EXPECT_TRUE(moves.empty());
    ASSERT_TRUE(pot.materialCell(0).getItem());
    EXPECT_EQ(3, pot.materialCell(1).getItem()->itemId);
    EXPECT_EQ(5, pot.materialCell(2).getItem()->itemId);
    EXPECT_FALSE(pot.materialCell(3).getItem());
    EXPECT_EQ(6200, pot.result().getItem()->itemId);
    // The count of 0 marks the shown dish as one that is not there.
    EXPECT_EQ(0, pot.result().getItem()->count);
}

TEST_F(Stations, ABurstOfRecordsSendsOneCookingRequestAfterTheLastOne)
{
    PhoneKnapsack& k = start();
    sendAll({prop(0, 3, 4), prop(1, 5, 1), prop(2, 7, 6)});
    ASSERT_TRUE(k.openContainer({1, 2, 3}, 4000));
    box(70, 2);
    CookingPot& pot = *k.cookingPotPanel();
    // The tap sets the recipe in use, 6200, which the later request names.
    pot.onListItem(*pot.list().getItem(0), 0);
    sendAll({prop(0, 3, 1, 2, 70), prop(1, 3, 1, 2, 70), prop(2, 5, 1, 2, 70), prop(6, 7, 1, 2, 70)});
    pass(300);
    send(prop(6, 7, 1, 2, 70)); // one more record restarts the wait
    // 600 ms have passed since the burst but only 300 since the last record, so the 500 ms wait is
    // still running.
    pass(300);
    EXPECT_TRUE(composes.empty()) << "500 ms after the last record, not the first";
    // Now 700 ms after the last record: the check has run and found materials, fuel and a free
    // result slot.
    pass(400);
    EXPECT_EQ(std::vector<std::string>{"6200 70"}, composes);
    // The check runs once per wait and does not repeat by itself.
    pass(2000);
    EXPECT_EQ(1u, composes.size()) << "one check, however many records";
}

TEST_F(Stations, CookingWaitsForFireAndForAFreeResultSlot)
{
    PhoneKnapsack& k = start();
    sendAll({prop(0, 5, 4)});
    ASSERT_TRUE(k.openContainer({1, 2, 3}, 4000));
    box(70, 2);
    CookingPot& pot = *k.cookingPotPanel();
    pot.onListItem(*pot.list().getItem(1), 1); // porridge: nothing, then sand
    // Sand lies in cell 1 with cell 0 empty, exactly the pattern 0,5, so only fire is missing now.
    send(prop(1, 5, 1, 2, 70));
    pass(1000);
    EXPECT_TRUE(composes.empty()) << "no fuel and no fire";

    // Five seconds left to burn stand in for fuel, and they outlast the two waits of one second
    // below.
    box(70, 2, 0, 0, 5, 10);       // burning
    send(prop(7, 6200, 1, 2, 70)); // soup left in the result slot
    pass(1000);
    EXPECT_TRUE(composes.empty()) << "the result slot holds another dish";

    // In a station's slot a count of 0 does empty it, unlike in the bag, where such a record is
    // ignored. The record also starts the check again.
    send(prop(7, 6200, 0, 2, 70));
    pass(1000);
    EXPECT_EQ(std::vector<std::string>{"6201 70"}, composes);
}

TEST_F(Stations, FurnaceKeepsABurnableOreFromGettingAheadOfItsFuel)
{
    PhoneKnapsack& k = start();
    sendAll({prop(0, 8, 10), prop(1, 11, 3), prop(2, 7, 5), prop(3, 3, 9)});
    ASSERT_TRUE(k.openContainer({1, 2, 3}, 4002));
    box(55, 1);
    Furnace& f = *k.furnacePanel();
    ASSERT_EQ(3, f.list().filledCount()) << "wood (fuel and smeltable), ore, coal; no dirt";
    // Copied so that the same entry can be tapped again after records have refreshed the list.
    const BagItem wood = *f.list().getItem(0);

    // Wood can go to either slot. An empty material slot comes first, then an empty fuel slot;
    // after that a unit goes to the fuel only if the material count is higher. With 1 and 1 the
    // material gets it, with 2 and 1 the fuel.
    f.onListItem(wood, 0);
    EXPECT_EQ("0:0:-1>1:0:55x1", moves.back()) << "an empty material slot comes first";
    send(prop(0, 8, 1, 1, 55));
    f.onListItem(wood, 0);
    EXPECT_EQ("0:0:-1>1:1:55x1", moves.back()) << "then the empty fuel slot";
    send(prop(1, 8, 1, 1, 55));
    f.onListItem(wood, 0);
    EXPECT_EQ("0:0:-1>1:0:55x1", moves.back()) << "material 1 is not above fuel 1";
    send(prop(0, 8, 2, 1, 55));
    f.onListItem(wood, 0);
    EXPECT_EQ("0:0:-1>1:1:55x1", moves.back()) << "material 2 is above fuel 1";

    moves.clear();
    testsupport::KeyTexts lang;
    // The tip's text comes from the language service, so one is published for the rest of this
    // test.
    testsupport::ScopedPublish publishLang{svc::MultiLanguage, static_cast<I_MultiLanguage*>(&lang)};
    ui.tips.clear();
    f.onListItem(*f.list().getItem(2), 2); // coal while wood lies in the fuel slot
    EXPECT_TRUE(moves.empty());
    EXPECT_EQ(std::vector<std::wstring>{L"燃料格已有别的燃料"}, ui.tips) << "the player is told why";
    // The fuel slot now holds coal, so the material slot is the only one left for wood.
    send(prop(1, 7, 1, 1, 55));
    f.onListItem(wood, 0);
    EXPECT_EQ(std::vector<std::string>{"0:0:-1>1:0:55x1"}, moves) << "wood does not go onto coal";
}

TEST_F(Stations, FurnacePreviewHoldsTheRequestUntilTheOutputIsReported)
{
    PhoneKnapsack& k = start();
    sendAll({prop(0, 11, 3), prop(1, 7, 2)});
    ASSERT_TRUE(k.openContainer({1, 2, 3}, 4002));
    box(55, 1);
    Furnace& f = *k.furnacePanel();
    // Ore and fuel together are enough for the panel to choose the result. It puts a shaded item
    // with id 0 into the output slot, and that placeholder blocks the request.
    sendAll({prop(0, 11, 1, 1, 55), prop(1, 7, 1, 1, 55)});
    ASSERT_TRUE(f.output().getItem());
    EXPECT_EQ(0, f.output().getItem()->itemId);
    EXPECT_TRUE(f.output().getItem()->shadeShown);
    pass(1000);
    EXPECT_TRUE(composes.empty()) << "the preview stands in the output slot";
    EXPECT_EQ(12, f.resultInUse());

    // The empty record removes the placeholder and starts the wait again; only then does the
    // request for 12 go out.
    send(prop(2, 0, 0, 1, 55)); // the server: the output slot is empty
    pass(1000);
    EXPECT_EQ(std::vector<std::string>{"12 55"}, composes);
}

TEST_F(Stations, GivingBackFillsStacksWithRoomThenAnEmptySlot)
{
    PhoneKnapsack& k = start();
    // With stacks of up to 99, slot 0 has room for 9 and slot 2 for 4. Of the 30 ingots 30 - 9 - 4
    // = 17 remain and go to slot 3, the first empty one.
    sendAll({prop(0, 12, 90), prop(1, 3, 1), prop(2, 12, 95), prop(4, 7, 1)});
    ASSERT_TRUE(k.openContainer({1, 2, 3}, 4002));
    box(55, 1);
    Furnace& f = *k.furnacePanel();
    send(prop(2, 12, 30, 1, 55));
    moves.clear();
    f.takeBack(Furnace::OutputSlot);
    EXPECT_EQ((std::vector<std::string>{"1:2:55>0:0:-1x9", "1:2:55>0:2:-1x4", "1:2:55>0:3:-1x17"}), moves);

    // Four coal lie in the fuel slot, yet one call moves a single unit, onto the coal stack in
    // slot 4.
    send(prop(1, 7, 4, 1, 55));
    moves.clear();
    f.takeBack(Furnace::FuelSlot);
    EXPECT_EQ(std::vector<std::string>{"1:1:55>0:4:-1x1"}, moves) << "fuel goes back one unit at a time";
    moves.clear();
    f.takeBack(Furnace::MaterialSlot);
    EXPECT_TRUE(moves.empty()) << "an empty slot gives nothing";
}

TEST_F(Stations, PanelsCloseWithTheInventoryAndForgetTheirContainer)
{
    PhoneKnapsack& k = start();
    ASSERT_TRUE(k.openContainer({1, 2, 3}, 4002));
    // Five seconds left to burn are what starts the fire timer.
    box(55, 1, 3, 4, 5, 6);
    Furnace& f = *k.furnacePanel();
    EXPECT_EQ(55, f.box.containerId);
    EXPECT_TRUE(f.fireTimerRunning);
    k.closeKnapsack();
    EXPECT_FALSE(f.isOpen());
    EXPECT_FALSE(f.fireTimerRunning);
    // Back to -1, so the late record for container 55 below finds no panel to fill.
    EXPECT_EQ(-1, f.box.containerId);
    send(prop(0, 11, 1, 1, 55));
    EXPECT_FALSE(f.material().getItem()) << "records of a closed panel are dropped";
}

namespace {

// Strict comparisons: rectangles that only share an edge, one ending at x 100 and the other
// beginning there, do not overlap.
bool overlap(const Rect2D& a, const Rect2D& b) { return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2; }

std::string text(const Rect2D& r)
{
    return "(" + std::to_string(r.x1) + "," + std::to_string(r.y1) + ")-(" + std::to_string(r.x2) + "," +
           std::to_string(r.y2) + ")";
}

} // namespace

TEST_F(Stations, TheShippedLayoutKeepsEachListClearOfItsPanelsSlotsAndPictures)
{
    // The layout the game ships, in place of the fixture's empty one.
    ASSERT_FALSE(testsupport::resourceDir().empty());
    // Copied before start(), which reads the layout. The result of the command is not looked at; a
    // copy that failed shows in the BagWidth check below.
    std::system(("cp '" + testsupport::resourceDir() + "/config/UILayout.jml' '" + root_ + "config/'").c_str());
    PhoneKnapsack& k = start();
    ASSERT_GT(k.getLayoutValue(L"BagWidth"), 0) << "the shipped layout was not read";
    const Rect2D page{0, 0, k.getLayoutValue(L"BagWidth"), k.getLayoutValue(L"BagHeight")};

    CookingPot& pot = *k.cookingPotPanel();
    Furnace& f = *k.furnacePanel();
    struct Panel {
        const char* name;
        CrossKnapsackBase* panel;
        std::vector<std::pair<std::string, Rect2D>> cells;
    };
    std::vector<std::pair<std::string, Rect2D>> potCells;
    for (int i = 0; i < CookingPot::MaterialSlots; ++i)
        potCells.push_back({"material " + std::to_string(i), pot.materialCell(i).getOuterRect()});
    potCells.push_back({"fuel", pot.fuel().getOuterRect()});
    potCells.push_back({"result", pot.result().getOuterRect()});
    const Panel panels[] = {
        {"cooking pot", &pot, potCells},
        {"furnace",
         &f,
         {{"material", f.material().getOuterRect()},
          {"fuel", f.fuel().getOuterRect()},
          {"output", f.output().getOuterRect()}}},
    };
    for (const Panel& p : panels) {
        SCOPED_TRACE(p.name);
        const Rect2D list = p.panel->listArea();
        EXPECT_GT(list.x2 - list.x1, 0);
        // Edges may touch here: a list that ends exactly at the panel's border is still inside it.
        EXPECT_TRUE(page.x1 <= list.x1 && list.x2 <= page.x2 && page.y1 <= list.y1 && list.y2 <= page.y2)
            << "the list " << text(list) << " leaves the panel";
        std::vector<std::pair<std::string, Rect2D>> parts = p.cells;
        // Added to the copy only, so the switch and the picture rows are held against the list but
        // not against the cells or each other.
        parts.push_back({"close switch", p.panel->closeSwitch().getOuterRect()});
        parts.push_back({"fire pictures", p.panel->pictureRow(false)});
        parts.push_back({"progress pictures", p.panel->pictureRow(true)});
        for (const auto& part : parts)
            EXPECT_FALSE(overlap(list, part.second))
                << "the list " << text(list) << " covers the " << part.first << " " << text(part.second);
        // j starts after i, so each pair is compared once and no cell is compared with itself.
        for (std::size_t i = 0; i < p.cells.size(); ++i)
            for (std::size_t j = i + 1; j < p.cells.size(); ++j)
                EXPECT_FALSE(overlap(p.cells[i].second, p.cells[j].second))
                    << p.cells[i].first << " and " << p.cells[j].first;
    }
}
