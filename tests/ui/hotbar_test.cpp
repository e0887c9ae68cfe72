#include "UiFixture.h"

#include "engine/gui/I_Text.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <algorithm>
#include <string>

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
    // The cells drawn whole inside the window as the strip lies now.
    std::vector<int> wholeCells() const
    {
        std::vector<int> whole;
        const int sx = bar->strip()->getRect().x1, w = win.x2 - win.x1;
        for (int i = 0; i < ShortcutBar::kCells; ++i) {
            const Rect2D icon = bar->currentPage()->slots[i].image->getRect();
            if (icon.x1 + sx >= 0 && icon.x2 + sx <= w)
                whole.push_back(i);
        }
        return whole;
    }
    static std::pair<int, int> centre(I_GUIImage* a)
    {
        const Rect2D r = a->getRect();
        return {(r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2};
    }
    // A press, a shake of the pointer by dx (and back, as a hand does), a lift.
    bool shakyTap(std::pair<int, int> at, int dx)
    {
        const auto [x, y] = at;
        ui_->eventTouch(touch(x, y, xEvent::TOUCH_PRESSED_DOWN));
        ui_->eventTouch(touch(x + dx, y, xEvent::TOUCH_MOVED));
        ui_->eventTouch(touch(x + dx / 2, y + 1, xEvent::TOUCH_MOVED));
        return ui_->eventTouch(touch(x + dx / 2, y + 1, xEvent::TOUCH_LEFT_UP));
    }

    ShortcutBar* bar = nullptr;
    Rect2D win;
    std::vector<std::pair<int, int>> held;
};

TEST_F(HotbarTest, SitsCentredAtTheBottomAndShowsOnceThePlayerIsInTheMap)
{
    EXPECT_EQ((1280 - 423) / 2, win.x1) << "four and a half cells";
    EXPECT_EQ(win.x1 + 423, win.x2);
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

TEST_F(HotbarTest, ADragMovesTheStripTwiceTheFingerNeverSelectsAndRestsOnAHalfCell)
{
    const auto [x, y] = cellCentre(3);
    ui_->eventTouch(touch(x, y, xEvent::TOUCH_PRESSED_DOWN));
    ui_->eventTouch(touch(x - 20, y, xEvent::TOUCH_MOVED));
    EXPECT_EQ(-40, bar->strip()->getRect().x1);
    ui_->eventTouch(touch(x - 30, y, xEvent::TOUCH_MOVED));
    EXPECT_EQ(-60, bar->strip()->getRect().x1);
    EXPECT_TRUE(ui_->eventTouch(touch(x - 30, y, xEvent::TOUCH_LEFT_UP)));
    EXPECT_EQ(-47, bar->strip()->getRect().x1) << "the half cell toward the strip's start";
    EXPECT_TRUE(net_.used.empty());
    EXPECT_EQ(0, ui_->getShortcutIndex());
    EXPECT_TRUE(shown(bar->leftArrow()));
    EXPECT_TRUE(shown(bar->rightArrow()));
}

TEST_F(HotbarTest, DraggedFullyLeftTheStripRestsAtItsLastRestWithOnlyTheLeftArrow)
{
    int x = win.x2 - 5;
    const int y = (win.y1 + win.y2) / 2;
    ui_->eventTouch(touch(x, y, xEvent::TOUCH_PRESSED_DOWN));
    for (int i = 0; i < 60; ++i) { // 300 pixels: the strip would go 600, it stops near its end
        x -= 5;
        ui_->eventTouch(touch(x, y, xEvent::TOUCH_MOVED));
    }
    ui_->eventTouch(touch(x, y, xEvent::TOUCH_LEFT_UP));
    EXPECT_EQ(-423, bar->strip()->getRect().x1);
    EXPECT_EQ((std::vector<int>{5, 6, 7, 8}), wholeCells()) << "the last four whole, the fifth halved";
    EXPECT_TRUE(shown(bar->leftArrow()));
    EXPECT_FALSE(shown(bar->rightArrow()));
}

// The arrows are buttons: each tap slides the strip four cells, the forward
// arrow no further than the last rest, the back one no further than the
// start; only resting places are met, and the cell the window halves on
// one tap is whole on the next. Nothing is picked by an arrow.
TEST_F(HotbarTest, TheArrowsStepFourCellsBetweenTheRestsAndStopAtTheEnds)
{
    struct Step {
        bool forward;
        int x;
        std::vector<int> whole;
        bool left, right; // the arrows shown after the step
    };
    const Step steps[] = {
        {true, -376, {4, 5, 6, 7}, true, true}, {true, -423, {5, 6, 7, 8}, true, false},
        {false, -47, {1, 2, 3, 4}, true, true}, {false, 0, {0, 1, 2, 3}, false, true},
        {true, -376, {4, 5, 6, 7}, true, true}, {false, 0, {0, 1, 2, 3}, false, true},
    };
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3}), wholeCells()) << "at rest";
    const std::size_t heldBefore = held.size();
    for (const Step& s : steps) {
        SCOPED_TRACE((s.forward ? "forward to " : "back to ") + std::to_string(s.x));
        I_GUIImage* arrow = s.forward ? bar->rightArrow() : bar->leftArrow();
        ASSERT_TRUE(shown(arrow));
        const auto [ax, ay] = centre(arrow);
        const int before = bar->strip()->getRect().x1;
        EXPECT_TRUE(ui_->eventTouch(touch(ax, ay, xEvent::TOUCH_PRESSED_DOWN)));
        EXPECT_EQ(before, bar->strip()->getRect().x1) << "the press alone moves nothing";
        EXPECT_TRUE(ui_->eventTouch(touch(ax, ay, xEvent::TOUCH_LEFT_UP)));
        EXPECT_EQ(s.x, bar->strip()->getRect().x1);
        EXPECT_EQ(s.x, ShortcutBar::snapStrip(s.x, 848)) << "a resting place";
        EXPECT_EQ(s.whole, wholeCells());
        EXPECT_EQ(s.left, shown(bar->leftArrow()));
        EXPECT_EQ(s.right, shown(bar->rightArrow()));
    }
    EXPECT_TRUE(net_.used.empty());
    EXPECT_EQ(heldBefore, held.size()) << "no cell picked";
}

// Every one of the nine cells is reached with the arrows alone: tapped
// forward from the start until the cell shows whole, a tap on it picks it.
TEST_F(HotbarTest, EveryCellIsPickedAfterTheArrowsShowItWhole)
{
    for (int i = 0; i < ShortcutBar::kCells; ++i)
        ui_->setShortcutSlot(i, 100 + i, 1, 0, L"item", L"", false);
    for (int cell = 0; cell < ShortcutBar::kCells; ++cell) {
        SCOPED_TRACE("cell " + std::to_string(cell));
        while (shown(bar->leftArrow()))
            ASSERT_TRUE(tap(centre(bar->leftArrow()).first, centre(bar->leftArrow()).second));
        auto isWhole = [&] {
            const auto w = wholeCells();
            return std::find(w.begin(), w.end(), cell) != w.end();
        };
        for (int taps = 0; !isWhole() && taps < 4; ++taps)
            ASSERT_TRUE(tap(centre(bar->rightArrow()).first, centre(bar->rightArrow()).second));
        ASSERT_TRUE(isWhole());
        const int rest = bar->strip()->getRect().x1;
        const auto [x, y] = cellCentre(cell);
        EXPECT_TRUE(tap(x, y));
        EXPECT_EQ(cell, ui_->getShortcutIndex());
        EXPECT_EQ(rest, bar->strip()->getRect().x1) << "a tap does not slide the bar";
        ASSERT_FALSE(held.empty());
        EXPECT_EQ(std::make_pair(1, 100 + cell), held.back());
    }
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}), net_.used);
}

// A tap from a hand that shakes a few pixels (less than a drag) leaves the
// strip where it rested and picks the cell that was under the finger: a
// shake toward the strip's start would else snap the strip a half cell back
// and pick the cell next to it.
TEST_F(HotbarTest, AShakyTapLeavesTheStripAtItsRestAndPicksTheCellUnderTheFinger)
{
    struct Case {
        int forwardTaps; // the rest the tap starts from
        int cell, dx;
    };
    for (const Case& c : {Case{1, 6, 4}, Case{1, 4, 8}, Case{1, 5, -8}, Case{2, 7, 6}, Case{2, 8, 10},
                          Case{0, 2, 8}, Case{0, 1, -6}}) {
        SCOPED_TRACE("from rest " + std::to_string(c.forwardTaps) + ", cell " + std::to_string(c.cell) +
                     ", shake " + std::to_string(c.dx));
        while (shown(bar->leftArrow()))
            ASSERT_TRUE(tap(centre(bar->leftArrow()).first, centre(bar->leftArrow()).second));
        for (int i = 0; i < c.forwardTaps; ++i)
            ASSERT_TRUE(tap(centre(bar->rightArrow()).first, centre(bar->rightArrow()).second));
        const int rest = bar->strip()->getRect().x1;
        net_.used.clear();
        EXPECT_TRUE(shakyTap(cellCentre(c.cell), c.dx));
        EXPECT_EQ(rest, bar->strip()->getRect().x1);
        EXPECT_EQ(c.cell, ui_->getShortcutIndex());
        EXPECT_EQ(std::vector<int>{c.cell}, net_.used);
    }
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
    // Half cells of 47 toward the strip's start, from 0 to the last rest,
    // -423, where the strip's last four cells fill the window of 423.
    EXPECT_EQ(-423, ShortcutBar::lastRest(848));
    for (auto [from, to] : {std::pair{0, 0}, {30, 0}, {-20, 0}, {-46, 0}, {-47, -47}, {-60, -47}, {-93, -47},
                            {-94, -94}, {-375, -329}, {-376, -376}, {-422, -376}, {-423, -423}, {-425, -423},
                            {-470, -423}, {-475, -423}})
        EXPECT_EQ(to, ShortcutBar::snapStrip(from, 848)) << from;
    // On a tall screen (scale 1.5) the strip of 1272 rests on halves of 70.
    EXPECT_EQ(-630, ShortcutBar::lastRest(1272));
    for (auto [from, to] : {std::pair{-69, 0}, {-70, -70}, {-629, -560}, {-650, -630}, {-700, -630}})
        EXPECT_EQ(to, ShortcutBar::snapStrip(from, 1272)) << from;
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
