// The inventory screen's input: the key, mouse and touch receivers, the touch
// routing through side panels, page buttons and the bag grid, and what a tap
// on a bag cell asks of the server (select, swap, merge, split, drop).
#include "inventory/PhoneKnapsack.h"
#include "contracts/I_UI.h"

#include "core/data/ItemInfo.h"
#include "core/EngineBlock.h"
#include "core/data/I_DataCenter.h"
#include "inventory/InventoryWindows.h"
#include "core/plug/Plug.h"
#include "core/util/high_resolution_timer.h"
#include "engine/I_EventReceiver.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "engine/xEvent.h"

#include <irrlicht.h>

namespace {

// A stack holds at most this many items, whatever the tables say.
constexpr int kStack = 99;
// A second tap on the selected cell within this window (ms) splits its stack.
constexpr std::int64_t kDoubleTapMin = 100;
constexpr std::int64_t kDoubleTapMax = 800;

// One for the program: the second tap of a double tap is not the first of the next.
bool g_doubleTap = false;
// From a touch press the receiver saw to the next lift, whatever the finger.
bool g_touchHeld = false;

void show(I_GUIImage* image, bool visible)
{
    if (image)
        image->setVisible(visible);
}

} // namespace

void PhoneKnapsack::RegisterEvent()
{
    PlugContext* ctx = Plug::context();
    EngineBlock* block = ctx ? ctx->engineBlock : nullptr;
    if (!block || !block->eventReceiver)
        return;
    std::weak_ptr<int> alive = life_;
    block->eventReceiver->regKeyEvent(
        [this, alive](const xEvent::xKeyInput& k) { return !alive.expired() && onKey(k); });
    block->eventReceiver->regMouseEvent(
        [this, alive](const xEvent::xMouseInput& m) { return !alive.expired() && onMouse(m); }, 3);
    // Before the UI's panels (3): an open screen takes every touch.
    block->eventReceiver->regTouchEvent(
        [this, alive](const xEvent::xTouchInput& t) { return !alive.expired() && onTouchInput(t); }, 1);
}

bool PhoneKnapsack::onKey(const xEvent::xKeyInput& key)
{
    if (key.Key == irr::KEY_ESCAPE) {
        // On the lift, as the UI's other windows: the press lets the UI see
        // that this Esc is the inventory's.
        if (shown_ && !key.PressedDown)
            closeKnapsack();
    } else if (key.Key == irr::KEY_KEY_E && !key.PressedDown) {
        if (shown_)
            closeKnapsack();
        else if (I_UI* u = ui(); !u || !u->isWindowOpen()) // one window at a time
            openKnapsack();
    }
    return false;
}

bool PhoneKnapsack::onMouse(const xEvent::xMouseInput& mouse)
{
    if (!shown_)
        return false;
    switch (mouse.Event) {
    case irr::EMIE_LMOUSE_PRESSED_DOWN:
        mousePressed_ = true;
        break;
    case irr::EMIE_LMOUSE_LEFT_UP:
        // The window's own mouse reaches the screen as touch 0; this receiver
        // only sees the mouse events the game posts. A release whose press it
        // did not see belongs to a touch the screen has already had.
        if (mousePressed_) {
            mousePressed_ = false;
            dispatchTouch(false, float(mouse.X), float(mouse.Y));
        }
        break;
    case irr::EMIE_MOUSE_MOVED:
        if (!mousePressed_)
            break;
        if (craftingPage_ && pageVisible(CraftingPage))
            craftingPage_->eventDrag(float(mouse.X), float(mouse.Y));
        if (equipmentPage_ && pageVisible(EquipmentPage))
            equipmentPage_->eventDrag(float(mouse.X), float(mouse.Y));
        for (KnapsackPage* p : sidePanels_)
            if (p->isOpen())
                p->eventDrag(float(mouse.X), float(mouse.Y));
        break;
    default:
        break;
    }
    return true;
}

bool PhoneKnapsack::onTouchInput(const xEvent::xTouchInput& t)
{
    if (!shown_)
        return false;
    const float x = float(t.X), y = float(t.Y);
    switch (t.Event) {
    case xEvent::TOUCH_PRESSED_DOWN:
        g_touchHeld = true;
        dispatchTouch(true, x, y);
        return true;
    case xEvent::TOUCH_LEFT_UP:
        g_touchHeld = false;
        dispatchTouch(false, x, y);
        return true;
    case xEvent::TOUCH_MOVED:
        return g_touchHeld ? dispatchTouch(true, x, y) : true;
    default:
        return true;
    }
}

void PhoneKnapsack::hideFrames(int cell)
{
    if (BagImage* c = bagCell(cell)) {
        show(c->selectFrame, false);
        show(c->overlay, false);
    }
}

void PhoneKnapsack::clearSelection()
{
    hideFrames(selectedCell_);
    selectedCell_ = -1;
    singleUnit_ = false;
}

bool PhoneKnapsack::dispatchTouch(bool pressed, float x, float y)
{
    if (!shown_)
        return false;
    for (KnapsackPage* p : sidePanels_)
        if (p->isOpen() && p->eventTouch(pressed, x, y))
            return true;

    retiredButtons_.clear();
    bool button = false;
    for (std::size_t i = 0; i < buttons_.size(); ++i) // the close button empties the list
        button |= buttons_[i]->eventTouch(pressed, x, y);
    if (button) {
        clearSelection();
        return true;
    }

    if (pageVisible(BagPage)) {
        bool took = false;
        for (auto& cell : cells_)
            took |= cell->eventTouch(pressed, x, y);
        if (singleUnit_ && selectedCell_ >= 0)
            show(cells_[std::size_t(selectedCell_)]->overlay, true);
        if (pressed || took || selectedCell_ < 0)
            return true;
        // A selected item released outside every cell: inside the grid's box
        // (10 pixels round the cells) ends the selection, beyond it drops the item.
        const Rect2D first = cells_.front()->baseImage ? cells_.front()->baseImage->getRect() : Rect2D{};
        const Rect2D last = cells_.back()->baseImage ? cells_.back()->baseImage->getRect() : Rect2D{};
        const Rect2D frame = bagRect_;
        const float px = x - float(frame.x1), py = y - float(frame.y1);
        if (px >= float(first.x1 - 10) && px <= float(last.x2 + 10) && py >= float(first.y1 - 10) &&
            py <= float(last.y2 + 10))
            clearSelection();
        else
            dropSelected();
        return true;
    }
    if (pageVisible(CraftingPage)) {
        if (craftingPage_)
            craftingPage_->eventTouch(pressed, x, y);
    } else if (pageVisible(EquipmentPage)) {
        if (equipmentPage_)
            equipmentPage_->eventTouch(pressed, x, y);
    }
    return true;
}

void PhoneKnapsack::dropSelected()
{
    const BagItem* item = getBagItem(selectedSlot_);
    if (!item) {
        clearSelection();
        return;
    }
    if (singleUnit_) {
        // The server wants container id 1 on a loose drop from the bag.
        ItemPos from = bagPos(selectedSlot_);
        from.containerId = 1;
        const bool more = item->count > 1;
        moveItemLoose(from, groundPos(), 1);
        if (!more)
            clearSelection();
    } else {
        moveItemStack(bagPos(selectedSlot_), groundPos());
        clearSelection();
    }
}

void PhoneKnapsack::showItemInfo(const BagImage& cell)
{
    if (!infoText_)
        return;
    std::wstring text;
    if (const BagItem* item = const_cast<BagImage&>(cell).getItem())
        text = itemtext::infoLine(item->itemId, item->name);
    infoText_->setText(text.c_str());
    const int w = infoText_->getTextWidth(), h = infoText_->getTextHeight();
    const int bagW = getLayoutValue(L"BagWidth"), bagH = getLayoutValue(L"BagHeight");
    const int lift = int(5.0f * layout().scaleY);
    const int x1 = (bagW - w) / 2, y1 = 2 * (bagH - h) / 3 + lift;
    infoText_->setRect({x1, y1, x1 + w, bagH});
    infoText_->setVisible(true);
}

void PhoneKnapsack::onBagCellClick(sPostEvent& e)
{
    if (e.pressed || e.index < 0 || e.index >= CellCount)
        return;
    BagImage& tapped = *cells_[std::size_t(e.index)];
    const int s = slotOfCell(e.index);
    showItemInfo(tapped);

    const std::int64_t now = util::steadyMillis();
    const std::int64_t since = now - lastTapMs_;
    if (e.index == selectedCell_ && !g_doubleTap && since >= kDoubleTapMin && since <= kDoubleTapMax &&
        tapped.selectFrame && tapped.selectFrame->isVisible()) {
        singleUnit_ = true;
        g_doubleTap = true;
        show(tapped.selectFrame, false);
        show(tapped.overlay, true);
        return;
    }
    lastTapMs_ = now;
    g_doubleTap = false;

    const BagItem* there = tapped.getItem();
    if (e.index == selectedCell_ || (!there && selectedCell_ < 0)) {
        clearSelection();
        hideFrames(e.index);
        return;
    }
    if (selectedCell_ < 0) {
        selectedCell_ = e.index;
        selectedSlot_ = s;
        return;
    }
    BagImage& selected = *cells_[std::size_t(selectedCell_)];
    const int t = selectedSlot_;
    const BagItem* picked = selected.getItem();

    if (there) {
        if (!picked) {
            clearSelection(); // the picked cell emptied meanwhile
        } else if (picked->itemId == there->itemId) {
            const int a = picked->count, b = there->count;
            if (!there->stackable) {
                moveItemStack(bagPos(t), bagPos(s)); // the server swaps the two
                clearSelection();
            } else if (!singleUnit_) {
                moveItemLoose(bagPos(t), bagPos(s), a + b < kStack + 1 ? a : kStack - b);
                clearSelection();
            } else if (b >= kStack) {
                clearSelection();
            } else {
                moveItemLoose(bagPos(t), bagPos(s), 1);
                if (a <= 1)
                    clearSelection();
            }
        } else {
            if (!singleUnit_)
                moveItemStack(bagPos(t), bagPos(s));
            clearSelection();
        }
        show(tapped.selectFrame, false);
        return;
    }

    if (singleUnit_ && !picked) {
        clearSelection();
        return;
    }
    showShortcutSlot(selectedCell_);
    const BagItem* item = getBagItem(t);
    if (!item) {
        clearSelection();
        return;
    }
    if (singleUnit_) {
        const bool last = item->count <= 1;
        moveItemLoose(bagPos(t), bagPos(s), 1);
        if (last)
            clearSelection();
    } else {
        moveItemStack(bagPos(t), bagPos(s));
        clearSelection();
    }
    show(tapped.selectFrame, false);
    if (!singleUnit_)
        show(tapped.overlay, false);
}
