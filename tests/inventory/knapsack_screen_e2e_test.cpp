// The inventory screen against the protocol test peer keeping the player's
// items: taps on the bag grid go out as moves and the cells follow the item
// records the server sends back.
#include "ui/WidgetFixture.h"

#include "inventory/KnapsackFixture.h"
#include "net/PeerProcess.h"

#include <functional>
#include <map>

using nettest::pumpUntil;
using testpeer::PeerProcess;

namespace {

class ScreenPlay : public widgettest::WidgetTest, protected bagtest::BagKit {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        PhoneKnapsack::resetShared();
        for (auto [id, type] : {std::pair<int, int>{1, 1}, {4, 1}, {5, 1}, {14, 1}, {5002, 5}, {6101, 0}})
            defineItem(id, type, L"");
        net.init();
        makeBag(1);
    }
    void TearDown() override
    {
        bag.reset();
        PhoneKnapsack::resetShared();
        WidgetTest::TearDown();
    }
    bool until(const std::function<bool()>& done)
    {
        return pumpUntil(
            done, [this] { net.update(); }, nettest::kWaitMs);
    }
    void tapSlot(int slot)
    {
        const Rect2D in = bag->bagCell(PhoneKnapsack::cellOfSlot(slot))->getInnerRect();
        const Rect2D frame = bag->bagRect();
        const float x = float(frame.x1 + (in.x1 + in.x2) / 2), y = float(frame.y1 + (in.y1 + in.y2) / 2);
        bag->dispatchTouch(true, x, y);
        bag->dispatchTouch(false, x, y);
    }
    int shownCount(int slot)
    {
        const BagItem* b = bag->bagCell(PhoneKnapsack::cellOfSlot(slot))->getItem();
        return b ? b->count : 0;
    }

    knapsacktest::HotbarUI ui;
    testsupport::ScopedPublish publishUI{svc::UI, static_cast<I_UI*>(&ui)};
    NetClient net;
    testsupport::ScopedPublish publishNet{svc::NetClient, static_cast<I_NetClient*>(&net)};
    PeerProcess peer{{"--serve", "--bag"}};
};

} // namespace

TEST_F(ScreenPlay, TapsOnTheGridMoveItemsAndTheCellsFollowTheServer)
{
    ASSERT_TRUE(nettest::connectTo(net, peer.port()));
    ASSERT_TRUE(net.enterMap(L"", L"0"));
    // The peer's bag: 20 planks in 0, 8 logs in 1, a hoe in 2, 3 apples in 9, 64 cobblestone in 10.
    ASSERT_TRUE(until([&] { return bag->getItemCount(4) == 64; }));
    bag->openKnapsack();
    EXPECT_EQ(64, shownCount(10));
    EXPECT_EQ(20, shownCount(0));

    // The planks onto an empty bag slot: a whole-stack move.
    tapSlot(0);
    tapSlot(20);
    ASSERT_TRUE(until([&] { return shownCount(20) == 20 && shownCount(0) == 0; }));
    EXPECT_EQ(nullptr, bag->bagCell(PhoneKnapsack::cellOfSlot(0))->getItem());

    // Split: a double tap on the planks (the steady clock is the test's),
    // then two single units into slot 21.
    clock_.advanceMs(1000);
    tapSlot(20);
    clock_.advanceMs(300);
    tapSlot(20);
    ASSERT_TRUE(bag->singleUnitMode());
    tapSlot(21);
    ASSERT_TRUE(until([&] { return shownCount(21) == 1 && shownCount(20) == 19; }));
    tapSlot(21);
    ASSERT_TRUE(until([&] { return shownCount(21) == 2 && shownCount(20) == 18; }));

    // The apples thrown out of the bag.
    clock_.advanceMs(1000);
    tapSlot(20); // a later tap on the selected cell ends the split
    EXPECT_EQ(-1, bag->selectedCell());
    tapSlot(9);
    bag->dispatchTouch(true, 1200, 700);
    bag->dispatchTouch(false, 1200, 700);
    ASSERT_TRUE(until([&] { return bag->getItemCount(6101) == 0 && shownCount(9) == 0; }));
    bag->closeKnapsack();
}
