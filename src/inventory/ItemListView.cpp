/*
 * Lays out a fixed set of cells in rows of four under one background image and runs their filling,
 * scrolling and selection. createListView makes the cells once; setItems and addItem fill them
 * from the front and decide how many rows show. A touch goes to eventScroll first and then to
 * eventTouch, which offers it to the cells; a cell's click comes back through onCellClick to the
 * owner's callback. The filling also sets lastVisibleIndex_, by which snapBack measures the lower
 * end of the content. release drops the images, and rebuild makes them again for the same cells.
 */
#include "inventory/ItemListView.h"

#include "engine/gui/I_GUIImage.h"
#include "inventory/InventoryWindows.h"

#include <algorithm>

ItemListView::~ItemListView()
{
    // The images belong to the GUI, which the owner releases before it goes.
    for (BagImage* c : cells_)
        delete c;
}

I_GUIImage* ItemListView::getBackground(int)
{
    createBackground();
    return background_;
}

void ItemListView::createBackground()
{
    // Cells reach this through their getPanelImage hook, so it runs many times and must not make a
    // second background. If making the image failed, the next call tries again.
    if (background_)
        return;
    I_GUIImage* parent = parentFactory_ ? parentFactory_(parentId_) : nullptr;
    background_ = inventory::makeImage(mediaRoot_ + L"Knapsack/KnapsackPreViewBG.png", parent, viewRect_, true);
}

I_GUIImage* ItemListView::makeCellBackground(Rect2D rect)
{
    return inventory::makeImage(knapsackPictureFolder() + L"BagItemBG.png", getBackground(0), rect, true);
}

void ItemListView::createListView(int parentId, int cellCount, Rect2D viewRect, Pos2d cellSize, Pos2d iconInset,
                                  int columnGap, int rowGap, const std::wstring& mediaRoot,
                                  std::function<I_GUIImage*(int)> parentFactory)
{
    // A list that has cells keeps its layout; removeCells has to empty it before another grid can
    // be built.
    if (!cells_.empty() || cellCount < 1)
        return;
    // These fields are stored before createBackground and createCell run, because both read them.
    viewRect_ = viewRect;
    mediaRoot_ = mediaRoot;
    parentFactory_ = std::move(parentFactory);
    parentId_ = parentId;
    iconInset_ = iconInset;
    createBackground();
    rowGap_ = rowGap;
    const std::wstring frame = mediaRoot + L"Knapsack/Selkuan.png";
    for (int i = 0; i < cellCount; ++i) {
        const int row = i / 4, column = i % 4;
        Rect2D r;
        // With cells of 60 by 60, column gap 5 and row gap 10, index 6 is row 1, column 2: x runs
        // from 1 + 2 * 65 = 131 to 191, y from 70 to 130.
        r.x1 = 1 + column * (cellSize.x + columnGap);
        r.x2 = r.x1 + cellSize.x;
        r.y1 = row * (cellSize.y + rowGap);
        r.y2 = r.y1 + cellSize.y;
        createCell(frame, r, i);
    }
    filledCount_ = 0;
    lastVisibleIndex_ = std::max(cellCount - 1, 0);
    Rect2D first;
    cells_[0]->getRect(first);
    // The resting top of the first cell; snapBack compares against it later to tell how far the
    // grid was dragged.
    topY_ = first.y1;
    const Rect2D bg = background_ ? background_->getRect() : Rect2D{};
    // The height alone is enough, since the cells hang under the background and are placed
    // relative to its corner.
    viewHeight_ = bg.y2 - bg.y1;
    showFilledRows(0);
    built_ = true;
}

void ItemListView::createCell(const std::wstring& framePath, Rect2D rect, int index)
{
    auto* cell = new BagImage();
    cell->panelCode = parentId_;
    // The hooks of the cell keep a pointer to this list, so the list must stay at its address
    // while its cells live; that is one reason it cannot be copied.
    cell->getPanelImage = [this](int id) { return getBackground(id); };
    cell->baseImage = makeCellBackground(rect);
    // Half of the inset comes off each side: an inset of 10 leaves an icon 50 wide in a cell 60
    // wide.
    const Rect2D icon{rect.x1 + iconInset_.x / 2, rect.y1 + iconInset_.y / 2, rect.x2 - iconInset_.x / 2,
                      rect.y2 - iconInset_.y / 2};
    cell->setLayout({rect.x1, rect.y1}, {rect.x2, rect.y2}, {icon.x1, icon.y1}, {icon.x2, icon.y2},
                    {icon.x1, icon.y1}, {icon.x2, icon.y2});
    cell->selectFrame = cell->createImage(framePath);
    if (markMode)
        cell->overlay = cell->createImage(knapsackPictureFolder() + L"Selkuan2.png");
    cell->setRect({icon.x1, icon.y1}, {icon.x2, icon.y2});
    cell->onClick = [this](sPostEvent& e) { onCellClick(e.pressed != 0, e.index); };
    cell->index = index;
    cells_.push_back(cell);
}

void ItemListView::showFilledRows(int n)
{
    // In marking mode lastVisibleIndex_ keeps the last cell of the grid, as createListView set it,
    // so the whole grid counts for snapBack.
    if (markMode)
        return;
    const int count = cellCount();
    int m = std::min(n, count);
    // Rounds up to a full row and then clips to the grid: 5 becomes 8, while 9 in a grid of 10
    // cells becomes 12 and then 10.
    if (m % 4 != 0)
        m += 4 - m % 4;
    m = std::min(m, count);
    lastVisibleIndex_ = std::max(m - 1, 0);
    for (int i = 0; i < count; ++i)
        if (I_GUIImage* bg = cells_[std::size_t(i)]->baseImage)
            bg->setVisible(i < m);
}

bool ItemListView::setItems(BagItem** items, int count, bool atLeastFourRows)
{
    for (BagImage* c : cells_)
        c->clearItem();
    filledCount_ = 0;
    int k = 0;
    const int n = std::min(count, cellCount());
    // Outside marking mode null records are skipped and the rest close up, so {A, null, B} fills
    // cells 0 and 1. In marking mode B goes to cell 2, which keeps cell indices equal to the
    // caller's array indices. A null array just empties the list.
    for (int i = 0; i < n && items; ++i) {
        if (items[i]) {
            if (k < cellCount())
                cells_[std::size_t(k)]->setItem(*items[i]);
            ++k;
        } else if (markMode) {
            ++k;
        }
    }
    // Three items with atLeastFourRows count as 16, which shows four rows of backgrounds though 13
    // of those cells are empty.
    filledCount_ = (atLeastFourRows && k < 16) ? 16 : k;
    showFilledRows(filledCount_);
    // During a drag the finger decides the position, and the snap is left to the lift in
    // eventScroll.
    if (!dragging_)
        snapBack();
    return true;
}

bool ItemListView::addItem(BagItem* item)
{
    if (!item || filledCount_ >= cellCount())
        return false;
    BagImage& c = *cells_[std::size_t(filledCount_)];
    c.clearItem();
    c.setItem(*item);
    ++filledCount_;
    showFilledRows(filledCount_);
    return true;
}

void ItemListView::clearItems()
{
    // The shown rows and the scroll position stay as they are; addItem sets the rows again, and
    // the owner's snapBack settles the position.
    for (BagImage* c : cells_)
        c->clearItem();
    filledCount_ = 0;
}

void ItemListView::moveAll(int dy)
{
    if (dy == 0)
        return;
    for (BagImage* c : cells_)
        c->moveBy(float(dy));
    offset_ += dy;
}

Pos2d ItemListView::parentOrigin() const
{
    if (!background_)
        return {0, 0};
    // The difference between the two rectangles is the parent's own place: a background at 300 on
    // the screen and at 40 in its parent means a parent at 260. A touch at 310 then becomes 50 and
    // can be compared with getRect().
    const Rect2D onScreen = background_->getAbsoluteRect(), inParent = background_->getRect();
    return {onScreen.x1 - inParent.x1, onScreen.y1 - inParent.y1};
}

bool ItemListView::eventScroll(bool pressed, int x, int y)
{
    const Pos2d o = parentOrigin();
    x -= o.x;
    y -= o.y;
    if (pressed) {
        const Rect2D bg = background_ ? background_->getRect() : Rect2D{};
        if (!(bg.x1 <= x && x <= bg.x2 && bg.y1 <= y && y <= bg.y2))
            return false;
        // The first press just records where the finger is; each later one moves the grid by the
        // change, so going from 200 to 185 moves it by -15.
        if (dragging_) {
            dragMoved_ |= y != lastDragY_;
            moveAll(y - lastDragY_);
        }
        dragging_ = true;
        lastDragY_ = y;
        return true;
    }
    // A press inside the view is taken by the scroll, so with the owner's order of calls a tap
    // reaches the cells by its lift, for which this function answers false if nothing moved.
    if (!dragging_)
        return false;
    dragging_ = false;
    const bool snapped = snapBack();
    const bool moved = dragMoved_;
    dragMoved_ = false;
    return snapped || moved;
}

bool ItemListView::snapBack()
{
    if (!built_ || cells_.empty())
        return false; // no pictures to measure
    Rect2D first, last;
    cells_.front()->getRect(first);
    cells_[std::size_t(lastVisibleIndex_)]->getRect(last);
    // Pulled down too far: with topY_ at 0 and the first cell at 30, the grid moves by -30.
    if (first.y1 > topY_) {
        moveAll(topY_ - first.y1);
        return true;
    }
    if (first.y1 == topY_)
        return false;
    // Pulled up too far: with a view of 300, a row gap of 10 and the last cell ending at 250, 300
    // is above 262, so the grid moves down by 38 and ends at 288. Short content may overshoot
    // topY_ by this, hence the second measurement.
    if (viewHeight_ > last.y2 + rowGap_ + 2) {
        moveAll(viewHeight_ - rowGap_ - 2 - last.y2);
        cells_.front()->getRect(first);
        if (first.y1 > topY_)
            moveAll(topY_ - first.y1); // shorter than the view: back to the top
        return true;
    }
    return false;
}

bool ItemListView::eventTouch(bool pressed, float x, float y)
{
    const Pos2d o = parentOrigin();
    x -= float(o.x);
    y -= float(o.y);
    if (background_) {
        const Rect2D bg = background_->getRect();
        if (!(bg.x1 <= x && x <= bg.x2 && bg.y1 <= y && y <= bg.y2)) {
            // Outside the view: a touch elsewhere still ends a selection (not a mark).
            for (BagImage* c : cells_)
                if (c->selectFrame)
                    c->selectFrame->setVisible(false);
            return false;
        }
    }
    bool took = false;
    for (BagImage* c : cells_) {
        // Read before the cell handles the touch, so that whatever the cell does to its overlay
        // can be undone below.
        const bool marked = markMode && c->overlay && c->overlay->isVisible();
        const bool mine = c->eventTouch(pressed, x, y);
        if (markMode && !mine && c->overlay)
            c->overlay->setVisible(marked); // a touch elsewhere keeps the mark
        took |= mine;
    }
    return took;
}

bool ItemListView::onCellClick(bool pressed, int index)
{
    // An empty cell gives null here, and the callback receives that null as it is. The callbacks
    // run on the lift; the press is merely answered as taken.
    BagItem* item = getItem(index);
    if (!markMode) {
        if (!onSelect)
            return false;
        if (!pressed)
            onSelect(item);
        return true;
    }
    if (!onSelectAt)
        return false;
    if (!pressed)
        onSelectAt(item, index);
    return true;
}

void ItemListView::setSelection(int index, int kind)
{
    BagImage* c = cell(index);
    if (!c)
        return;
    if (c->selectFrame)
        c->selectFrame->setVisible(kind == 1);
    if (c->overlay)
        c->overlay->setVisible(kind == 2);
}

void ItemListView::setMaskEmpty(bool mask)
{
    for (BagImage* c : cells_)
        c->maskWhenEmpty = mask;
}

BagItem* ItemListView::findItemBySlot(int slot)
{
    for (BagImage* c : cells_) {
        BagItem* item = c->getItem();
        // Outside marking mode setItems packs the items from the front, so the first empty cell
        // marks the end of the content.
        if (!item)
            return nullptr;
        if (item->slot == slot)
            return item;
    }
    return nullptr;
}

int ItemListView::indexOf(const BagItem* item)
{
    for (int i = 0; item && i < cellCount(); ++i)
        if (cells_[std::size_t(i)]->getItem() == item)
            return i;
    return -1;
}

BagItem* ItemListView::getItem(int index)
{
    BagImage* c = cell(index);
    return c ? c->getItem() : nullptr;
}

int ItemListView::getItemId(int index)
{
    const BagItem* item = getItem(index);
    return item ? item->itemId : 0;
}

void ItemListView::setItemVisible(int index, bool visible)
{
    if (BagImage* c = cell(index))
        c->setItemVisible(visible);
}

Rect2D ItemListView::getItemScreenRect(int itemId)
{
    const Rect2D bg = background_ ? background_->getRect() : Rect2D{};
    for (BagImage* c : cells_) {
        const BagItem* item = c->getItem();
        if (!item || item->itemId != itemId || !c->baseImage)
            continue;
        const Rect2D in = c->getInnerRect();
        return {in.x1 + bg.x1, in.y1 + bg.y1, in.x2 + bg.x1, in.y2 + bg.y1};
    }
    return {};
}

void ItemListView::release()
{
    if (!built_)
        return;
    built_ = false;
    dragging_ = false;
    dragMoved_ = false;
    offset_ = 0; // the images come back at their resting places
    // The cell images hang under the background, so they go first, while their pointers are still
    // valid.
    for (BagImage* c : cells_)
        c->destroyImages();
    if (background_)
        background_->remove();
    background_ = nullptr;
}

void ItemListView::rebuild()
{
    if (built_)
        return;
    built_ = true;
    createBackground();
    const std::wstring folder = knapsackPictureFolder();
    // Just the missing images are made, from the rectangles the cells still remember; the items
    // themselves were never dropped.
    for (BagImage* c : cells_) {
        if (!c->baseImage)
            c->baseImage = makeCellBackground(c->getOuterRect());
        if (!c->selectFrame)
            c->selectFrame = c->createImage(folder + L"Selkuan.png");
        if (markMode && !c->overlay)
            c->overlay = c->createImage(folder + L"Selkuan2.png");
        const Rect2D in = c->getInnerRect();
        c->setRect({in.x1, in.y1}, {in.x2, in.y2});
    }
}

void ItemListView::removeCells()
{
    // The owner has released their images; the cells themselves are ours to free.
    for (BagImage* c : cells_) {
        c->destroyImages();
        delete c;
    }
    // An empty cells_ is what lets createListView build again.
    cells_.clear();
    filledCount_ = 0;
    lastVisibleIndex_ = 0;
}
