// The crafting and equipment pages against the protocol test peer keeping the
// player's items: a recipe picked and crafted from the server's bag, a helmet
// worn and taken off again, and trousers worn since before the page existed.
#include "inventory/PagesFixture.h"

#include "net/PeerProcess.h"

#include <functional>

using nettest::pumpUntil;
using testpeer::PeerProcess;

namespace {

class PagesPlay : public pagestest::Pages {
protected:
    void SetUp() override
    {
        Pages::SetUp();
        table("方块和物品扩充属性.jml", "<prop><i id='5' name='木板'/><i id='14' name='原木'/>"
                                        "<i id='3001' name='铁头盔'/><i id='3003' name='铁护腿'/></prop>");
        table("合成表.jml", "<Synthesis><r><id>5</id><count>4</count><sid>14</sid><type>2</type></r></Synthesis>");
        texture("人装备/头盔.png");
        plain("Tools/match.xml",
              "<Tools>"
              "<a><ID>3001</ID><EquipInfo><p><TextPath>人装备/头盔.png</TextPath></p></EquipInfo>"
              "<IndexPart>toukui</IndexPart><ViewPath>phoneUI/Knapsack/装备预览/铁头盔.png</ViewPath></a>"
              "<a><ID>3003</ID><EquipInfo><p><TextPath>人装备/头盔.png</TextPath></p></EquipInfo>"
              "<IndexPart>kuzi</IndexPart><ViewPath>phoneUI/Knapsack/装备预览/铁护腿.png</ViewPath></a>"
              "</Tools>");
        for (auto [id, name] : {std::pair<int, const wchar_t*>{1, L"石头"}, {5, L"木板"}, {14, L"原木"},
                                {3001, L"铁头盔"}, {3003, L"铁护腿"}})
            define(id, 1, name);
        net.init();
        make();
    }
    bool until(const std::function<bool()>& done)
    {
        return pumpUntil(
            done, [this] { net.update(); }, nettest::kWaitMs);
    }
    bool served(const std::string& what)
    {
        return bool(peer.waitFor(
            [&](const nlohmann::json& e) { return e.value("ev", "") == "served" && e.value("what", "") == what; },
            nettest::kWaitMs, [this] { net.update(); }));
    }
    int worn(int part)
    {
        const BagItem* b = bag->equipPage()->cell(part)->getItem();
        return b ? b->itemId : 0;
    }

    knapsacktest::HotbarUI ui;
    testsupport::ScopedPublish publishUI{svc::UI, static_cast<I_UI*>(&ui)};
    NetClient net;
    testsupport::ScopedPublish publishNet{svc::NetClient, static_cast<I_NetClient*>(&net)};
    // Three logs and a helmet in the bag; trousers worn from the start.
    PeerProcess peer{{"--serve", "--bag=[[0, 14, 3], [4, 3001, 1]]", "--worn=[[2, 3003]]"}};
};

} // namespace

TEST_F(PagesPlay, ARecipeIsCraftedFromTheServersBagAndAHelmetIsWornAndTakenOff)
{
    ASSERT_TRUE(nettest::connectTo(net, peer.port()));
    ASSERT_TRUE(net.enterMap(L"", L"0"));
    ASSERT_TRUE(until([&] { return bag->getItemCount(14) == 3 && bag->getItemCount(3001) == 1; }));
    ASSERT_TRUE(served("worn"));
    bag->openKnapsack();

    // Crafting: the planks recipe, picked from the list and tapped.
    tapButton(PhoneKnapsack::CraftingButton);
    ComposePage& compose = *bag->composePage();
    ASSERT_FALSE(compose.entries().empty());
    EXPECT_EQ(12, compose.entries()[0].count) << "three logs make twelve planks";
    tapListCell(*compose.recipeList(), 0);
    ASSERT_TRUE(compose.resultCell().getItem());
    tapRect(compose.resultCell().getInnerRect());
    ASSERT_TRUE(served("craft"));
    ASSERT_TRUE(until([&] { return bag->getItemCount(5) == 4 && bag->getItemCount(14) == 2; }));
    ASSERT_TRUE(until([&] { return compose.entries()[0].count == 8; })) << "the list follows the bag";

    // The equipment page: the trousers worn since the start are on their cell.
    tapButton(PhoneKnapsack::EquipmentButton);
    EquipPage& page = *bag->equipPage();
    EXPECT_EQ(3003, worn(2));
    ItemListView& list = *page.panel.equipList;
    ASSERT_EQ(3001, list.getItemId(0));
    tapListCell(list, 0);
    ASSERT_TRUE(served("wear"));
    ASSERT_TRUE(until([&] { return worn(0) == 3001 && bag->getItemCount(3001) == 0; }));
    EXPECT_EQ(0, list.getItemId(0)) << "nothing left to wear";

    tapRect(page.cell(0)->getInnerRect());
    ASSERT_TRUE(served("take off"));
    ASSERT_TRUE(until([&] { return worn(0) == 0 && bag->getItemCount(3001) == 1; }));
    EXPECT_EQ(3001, list.getItemId(0)) << "the helmets, listed again";
    bag->closeKnapsack();
}
