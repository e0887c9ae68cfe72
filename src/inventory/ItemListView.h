// A scrolling grid of item cells in rows of four under one background: the
// crafting list of the inventory screen and the lists and grids of the side
// panels. It fills its cells with copies of item records, lets the player
// drag the grid up and down and snaps it back on release, and turns a tap on
// a cell into onSelect (or onSelectAt in marking mode). Main thread only.
//
// Owners: construct, set markMode, createListView, assign the callback, fill
// with setItems (or clearItems + addItem, then snapBack); on each touch
// eventScroll and, when it answers false, eventTouch; release when the panel
// closes, rebuild and refill when it opens again. Refilling keeps the grid
// where the player dragged it.
#pragma once

#include "engine/gui/Pos2d.h"
#include "engine/gui/Rect2D.h"
#include "inventory/BagImage.h"

#include <functional>
#include <string>
#include <vector>

class I_GUIImage;

class ItemListView {
public:
    ItemListView() = default;
    ~ItemListView();
    ItemListView(const ItemListView&) = delete;
    ItemListView& operator=(const ItemListView&) = delete;

    // Marking mode: a second frame per cell, taps with the index, null items
    // keep their place, every cell background stays shown.
    bool markMode = false;
    std::function<void(BagItem*)> onSelect;
    std::function<void(BagItem*, int)> onSelectAt;

    // Builds the list once; cellCount at least 1. mediaRoot is the UI media
    // folder followed by "phoneUI/".
    void createListView(int parentId, int cellCount, Rect2D viewRect, Pos2d cellSize, Pos2d iconInset,
                        int columnGap, int rowGap, const std::wstring& mediaRoot,
                        std::function<I_GUIImage*(int)> parentFactory);
    // Replaces the content (always true); atLeastFourRows shows four rows even for a short list.
    bool setItems(BagItem** items, int count, bool atLeastFourRows);
    // Appends one item; false for null or a full list.
    bool addItem(BagItem* item);
    void clearItems();
    // Shows the backgrounds of the rows holding the first n cells.
    void showFilledRows(int n);
    // Drags the grid while the finger is down inside the background and snaps
    // it on release; true when the touch was used for that, the lift of a
    // drag that moved the grid included (it is no tap).
    // Touches are in screen pixels, wherever the view's panel lies.
    bool eventScroll(bool pressed, int x, int y);
    // Brings a grid dragged past either end back into the view; true when it moved.
    bool snapBack();
    // Offers a touch inside the view to every cell; true when one took it.
    // Cells scrolled out of sight take nothing.
    bool eventTouch(bool pressed, float x, float y);
    // The index of the cell holding exactly this item record, or -1.
    int indexOf(const BagItem* item);
    // Index -1 does nothing; kind 1 shows the selection frame, 2 the marking frame, others neither.
    void setSelection(int index, int kind);
    void setMaskEmpty(bool mask);
    // The first cell whose item has that slot; the scan stops at the first empty cell.
    BagItem* findItemBySlot(int slot);
    BagItem* getItem(int index);
    int getItemId(int index);
    void setItemVisible(int index, bool visible);
    // The icon rectangle of the first cell holding the item, offset by the
    // background's corner; zeros when no cell holds it.
    Rect2D getItemScreenRect(int itemId);
    // Drops and recreates the images; cells, items and layout stay.
    void release();
    void rebuild();
    // Forgets every cell (an owner building a new grid).
    void removeCells();
    // The background, created when missing; the argument is ignored.
    I_GUIImage* getBackground(int);
    bool onCellClick(bool pressed, int index);

    int cellCount() const { return int(cells_.size()); }
    int filledCount() const { return filledCount_; }
    int lastVisibleIndex() const { return lastVisibleIndex_; }
    int topY() const { return topY_; }
    int scrollOffset() const { return offset_; }
    BagImage* cell(int index) { return index >= 0 && index < cellCount() ? cells_[std::size_t(index)] : nullptr; }

private:
    // Where the parent of the view's background lies on the screen.
    Pos2d parentOrigin() const;
    void createBackground();
    void createCell(const std::wstring& framePath, Rect2D rect, int index);
    I_GUIImage* makeCellBackground(Rect2D rect);
    void moveAll(int dy);

    bool dragging_ = false;
    bool dragMoved_ = false;
    int lastDragY_ = 0;
    int offset_ = 0; // how far the grid is dragged from its resting place
    I_GUIImage* background_ = nullptr;
    int parentId_ = -1;
    std::function<I_GUIImage*(int)> parentFactory_;
    std::vector<BagImage*> cells_;
    int filledCount_ = 0;
    int lastVisibleIndex_ = 0;
    int topY_ = 0;
    int viewHeight_ = 0;
    int rowGap_ = 0;
    Pos2d iconInset_;
    std::wstring mediaRoot_;
    Rect2D viewRect_;
    bool built_ = false;
};
