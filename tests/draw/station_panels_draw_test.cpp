// The cooking pot and the furnace drawn in a real OpenGL window with the
// shipped tables and our generated pictures: each panel with its items, a
// burning fire and a half-done progress arrow, kept as a screenshot in
// test-output/ and checked for the colours where the layout puts them.
#include "PanelDraw.h"

#include "engine/gui/I_GUIImage.h"
#include "inventory/BagKit.h"
#include "inventory/PhoneKnapsack.h"
#include "net/NetClient.h"
#include "contracts/I_UI.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace irr;

namespace {

using drawtest::count;

// The three filters can't match the same pixel: flame needs red over 200 where green allows less
// than 180, and switchRed needs green below 90 where the other two need more than 90 and 170. For
// example (230, 120, 40) is flame, (100, 200, 60) green and (200, 50, 50) switchRed. Keep them
// apart when changing a threshold, or one picture will be counted as another.
bool flame(video::SColor c) { return c.getRed() > 200 && c.getGreen() > 90 && c.getBlue() < 120; }
bool green(video::SColor c) { return c.getGreen() > 170 && c.getRed() < 180 && c.getBlue() < 140; }
bool switchRed(video::SColor c) { return c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90; }

// In these tests kind 0 with container 0 addresses the bag, kind 1 the furnace and kind 2 the
// cooking pot.
Prop prop(int kind, int slot, int container, int item, int count)
{
    return bagtest::BagKit::itemRecord(kind, slot, container, item, count);
}

// The container id given here has to be the one in the props that follow (70 for the pot, 55 for
// the furnace), so that state and items belong to the same station.
BoxInfo burning(int container, int kind)
{
    BoxInfo b;
    b.containerId = container;
    b.kind = kind;
    const std::int32_t v[4] = {5, 10, 10, 10}; // work 5 of 10 left, a fresh fuel unit of 10
    std::memcpy(b.ovenState + 4, v, sizeof v);
    return b;
}

class StationDraw : public drawtest::PanelDraw, protected bagtest::BagKit {
protected:
    StationDraw() : PanelDraw(L"station panels") {}
    void SetUp() override
    {
        PanelDraw::SetUp();
        // A failed ASSERT inside the base SetUp returns from that function alone, so this one has
        // to ask before it builds on the result.
        if (HasFatalFailure())
            return;
        block_.engine = &engine_;
        publish(svc::NetClient, static_cast<I_NetClient*>(&net));
        publish(svc::UI, nullptr);
        for (int id : {3, 5, 11, 14, 6103, 6201, 6202})
            define(id);
    }
    // The bag goes first, while everything the base fixture set up is still there, and the shared
    // state is cleared so that the next test doesn't inherit it.
    void TearDown() override
    {
        bag.reset();
        PhoneKnapsack::resetShared();
        PanelDraw::TearDown();
    }
    void define(int id) { defineItem(id, 1, L"物品"); }
    PhoneKnapsack& make()
    {
        PhoneKnapsack::resetShared();
        makeBag(3);
        // Four stacks, one of them food that a furnace can't use. The logs, item 14, lie in slot 1
        // behind that food, which the furnace list tests rely on. The props arrive before a
        // station is opened, so its list finds a filled bag.
        for (const Prop& p :
             {prop(0, 0, 0, 6103, 3), prop(0, 1, 0, 14, 8), prop(0, 2, 0, 6201, 4), prop(0, 9, 0, 11, 5)})
            bag->onKnapsackProp(&p);
        return *bag;
    }
    NetClient net;
};

} // namespace

TEST_F(StationDraw, TheCookingPotShowsItsFireProgressSwitchAndList)
{
    PhoneKnapsack& k = make();
    // The last argument picks the station: 4000 opens the pot and 4002, in the tests below, the
    // furnace.
    ASSERT_TRUE(k.openContainer({1, 2, 3}, 4000));
    CookingPot& pot = *k.cookingPotPanel();
    const BoxInfo info = burning(70, 2);
    k.onBoxInit(&info);
    for (const Prop& p : {prop(2, 0, 70, 6103, 1), prop(2, 6, 70, 6201, 1)})
        k.onKnapsackProp(&p);
    pot.onFireTick(); // one second: fire picture 1, progress (10 - 4) / (10 / 11) = 6
    ASSERT_NE(nullptr, pot.panelImage());
    EXPECT_GE(pot.list().filledCount(), 3) << "two cooking recipes and the bag's fuels";
    const Rect2D list = pot.list().getBackground(0)->getRect();
    for (int i = 0; i < CookingPot::MaterialSlots; ++i) {
        const Rect2D c = pot.materialCell(i).getOuterRect();
        // Two rectangles are apart when one ends before the other begins on either axis. The
        // comparison allows equality, so a shared edge passes.
        EXPECT_TRUE(list.x2 <= c.x1 || c.x2 <= list.x1 || list.y2 <= c.y1 || c.y2 <= list.y1)
            << "the list lies over material cell " << i;
    }

    video::IImage* shot = shoot("cooking_pot.png", 3);
    ASSERT_NE(nullptr, shot);
    // These rectangles are fixed window pixels and hold for this fixture's own window size;
    // StationScreens derives its areas from the panel instead. The area here is 112 by 132, about
    // 14800 pixels, so 800 asks for roughly a twentieth of it in flame colours.
    EXPECT_GT(count(shot, {640, 280, 752, 412}, flame), 800) << "the fire burns";
    // The tick leaves 4 of 10 work units, so 6 are done; divided by 10 / 11 that is 6.6, cut to
    // step 6 of 11, just past the middle.
    EXPECT_GT(count(shot, {764, 317, 894, 414}, green), 800) << "the progress arrow is more than half full";
    EXPECT_GT(count(shot, {1091, 0, 1181, 75}, switchRed), 1000) << "the close switch";
    shot->drop();

    k.closeKnapsack();
    video::IImage* closed = shoot("cooking_pot_closed.png", 3);
    ASSERT_NE(nullptr, closed);
    // Zero in the same rectangle also proves that the flames counted before came from the panel
    // and not from the scene behind it.
    EXPECT_EQ(0, count(closed, {640, 280, 752, 412}, flame)) << "the panel's pictures are gone";
    closed->drop();
}

TEST_F(StationDraw, TheFurnaceShowsItsFireProgressAndOutputPreview)
{
    PhoneKnapsack& k = make();
    ASSERT_TRUE(k.openContainer({4, 5, 6}, 4002));
    Furnace& f = *k.furnacePanel();
    const BoxInfo info = burning(55, 1);
    k.onBoxInit(&info);
    for (const Prop& p : {prop(1, 0, 55, 11, 2), prop(1, 1, 55, 6201, 1)})
        k.onKnapsackProp(&p);
    f.onFireTick();
    // No prop was sent for the result, just for slots 0 and 1, so an item here is the preview the
    // furnace worked out itself, and its shade marks it as such.
    ASSERT_TRUE(f.output().getItem());
    EXPECT_TRUE(f.output().getItem()->shadeShown);
    EXPECT_EQ(3, f.list().filledCount()) << "logs and coal burn, iron ore smelts; the food does neither";

    video::IImage* shot = shoot("furnace.png", 3);
    ASSERT_NE(nullptr, shot);
    EXPECT_GT(count(shot, {674, 216, 786, 348}, flame), 800) << "the fire burns";
    EXPECT_GT(count(shot, {869, 172, 1043, 346}, green), 1000) << "the progress arrow";
    EXPECT_GT(count(shot, {1091, 0, 1181, 75}, switchRed), 1000) << "the close switch";
    shot->drop();
}

TEST_F(StationDraw, TheFurnaceListFollowsTheFingerAndADragMovesNothing)
{
    PhoneKnapsack& k = make();
    for (int slot = 10; slot < 30; ++slot) { // twenty more stacks of logs: six rows, four in view
        const Prop p = prop(0, slot, 0, 14, 1);
        k.onKnapsackProp(&p);
    }
    ASSERT_TRUE(k.openContainer({4, 5, 6}, 4002));
    Furnace& f = *k.furnacePanel();
    const BoxInfo info = burning(55, 1);
    k.onBoxInit(&info);
    std::vector<int> movedFrom;
    // The hook stands in for the real move: it notes the bag slot an entry would leave and reports
    // success.
    f.moveItemLoose = [&movedFrom](ItemPos from, ItemPos, int) {
        movedFrom.push_back(from.slot);
        return true;
    };
    ItemListView& list = f.list();
    // The three usable stacks of make() plus twenty make 23 entries. Six rows for 23 means four
    // columns, so two rows lie out of view and there is room to scroll.
    ASSERT_EQ(23, list.filledCount());

    const Rect2D area = f.listArea();
    Rect2D rest;
    list.cell(0)->getRect(rest);
    // Cell rectangles are relative to the list area, so its origin is added to get the touch point
    // at the middle of the first cell.
    const float x = float(area.x1) + float(rest.x1 + rest.x2) / 2.0f;
    const float y = float(area.y1) + float(rest.y1 + rest.y2) / 2.0f;
    f.onTouch(true, x, y + 100);
    // A second call with the finger still down is a move: 30 pixels up from the press, so the
    // first cell must rise by 30.
    f.onTouch(true, x, y + 70);
    Rect2D dragged;
    list.cell(0)->getRect(dragged);
    EXPECT_EQ(rest.y1 - 30, dragged.y1) << "the grid follows the finger pixel by pixel, not row by row";
    f.onTouch(false, x, y + 70);
    EXPECT_TRUE(movedFrom.empty()) << "lifting the finger after a drag is no tap";
    list.cell(0)->getRect(dragged);
    EXPECT_EQ(rest.y1 - 30, dragged.y1) << "the grid stays where it was dragged inside its range";

    video::IImage* shot = shoot("furnace_list_dragged.png");
    ASSERT_NE(nullptr, shot);
    shot->drop();

    // The first cell now sits 30 pixels higher, so its middle is at y - 30. Press and release at
    // one point make a tap.
    f.onTouch(true, x, y - 30);
    f.onTouch(false, x, y - 30);
    EXPECT_EQ(std::vector<int>{1}, movedFrom) << "a tap takes the first entry, the logs of bag slot 1";
}

namespace {

struct Screen {
    int width, height, language;
};

// Test names may hold just letters, digits and underscores and must be unique, hence forms such as
// 1024x768_en.
std::string screenName(const ::testing::TestParamInfo<Screen>& info)
{
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
           (info.param.language ? "_en" : "_cn");
}

class StationScreens : public StationDraw, public ::testing::WithParamInterface<Screen> {
protected:
    // The fixture is constructed before SetUp runs, so the parameter's size and language are in
    // place when the base SetUp needs them.
    StationScreens()
    {
        width_ = GetParam().width;
        height_ = GetParam().height;
        language_ = GetParam().language;
    }
    // The height isn't part of the name, so two sizes of equal width and language would overwrite
    // each other's screenshot.
    std::string shotName(const std::string& what) const
    {
        return what + "_" + std::to_string(width_) + (language_ ? "_en.png" : "_cn.png");
    }
};

} // namespace

// The progress runs round the result cell, never over what lies in it, and
// the close switch is drawn whole and round inside the panel.
TEST_P(StationScreens, TheFurnaceProgressLeavesTheResultFreeAndItsSwitchIsWhole)
{
    PhoneKnapsack& k = make();
    ASSERT_TRUE(k.openContainer({4, 5, 6}, 4002));
    Furnace& f = *k.furnacePanel();
    const BoxInfo info = burning(55, 1);
    k.onBoxInit(&info);
    for (const Prop& p : {prop(1, 0, 55, 11, 2), prop(1, 1, 55, 6201, 1)})
        k.onKnapsackProp(&p);
    f.onFireTick();
    video::IImage* shot = shoot(shotName("furnace"), 3);
    ASSERT_NE(nullptr, shot);
    const Rect2D panel = f.panelImage()->getAbsoluteRect();
    const Rect2D row = f.pictureRow(true);
    // The picture row and the result cell are relative to the panel; adding the panel's corner
    // turns them into screenshot pixels at each window size.
    const Rect2D progress{panel.x1 + row.x1, panel.y1 + row.y1, panel.x1 + row.x2, panel.y1 + row.y2};
    EXPECT_GT(count(shot, progress, green), 300) << "the progress is shown";
    const Rect2D cell = f.output().getOuterRect();
    const Rect2D result{panel.x1 + cell.x1, panel.y1 + cell.y1, panel.x1 + cell.x2, panel.y1 + cell.y2};
    // The previewed item is drawn in this cell too, so the check also needs an item picture
    // without pixels that pass the green filter.
    EXPECT_EQ(0, count(shot, result, green)) << "the progress drawn over the result cell";

    // The panel's top right part, a quarter of its width and height, keeps other red parts of the
    // screen out of the measurement.
    const Rect2D corner{panel.x1 + (panel.x2 - panel.x1) * 3 / 4, panel.y1, panel.x2,
                        panel.y1 + (panel.y2 - panel.y1) / 4};
    const Rect2D disc = drawtest::inkBox(shot, corner, switchRed);
    // A disc cut at one side is no longer as high as it is wide. The tolerance grows with the
    // panel: a width of 1000 allows 50 pixels.
    EXPECT_TRUE(drawtest::squareInk(disc, (panel.x2 - panel.x1) / 20)) << "the close switch's disc";
    EXPECT_GT(disc.y1, panel.y1) << "the switch cut at the panel's top";
    shot->drop();
}

INSTANTIATE_TEST_SUITE_P(Screens, StationScreens,
                         ::testing::Values(Screen{1280, 720, 0}, Screen{1024, 768, 0}, Screen{1280, 720, 1},
                                           Screen{1024, 768, 1}),
                         screenName);
