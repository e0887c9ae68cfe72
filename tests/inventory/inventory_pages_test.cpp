// The crafting and equipment pages of the inventory screen, driven by taps on
// the null-driver screen: what the recipe list offers and in which order, the
// picked recipe's grid and shading, the crafting request and its refusals, the
// wearable-item list, wearing and taking off, and the worn records that come
// before the page exists.
#include "inventory/PagesFixture.h"
#include "inventory/ScreenFixture.h"

#include "core/data/I_DataCenter.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/text/TextConv.h"

#include <IGUIImage.h>
#include <IGUIStaticText.h>
#include <ITexture.h>

#include <boost/property_tree/ptree.hpp>

#include <set>

namespace {

// Every crafting request: result, count and the {material, count, 0} entries.
struct Craft {
    int item, count;
    // A flat list of three numbers per material, so the sticks' single material of two planks is
    // recorded as 5, 2, 0.
    std::vector<std::int32_t> entries;
};

// Records the request and answers true without touching the bag. Nothing changes after a craft
// until a test feeds in records with put(), which lets the tests look at the state before the
// server's answer.
class CraftNet : public screentest::MoveNet {
public:
    std::vector<Craft> crafts;
    bool craftItem(int item, int count, const void* entries, int n) override
    {
        // The request arrives untyped, and n counts materials, not integers: each one spans three
        // 32-bit values, hence 3 * n. The values are copied, so the test can look at them after
        // the call has returned.
        const auto* e = static_cast<const std::int32_t*>(entries);
        crafts.push_back({item, count, std::vector<std::int32_t>(e, e + 3 * n)});
        return true;
    }
};

// The localisation answers with the key itself, so a tip shows which text it took.
class KeyLanguage : public I_MultiLanguage {
public:
    int init() override { return 0; }
    const wchar_t* getText(const wchar_t* key) override { return key; }
};

// A data centre with one meaningful answer: the player's sex, handed out in the extra field. The
// field is read at every call, so a test can change it between two openings of the screen.
class Sex : public I_DataCenter {
public:
    int sex = 0;
    ItemText getItemText(int) override { return {nullptr, nullptr, -1}; }
    int init() override { return 0; }
    void setLocPlayerInfo(const void*) override {}
    void setLocPlayerExtra(int) override {}
    LocPlayerInfo getLocPlayerInfo() override
    {
        // Value initialisation zeroes the other fields, so only extra differs between cases.
        LocPlayerInfo i{};
        i.extra = sex;
        return i;
    }
    void setMapInitInfo(const void*) override {}
    MapInitInfor getMapInitInfo() override { return {}; }
    void setValueA(int) override {}
    int getValueA() override { return 0; }
    void setValueB(int) override {}
    int getValueB() override { return 0; }
};

// Log 14, planks 5, stick 6001, cobblestone 4, hoe 5002, sand 12, glass 20,
// dirt 3, soup 6200; materials 100-121 and their result 900.
class PagesUnit : public pagestest::Pages {
protected:
    void SetUp() override
    {
        // The base fixture is set up first. The tables, textures and item definitions follow, and
        // make() comes last so that they are all in place when the bag is created.
        Pages::SetUp();
        std::string attributes = "<prop><i id='3' name='泥土'/><i id='4' name='圆石'/><i id='5' name='木板'/>"
                                 "<i id='12' name='沙子'/><i id='14' name='原木'/><i id='20' name='玻璃'/>"
                                 "<i id='6001' name='木棍'/><i id='5002' name='木锄' 耐久度='60' 类型='5'/>"
                                 "<i id='6200' name='汤'/><i id='900' name='杂烩'/>"
                                 "<i id='3001' name='铁头盔'/><i id='3003' name='铁护腿'/>"
                                 "<i id='3004' name='铁靴子'/><i id='3005' name='破头盔'/><i id='3006' name='皮帽'/>";
        std::string many;
        // Ids 100 to 121 give 22 different materials, all listed in the one recipe of item 900.
        // The comma is left out before the first id only.
        for (int id = 100; id < 122; ++id) {
            attributes += "<i id='" + std::to_string(id) + "' name='料'/>";
            many += (id == 100 ? "" : ",") + std::to_string(id);
            define(id, 1, L"料");
        }
        table("方块和物品扩充属性.jml", attributes + "</prop>");
        // A row's position is its recipe number, counted from 0, which the list entries carry in
        // their slot field. Each position in sid is a grid cell and 0 leaves it empty: "5,0,0,0,5"
        // puts planks in cells 0 and 4. Type 2 is made on the crafting page, type 3 in a furnace
        // and type 1 in a cooking pot.
        table("合成表.jml", "<Synthesis>"
                            "<r><id>5</id><count>4</count><sid>14</sid><type>2</type></r>"
                            "<r><id>6001</id><count>4</count><sid>5,0,0,0,5</sid><type>2</type></r>"
                            "<r><id>5002</id><count>1</count><sid>4,4,4,0,6001,0,0,6001</sid><type>2</type></r>"
                            "<r><id>20</id><count>1</count><sid>12</sid><type>3</type></r>"
                            "<r><id>6200</id><count>1</count><sid>3</sid><type>1</type></r>"
                            "<r><id>900</id><count>1</count><sid>" +
                                many +
                                "</sid><type>2</type></r>"
                                "</Synthesis>");
        // Only these two pictures are written. The table below also names 不见了.png for item 3005,
        // which is the missing texture the equipment list test relies on.
        texture("人装备/头盔.png");
        texture("人装备/靴子.png");
        // Item 3006 stands right after the row with the missing texture, so finding it in the list
        // proves that reading went on. The parts used here belong to worn cells 0 (toukui), 2
        // (kuzi) and 3 (xiezi).
        plain("Tools/match.xml",
              "<Tools>"
              "<a><ID>3001</ID><EquipInfo><p><MeshPath>人装备/头盔.X</MeshPath><TextPath>人装备/头盔.png</TextPath>"
              "<bodypart>tou</bodypart></p></EquipInfo><IndexPart>toukui</IndexPart>"
              "<ViewPath>phoneUI/Knapsack/装备预览/铁头盔.png</ViewPath></a>"
              "<a><ID>3005</ID><EquipInfo><p><TextPath>人装备/不见了.png</TextPath></p></EquipInfo>"
              "<IndexPart>toukui</IndexPart></a>"
              "<a><ID>3006</ID><EquipInfo><p><TextPath>人装备/头盔.png</TextPath></p></EquipInfo>"
              "<IndexPart>toukui</IndexPart></a>"
              "<a><ID>3003</ID><EquipInfo><p><TextPath>人装备/靴子.png</TextPath></p></EquipInfo>"
              "<IndexPart>kuzi</IndexPart><ViewPath>phoneUI/Knapsack/装备预览/铁护腿.png</ViewPath></a>"
              "<a><ID>3004</ID><EquipInfo><p><TextPath>人装备/靴子.png</TextPath></p></EquipInfo>"
              "<IndexPart>xiezi</IndexPart><ViewPath>phoneUI/Knapsack/装备预览/铁靴子.png</ViewPath></a>"
              "</Tools>");
        const std::pair<int, const wchar_t*> items[] = {
            {1, L"石头"},   {3, L"泥土"},     {4, L"圆石"},     {5, L"木板"},     {12, L"沙子"},  {14, L"原木"},
            {20, L"玻璃"},  {6001, L"木棍"},  {5002, L"木锄"},  {6200, L"汤"},    {900, L"杂烩"}, {3001, L"铁头盔"},
            {3003, L"铁护腿"}, {3004, L"铁靴子"}, {3005, L"破头盔"}, {3006, L"皮帽"}};
        // The hoe gets 5, the same number as 类型 in its attribute row; the other items get 1.
        for (auto [id, name] : items)
            define(id, id == 5002 ? 5 : 1, name);
        make();
    }

    // Both page objects exist once make() has run, before the screen is first opened. The page is
    // fetched anew at each call.
    ComposePage& compose() { return *bag->composePage(); }
    EquipPage& equip() { return *bag->equipPage(); }
    // Reads the page's own entries, not the list on the screen; the order test compares the two
    // separately.
    std::vector<int> entryIds()
    {
        std::vector<int> ids;
        for (const BagItem& e : compose().entries())
            ids.push_back(e.itemId);
        return ids;
    }
    // Taps the recipe list's entry of a result item.
    void pick(int resultId)
    {
        // The entry is searched by result item because its index depends on what the bag holds.
        // The search stops after the tap, as the list may have changed by then.
        ItemListView& list = *compose().recipeList();
        for (int i = 0; i < list.filledCount(); ++i)
            if (list.getItemId(i) == resultId) {
                tapListCell(list, i);
                return;
            }
        // Reports without ending the test, since a helper's fatal failure would only leave the
        // helper itself.
        ADD_FAILURE() << "no entry for " << resultId;
    }
    void tapResult() { tapRect(compose().resultCell().getInnerRect()); }
    static bool shaded(BagImage& cell)
    {
        // The shade picture may be absent or merely hidden; both count as not shaded, as does an
        // empty cell.
        const BagItem* b = cell.getItem();
        return b && b->images.shade && b->images.shade->isVisible();
    }
    std::vector<int> listed()
    {
        std::vector<int> ids;
        ItemListView& list = *equip().panel.equipList;
        // Stops at the first empty cell, so the result is the unbroken run of items from the top
        // of the list.
        for (int i = 0; i < list.cellCount() && list.getItem(i); ++i)
            ids.push_back(list.getItemId(i));
        return ids;
    }
    // A visible GUI image whose texture file name contains `part`.
    bool pictureShown(const std::wstring& part)
    {
        // Texture paths are narrow strings, so the wanted name is converted to UTF-8 once before
        // the walk.
        const std::string want = wideToUtf8(part);
        // Hidden elements hide their children: the walk skips them.
        std::function<bool(irr::gui::IGUIElement*)> walk = [&](irr::gui::IGUIElement* e) {
            if (!e->isVisible())
                return false;
            // The name matches as a substring of the path, so 头盔.png is also found in 铁头盔.png. An
            // image without a match does not end the search: its children are still visited.
            if (e->getType() == irr::gui::EGUIET_IMAGE)
                if (irr::video::ITexture* t = static_cast<irr::gui::IGUIImage*>(e)->getImage())
                    if (std::string(t->getName().getPath().c_str()).find(want) != std::string::npos)
                        return true;
            for (irr::gui::IGUIElement* c : e->getChildren())
                if (walk(c))
                    return true;
            return false;
        };
        // Starts at the root, so a picture anywhere in the visible GUI counts, not just one on the
        // equipment page.
        return walk(engine_->device()->getGUIEnvironment()->getRootGUIElement());
    }

    // Each object is declared before the ScopedPublish that points to it. Members are destroyed in
    // reverse order, so the object outlives its publication.
    screentest::TipUI ui;
    testsupport::ScopedPublish publishUI{svc::UI, static_cast<I_UI*>(&ui)};
    CraftNet net;
    testsupport::ScopedPublish publishNet{svc::NetClient, static_cast<I_NetClient*>(&net)};
    KeyLanguage language;
    testsupport::ScopedPublish publishLanguage{svc::MultiLanguage, static_cast<I_MultiLanguage*>(&language)};
};

} // namespace

// Craftable recipes come in reverse table order, then those with some material in the bag, then
// the others in table order. That order is fixed at each opening; records arriving in between
// change only the counts.
TEST_F(PagesUnit, TheRecipeListPutsCraftableRecipesFirstInReverseThenPartialThenTheRest)
{
    // The arguments are slot, item and count. An item and count of 0 empty the slot, and a fourth
    // argument of 3 addresses the worn pieces instead of the bag.
    put(0, 14, 1); // one log: planks once
    put(1, 5, 5);  // five planks: sticks twice (two a time)
    put(2, 4, 1);  // one of the three cobblestones of the hoe
    bag->openKnapsack();
    tapButton(PhoneKnapsack::CraftingButton);

    struct Row {
        // any is 1 as soon as the bag holds some of the materials, even too few; recipe is the
        // row's position in the recipe table.
        int id, count, any, recipe;
    };
    // Five planks pay for two craftings at two planks each, and each makes four sticks: 8. The hoe
    // lacks two cobblestones and both sticks, so its count is 0 while any stays 1.
    const Row want[] = {{6001, 8, 1, 1}, {5, 4, 1, 0}, {5002, 0, 1, 2}, {20, 0, 0, 3}, {6200, 0, 0, 4}, {900, 0, 0, 5}};
    // Fatal on a mismatch, because the loop below indexes the entries by the rows of want.
    ASSERT_EQ(std::size(want), compose().entries().size());
    ItemListView& list = *compose().recipeList();
    for (std::size_t i = 0; i < std::size(want); ++i) {
        const BagItem& e = compose().entries()[i];
        EXPECT_EQ(want[i].id, e.itemId) << "entry " << i;
        EXPECT_EQ(want[i].count, e.count) << "entry " << i;
        EXPECT_EQ(want[i].any, e.anyMaterial) << "entry " << i;
        EXPECT_EQ(want[i].recipe, e.slot) << "entry " << i;
        EXPECT_EQ(want[i].id, list.getItemId(int(i))) << "the list shows entry " << i;
    }
    ASSERT_TRUE(list.getItem(2)->images.mask) << "an entry that cannot be made is masked";

    // A bag record while the page is shown refreshes the list.
    put(0, 14, 2);
    // Planks keep index 1 and follow the new record: two logs at four planks each.
    EXPECT_EQ(8, compose().entries()[1].count) << "two logs make eight planks";

    // The bag changes while the page is open (a crafting's records): the
    // counts follow, every recipe keeps its place under the pointer.
    const std::vector<int> shown = entryIds();
    // Sticks need two planks, so their count drops from 8 to 0. They still stay first, where a
    // freshly ordered list would no longer put them.
    put(1, 5, 1); // one plank left: no sticks now
    EXPECT_EQ(shown, entryIds()) << "the list reordered while open";
    EXPECT_EQ(0, compose().entries()[0].count);
    EXPECT_EQ(6001, list.getItemId(0));
    bag->closeKnapsack();
    bag->openKnapsack();
    tapButton(PhoneKnapsack::CraftingButton);
    // Planks are now the only craftable recipe. Sticks and hoe each have some material and follow
    // in table order, recipe 1 before recipe 2.
    EXPECT_EQ((std::vector<int>{5, 6001, 5002, 20, 6200, 900}), entryIds()) << "a new opening orders afresh";
    bag->closeKnapsack();
}

// Picks three recipes in a row without reopening the screen, so a cell, a need or a shade left
// over from the previous pick would show up as a mismatch.
TEST_F(PagesUnit, PickingRecipesShowsTheGridAndShadesWhatTheBagLacksPerPick)
{
    put(0, 14, 1);
    put(1, 5, 5);
    put(2, 4, 2);
    // Exactly what the hoe takes: enough material leaves the cells 4 and 7 unshaded.
    put(3, 6001, 2);
    bag->openKnapsack();
    tapButton(PhoneKnapsack::CraftingButton);

    struct Case {
        int result;
        std::map<int, int> need;        // what one crafting takes, counted for this pick only
        std::map<int, int> cells;       // material cell -> item shown
        std::set<int> shadedCells;      // cells whose material the bag holds too little of
    };
    // Shading goes by material, not by position. The hoe wants three cobblestones and the bag
    // holds two, so all three cobblestone cells are shaded, not just the third.
    const Case cases[] = {
        // Three cobblestones in three positions; the bag holds two.
        {5002, {{4, 3}, {6001, 2}}, {{0, 4}, {1, 4}, {2, 4}, {4, 6001}, {7, 6001}}, {0, 1, 2}},
        // The next pick forgets the hoe's materials.
        {5, {{14, 1}}, {{0, 14}}, {}},
        {6001, {{5, 2}}, {{0, 5}, {4, 5}}, {}},
    };
    for (const Case& c : cases) {
        pick(c.result);
        EXPECT_EQ(c.need, compose().materialNeed()) << "recipe of " << c.result;
        for (int i = 0; i < compose().materialCellCount(); ++i) {
            const BagItem* shown = compose().materialCell(i).getItem();
            // Cells missing from the map are expected to be empty and are checked as item 0, which
            // catches materials left behind by the previous pick.
            auto it = c.cells.find(i);
            EXPECT_EQ(it == c.cells.end() ? 0 : it->second, shown ? shown->itemId : 0)
                << "recipe of " << c.result << ", cell " << i;
            EXPECT_EQ(c.shadedCells.count(i) != 0, shaded(compose().materialCell(i)))
                << "recipe of " << c.result << ", cell " << i;
        }
        const BagItem* result = compose().resultCell().getItem();
        ASSERT_TRUE(result);
        EXPECT_EQ(c.result, result->itemId);
        // All three tab labels stay visible, and the one matching the recipe's type is
        // highlighted. Every recipe picked here has type 2.
        for (int type : {1, 2, 3}) {
            I_Text* tab = compose().tabLabel(type);
            ASSERT_TRUE(tab);
            EXPECT_TRUE(tab->guiElement()->isVisible());
            const auto colour = static_cast<irr::gui::IGUIStaticText*>(tab->guiElement())->getOverrideColor();
            EXPECT_EQ(type == 2 ? irr::video::SColor(255, 0, 255, 0) : irr::video::SColor(255, 255, 255, 255),
                      colour)
                << "the crafting tab is green, the others white";
        }
    }
    // The sticks were picked last. The result cell shows the 4 of one crafting, while five planks
    // would allow 8 in total.
    EXPECT_EQ(4, compose().resultCell().getItem()->count) << "the result count of one crafting";
    bag->closeKnapsack();
}

// One tap on the result sends at most one request. A refusal sends none and gives a single tip,
// and it also hides the success line left by an earlier crafting.
TEST_F(PagesUnit, TappingTheResultCraftsOnceOrSaysWhyNot)
{
    put(0, 14, 1);
    put(1, 5, 5);
    put(2, 4, 1);
    bag->openKnapsack();
    tapButton(PhoneKnapsack::CraftingButton);

    tapResult();
    EXPECT_TRUE(net.crafts.empty() && ui.tips.empty()) << "no recipe picked: nothing happens";

    struct Case {
        int result;
        bool sent;
        std::wstring tip;
    };
    // Glass and soup lack their material as well, yet the tip names the furnace or the cooking
    // pot, so the place is checked before the bag. The hoe lacks cobblestone and sticks; the tip
    // names cobblestone, the first in its grid.
    const Case cases[] = {
        {6001, true, L"set.成功合成木棍x4"},
        {20, false, L"set.在熔炉合成"},
        {6200, false, L"set.在烹饪锅合成"},
        {5002, false, L"圆石不足无法合成"},
    };
    for (const Case& c : cases) {
        // Only the recorders are cleared between cases. The page's success line is left alone, so
        // the page itself must hide it after the sticks.
        net.crafts.clear();
        ui.tips.clear();
        pick(c.result);
        tapResult();
        EXPECT_EQ(c.sent ? 1u : 0u, net.crafts.size()) << "recipe of " << c.result;
        I_Text* done = compose().doneText();
        ASSERT_TRUE(done);
        if (c.sent) {
            // A sent crafting is told on the page's own line, not in the tip line.
            EXPECT_TRUE(ui.tips.empty()) << "recipe of " << c.result;
            EXPECT_EQ(c.tip, std::wstring(done->getText()));
            EXPECT_TRUE(done->guiElement()->isVisible());
            continue;
        }
        EXPECT_FALSE(done->guiElement()->isVisible()) << "recipe of " << c.result;
        ASSERT_EQ(1u, ui.tips.size()) << "recipe of " << c.result;
        EXPECT_EQ(c.tip, ui.tips[0].first);
        EXPECT_EQ(3000, ui.tips[0].second);
    }
    // The sticks: one crafting of two planks, four sticks; the server does the rest.
    pick(6001);
    // Cleared after the pick, so whatever is recorded next comes from the tap on the result.
    net.crafts.clear();
    tapResult();
    ASSERT_EQ(1u, net.crafts.size());
    EXPECT_EQ(6001, net.crafts[0].item);
    EXPECT_EQ(4, net.crafts[0].count);
    // The two plank cells of the grid are merged into one entry with the sum, 2.
    EXPECT_EQ((std::vector<std::int32_t>{5, 2, 0}), net.crafts[0].entries);
    EXPECT_EQ(5, bag->getItemCount(5)) << "the bag waits for the server's records";
    bag->closeKnapsack();
}

// The bag covers the whole recipe, so the number of materials is the only thing that stops this
// request. The tap then leaves a log line and neither a request nor a tip.
TEST_F(PagesUnit, ARecipeOfMoreMaterialsThanARequestHoldsIsNotSent)
{
    // Slots 0 to 21 get one of each material, which is exactly one crafting.
    for (int id = 100; id < 122; ++id)
        put(id - 100, id, 1);
    bag->openKnapsack();
    tapButton(PhoneKnapsack::CraftingButton);
    // It is the only recipe the bag can pay for, so it moves from last in the table to first in
    // the list.
    ASSERT_EQ(900, compose().entries()[0].itemId);
    ASSERT_EQ(1, compose().entries()[0].count) << "the bag holds all 22 materials";

    pick(900);
    tapResult();
    EXPECT_TRUE(net.crafts.empty());
    EXPECT_TRUE(ui.tips.empty()) << "no success is claimed";
    EXPECT_TRUE(logged(L"22 materials"));
    bag->closeKnapsack();
}

TEST_F(PagesUnit, TheEquipmentListShowsWearablesAndAMissingTextureCostsOnlyItsRow)
{
    // The slots are filled out of part order on purpose for the check below: the full list follows
    // the bag's slots, not item ids or body parts. Dirt in slot 9 is not wearable and must not
    // appear.
    put(3, 3001, 1);
    put(5, 3004, 1);
    put(6, 3003, 1);
    put(7, 3006, 1);
    put(8, 3005, 1); // its row names a texture that is not there
    put(9, 3, 5);
    // The missing texture is reported before the screen has been opened at all.
    EXPECT_TRUE(logged(L"不见了.png"));
    bag->openKnapsack();
    tapButton(PhoneKnapsack::EquipmentButton);

    EXPECT_EQ((std::vector<int>{3001, 3004, 3003, 3006}), listed());
    // Four pieces are listed but sixteen cells are shown, so the rest of the grid is empty cells,
    // four to a row.
    EXPECT_EQ(16, equip().panel.equipList->lastVisibleIndex() + 1) << "four rows at least";
    // Part 3 is xiezi and part 0 is toukui, which leaves the boots alone first and then both
    // helmets.
    equip().panel.showPart(3);
    EXPECT_EQ((std::vector<int>{3004}), listed());
    equip().panel.showPart(0);
    EXPECT_EQ((std::vector<int>{3001, 3006}), listed()) << "the row after the bad one still loaded";
    bag->closeKnapsack();
}

// Two things change at different times: the figure's picture at the tap, the worn cell's item only
// with the server's record. The test supplies those records itself with put().
TEST_F(PagesUnit, WearingAndTakingOffGoToTheServerAndTheFigureFollowsAtOnce)
{
    put(3, 3001, 1);
    put(9, 3, 5);
    bag->openKnapsack();
    tapButton(PhoneKnapsack::EquipmentButton);
    ASSERT_EQ((std::vector<int>{3001}), listed());

    tapListCell(*equip().panel.equipList, 0);
    ASSERT_EQ(1u, net.moves.size());
    // Reads as bag slot 3 to worn slot 0: the first number of each side is the container, 0 for
    // the bag and 3 for the worn pieces.
    EXPECT_EQ("stack 0:3:-1 > 3:0:-1", net.moves[0]);
    EXPECT_TRUE(pictureShown(L"铁头盔.png")) << "worn before the server answers";
    EXPECT_FALSE(equip().cell(0)->getItem());

    // The server's answer: the bag slot empties, the helmet is worn.
    put(3, 0, 0);
    // The final 3 makes this a record of worn slot 0, not of bag slot 0.
    put(0, 3001, 1, 3);
    ASSERT_TRUE(equip().cell(0)->getItem());
    EXPECT_EQ(3001, equip().cell(0)->getItem()->itemId);
    EXPECT_TRUE(listed().empty());

    net.moves.clear();
    tapRect(equip().cell(0)->getInnerRect());
    ASSERT_EQ(1u, net.moves.size());
    // Slot 3, where the helmet came from, is free too, but slot 0 is the lowest.
    EXPECT_EQ("stack 3:0:-1 > 0:0:-1", net.moves[0]) << "into the first free slot";
    EXPECT_FALSE(pictureShown(L"铁头盔.png")) << "taken off at once";
    EXPECT_TRUE(equip().takeOffPending());
    put(0, 3001, 1);
    // Both halves of the answer are in before the pending state is checked: the helmet back in bag
    // slot 0 and worn slot 0 empty.
    put(0, 0, 0, 3);
    EXPECT_FALSE(equip().takeOffPending());
    EXPECT_EQ((std::vector<int>{3001}), listed()) << "the helmets, after a take-off";

    // Cells without a body part only say so.
    net.moves.clear();
    ui.tips.clear();
    tapRect(equip().cell(5)->getInnerRect());
    EXPECT_TRUE(net.moves.empty());
    ASSERT_EQ(1u, ui.tips.size());
    EXPECT_EQ(std::wstring(L"本版本暂未开发，敬请期待"), ui.tips[0].first);
    EXPECT_EQ(1000, ui.tips[0].second);
    bag->closeKnapsack();
}

// A piece that does not stack shows in the empty cell chosen for it before
// the server answers; only the cell: the slot (here the hotbar's first), the
// hotbar and the held item wait for the server's record.
TEST_F(PagesUnit, APlacedPieceShowsOnlyInItsCellUntilTheServerAnswers)
{
    // Dirt occupies slot 1, so slot 0 is the first free place and slot 2 the next.
    put(1, 3, 5);
    bag->openKnapsack();
    // Cleared after the opening, so the checks below see only what findBagPlace() causes.
    net.used.clear();
    ui.calls.clear();
    BagItem tool;
    tool.itemId = 5002;
    tool.stackable = 0;
    tool.count = 1;
    // The caller owns the returned item, which is why it goes into a unique_ptr.
    std::unique_ptr<BagItem> place(bag->findBagPlace(&tool, {}));
    ASSERT_TRUE(place);
    EXPECT_EQ(0, place->slot);
    // Cells are numbered differently from slots, so the cell is looked up through cellOfSlot().
    const BagItem* early = bag->bagCell(PhoneKnapsack::cellOfSlot(0))->getItem();
    ASSERT_TRUE(early);
    EXPECT_EQ(5002, early->itemId);
    EXPECT_EQ(nullptr, bag->getBagItem(0));
    EXPECT_TRUE(net.used.empty()) << "the held item is not reported";
    EXPECT_TRUE(ui.calls.empty()) << "the hotbar is not told";
    // Slot 0 is still empty in the bag's data; it is skipped because its cell already shows the
    // first piece.
    place.reset(bag->findBagPlace(&tool, {}));
    EXPECT_EQ(2, place->slot) << "the cell now taken is passed over";

    // The server refused: at the next opening the cells show the slots again.
    bag->closeKnapsack();
    bag->openKnapsack();
    EXPECT_EQ(nullptr, bag->bagCell(PhoneKnapsack::cellOfSlot(0))->getItem());
    bag->closeKnapsack();
}

TEST_F(PagesUnit, WornRecordsBeforeTheFirstOpeningAreAppliedInOrder)
{
    // The same piece arrives for parts 1 and 2 and then part 1 is emptied. Only replaying the
    // records in order leaves part 1 empty and part 2 worn; applying the removal first would bring
    // the coat cell back.
    put(1, 3003, 1, 3);
    put(2, 3003, 1, 3);
    put(1, 0, 0, 3); // the coat slot empties again
    // Part 7 has no body part behind it; the record must not disturb the ones before it.
    put(7, 3001, 1, 3); // no such body part
    EXPECT_FALSE(equip().everBuilt());
    EXPECT_FALSE(equip().cell(2)->getItem()) << "waiting for the page";

    bag->openKnapsack();
    tapButton(PhoneKnapsack::EquipmentButton);
    EXPECT_FALSE(equip().cell(1)->getItem());
    ASSERT_TRUE(equip().cell(2)->getItem());
    EXPECT_EQ(3003, equip().cell(2)->getItem()->itemId);
    EXPECT_TRUE(pictureShown(L"铁护腿.png")) << "the worn picture from the table";
    EXPECT_TRUE(pictureShown(L"头盔.png")) << "the helmet cell's placeholder";
    bag->closeKnapsack();

    // Later records apply at once, screen closed or not; the next opening shows them.
    put(3, 3004, 1, 3);
    // With the page built, the cell takes the record even though the screen is closed. The picture
    // is looked for only after the next opening.
    ASSERT_TRUE(equip().cell(3)->getItem());
    bag->openKnapsack();
    tapButton(PhoneKnapsack::EquipmentButton);
    EXPECT_TRUE(pictureShown(L"铁靴子.png"));
    bag->closeKnapsack();
}

TEST_F(PagesUnit, TheFigureFollowsThePlayersSex)
{
    // Published after SetUp() has already made the bag, so the figure can only follow it if the
    // page asks for the player's data later than its creation.
    Sex data;
    testsupport::ScopedPublish publishData{svc::DataCenter, static_cast<I_DataCenter*>(&data)};
    const std::pair<int, const wchar_t*> cases[] = {{0, L"人物男.png"}, {1, L"人物男.png"}, {2, L"人物女.png"}};
    for (auto [sex, picture] : cases) {
        // Set while the screen is closed; each opening must pick the figure again, including the
        // change back from one picture to another.
        data.sex = sex;
        bag->openKnapsack();
        tapButton(PhoneKnapsack::EquipmentButton);
        EXPECT_TRUE(pictureShown(picture)) << "sex " << sex;
        bag->closeKnapsack();
    }
    data.sex = 5;
    bag->openKnapsack();
    tapButton(PhoneKnapsack::EquipmentButton);
    // Both figure files start with 人物, so one search rules out either of them.
    EXPECT_FALSE(pictureShown(L"人物")) << "no figure for an unknown value";
    bag->closeKnapsack();
}

// Calls readMatchTable() directly with a tree built by hand, so no page or bag is involved and the
// reports can be counted exactly.
TEST(MatchTable, ABadRowIsLeftOutAndTheRowsAfterItLoad)
{
    const std::string dir = testsupport::makeTempDir() + "/";
    std::system(("mkdir -p '" + dir + "media/obj/tools/装备/a'").c_str());
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the table is read. The content is no real picture; the rows load all the same.
    std::ofstream(dir + "media/obj/tools/装备/a/t.png") << "png";
    std::ofstream(dir + "media/obj/tools/装备/a/u.png") << "png";
    const std::wstring root = utf8ToWide(dir);
    boost::property_tree::wptree doc;
    auto row = [&](int id, const std::wstring& textures, const wchar_t* part) {
        boost::property_tree::wptree r;
        r.put(L"ID", std::to_wstring(id));
        // "-" stands for a row without any EquipInfo, which is a different case from an EquipInfo
        // whose texture is missing.
        if (textures != L"-") {
            boost::property_tree::wptree info;
            std::wstring::size_type start = 0;
            while (start < textures.size()) {
                const auto comma = textures.find(L',', start);
                boost::property_tree::wptree piece;
                piece.put(L"MeshPath", L"a/m.X");
                // For "a/t.png,a/u.png" the comma is at 7, so the first piece is 7 characters and
                // the next starts at 8. At the last piece comma is npos and substr() stops at the
                // end of the string.
                piece.put(L"TextPath", textures.substr(start, comma - start));
                piece.put(L"bodypart", L"tou");
                info.add_child(L"piece", piece);
                start = comma == std::wstring::npos ? textures.size() : comma + 1;
            }
            r.add_child(L"EquipInfo", info);
        }
        r.put(L"IndexPart", std::wstring(part));
        // add_child() appends a further row under the same name; put_child() would replace the one
        // before it.
        doc.add_child(L"Tools.row", r);
    };
    row(1, L"a/t.png", L"toukui");
    row(2, L"a/gone.png", L"yifu");  // missing texture
    row(3, L"-", L"kuzi");           // no EquipInfo
    row(4, L"a/t.png,a/u.png", L"xiezi");
    row(1, L"a/u.png", L"yifu"); // a later row of an id replaces the earlier one
    std::vector<std::wstring> reports;
    const auto table = readMatchTable(doc, root, [&](const std::wstring& l) { reports.push_back(l); });

    // Ids 2 and 3 are left out, and the two rows of id 1 share one entry.
    ASSERT_EQ(2u, table.size());
    EXPECT_EQ(L"yifu", table.at(1)->indexPart);
    EXPECT_EQ(L"xiezi", table.at(4)->indexPart);
    ASSERT_TRUE(table.at(4)->part);
    EXPECT_EQ(root + L"media/obj/tools/装备/a/u.png", table.at(4)->part->texturePath) << "the last piece is kept";
    // One report per bad row, in table order. Replacing the earlier row of id 1 is not reported.
    ASSERT_EQ(2u, reports.size());
    EXPECT_NE(std::wstring::npos, reports[0].find(L"gone.png"));
    EXPECT_NE(std::wstring::npos, reports[1].find(L"EquipInfo"));
    std::system(("rm -rf '" + dir + "'").c_str());
}
