// The server-list window on its own: its layout on a 1280 x 720 screen, the
// double tap, the OK button, and scrolling by the bar, the thumb and the rows.
#include "net/StartScreenFixture.h"

#include <string>
#include <vector>

class ServerList : public StartScreenFixture {
protected:
    ListUi& window(int rows, int selected = -1)
    {
        list_ = std::make_unique<ListUi>();
        list_->onChoose = [this](int i) {
            chosen_.push_back(i);
            return true;
        };
        list_->init(nullptr, selected);
        for (int i = 0; i < rows; ++i)
            list_->setItem(i, true, L"正常  服务器" + std::to_wstring(i + 1));
        list_->setVisible(true);
        return *list_;
    }
    void press(float x, float y) { list_->onTouch(true, false, x, y); }
    void release(float x, float y) { list_->onTouch(false, false, x, y); }
    void tap(float x, float y)
    {
        press(x, y);
        release(x, y);
    }
    void TearDown() override
    {
        list_.reset();
        StartScreenFixture::TearDown();
    }

    std::unique_ptr<ListUi> list_;
    std::vector<int> chosen_;
    // At 1280 x 720: the window's top-left, the rows' top, V and B.
    static constexpr int kLeft = 360, kTop = 21, kRowsTop = 21 + 55, kV = 558, kB = 22;
};

TEST_F(ServerList, RowsLieInTheFramedWindowEvery54Pixels)
{
    ListUi& list = window(3);
    for (int i = 0; i < 3; ++i) {
        const Rect2D r = list.rowScreenRect(i);
        EXPECT_EQ(kLeft + 31 + 10, r.x1);
        EXPECT_EQ(kLeft + 31 + 489, r.x2);
        EXPECT_EQ(kRowsTop + 20 + 54 * i, r.y1);
        EXPECT_EQ(kRowsTop + 74 + 54 * i, r.y2);
    }
    EXPECT_EQ(L"正常  服务器2", list.rowText(1));
    // Three rows fit: the thumb fills the track and nothing scrolls.
    EXPECT_EQ(kV, list.contentHeight());
    EXPECT_EQ(514, list.thumbLength());
    tap(kLeft + 530 - 10, kRowsTop + kV - 30); // the down button
    tap(kLeft + 530 - 10, kRowsTop + 300);     // the track
    EXPECT_EQ(kB, list.thumbPosition());
    EXPECT_EQ(0, list.contentOffset());
}

TEST_F(ServerList, AFirstTapRightAfterTheListAppearsOnlySelects)
{
    ListUi& list = window(3);
    const Rect2D r = list.rowScreenRect(1);
    tap(float(centreX(r)), float(centreY(r)));
    EXPECT_TRUE(list.rowSelected(1));
    EXPECT_TRUE(chosen_.empty());
}

TEST_F(ServerList, ASecondPressWithin219MsChoosesTheRowAndOkChoosesTheSelectedOne)
{
    ListUi& list = window(3);
    const Rect2D r = list.rowScreenRect(2);
    const float x = float(centreX(r)), y = float(centreY(r));

    const Rect2D ok = list.okScreenRect();
    tap(float(centreX(ok)), float(centreY(ok)));
    EXPECT_TRUE(chosen_.empty()); // nothing selected yet

    tap(x, y);
    EXPECT_EQ(2, list.selected());
    EXPECT_TRUE(list.rowSelected(2));
    clock_.advanceMs(220);
    tap(x, y); // too late: selects again
    EXPECT_TRUE(chosen_.empty());
    clock_.advanceMs(219);
    tap(x, y);
    EXPECT_EQ((std::vector<int>{2}), chosen_);

    const Rect2D first = list.rowScreenRect(0);
    clock_.advanceMs(1000);
    tap(float(centreX(first)), float(centreY(first)));
    EXPECT_FALSE(list.rowSelected(2));
    tap(float(centreX(ok)), float(centreY(ok)));
    EXPECT_EQ((std::vector<int>{2, 0}), chosen_);
}

TEST_F(ServerList, TheBarPagesOncePerClickAndTheRowsFollowTheScroll)
{
    ListUi& list = window(30);
    const int len = list.thumbLength();
    ASSERT_LT(len, kV - 2 * kB);
    const float barX = float(kLeft + 530 - 10);
    for (int page = 1; page <= 10; ++page) {
        tap(barX, float(kRowsTop + kV - kB - 2)); // the track just above the down button
        EXPECT_EQ(std::min(kB + page * len, kV - kB - len), list.thumbPosition()) << page;
    }
    EXPECT_EQ(kV - list.contentHeight(), list.contentOffset()); // the end of the list

    // A row is found where it is drawn, whatever the scroll.
    const Rect2D last = list.rowScreenRect(29);
    ASSERT_GT(last.y1, kRowsTop);
    tap(float(centreX(last)), float(centreY(last)));
    EXPECT_EQ(29, list.selected());

    // Dragging the rows moves them, within the list's ends.
    press(500, 400);
    list.onTouch(true, true, 500, 450);
    EXPECT_EQ(kV - list.contentHeight() + 50, list.contentOffset());
    release(500, 450);
    for (int drag = 0; drag < 3; ++drag) {
        press(500, 100);
        list.onTouch(true, true, 500, 630);
        release(500, 630);
    }
    EXPECT_EQ(0, list.contentOffset());
}

TEST_F(ServerList, TheThumbIsDraggedUntilReleased)
{
    ListUi& list = window(30);
    const float barX = float(kLeft + 530 - 10);
    const float onThumb = float(kRowsTop + list.thumbPosition() + 5);
    press(barX, onThumb);
    list.onTouch(true, true, barX, onThumb + 40);
    EXPECT_EQ(kB + 40, list.thumbPosition());
    EXPECT_LT(list.contentOffset(), 0);
    list.onTouch(true, true, 100, onThumb + 60); // the drag holds outside the bar too
    EXPECT_EQ(kB + 60, list.thumbPosition());
    release(100, onThumb + 60);
    list.onTouch(true, true, barX, onThumb + 200);
    EXPECT_EQ(kB + 60, list.thumbPosition());
}
