// The cooking pot and the furnace against the protocol test peer: the panel
// opens on the station's state record, taps move materials and fuel one unit
// at a time, and the compose check sends the request that makes the server
// cook or smelt and start the countdown.
#include "inventory/KnapsackFixture.h"
#include "core/timer/TimerFactory.h"
#include "net/PeerProcess.h"

using knapsacktest::Knapsack;
using nettest::pumpUntil;
using testpeer::PeerProcess;

namespace {

// Runs the inventory over a real connection to a peer process. Nothing moves by itself: replies
// and delayed checks arrive only while until() or served() pumps.
class StationPlay : public Knapsack {
protected:
    void SetUp() override
    {
        Knapsack::SetUp();
        table("方块和物品扩充属性.jml", "<prop><i id='3' name='泥土'/><i id='5' name='沙'/><i id='7' name='煤'/>"
                                        "<i id='11' name='铁矿'/><i id='12' name='铁锭'/>"
                                        "<i id='6200' name='汤'/></prop>");
        // Type 1 recipes belong to the pot and type 3 to the furnace. The sid list names one item
        // per unit, so soup takes two dirt and one sand.
        table("合成表.jml", "<Synthesis>"
                            "<r><id>6200</id><count>1</count><sid>3,3,5</sid><type>1</type></r>"
                            "<r><id>12</id><time>8</time><sid>11</sid><type>3</type></r>"
                            "</Synthesis>");
        table("fuel.jml", "<Fuel><f><id>7</id><time>80</time></f></Fuel>");
        // Each id needs a definition, since a record of an undefined item empties its slot instead
        // of filling it.
        for (int id : {5, 7, 11, 12, 6200})
            define(id, 0, L"物");
    }
    bool connect()
    {
        return nettest::connectTo(net, peer.port());
    }
    // Pumps the net for the server's records and the timers for the delayed compose check. With
    // the net alone the request to cook would never go out. Gives up after 15 seconds.
    bool until(const std::function<bool()>& done)
    {
        return pumpUntil(
            done,
            [this] {
                net.update();
                timers.update();
            },
            15000);
    }
    // Looks at the peer's own events, so it proves that the request reached the server and not
    // merely that the panel sent it. An event without these fields counts as no match.
    bool served(const std::string& what)
    {
        return bool(peer.waitFor(
            [&](const nlohmann::json& e) { return e.value("ev", "") == "served" && e.value("what", "") == what; },
            nettest::kWaitMs,
            [this] {
                net.update();
                timers.update();
            }));
    }
    // Gives 0 for an empty cell and for another item alike, so a wait can poll it before the
    // record has come.
    static int countIn(BagImage& cell, int id)
    {
        const BagItem* b = cell.getItem();
        return b && b->itemId == id ? b->count : 0;
    }
    static int entryOf(ItemListView& list, int id)
    {
        for (int i = 0; i < list.filledCount(); ++i)
            if (list.getItem(i)->itemId == id)
                return i;
        return -1;
    }

    // Declared before the scoped publication, which is therefore withdrawn before the factory is
    // destroyed.
    TimerFactory timers;
    testsupport::ScopedPublish publishTimers{svc::TimerFactory, static_cast<I_TimerFactory*>(&timers)};
    // Dirt, sand, coal and ore in the bag; a pot at (1, 64, 1), a furnace at (2, 64, 1).
    PeerProcess peer{{"--serve", "--bag=[[0, 3, 4], [1, 5, 2], [2, 7, 5], [3, 11, 3]]",
                      "--stations=[[1, 64, 1, 4000], [2, 64, 1, 4002]]"}};
};

} // namespace

TEST_F(StationPlay, CookingPotCooksWhatItsRecipeAndFuelBringIn)
{
    PhoneKnapsack& k = make();
    ASSERT_TRUE(connect());
    ASSERT_TRUE(net.enterMap(L"", L"0"));
    // Ore is the last of the four entries the peer was given for the bag.
    ASSERT_TRUE(until([&] { return k.getItemCount(11) == 3; }));

    ASSERT_TRUE(k.openContainer({1, 64, 1}, 4000));
    CookingPot& pot = *k.cookingPotPanel();
    ASSERT_TRUE(until([&] { return pot.box.containerId > 0; })) << "bound by the station's state record";
    const int soup = entryOf(pot.list(), 6200);
    ASSERT_EQ(0, soup);
    EXPECT_EQ(2, pot.list().getItem(soup)->count) << "four dirt and two sand make two soups";

    // One tap asks for all three units, each into its own cell. The cells fill only when the
    // server's records come back.
    pot.onListItem(*pot.list().getItem(soup), soup);
    ASSERT_TRUE(until([&] {
        return countIn(pot.materialCell(0), 3) == 1 && countIn(pot.materialCell(1), 3) == 1 &&
               countIn(pot.materialCell(2), 5) == 1;
    }));
    EXPECT_EQ(2, k.getItemCount(3));
    // Looked up after the materials have moved, because each change of the bag refreshes the list.
    const int coal = entryOf(pot.list(), 7);
    ASSERT_GE(coal, 0) << "the bag's coal is listed as fuel";
    pot.onListItem(*pot.list().getItem(coal), coal);
    ASSERT_TRUE(served("cook")) << "the compose check asks the server to cook";
    ASSERT_TRUE(until([&] { return countIn(pot.result(), 6200) == 1 && !pot.materialCell(0).getItem(); }));
    EXPECT_FALSE(pot.fuel().getItem()) << "the one coal burns";
    // The total is the one the server reports, not the 80 that the fuel table gives for coal.
    EXPECT_EQ(4, pot.burnTotal()) << "coal burns four seconds on the server";
    EXPECT_TRUE(pot.fireTimerRunning);

    pot.takeBack(CookingPot::ResultSlot);
    // The count changes with the server's record, so the inventory is closed only after the soup
    // has arrived.
    ASSERT_TRUE(until([&] { return k.getItemCount(6200) == 1; })) << "the soup goes into the bag";
    k.closeKnapsack();
    EXPECT_FALSE(pot.isOpen());
}

TEST_F(StationPlay, FurnaceSmeltsOreOnceFuelLiesBesideIt)
{
    PhoneKnapsack& k = make();
    ASSERT_TRUE(connect());
    ASSERT_TRUE(net.enterMap(L"", L"0"));
    ASSERT_TRUE(until([&] { return k.getItemCount(11) == 3; }));

    ASSERT_TRUE(k.openContainer({2, 64, 1}, 4002));
    Furnace& f = *k.furnacePanel();
    ASSERT_TRUE(until([&] { return f.box.containerId > 0; }));
    ASSERT_EQ(2, f.list().filledCount()) << "coal and ore; dirt and sand neither burn nor smelt";
    const int ore = entryOf(f.list(), 11);
    // Ore goes in first and alone. Smelting can begin only when the coal below has joined it.
    f.onListItem(*f.list().getItem(ore), ore);
    ASSERT_TRUE(until([&] { return countIn(f.material(), 11) == 1; }));

    const int coal = entryOf(f.list(), 7);
    f.onListItem(*f.list().getItem(coal), coal);
    ASSERT_TRUE(until([&] { return countIn(f.fuel(), 7) == 1; }));
    ASSERT_TRUE(served("cook"));
    ASSERT_TRUE(until([&] { return countIn(f.output(), 12) == 1; }));
    // Again the server's number: the recipe's own time is 8.
    EXPECT_EQ(3, f.workTotal()) << "the server's smelting step";

    f.takeBack(Furnace::OutputSlot);
    ASSERT_TRUE(until([&] { return k.getItemCount(12) == 1; }));
}
