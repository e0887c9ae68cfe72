// The crafting page: the material grid, the result cell, the recipe list and
// the three tab labels; what the bag can make and the crafting request.
#include "inventory/InventoryPages.h"

#include "base/SItem.h"
#include "core/data/ItemInfo.h"
#include "core/data/I_DataCenter.h"
#include "core/plug/Plug.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "inventory/InventoryWindows.h"
#include "inventory/ItemTables.h"

#include <algorithm>
#include <deque>

namespace {

// Recipe types of the recipe table.
constexpr int kCooking = 1;
constexpr int kCrafting = 2;
constexpr int kFurnace = 3;

// The tab labels in their order on the page, with the recipe type each stands for.
struct Tab {
    const wchar_t* key;
    int type;
};
// The index in this array is also the index in tabs_. createCPDataImage makes the labels in this
// order and tabLabel finds them through tabOfType, so type 3 gives label 1 and type 1 gives label
// 2.
constexpr Tab kTabs[3] = {{L"set.普通合成", kCrafting}, {L"set.熔炉合成", kFurnace}, {L"set.烹饪合成", kCooking}};

int tabOfType(int type)
{
    for (int i = 0; i < 3; ++i)
        if (kTabs[i].type == type)
            return i;
    return 0; // every other type is crafted in the inventory
}

} // namespace

// ---- PageCells

std::function<I_GUIImage*(int)> PageCells::panelSource()
{
    // Asking the screen for a page it has not built would build its frame.
    return [this](int code) -> I_GUIImage* {
        // built() is asked at each call, not when the source is made, so a cell can hold its
        // source from the constructor on. The lambda keeps this, so it must not be called after
        // the page is gone.
        return built() && svc_.getPanelImage ? svc_.getPanelImage(code) : nullptr;
    };
}

// Replaces what the cell holds. While the page is not built, the item's images are released again
// and the cell keeps the data; createCPDataImage makes images for each cell that holds an item.
void PageCells::put(BagImage& cell, const BagItem& item)
{
    cell.clearItem();
    cell.setItem(item);
    if (!built())
        cell.releaseItemImages();
}

// ---- ComposePage

ComposePage::ComposePage(PageServices services) : PageCells(std::move(services))
{
    const int rows = lv(L"CItemRow"), cols = lv(L"CItemCol");
    const int w = lv(L"BagItemWSize") + lv(L"BagItemWSubItemSize");
    const int h = lv(L"BagItemHSize") + lv(L"BagItemHSubItemSize");
    // Cells are stored row by row, so a cell's place in materials_ is r * cols + c, and
    // CallBackOnPreView uses a recipe's material position as that index. With 3 columns, row 1,
    // column 2 is place 5.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const int x = lv(L"CItemToScreenLeft") + c * (w + lv(L"CItemXSpacing"));
            const int y = lv(L"CItemToScreenTop") + r * (h + lv(L"CItemYSpacing"));
            auto cell = std::make_unique<BagImage>();
            createCell(*cell, {x, y, x + w, y + h}, 0);
            materials_.push_back(std::move(cell));
        }
    const int x = lv(L"CGenerateXpos"), y = lv(L"CGenerateYpos");
    createCell(result_, {x, y, x + w, y + h}, ResultIndex);
    result_.onClick = [this](sPostEvent& e) { onComposeClick(e); };

    // The right edge is the left plus one size plus col - 1 steps of size and spacing: with left
    // 20, size 60, spacing 10 and 4 columns it is 20 + 60 + 3 * 70 = 290.
    const int size = lv(L"CPreviewItemSize"), col = lv(L"CPreviewItemCol");
    // The column count serves in both terms, as the layout table was drawn for it.
    listRect_ = {lv(L"CPreviewBGX"), lv(L"CPreviewBGY"),
                 lv(L"CPreviewItemToScreenLeft") + size + (col - 1) * (size + lv(L"CPreviewItemXSpacing")),
                 lv(L"CPreviewItemToScreenTop") + size + (col - 1) * (size + lv(L"CPreviewItemYSpacing")) + 20};
    // refreshRecipeList cuts its entries to this number; a negative one would turn into a huge
    // size there, hence the floor of 0. With a capacity of 0 no list is made at all.
    capacity_ = std::max(lv(L"CPreviewItemRow") * col, 0);
}

// The images went with the screen's release; the engine may be gone by now.
ComposePage::~ComposePage() = default;

void ComposePage::createCell(BagImage& cell, Rect2D outer, int index)
{
    // The inner rectangle is the outer one drawn in by the sub size on every side: an outer cell
    // 88 wide with a sub size of 8 leaves 72 for the picture.
    const int subW = lv(L"BagItemWSubItemSize"), subH = lv(L"BagItemHSubItemSize");
    const Rect2D in{outer.x1 + subW, outer.y1 + subH, outer.x2 - subW, outer.y2 - subH};
    cell.index = index;
    cell.panelCode = PageCode;
    cell.altPanelCode = FrameCode;
    cell.getPanelImage = panelSource();
    cell.setLayout({outer.x1, outer.y1}, {outer.x2, outer.y2}, {in.x1, in.y1}, {in.x2, in.y2}, {in.x1, in.y1},
                   {in.x2, in.y2});
}

I_Text* ComposePage::tabLabel(int type) const { return tabs_[tabOfType(type)]; }

// Makes the images the page lacks and keeps those it has, so it can run again on a built page.
// Without a page image it makes nothing.
void ComposePage::createCPDataImage()
{
    I_GUIImage* page = svc_.getPanelImage ? svc_.getPanelImage(PageCode) : nullptr;
    if (!page)
        return;
    const std::wstring folder = knapsackPictureFolder();
    auto dress = [&](BagImage& cell) {
        if (!cell.baseImage)
            cell.baseImage = inventory::makeImage(folder + L"BagItemBG.png", page, cell.outerRect, true);
        if (!cell.selectFrame)
            cell.selectFrame = cell.createImage(folder + L"Selkuan.png");
        const Rect2D in = cell.innerRect;
        cell.setRect({in.x1, in.y1}, {in.x2, in.y2});
        if (cell.getItem())
            cell.createItemImages();
    };
    for (auto& c : materials_)
        dress(*c);
    dress(result_);
    // The shade is one of an item's images, so it is set only after the cells have been dressed.
    markMissing();

    // release() keeps the list object, so a later opening takes the rebuild branch. The select
    // handler is therefore set once, when the list is made.
    if (!list_ && capacity_ > 0) {
        list_ = std::make_unique<ItemListView>();
        list_->createListView(PageCode, capacity_, listRect_, {lv(L"CPreviewItemSize"), lv(L"CPreviewItemSize")},
                              {lv(L"BagItemWSubItemSize"), lv(L"BagItemHSubItemSize")}, lv(L"CPreviewItemXSpacing"),
                              lv(L"CPreviewItemYSpacing"), svc_.uiMediaPath + L"phoneUI/", svc_.getPanelImage);
        list_->setMaskEmpty(true);
        list_->onSelect = [this](BagItem* entry) { CallBackOnPreView(entry); };
    } else if (list_) {
        list_->rebuild();
    }
    showEntries();

    // The tab labels stand in the column right of the recipe list, under the
    // result cell, one line each.
    const int bagW = lv(L"BagWidth");
    const int lineH = int(34.0f * svc_.scaleY);
    // The column starts 10 scaled units right of the list panel or of a point 20 left of the
    // result cell, whichever lies further right. At scale 1, a panel ending at 600 and a cell
    // starting at 640 give max(600, 620) + 10 = 630.
    const int tabX = std::max(listPanel().x2, result_.outerRect.x1 - int(20.0f * svc_.scaleX)) +
                     int(10.0f * svc_.scaleX);
    const int tabY = result_.outerRect.y2 + int(60.0f * svc_.scaleY);
    for (int i = 0; i < 3; ++i) {
        if (tabs_[i])
            continue;
        const std::wstring text = svc_.localText ? svc_.localText(kTabs[i].key) : std::wstring();
        const int y = tabY + i * lineH;
        tabs_[i] = inventory::makeText(text, page, {tabX, y, bagW - int(20.0f * svc_.scaleX), y + lineH});
        if (tabs_[i]) {
            tabs_[i]->setFontSize(22);
            tabs_[i]->setWordWrap(false);
            // The labels stay hidden until CallBackOnPreView has a recipe to mark one for; the two
            // texts below start hidden in the same way.
            tabs_[i]->setVisible(false);
        }
    }
    if (!recipeText_) {
        recipeText_ = inventory::makeText(L"", page, recipeTextRect(), 255, 255, 251, 240);
        if (recipeText_) {
            recipeText_->setWordWrap(true);
            recipeText_->setVisible(false);
        }
    }
    if (!doneText_) {
        doneText_ = inventory::makeText(L"", page, doneTextRect(), 255, 120, 230, 120);
        if (doneText_) {
            doneText_->setFontSize(24);
            doneText_->setWordWrap(false);
            doneText_->setTextAlignment(2, 2);
            doneText_->setVisible(false);
        }
    }
}

// The panel the screen lays under the recipe list, and the list itself.
Rect2D ComposePage::listPanel() const
{
    // col is the number of steps between columns here, one less than the column count. Each step
    // also holds the sub size, which listRect_ leaves out, so the two edges differ and the
    // outermost is taken.
    const int col = lv(L"CPreviewItemCol") - 1, size = lv(L"CPreviewItemSize");
    const int subW = lv(L"BagItemWSubItemSize"), subH = lv(L"BagItemHSubItemSize");
    const int right = subW + size + lv(L"CPreviewItemToScreenLeft") + col * (subW + size + lv(L"CPreviewItemXSpacing"));
    const int bottom = subH + size + lv(L"CPreviewItemToScreenTop") + col * (subH + size + lv(L"CPreviewItemYSpacing"));
    return {std::min(listRect_.x1, lv(L"CPreviewBGX")), std::min(listRect_.y1, lv(L"CPreviewBGY")),
            std::max(listRect_.x2, right),
            std::max({listRect_.y2, bottom, lv(L"CPreviewBGY") + lv(L"CPreviewBGH")})};
}

// Under the grid and the list, to the page's bottom: the picked recipe's text.
Rect2D ComposePage::recipeTextRect() const
{
    // The text starts below whichever reaches lower, the list panel or the grid. Without material
    // cells its left edge falls back to the list's.
    int bottom = listPanel().y2;
    for (const auto& c : materials_)
        bottom = std::max(bottom, c->outerRect.y2);
    const int left = materials_.empty() ? listRect_.x1 : materials_.front()->outerRect.x1;
    const int gap = int(10.0f * svc_.scaleY);
    return {left, bottom + gap, listPanel().x2, lv(L"BagHeight") - gap};
}

// Above the grid and the list: the line that tells a crafting went out.
Rect2D ComposePage::doneTextRect() const
{
    int top = listPanel().y1;
    for (const auto& c : materials_)
        top = std::min(top, c->outerRect.y1);
    const int left = materials_.empty() ? listRect_.x1 : materials_.front()->outerRect.x1;
    // The floor of 0 keeps the line from starting above the page: at scale 1 and a top of 40 it
    // runs from max(0, -10) = 0 to 34.
    return {left, std::max(0, top - int(50.0f * svc_.scaleY)), listPanel().x2, top - int(6.0f * svc_.scaleY)};
}

// Takes the images away but leaves entries_, need_ and the list object for the next
// createCPDataImage. The text pointers must go back to null, since that method makes a text only
// where it finds none.
void ComposePage::release()
{
    order_.clear(); // the next opening orders the list afresh
    for (auto& c : materials_)
        c->destroyImages();
    result_.destroyImages();
    for (I_Text*& t : tabs_) {
        if (t)
            t->remove();
        t = nullptr;
    }
    for (I_Text** t : {&recipeText_, &doneText_}) {
        if (*t)
            (*t)->remove();
        *t = nullptr;
    }
    if (list_) {
        list_->clearItems();
        list_->release();
    }
}

// The list is handed addresses of elements in entries_, so this has to run again after each change
// to that vector. Before the list exists the entries just wait; createCPDataImage calls this once
// it is made.
void ComposePage::showEntries()
{
    if (!list_)
        return;
    list_->clearItems();
    for (BagItem& e : entries_)
        list_->addItem(&e);
    // The number passed never falls below 16: 5 filled cells still give 16, while 23 give 23.
    list_->showFilledRows(std::max(list_->filledCount(), 16));
}

// Adds up the bag, works out for each recipe how much it can yield, sorts the entries and hands
// them to the list. It also hides the text of the recipe picked before.
void ComposePage::refreshRecipeList()
{
    if (recipeText_)
        recipeText_->setVisible(false);
    std::map<int, int> bag;
    for (int slot = 0; slot < 36; ++slot)
        if (const BagItem* b = svc_.getBagItem ? svc_.getBagItem(slot) : nullptr)
            if (b->count > 0)
                bag[b->itemId] += b->count;

    static const std::vector<std::unique_ptr<Synthesis>> none;
    const auto& recipes = svc_.recipes ? svc_.recipes() : none;
    std::deque<BagItem> first;
    std::vector<BagItem> rest;
    for (std::size_t i = 0; i < recipes.size(); ++i) {
        const Synthesis& s = *recipes[i];
        std::map<int, int> need;
        // A material may lie in several grid positions, so its amounts are summed by id: two
        // positions taking 2 each need 4.
        for (const auto& m : s.materials)
            if (m.second->itemId > 0)
                need[m.second->itemId] += m.second->count;
        if (need.empty())
            continue;
        // The scarcest material decides. Holding 7 where 3 are needed allows 2, holding 5 where 5
        // are needed allows 1, so possible goes 65536, 2, 1. Once a material is short the value is
        // 0 and min keeps it there.
        int possible = 65536;
        bool any = false;
        for (const auto& n : need) {
            const int have = bag.count(n.first) ? bag[n.first] : 0;
            possible = have < n.second ? 0 : std::min(possible, have / n.second);
            any |= have >= 1;
        }
        BagItem e;
        e.itemId = s.id;
        if (const SItem* def = svc_.getItemDef ? svc_.getItemDef(s.id) : nullptr) {
            e.kind = def->type;
            e.name = def->name;
            e.iconPath2 = def->iconPath2;
        }
        // The index in the recipe table identifies the entry from here on: CallBackOnPreView and
        // onComposeClick look the recipe up by it, and order_ remembers it. Recipes skipped above
        // still use up their index.
        e.slot = int(i);
        // Counts items, not craftings: 3 possible craftings of a recipe that yields 4 show 12.
        e.count = possible * s.count;
        e.stackable = 1;
        e.anyMaterial = any ? 1 : 0;
        e.recipeType = s.type;
        // Makeable recipes go to the front, so they end up in reverse table order; those with some
        // material follow in table order, then the rest. If 0 and 2 are makeable, 3 has some
        // material and 1 has none, the order is 2, 0, 3, 1.
        if (e.count > 0)
            first.push_front(e);
        else if (any)
            first.push_back(e);
        else
            rest.push_back(e);
    }
    entries_.assign(first.begin(), first.end());
    entries_.insert(entries_.end(), rest.begin(), rest.end());
    // The order is made when the page opens and kept while it is open: a
    // crafting changes the counts, and the place just clicked keeps its
    // recipe rather than another moving under the pointer.
    if (order_.empty()) {
        // Every entry is recorded, before the cut to capacity, so later refreshes sort the same
        // recipes into the part that is kept.
        for (const BagItem& e : entries_)
            order_.push_back(e.slot);
    } else {
        auto place = [this](const BagItem& e) {
            const auto at = std::find(order_.begin(), order_.end(), e.slot);
            // A recipe unknown to order_ sorts behind all known ones, and the stable sort leaves
            // such recipes in the order made above.
            return at == order_.end() ? order_.size() : std::size_t(at - order_.begin());
        };
        std::stable_sort(entries_.begin(), entries_.end(),
                         [&](const BagItem& a, const BagItem& b) { return place(a) < place(b); });
    }
    // The list has room for so many entries; the rest are not offered.
    if (int(entries_.size()) > capacity_)
        entries_.resize(std::size_t(capacity_));
    // The assignment above replaced the elements whose addresses the list was given, so it is
    // filled anew.
    showEntries();
}

// Shades each material cell whose item the bag holds less of than one crafting takes in total. If
// two cells take 1 each and the bag holds 1, both are shaded.
void ComposePage::markMissing()
{
    for (auto& c : materials_) {
        const BagItem* item = c->getItem();
        if (!item)
            continue;
        auto it = need_.find(item->itemId);
        const int have = svc_.getItemCount ? svc_.getItemCount(item->itemId) : 0;
        c->setShadeVisible(it != need_.end() && have < it->second);
    }
}

// Lays the recipe behind a list entry out in the grid and the result cell and notes in need_ what
// one crafting takes. entry->slot is the recipe's index; a null entry or an index outside the
// table changes nothing.
void ComposePage::CallBackOnPreView(const BagItem* entry)
{
    static const std::vector<std::unique_ptr<Synthesis>> none;
    const auto& recipes = svc_.recipes ? svc_.recipes() : none;
    if (!entry || entry->slot < 0 || std::size_t(entry->slot) >= recipes.size())
        return;
    const Synthesis& s = *recipes[std::size_t(entry->slot)];
    // The click handlers go with the items, since each holds the id of the former recipe's
    // material and would still show its text from an empty cell.
    for (auto& c : materials_) {
        c->clearItem();
        c->onClick = nullptr;
    }
    // What one crafting takes of each material, counted afresh for this recipe.
    need_.clear();
    for (const auto& m : s.materials) {
        const int pos = m.first;
        const int id = m.second->itemId;
        if (id <= 0)
            continue;
        // Summed before the position is tested, so a material outside the grid still counts as
        // needed although no cell shows it.
        need_[id] += m.second->count;
        if (pos < 0 || pos >= int(materials_.size()))
            continue;
        BagItem shown;
        shown.itemId = id;
        if (const SItem* def = svc_.getItemDef ? svc_.getItemDef(id) : nullptr) {
            shown.kind = def->type;
            shown.name = def->name;
            shown.iconPath2 = def->iconPath2;
        }
        shown.count = 0;
        shown.stackable = 0;
        BagImage& cell = *materials_[std::size_t(pos)];
        put(cell, shown);
        cell.onClick = [this, id](sPostEvent& e) {
            if (!e.pressed && svc_.showMaterialText)
                svc_.showMaterialText(id);
        };
    }
    // Has to wait until the loop is done: before that need_ may hold only part of a material's
    // sum.
    markMissing();

    BagItem result;
    result.itemId = s.id;
    if (const SItem* def = svc_.getItemDef ? svc_.getItemDef(s.id) : nullptr) {
        result.kind = def->type;
        result.name = def->name;
        result.iconPath2 = def->iconPath2;
    }
    result.slot = entry->slot;
    // One crafting's yield, which onComposeClick sends as the count; how much the bag allows
    // stands in the list entry instead.
    result.count = s.count;
    result.stackable = 1;
    result.recipeType = entry->recipeType;
    put(result_, result);

    if (recipeText_) {
        const std::wstring text = itemtext::infoLine(s.id, result.name);
        recipeText_->setFontSize(24);
        recipeText_->setText(text.c_str());
        recipeText_->setRect(recipeTextRect());
        recipeText_->setVisible(true);
    }
    if (doneText_)
        doneText_->setVisible(false);
    // All labels return to white before one turns green, or the label of the recipe picked before
    // would stay marked.
    for (I_Text* t : tabs_)
        if (t) {
            t->setOverrideColor(255, 255, 255, 255);
            t->setVisible(true);
        }
    if (I_Text* t = tabLabel(entry->recipeType))
        t->setOverrideColor(255, 0, 255, 0);
}

// Acts on the lift, not the press, and asks for one crafting of the recipe in the result cell.
// Furnace and cooking recipes can be viewed here but end in a tip that names the right station.
void ComposePage::onComposeClick(sPostEvent& e)
{
    BagItem* result = result_.getItem();
    if (e.pressed || !result)
        return;
    auto tip = [this](const std::wstring& text) {
        if (svc_.showTip)
            svc_.showTip(text.c_str(), 3000);
    };
    auto local = [this](const wchar_t* key) { return svc_.localText ? svc_.localText(key) : std::wstring(); };
    if (result->recipeType == kFurnace) {
        tip(local(L"set.在熔炉合成"));
        return;
    }
    if (result->recipeType == kCooking) {
        tip(local(L"set.在烹饪锅合成"));
        return;
    }
    const SItemExt* ext = findItemExt(result->itemId);
    if (!ext)
        return;
    result->maxDurability = ext->durability;
    result->durability = ext->durability;

    // Matched by recipe index, not by item id, which two recipes could share. The entry can be
    // absent, because the list is cut to its capacity.
    const auto it = std::find_if(entries_.begin(), entries_.end(),
                                 [&](const BagItem& entry) { return entry.slot == result->slot; });
    if (it == entries_.end()) {
        tip(local(L"set.材料不足无法合成"));
        return;
    }
    if (it->count > 0) {
        static const std::vector<std::unique_ptr<Synthesis>> none;
        const auto& recipes = svc_.recipes ? svc_.recipes() : none;
        if (result->slot < 0 || std::size_t(result->slot) >= recipes.size())
            return;
        // The map merges a material's positions and sorts by id. 2 of id 5, 1 of id 3 and 1 more
        // of id 5 become the entries 3, 1, 0, 5, 3, 0 with a material count of 2.
        std::map<int, int> materials; // ascending id
        for (const auto& m : recipes[std::size_t(result->slot)]->materials)
            if (m.second->itemId != 0)
                materials[m.second->itemId] += m.second->count;
        if (int(materials.size()) > MaxMaterials) {
            // The request has room for so many; fewer would ask for another recipe.
            if (svc_.log)
                svc_.log(L"recipe of item " + std::to_wstring(result->itemId) + L" needs " +
                         std::to_wstring(materials.size()) + L" materials, more than a request holds; not sent");
            return;
        }
        std::vector<std::int32_t> entries;
        for (const auto& m : materials)
            entries.insert(entries.end(), {m.first, m.second, 0});
        // Copied before the send, so the message below does not depend on what the result cell
        // holds afterwards.
        const int count = result->count;
        const std::wstring name = result->name;
        if (!svc_.sendCraft || !svc_.sendCraft(result->itemId, count, entries, int(materials.size())))
            return;
        const std::wstring done = local(L"set.成功合成") + name + L"x" + std::to_wstring(count);
        if (doneText_) {
            // A success in the page's own colour, above the grid: not the red tip over the cells.
            doneText_->setText(done.c_str());
            doneText_->setVisible(true);
        } else {
            tip(done);
        }
        // This refills entries_ and so ends the life of the iterator it; nothing may use it after
        // this call.
        refreshRecipeList();
        return;
    }
    // Reached when the entry's count is 0: the tip names the first cell, in grid order, whose
    // material is short.
    for (auto& c : materials_) {
        const BagItem* item = c->getItem();
        if (!item)
            continue;
        auto n = need_.find(item->itemId);
        const int have = svc_.getItemCount ? svc_.getItemCount(item->itemId) : 0;
        if (n != need_.end() && have < n->second) {
            tip(item->name + L"不足无法合成");
            return;
        }
    }
    tip(L"");
}

bool ComposePage::eventTouch(bool pressed, float x, float y)
{
    // A touch the list takes as scrolling stops here, so it cannot also click a cell. Otherwise |=
    // offers it to every cell, where || would stop at the first taker.
    if (list_ && list_->eventScroll(pressed, int(x), int(y)))
        return true;
    bool took = list_ && list_->eventTouch(pressed, x, y);
    for (auto& c : materials_)
        took |= c->eventTouch(pressed, x, y);
    took |= result_.eventTouch(pressed, x, y);
    return took;
}

void ComposePage::eventDrag(float x, float y)
{
    if (list_)
        list_->eventScroll(true, int(x), int(y));
}

// Gives the entry's rectangle moved by the frame's corner: {10, 20, 70, 80} in a frame at 100, 50
// becomes {110, 70, 170, 130}. An all-zero rectangle counts as not found, and out is then left
// alone.
bool ComposePage::itemScreenRect(int itemId, Rect2D& out)
{
    if (!list_)
        return false;
    Rect2D r = list_->getItemScreenRect(itemId);
    if (r.x1 == 0 && r.y1 == 0 && r.x2 == 0 && r.y2 == 0)
        return false;
    if (svc_.frameRect) {
        const Rect2D f = svc_.frameRect();
        r = {r.x1 + f.x1, r.y1 + f.y1, r.x2 + f.x1, r.y2 + f.y1};
    }
    out = r;
    return true;
}
