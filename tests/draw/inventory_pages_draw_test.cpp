// The inventory's crafting and equipment pages in a real OpenGL window (under
// Xvfb) with the shipped tables and our generated pictures: a picked recipe
// with its grid, result and green tab label, and the figure wearing a helmet
// with the equipment cells beside it; kept as screenshots in test-output/ and
// checked for their colours where the layout puts them.
#include "PanelDraw.h"

#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/lang/MultiLanguage.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/TimerFactory.h"
#include "engine/gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "inventory/InventoryPages.h"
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

using drawtest::count;

bool tabGreen(video::SColor c) { return c.getGreen() > 180 && c.getRed() < 90 && c.getBlue() < 90; }
bool lit(video::SColor c) { return c.getRed() + c.getGreen() + c.getBlue() > 150; }
// The iron of the worn helmet, laid over the figure's head.
bool iron(video::SColor c)
{
    return c.getRed() > 170 && c.getGreen() > 175 && c.getBlue() > 185 && c.getBlue() - c.getRed() < 40;
}
// The male figure's blue shirt.
bool shirt(video::SColor c) { return c.getBlue() > 170 && c.getRed() < 90 && c.getGreen() > 90; }

class PagesDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string built = testsupport::resourceDir();
        if (built.empty())
            built = CUBECLIENT_DEFAULT_RESOURCES;
        oldRoot = platform::resourceRoot();
        platform::setResourceRoot(built + "/");
        std::wcsncpy(block.uiMediaPath, utf8ToWide(built + "/media/ui/chinese/").c_str(), 511);
        block.threadedRender = false;
        oldBlock = Plug::context()->engineBlock;
        Plug::context()->engineBlock = &block;
        MultiLanguage::resetTable();
        engine.setRunLoopPump([] {});
        ASSERT_TRUE(engine.init(1280, 720, L"inventory pages", false)) << "no OpenGL window (is DISPLAY set?)";
        PhoneKnapsack::resetShared();
        for (auto [id, name] : {std::pair<int, const wchar_t*>{1, L"石头"}, {4, L"圆石"}, {5, L"木板"},
                                {6001, L"木棍"}, {5002, L"木锄"}, {3001, L"铁头盔"}}) {
            SItem s;
            s.id = id;
            s.type = id == 5002 ? 5 : 1;
            std::wcsncpy(s.name, name, SItem::NameChars - 1);
            const std::wstring icon = utf8ToWide(built + "/media/icon/ui_true_life/" + std::to_string(id) + ".png");
            std::wcsncpy(s.iconPath2, icon.c_str(), SItem::PathChars - 1);
            defs[id] = s;
        }
        bag = std::make_unique<PhoneKnapsack>();
        bag->getItemDef = [this](int id) -> SItem* { return defs.count(id) ? &defs[id] : &defs[1]; };
        bag->start();
    }
    void TearDown() override
    {
        bag.reset();
        PhoneKnapsack::resetShared();
        MultiLanguage::resetTable();
        Plug::context()->engineBlock = oldBlock;
        platform::setResourceRoot(oldRoot);
    }
    void put(int slot, int item, int count, int kind = 0)
    {
        Prop p;
        p.kind = std::int16_t(kind);
        p.slot = std::int16_t(slot);
        p.itemId = item;
        p.count = count;
        bag->onKnapsackProp(&p);
    }
    void tap(const Rect2D& inner)
    {
        const Rect2D f = bag->bagRect();
        const float x = float(f.x1 + (inner.x1 + inner.x2) / 2), y = float(f.y1 + (inner.y1 + inner.y2) / 2);
        bag->dispatchTouch(true, x, y);
        bag->dispatchTouch(false, x, y);
    }
    void tapButton(int type)
    {
        for (const auto& b : bag->buttons())
            if (b->index == type) {
                Rect2D r;
                b->getRect(r);
                tap(r);
            }
    }
    Rect2D onScreen(const Rect2D& r)
    {
        const Rect2D f = bag->bagRect();
        return {f.x1 + r.x1, f.y1 + r.y1, f.x1 + r.x2, f.y1 + r.y2};
    }
    video::IImage* shoot(const std::string& name)
    {
        if (!engine.drawFrame())
            return nullptr;
        video::IImage* shot = engine.createScreenShot();
        if (shot) {
            const std::string out = testsupport::outputDir() + "/" + name;
            engine.device()->getVideoDriver()->writeImageToFile(shot, out.c_str());
            std::printf("screenshot: %s\n", out.c_str());
        }
        return shot;
    }

    EngineBlock block;
    EngineBlock* oldBlock = nullptr;
    std::string oldRoot;
    gEngine engine;
    TimerFactory timers;
    MultiLanguage language;
    testsupport::ScopedPublish p1{svc::gEngine, static_cast<I_gEngine*>(&engine)};
    testsupport::ScopedPublish p2{svc::TimerFactory, static_cast<I_TimerFactory*>(&timers)};
    testsupport::ScopedPublish p3{svc::UI, nullptr}, p4{svc::NetClient, nullptr};
    testsupport::ScopedPublish p5{svc::MultiLanguage, static_cast<I_MultiLanguage*>(&language)};
    std::map<int, SItem> defs;
    std::unique_ptr<PhoneKnapsack> bag;
};

} // namespace

TEST_F(PagesDraw, TheCraftingPageShowsThePickedRecipeAndItsTab)
{
    put(9, 5, 10);
    put(10, 6001, 1); // one of the hoe's two sticks
    bag->openKnapsack();
    tapButton(PhoneKnapsack::CraftingButton);
    ComposePage& page = *bag->composePage();
    ItemListView& list = *page.recipeList();
    int hoe = -1;
    for (int i = 0; i < list.filledCount(); ++i)
        if (list.getItemId(i) == 5002)
            hoe = i;
    ASSERT_GE(hoe, 0);
    const Rect2D bg = list.getBackground(0)->getRect();
    const Rect2D in = list.cell(hoe)->getInnerRect();
    tap({bg.x1 + in.x1, bg.y1 + in.y1, bg.x1 + in.x2, bg.y1 + in.y2});
    ASSERT_TRUE(page.resultCell().getItem());

    video::IImage* shot = shoot("inventory_crafting.png");
    ASSERT_NE(nullptr, shot);
    // The crafting tab label in green, where the layout's tab anchor puts it.
    I_Text* tab = page.tabLabel(2);
    ASSERT_TRUE(tab);
    const core::recti t = tab->guiElement()->getAbsolutePosition();
    EXPECT_GT(count(shot, {t.UpperLeftCorner.X, t.UpperLeftCorner.Y, t.UpperLeftCorner.X + 200,
                             t.UpperLeftCorner.Y + 30},
                      tabGreen),
              20)
        << "the green tab label";
    // The result's icon and the grid's planks and sticks.
    EXPECT_GT(count(shot, onScreen(page.resultCell().getInnerRect()), lit), 300) << "the result's icon";
    const auto brightness = [&](int cell) {
        return count(shot, onScreen(page.materialCell(cell).getInnerRect()), lit);
    };
    EXPECT_GT(brightness(0), 100) << "the planks";
    EXPECT_GT(brightness(1), 100) << "the planks";
    // A stick too few: the sticks' cells lie under the shade, darker than the planks'.
    EXPECT_LT(brightness(2), brightness(0) / 4) << "a shaded cell";
    EXPECT_LT(brightness(3), brightness(0) / 4) << "a shaded cell";
    shot->drop();
    bag->closeKnapsack();
}

TEST_F(PagesDraw, TheEquipmentPageShowsTheFigureWearingAHelmet)
{
    put(0, 3001, 1, 3); // a helmet worn before the page was first built
    bag->openKnapsack();
    tapButton(PhoneKnapsack::EquipmentButton);
    EquipPage& page = *bag->equipPage();
    ASSERT_TRUE(page.cell(0)->getItem());
    ASSERT_TRUE(page.figure());

    video::IImage* shot = shoot("inventory_equipment.png");
    ASSERT_NE(nullptr, shot);
    const Rect2D fig = onScreen(page.figure()->getRect());
    const int fh = fig.y2 - fig.y1;
    EXPECT_GT(count(shot, {fig.x1, fig.y1 + fh / 4, fig.x2, fig.y1 + fh / 2}, shirt), 1000) << "the figure";
    EXPECT_GT(count(shot, {fig.x1, fig.y1, fig.x2, fig.y1 + fh / 8}, iron), 300) << "the helmet on its head";
    for (int cell = 0; cell < EquipPage::CellCount; ++cell)
        EXPECT_GT(count(shot, onScreen(page.cell(cell)->getOuterRect()), lit), 100) << "equipment cell " << cell;
    shot->drop();
    bag->closeKnapsack();
}
