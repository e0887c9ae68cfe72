// Item cells on a real engine facade (null driver) with the built pictures:
// counts, durability marks, masks, the touch test of the phone and desktop
// cells, moving, and that a cell's images go away with it.
#include "ui/WidgetFixture.h"

#include "engine/gui/I_Text.h"
#include "inventory/BagImage.h"
#include "inventory/PhoneKnapsack.h"

#include <IGUIElement.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Counts the element itself plus all its descendants by recursion, so a leaf gives 1. Comparing
// the number under the GUI root before and after shows whether any element was left behind.
int countElements(irr::gui::IGUIElement* e)
{
    int n = 1;
    for (irr::gui::IGUIElement* c : e->getChildren())
        n += countElements(c);
    return n;
}

// A stack of id 3 with only the fields the cells read in most cases; a tool is made by passing
// stackable false and then setting the durability fields on the result.
BagItem item(int count, bool stackable = true)
{
    BagItem b;
    b.itemId = 3;
    b.count = count;
    b.stackable = stackable ? 1 : 0;
    b.name = L"泥土";
    return b;
}

// Builds cells under parent_, whose corner is at (100, 50) on the screen, and records their clicks
// in clicks_. A cell's local point (40, 40) is therefore touched at (140, 90). Cells made in a
// test stay in cells_ until TearDown, even after their images are destroyed.
class Cells : public widgettest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Called before and after each test because the inventory state is static:
        // CountRectFollowsTheAnchorAndTheInventoryScale installs its own layout scale, which must
        // not reach another test.
        PhoneKnapsack::resetShared();
        folder_ = knapsackPictureFolder();
    }
    void TearDown() override
    {
        // The images go while the engine still exists, before WidgetTest::TearDown. Several tests
        // have already called destroyImages on their cells, so a second call on the same cell has
        // to be harmless.
        for (auto& c : cells_)
            c->destroyImages();
        cells_.clear();
        PhoneKnapsack::resetShared();
        WidgetTest::TearDown();
    }

    // A cell as the bag grid builds one: images under the test's parent, the
    // hit area (20, 20)-(60, 60) inside it, background at (14, 14)-(66, 66).
    template <class Cell = BagImage>
    Cell& cell(int index = 7)
    {
        auto c = std::make_unique<Cell>();
        c->panelCode = 3;
        // Only code 3 resolves to a panel; any other code gives null, which the alternate-panel
        // test relies on.
        c->getPanelImage = [this](int code) { return code == 3 ? parent_ : nullptr; };
        c->index = index;
        c->onClick = [this](sPostEvent& e) { clicks_.push_back(e); };
        // The three corner pairs are the outer rectangle, the inner rectangle and the anchor from
        // which the count's rectangle is computed. All are relative to the parent, not to the
        // screen.
        c->setLayout({14, 14}, {66, 66}, {20, 20}, {60, 60}, {20, 20}, {60, 60});
        c->baseImage = c->createImage(folder_ + L"BagItemBG.png");
        // Uses the outer rectangle that setLayout has just stored, so it has to follow that call.
        c->baseImage->setRect(c->outerRect);
        c->baseImage->setVisible(true);
        c->selectFrame = c->createImage(folder_ + L"Selkuan.png");
        c->setRect({20, 20}, {60, 60});
        // Taken before the move, which leaves c null. The cell itself stays at its heap address,
        // so the reference remains good when cells_ grows.
        Cell& ref = *c;
        cells_.push_back(std::move(c));
        return ref;
    }
    irr::gui::IGUIElement* root() { return engine_->device()->getGUIEnvironment()->getRootGUIElement(); }

    std::wstring folder_;
    std::vector<sPostEvent> clicks_;
    // Owns the cells through their base type, so phone cells, desktop cells and desktop buttons
    // can share one list.
    std::vector<std::unique_ptr<BagImageBase>> cells_;
};

// The padding is counted from the digits of the number: 5 gets two spaces, 42 gets one and 150
// none. A count of -1 gives an empty text that is still visible, while 0 is written as usual but
// hidden.
TEST_F(Cells, CountsAreRightAlignedToThreePlaces)
{
    struct Case {
        int count;
        bool stackable;
        bool withItemOnly;
        const wchar_t* text;
        bool shown;
    };
    const Case cases[] = {
        {5, true, false, L"  5", true},
        {42, true, false, L" 42", true},
        {150, true, false, L"150", true},
        {-1, true, false, L"", true},
        {1, false, false, L"  ", true}, // a tool shows no number, only the
                                        // padding
        {1, false, true, L"  1", true}, // a withItemOnly cell always shows the number
        {0, true, false, L"  0", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        BagImage& b = cell();
        b.withItemOnly = c.withItemOnly;
        b.setItem(item(c.count, c.stackable));
        ASSERT_NE(nullptr, b.getItem()->images.count);
        EXPECT_EQ(std::wstring(c.text), b.getItem()->images.count->getText());
        EXPECT_EQ(c.shown, b.getItem()->images.count->guiElement()->isVisible());
        // Holding an item is what makes a cell non-empty; this passes for counts of 0 and -1 too.
        EXPECT_FALSE(b.isEmpty());
        b.destroyImages();
    }
}

// Each limit belongs to the lower picture: 81 of 100 gives picture 5 but 80 gives 4, and 6 gives 1
// but 5 gives 0. A negative remainder also gives 0. With a maximum of 0 there is no percentage,
// and the cases expect 0 for nothing left and 5 for 3 left.
TEST_F(Cells, DurabilityPictureFollowsThePercentLeft)
{
    struct Case {
        int max, left;
        const wchar_t* picture;
    };
    const Case cases[] = {
        {100, 81, L"耐久度5.png"}, {100, 80, L"耐久度4.png"}, {100, 61, L"耐久度4.png"}, {100, 60, L"耐久度3.png"},
        {100, 21, L"耐久度2.png"}, {100, 20, L"耐久度1.png"}, {100, 6, L"耐久度1.png"},  {100, 5, L"耐久度0.png"},
        {100, -7, L"耐久度0.png"}, {0, 0, L"耐久度0.png"},    {0, 3, L"耐久度5.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(L"耐久度/") + c.picture, BagImage::durabilityPicture(c.max, c.left))
            << c.left << " of " << c.max;

    // A tool gets the bar on the left fifth of its cell; an empty cell ignores the call.
    BagImage& b = cell();
    b.setDurability(100, 50);
    BagItem tool = item(1, false);
    tool.hasDurability = 1;
    tool.maxDurability = 0; // a maximum of 0 must not divide by zero
    tool.durability = 10;
    b.setItem(tool);
    I_GUIImage* bar = b.getItem()->images.durability;
    ASSERT_NE(nullptr, bar);
    // The cell is 40 wide from x = 20, and a fifth of that is 8, so the bar runs from 20 to 28.
    EXPECT_EQ(20, bar->getRect().x1);
    EXPECT_EQ(28, bar->getRect().x2);
    EXPECT_TRUE(bar->isVisible());
}

// A mask needs a count of 0 together with either maskWhenEmpty or anyMaterial; the first case sets
// both flags, yet its count of 3 keeps the mask away. The mask image exists only when it applies,
// whereas setItem builds the shade in every case here and shows or hides it by shadeShown.
TEST_F(Cells, MaskAndShadeFollowTheItemsFlags)
{
    struct Case {
        const char* what;
        int count;
        bool maskWhenEmpty, anyMaterial, shade;
        bool masked;
    };
    const Case cases[] = {
        {"a stack is never masked", 3, true, true, false, false},
        {"an empty count in a plain cell", 0, false, false, false, false},
        {"an empty count with maskWhenEmpty", 0, true, false, false, true},
        {"an empty count of a material the bag holds some of", 0, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BagImage& b = cell();
        b.maskWhenEmpty = c.maskWhenEmpty;
        BagItem it = item(c.count);
        it.anyMaterial = c.anyMaterial;
        it.shadeShown = c.shade;
        b.setItem(it);
        EXPECT_EQ(c.masked, b.getItem()->images.mask != nullptr);
        ASSERT_NE(nullptr, b.getItem()->images.shade);
        EXPECT_EQ(c.shade, b.getItem()->images.shade->isVisible());
        // Flips the shade to the opposite of the item's flag, showing that the call acts on the
        // existing image without a new setItem.
        b.setShadeVisible(!c.shade);
        EXPECT_EQ(!c.shade, b.getItem()->images.shade->isVisible());
        b.destroyImages();
    }
}

// The hit area (20, 20)-(60, 60) lies at (120, 70)-(160, 110) on the screen. Its borders are
// exclusive, so x = 120 misses while 120.5 hits.
TEST_F(Cells, TouchesInsideTheHitAreaClickOnReleaseOnly)
{
    BagImage& b = cell();
    const float ox = 100, oy = 50; // the parent's corner
    struct Case {
        const char* what;
        bool pressed;
        float x, y;
        bool taken;
        int clicks;
    };
    const Case cases[] = {
        {"a press inside is taken without a click", true, ox + 40, oy + 40, true, 0},
        {"a release inside clicks", false, ox + 40, oy + 40, true, 1},
        {"the left border is outside", false, ox + 20, oy + 40, false, 0},
        {"the bottom border is outside", false, ox + 40, oy + 60, false, 0},
        {"just inside the corner", false, ox + 20.5f, oy + 59.5f, true, 1},
        {"the cell's own coordinates are not the screen's", false, 40, 40, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clicks_.clear();
        // One cell serves all the cases, so the frame is shown again first; otherwise a touch that
        // hides it could not be told from one that leaves it alone.
        b.selectFrame->setVisible(true);
        EXPECT_EQ(c.taken, b.eventTouch(c.pressed, c.x, c.y));
        ASSERT_EQ(std::size_t(c.clicks), clicks_.size());
        EXPECT_EQ(c.clicks == 1, b.selectFrame->isVisible()) << "every touch hides the frame, a click shows it";
        if (c.clicks) {
            // The event describes the release, and x stays 0 although the touch was at a real
            // point. Handlers of a phone cell have to go by index; the desktop cell does fill in
            // the point.
            EXPECT_EQ(0, clicks_[0].pressed);
            EXPECT_EQ(7, clicks_[0].index);
            EXPECT_EQ(-1, clicks_[0].tag);
            EXPECT_EQ(0.0f, clicks_[0].x);
        }
    }
}

// The same local point (40, 40) is tried against two origins: (340, 240) is measured from the
// frame's corner at (300, 200), and (140, 90) from the parent's at (100, 50).
TEST_F(Cells, OffsetsComeFromTheAlternatePanelOrThePositionParent)
{
    I_GUIImage* frame = engine_->createGUIImage(nullptr);
    frame->setRect({300, 200, 900, 600});
    BagImage& b = cell();
    b.getPanelImage = [&](int code) { return code == 3 ? parent_ : code == 2 ? frame : nullptr; };

    b.altPanelCode = 2;
    EXPECT_TRUE(b.eventTouch(false, 340, 240));
    EXPECT_FALSE(b.eventTouch(false, 140, 90)) << "the parent's corner no longer counts";
    b.altPanelCode = 9; // no such panel: the parent's corner
    EXPECT_TRUE(b.eventTouch(false, 140, 90));
    b.altPanelCode = -1;
    b.positionParent = frame;
    EXPECT_TRUE(b.eventTouch(false, 340, 240));
    // One click for each of the three releases that were taken; the missed one added none.
    EXPECT_EQ(3u, clicks_.size());
    // The frame was made by the test and belongs to no cell, so destroyImages would not remove it.
    frame->remove();
}

// While the background is hidden, a release in the hit area returns true but raises no click, so
// the caller sees the touch as used up. Setting an item shows the background and lets the same
// touch click; clearing it hides the background again.
TEST_F(Cells, AWithItemOnlyCellSwallowsAReleaseWhileEmpty)
{
    BagImage& b = cell();
    b.withItemOnly = true;
    b.baseImage->setVisible(false);
    // withItemOnly measures against the parent twice: the parent sits at (100, 50).
    EXPECT_TRUE(b.eventTouch(false, 240, 140));
    EXPECT_TRUE(clicks_.empty());

    b.setItem(item(4));
    EXPECT_TRUE(b.baseImage->isVisible()) << "holding an item shows the background";
    EXPECT_TRUE(b.eventTouch(false, 240, 140));
    EXPECT_EQ(1u, clicks_.size());
    b.clearItem();
    EXPECT_FALSE(b.baseImage->isVisible());
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(nullptr, b.getItem());
}

// Truncation is toward zero, so 2.9 moves by 2 and -2.9 by -2, not -3. Both signs are tried
// because rounding down would differ only for the negative one.
TEST_F(Cells, MoveByTruncatesAndMovesEveryImageVertically)
{
    for (float dy : {2.9f, -2.9f}) {
        SCOPED_TRACE(dy);
        BagImage& b = cell();
        BagItem tool = item(1, false);
        tool.hasDurability = 1;
        tool.maxDurability = 100;
        tool.durability = 100;
        b.setItem(tool);
        // Copies the image pointers, so the checks below look at the very elements that existed
        // before the move.
        const BagItemImages im = b.getItem()->images;
        const Rect2D countBefore = im.count->getRect();
        EXPECT_TRUE(b.moveBy(dy));
        const int d = int(dy);
        EXPECT_EQ(20 + d, b.selectFrame->getRect().y1);
        EXPECT_EQ(20, b.selectFrame->getRect().x1);
        EXPECT_EQ(14 + d, b.baseImage->getRect().y1);
        EXPECT_EQ(60 + d, im.icon->getRect().y2);
        EXPECT_EQ(20 + d, im.durability->getRect().y1);
        EXPECT_EQ(countBefore.y1 + d, im.count->getRect().y1);
        Rect2D hit;
        // The hit area has to move with the pictures, or touches would land where the cell used to
        // be.
        b.getRect(hit);
        EXPECT_EQ(20 + d, hit.y1);

        // syncPosition puts everything back on the stored rectangles.
        b.syncPosition();
        EXPECT_EQ(20, b.selectFrame->getRect().y1);
        EXPECT_EQ(14, b.baseImage->getRect().y1);
        EXPECT_EQ(20, im.icon->getRect().y1);
        EXPECT_EQ(b.getCountRect().y1, im.count->getRect().y1);
        b.destroyImages();
    }
}

// The expected rectangle works out as (-12, 46)-(84, 136). It reaches past the cell's left and
// bottom edges, so code that uses it must not assume it lies inside the outer rectangle.
TEST_F(Cells, CountRectFollowsTheAnchorAndTheInventoryScale)
{
    UILayoutTable t;
    t.scaleX = 2.0f;
    t.scaleY = 1.5f;
    PhoneKnapsack::setLayout(t);
    // A bare cell without images is enough here, as only the stored rectangles are read.
    BagImage b;
    b.setLayout({0, 0}, {100, 100}, {10, 10}, {90, 90}, {10, 20}, {50, 80});
    // w = 40 - 6 = 34, h = 60 - 4 = 56
    EXPECT_EQ(10 - 56 + 34, b.getCountRect().x1);
    EXPECT_EQ(20 - 30 + 56, b.getCountRect().y1);
    EXPECT_EQ(50 + 34, b.getCountRect().x2);
    EXPECT_EQ(80 + 56, b.getCountRect().y2);
    EXPECT_EQ(90, b.getInnerRect().x2);
    EXPECT_EQ(100, b.getOuterRect().y2);
}

// Follows the item's images through release, rebuild and destruction. The first element count is
// taken before the cell exists, so the background and frame must be gone as well for the later
// counts to match.
TEST_F(Cells, ItemImagesComeAndGoWithoutLeavingElements)
{
    const int before = countElements(root());
    BagImage& b = cell();
    // A count of 0 with maskWhenEmpty brings in the mask, and hasDurability the bar, so more kinds
    // of image are there to be cleaned up.
    BagItem tool = item(0, false);
    tool.hasDurability = 1;
    b.maskWhenEmpty = true;
    b.setItem(tool);
    // The count goes from 0 to 12, and its two digits leave one space of padding where a single
    // digit would leave two.
    b.addCount(12);
    EXPECT_EQ(std::wstring(L" "), b.getItem()->images.count->getText()) << "a tool shows only the padding";
    BagItem copy;
    b.copyItem(copy);
    EXPECT_EQ(12, copy.count);

    b.releaseItemImages();
    EXPECT_EQ(nullptr, b.getItem()->images.icon);
    ASSERT_NE(nullptr, b.getItem()) << "the item stays";
    b.createItemImages();
    EXPECT_NE(nullptr, b.getItem()->images.icon);
    EXPECT_EQ(nullptr, b.getItem()->images.shade) << "no shade on a rebuild";
    b.setItemVisible(false);
    EXPECT_FALSE(b.getItem()->images.icon->isVisible());
    EXPECT_FALSE(b.getItem()->images.count->guiElement()->isVisible());
    b.setShadeVisible(true); // absent: skipped

    b.destroyImages();
    // The pointers are nulled along with the elements, while the item data survives, which is what
    // makes the rebuild below possible.
    EXPECT_EQ(nullptr, b.baseImage);
    EXPECT_EQ(nullptr, b.selectFrame);
    EXPECT_EQ(before, countElements(root()));
    ASSERT_NE(nullptr, b.getItem());

    // The images can be built again for the next opening.
    b.selectFrame = b.createImage(folder_ + L"Selkuan.png");
    b.setRect({20, 20}, {60, 60});
    b.createItemImages();
    EXPECT_GT(countElements(root()), before);
    b.destroyImages();
    EXPECT_EQ(before, countElements(root()));
}

TEST_F(Cells, APictureThatDoesNotLoadGivesNoImage)
{
    BagImage& b = cell();
    EXPECT_EQ(nullptr, b.createImage(folder_ + L"no-such-picture.png"));
    BagImage bare; // no frame, no overlay: an all-zero hit area takes nothing
    // Filled with other values beforehand, so a zero afterwards proves that getRect wrote to it.
    Rect2D r{1, 2, 3, 4};
    bare.getRect(r);
    EXPECT_EQ(0, r.x2);
    EXPECT_FALSE(bare.eventTouch(false, 0.5f, 0.5f));
}

// Desktop cells find their origin through parent and test the touch against the background. The
// point (116, 66) is local (16, 16): inside the background, but outside the phone cell's area,
// which starts at 20.
TEST_F(Cells, DesktopCellsHitTheBackgroundAndReportThePoint)
{
    std::vector<sPostEvent> inside;
    BagImageWin32& b = cell<BagImageWin32>(4);
    b.parent = parent_;
    b.onTouchInside = [&](sPostEvent& e) { inside.push_back(e); };
    // The background is (14, 14)-(66, 66): wider than the phone cell's hit area.
    EXPECT_TRUE(b.eventTouch(true, 116, 66));
    EXPECT_TRUE(clicks_.empty());
    EXPECT_TRUE(b.eventTouch(false, 116, 66));
    // onTouchInside hears both the press and the release, while onClick hears only the release.
    ASSERT_EQ(2u, inside.size());
    EXPECT_EQ(1, inside[0].pressed);
    ASSERT_EQ(1u, clicks_.size());
    EXPECT_EQ(116.0f, clicks_[0].x);
    EXPECT_EQ(66.0f, clicks_[0].y);
    EXPECT_EQ(4, clicks_[0].index);
    // At x = 114 the local x is 14, exactly the background's edge, which counts as outside here
    // too.
    EXPECT_FALSE(b.eventTouch(false, 114, 66));

    ButtonImageWin32& button = cell<ButtonImageWin32>(2);
    button.parent = parent_;
    clicks_.clear();
    EXPECT_TRUE(button.eventTouch(true, 140, 90));
    EXPECT_TRUE(button.selectFrame->isVisible()) << "a desktop button shows its frame on the press";
    EXPECT_TRUE(clicks_.empty());
    EXPECT_TRUE(button.eventTouch(false, 140, 90));
    EXPECT_EQ(1u, clicks_.size());
    // With the background hidden, withItemOnly acts as in the phone cell: the parent's corner is
    // added twice, which gives (240, 140), and the release is taken silently.
    button.withItemOnly = true;
    button.baseImage->setVisible(false);
    EXPECT_TRUE(button.eventTouch(false, 240, 140)) << "hidden: taken without a click";
    EXPECT_EQ(1u, clicks_.size());
    EXPECT_FALSE(button.selectFrame->isVisible());
}

} // namespace
