// The inventory screen: its frame and pages, the 36 bag cells, the page
// buttons, the item information and attribute texts; building them at every
// opening and removing them at every closing.
#include "inventory/PhoneKnapsack.h"

#include "core/lang/I_MultiLanguage.h"
#include "core/plug/Plug.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "engine/gui/I_Texture.h"
#include "inventory/InventoryWindows.h"
#include "contracts/I_UI.h"

namespace {

// Takes the caller's pointer by reference and leaves it null, whether or not there was an element;
// the null is what makes buildScreen create the element again at the next opening.
template <class T>
void removeElement(T*& e)
{
    if (e)
        e->remove();
    e = nullptr;
}

} // namespace

I_Text* PhoneKnapsack::attributeText(const std::wstring& key) const
{
    auto it = attributes_.find(key);
    return it == attributes_.end() ? nullptr : it->second;
}

void PhoneKnapsack::computeLayout()
{
    int w = 1280, h = 720;
    if (I_gEngine* engine = Plug::find(svc::gEngine))
        engine->getScreenSize(w, h);
    const int bagW = getLayoutValue(L"BagWidth");
    const int bagH = getLayoutValue(L"BagHeight");
    // Centres the bag on the screen: with a width of 1280 and a BagWidth of 1000 it spans x 140 to
    // 1140.
    bagRect_ = {(w - bagW) / 2, (h - bagH) / 2, (w - bagW) / 2 + bagW, (h - bagH) / 2 + bagH};
    // Pages hang under the frame and are placed relative to it, hence the origin at 0, 0 rather
    // than the frame's corner.
    pageRect_ = {0, 0, bagW, bagH};
    // The preview's far corner is one cell plus one step for each further column. With
    // CPreviewItemCol 4, sub size 10, size 60, left margin 20 and spacing 5 the right edge is 10 +
    // 60 + 20 + 3 * 75 = 315. The same count serves for the rows, so the grid is taken as square.
    const int c = getLayoutValue(L"CPreviewItemCol") - 1;
    const int subW = getLayoutValue(L"BagItemWSubItemSize");
    const int subH = getLayoutValue(L"BagItemHSubItemSize");
    const int size = getLayoutValue(L"CPreviewItemSize");
    previewRect_ = {getLayoutValue(L"CPreviewBGX"), getLayoutValue(L"CPreviewBGY"),
                    subW + size + getLayoutValue(L"CPreviewItemToScreenLeft") +
                        c * (subW + size + getLayoutValue(L"CPreviewItemXSpacing")),
                    subH + size + getLayoutValue(L"CPreviewItemToScreenTop") +
                        c * (subH + size + getLayoutValue(L"CPreviewItemYSpacing"))};
    const UILayoutTable& l = layout();
    tabAnchor_ = {int(float(bagW) - 295.0f * l.scaleX), int(float(bagH) - 165.0f * l.scaleY)};
}

// Loaded at first use and then shared by the base images of all cells. releaseScreen leaves it
// alone, so later openings reuse it; without an engine the result is null and the next call tries
// again.
I_Texture* PhoneKnapsack::cellTexture()
{
    if (!cellTexture_)
        if (I_gEngine* engine = Plug::find(svc::gEngine)) {
            cellTexture_ = engine->createTexture();
            if (cellTexture_)
                cellTexture_->load((knapsackPictureFolder() + L"BagItemBG.png").c_str());
        }
    return cellTexture_;
}

// Makes a panel at the first request and returns the stored one afterwards. A page first obtains
// the frame by calling this method again with Frame, which asks for no parent, so the recursion
// ends there. An unknown code gives null.
I_GUIImage* PhoneKnapsack::getPanelImage(int code)
{
    auto it = panels_.find(code);
    if (it != panels_.end())
        return it->second;
    const wchar_t* picture = nullptr;
    switch (code) {
    case Frame:
    case BagPage:
        picture = L"KnapsackBG.png";
        break;
    case CraftingPage:
        picture = L"ComposeBG.png";
        break;
    case EquipmentPage:
        picture = L"装备.png";
        break;
    default:
        return nullptr;
    }
    // The frame first: every page hangs under it.
    I_GUIImage* parent = code == Frame ? nullptr : getPanelImage(Frame);
    if (code != Frame && !parent)
        return nullptr;
    I_GUIImage* image = inventory::makeImage(knapsackPictureFolder() + picture, parent,
                                             code == Frame ? bagRect_ : pageRect_, false);
    if (image)
        panels_[code] = image;
    return image;
}

void PhoneKnapsack::setPageVisible(int code, bool visible)
{
    auto it = panels_.find(code);
    if (it != panels_.end())
        it->second->setVisible(visible);
}

bool PhoneKnapsack::pageVisible(int code)
{
    auto it = panels_.find(code);
    return it != panels_.end() && it->second->isVisible();
}

void PhoneKnapsack::createItemImages()
{
    // The column count divides below, so a missing or non-positive value falls back to 9.
    const int cols = getLayoutValue(L"BagColNum") > 0 ? getLayoutValue(L"BagColNum") : 9;
    const int itemW = getLayoutValue(L"BagItemW"), itemH = getLayoutValue(L"BagItemH");
    const int spaceX = getLayoutValue(L"BagItemXSpacing"), spaceY = getLayoutValue(L"BagItemYSpacing");
    const int maxSpaceY = getLayoutValue(L"BagItemMaxYSpacing");
    const int left0 = getLayoutValue(L"BagItemToScreenLeft"), top0 = getLayoutValue(L"BagItemToScreenTop");
    const int halfW = getLayoutValue(L"BagItemWSubItemSize") / 2;
    const int halfH = getLayoutValue(L"BagItemHSubItemSize") / 2;
    for (int i = 0; i < CellCount; ++i) {
        const int r = i / cols, c = i % cols;
        // The hotbar row keeps its own gap above it.
        const int extra = (r >= 3 && maxSpaceY != spaceY) ? maxSpaceY - spaceY : 0;
        const int left = left0 + c * (itemW + spaceX);
        // With 9 columns, cell 27 is the first of row 3. For BagItemH 80, spacing 10 and largest
        // spacing 30 its top is top0 + 270 + 20, which makes the gap above it 30; later rows keep
        // the same shift.
        const int top = top0 + r * (itemH + spaceY) + extra;
        auto cell = std::make_unique<BagImage>();
        cell->index = i;
        cell->panelCode = BagPage;
        cell->altPanelCode = Frame;
        cell->getPanelImage = [this](int code) { return getPanelImage(code); };
        cell->onClick = [this](sPostEvent& e) { onBagCellClick(e); };
        const Pos2d innerTL{left + halfW, top + halfH}, innerBR{left + itemW - halfW, top + itemH - halfH};
        cell->setLayout({left, top}, {left + itemW, top + itemH}, innerTL, innerBR, innerTL, innerBR);
        // A cell's index equals its place in the vector, which refreshCell and closeKnapsack use
        // for lookup. The cells outlive a closing; only their images are destroyed.
        cells_.push_back(std::move(cell));
    }
}

// Unlike the cells, the buttons are made anew at each opening, as releaseScreen moves the old ones
// out of buttons_. The index takes the layout's type, the kind of value onButtonClick switches on.
void PhoneKnapsack::createButtons()
{
    const std::wstring folder = knapsackPictureFolder();
    I_GUIImage* frame = getPanelImage(Frame);
    for (const ButtonLayout& l : layout().buttons) {
        auto b = std::make_unique<ButtonImage>();
        b->index = l.type;
        b->panelCode = Frame;
        b->getPanelImage = [this](int code) { return getPanelImage(code); };
        b->onClick = [this](sPostEvent& e) { onButtonClick(e); };
        const Rect2D r{l.x, l.y, l.x + l.width, l.y + l.height};
        b->setLayout({r.x1, r.y1}, {r.x2, r.y2}, {r.x1, r.y1}, {r.x2, r.y2}, {r.x1, r.y1}, {r.x2, r.y2});
        b->baseImage = inventory::makeImage(folder + l.icon, frame, r, true);
        // The pressed look is the same picture over it.
        b->selectFrame = b->createImage(folder + l.icon);
        b->setRect({r.x1, r.y1}, {r.x2, r.y2});
        buttons_.push_back(std::move(b));
    }
}

void PhoneKnapsack::createAttributeTexts()
{
    I_GUIImage* page = getPanelImage(EquipmentPage);
    if (!page)
        return;
    // Each number follows its label on the row: the label takes the row's left part.
    const int labelW = int(95.0f * layout().scaleX);
    // A marker takes the 50 units left of X1, and a number stops cutRight short of X1 to leave
    // room for it. With X 100, X1 400 and scale 1 the attack label spans 100 to 195, its number
    // 195 to 350 and its arrow 350 to 400.
    const auto rect = [this, labelW](const wchar_t* k, int cutRight, bool marker) {
        const std::wstring key = k;
        const int x1 = getLayoutValue(key + L"X1");
        return marker ? Rect2D{x1 - 50, getLayoutValue(key + L"Y"), x1, getLayoutValue(key + L"Y1")}
                      : Rect2D{getLayoutValue(key + L"X") + labelW, getLayoutValue(key + L"Y"), x1 - cutRight,
                               getLayoutValue(key + L"Y1")};
    };
    struct Row {
        const wchar_t* key;
        const wchar_t* layoutKey;
        int cutRight;
        bool marker;
        const wchar_t* label; // the language key of the row's label
    };
    const Row rows[] = {
        {L"attack", L"ATK", 50, false, L"set.攻击"},
        {L"defensive", L"HBD", 50, false, L"set.防御"},
        {L"attackArrow", L"ATK", 0, true, nullptr},
        {L"defensiveArrow", L"HBD", 0, true, nullptr},
        {L"lv", L"LEVEL", 0, false, L"set.等级"},
        {L"exp", L"EXP", 0, false, L"set.经验值"},
        {L"hp", L"HP", 0, false, L"set.生命"},
        {L"hunger", L"FOOD", 0, false, L"set.饱食"},
        {L"thirst", L"WATER", 0, false, L"set.水分"},
    };
    I_MultiLanguage* lang = Plug::find(svc::MultiLanguage);
    for (const Row& row : rows) {
        if (attributes_.count(row.key))
            continue;
        I_Text* t =
            inventory::makeText(row.marker ? L"" : L"0", page, rect(row.layoutKey, row.cutRight, row.marker));
        if (!t)
            continue;
        t->setFontSize(row.marker || row.cutRight ? 28 : 24);
        if (row.marker)
            t->setVisible(false);
        attributes_[row.key] = t;
        if (!row.label)
            continue;
        const wchar_t* text = lang ? lang->getText(row.label) : nullptr;
        const std::wstring key = row.layoutKey;
        const int x = getLayoutValue(key + L"X");
        I_Text* label = inventory::makeText(text ? text : L"", page,
                                            {x, getLayoutValue(key + L"Y"), x + labelW, getLayoutValue(key + L"Y1")},
                                            255, 190, 200, 215);
        if (!label)
            continue;
        label->setFontSize(22);
        label->setWordWrap(false);
        // Stored beside the numbers under a suffixed key so that releaseScreen removes the labels
        // in the same loop.
        attributes_[std::wstring(row.key) + L".label"] = label;
    }
}

// Builds from the parents down: frame, pages, previews and texts, cells, then the installed pages
// and the buttons. The cell objects are kept between openings, so only their missing images are
// made here.
void PhoneKnapsack::buildScreen()
{
    if (!getPanelImage(Frame))
        return; // no engine: nothing to draw
    getPanelImage(BagPage);
    getPanelImage(CraftingPage);
    getPanelImage(EquipmentPage);
    const std::wstring folder = knapsackPictureFolder();
    for (int i = 0; i < 2; ++i)
        if (!previews_[i])
            previews_[i] =
                inventory::makeImage(folder + L"KnapsackPreViewBG.png",
                                     getPanelImage(i == 0 ? CraftingPage : EquipmentPage), previewRect_, true);
    createAttributeTexts();
    if (!infoText_) {
        infoText_ = inventory::makeText(L"", getPanelImage(BagPage), {0, 0, getLayoutValue(L"BagWidth") / 2, 50},
                                        255, 255, 251, 240);
        if (infoText_)
            infoText_->setFontSize(20);
    }

    if (cells_.empty())
        createItemImages();
    I_GUIImage* bagPage = getPanelImage(BagPage);
    I_gEngine* engine = Plug::find(svc::gEngine);
    for (auto& cell : cells_) {
        if (!cell->baseImage && engine) {
            cell->baseImage = engine->createGUIImage(bagPage);
            if (cell->baseImage) {
                cell->baseImage->setImage(cellTexture());
                cell->baseImage->setScaleImage(true);
                cell->baseImage->setRect(cell->outerRect);
                cell->baseImage->setVisible(true);
            }
        }
        if (!cell->selectFrame)
            cell->selectFrame = cell->createImage(folder + L"Selkuan.png");
        if (!cell->overlay)
            cell->overlay = cell->createImage(folder + L"Selkuan2.png");
        cell->setRect({cell->innerRect.x1, cell->innerRect.y1}, {cell->innerRect.x2, cell->innerRect.y2});
    }
    // Set before the pages build, since screenBuilt and refreshCell both test it and a page may
    // use them while building.
    built_ = true;
    if (craftingPage_)
        craftingPage_->build();
    if (equipmentPage_)
        equipmentPage_->build();
    createButtons();
}

// Undoes buildScreen, children before their parents, and leaves the texts, previews and panels
// null or empty so that the next opening builds them afresh. The cell objects and the cell texture
// stay.
void PhoneKnapsack::releaseScreen()
{
    // A button may be closing the screen from its own click: free it later.
    for (auto& b : buttons_) {
        b->destroyImages();
        retiredButtons_.push_back(std::move(b));
    }
    buttons_.clear();
    for (auto& cell : cells_)
        cell->destroyImages();
    if (craftingPage_)
        craftingPage_->release();
    if (equipmentPage_)
        equipmentPage_->release();
    removeElement(infoText_);
    for (auto& a : attributes_)
        a.second->remove();
    attributes_.clear();
    for (I_GUIImage*& p : previews_)
        removeElement(p);
    // Pages before the frame: removing the frame would take them along.
    for (int code : {BagPage, CraftingPage, EquipmentPage, Frame}) {
        auto it = panels_.find(code);
        if (it != panels_.end()) {
            it->second->remove();
            panels_.erase(it);
        }
    }
    for (auto& p : panels_)
        p.second->remove();
    panels_.clear();
    built_ = false;
}

void PhoneKnapsack::refreshCell(int slot)
{
    if (!built_ || slot < 0 || slot >= SlotCount)
        return;
    BagImage& cell = *cells_[std::size_t(cellOfSlot(slot))];
    // Cleared first, so an empty slot leaves an empty cell instead of the former item.
    cell.clearItem();
    if (const BagItem* item = getBagItem(slot))
        cell.setItem(*item);
}

void PhoneKnapsack::refreshCells()
{
    for (int slot = 0; slot < SlotCount; ++slot)
        refreshCell(slot);
}

void PhoneKnapsack::openKnapsack()
{
    buildScreen();
    setPageVisible(BagPage, true);
    setPageVisible(Frame, true);
    notifyPanelOpen(true, 1);
    shown_ = true;
    if (I_UI* u = ui())
        u->setHudVisible(false);
    // The texts were just made with their starting contents, so the stored properties are written
    // into them again. The loop runs over a copy, which stays valid even if updateProperty changes
    // properties_.
    const std::map<std::wstring, std::wstring> replay = properties_;
    for (const auto& p : replay)
        updateProperty(p.first.c_str(), p.second.c_str());
    refreshCells();
    syncShortcutBar(-1);
}

void PhoneKnapsack::closeKnapsack()
{
    setPageVisible(EquipmentPage, false);
    setPageVisible(CraftingPage, false);
    setPageVisible(Frame, false);
    furnace_.open = cookingPot_.open = chest_.open = false;
    for (KnapsackPage* p : sidePanels_)
        if (p->isOpen())
            p->close();
    // Balances the notice sent by openKnapsack, so a close without an opening sends none.
    if (shown_)
        notifyPanelOpen(false, 1);
    shown_ = false;
    if (selectedCell_ >= 0 && cells_[std::size_t(selectedCell_)]->overlay)
        cells_[std::size_t(selectedCell_)]->overlay->setVisible(false);
    selectedCell_ = -1;
    singleUnit_ = false;
    if (I_UI* u = ui())
        u->setHudVisible(true);
    // Comes after the steps above because they still use the panels and the overlay that this
    // removes.
    releaseScreen();
    syncShortcutBar(-1);
}

// Keeps a bare pointer, so the page must live as long as it is installed. While the screen is up
// the old page is released and the new one built at once; otherwise buildScreen builds it at the
// next opening. A null page leaves the button without one.
void PhoneKnapsack::setPage(int buttonType, KnapsackPage* page)
{
    KnapsackPage*& slot = buttonType == CraftingButton ? craftingPage_ : equipmentPage_;
    // For another button type the reference above is bound to equipmentPage_, but this returns
    // before anything is written.
    if (buttonType != CraftingButton && buttonType != EquipmentButton)
        return;
    if (slot && built_)
        slot->release();
    slot = page;
    if (slot && built_)
        slot->build();
}

// Keeps a bare pointer without owning it; closeKnapsack walks the panels in the order they were
// added and closes those that are open. A null is ignored here.
void PhoneKnapsack::addSidePanel(KnapsackPage* panel)
{
    if (panel)
        sidePanels_.push_back(panel);
}

void PhoneKnapsack::onButtonClick(sPostEvent& e)
{
    // All three pages are hidden first and the frame stays, so at most the chosen page is shown.
    setPageVisible(EquipmentPage, false);
    setPageVisible(BagPage, false);
    setPageVisible(CraftingPage, false);
    switch (e.index) {
    case CloseButton:
        if (pageVisible(Frame))
            closeKnapsack();
        break;
    case BagButton:
        setPageVisible(BagPage, true);
        break;
    case CraftingButton:
        if (craftingPage_)
            craftingPage_->refresh();
        setPageVisible(CraftingPage, true);
        break;
    case EquipmentButton:
        if (equipmentPage_)
            equipmentPage_->refresh();
        setPageVisible(EquipmentPage, true);
        break;
    default:
        break;
    }
}
