// The equipment page: the character figure, the eight equipment cells (four
// body parts on the left, four without one on the right), the worn pictures
// over the figure, and the wear and take-off requests.
#include "inventory/InventoryPages.h"

#include "engine/gui/I_GUIImage.h"
#include "inventory/InventoryWindows.h"

namespace {

const wchar_t* const kPlaceholders[EquipPage::CellCount] = {L"头盔.png", L"上衣.png", L"裤子.png", L"靴子.png",
                                                                 L"问号.png", L"问号.png", L"问号.png", L"问号.png"};

} // namespace

// Places the cells column by column: with four body parts, cell 5 gets k = 1 and r = 1, the second
// row of the right column. The inner rectangle is inset on both sides, so x = 100, w = 80 and dx =
// 5 give 105 to 175.
EquipPage::EquipPage(PageServices services) : PageCells(std::move(services))
{
    for (int i = 0; i < CellCount; ++i) {
        const int k = i / BodyParts, r = i % BodyParts;
        const int x = lv(L"WaikuangX") + k * lv(L"WaiToNextX");
        const int y = lv(L"WaikuangY") + r * lv(L"WaiToNextY");
        const int w = lv(L"WaiKuangW"), h = lv(L"WaiKuangH");
        const int dx = lv(L"NeiWaiJiange"), dy = lv(L"NeiWaiJiange2");
        auto cell = std::make_unique<BagImage>();
        cell->index = i;
        cell->panelCode = PageCode;
        cell->altPanelCode = FrameCode;
        cell->getPanelImage = panelSource();
        cell->setLayout({x, y}, {x + w, y + h}, {x + dx, y + dy}, {x + w - dx, y + h - dy}, {x + dx, y + dy},
                        {x + w - dx, y + h - dy});
        cell->onClick = [this](sPostEvent& e) { onEquipCellClick(e); };
        cells_.push_back(std::move(cell));
    }
    // The cell index of the left column equals the body-part code, so an index can go straight to
    // panel.showPart.
    for (int p = 0; p < BodyParts; ++p)
        partCells_[bodyPartName(p)] = p;
}

EquipPage::~EquipPage() = default;

Rect2D EquipPage::figureRect() const
{
    return {lv(L"RenWuX"), lv(L"RenWuY"), lv(L"RenWuX1"), lv(L"RenWuY1")};
}

I_GUIImage* EquipPage::wornPicture(int cell) const
{
    auto it = worn_.find(cell);
    return it == worn_.end() ? nullptr : it->second;
}

void EquipPage::createFigureImage()
{
    I_GUIImage* page = svc_.getPanelImage ? svc_.getPanelImage(PageCode) : nullptr;
    if (!page || figure_)
        return;
    // Without the playerSex hook the value is 0, which selects the same figure as 1.
    const int sex = svc_.playerSex ? svc_.playerSex() : 0;
    std::wstring path = knapsackPictureFolder() + L"装备预览/";
    if (sex <= 1)
        path += L"人物男.png";
    else if (sex == 2)
        path += L"人物女.png";
    figure_ = inventory::makeImage(path, page, figureRect(), true);
}

// Can be called again while the page is up: the figure and each cell are skipped when they already
// have their images. The worn pictures come last, since they are laid over the figure.
void EquipPage::buildEquipPage()
{
    I_GUIImage* page = svc_.getPanelImage ? svc_.getPanelImage(PageCode) : nullptr;
    if (!page)
        return;
    createFigureImage();
    panel.build();
    const std::wstring folder = knapsackPictureFolder();
    for (int i = 0; i < CellCount; ++i) {
        BagImage& c = *cells_[std::size_t(i)];
        if (c.baseImage)
            continue;
        c.baseImage = inventory::makeImage(folder + L"装备外框.png", page, c.outerRect, true);
        c.extraImage = inventory::makeImage(folder + kPlaceholders[i], page, c.innerRect, true);
        c.selectFrame = c.createImage(folder + L"Selkuan.png");
        c.setRect({c.innerRect.x1, c.innerRect.y1}, {c.innerRect.x2, c.innerRect.y2});
        // A cell can hold its item while it has no images, so the item's pictures are made
        // together with the cell's.
        if (c.getItem())
            c.createItemImages();
    }
    // The records worn before the page first existed, now that the cells have images.
    if (!everBuilt_) {
        everBuilt_ = true;
        // The queue is swapped into a local vector, so it is empty before the replay starts. The
        // records are applied in order of arrival, so the last one for a slot wins.
        std::vector<Prop> waiting;
        waiting.swap(queue_);
        for (const Prop& p : waiting)
            applyWorn(p);
    }
    // release drops the worn pictures, so they are found again from the items in the cells.
    for (int p = 0; p < BodyParts; ++p)
        if (const BagItem* item = cells_[std::size_t(p)]->getItem()) {
            const std::wstring view = panel.getViewPath(item->itemId);
            if (!view.empty())
                showWorn(p, view);
        }
}

// Removes the images and forgets the pointers, so the next build makes new ones. everBuilt_ stays
// true, so records that arrive while the page is down go straight into the cells instead of the
// queue.
void EquipPage::release()
{
    panel.release();
    for (auto& c : cells_)
        c->destroyImages();
    for (auto& w : worn_)
        if (w.second)
            w.second->remove();
    worn_.clear();
    if (figure_)
        figure_->remove();
    figure_ = nullptr;
}

void EquipPage::refresh() { panel.showAll(); }

bool EquipPage::eventTouch(bool pressed, float x, float y)
{
    if (panel.eventTouch(pressed, x, y))
        return true;
    bool took = false;
    // The |= does not short-circuit, so each cell sees the touch even after another one took it.
    for (auto& c : cells_)
        took |= c->eventTouch(pressed, x, y);
    return took;
}

// The old picture goes first, so a cell never has two over the figure. When the page is not built
// nothing is kept here; buildEquipPage shows the picture from the cell's item.
void EquipPage::showWorn(int cell, const std::wstring& picture)
{
    removeWorn(cell);
    I_GUIImage* page = built() && svc_.getPanelImage ? svc_.getPanelImage(PageCode) : nullptr;
    if (!page)
        return;
    worn_[cell] = inventory::makeImage(svc_.uiMediaPath + picture, page, figureRect(), true);
}

void EquipPage::removeWorn(int cell)
{
    auto it = worn_.find(cell);
    if (it == worn_.end())
        return;
    if (it->second)
        it->second->remove();
    worn_.erase(it);
}

// Asks for a move from the bag (container 0) to the worn cells (container 3). A body part that has
// no cell is ignored.
void EquipPage::onEquipRequest(BagItem* item, const std::wstring& bodyPart, const std::wstring& picture)
{
    auto it = partCells_.find(bodyPart);
    if (!item || it == partCells_.end())
        return;
    const int cell = it->second;
    if (svc_.moveItemStack)
        svc_.moveItemStack({0, std::uint16_t(item->slot), -1}, {3, std::uint16_t(cell), -1});
    // The figure wears it at once; the cell waits for the server's record.
    showWorn(cell, picture);
    lastPart_ = cell;
}

// Acts on the lift of the touch. The right column only resets the list and shows a tip. A tap on
// an empty body-part cell takes nothing off but still narrows the list to that part.
void EquipPage::onEquipCellClick(sPostEvent& e)
{
    if (e.pressed)
        return;
    if (e.index >= BodyParts && e.index < CellCount) {
        panel.refresh();
        if (svc_.showTip)
            svc_.showTip(L"本版本暂未开发，敬请期待", 1000);
        return;
    }
    if (!cell(e.index))
        return;
    takeOffEquip(e.index);
    removeWorn(e.index);
    panel.showPart(e.index);
    // Taking the item off changes the bag later; the flag makes bagChanged keep this part's list
    // instead of showing all items.
    takeOffPending_ = true;
    lastPart_ = e.index;
}

// Only sends the request. The cell keeps its item until a worn record arrives and applyWorn clears
// it. The place returned by findBagPlace is owned here and freed on return.
void EquipPage::takeOffEquip(int part)
{
    BagImage* c = cell(part);
    const BagItem* item = c ? c->getItem() : nullptr;
    if (!item || !svc_.findBagPlace)
        return;
    std::unique_ptr<BagItem> place(svc_.findBagPlace(item, {}));
    if (!place)
        return; // no room in the bag: the item stays worn
    if (svc_.moveItemStack)
        svc_.moveItemStack({3, std::uint16_t(part), -1}, {0, std::uint16_t(place->slot), -1});
}

void EquipPage::onWornProp(const Prop& p)
{
    if (!everBuilt_) {
        queue_.push_back(p);
        return;
    }
    applyWorn(p);
}

// The cell is cleared before the new item is made, so a record that yields no item leaves it
// empty.
void EquipPage::applyWorn(const Prop& p)
{
    if (p.slot < 0 || p.slot >= BodyParts)
        return;
    BagImage& c = *cells_[std::size_t(p.slot)];
    c.clearItem();
    std::unique_ptr<BagItem> item(svc_.makeBagItem ? svc_.makeBagItem(&p) : nullptr);
    if (item)
        put(c, *item);
}

void EquipPage::bagChanged()
{
    if (!panel.isOpen())
        return;
    // The flag serves one change only: after a tap on cell 2 the next change shows the "kuzi"
    // items, and the one after that shows all again.
    if (takeOffPending_) {
        takeOffPending_ = false;
        panel.showPart(lastPart_);
    } else {
        panel.showAll();
    }
}
