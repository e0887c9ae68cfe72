// The inventory's bag page in a real OpenGL window (under Xvfb): a few stacks
// with their counts, a worn tool with its durability bar, and the selection
// frame of a tapped cell with the item's line below the grid; kept as a
// screenshot and checked for its ink, at 1280 x 720 and at 1024 x 768, where
// the screen keeps its proportions (square icons, a round close button).
#include "PanelDraw.h"

#include "core/data/DataCenter.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "inventory/PhoneKnapsack.h"
#include "net/I_NetClient.h"
#include "contracts/I_UI.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cwchar>
#include <functional>
#include <map>
#include <string>

using namespace irr;

namespace {

using drawtest::builtResources;
using drawtest::count;
using drawtest::inkBox;
using drawtest::squareInk;

Rect2D onScreen(const Rect2D& r, const Rect2D& frame)
{
    return {frame.x1 + r.x1, frame.y1 + r.y1, frame.x1 + r.x2, frame.y1 + r.y2};
}

class KnapsackDraw : public drawtest::PanelDraw {
protected:
    KnapsackDraw() : PanelDraw(L"inventory") {}
    void SetUp() override
    {
        PanelDraw::SetUp();
        if (HasFatalFailure())
            return;
        publish(svc::UI, nullptr);
        publish(svc::DataCenter, static_cast<I_DataCenter*>(&texts_));
        publish(svc::NetClient, nullptr);
        PhoneKnapsack::resetShared();
    }
    void TearDown() override
    {
        PhoneKnapsack::resetShared();
        PanelDraw::TearDown();
    }
    void bagPage(const std::string& shotName);

    DataCenter texts_; // the item table's names and introductions
};

class KnapsackDrawSmall : public KnapsackDraw {
protected:
    KnapsackDrawSmall()
    {
        width_ = 1024;
        height_ = 768;
    }
};

} // namespace

TEST_F(KnapsackDraw, TheBagPageShowsItemsCountsAndADurabilityBar) { bagPage("knapsack_bag.png"); }
TEST_F(KnapsackDrawSmall, TheBagPageFitsA1024x768Window) { bagPage("knapsack_bag_1024.png"); }

void KnapsackDraw::bagPage(const std::string& shotName)
{
    const std::string icons = builtResources() + "/media/icon/ui_true_life/";
    std::map<int, SItem> defs;
    const std::pair<int, const wchar_t*> kinds[] = {{1, L"石头"}, {3, L"泥土"}, {4, L"圆石"}, {5002, L"木锄"}};
    for (auto [id, name] : kinds) {
        SItem s;
        s.id = id;
        s.type = id == 5002 ? 5 : 1;
        std::wcsncpy(s.name, name, SItem::NameChars - 1);
        const std::wstring icon = utf8ToWide(icons + std::to_string(id) + ".png");
        std::wcsncpy(s.iconPath2, icon.c_str(), SItem::PathChars - 1);
        defs[id] = s;
    }
    {
        PhoneKnapsack bag;
        bag.getItemDef = [&](int id) -> SItem* { return defs.count(id) ? &defs[id] : &defs[1]; };
        bag.start();
        auto put = [&](int slot, int item, int count, int extra) {
            Prop p;
            p.slot = std::int16_t(slot);
            p.itemId = item;
            p.count = count;
            p.extra = extra;
            bag.onKnapsackProp(&p);
        };
        put(9, 3, 7, 0);
        put(10, 4, 64, 0);
        put(11, 5002, 1, 30); // half worn: the middle mark
        put(0, 3, 99, 0);
        bag.openKnapsack();
        // Tap the stack of 64 so that its selection frame shows.
        const Rect2D frame = bag.bagRect();
        const Rect2D in1 = bag.bagCell(1)->getInnerRect();
        const float cx = float(frame.x1 + (in1.x1 + in1.x2) / 2), cy = float(frame.y1 + (in1.y1 + in1.y2) / 2);
        bag.dispatchTouch(true, cx, cy);
        bag.dispatchTouch(false, cx, cy);
        ASSERT_EQ(1, bag.selectedCell());

        video::IImage* shot = shoot(shotName);
        ASSERT_NE(nullptr, shot);

        auto white = [](video::SColor c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; };
        auto green = [](video::SColor c) {
            return c.getGreen() > c.getRed() + 30 && c.getGreen() > c.getBlue() + 30;
        };
        auto amber = [](video::SColor c) { return c.getRed() > 200 && c.getGreen() > 140 && c.getBlue() < 90; };
        auto lit = [](video::SColor c) { return c.getRed() + c.getGreen() + c.getBlue() > 60; };

        // The frame is drawn (all the window high at 1280 x 720, centred in a
        // 4:3 window); an empty cell's background is drawn.
        EXPECT_GT(count(shot, {20, 600, 120, 700}, lit), 5000) << "the frame's picture";
        const Rect2D empty = onScreen(bag.bagCell(20)->getOuterRect(), frame);
        EXPECT_GT(count(shot, empty, lit), 500) << "an empty cell's background";
        // Counts sit at the lower right of their cells, in white.
        for (int cell : {0, 1, 27}) {
            const Rect2D in = onScreen(bag.bagCell(cell)->getInnerRect(), frame);
            EXPECT_GT(count(shot, {in.x2 - 28, in.y2 - 20, in.x2, in.y2 + 6}, white), 8)
                << "count of cell " << cell;
        }
        // The tool's bar is the left fifth of its cell.
        const Rect2D tool = onScreen(bag.bagCell(2)->getInnerRect(), frame);
        EXPECT_GT(count(shot, {tool.x1, tool.y1, tool.x1 + (tool.x2 - tool.x1) / 5, tool.y2}, green), 40)
            << "durability bar";
        // The tapped item's name below the grid: its row has no introduction, so no colon dangles.
        ASSERT_TRUE(bag.infoText());
        EXPECT_EQ(std::wstring(L"圆石"), bag.infoText()->getText());
        const Rect2D grid = onScreen(bag.bagCell(35)->getOuterRect(), frame);
        const core::recti info = bag.infoText()->guiElement()->getAbsolutePosition();
        EXPECT_GE(info.UpperLeftCorner.Y, grid.y2) << "below the grid";
        EXPECT_LE(info.LowerRightCorner.Y, height_) << "inside the window";
        EXPECT_GT(count(shot, {400 * width_ / 1280, grid.y2 + 4, 880 * width_ / 1280, height_}, white), 30)
            << "the item information";
        // The selection frame of the tapped cell.
        const Rect2D sel = onScreen(bag.bagCell(1)->getInnerRect(), frame);
        EXPECT_GT(count(shot, {sel.x1, sel.y1, sel.x2, sel.y1 + 5}, amber), 60) << "selection frame";
        // One factor for both axes, whatever the window's proportions: the
        // earth cubes keep their square outline and the close button is round.
        auto earth = [](video::SColor c) {
            return c.getRed() > 60 && c.getRed() > c.getGreen() + 15 && c.getGreen() > c.getBlue() + 5;
        };
        for (int cell : {0, 27}) {
            const Rect2D out = onScreen(bag.bagCell(cell)->getOuterRect(), frame);
            EXPECT_TRUE(squareInk(inkBox(shot, out, earth), (out.x2 - out.x1) / 2)) << "the icon of cell " << cell;
        }
        auto red = [](video::SColor c) { return c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90; };
        int closeButtons = 0;
        for (const auto& b : bag.buttons())
            if (b->index == PhoneKnapsack::CloseButton) {
                Rect2D r;
                b->getRect(r);
                r = onScreen(r, frame);
                ++closeButtons;
                EXPECT_TRUE(squareInk(inkBox(shot, {r.x1 - 6, r.y1 - 6, r.x2 + 6, r.y2 + 6}, red), 30))
                    << "the close button's disc";
            }
        EXPECT_EQ(1, closeButtons);
        shot->drop();
        bag.closeKnapsack();
    }
}
