// The scrolling item list: its layout in rows of four, which rows show,
// filling, dragging and snapping back, taps, frames, queries and its images
// going and coming back with the owner's panel.
#include "ui/WidgetFixture.h"

#include "core/text/TextConv.h"
#include "inventory/ItemListView.h"
#include "inventory/PhoneKnapsack.h"

#include <memory>
#include <vector>

namespace {

// Builds an item with just the fields the list tests look at; id 0 is best avoided, since
// getItemId reports 0 for an empty cell.
BagItem item(int id, int slot = 0, int count = 1)
{
    BagItem b;
    b.itemId = id;
    b.slot = slot;
    b.count = count;
    return b;
}

// Fixture that owns one list at a time under the widget test's parent and records what its
// selection callbacks report. The shared PhoneKnapsack state is reset on both sides of a test so
// that nothing carries over to the next one.
class List : public widgettest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        PhoneKnapsack::resetShared();
    }
    void TearDown() override
    {
        // The list gives up its images while the parent and the engine behind it still exist, so
        // this has to come before WidgetTest::TearDown.
        if (list_)
            list_->release();
        list_.reset();
        PhoneKnapsack::resetShared();
        WidgetTest::TearDown();
    }
    // Cells of 60 x 60 with gaps of 10 under a background at (20, 30) of the
    // test's parent, which lies at (kLeft, kTop) on the screen. Touches are in
    // screen pixels, wherever the owner's panel lies.
    static constexpr int kLeft = 100, kTop = 50;
    // Replaces the current list, so a reference returned by an earlier call dangles once this runs
    // again. The old list is released first, before its object is destroyed.
    ItemListView& make(int cells, int viewHeight = 300, bool mark = false)
    {
        if (list_)
            list_->release();
        list_ = std::make_unique<ItemListView>();
        list_->markMode = mark;
        const std::string root = testResources();
        // The list finds its parent through the callback by id; only 7, the id passed as the first
        // argument, yields one. The background is 300 wide and viewHeight high.
        list_->createListView(7, cells, {20, 30, 320, 30 + viewHeight}, {60, 60}, {10, 10}, 10, 10,
                              utf8ToWide(root) + L"/media/ui/chinese/phoneUI/",
                              [this](int id) { return id == 7 ? parent_ : nullptr; });
        list_->onSelect = [this](BagItem* b) { selected_.push_back(b ? b->itemId : 0); };
        // Packs index and id into one number, so 2002 means cell 2 with item id 2. Both callbacks
        // write to selected_, so a test comparing the whole vector also notices when the wrong
        // one, or both, were called.
        list_->onSelectAt = [this](BagItem* b, int i) { selected_.push_back(i * 1000 + (b ? b->itemId : 0)); };
        return *list_;
    }
    int shownBackgrounds()
    {
        int n = 0;
        for (int i = 0; i < list_->cellCount(); ++i)
            n += widgettest::shown(list_->cell(i)->baseImage) ? 1 : 0;
        return n;
    }
    // The rect is relative to the list's background and moves with a drag. To touch a cell, tests
    // add the background's (20, 30) and then kLeft and kTop.
    Rect2D frameOf(int i)
    {
        Rect2D r;
        list_->cell(i)->getRect(r);
        return r;
    }

    std::unique_ptr<ItemListView> list_;
    std::vector<int> selected_;
};

TEST_F(List, CellsSitInRowsOfFourFromX1)
{
    ItemListView& l = make(6);
    // The step from cell to cell is 60 + 10 = 70. Cell 3 therefore starts at x 1 + 210 = 211, and
    // cell 5, in the second row and second column, at (71, 70).
    EXPECT_EQ(1, l.cell(0)->getOuterRect().x1);
    EXPECT_EQ(1 + 3 * 70, l.cell(3)->getOuterRect().x1);
    EXPECT_EQ(70, l.cell(5)->getOuterRect().y1) << "the second row starts one cell and one gap down";
    EXPECT_EQ(1 + 70, l.cell(5)->getOuterRect().x1);
    EXPECT_EQ(6, frameOf(0).x1) << "the icon area is inset by half the inset";
    EXPECT_EQ(55, frameOf(0).y2);
    EXPECT_EQ(5, l.topY());
}

TEST_F(List, FilledRowsShowTheirBackgrounds)
{
    struct Case {
        int cells, items;
        bool fourRows, mark;
        int shown, lastVisible;
    };
    // Without marking, started rows are shown whole: 5 items take two rows, so 8 backgrounds. With
    // fourRows, 3 items still show 16. The cell count caps the result, so 27 items in 27 cells
    // show 27 and not 28. Marking shows all cells whatever the items. The last visible index is
    // one less than the number shown, or 0 when none are.
    const Case cases[] = {
        {40, 0, false, false, 0, 0},    {40, 5, false, false, 8, 7},  {40, 3, true, false, 16, 15},
        {27, 27, false, false, 27, 26}, {12, 2, false, true, 12, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cells) + " cells, " + std::to_string(c.items) + " items");
        ItemListView& l = make(c.cells, 300, c.mark);
        std::vector<BagItem> items;
        for (int i = 0; i < c.items; ++i)
            items.push_back(item(100 + i));
        std::vector<BagItem*> ptrs;
        for (BagItem& b : items)
            ptrs.push_back(&b);
        if (c.items)
            EXPECT_TRUE(l.setItems(ptrs.data(), c.items, c.fourRows));
        EXPECT_EQ(c.shown, shownBackgrounds());
        EXPECT_EQ(c.lastVisible, l.lastVisibleIndex());
        // The next make, or TearDown, releases this same list again, so release has to allow a
        // second call.
        l.release();
    }
}

TEST_F(List, AddingAfterAShortFourRowListFillsFromCell16)
{
    ItemListView& l = make(40);
    BagItem a = item(1), b = item(2), c = item(3), d = item(4);
    BagItem* three[] = {&a, &b, &c};
    l.setItems(three, 3, true);
    // The short list claimed four whole rows, cells 0 to 15, so the new item goes to cell 16 and
    // cell 3 stays empty. Its row is shown as well, which makes 16 + 4 = 20 backgrounds.
    EXPECT_TRUE(l.addItem(&d));
    EXPECT_EQ(4, l.getItemId(16));
    EXPECT_EQ(0, l.getItemId(3));
    EXPECT_EQ(20, shownBackgrounds());
    EXPECT_FALSE(l.addItem(nullptr));

    // This destroys the first list, so l must not be used from here on.
    ItemListView& full = make(2);
    BagItem* two[] = {&a, &b};
    full.setItems(two, 2, false);
    EXPECT_FALSE(full.addItem(&c)) << "no room";
    full.clearItems();
    EXPECT_EQ(nullptr, full.getItem(0));
}

TEST_F(List, MarkingModeKeepsTheGapsAndFindBySlotStopsAtTheFirstGap)
{
    ItemListView& l = make(8, 300, true);
    BagItem a = item(1, 20), b = item(2, 21);
    // In marking mode the null entry leaves cell 1 empty instead of moving b up, so b sits in cell
    // 2.
    BagItem* items[] = {&a, nullptr, &b};
    l.setItems(items, 3, false);
    EXPECT_EQ(2, l.getItemId(2));
    EXPECT_EQ(nullptr, l.getItem(1));
    EXPECT_EQ(8, shownBackgrounds());
    ASSERT_NE(nullptr, l.findItemBySlot(20));
    EXPECT_EQ(nullptr, l.findItemBySlot(21)) << "behind an empty cell";

    // A tap reports its index; other cells keep their marks.
    l.setSelection(0, 2);
    // The second argument of setSelection picks the mark: here 2 shows the overlay, 3 hides both
    // overlay and frame, and 1, used in the tap test below, shows the frame. An index of -1 must
    // be ignored.
    EXPECT_TRUE(widgettest::shown(l.cell(0)->overlay));
    const Rect2D f = frameOf(2);
    const float x = 20 + (f.x1 + f.x2) / 2.0f, y = 30 + (f.y1 + f.y2) / 2.0f;
    EXPECT_TRUE(l.eventTouch(true, x + kLeft, y + kTop));
    EXPECT_TRUE(l.eventTouch(false, x + kLeft, y + kTop));
    // In marking mode only onSelectAt reports: index 2 * 1000 + id 2. A call to onSelect would
    // have added a second entry.
    EXPECT_EQ(std::vector<int>{2002}, selected_);
    EXPECT_TRUE(widgettest::shown(l.cell(0)->overlay));
    l.setSelection(0, 3);
    EXPECT_FALSE(widgettest::shown(l.cell(0)->overlay));
    EXPECT_FALSE(widgettest::shown(l.cell(0)->selectFrame));
    l.setSelection(-1, 1); // nothing
}

TEST_F(List, ATapCallsOnSelectOnTheReleaseOnly)
{
    ItemListView& l = make(8);
    BagItem a = item(9);
    BagItem* items[] = {&a};
    l.setItems(items, 1, false);
    const Rect2D f = frameOf(0);
    const float x = 20 + (f.x1 + f.x2) / 2.0f, y = 30 + (f.y1 + f.y2) / 2.0f;
    EXPECT_TRUE(l.eventTouch(true, x + kLeft, y + kTop));
    EXPECT_TRUE(selected_.empty());
    EXPECT_TRUE(l.eventTouch(false, x + kLeft, y + kTop));
    EXPECT_EQ(std::vector<int>{9}, selected_);
    l.setSelection(0, 1);
    EXPECT_TRUE(widgettest::shown(l.cell(0)->selectFrame));
    // (5, 5) lies outside the background, which starts at (20, 30), so the touch is not taken.
    EXPECT_FALSE(l.eventTouch(false, 5 + kLeft, 5 + kTop));
    // The result is the cell's frame moved by the background's offset, 6 + 20 = 26, without the
    // parent's kLeft. An id that is not in the list gives a rect whose x2 is 0.
    EXPECT_EQ(f.x1 + 20, l.getItemScreenRect(9).x1);
    EXPECT_EQ(f.y2 + 30, l.getItemScreenRect(9).y2);
    EXPECT_EQ(0, l.getItemScreenRect(10).x2);
}

TEST_F(List, DraggingMovesTheGridAndTheReleaseSnapsItBack)
{
    // 8 cells: two rows, 130 pixels of content in a view of 300.
    ItemListView& l = make(8);
    BagItem a = item(1);
    BagItem* items[8] = {&a, &a, &a, &a, &a, &a, &a, &a};
    l.setItems(items, 8, false);
    struct Case {
        const char* what;
        int dy;
        bool snapped;
    };
    const Case cases[] = {
        {"pulled up: the content is shorter than the view", -150, true},
        {"pulled down 40", 40, true},
        {"not moved", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(l.eventScroll(true, 100 + kLeft, 180 + kTop));
        EXPECT_TRUE(l.eventScroll(true, 100 + kLeft, 180 + c.dy + kTop));
        // The drag shows at once and without limits: with dy -150 the first frame goes from 5 to
        // -145, and only the lift brings it back to 5.
        EXPECT_EQ(l.topY() + c.dy, frameOf(0).y1) << "the grid follows the finger";
        // The return value tells the owner whether the lift ended a drag. When the finger has not
        // moved it must be false, so that the lift can still count as a tap.
        EXPECT_EQ(c.snapped, l.eventScroll(false, 100 + kLeft, 180 + c.dy + kTop));
        EXPECT_EQ(l.topY(), frameOf(0).y1);
        EXPECT_EQ(l.topY(), frameOf(7).y1 - 70);
    }
    EXPECT_FALSE(l.eventScroll(false, 100 + kLeft, 100 + kTop)) << "no drag: not used";

    // A long list (40 cells, 10 rows) pulled up too far comes back to its bottom.
    ItemListView& longList = make(40);
    std::vector<BagItem*> many(40, &a);
    longList.setItems(many.data(), 40, false);
    longList.eventScroll(true, 100 + kLeft, 325 + kTop);
    // x 400 is past the background's right edge at 320. The point must not disturb the running
    // drag either, since the check below expects exactly 35 - 325 = -290.
    EXPECT_FALSE(longList.eventScroll(true, 400 + kLeft, 100 + kTop)) << "outside the background: ignored";
    longList.eventScroll(true, 100 + kLeft, 35 + kTop);
    // Ten rows are 690 pixels high; moved by -290 they still end at 400, below the view's 300.
    EXPECT_TRUE(longList.eventScroll(false, 100 + kLeft, 35 + kTop)) << "the bottom is still below the view: no snap, but a drag";
    EXPECT_EQ(longList.topY() - 290, frameOf(0).y1);
    longList.eventScroll(true, 100 + kLeft, 325 + kTop);
    longList.eventScroll(true, 100 + kLeft, 35 + kTop);
    EXPECT_TRUE(longList.eventScroll(false, 100 + kLeft, 35 + kTop));
    // The second drag would leave the grid at -580, far past its end. Unscrolled, the last frame
    // ends at 9 * 70 + 55 = 685, so resting at 288 means the grid was brought back to -397.
    EXPECT_EQ(300 - 10 - 2, frameOf(39).y2) << "the last row's bottom rests above the lower bound";
    EXPECT_LT(frameOf(0).y1, longList.topY());
}

// A touch as the owners route it: the drag first, the cells when no drag took it.
bool route(ItemListView& l, bool pressed, float x, float y)
{
    // The order matters: eventScroll takes presses and moves on the background, so eventTouch sees
    // just the lift, and only if it ended no drag. A tap must therefore select on a release whose
    // press the cells never got.
    return l.eventScroll(pressed, int(x), int(y)) || l.eventTouch(pressed, x, y);
}

TEST_F(List, TheLiftOfADragIsNoTapAndATapPicksWhatTheDragBroughtThere)
{
    ItemListView& l = make(40);
    std::vector<BagItem> items;
    for (int i = 0; i < 40; ++i)
        items.push_back(item(100 + i));
    std::vector<BagItem*> ptrs;
    for (BagItem& b : items)
        ptrs.push_back(&b);
    l.setItems(ptrs.data(), 40, false);
    const Rect2D f = frameOf(1);
    const float x = 20 + (f.x1 + f.x2) / 2.0f, y = 30 + (f.y1 + f.y2) / 2.0f;

    struct Step {
        const char* what;
        float from, to; // the finger's y at the press and at the lift
        std::vector<int> picked;
    };
    // The steps run on one list and build on each other's scrolling. Dragging from y + 140 to y
    // moves the grid by -140, two rows of 70, so the same point then meets cell 9, id 109. Pulling
    // down 180 would give +40, which snaps back to 0 and puts cell 1, id 101, under the finger
    // again.
    const Step steps[] = {
        {"a tap", y, y, {101}},
        {"two rows up, lifted over a cell in the middle of the list", y + 140, y, {}},
        {"a tap on the cell two rows on", y, y, {109}},
        {"pulled down past the top and snapped back", y, y + 180, {}},
        {"a tap after the snap", y, y, {101}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        selected_.clear();
        route(l, true, x + kLeft, s.from + kTop);
        route(l, true, x + kLeft, s.to + kTop);
        EXPECT_TRUE(route(l, false, x + kLeft, s.to + kTop));
        EXPECT_EQ(s.picked, selected_);
    }
}

TEST_F(List, ItemsPlacedWhileTheGridIsDraggedSitWithTheirCells)
{
    BagItem a = item(1);
    std::vector<BagItem*> many(40, &a);
    auto iconTop = [this](int i) { return list_->getItem(i)->images.icon->getRect().y1; };
    struct Case {
        const char* what;
        bool oneByOne;
    };
    const Case cases[] = {{"setItems", false}, {"clearItems and addItem", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ItemListView& l = make(40);
        l.setItems(many.data(), 40, false);
        l.eventScroll(true, 100 + kLeft, 300 + kTop);
        l.eventScroll(true, 100 + kLeft, 160 + kTop);
        l.eventScroll(false, 100 + kLeft, 160 + kTop);
        // 160 - 300 = -140. The ten rows still reach well below the view, so the lift does not
        // snap.
        ASSERT_EQ(-140, l.scrollOffset());
        if (c.oneByOne) {
            l.clearItems();
            // 36 items make nine rows, 620 pixels high, which still fill the view at -140, so the
            // refill has no reason to move the grid.
            for (int i = 0; i < 36; ++i)
                l.addItem(&a);
        } else {
            l.setItems(many.data(), 36, false);
        }
        ASSERT_NE(nullptr, l.getItem(0)->images.icon);
        EXPECT_EQ(frameOf(0).y1, iconTop(0)) << "the new icon is drawn where its cell was dragged";
        // All entries point to the same item, yet cells 0 and 35 must have icons at different
        // heights, so the list needs a separate item object for each cell.
        EXPECT_EQ(frameOf(35).y1, iconTop(35));
        EXPECT_EQ(-140, l.scrollOffset()) << "refilling keeps the place the player dragged to";
    }

    // A refill too short to reach the dragged-to place comes back into view.
    list_->setItems(many.data(), 4, false);
    // A single row is 60 pixels high and at -140 would lie wholly above the view, so the offset
    // has to return to 0.
    EXPECT_EQ(0, list_->scrollOffset());
    EXPECT_EQ(list_->topY(), frameOf(0).y1);
    EXPECT_EQ(frameOf(0).y1, iconTop(0));
}

TEST_F(List, CellsOutsideTheViewTakeNoTouch)
{
    // A view of 150 pixels shows two rows and a bit; the fourth row lies below it.
    ItemListView& l = make(16, 150);
    BagItem a = item(7);
    std::vector<BagItem*> many(16, &a);
    l.setItems(many.data(), 16, false);
    for (int cell : {0, 12}) {
        SCOPED_TRACE(cell);
        selected_.clear();
        const Rect2D f = frameOf(cell);
        // For cell 12 the centre is at 30 + 240 = 270, while the background ends at 180, so both
        // press and lift must be refused although the cell holds an item.
        const float x = 20 + (f.x1 + f.x2) / 2.0f, y = 30 + (f.y1 + f.y2) / 2.0f;
        const bool seen = cell == 0;
        EXPECT_EQ(seen, l.eventTouch(true, x + kLeft, y + kTop));
        EXPECT_EQ(seen, l.eventTouch(false, x + kLeft, y + kTop));
        EXPECT_EQ(seen ? std::vector<int>{7} : std::vector<int>{}, selected_);
    }
}

TEST_F(List, ReleaseAndRebuildBringBackBackgroundsAndFramesButNotItems)
{
    ItemListView& l = make(4);
    BagItem a = item(1);
    BagItem* items[] = {&a};
    l.setItems(items, 1, false);
    ASSERT_NE(nullptr, l.getItem(0)->images.icon);
    l.release();
    EXPECT_EQ(nullptr, l.cell(0)->baseImage);
    EXPECT_EQ(nullptr, l.cell(0)->selectFrame);
    ASSERT_NE(nullptr, l.getItem(0)) << "the items stay";
    EXPECT_EQ(nullptr, l.getItem(0)->images.icon);
    l.rebuild();
    EXPECT_NE(nullptr, l.cell(0)->baseImage);
    EXPECT_NE(nullptr, l.cell(0)->selectFrame);
    // rebuild restores the cells' own images only; the item is still there but has no icon.
    EXPECT_EQ(nullptr, l.getItem(0)->images.icon);
    EXPECT_EQ(frameOf(0).x1, l.cell(0)->getInnerRect().x1);
    // TearDown still calls release afterwards, so release must also cope with a list that has no
    // cells.
    l.removeCells();
    EXPECT_EQ(0, l.cellCount());
}

} // namespace
