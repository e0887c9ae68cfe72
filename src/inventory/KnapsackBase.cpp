/*
 * Builds and runs the item window that the bag, the cooking pot, the furnace and the chest share.
 * The slot number decides where an item lives: below kFirstOwnSlot in the shared bagItems,
 * otherwise in the panel's own_ map. open() builds the pictures and cells; onMouse moves the held
 * icon and passes the event to the cells, whose callbacks move items between slot and hand and let
 * the matcher recompute the result. close() drops the held item and tears the window down. Items
 * are plain pointers with one owner at a time, so moves copy the item and delete the old one.
 */
#include "inventory/KnapsackBase.h"

#include "base/ItemIds.h"
#include "base/Platform.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "contracts/I_Knapsack.h"
#include "contracts/I_UI.h"
#include "core/lang/I_MultiLanguage.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "inventory/BagImage.h"
#include "inventory/BagItem.h"
#include "inventory/DesktopShared.h"
#include "inventory/InventoryWindows.h"

#include <algorithm>
#include <cmath>

using inventory::bagItems;
using inventory::makeImage;
using inventory::makeText;

namespace {

// The event kind that clickSlot takes as a right-button release; it is compared with the kind
// onMouse stored last.
constexpr int kRightUp = 4;
constexpr int kIcon = 44;

I_UI* ui() { return Plug::find(svc::UI); }

void screenSize(int& w, int& h)
{
    w = 1280;
    h = 720;
    if (I_gEngine* e = Plug::find(svc::gEngine))
        e->getScreenSize(w, h);
}

// All four edges count as inside.
bool inRect(const Rect2D& r, float x, float y) { return x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2; }

} // namespace

KnapsackBase::KnapsackBase() = default;

KnapsackBase::~KnapsackBase()
{
    // The window goes with its pictures; nothing falls into the world any more.
    inventory::releaseItemImages(held_);
    delete held_;
    held_ = nullptr;
    // Does nothing for a closed panel. Pots, furnaces and chests keep their items while closed, so
    // the loop below has to delete them separately.
    teardown(false);
    for (auto& [slot, item] : own_)
        delete item;
    own_.clear();
}

std::wstring KnapsackBase::path(const std::wstring& relative) const
{
    return utf8ToWide(platform::resourceRoot()) + relative;
}

// The returned pointer is borrowed and becomes invalid as soon as the slot is removed or replaced.
BagItem* KnapsackBase::itemIn(int slot) const
{
    const auto& table = slot < kFirstOwnSlot ? bagItems : own_;
    auto it = table.find(slot);
    return it == table.end() ? nullptr : it->second;
}

// Null while the window is closed, since the cells exist only between open and close. Item changes
// go through here, so they also work without a window.
BagImageBase* KnapsackBase::cellOf(int slot) const
{
    if (slot >= 0 && slot < kBagSlots)
        return slot < int(bagCells_.size()) ? bagCells_[slot] : nullptr;
    auto it = ownCells_.find(slot);
    return it == ownCells_.end() ? nullptr : it->second;
}

Rect2D KnapsackBase::windowRect() const { return window_ ? window_->getRect() : Rect2D{}; }

bool KnapsackBase::insideWindow(float x, float y) const { return window_ && inRect(window_->getRect(), x, y); }

bool KnapsackBase::infoShown() const { return infoBox_ && infoBox_->isVisible(); }

// Returns a new item without pictures, which the caller owns, or null when the id has no
// definition.
BagItem* KnapsackBase::makeItem(int itemId, int count)
{
    SItem* def = inventory::desktopItemDef(itemId);
    if (!def)
        return nullptr;
    auto* item = new BagItem();
    item->itemId = itemId;
    item->kind = def->type;
    item->count = count;
    item->maxStack = BagItem::MaxStack;
    item->stackable = BagItem::wearsOut(def->type) ? 0 : 1;
    item->name = def->name;
    item->iconPath = def->iconPath;
    item->iconPath2 = def->iconPath2;
    return item;
}

// ---- building and tearing down

BagImageWin32* KnapsackBase::CreateBagButton(const std::wstring& picture, Rect2D rect, I_GUIImage* parent, int slot,
                                             std::function<void(sPostEvent&)> onClick)
{
    auto* cell = new BagImageWin32();
    cell->parent = parent;
    cell->index = slot;
    cell->baseImage = makeImage(path(L"media/icon/bags/BagItemBG.png"), parent, rect, true);
    // The icon area is inset by 6 on each side: a cell 56 wide leaves 44, the size of the held
    // icon.
    const Rect2D inner{rect.x1 + 6, rect.y1 + 6, rect.x2 - 6, rect.y2 - 6};
    cell->selectFrame = makeImage(path(picture), parent, inner, false);
    cell->setOuterRect(rect);
    cell->setInnerRect(inner);
    cell->onClick = std::move(onClick);
    // A touch in the cell calls moveHeldItem with an event that can carry the cell's index, which
    // is what brings up the tooltip.
    cell->onTouchInside = [this](sPostEvent& ev) { moveHeldItem(ev); };
    return cell;
}

// Crafting cells go through onItemClick, which guards the result slot and runs the matcher after
// the click.
void KnapsackBase::addCraftCell(int slot, Rect2D rect)
{
    ownCells_[slot] = CreateBagButton(cellPicture_, rect, window_, slot, [this, slot](sPostEvent&) {
        onItemClick(slot);
    });
}

// Storage cells follow the plain click rules; a chest has nothing to match.
void KnapsackBase::addStoreCell(int slot, Rect2D rect)
{
    ownCells_[slot] =
        CreateBagButton(cellPicture_, rect, window_, slot, [this, slot](sPostEvent&) { clickSlot(slot); });
}

void KnapsackBase::BagInitialize()
{
    // Made at the first opening and kept when the window closes, so fuel and crafting state
    // outlast the window. Its hooks capture this panel, which owns it.
    if (!matcher_) {
        matcher_ = std::make_unique<KnapsackGenerate>(layout_.get());
        // The matcher changes slots through these hooks alone, so counts, cells and the result
        // rule stay in one place.
        matcher_->setSlot = [this](int slot, int itemId, int delta) { addToSlot(slot, itemId, delta); };
        matcher_->itemAt = [this](int slot) -> BagItem* {
            auto it = own_.find(slot);
            return it == own_.end() ? nullptr : it->second;
        };
        matcher_->clearSlot = [this](int slot) { return removeOwnItem(slot); };
        matcher_->onCraftProgress = [this](int step) { showFireFrame(1, step); };
        matcher_->onFuelProgress = [this](int step) { showFireFrame(0, step); };
        matcher_->consumeMaterials = [this](int skip) { consumeInputs(skip); };
        matcher_->init();
    }
    int w, h;
    screenSize(w, h);
    const int x = (w - kWidth) / 2, y = (h - kHeight) / 2;
    window_ = makeImage(path(background_), nullptr, {x, y, x + kWidth, y + kHeight}, false);

    closeButton_ = new ButtonImageWin32();
    closeButton_->parent = window_;
    closeButton_->index = -1;
    closeButton_->baseImage = makeImage(path(closeFrame_), window_, {548, 23, 594, 69}, true);
    closeButton_->selectFrame = makeImage(path(closePicture_), window_, {548, 23, 594, 69}, false);
    // The module's close tears the button down: it runs once the button's
    // touch test has returned (onMouse).
    closeButton_->onClick = [this](sPostEvent&) { closeRequested_ = true; };

    selection_ = makeImage(path(cellPicture_), window_, {0, 0, kIcon, kIcon}, false);
    infoBox_ = makeImage(path(infoPicture_), nullptr, {0, 0, 150, 44}, false);
    infoText_ = makeText(L"", infoBox_, {10, 10, 140, 88});
    if (infoText_) {
        infoText_->setWordWrap(true);
        infoText_->setTextRestrainedInside(false);
    }
    std::wstring title = title_;
    // The built-in title doubles as the key for the translation; a missing or empty translation
    // keeps it.
    if (I_MultiLanguage* lang = Plug::find(svc::MultiLanguage))
        if (const wchar_t* t = lang->getText((L"set." + title_).c_str()); t && *t)
            title = t;
    titleText_ = makeText(title, window_, {0, 0, kWidth, 40});
    if (titleText_) {
        // The font size has to be set before measuring, because the width and height read next
        // place the title in the middle.
        titleText_->setFontSize(28);
        const int tw = titleText_->getTextWidth(), th = titleText_->getTextHeight();
        const int tx = (kWidth - tw) / 2, ty = th / 2 - 5;
        titleText_->setRect({tx, ty, tx + tw, ty + th});
    }
}

void KnapsackBase::BagItemGeneral()
{
    // The vector is filled with nulls first, so that cellOf can index it by slot number.
    bagCells_.assign(kBagSlots, nullptr);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 9; ++c) {
            const int slot = 9 * r + c;
            // The first three rows stand at 90, 152 and 214. The fourth, slots 27 to 35, is at 296
            // instead of 276, which leaves a wider gap above it.
            const int y = r == 3 ? 296 : 90 + 62 * r;
            bagCells_[slot] = CreateBagButton(cellPicture_, {36 + 58 * c, y, 92 + 58 * c, y + 56}, window_, slot,
                                              [this, slot](sPostEvent&) { clickSlot(slot); });
        }
    for (auto& [slot, item] : bagItems) {
        refreshCell(slot);
        mirror(slot);
    }
}

// The pot, furnace and chest create their cells first and then call this. Items kept from an
// earlier opening would not appear otherwise, as refreshCell skips a slot without a cell.
void KnapsackBase::BagItemSynthesis()
{
    if (kind_ != 2)
        showOwnItems();
}

void KnapsackBase::showOwnItems()
{
    for (auto& [slot, item] : own_)
        refreshCell(slot);
}

void KnapsackBase::makeFireRows(Rect2D first, Rect2D second)
{
    // File names count from 1, while the vectors count from 0: step 0 shows picture 1.
    for (int i = 1; i <= kFireFrames; ++i) {
        fire_[0].push_back(
            makeImage(path(L"media/icon/bags/火花" + std::to_wstring(i) + L".png"), window_, first, false));
        fire_[1].push_back(
            makeImage(path(L"media/icon/bags/" + std::to_wstring(i) + L".png"), window_, second, false));
    }
}

void KnapsackBase::createFireImages()
{
    if (kind_ == 0 || kind_ == 2)
        return;
    makeFireRows({255, 373, 313, 439}, {343, 420, 423, 478});
}

// Row 0 shows the fuel and row 1 the crafting progress. A step outside the frames hides the whole
// row. While the window is closed the step is only recorded, as there are no pictures to switch.
void KnapsackBase::showFireFrame(int row, int n)
{
    fireShown_[row] = n >= 0 && n < kFireFrames ? n : -1;
    if (!open_)
        return;
    for (I_GUIImage* f : fire_[row])
        if (f)
            f->setVisible(false);
    if (n >= 0 && n < int(fire_[row].size()) && fire_[row][n])
        fire_[row][n]->setVisible(true);
}

void KnapsackBase::open()
{
    if (open_)
        return;
    // The window comes first, because the cells and fire pictures are its children; the cells must
    // exist before items can be drawn in them.
    BagInitialize();
    BagItemGeneral();
    BagItemSynthesis();
    createFireImages();
    if (window_)
        window_->setVisible(true);
    // Set before the fire frames, since showFireFrame returns early on a closed panel. The steps
    // come from the matcher, which may have been kept from an earlier opening.
    open_ = true;
    if (matcher_) {
        showFireFrame(0, matcher_->fuelStep());
        showFireFrame(1, matcher_->craftStep());
    }
}

void KnapsackBase::destroyOwnCells(bool deleteItems)
{
    for (auto& [slot, cell] : ownCells_) {
        cell->destroyImages();
        delete cell;
    }
    ownCells_.clear();
    if (deleteItems) {
        for (auto& [slot, item] : own_)
            delete item;
        own_.clear();
    }
}

void KnapsackBase::close()
{
    if (!open_)
        return;
    // Must come before the teardown, which does not touch the hand; the item would otherwise
    // remain held with its icon on screen.
    dropHeld();
    // Only the bag deletes its own items here. Its inputs have been dropped by Bag::close, so what
    // remains is the result preview. The other kinds keep theirs for the next opening.
    teardown(kind_ == 2);
}

void KnapsackBase::teardown(bool deleteOwnItems)
{
    if (!open_)
        return;
    // Cleared first, because the loops in onMouse test it before they touch the next cell.
    open_ = false;
    destroyOwnCells(deleteOwnItems);
    for (BagImageWin32* c : bagCells_) {
        c->destroyImages();
        delete c;
    }
    bagCells_.clear();
    for (auto& row : fire_) {
        for (I_GUIImage* f : row)
            if (f)
                f->remove();
        row.clear();
    }
    if (closeButton_)
        closeButton_->destroyImages();
    delete closeButton_;
    closeButton_ = nullptr;
    // Texts go before the pictures they hang on, and window_ goes last in the following loop as
    // the parent of the selection frame.
    for (I_Text** t : {&infoText_, &titleText_})
        if (*t) {
            (*t)->remove();
            *t = nullptr;
        }
    for (I_GUIImage** i : {&selection_, &infoBox_, &window_})
        if (*i) {
            (*i)->remove();
            *i = nullptr;
        }
}

// Has no effect while closed. Cell rectangles are relative to the window and are not changed here.
// A new opening centres the window again.
void KnapsackBase::setPosition(int x, int y)
{
    if (window_)
        window_->setRect({x, y, x + kWidth, y + kHeight});
}

// Puts the items in the input, result and fuel slots into the world. Each is handed over before
// removeOwnItem deletes it. The input range excludes its end, and a slot number of -1 means that
// the window has no such slot.
void KnapsackBase::dropContents()
{
    if (own_.empty() || !layout_)
        return;
    for (int s = layout_->inputFirst; s < layout_->inputEnd; ++s)
        if (BagItem* item = itemIn(s)) {
            inventory::dropItemToWorld(item);
            removeOwnItem(s);
        }
    // A product the pot or furnace made is the player's too; the bag's
    // result is only the preview of its grid.
    if (kind_ != 2 && layout_->resultSlot >= 0)
        if (BagItem* item = itemIn(layout_->resultSlot)) {
            inventory::dropItemToWorld(item);
            removeOwnItem(layout_->resultSlot);
        }
    if (layout_->fuelSlot >= 0)
        if (BagItem* fuel = itemIn(layout_->fuelSlot)) {
            inventory::dropItemToWorld(fuel);
            removeOwnItem(layout_->fuelSlot);
            // Without its fuel the continuous run must stop. The matcher is null if the panel was
            // never opened.
            if (matcher_)
                matcher_->endContinuous();
        }
}

// ---- cells and counts

void KnapsackBase::refreshCell(int slot)
{
    BagImageBase* cell = cellOf(slot);
    if (!cell)
        return;
    // Clears the cell first, so an empty slot ends up blank and a changed item is drawn afresh.
    cell->clearItem();
    if (BagItem* item = itemIn(slot))
        cell->setItem(*item);
}

void KnapsackBase::mirror(int slot)
{
    // One mapping for the whole module: hotbar cell = bag slot, 0-8.
    if (slot < 0 || slot > 8)
        return;
    BagItem* item = itemIn(slot);
    I_UI* u = ui();
    // When the selected hotbar slot holds an item without a definition, the item in hand is reset.
    if (item && !inventory::desktopItemDef(item->itemId) && u && u->getShortcutIndex() == slot &&
        inventory::desktopSetHeldItem)
        inventory::desktopSetHeldItem(-1);
    if (u)
        u->setShortcutCount(slot, item ? item->count : 0);
}

void KnapsackBase::putItem(int slot, const BagItem& from)
{
    auto& table = slot < kFirstOwnSlot ? bagItems : own_;
    auto* item = new BagItem(from);
    // The copy must not share the source's pictures, or both items would release the same ones.
    item->images = BagItemImages{};
    item->slot = slot;
    auto it = table.find(slot);
    // The old occupant is deleted only after the copy is made, so the source may be the very item
    // in this slot.
    if (it != table.end())
        delete it->second;
    table[slot] = item;
    refreshCell(slot);
    mirror(slot);
}

void KnapsackBase::removeSlotItem(int slot)
{
    auto& table = slot < kFirstOwnSlot ? bagItems : own_;
    auto it = table.find(slot);
    if (it == table.end())
        return;
    // The pictures are released while the item still exists, as the item holds the pointers to
    // them.
    inventory::releaseItemImages(it->second);
    delete it->second;
    table.erase(it);
    if (BagImageBase* cell = cellOf(slot))
        cell->clearItem();
    if (slot >= 0 && slot <= 8) {
        I_UI* u = ui();
        if (u)
            u->setShortcutCount(slot, 0);
        // An emptied slot that is the selected one must not leave its item in the player's hand.
        if (u && u->getShortcutIndex() == slot && inventory::desktopSetHeldItem)
            inventory::desktopSetHeldItem(-1);
    }
}

void KnapsackBase::changeCount(int slot, int delta)
{
    BagItem* item = itemIn(slot);
    if (!item)
        return;
    item->count += delta;
    // At zero or below the item is deleted, so a pointer to it that a caller got earlier is dead
    // after this call.
    if (item->count <= 0) {
        removeSlotItem(slot);
        return;
    }
    refreshCell(slot);
    mirror(slot);
}

// For own items only, without any hotbar update. The return value tells whether a cell was
// cleared: with the window closed it is false even though the item was removed.
bool KnapsackBase::removeOwnItem(int slot)
{
    auto it = own_.find(slot);
    if (it == own_.end())
        return false;
    delete it->second;
    own_.erase(it);
    BagImageBase* cell = cellOf(slot);
    if (cell)
        cell->clearItem();
    return cell != nullptr;
}

void KnapsackBase::addToSlot(int slot, int itemId, int count)
{
    if (!layout_)
        return;
    // Every reduction, and any change outside the result slot, is a plain count change, which does
    // nothing on an empty slot.
    if (count <= 0 || slot != layout_->resultSlot) {
        changeCount(slot, count);
        return;
    }
    std::unique_ptr<BagItem> made(makeItem(itemId, count));
    if (!made)
        return;
    BagItem* result = itemIn(slot);
    // In continuous mode equal products pile up: 3 in the slot and 2 more made give 5. Otherwise
    // the new result replaces the old one, so repeated matching of the same grid does not add up.
    if (matcher_ && matcher_->continuous() && result && result->itemId == itemId) {
        changeCount(slot, count);
        return;
    }
    putItem(slot, *made);
}

// Takes one unit from each filled input slot except skip. Inputs start at 40 in all four windows,
// so a skip of 0 leaves none out. The loop goes by slot number because a slot may vanish when its
// last unit is taken.
void KnapsackBase::consumeInputs(int skip)
{
    if (!layout_)
        return;
    for (int s = layout_->inputFirst; s < layout_->inputEnd; ++s)
        if (s != skip && s != layout_->resultSlot)
            if (BagItem* item = itemIn(s))
                addToSlot(s, item->itemId, -1);
}

// Changes a bag slot and returns false if it is empty or belongs to the panel's own range. A count
// that falls to zero or below removes the item.
bool KnapsackBase::addToBagSlot(int slot, int delta, bool clearHeld)
{
    BagItem* item = itemIn(slot);
    if (!item || slot >= kFirstOwnSlot)
        return false;
    item->count += delta;
    if (item->count > 0) {
        refreshCell(slot);
        mirror(slot);
        return true;
    }
    const bool hotbar = slot >= 0 && slot <= 8;
    removeSlotItem(slot);
    // Runs after removeSlotItem, which may already have reset the hand to -1; the bare hand is
    // meant to be the final state.
    if (hotbar && clearHeld && inventory::desktopSetHeldItem)
        inventory::desktopSetHeldItem(itemid::BareHand);
    return true;
}

// ---- the hand

BagItem* KnapsackBase::makeHeldItem(const BagItem& from, int count)
{
    // The held item is a separate object with slot -1 and its own pictures. The icon has no parent
    // window, so it can follow the pointer outside the panel. The caller must still reduce or
    // remove the source.
    auto* item = new BagItem(from);
    item->images = BagItemImages{};
    item->count = count;
    item->slot = -1;
    const int x = int(cursorX_), y = int(cursorY_);
    const std::wstring& icon = item->iconPath2.empty() ? item->iconPath : item->iconPath2;
    item->images.icon = makeImage(icon, nullptr, {x, y, x + kIcon, y + kIcon}, true);
    item->images.count = makeText(item->stackable ? std::to_wstring(count) : L"", item->images.icon,
                                  {29, 29, kIcon, kIcon});
    return item;
}

// Updates number and text only. A count of zero leaves the item in place, and clickSlot clears the
// hand afterwards.
void KnapsackBase::setHeldCount(int count)
{
    if (!held_)
        return;
    held_->count = count;
    if (held_->images.count)
        held_->images.count->setText(held_->stackable ? std::to_wstring(count).c_str() : L"");
}

// The world gets the item first; then its pictures and the object itself are freed.
void KnapsackBase::dropHeld()
{
    if (!held_)
        return;
    inventory::dropItemToWorld(held_);
    inventory::releaseItemImages(held_);
    delete held_;
    held_ = nullptr;
}

void KnapsackBase::moveHeldItem(const sPostEvent& ev)
{
    cursorX_ = ev.x - 10;
    cursorY_ = ev.y - 10;
    if (held_ && held_->images.icon) {
        const int x = int(cursorX_), y = int(cursorY_);
        held_->images.icon->setRect({x, y, x + kIcon, y + kIcon});
    }
    // The tooltip is hidden on each mouse event. onMouse calls this with index -1; a cell under
    // the pointer then calls it again with its own index and shows the tooltip, provided the hand
    // is empty.
    if (infoBox_)
        infoBox_->setVisible(false);
    if (!held_ && ev.index >= 0)
        showItemInfo(ev.index, ev.x, ev.y);
}

void KnapsackBase::offerHeldItem(bool down, float x, float y)
{
    if (down || !held_)
        return;
    // A release over the window keeps the item in hand; only then is the
    // equipment window asked, so it never takes an item the hand keeps.
    if (insideWindow(x, y))
        return;
    if (!inventory::equipDropTarget)
        return;
    // The answer decides what becomes of the item: 2 drops it into the world, 1 means the
    // equipment window took it, so the hand is emptied, and any other value leaves it in hand.
    const int r = inventory::equipDropTarget(false, held_->itemId, x, y);
    if (r == 2) {
        dropHeld();
        return;
    }
    if (r == 1) {
        inventory::releaseItemImages(held_);
        delete held_;
        held_ = nullptr;
    }
}

int KnapsackBase::receiveItem(bool, int itemId, float x, float y)
{
    // Answers that would make the equipment window let go of an item nobody
    // took are 2 (closed or outside) and 0 (hand full): it keeps the item.
    if (!open_ || !insideWindow(x, y))
        return 2;
    if (held_)
        return 0;
    std::unique_ptr<BagItem> item(makeItem(itemId, 1));
    if (!item)
        return 0;
    // Set before makeHeldItem, which places the new icon at the stored cursor position.
    cursorX_ = x - 10;
    cursorY_ = y - 10;
    held_ = makeHeldItem(*item, 1);
    return 1;
}

int KnapsackBase::onMouse(bool down, int kind, float x, float y)
{
    if (!open_)
        return 1;
    // Stored before the cells are asked, because their click callbacks carry no button and
    // clickSlot reads it from here.
    lastKind_ = kind;
    moveHeldItem(sPostEvent{std::uint8_t(down ? 1 : 0), -1, x, y, -1});
    offerHeldItem(down, x, y);
    if (closeButton_)
        closeButton_->eventTouch(down, x, y);
    // The request was set by the button's callback. desktopClosePanel may destroy the button and
    // the cells, so this event ends here.
    if (closeRequested_) {
        closeRequested_ = false;
        if (inventory::desktopClosePanel)
            inventory::desktopClosePanel();
        return 1;
    }
    // A click callback can close the panel and delete the cells, so open_ is tested again before
    // each cell.
    for (std::size_t i = 0; i < bagCells_.size() && open_; ++i)
        if (bagCells_[i])
            bagCells_[i]->eventTouch(down, x, y);
    // The loop runs over a copy of the pointers, so that a callback which empties ownCells_ does
    // not invalidate the iteration.
    std::vector<BagImageBase*> own;
    for (auto& [slot, cell] : ownCells_)
        own.push_back(cell);
    for (BagImageBase* cell : own)
        if (open_)
            cell->eventTouch(down, x, y);
    return 1;
}

// ---- the click rules

void KnapsackBase::clickSlot(int slot)
{
    const bool right = lastKind_ == kRightUp;
    BagItem* clicked = itemIn(slot);
    clicked_ = clicked;
    clickedSlot_ = slot;
    if (!clicked && !held_)
        return;
    if (!held_) {
        // A right click on a stack takes half, rounded down: of 5, the hand gets 2 and 3 stay. A
        // single item falls to the other branch and is taken whole.
        if (right && clicked->count > 1) {
            const int take = clicked->count / 2;
            // The hand copies the item before the slot is changed, since the change may delete the
            // original.
            held_ = makeHeldItem(*clicked, take);
            changeCount(slot, -take);
        } else {
            held_ = makeHeldItem(*clicked, clicked->count);
            removeSlotItem(slot);
        }
    } else if (!clicked) {
        // On an empty slot a right click lays down one unit and a left click the whole stack.
        const int n = right ? 1 : held_->count;
        BagItem placed(*held_);
        placed.count = n;
        putItem(slot, placed);
        setHeldCount(held_->count - n);
    } else {
        const bool same = clicked->itemId == held_->itemId;
        const bool room = same && clicked->count < clicked->maxStack;
        if (same && room && clicked->stackable) {
            // A left click fills the stack as far as it goes: 30 in hand on 80 of 99 moves 19 and
            // keeps 11. A right click adds one.
            const int n = right ? 1 : std::min(held_->count, clicked->maxStack - clicked->count);
            changeCount(slot, n);
            setHeldCount(held_->count - n);
        } else if (same && !room && !right) {
            // a full stack of the same item: nothing moves
        } else {
            // swap: the clicked stack comes into the hand where the held icon was
            BagItem taken(*clicked);
            // Both stacks are copied before the slot is emptied, because removal deletes the
            // object that clicked points to. Different items come here, as do equal ones that do
            // not stack but have room, and a right click on a full equal stack.
            BagItem placed(*held_);
            removeSlotItem(slot);
            putItem(slot, placed);
            inventory::releaseItemImages(held_);
            delete held_;
            held_ = makeHeldItem(taken, taken.count);
        }
    }
    // The branches above may have used up the hand, and a held item with no units must not stay on
    // the pointer.
    if (held_ && held_->count <= 0) {
        inventory::releaseItemImages(held_);
        delete held_;
        held_ = nullptr;
    }
    if (layout_ && slot == layout_->resultSlot && matcher_)
        matcher_->update();
}

void KnapsackBase::onItemClick(int slot)
{
    // The result slot only gives: nothing can be laid into it, whatever the hand holds.
    if (layout_ && slot == layout_->resultSlot) {
        BagItem* result = itemIn(slot);
        if (result) {
            bool took = false;
            if (held_) {
                // The result is taken whole or not at all. With 98 in hand, a maximum of 99 and a
                // result of 4, nothing happens.
                if (held_->itemId == result->itemId && held_->stackable &&
                    held_->count + result->count <= held_->maxStack) {
                    setHeldCount(held_->count + result->count);
                    took = true;
                }
            } else {
                held_ = makeHeldItem(*result, result->count);
                took = true;
            }
            if (took) {
                // Outside continuous mode the result is a preview, and the materials are paid for
                // when it is taken. In continuous mode taking it costs no further materials.
                if (!matcher_ || !matcher_->continuous())
                    consumeInputs(0);
                if (matcher_)
                    matcher_->resetOutput();
                removeOwnItem(slot); // taken: the next match fills the slot anew
            }
        }
    } else {
        clickSlot(slot);
    }
    // The click may have changed the inputs or the fuel, so the match is computed again.
    if (matcher_)
        matcher_->update();
}

// ---- tooltip

std::wstring KnapsackBase::breakDescription(const std::wstring& text, int f)
{
    if (f <= 0 || text.empty())
        return text;
    std::wstring out = text;
    const int length = int(text.size());
    // Estimates the lines at 130 units of width with f units per character, and rounds up only
    // when the remainder exceeds 0.2. With f 13, 25 characters give 2.5, hence 3 lines of 10.
    const double exact = double(length) * f / 130.0;
    int lines = int(exact);
    if (exact - lines > 0.2)
        ++lines;
    const int per = 130 / f;
    const std::size_t comma = text.find(L',');
    for (int i = 0; i < lines; ++i) {
        int p = per * (i + 1);
        if (comma != std::wstring::npos && int(comma) < p)
            ++p;
        // Puts a space where a line should end, so that word wrap can break text without spaces.
        // The i added makes up for the spaces already inserted: 25 characters at f 13 get them at
        // 10 and 21, and the third position, 30, is past the end.
        if (p < length)
            out.insert(std::size_t(p) + std::size_t(i), 1, L' ');
    }
    return out;
}

void KnapsackBase::showItemInfo(int slot, float x, float y)
{
    if (!infoBox_ || !infoText_)
        return;
    BagItem* item = itemIn(slot);
    // An empty slot or an item without a definition hides the box.
    SItem* def = item ? inventory::desktopItemDef(item->itemId) : nullptr;
    if (!def) {
        infoBox_->setVisible(false);
        return;
    }
    // At least 1, because breakDescription returns its text unbroken for a size of zero or less.
    const int f = std::max(1, infoText_->getFontSize());
    auto d = inventory::itemDescriptions.find(item->itemId);
    const std::wstring shown =
        L"\n" + breakDescription(d == inventory::itemDescriptions.end() ? std::wstring() : d->second, f);
    infoText_->setText((std::wstring(def->name) + shown).c_str());
    // The height grows with the estimated lines. With f 13 and 30 characters, b is 3 and the box
    // is 17 * 3 + 44 = 95 high; up to one line it is f + 48, here 61.
    const double b = double(shown.size()) * f / 130.0;
    const int height = b > 1 ? int((f + 4) * b + 44) : f + 48;
    infoBox_->setRect({int(x) + 15, int(y), int(x) + 165, int(y) + height});
    infoText_->setRect({10, 10, 140, height - 10});
    infoBox_->setVisible(true);
    infoBox_->bringToFront();
}

// ---- points for the tests and the drawing tools

bool KnapsackBase::cellCentre(int slot, float& x, float& y) const
{
    BagImageBase* cell = cellOf(slot);
    if (!cell || !window_)
        return false;
    // Cell rectangles are relative to the window, so its corner is added to get screen
    // coordinates.
    const Rect2D w = window_->getRect(), r = cell->getOuterRect();
    x = float(w.x1 + (r.x1 + r.x2) / 2);
    y = float(w.y1 + (r.y1 + r.y2) / 2);
    return true;
}

bool KnapsackBase::closeCentre(float& x, float& y) const
{
    if (!window_)
        return false;
    const Rect2D w = window_->getRect();
    // The middle of the close button's rectangle: 571 lies between 548 and 594, 46 between 23 and
    // 69. It must follow the rectangle in BagInitialize.
    x = float(w.x1 + 571);
    y = float(w.y1 + 46);
    return true;
}

// ---- the four windows

Bag::Bag()
{
    title_ = L"背包";
    // The result is slot 49 at 298,430, there is no fuel slot, and the inputs are 40 to 48. The
    // cells made in BagItemSynthesis must use the same numbers.
    layout_ = std::make_unique<CraftSlotLayout>(49, 298, 430, -1, 0, 0, 40, 49);
    kind_ = layout_->kind = 2;
}

void Bag::BagItemSynthesis()
{
    // Nine grid cells numbered row by row from 40. The base version is not called: the bag's own
    // items are gone after each close, so there is nothing to redraw.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            addCraftCell(40 + 3 * r + c, {40 + 58 * c, 372 + 58 * r, 96 + 58 * c, 428 + 58 * r});
    addCraftCell(49, {298, 430, 354, 486});
}

void Bag::close()
{
    if (!isOpen())
        return;
    // Must precede the base close, which deletes the bag's own items; materials left in the grid
    // would be lost with them.
    dropContents();
    KnapsackBase::close();
}

CookingPots::CookingPots()
{
    title_ = L"烹饪锅";
    background_ = L"media/icon/bags/pengrenguo.png";
    // Unlike in the bag, slot 49 is the fuel here and the result is 50; the inputs are again 40 to
    // 48.
    layout_ = std::make_unique<CraftSlotLayout>(50, 439, 429, 49, 254, 471, 40, 49);
    kind_ = layout_->kind = 1;
}

void CookingPots::BagItemSynthesis()
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            addCraftCell(40 + 3 * r + c, {40 + 58 * c, 372 + 58 * r, 96 + 58 * c, 428 + 58 * r});
    addCraftCell(49, {254, 471, 310, 527});
    addCraftCell(50, {439, 429, 495, 485});
    KnapsackBase::BagItemSynthesis();
}

Smelt::Smelt()
{
    title_ = L"熔炉";
    background_ = L"media/icon/bags/熔炉.png";
    // The input range 40 to 41 excludes its end, so the furnace has the single input slot 40, with
    // fuel in 49 and the result in 50.
    layout_ = std::make_unique<CraftSlotLayout>(50, 385, 435, 49, 195, 493, 40, 41);
    kind_ = layout_->kind = 3;
}

void Smelt::BagItemSynthesis()
{
    addCraftCell(40, {195, 372, 251, 428});
    addCraftCell(49, {195, 493, 251, 549});
    addCraftCell(50, {385, 435, 441, 491});
    KnapsackBase::BagItemSynthesis();
}

// Same pictures as the base version, placed to suit this window's own cells.
void Smelt::createFireImages() { makeFireRows({194, 427, 252, 493}, {276, 433, 356, 491}); }

Box::Box()
{
    title_ = L"箱子";
    background_ = L"media/icon/bags/箱子.png";
    // No result and no fuel, just 27 storage slots from 40 to 66, which dropContents treats as
    // inputs when the chest is removed.
    layout_ = std::make_unique<CraftSlotLayout>(-1, 0, 0, -1, 0, 0, 40, 67);
    kind_ = layout_->kind = 4;
}

void Box::BagItemSynthesis()
{
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 9; ++c)
            addStoreCell(40 + 9 * r + c, {40 + 58 * c, 372 + 62 * r, 96 + 58 * c, 428 + 62 * r});
    KnapsackBase::BagItemSynthesis();
}
