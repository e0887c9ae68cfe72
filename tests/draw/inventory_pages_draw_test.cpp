// The inventory's crafting and equipment pages in a real OpenGL window (under
// Xvfb) with the shipped tables and our generated pictures: a picked recipe
// with its grid, result, tab labels, text and the line of a sent crafting, and
// the figure wearing a helmet with the equipment cells and the labelled
// attributes beside it; kept as screenshots in test-output/ and checked for
// their colours where the layout puts them, at 1280 x 720 and at 1024 x 768.
#include "PanelDraw.h"

#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/data/DataCenter.h"
#include "core/lang/MultiLanguage.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/TimerFactory.h"
#include "engine/gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "inventory/InventoryPages.h"
#include "inventory/PhoneKnapsack.h"
#include "support/NetDoubles.h"
#include "support/ScopedPublish.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace irr;

namespace {

using drawtest::count;
using drawtest::inkBox;
using drawtest::squareInk;

bool tabGreen(video::SColor c) { return c.getGreen() > 180 && c.getRed() < 90 && c.getBlue() < 90; }
bool lit(video::SColor c) { return c.getRed() + c.getGreen() + c.getBlue() > 150; }
// The iron of the worn helmet, laid over the figure's head.
bool iron(video::SColor c)
{
    return c.getRed() > 170 && c.getGreen() > 175 && c.getBlue() > 185 && c.getBlue() - c.getRed() < 40;
}
// The male figure's blue shirt.
bool shirt(video::SColor c) { return c.getBlue() > 170 && c.getRed() < 90 && c.getGreen() > 90; }
bool redInk(video::SColor c) { return c.getRed() > 150 && c.getGreen() < 90 && c.getBlue() < 90; }
bool greenInk(video::SColor c) { return c.getGreen() > 150 && c.getGreen() > c.getRed() + 40; }
// The planks' wood, whatever the shade: its colour's proportions.
bool planks(video::SColor c)
{
    const float r = float(c.getRed());
    return r >= 60 && c.getGreen() >= 0.7f * r && c.getGreen() <= 0.85f * r && c.getBlue() >= 0.35f * r &&
           c.getBlue() <= 0.6f * r;
}
// The stone's mid greys.
bool stone(video::SColor c)
{
    const int r = c.getRed(), g = c.getGreen(), b = c.getBlue();
    return r > 90 && r < 200 && std::abs(r - g) < 12 && std::abs(g - b) < 12;
}

Rect2D absRect(I_Text* t)
{
    const core::recti r = t->guiElement()->getAbsolutePosition();
    return {r.UpperLeftCorner.X, r.UpperLeftCorner.Y, r.LowerRightCorner.X, r.LowerRightCorner.Y};
}
bool overlaps(const Rect2D& a, const Rect2D& b) { return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2; }
bool inside(const Rect2D& inner, const Rect2D& outer)
{
    return inner.x1 >= outer.x1 && inner.y1 >= outer.y1 && inner.x2 <= outer.x2 && inner.y2 <= outer.y2;
}
std::string show(const Rect2D& r)
{
    return "(" + std::to_string(r.x1) + "," + std::to_string(r.y1) + ")-(" + std::to_string(r.x2) + "," +
           std::to_string(r.y2) + ")";
}

// Takes every crafting request.
class CraftingNet : public testsupport::NullNet, public testsupport::NullBackPack {
public:
    int crafts = 0;
    I_BACK_PACK* getBackPack() override { return this; }
    bool craftItem(int, int, const void*, int) override { return ++crafts > 0; }
};

class PagesDraw : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string built = testsupport::resourceDir();
        if (built.empty())
            built = testsupport::defaultResources();
        oldRoot = platform::resourceRoot();
        platform::setResourceRoot(built + "/");
        std::wcsncpy(block.uiMediaPath, utf8ToWide(built + "/media/ui/chinese/").c_str(), 511);
        block.threadedRender = false;
        oldBlock = Plug::context()->engineBlock;
        Plug::context()->engineBlock = &block;
        MultiLanguage::resetTable();
        engine.setRunLoopPump([] {});
        ASSERT_TRUE(engine.init(width, height, L"inventory pages", false)) << "no OpenGL window (is DISPLAY set?)";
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
    // The close button's place on screen, with a margin round it.
    Rect2D closeButton()
    {
        for (const auto& b : bag->buttons())
            if (b->index == PhoneKnapsack::CloseButton) {
                Rect2D r;
                b->getRect(r);
                r = onScreen(r);
                return {r.x1 - 6, r.y1 - 6, r.x2 + 6, r.y2 + 6};
            }
        ADD_FAILURE() << "no close button";
        return {};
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

    // The window's size; a fixture may set another before SetUp.
    int width = 1280, height = 720;
    EngineBlock block;
    EngineBlock* oldBlock = nullptr;
    std::string oldRoot;
    gEngine engine;
    TimerFactory timers;
    MultiLanguage language;
    testsupport::ScopedPublish p1{svc::gEngine, static_cast<I_gEngine*>(&engine)};
    testsupport::ScopedPublish p2{svc::TimerFactory, static_cast<I_TimerFactory*>(&timers)};
    CraftingNet net;
    testsupport::ScopedPublish p3{svc::UI, nullptr}, p4{svc::NetClient, static_cast<I_NetClient*>(&net)};
    testsupport::ScopedPublish p5{svc::MultiLanguage, static_cast<I_MultiLanguage*>(&language)};
    DataCenter data;
    testsupport::ScopedPublish p6{svc::DataCenter, static_cast<I_DataCenter*>(&data)};
    std::map<int, SItem> defs;
    std::unique_ptr<PhoneKnapsack> bag;

    void pick(ComposePage& page, int item)
    {
        ItemListView& list = *page.recipeList();
        int row = -1;
        for (int i = 0; i < list.filledCount(); ++i)
            if (list.getItemId(i) == item)
                row = i;
        ASSERT_GE(row, 0) << "recipe of " << item;
        const Rect2D bg = list.getBackground(0)->getRect();
        const Rect2D in = list.cell(row)->getInnerRect();
        tap({bg.x1 + in.x1, bg.y1 + in.y1, bg.x1 + in.x2, bg.y1 + in.y2});
    }
    // What the crafting page's texts must keep clear of: its cells and its list.
    std::vector<Rect2D> craftingCells(ComposePage& page)
    {
        std::vector<Rect2D> out;
        for (int i = 0; i < int(page.materialCellCount()); ++i)
            out.push_back(onScreen(page.materialCell(i).getOuterRect()));
        out.push_back(onScreen(page.resultCell().getOuterRect()));
        out.push_back(page.recipeList()->getBackground(0)->getAbsoluteRect());
        return out;
    }
    void craftingPage(const std::string& prefix);
    void equipmentPage(const std::string& prefix);
};

class PagesDrawSmall : public PagesDraw {
protected:
    PagesDrawSmall()
    {
        width = 1024;
        height = 768;
    }
};

} // namespace

void PagesDraw::craftingPage(const std::string& prefix)
{
    put(9, 5, 10);
    put(10, 6001, 1); // one of the hoe's two sticks
    bag->openKnapsack();
    tapButton(PhoneKnapsack::CraftingButton);
    ComposePage& page = *bag->composePage();
    pick(page, 5002);
    ASSERT_TRUE(page.resultCell().getItem());

    video::IImage* shot = shoot(prefix + ".png");
    ASSERT_NE(nullptr, shot);
    const Rect2D window{0, 0, width, height};
    const Rect2D frame = bag->bagRect();
    const std::vector<Rect2D> cells = craftingCells(page);
    // The tab labels: inside the page, clear of the list and the cells, whole.
    for (int type : {1, 2, 3}) {
        I_Text* tab = page.tabLabel(type);
        ASSERT_TRUE(tab);
        const Rect2D t = absRect(tab);
        EXPECT_TRUE(inside(t, frame) && inside(t, window)) << "tab " << type << " at " << show(t);
        EXPECT_LE(tab->getTextWidth(), t.x2 - t.x1) << "tab " << type;
        EXPECT_LE(tab->getTextHeight(), t.y2 - t.y1) << "tab " << type;
        for (const Rect2D& c : cells)
            EXPECT_FALSE(overlaps(t, c)) << "tab " << type << " at " << show(t) << " over " << show(c);
        EXPECT_GT(count(shot, t, lit), 20) << "tab " << type << " is drawn";
    }
    // The crafting tab label in green.
    EXPECT_GT(count(shot, absRect(page.tabLabel(2)), tabGreen), 20) << "the green tab label";
    // The picked recipe's text: whole, inside the window, under the grid.
    I_Text* text = page.recipeText();
    ASSERT_TRUE(text);
    const Rect2D r = absRect(text);
    EXPECT_TRUE(inside(r, window) && inside(r, frame)) << "recipe text at " << show(r);
    EXPECT_LE(text->getTextHeight(), r.y2 - r.y1) << "recipe text at " << show(r);
    for (const Rect2D& c : cells)
        EXPECT_FALSE(overlaps(r, c)) << "recipe text at " << show(r) << " over " << show(c);
    EXPECT_GT(count(shot, r, lit), 40) << "the recipe text is drawn";
    // The result's icon and the grid's planks and sticks.
    EXPECT_GT(count(shot, onScreen(page.resultCell().getInnerRect()), lit), width == 1280 ? 300 : 120)
        << "the result's icon";
    const auto brightness = [&](int cell) {
        return count(shot, onScreen(page.materialCell(cell).getInnerRect()), lit);
    };
    EXPECT_GT(brightness(0), 100) << "the planks";
    EXPECT_GT(brightness(1), 100) << "the planks";
    // A stick too few: the sticks' cells lie under the shade, darker than the planks'.
    EXPECT_LT(brightness(2), brightness(0) / 4) << "a shaded cell";
    EXPECT_LT(brightness(3), brightness(0) / 4) << "a shaded cell";
    // One factor for both axes, whatever the window's proportions: the planks
    // in the grid and the stone at the head of the list keep their square
    // outline, and the close button is round.
    for (int cell : {0, 1}) {
        const Rect2D out = onScreen(page.materialCell(cell).getOuterRect());
        EXPECT_TRUE(squareInk(inkBox(shot, out, planks), (out.x2 - out.x1) / 2)) << "the planks in cell " << cell;
    }
    {
        ItemListView& list = *page.recipeList();
        const Rect2D bg = list.getBackground(0)->getAbsoluteRect();
        const Rect2D in = list.cell(0)->getInnerRect();
        // The stone's grey, clear of its white count's soft edges at the lower right.
        const Rect2D cell{bg.x1 + in.x1, bg.y1 + in.y1, bg.x1 + in.x2, bg.y1 + in.y2};
        const Rect2D box = inkBox(shot, cell, stone);
        EXPECT_GE(box.x2 - box.x1, (cell.x2 - cell.x1) / 2) << "the stone in the list";
        EXPECT_GE(box.y2 - box.y1, (cell.x2 - cell.x1) * 3 / 4) << "the stone in the list: not squashed flat";
    }
    EXPECT_TRUE(squareInk(inkBox(shot, closeButton(), redInk), 30)) << "the close button's disc";
    shot->drop();

    // Sticks from the planks: the request goes out and the page says so, not in red and not over the cells.
    pick(page, 6001);
    tap(page.resultCell().getInnerRect());
    ASSERT_EQ(1, net.crafts);
    shot = shoot(prefix + "_done.png");
    ASSERT_NE(nullptr, shot);
    I_Text* done = page.doneText();
    ASSERT_TRUE(done);
    ASSERT_TRUE(done->guiElement()->isVisible());
    EXPECT_NE(std::wstring::npos, std::wstring(done->getText()).find(L"木棍x4"));
    const Rect2D d = absRect(done);
    EXPECT_TRUE(inside(d, frame) && inside(d, window)) << "success line at " << show(d);
    for (const Rect2D& c : cells)
        EXPECT_FALSE(overlaps(d, c)) << "success line at " << show(d) << " over " << show(c);
    EXPECT_GT(count(shot, d, greenInk), 20) << "the success line in green";
    EXPECT_EQ(0, count(shot, d, redInk)) << "no red in a success";
    shot->drop();
    bag->closeKnapsack();
}

void PagesDraw::equipmentPage(const std::string& prefix)
{
    put(0, 3001, 1, 3); // a helmet worn before the page was first built
    bag->openKnapsack();
    tapButton(PhoneKnapsack::EquipmentButton);
    EquipPage& page = *bag->equipPage();
    ASSERT_TRUE(page.cell(0)->getItem());
    ASSERT_TRUE(page.figure());

    video::IImage* shot = shoot(prefix + ".png");
    ASSERT_NE(nullptr, shot);
    const Rect2D fig = onScreen(page.figure()->getRect());
    const int fh = fig.y2 - fig.y1;
    EXPECT_GT(count(shot, {fig.x1, fig.y1 + fh / 4, fig.x2, fig.y1 + fh / 2}, shirt), 1000) << "the figure";
    EXPECT_GT(count(shot, {fig.x1, fig.y1, fig.x2, fig.y1 + fh / 8}, iron), 300) << "the helmet on its head";
    for (int cell = 0; cell < EquipPage::CellCount; ++cell)
        EXPECT_GT(count(shot, onScreen(page.cell(cell)->getOuterRect()), lit), 100) << "equipment cell " << cell;
    // Each attribute's number follows its label on the same row.
    const Rect2D window{0, 0, width, height};
    for (const wchar_t* key : {L"lv", L"exp", L"hp", L"hunger", L"thirst", L"attack", L"defensive"}) {
        const std::string name(key, key + std::wcslen(key));
        I_Text* number = bag->attributeText(key);
        I_Text* label = bag->attributeText(std::wstring(key) + L".label");
        ASSERT_TRUE(number) << name;
        ASSERT_TRUE(label) << "a label for " << name;
        EXPECT_FALSE(std::wstring(label->getText()).empty()) << name;
        const Rect2D l = absRect(label), n = absRect(number);
        EXPECT_TRUE(inside(l, window)) << name << " label at " << show(l);
        EXPECT_LE(l.x2, n.x1) << name << ": the label before its number";
        EXPECT_TRUE(l.y1 < n.y2 && n.y1 < l.y2) << name << ": the label on its number's row";
        EXPECT_LE(label->getTextWidth(), l.x2 - l.x1) << name << ": the whole label";
        EXPECT_GT(count(shot, l, lit), 15) << name << ": the label is drawn";
    }
    shot->drop();
    bag->closeKnapsack();
}

TEST_F(PagesDraw, TheCraftingPageShowsThePickedRecipeItsTabsAndASentCrafting) { craftingPage("inventory_crafting"); }
TEST_F(PagesDrawSmall, TheCraftingPageFitsA1024x768Window) { craftingPage("inventory_crafting_1024"); }
TEST_F(PagesDraw, TheEquipmentPageShowsTheFigureWearingAHelmetAndLabelledAttributes)
{
    equipmentPage("inventory_equipment");
}
TEST_F(PagesDrawSmall, TheEquipmentPageFitsA1024x768Window) { equipmentPage("inventory_equipment_1024"); }
