// The inventory's bag page in a real OpenGL window (under Xvfb): a few stacks
// with their counts, a worn tool with its durability bar, and the selection
// frame of a tapped cell; kept as a screenshot and checked for its ink.
#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/TimerFactory.h"
#include "engine/gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "inventory/PhoneKnapsack.h"
#include "support/ScopedPublish.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstdio>
#include <cwchar>
#include <functional>
#include <map>
#include <string>

using namespace irr;

namespace {

std::string builtResources()
{
    std::string built = testsupport::resourceDir();
    return built.empty() ? std::string(CUBECLIENT_DEFAULT_RESOURCES) : built;
}

int count(video::IImage* shot, const Rect2D& r, const std::function<bool(video::SColor)>& match)
{
    int n = 0;
    for (int y = r.y1; y < r.y2; ++y)
        for (int x = r.x1; x < r.x2; ++x)
            n += match(shot->getPixel(u32(x), u32(y))) ? 1 : 0;
    return n;
}

Rect2D onScreen(const Rect2D& r, const Rect2D& frame)
{
    return {frame.x1 + r.x1, frame.y1 + r.y1, frame.x1 + r.x2, frame.y1 + r.y2};
}

} // namespace

TEST(KnapsackDraw, TheBagPageShowsItemsCountsAndADurabilityBar)
{
    const std::string root = builtResources() + "/";
    const std::string oldRoot = platform::resourceRoot();
    platform::setResourceRoot(root);
    EngineBlock block;
    EngineBlock* savedBlock = Plug::context()->engineBlock;
    Plug::context()->engineBlock = &block;
    std::wcsncpy(block.uiMediaPath, utf8ToWide(root + "media/ui/chinese/").c_str(), 511);
    {
        gEngine engine;
        engine.setRunLoopPump([] {});
        ASSERT_TRUE(engine.init(1280, 720, L"inventory", false)) << "no OpenGL window (is DISPLAY set?)";
        TimerFactory timers;
        testsupport::ScopedPublish p1(svc::gEngine, static_cast<I_gEngine*>(&engine));
        testsupport::ScopedPublish p2(svc::TimerFactory, static_cast<I_TimerFactory*>(&timers));
        testsupport::ScopedPublish p3(svc::UI, nullptr), p4(svc::NetClient, nullptr);
        PhoneKnapsack::resetShared();

        std::map<int, SItem> defs;
        const std::pair<int, const wchar_t*> kinds[] = {{1, L"石头"}, {3, L"泥土"}, {4, L"圆石"}, {5002, L"木锄"}};
        for (auto [id, name] : kinds) {
            SItem s;
            s.id = id;
            s.type = id == 5002 ? 5 : 1;
            std::wcsncpy(s.name, name, SItem::NameChars - 1);
            const std::wstring icon = utf8ToWide(root + "media/icon/ui_true_life/" + std::to_string(id) + ".png");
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

            ASSERT_TRUE(engine.drawFrame());
            video::IImage* shot = engine.createScreenShot();
            ASSERT_NE(nullptr, shot);
            const std::string out = testsupport::outputDir() + "/knapsack_bag.png";
            engine.device()->getVideoDriver()->writeImageToFile(shot, out.c_str());
            std::printf("screenshot: %s\n", out.c_str());

            auto white = [](video::SColor c) {
                return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200;
            };
            auto green = [](video::SColor c) {
                return c.getGreen() > c.getRed() + 30 && c.getGreen() > c.getBlue() + 30;
            };
            auto amber = [](video::SColor c) {
                return c.getRed() > 200 && c.getGreen() > 140 && c.getBlue() < 90;
            };
            auto lit = [](video::SColor c) { return c.getRed() + c.getGreen() + c.getBlue() > 60; };

            // The frame fills the screen; an empty cell's background is drawn.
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
            // The tapped item's name below the grid.
            const Rect2D grid = onScreen(bag.bagCell(35)->getOuterRect(), frame);
            EXPECT_GT(count(shot, {400, grid.y2 + 4, 880, 720}, white), 30) << "the item information";
            // The selection frame of the tapped cell.
            const Rect2D sel = onScreen(bag.bagCell(1)->getInnerRect(), frame);
            EXPECT_GT(count(shot, {sel.x1, sel.y1, sel.x2, sel.y1 + 5}, amber), 60) << "selection frame";
            shot->drop();
            bag.closeKnapsack();
        }
        PhoneKnapsack::resetShared();
    }
    Plug::context()->engineBlock = savedBlock;
    platform::setResourceRoot(oldRoot);
}
