// The inventory against the protocol test peer keeping the player's items:
// the bag arrives after the map entry, and every move, chest and crafting
// request goes out byte for byte and comes back as item records.
#include "inventory/KnapsackFixture.h"
#include "net/PeerProcess.h"

using knapsacktest::Knapsack;
using nettest::le32;
using nettest::pumpUntil;
using testpeer::PeerProcess;

namespace {

std::string itemPos(int kind, int slot, int container)
{
    return nettest::le16(kind) + nettest::le16(slot) + le32(container);
}

class KnapsackPlay : public Knapsack {
protected:
    void SetUp() override
    {
        Knapsack::SetUp();
        table("方块和物品扩充属性.jml",
              "<prop><i id='4' name='圆石'/><i id='5' name='木板'/><i id='14' name='原木'/>"
              "<i id='5002' name='木锄' 耐久度='60' 类型='5'/><i id='6001' name='木棍'/>"
              "<i id='6101' name='苹果' 类型='4'/></prop>");
        table("box.jml", "<box><b id='4003' 容量='27' 锁开启='0'/></box>");
        table("合成表.jml", "<Synthesis>"
                            "<r><id>5</id><count>4</count><sid>14</sid><type>2</type></r>"
                            "<r><id>5002</id><count>1</count><sid>6001,5,6001,5</sid><type>2</type></r>"
                            "<r><id>6001</id><count>4</count><sid>5,5</sid><type>2</type></r>"
                            "</Synthesis>");
        define(4, 1, L"圆石");
        define(5, 1, L"木板");
        define(14, 1, L"原木");
        define(5002, 5, L"木锄");
        define(6001, 0, L"木棍");
    }
    bool connect()
    {
        return nettest::connectTo(net, peer.port());
    }
    bool until(const std::function<bool()>& done)
    {
        return pumpUntil(
            done, [this] { net.update(); }, nettest::kWaitMs);
    }
    // The next frame the client sent with that decoded name (and named-message name).
    nlohmann::json frame(const std::string& name, const std::string& named = "")
    {
        auto f = peer.waitFor(
            [&](const nlohmann::json& e) {
                return e.value("ev", "") == "frame" && e.value("name", "") == name &&
                       (named.empty() || e["fields"].value("name", "") == named);
            },
            15000, [this] { net.update(); });
        return f ? *f : nlohmann::json::object();
    }
    int count(int slot)
    {
        const BagItem* b = bag->getBagItem(slot);
        return b ? b->count : 0;
    }

    // The chest the test opens holds 12 cobblestone and 2 apples.
    PeerProcess peer{{"--serve", "--bag", "--chests=[[10, 64, 10, [[0, 4, 12], [5, 6101, 2]]]]"}};
};

} // namespace

TEST_F(KnapsackPlay, MovesChestsAndCraftingRoundTripThroughTheServer)
{
    ui.selected = 2;
    PhoneKnapsack& k = make();
    ASSERT_TRUE(connect());
    ASSERT_TRUE(net.enterMap(L"", L"0"));
    // The peer's bag: 20 planks in 0, 8 logs in 1, a hoe in 2, 3 apples in 9, 64 cobblestone in 10.
    ASSERT_TRUE(until([&] { return k.getItemCount(4) == 64; }));
    EXPECT_EQ(20, count(0));
    EXPECT_EQ(3, k.getItemCount(6101));
    // The held slot holds the hoe: the server hears which slot is held.
    auto held = peer.waitFor(
        [](const nlohmann::json& e) {
            return e.value("name", "") == "json command" && e["fields"].value("cmdType", "") == "使用道具";
        },
        15000, [this] { net.update(); });
    ASSERT_TRUE(held);
    EXPECT_EQ("2", (*held)["fields"].value("context", ""));

    // A whole stack to an empty slot.
    ASSERT_TRUE(k.moveItemStack(PhoneKnapsack::bagPos(0), PhoneKnapsack::bagPos(5)));
    EXPECT_EQ(testpeer::hex(itemPos(0, 0, -1) + itemPos(0, 5, -1) + le32(0) + std::string(16, '\0')),
              frame("named message", "移动物品_整组")["fields"].value("data", ""));
    ASSERT_TRUE(until([&] { return count(5) == 20 && !k.getBagItem(0); }));

    // Part of a stack.
    ASSERT_TRUE(k.moveItemLoose(PhoneKnapsack::bagPos(5), PhoneKnapsack::bagPos(6), 3));
    EXPECT_EQ(testpeer::hex(itemPos(0, 5, -1) + itemPos(0, 6, -1) + le32(3) + std::string(16, '\0')),
              frame("named message", "移动物品_零散")["fields"].value("data", ""));
    ASSERT_TRUE(until([&] { return count(5) == 17 && count(6) == 3; }));

    // A chest: opened, its state and items come back, its cobblestone moves into the bag.
    ASSERT_TRUE(k.openContainer({10, 64, 10}, 4003));
    EXPECT_TRUE(k.isOpen());
    EXPECT_EQ(testpeer::hex(le32(10) + le32(64) + le32(10)),
              frame("named message", "打开箱子")["fields"].value("data", ""));
    ASSERT_TRUE(until([&] { return k.chest().slots.size() == 2 && k.chest().containerId != 0; }));
    EXPECT_EQ(1, k.chest().ownerId);
    const int chestId = k.chest().containerId;
    ASSERT_TRUE(k.moveItemStack({5, 0, chestId}, PhoneKnapsack::bagPos(10)));
    ASSERT_TRUE(until([&] { return k.getItemCount(4) == 76; }));
    ASSERT_TRUE(until([&] { return k.chest().slots.at(0).itemId == 0; })) << "the chest's slot is emptied";
    k.closeKnapsack();

    // Crafting: materials summed per item in ascending id order.
    ASSERT_TRUE(k.craft(1));
    auto craft = frame("craft")["fields"];
    EXPECT_EQ(5002, craft.value("item", 0));
    EXPECT_EQ(1, craft.value("recipe", 0)) << "the count one crafting makes";
    ASSERT_EQ(2, craft.value("n", 0));
    EXPECT_EQ(5, craft["entries"][0].value("item", 0));
    EXPECT_EQ(2, craft["entries"][0].value("count", 0));
    EXPECT_EQ(6001, craft["entries"][1].value("item", 0));
    EXPECT_EQ(0, craft["entries"][1].value("zero", -1));
    EXPECT_TRUE(peer.waitFor([](const nlohmann::json& e) { return e.value("ev", "") == "refused"; },
                             nettest::kWaitMs, [this] { net.update(); }))
        << "no sticks yet: the server refuses";

    ASSERT_TRUE(k.craft(0)); // one log into four planks
    ASSERT_TRUE(until([&] { return k.getItemCount(14) == 7 && k.getItemCount(5) == 24; }));
    ASSERT_TRUE(k.craft(2)); // two planks into four sticks
    ASSERT_TRUE(until([&] { return k.getItemCount(6001) == 4 && k.getItemCount(5) == 22; }));
    ASSERT_TRUE(k.craft(1));
    ASSERT_TRUE(until([&] { return k.getItemCount(5002) == 2; }));

    // Thrown on the ground: the apples leave the bag.
    ASSERT_TRUE(k.moveItemStack(PhoneKnapsack::bagPos(9), PhoneKnapsack::groundPos()));
    ASSERT_TRUE(until([&] { return k.getItemCount(6101) == 0; }));
}
