// The desktop inventory module's windows drawn in a real OpenGL window on the
// pictures the build drew: the bag with a crafting preview and a tooltip, a
// burning furnace, and the equipment window beside the bag with a worn
// helmet. Screenshots are kept in test-output/ and read for their colours.
#include "PanelDraw.h"

#include "core/config/JmlCodec.h"
#include "contracts/I_UI.h"
#include "inventory/BagKit.h"
#include "inventory/DesktopShared.h"
#include "inventory/InventoryWindows.h"
#include "inventory/Knapsack.h"
#include "inventory/KnapsackBase.h"
#include "inventory/playerEquip.h"
#include "support/ModuleDoubles.h"

#include <gtest/gtest.h>
#include "engine/xEvent.h"

#include <irrlicht.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

using namespace irr;

namespace {

using drawtest::count;

// All three channels are needed: white would pass on red and green, and only the limit on blue
// keeps it out.
bool flame(video::SColor c) { return c.getRed() > 200 && c.getGreen() > 90 && c.getBlue() < 120; }
// Compares blue with red instead of testing for one shade, so light and dark parts of the panel
// both count: red 60 with blue 80 passes, an even grey of 80 does not.
bool slate(video::SColor c) { return c.getBlue() > c.getRed() + 12 && c.getBlue() > 50 && c.getBlue() < 140; }
bool iron(video::SColor c) { return c.getRed() > 170 && c.getGreen() > 170 && c.getBlue() > 180; }

// Joins the drawing window with the bag helpers. Each test builds its Knapsack through make(),
// drives it with posted mouse and key events, then counts colours inside a window's rectangle.
class DesktopDraw : public drawtest::PanelDraw, protected bagtest::BagKit {
protected:
    DesktopDraw() : PanelDraw(L"desktop inventory") {}
    void SetUp() override
    {
        PanelDraw::SetUp();
        // A failed ASSERT in the base only leaves the base's SetUp, so without this check the rest
        // would run with no window.
        if (HasFatalFailure())
            return;
        // This state outlives a single test in the process, so it is cleared here as well as in
        // TearDown.
        inventory::resetDesktopShared();
        inventory::resetInventoryFocus();
        // The built tree with recipes of nine cells in place of the phone's lists.
        root_ = testsupport::makeTempDir() + "/";
        const std::string built = drawtest::builtResources();
        // The config folder is copied and everything else is linked. The recipe list written below
        // must land in the copy, because writing through a link would change the build's own tree.
        std::system(("cp -r '" + built + "/config' '" + root_ + "config' && for d in '" + built +
                     "'/*; do [ \"$(basename \"$d\")\" = config ] || ln -s \"$d\" '" + root_ + "'; done")
                        .c_str());
        // The first recipe turns one item 14 in the first cell into four of item 5; the second
        // turns one item 3 into one item 11 and carries a time. The bag test uses the first, the
        // furnace test the second.
        std::string recipes = "<?xml version=\"1.0\" encoding=\"utf-8\"?><Synthesis>"
                              "<r><id>5</id><count>4</count><sid>14,0,0,0,0,0,0,0,0</sid><type>2</type></r>"
                              "<r><id>11</id><count>1</count><sid>3,0,0,0,0,0,0,0,0</sid><type>3</type>"
                              "<time>10</time></r></Synthesis>";
        // The text is transformed in place, so this has to come before the write.
        jml::transform(recipes);
        std::ofstream(root_ + "config/合成表.jml", std::ios::binary) << recipes;
        platform::setResourceRoot(root_);
        publish(svc::UI, static_cast<I_UI*>(&ui));
        publish(svc::NetClient, nullptr);
        publish(svc::KeyState, nullptr);
        // Item 14 gets a name of its own, the others share one. The helmet, 3001, is the only one
        // whose picture is not named after its id.
        for (auto [id, type, icon] : {std::tuple{3, 1, L"3"}, {14, 1, L"14"}, {5, 1, L"5"}, {11, 1, L"11"},
                                      {3001, 5, L"5022"}})
            defineItem(id, type, id == 14 ? L"原木" : L"物品",
                       utf8ToWide(built) + L"/media/icon/ui_true_life/" + icon + L".png");
    }
    void TearDown() override
    {
        // The module goes first, while the engine and the shared state still stand. Left to the
        // fixture's destructor it would outlive both.
        knapsack.reset();
        inventory::resetDesktopShared();
        inventory::resetInventoryFocus();
        PanelDraw::TearDown();
        // Removing the tree deletes the links themselves and does not follow them, so the built
        // resources stay.
        std::system(("rm -rf '" + root_ + "'").c_str());
    }
    Knapsack& make()
    {
        knapsack = std::make_unique<Knapsack>();
        // An unknown id gives null. The count comes first because indexing defs with a missing id
        // would add an empty entry.
        knapsack->getItemDef = [this](int id) -> SItem* { return defs.count(id) ? &defs[id] : nullptr; };
        knapsack->onItemDrop = [](DropItem) {};
        knapsack->start();
        // The order matters, since the tests address the bag by slot: 0 holds the 12 logs, 1 the
        // ore, 2 the helmet and 3 the planks.
        for (auto [id, n] : {std::pair{14, 12}, {3, 5}, {3001, 1}, {5, 30}}) {
            DropItem d;
            d.itemId = id;
            d.count = n;
            knapsack->addItem(d);
        }
        return *knapsack;
    }
    void mouse(EMOUSE_INPUT_EVENT e, float x, float y)
    {
        SEvent ev;
        ev.EventType = EET_MOUSE_INPUT_EVENT;
        ev.MouseInput.X = int(x);
        ev.MouseInput.Y = int(y);
        ev.MouseInput.Wheel = 0;
        ev.MouseInput.Shift = ev.MouseInput.Control = false;
        ev.MouseInput.ButtonStates = xEvent::kPostedMouse; // as the game posts its mouse
        ev.MouseInput.Event = e;
        engine_.device()->postEventFromUser(ev);
    }
    // Moves to the cell and then posts only the button's release. The ASSERT leaves just this
    // helper, so a missing cell marks the test as failed but does not stop it.
    void click(KnapsackBase& panel, int slot, bool right = false)
    {
        float x = 0, y = 0;
        ASSERT_TRUE(panel.cellCentre(slot, x, y));
        mouse(EMIE_MOUSE_MOVED, x, y);
        mouse(right ? EMIE_RMOUSE_LEFT_UP : EMIE_LMOUSE_LEFT_UP, x, y);
    }
    // Posts the release alone, which is what opens the windows in these tests.
    void key(EKEY_CODE k)
    {
        SEvent ev;
        ev.EventType = EET_KEY_INPUT_EVENT;
        ev.KeyInput.Key = k;
        ev.KeyInput.PressedDown = false;
        ev.KeyInput.Char = 0;
        ev.KeyInput.Shift = ev.KeyInput.Control = false;
        engine_.device()->postEventFromUser(ev);
    }
    // Turns offsets within a window into screen coordinates: with the window's left edge at 343,
    // offsets 10 to 30 become 353 to 373.
    static Rect2D inside(const Rect2D& w, int x1, int y1, int x2, int y2)
    {
        return {w.x1 + x1, w.y1 + y1, w.x1 + x2, w.y1 + y2};
    }

    std::string root_;
    testsupport::NullUI ui;
    std::unique_ptr<Knapsack> knapsack;
};

} // namespace

TEST_F(DesktopDraw, TheBagShowsItsItemsACraftingPreviewAndATooltip)
{
    Knapsack& k = make();
    key(KEY_KEY_E);
    KnapsackBase& bag = *k.bagPanel();
    ASSERT_TRUE(bag.isOpen());
    // Takes the stack of 12 logs, leaves one in the grid with the right button and puts the other
    // 11 back. The grid's nine cells start at 40, so the result is at 49.
    click(bag, 0);
    click(bag, 40, true); // one log in the grid: four planks in the result
    click(bag, 0);
    ASSERT_NE(nullptr, bag.itemIn(49));
    float x = 0, y = 0;
    ASSERT_TRUE(bag.cellCentre(0, x, y));
    mouse(EMIE_MOUSE_MOVED, x, y);
    EXPECT_TRUE(bag.infoShown());

    video::IImage* shot = shoot("desktop_bag.png", 3);
    ASSERT_NE(nullptr, shot);
    const Rect2D w = bag.windowRect();
    EXPECT_EQ(343, w.x1);
    // The strip is 20 by 400, about 8000 pixels, so well under half of it has to be slate.
    EXPECT_GT(count(shot, inside(w, 10, 100, 30, 500), slate), 3000) << "the window's body";
    shot->drop();
}

TEST_F(DesktopDraw, AFurnaceBurnsItsFuel)
{
    Knapsack& k = make();
    const pos_t<int> at{4, 5, 6};
    // The container has to be added at this position before it can be opened there, and panelAt()
    // finds its panel by the same position.
    ASSERT_TRUE(k.addContainer(at, 4002));
    ASSERT_TRUE(k.openContainer(at, 4002));
    KnapsackBase& f = *k.panelAt(at);
    click(f, 1); // the ore
    click(f, 40);
    click(f, 0); // one log as fuel
    // Here 49 is the fuel cell. The right button leaves one log, and the next click returns the
    // rest to the bag.
    click(f, 49, true);
    click(f, 0);
    ASSERT_TRUE(f.matcher()->burning());

    video::IImage* shot = shoot("desktop_furnace.png", 3);
    ASSERT_NE(nullptr, shot);
    EXPECT_GT(count(shot, inside(f.windowRect(), 194, 427, 252, 493), flame), 300) << "the fire burns";
    shot->drop();
}

TEST_F(DesktopDraw, TheEquipmentWindowStandsBesideTheBagWithAWornHelmet)
{
    Knapsack& k = make();
    key(KEY_KEY_E);
    key(KEY_KEY_B);
    KnapsackBase& bag = *k.bagPanel();
    playerEquip& equip = *k.equipment();
    ASSERT_TRUE(equip.isOpen());
    click(bag, 2); // the helmet
    // The same move and release as click(), posted by hand for the equipment window while the
    // helmet is still held from the bag.
    float x = 0, y = 0;
    ASSERT_TRUE(equip.cellCentre(0, x, y));
    mouse(EMIE_MOUSE_MOVED, x, y);
    mouse(EMIE_LMOUSE_LEFT_UP, x, y);
    ASSERT_NE(nullptr, equip.cellItem(0));
    ASSERT_TRUE(equip.hasPreview(0));

    video::IImage* shot = shoot("desktop_equipment.png", 3);
    ASSERT_NE(nullptr, shot);
    const Rect2D e = equip.windowRect();
    // The equipment window ends where the bag begins, with one pixel of overlap allowed.
    EXPECT_LE(e.x2, bag.windowRect().x1 + 1) << "side by side";
    EXPECT_GT(count(shot, inside(e, 130, 90, 299, 200), iron), 300) << "the helmet on the figure";
    shot->drop();
}
