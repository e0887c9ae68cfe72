// The chest against the protocol test peer playing a strict server: it
// judges every code, wants the chest's code with every move from or to the
// chest, resets a code only for the chest's owner and stops judging after
// three wrong codes in a row. The keypad and the cells are pressed where they
// are on the screen (null driver).
#include "inventory/ChestFixture.h"
#include "net/PeerProcess.h"

#include <functional>

using chesttest::Chest;
using nettest::pumpUntil;
using testpeer::PeerProcess;

namespace {

// The peer's player starts with 64 cobblestone (item 4) and 3 apples (6101);
// the chest the tests open holds 12 cobblestone in slot 0 and 2 apples in slot 5.
constexpr const char* kFilledChest = "--chests=[[1, 64, 1, [[0, 4, 12], [5, 6101, 2]]]]";

class ChestPlay : public Chest {
protected:
    bool start(PeerProcess& peer, bool lockOn)
    {
        make(lockOn);
        return nettest::connectTo(net, peer.port()) && net.enterMap(L"", L"0") &&
               until([&] { return bag->getItemCount(4) == 64; });
    }
    bool openChest()
    {
        return bag->openContainer({1, 64, 1}, ChestType) &&
               until([&] { return chest().containerId > 0 && chest().chestCells().getItemId(5) == 6101; });
    }
    bool until(const std::function<bool()>& done)
    {
        return pumpUntil(
            done, [this] { net.update(); }, nettest::kWaitMs);
    }
    bool tipped(const wchar_t* text, int times)
    {
        return until([&] { return tipCount(text) >= times; });
    }
    bool peerSaid(PeerProcess& peer, const std::string& ev, const std::string& what, const std::string& why)
    {
        return bool(peer.waitFor(
            [&](const nlohmann::json& e) {
                return e.value("ev", "") == ev && e.value("what", "") == what &&
                       (why.empty() || e.value("why", "") == why);
            },
            15000, [this] { net.update(); }));
    }
};

} // namespace

TEST_F(ChestPlay, TheServersCodeUnlocksMovesAndChangesTheChest)
{
    PeerProcess peer{{"--serve", "--bag", kFilledChest, "--strict-boxes", "--box-code=2468"}};
    ASSERT_TRUE(start(peer, true));
    ASSERT_TRUE(openChest());
    crossBox& c = chest();
    EXPECT_TRUE(c.isLocked());

    enter("1357");
    ASSERT_TRUE(tipped(L"set.密码错误", 1));
    EXPECT_TRUE(c.isLocked());
    enter("2468");
    ASSERT_TRUE(until([&] { return !c.isLocked(); }));

    tapChest(0);
    tapBag(4);
    ASSERT_TRUE(until([&] { return bag->getItemCount(4) == 76; })) << "the chest's stack came into the bag";
    EXPECT_EQ(0, c.chestCells().getItemId(0));
    EXPECT_EQ(4, c.bags().getItemId(4));

    pressKey(crossBox::ChangeKey);
    enter("9753");
    enter("9753");
    ASSERT_TRUE(tipped(L"set.密码更改成功", 1));
    tapChest(5);
    tapBag(5);
    ASSERT_TRUE(until([&] { return bag->getItemCount(6101) == 5; })) << "moves carry the new code";

    bag->closeKnapsack();
    ASSERT_TRUE(bag->openContainer({1, 64, 1}, ChestType));
    ASSERT_TRUE(peerSaid(peer, "served", "chest", "")) << "the chest, now empty, is open again";
    EXPECT_TRUE(c.isLocked()) << "every opening asks again";
    enter("2468");
    ASSERT_TRUE(tipped(L"set.密码错误", 2)) << "the old code no longer opens it";
    enter("9753");
    ASSERT_TRUE(until([&] { return !c.isLocked(); }));
}

TEST_F(ChestPlay, WrongCodesBarTheChestUntilItsOwnerHasItReset)
{
    PeerProcess peer{{"--serve", "--bag", kFilledChest, "--strict-boxes", "--box-tries=3"}};
    ASSERT_TRUE(start(peer, true));
    ASSERT_TRUE(openChest());
    crossBox& c = chest();
    for (int i = 1; i <= 3; ++i) {
        enter("999" + std::to_string(i));
        ASSERT_TRUE(tipped(L"set.密码错误", i));
    }
    enter("0000");
    ASSERT_TRUE(peerSaid(peer, "refused", "box code", "too many wrong codes"));
    ASSERT_TRUE(tipped(L"set.密码错误", 4)) << "even the right code is refused now";
    EXPECT_TRUE(c.isLocked());

    c.localPlayerId = [] { return 1; }; // the peer's player owns its chests
    pressKey(crossBox::ForgottenKey);
    ASSERT_TRUE(c.dialogShown());
    press(c.dialogButton(0));
    ASSERT_TRUE(tipped(L"set.密码初始化", 1));
    enter("0000");
    ASSERT_TRUE(until([&] { return !c.isLocked(); }));
    tapChest(0);
    tapBag(4);
    ASSERT_TRUE(until([&] { return bag->getItemCount(4) == 76; }));
}

TEST_F(ChestPlay, TheServerRefusesMovesWithoutTheCodeAndResetsForOthers)
{
    // The client's table says this chest has no lock; the server says it has.
    PeerProcess peer{{"--serve", "--bag", kFilledChest, "--strict-boxes", "--box-code=1234", "--box-owner=7"}};
    ASSERT_TRUE(start(peer, false));
    ASSERT_TRUE(openChest());
    crossBox& c = chest();
    EXPECT_FALSE(c.lockShown());
    EXPECT_EQ(7, c.ownerId);

    tapChest(0);
    tapBag(4);
    ASSERT_TRUE(peerSaid(peer, "refused", "move", "wrong code"));
    net.update();
    EXPECT_EQ(64, bag->getItemCount(4)) << "nothing moved";
    EXPECT_EQ(4, c.chestCells().getItemId(0));

    ASSERT_TRUE(c.sendForcedReset(c.containerId)); // what only an owner's client would send
    ASSERT_TRUE(peerSaid(peer, "refused", "box code", "not the owner"));
    ASSERT_TRUE(tipped(L"set.强行失败", 1));
}
