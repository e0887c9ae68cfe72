#include "UiFixture.h"

#include "engine/gui/I_Text.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

namespace uitest {
namespace {

class HotbarTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ui_->selectItemHook = [this](SItem& item) { held.push_back({item.type, item.id}); };
        ui_->start();
        enterMap();
        bar = &ui_->hotbar();
        win = bar->window()->getRect();
    }
    // The screen point at the centre of a cell of the strip as it lies now.
    std::pair<int, int> cellCentre(int cell)
    {
        const Rect2D icon = bar->currentPage()->slots[cell].image->getRect();
        const int sx = bar->strip()->getRect().x1;
        return {win.x1 + sx + (icon.x1 + icon.x2) / 2, win.y1 + (icon.y1 + icon.y2) / 2};
    }
    bool tap(int x, int y)
    {
        ui_->eventTouch(touch(x, y, xEvent::TOUCH_PRESSED_DOWN));
        return ui_->eventTouch(touch(x, y, xEvent::TOUCH_LEFT_UP));
    }
    // The cells cut at the window's edges as the strip lies now: a cell is
    // either all inside the window or all outside it.
    std::vector<int> cutCells() const
    {
        std::vector<int> cut;
        const int sx = bar->strip()->getRect().x1, w = win.x2 - win.x1;
        for (int i = 0; i < ShortcutBar::kCells; ++i) {
            const Rect2D icon = bar->currentPage()->slots[i].image->getRect();
            const int x1 = icon.x1 + sx, x2 = icon.x2 + sx;
            if (x2 > 0 && x1 < w && (x1 < 0 || x2 > w))
                cut.push_back(i);
        }
        return cut;
    }

    ShortcutBar* bar = nullptr;
    Rect2D win;
    std::vector<std::pair<int, int>> held;
};

TEST_F(HotbarTest, SitsCentredAtTheBottomAndShowsOnceThePlayerIsInTheMap)
{
    EXPECT_EQ((1280 - 376) / 2, win.x1) << "four whole cells";
    EXPECT_EQ(720 - 19, win.y2);
    EXPECT_TRUE(shown(bar->window()));
    EXPECT_TRUE(shown(bar->strip()));
    EXPECT_TRUE(shown(bar->currentPage()->slots[0].image));
    // The strip rests at 0: only the right arrow has something to show.
    EXPECT_FALSE(shown(bar->leftArrow()));
    EXPECT_TRUE(shown(bar->rightArrow()));
}

TEST_F(HotbarTest, ATapSelectsACellUsesItsItemAndCentresTheFrameOnIt)
{
    ui_->setShortcutSlot(2, 7, 1, 0, L"plank", L"", false);
    const auto [x, y] = cellCentre(2);
    EXPECT_TRUE(tap(x, y));
    EXPECT_EQ(2, ui_->getShortcutIndex());
    ASSERT_EQ(std::vector<int>{2}, net_.used);
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(std::make_pair(1, 7), held.back());
    const Rect2D icon = bar->currentPage()->slots[2].image->getRect();
    const Rect2D f = bar->frame()->getRect();
    EXPECT_EQ((icon.x1 + icon.x2) / 2, (f.x1 + f.x2) / 2);
    EXPECT_EQ((icon.y1 + icon.y2) / 2, (f.y1 + f.y2) / 2);
}

// The label over the hotbar names the tapped cell's item as the inventory
// gave it (the item's own row), light on a dark band.
TEST_F(HotbarTest, ATappedCellShowsItsItemsNameLightOnADarkBand)
{
    ui_->setShortcutSlot(2, 4011, 3, 100, L"木镐", L"", false);
    const auto [x, y] = cellCentre(2);
    EXPECT_TRUE(tap(x, y));
    I_Text* caption = bar->caption();
    ASSERT_NE(nullptr, caption);
    EXPECT_STREQ(L"木镐", caption->getText());
    EXPECT_TRUE(caption->guiElement()->isVisible());
    auto* label = static_cast<irr::gui::IGUIStaticText*>(caption->guiElement());
    const irr::video::SColor fg = label->getOverrideColor(), bg = label->getBackgroundColor();
    EXPECT_GT(fg.getLuminance(), 200.f);
    EXPECT_TRUE(label->isDrawBackgroundEnabled());
    EXPECT_LT(bg.getLuminance(), 60.f);
    EXPECT_GE(bg.getAlpha(), 128u);
    // The band is wider than the name and centred over the hotbar.
    const Rect2D r = caption->getRect();
    EXPECT_GT(r.x2 - r.x1, caption->getTextWidth());
    EXPECT_NEAR(640, (r.x1 + r.x2) / 2, 2);
}

TEST_F(HotbarTest, ADragMovesTheStripTwiceTheFingerNeverSelectsAndSnapsToWholeCells)
{
    const auto [x, y] = cellCentre(3);
    ui_->eventTouch(touch(x, y, xEvent::TOUCH_PRESSED_DOWN));
    ui_->eventTouch(touch(x - 20, y, xEvent::TOUCH_MOVED));
    EXPECT_EQ(-40, bar->strip()->getRect().x1);
    ui_->eventTouch(touch(x - 30, y, xEvent::TOUCH_MOVED));
    EXPECT_EQ(-60, bar->strip()->getRect().x1);
    EXPECT_TRUE(ui_->eventTouch(touch(x - 30, y, xEvent::TOUCH_LEFT_UP)));
    EXPECT_EQ(-94, bar->strip()->getRect().x1) << "the nearest whole cell";
    EXPECT_TRUE(cutCells().empty());
    EXPECT_TRUE(net_.used.empty());
    EXPECT_EQ(0, ui_->getShortcutIndex());
}

// The window holds whole cells: none is cut at its edges before any slide,
// after a slide by the forward arrow, after a click on a cell (a mouse that
// shakes a pixel or two on the way), after a drag and after the back arrow;
// a click on a cell selects that cell and leaves the strip where it was.
TEST_F(HotbarTest, WholeCellsAfterEverySlideAndClickAndAClickSelectsTheCellUnderIt)
{
    auto centre = [](I_GUIImage* a) {
        const Rect2D r = a->getRect();
        return std::pair{(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2};
    };
    auto click = [this](std::pair<int, int> at) {
        const auto [x, y] = at;
        ui_->eventTouch(touch(x, y, xEvent::TOUCH_PRESSED_DOWN));
        ui_->eventTouch(touch(x + 2, y, xEvent::TOUCH_MOVED));
        ui_->eventTouch(touch(x + 1, y + 1, xEvent::TOUCH_MOVED));
        return ui_->eventTouch(touch(x + 1, y + 1, xEvent::TOUCH_LEFT_UP));
    };
    for (int i = 0; i < ShortcutBar::kCells; ++i)
        ui_->setShortcutSlot(i, 100 + i, 1, 0, L"item", L"", false);
    EXPECT_TRUE(cutCells().empty()) << "before any slide";
    EXPECT_EQ(win.x2, bar->rightArrow()->getRect().x1) << "the forward arrow right after the last cell shown";

    ASSERT_TRUE(click(centre(bar->rightArrow())));
    const int slid = bar->strip()->getRect().x1;
    EXPECT_LT(slid, 0);
    EXPECT_TRUE(cutCells().empty()) << "after the forward arrow";
    EXPECT_EQ(win.x2, win.x1 + slid + bar->layout().stripW) << "the strip's end at the bar's end";

    ASSERT_TRUE(click(cellCentre(6)));
    EXPECT_EQ(slid, bar->strip()->getRect().x1) << "a click does not slide the bar";
    EXPECT_TRUE(cutCells().empty()) << "after a click";
    EXPECT_EQ(6, ui_->getShortcutIndex());
    EXPECT_EQ(std::vector<int>{6}, net_.used);
    ASSERT_FALSE(held.empty());
    EXPECT_EQ(std::make_pair(1, 106), held.back());
    ASSERT_TRUE(click(cellCentre(8)));
    EXPECT_EQ(8, ui_->getShortcutIndex());
    EXPECT_EQ(slid, bar->strip()->getRect().x1);

    // A drag back by about a cell and a half, and its lift.
    const auto [x, y] = cellCentre(7);
    ui_->eventTouch(touch(x, y, xEvent::TOUCH_PRESSED_DOWN));
    for (int dx = 10; dx <= 70; dx += 10)
        ui_->eventTouch(touch(x + dx, y, xEvent::TOUCH_MOVED));
    EXPECT_TRUE(ui_->eventTouch(touch(x + 70, y, xEvent::TOUCH_LEFT_UP)));
    EXPECT_TRUE(cutCells().empty()) << "after a drag, at " << bar->strip()->getRect().x1;
    EXPECT_EQ(8, ui_->getShortcutIndex()) << "a drag selects nothing";
    ASSERT_TRUE(click(cellCentre(5)));
    EXPECT_EQ(5, ui_->getShortcutIndex());

    ASSERT_TRUE(click(centre(bar->leftArrow())));
    EXPECT_EQ(0, bar->strip()->getRect().x1);
    EXPECT_TRUE(cutCells().empty()) << "after the back arrow";
    ASSERT_TRUE(click(cellCentre(3)));
    EXPECT_EQ(3, ui_->getShortcutIndex());
    EXPECT_EQ((std::vector<int>{6, 8, 5, 3}), net_.used);
}

TEST_F(HotbarTest, DraggedFullyLeftTheStripRestsAtItsEndWithOnlyTheLeftArrow)
{
    int x = win.x2 - 5;
    const int y = (win.y1 + win.y2) / 2;
    ui_->eventTouch(touch(x, y, xEvent::TOUCH_PRESSED_DOWN));
    for (int i = 0; i < 60; ++i) { // 300 pixels: the strip would go 600, it stops at its end
        x -= 5;
        ui_->eventTouch(touch(x, y, xEvent::TOUCH_MOVED));
    }
    ui_->eventTouch(touch(x, y, xEvent::TOUCH_LEFT_UP));
    EXPECT_EQ(win.x2 - win.x1 - 848, bar->strip()->getRect().x1) << "the strip's end at the bar's end";
    EXPECT_TRUE(cutCells().empty());
    EXPECT_TRUE(shown(bar->leftArrow()));
    EXPECT_FALSE(shown(bar->rightArrow()));
}

// The arrows at the ends are buttons: a tap on one slides the strip to that
// end and stays with the hotbar (nothing is placed in the world through it).
TEST_F(HotbarTest, ATapOnAnArrowSlidesTheStripToItsEndAndGoesNoFurther)
{
    auto centre = [](I_GUIImage* a) {
        const Rect2D r = a->getRect();
        return std::pair{(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2};
    };
    ASSERT_TRUE(shown(bar->rightArrow()));
    ASSERT_FALSE(shown(bar->leftArrow()));
    const std::size_t heldBefore = held.size();
    const auto [rx, ry] = centre(bar->rightArrow());
    EXPECT_TRUE(ui_->eventTouch(touch(rx, ry, xEvent::TOUCH_PRESSED_DOWN)));
    EXPECT_TRUE(ui_->eventTouch(touch(rx, ry, xEvent::TOUCH_LEFT_UP)));
    EXPECT_EQ(win.x2 - win.x1 - 848, bar->strip()->getRect().x1) << "the last cells, whole, the strip's end at the bar's";
    EXPECT_TRUE(shown(bar->leftArrow()));
    EXPECT_FALSE(shown(bar->rightArrow()));
    const auto [lx, ly] = centre(bar->leftArrow());
    EXPECT_TRUE(tap(lx, ly));
    EXPECT_EQ(0, bar->strip()->getRect().x1);
    EXPECT_TRUE(shown(bar->rightArrow()));
    EXPECT_TRUE(net_.used.empty());
    EXPECT_EQ(heldBefore, held.size()) << "no cell picked";
}

// The eat and return bars lie where the held item's name shows: the name
// gives way to them rather than lying under a bar.
TEST_F(HotbarTest, TheEatAndReturnBarsTakeTheHeldItemsNamePlace)
{
    ui_->setShortcutSlot(1, 6101, 1, 0, L"苹果", L"", false);
    const auto [x, y] = cellCentre(1);
    for (int bar : {0, 1}) {
        SCOPED_TRACE(bar ? "return bar" : "eat bar");
        ASSERT_TRUE(tap(x, y));
        ASSERT_TRUE(textShown(this->bar->caption()));
        if (bar)
            this->bar->createBackBar(true);
        else
            ui_->showEatBar(2000);
        EXPECT_FALSE(textShown(this->bar->caption()));
        ui_->cancelEatBar();
        ui_->hideEatBar();
    }
}

TEST(HotbarRules, SnapCountAndDurabilityTables)
{
    // Four whole cells of 94 in a window of 376: the strip rests at the
    // nearest whole cell (halfway: the one nearer its start), or with its end
    // at the window's end (376 - 848).
    for (auto [from, to] : {std::pair{0, 0}, {-20, 0}, {-47, 0}, {-48, -94}, {-60, -94}, {-94, -94}, {-330, -376},
                            {-420, -376}, {-424, -376}, {-425, -472}, {-430, -472}, {-472, -472}, {-500, -472}, {30, 0}})
        EXPECT_EQ(to, ShortcutBar::snapStrip(from, 848, 376)) << from;
    struct Count {
        int count, kind;
        const wchar_t* text;
    };
    for (const Count& c : {Count{1, 1, L" 1"}, Count{9, 1, L" 9"}, Count{12, 1, L"12"}, Count{0, 1, L""},
                           Count{3, 5, L" "}, Count{12, 6, L""}, Count{-2, 1, L"-2"}})
        EXPECT_EQ(c.text, ShortcutBar::countText(c.count, c.kind)) << c.count << " kind " << c.kind;
    for (auto [percent, picture] : {std::pair<int, const wchar_t*>{100, L"耐久度5.png"},
                                    {81, L"耐久度5.png"},
                                    {80, L"耐久度4.png"},
                                    {41, L"耐久度3.png"},
                                    {21, L"耐久度2.png"},
                                    {6, L"耐久度1.png"},
                                    {5, L"耐久度0.png"},
                                    {1, L"耐久度0.png"},
                                    {0, L""},
                                    {-3, L""}})
        EXPECT_EQ(picture, ShortcutBar::durabilityPicture(percent)) << percent;
}

TEST_F(HotbarTest, ACellOutsideTheNineSetsTheHeldItemAndFillPutsItInTheFirstEmptyCell)
{
    for (int cell : {9, -1}) {
        held.clear();
        ui_->setShortcutSlot(cell, 12, 1, 0, L"stone", L"", false);
        ASSERT_EQ(1u, held.size()) << cell;
        EXPECT_EQ(std::make_pair(1, 12), held[0]);
    }
    ui_->setShortcutSlot(0, 4, 1, 0, L"dirt", L"", false);
    ui_->setShortcutItem(15, 1, L"glass", L"", true);
    EXPECT_EQ(4, bar->currentPage()->slots[0].itemId);
    EXPECT_EQ(15, bar->currentPage()->slots[1].itemId);
    ui_->setShortcutItem(0, 1, L"", L"", false);
    EXPECT_EQ(std::make_pair(0, -1), held.back());
    // Food is held through its kind (an apple is kind 2); an item of kind 0
    // (an arrow) is an empty hand.
    ui_->setShortcutItem(6101, 2, L"apple", L"", false);
    EXPECT_EQ(std::make_pair(2, 6101), held.back());
    ui_->setShortcutItem(6301, 0, L"arrow", L"", false);
    EXPECT_EQ(std::make_pair(0, -1), held.back());
}

TEST_F(HotbarTest, EachWorldStateHasItsOwnPageAndSwitchingBackFindsItUnchanged)
{
    ui_->setShortcutSlot(4, 20, 1, 0, L"wood", L"", false);
    ui_->setShortcutCount(4, 12);
    boost::any state = 2;
    bus_.sendMsg(bus_.getMsgId(L"_msg_world_mode_state_change"), state);
    EXPECT_EQ(2, bar->currentState());
    EXPECT_EQ(-1, bar->currentPage()->slots[4].itemId);
    state = 0;
    bus_.sendMsg(bus_.getMsgId(L"_msg_world_mode_state_change"), state);
    EXPECT_EQ(20, bar->currentPage()->slots[4].itemId);
    EXPECT_EQ(std::wstring(L"12"), bar->currentPage()->slots[4].count->getText());
}

TEST_F(HotbarTest, TheExperienceBarFillsByTheShareOfTheLevelAndFullWithoutAMaximum)
{
    struct Case {
        int current, needed, maskX;
    };
    for (const Case& c : {Case{0, 100, -423}, Case{50, 100, -211}, Case{100, 100, 0}, Case{7, 0, 0},
                          Case{300, 100, 0}, Case{-5, 100, -423}}) {
        bar->setExp(c.current, c.needed);
        EXPECT_EQ(c.maskX, bar->expMask()->getRect().x1) << c.current << "/" << c.needed;
    }
}

TEST_F(HotbarTest, TheReturnHomeBarCompletesAfterFortyStepsAndACancelShowsTheStopTip)
{
    int done = 0;
    bar->onBackDone = [&] { ++done; };
    bar->createBackBar(true);
    runFor(2000);
    EXPECT_TRUE(shown(bar->backBar()));
    EXPECT_TRUE(ui_->cancelEatBar());
    EXPECT_EQ(1, bar->backStep());
    EXPECT_FALSE(shown(bar->backBar()));
    EXPECT_TRUE(textShown(ui_->tipText()));
    EXPECT_EQ(0, done);

    ui_->showTip(nullptr, 0, nullptr);
    bar->createBackBar(true);
    runFor(3900);
    EXPECT_EQ(0, done);
    runFor(200);
    EXPECT_EQ(1, done);
    EXPECT_FALSE(shown(bar->backBar()));
    EXPECT_FALSE(textShown(ui_->tipText())); // a completed return shows no stop tip
    EXPECT_FALSE(ui_->cancelEatBar());
}

TEST_F(HotbarTest, TheEatBarHandsItsValueBackAfterAboutTwoSecondsUnlessHidden)
{
    std::vector<int> eaten;
    ui_->onUseItem = [&](int v) { eaten.push_back(v); };
    ui_->showEatBar(33);
    runFor(1500);
    ui_->hideEatBar();
    runFor(3000);
    EXPECT_TRUE(eaten.empty());
    ui_->showEatBar(44);
    runFor(2200);
    EXPECT_EQ(std::vector<int>{44}, eaten);
    EXPECT_EQ(nullptr, bar->eatBar());
}

} // namespace
} // namespace uitest
