/*
 * Runs the desktop equipment window: the constructor builds its images once, and afterwards a
 * piece can move between the bag panel, the pointer and the cells. Mouse events enter through
 * onMouse, which first moves the dragged icon, then may offer the piece to the bag, and otherwise
 * hands the event to the cells, whose click callbacks end in onCellClick. At most one piece is on
 * the pointer; dragged_ owns it with its own images until forgetDragged frees both. The match
 * table, read on first need, decides which cell takes a piece and which preview is laid over the
 * figure.
 */
#include "inventory/playerEquip.h"

#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/config/ConfigLoader.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "inventory/BagImage.h"
#include "inventory/BagItem.h"
#include "inventory/CrossEquip.h"
#include "inventory/DesktopShared.h"
#include "inventory/InventoryWindows.h"
#include "inventory/KnapsackBase.h"

#include <boost/property_tree/ptree.hpp>

#include <cstdio>

using inventory::makeImage;
using inventory::makeText;

namespace {

const Rect2D kFigure{130, 90, 299, 374};

// Null while no plug context exists; callers then use an empty media path or skip logging.
EngineBlock* block()
{
    PlugContext* ctx = Plug::context();
    return ctx ? ctx->engineBlock : nullptr;
}

std::wstring resourceRoot() { return utf8ToWide(platform::resourceRoot()); }

bool fileExists(const std::wstring& path)
{
    std::FILE* f = std::fopen(wideToUtf8(path).c_str(), "rb");
    if (f)
        std::fclose(f);
    return f != nullptr;
}

// Frame of cell n relative to the window: two columns 287 apart, four rows 75 apart, filled
// downwards. Cell 5 gives column 1, row 1, so {322, 157, 394, 229}.
Rect2D cellFrame(int n)
{
    const int c = n / 4, r = n % 4;
    return {35 + 287 * c, 82 + 75 * r, 107 + 287 * c, 154 + 75 * r};
}

// The 64 x 64 picture area, inset by 4 on each side of the 72 x 72 frame from cellFrame; the
// offsets of both must change together.
Rect2D cellPicture(int n)
{
    const int c = n / 4, r = n % 4;
    return {39 + 287 * c, 86 + 75 * r, 103 + 287 * c, 150 + 75 * r};
}

} // namespace

playerEquip::playerEquip()
{
    // Only cells 0 to 3 have a body part. No part maps to cells 4 to 7, so onCellClick refuses a
    // drop on one of them while it is empty.
    partCells_ = {{L"toukui", 0}, {L"yifu", 1}, {L"kuzi", 2}, {L"xiezi", 3}};
    createUI();
}

playerEquip::~playerEquip()
{
    forgetDragged();
    for (BagImageWin32* c : cells_) {
        c->destroyImages();
        delete c;
    }
    if (closeButton_)
        closeButton_->destroyImages();
    delete closeButton_;
    for (auto& [cell, image] : previews_)
        if (image)
            image->remove();
    for (I_Text* t : values_)
        if (t)
            t->remove();
    for (I_GUIImage* p : placeholders_)
        if (p)
            p->remove();
    // The window goes last because the figure, the attribute panel and the cell images were
    // created as its children.
    for (I_GUIImage* i : {figure_, attributes_, window_})
        if (i)
            i->remove();
}

void playerEquip::createUI()
{
    int w = 1280, h = 720;
    if (I_gEngine* e = Plug::find(svc::gEngine))
        e->getScreenSize(w, h);
    EngineBlock* b = block();
    const std::wstring folder = std::wstring(b ? b->uiMediaPath : L"") + L"playerAttributes/";
    CreateBGImage(folder, w, h);
    CreateItem(folder);
    createPreview(folder);
    createAttributeView(folder);
}

void playerEquip::CreateBGImage(const std::wstring& folder, int w, int h)
{
    // Centres the window on the screen: at 1280 x 720 the corner is (422, 80).
    const int x = (w - kWidth) / 2, y = (h - kHeight) / 2;
    window_ = makeImage(folder + L"装备界面2.png", nullptr, {x, y, x + kWidth, y + kHeight}, false);
    closeButton_ = new ButtonImageWin32();
    closeButton_->parent = window_;
    closeButton_->index = -1;
    closeButton_->baseImage = makeImage(folder + L"open.png", window_, {390, 20, 436, 66}, true);
    closeButton_->selectFrame = makeImage(folder + L"close.png", window_, {390, 20, 436, 66}, false);
    closeButton_->onClick = [this](sPostEvent&) {
        close();
        inventory::setInventoryFocus(false, 1);
    };
}

void playerEquip::CreateItem(const std::wstring& folder)
{
    const wchar_t* names[kCells] = {L"头盔.png", L"上衣.png", L"裤子.png", L"靴子.png",
                                    L"问号.png", L"问号.png", L"问号.png", L"问号.png"};
    for (int n = 0; n < kCells; ++n) {
        auto* cell = new BagImageWin32();
        cell->parent = window_;
        cell->index = n;
        cell->baseImage = makeImage(folder + L"装备外框.png", window_, cellFrame(n), true);
        // Pushed even if no image came back, so that placeholders_[n] keeps belonging to cell n;
        // users of the list test for null.
        placeholders_.push_back(makeImage(folder + names[n], window_, cellPicture(n), true));
        cell->selectFrame = makeImage(folder + L"selected.png", window_, cellPicture(n), false);
        cell->setOuterRect(cellFrame(n));
        cell->setInnerRect(cellPicture(n));
        // The callbacks capture this, so the cells must not outlive the window object; the
        // destructor deletes them.
        cell->onClick = [this, n](sPostEvent&) { onCellClick(n); };
        cell->onTouchInside = [this](sPostEvent& ev) { followDrag(ev.x, ev.y); };
        cells_.push_back(cell);
    }
}

void playerEquip::createPreview(const std::wstring& folder)
{
    figure_ = makeImage(folder + L"装备预览/人物.png", window_, kFigure, true);
}

void playerEquip::createAttributeView(const std::wstring& folder)
{
    attributes_ = makeImage(folder + L"装备属性透明.png", window_, {21, 393, 409, 539}, true);
    struct Value {
        Rect2D rect;
        const wchar_t* text;
    };
    const Value values[] = {{{76, 16, 136, 46}, L"1"},    {{212, 16, 272, 46}, L"0/0"}, {{76, 55, 136, 85}, L"100"},
                            {{212, 56, 272, 86}, L"5"},   {{345, 56, 405, 86}, L"2"},   {{76, 97, 136, 127}, L"0"},
                            {{212, 97, 272, 127}, L"0"}, {{345, 97, 405, 127}, L"0"}};
    for (const Value& v : values) {
        I_Text* t = makeText(v.text, attributes_, v.rect);
        if (t)
            t->setFontSize(22);
        // A null text is stored too, which keeps the index in attributeText equal to the position
        // in the table above.
        values_.push_back(t);
    }
}

std::wstring playerEquip::attributeText(int i) const
{
    if (i < 0 || i >= int(values_.size()) || !values_[i] || !values_[i]->getText())
        return std::wstring();
    return values_[i]->getText();
}

void playerEquip::loadEquipTable()
{
    if (tableRead_)
        return;
    // Set before the read, so a file that yields no rows is not read again on each lookup.
    tableRead_ = true;
    EngineBlock* b = block();
    // A row whose texture is missing is logged and left out; the others load.
    table_ = readMatchTable(loadConfigFile((resourceRoot() + L"config/Tools/match.xml").c_str()), resourceRoot(),
                            [b](const std::wstring& line) {
                                if (b && b->log)
                                    b->log(line.c_str());
                            });
}

// The row stays owned by table_, which is filled only once, so the pointer holds as long as this
// object. Null means the item has no row and cannot be worn by a click.
const EquipRow* playerEquip::entry(int itemId)
{
    loadEquipTable();
    auto it = table_.find(itemId);
    return it == table_.end() ? nullptr : it->second.get();
}

int playerEquip::cellOfPart(const std::wstring& part) const
{
    auto it = partCells_.find(part);
    return it == partCells_.end() ? -1 : it->second;
}

bool playerEquip::isVisible() const { return window_ && window_->isVisible(); }

Rect2D playerEquip::windowRect() const { return window_ ? window_->getRect() : Rect2D{}; }

bool playerEquip::inside(float x, float y) const
{
    const Rect2D r = windowRect();
    return window_ && x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2;
}

BagItem* playerEquip::cellItem(int cell) const
{
    return cell >= 0 && cell < int(cells_.size()) ? cells_[cell]->getItem() : nullptr;
}

// Adds the window's position to the middle of the frame. With the window at (422, 80), cell 0
// gives (422 + 71, 80 + 118) = (493, 198). x and y stay untouched when it returns false.
bool playerEquip::cellCentre(int cell, float& x, float& y) const
{
    if (cell < 0 || cell >= kCells || !window_)
        return false;
    const Rect2D w = windowRect(), r = cellFrame(cell);
    x = float(w.x1 + (r.x1 + r.x2) / 2);
    y = float(w.y1 + (r.y1 + r.y2) / 2);
    return true;
}

// The window image's visibility, not open_, decides the direction. open_ must be set on showing,
// since onMouse and acceptFromBag refuse to work without it.
void playerEquip::toggle()
{
    if (!isVisible()) {
        open_ = true;
        if (window_)
            window_->setVisible(true);
        inventory::setInventoryFocus(true, 1);
    } else {
        close();
        inventory::setInventoryFocus(false, 1);
        open_ = false;
    }
}

void playerEquip::close()
{
    if (window_)
        window_->setVisible(false);
    open_ = false;
    // A piece still on the pointer is dropped into the world before its copy is freed; worn pieces
    // stay in their cells.
    if (dragged_) {
        inventory::dropItemToWorld(dragged_);
        forgetDragged();
    }
}

bool playerEquip::setPosition(int x, int y)
{
    if (window_)
        window_->setRect({x, y, x + kWidth, y + kHeight});
    return true;
}

void playerEquip::forgetDragged()
{
    inventory::releaseItemImages(dragged_);
    delete dragged_;
    dragged_ = nullptr;
}

int playerEquip::onMouse(bool down, int kind, float x, float y)
{
    if (!open_)
        return 0;
    lastKind_ = kind;
    // Runs before the clicks are handed out, because onCellClick places a picked-up piece at the
    // position stored here.
    followDrag(x, y);
    if (down && offerDragToBag(x, y))
        return 1;
    if (isVisible())
        for (BagImageWin32* c : cells_)
            c->eventTouch(down, x, y);
    if (closeButton_ && window_ && window_->isVisible())
        closeButton_->eventTouch(down, x, y);
    return 0;
}

// Keeps the icon's corner 10 left of and above the pointer: pointer x 200 stores 190 in dragX_.
// The position is stored even with nothing dragged, for the next pick-up.
void playerEquip::followDrag(float x, float y)
{
    dragX_ = x - 10;
    dragY_ = y - 10;
    if (dragged_ && dragged_->images.icon) {
        const int ix = int(dragX_), iy = int(dragY_);
        dragged_->images.icon->setRect({ix, iy, ix + 44, iy + 44});
    }
}

bool playerEquip::offerDragToBag(float x, float y)
{
    if (!dragged_ || !inventory::bagDropTarget)
        return false;
    if (inside(x, y))
        return false; // over the window the piece stays dragged; the bag is not asked
    // Answer 1 means the bag took the piece, so the copy here is freed. Answer 2 also ends the
    // event in onMouse, but the piece stays dragged; any other answer lets the event go on to the
    // cells.
    const int answer = inventory::bagDropTarget(true, dragged_->itemId, x, y);
    if (answer == 1) {
        forgetDragged();
        return true;
    }
    return answer == 2;
}

int playerEquip::acceptFromBag(bool, int itemId, float x, float y)
{
    loadEquipTable();
    if (!open_ || !inside(x, y))
        return 2;
    if (dragged_)
        return 0; // one piece at a time: the bag keeps its item
    // Serves only as the source for makeDragItem's copy and is freed on return. If no item can be
    // made, the answer is 0 and nothing is dragged.
    std::unique_ptr<BagItem> item(KnapsackBase::makeItem(itemId, 1));
    if (!item)
        return 0;
    dragged_ = makeDragItem(*item, x, y);
    return 1;
}

// Returns a new item that the caller owns; x and y are the pointer position, not the icon's
// corner.
BagItem* playerEquip::makeDragItem(const BagItem& from, float x, float y)
{
    auto* item = new BagItem(from);
    // Drops the image pointers copied from the source, so that freeing the dragged piece does not
    // release images belonging to the cell.
    item->images = BagItemImages{};
    item->slot = -1;
    const int ix = int(x) - 10, iy = int(y) - 10;
    const std::wstring& icon = item->iconPath2.empty() ? item->iconPath : item->iconPath2;
    // Without a parent the icon lies in screen coordinates, which is what followDrag sets; the
    // count text is its child, placed in the lower right corner.
    item->images.icon = makeImage(icon, nullptr, {ix, iy, ix + 44, iy + 44}, true);
    item->images.count = makeText(L"", item->images.icon, {29, 29, 44, 44});
    return item;
}

void playerEquip::removePreview(int n)
{
    auto it = previews_.find(n);
    if (it == previews_.end())
        return;
    if (it->second)
        it->second->remove();
    previews_.erase(it);
}

// An item without a table row leaves the cell's present preview as it is. Otherwise the old
// picture is removed first, since overwriting the map entry would lose the only pointer to it.
void playerEquip::showEquipPreview(int n, int itemId)
{
    const EquipRow* row = entry(itemId);
    if (!row)
        return;
    removePreview(n);
    // Below the resource root; the shipped table writes its pictures below the
    // UI media folder, as the phone's equipment page reads them.
    std::wstring path = resourceRoot() + row->viewPath;
    if (!fileExists(path)) {
        EngineBlock* b = block();
        path = std::wstring(b ? b->uiMediaPath : L"") + row->viewPath;
    }
    // Each preview fills the figure's whole rectangle, so the pictures of several parts line up on
    // top of each other.
    previews_[n] = makeImage(path, window_, kFigure, true);
}

// False if either item has no table row, so two unknown items never count as a match.
bool playerEquip::sameBodyPart(int a, int b)
{
    const EquipRow* x = entry(a);
    const EquipRow* y = entry(b);
    return x && y && x->indexPart == y->indexPart;
}

void playerEquip::takeOff(int n)
{
    cells_[n]->clearItem();
    if (placeholders_[n])
        placeholders_[n]->setVisible(true);
    removePreview(n);
}

void playerEquip::wear(int n, const BagItem& item)
{
    BagItem copy(item);
    copy.images = BagItemImages{};
    copy.slot = n;
    cells_[n]->setItem(copy);
    if (placeholders_[n])
        placeholders_[n]->setVisible(false);
    showEquipPreview(n, item.itemId);
}

void playerEquip::onCellClick(int n)
{
    // Either button acts as the left one: a piece is never worn and dragged at once.
    BagItem* worn = cellItem(n);
    if (!dragged_) {
        if (!worn)
            return;
        // The copy must come before takeOff, which clears the cell that worn points into. Adding
        // 10 undoes followDrag's offset, because makeDragItem subtracts it again.
        dragged_ = makeDragItem(*worn, dragX_ + 10, dragY_ + 10);
        takeOff(n);
        return;
    }
    const EquipRow* row = entry(dragged_->itemId);
    if (!row)
        return;
    if (!worn) {
        // A piece of the wrong part, or of a part without a cell (-1), stays on the pointer.
        if (cellOfPart(row->indexPart) != n)
            return;
        wear(n, *dragged_);
        forgetDragged();
        return;
    }
    if (!sameBodyPart(worn->itemId, dragged_->itemId))
        return;
    // Copied before takeOff clears the cell. The icon and count rectangles are likewise read
    // before forgetDragged releases their images, so the swapped-out piece appears exactly where
    // the other one was held.
    const BagItem out(*worn);
    Rect2D iconRect{}, countRect{};
    if (dragged_->images.icon)
        iconRect = dragged_->images.icon->getRect();
    if (dragged_->images.count)
        countRect = dragged_->images.count->getRect();
    takeOff(n);
    wear(n, *dragged_);
    forgetDragged();
    dragged_ = new BagItem(out);
    dragged_->images = BagItemImages{};
    dragged_->slot = -1;
    const std::wstring& icon = dragged_->iconPath2.empty() ? dragged_->iconPath : dragged_->iconPath2;
    dragged_->images.icon = makeImage(icon, nullptr, iconRect, true);
    dragged_->images.count = makeText(std::to_wstring(dragged_->count), dragged_->images.icon, countRect);
}

void playerEquip::showWornEquipment(const int ids[10])
{
    for (int i = 0; i < 10; ++i) {
        const EquipRow* row = entry(ids[i]);
        if (!row)
            continue;
        const int cell = cellOfPart(row->indexPart);
        if (cell < 0)
            continue;
        showEquipPreview(cell, ids[i]);
        SItem* def = inventory::desktopItemDef(ids[i]);
        if (!def)
            return;
        // ids holds ten entries but there are eight cells, so entries 8 and 9 get no further than
        // their preview.
        if (i >= kCells)
            continue;
        BagItem item;
        item.itemId = ids[i];
        item.kind = def->type;
        item.slot = i;
        item.count = 1;
        item.stackable = 0;
        item.iconPath = def->iconPath;
        item.iconPath2 = def->iconPath2;
        cells_[i]->clearItem();
        cells_[i]->setItem(item);
        if (placeholders_[i])
            placeholders_[i]->setVisible(false);
    }
}
