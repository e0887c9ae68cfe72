// The cooking pot: six material slots (a recipe's material index is its
// slot), a fuel slot and a result slot, fed from a list of the cooking
// recipes and the bag's fuels.
#include "inventory/StationPanels.h"
#include "base/SItem.h"
#include "core/config/ConfigLoader.h"
#include "engine/gui/I_GUIImage.h"

#include <boost/property_tree/ptree.hpp>

// The cells are made once and their place is their slot; create() only lays them out, so it can
// run again.
CookingPot::CookingPot()
{
    for (int i = 0; i < MaterialSlots; ++i)
        materialCells.push_back(std::make_unique<BagImage>());
}

// The scheduled check holds this, so it must be cancelled before the pot goes.
CookingPot::~CookingPot()
{
    cancelComposeCheck();
    clearPreviewItems();
}

// Loads the tables and places the cells without making images; open() does that. It ends in the
// closed state, with container id -1.
void CookingPot::create(const std::wstring& root, int width, int height, float sx, float sy,
                        const std::wstring& resourceRoot)
{
    uiRoot = root;
    screenWidth = width;
    screenHeight = height;
    recipes_.clear();
    // Only type 1 recipes are kept, in table order. refreshList and onListItem both count on
    // positions in recipes_.
    auto all = readSynthesisList(loadConfigFile((resourceRoot + L"config/合成表.jml").c_str()), TableReport());
    for (auto& s : all)
        if (s->type == 1)
            recipes_.push_back(std::move(s));
    fuels = readFuelTable(loadConfigFile((resourceRoot + L"config/fuel.jml").c_str()), TableReport());

    const int w = cellW(), h = cellH();
    layoutSwitch(PanelCode, sx, sy);
    createList(PanelCode, sx, sy, true);

    layoutCell(fuelCell, PanelCode, int(649 * sx), int(457 * sy));
    fuelCell.index = FuelSlot;
    fuelCell.onClick = [this](sPostEvent&) { takeBack(FuelSlot); };
    layoutCell(resultCell, PanelCode, int(920 * sx), int(331 * sy));
    resultCell.index = ResultSlot;
    resultCell.onClick = [this](sPostEvent&) { takeBack(ResultSlot); };
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            BagImage& cell = *materialCells[std::size_t(3 * r + c)];
            layoutCell(cell, PanelCode, int(648 * sx + c * (49 * sx + w)), int(75 * sy + r * (21 * sy + h)));
            // Slots run along the rows: 0 to 2 on top, 3 to 5 below.
            cell.index = 3 * r + c;
            // A click on any material cell takes one piece out of every filled slot, not just the
            // one clicked.
            cell.onClick = [this](sPostEvent&) { returnMaterials(false); };
        }

    fireRect = {int(640 * sx), int(280 * sy), int(640 * sx + 112 * sx), int(280 * sy + 132 * sy)};
    levelRect = {int(764 * sx), int(317 * sy), int(764 * sx + 130 * sx), int(317 * sy + 97 * sy)};
    firePath = uiRoot + L"cooking/fire/";
    levelPath = uiRoot + L"cooking/level/";
    releaseImages();
    box.containerId = -1;
}

void CookingPot::createBackground() { createPanelBackground(uiRoot + L"cooking/pot.png"); }

// The background comes first, as the other images hang under it.
void CookingPot::buildImages()
{
    createBackground();
    buildCellImages(switchButton, true);
    buildCellImages(fuelCell, false);
    buildCellImages(resultCell, false);
    for (auto& c : materialCells)
        buildCellImages(*c, false);
    recipeList.rebuild();
    buildFrames(PanelCode);
}

void CookingPot::releaseImages()
{
    releaseFrames();
    switchButton.destroyImages();
    fuelCell.destroyImages();
    resultCell.destroyImages();
    for (auto& c : materialCells)
        c->destroyImages();
    recipeList.release(); // before the panel image it hangs under
    clearList();
    if (background)
        background->remove();
    background = nullptr;
}

bool CookingPot::open()
{
    // 0 means open with the container not yet known, -1 means closed; runComposeCheck waits for an
    // id above 0.
    box.containerId = 0;
    buildImages();
    open_ = true;
    if (background)
        background->setVisible(true);
    // A pending fire timer starts only now that the images exist, and the flag is cleared so that
    // the next opening does not start it again.
    if (timerPending) {
        createFireTimer();
        timerPending = false;
    }
    refreshList();
    return true;
}

// Stops the timer and the scheduled check before the cells are emptied, so neither runs on a
// closed panel. A second call returns at once.
void CookingPot::close()
{
    if (!open_)
        return;
    stopFireTimer();
    cancelComposeCheck();
    open_ = false;
    if (background)
        background->setVisible(false);
    fuelCell.clearItem();
    resultCell.clearItem();
    for (auto& c : materialCells)
        c->clearItem();
    clearPreviewItems();
    contents.clear();
    previewMode = false;
    selectedRecipeId = 0;
    releaseImages();
    box.containerId = -1;
}

// Lists the recipes first, in the order of recipes_, then the bag's fuels. onListItem takes an
// entry's position as its recipe index, so nothing may be put before or between the recipes.
void CookingPot::refreshList()
{
    clearList();
    std::map<int, int> held;
    for (int s = 0; s < 36; ++s)
        if (BagItem* b = getBagItem ? getBagItem(s) : nullptr)
            if (b->count > 0)
                held[b->itemId] += b->count;
    for (const auto& r : recipes_) {
        std::map<int, int> needed;
        // Each slot takes one piece, so an id counts once per slot: a recipe with it in 3 slots
        // and 7 in the bag can be cooked 7 / 3 = 2 times.
        for (const auto& m : r->materials)
            if (m.second->itemId > 0)
                needed[m.second->itemId] += 1;
        int makeable = 99999;
        for (const auto& n : needed) {
            const int have = held.count(n.first) ? held[n.first] : 0;
            if (have < n.second) {
                makeable = 0;
                break;
            }
            makeable = std::min(makeable, have / n.second);
        }
        BagItem e;
        e.itemId = r->id;
        e.slot = 0;
        e.stackable = 1;
        if (const SItem* def = getItemDef ? getItemDef(r->id) : nullptr) {
            e.kind = def->type;
            e.name = def->name;
            e.iconPath2 = def->iconPath2;
            e.iconPath = def->iconPath2;
        }
        e.count = makeable;
        e.recipeType = 1;
        addToList(e);
    }
    for (int s = 0; s < 36; ++s)
        if (BagItem* b = getBagItem ? getBagItem(s) : nullptr)
            if (isFuel(b->itemId)) {
                BagItem copy = *b;
                // For a fuel this is the bag slot that onListItem moves a piece from.
                copy.slot = s;
                addToList(copy);
            }
    recipeList.snapBack(); // a shorter list than before comes back into view
}

void CookingPot::show(BagImage& cell, const BagItem& item)
{
    cell.clearItem();
    cell.setItem(item);
}

void CookingPot::clearPreviewItems() { previewItems.clear(); }

// Handles three cases: a fuel sends one piece to the fuel slot, a recipe that cannot be made is
// shown as a preview, and a makeable one has its materials moved into the pot.
void CookingPot::onListItem(const BagItem& e, int position)
{
    if (!moveItemLoose)
        return;
    // The type test keeps a recipe whose result is itself a fuel from being taken for a fuel
    // entry.
    if (isFuel(e.itemId) && e.recipeType != 1) {
        BagItem* f = fuelCell.getItem();
        // A different fuel already in the slot blocks the move.
        if (!f || f->itemId == e.itemId)
            moveItemLoose({0, std::uint16_t(e.slot), -1}, {2, FuelSlot, box.containerId}, 1);
        return;
    }
    if (position < 0 || position >= int(recipes_.size()) || recipes_[std::size_t(position)]->id != e.itemId)
        return;
    const Synthesis& recipe = *recipes_[std::size_t(position)];
    BagItem marked = e;
    marked.anyMaterial = 1;
    // A count of 0 marks the result as a picture: takeBack ignores items below 1.
    marked.count = 0;
    if (e.count < 1) {
        if (recipe.id == selectedRecipeId)
            return;
        selectedRecipeId = 0;
        // Set before the materials go back, so that onProp's reports about them update contents
        // but leave the preview cells alone.
        previewMode = true;
        returnMaterials(true);
        for (auto& c : materialCells)
            c->clearItem();
        clearPreviewItems();
        show(resultCell, marked);
        selectedEntry = marked;
        std::map<int, int> needed;
        for (const auto& m : recipe.materials) {
            const int slot = m.first;
            // Leaving the loop here relies on the materials coming in ascending slot order.
            if (slot >= MaterialSlots)
                break;
            const int id = m.second->itemId;
            if (id <= 0)
                continue;
            auto item = std::make_unique<BagItem>();
            item->itemId = id;
            item->stackable = 0;
            item->count = 0;
            if (const SItem* def = getItemDef ? getItemDef(id) : nullptr) {
                item->name = def->name;
                item->iconPath2 = def->iconPath2;
                item->iconPath = def->iconPath2;
                item->kind = def->type;
            }
            needed[id] += 1;
            show(*materialCells[std::size_t(slot)], *item);
            previewItems[slot] = std::move(item);
        }
        for (auto& c : materialCells) {
            BagItem* it = c->getItem();
            if (!it)
                continue;
            const int have = getItemCount ? getItemCount(it->itemId) : 0;
            // Compared with the need over all slots: with 1 held and 2 slots to fill, both cells
            // are shaded.
            if (have < needed[it->itemId])
                c->setShadeVisible(true);
        }
        return;
    }
    previewMode = false;
    // Empty cells do not count as a difference, so clicking the same recipe again adds one more
    // piece to each slot instead of starting over.
    bool differs = e.itemId != selectedRecipeId;
    for (int slot = 0; slot < MaterialSlots && !differs; ++slot) {
        BagItem* it = materialCells[std::size_t(slot)]->getItem();
        if (!it)
            continue;
        auto m = recipe.materials.find(slot);
        if (m == recipe.materials.end() || m->second->itemId != it->itemId)
            differs = true;
    }
    if (differs) {
        // Must come before the cells are cleared, since it reads from them what to give back.
        returnMaterials(true);
        selectedRecipeId = e.itemId;
        for (auto& c : materialCells)
            c->clearItem();
        clearPreviewItems();
    }
    show(resultCell, marked);
    selectedEntry = marked;
    std::vector<int> ids;
    for (const auto& m : recipe.materials) {
        if (m.first >= MaterialSlots)
            break;
        ids.push_back(m.second->itemId);
    }
    const std::vector<int> from = takeMaterialSlots ? takeMaterialSlots(ids) : std::vector<int>{};
    // k moves on only for slots that need a material: for ids 5, 0, 7 and bag slots 12, 3, pot
    // slot 0 is filled from 12 and slot 2 from 3. If fewer bag slots come back, the remaining pot
    // slots get nothing.
    std::size_t k = 0;
    for (const auto& m : recipe.materials) {
        if (m.first >= MaterialSlots || k >= from.size())
            break;
        if (m.second->itemId == 0)
            continue;
        moveItemLoose({0, std::uint16_t(from[k]), -1}, {2, std::uint16_t(m.first), box.containerId}, 1);
        ++k;
    }
}

// Fuel comes back one piece per click, the result as a whole stack.
void CookingPot::takeBack(int slot)
{
    BagImage& cell = slot == FuelSlot ? fuelCell : resultCell;
    BagItem* item = cell.getItem();
    if (!item || item->count < 1)
        return;
    returnItem(*item, {2, std::uint16_t(slot), box.containerId}, slot == FuelSlot ? 1 : item->count);
}

void CookingPot::returnMaterials(bool whole)
{
    for (int slot = 0; slot < MaterialSlots; ++slot) {
        BagItem* item = materialCells[std::size_t(slot)]->getItem();
        // Preview items are pictures only: the pot does not hold them.
        if (!item || item->count < 1)
            continue;
        returnItem(*item, {2, std::uint16_t(slot), box.containerId}, whole ? item->count : 1);
    }
}

// Brings one slot up to date with a report; no item means the slot is now empty. In preview mode a
// material goes into contents only.
void CookingPot::onProp(const Prop& p)
{
    std::unique_ptr<BagItem> item(makeBagItem ? makeBagItem(&p) : nullptr);
    if (p.slot == ResultSlot) {
        resultCell.clearItem();
        if (item)
            resultCell.setItem(*item);
    } else if (p.slot == FuelSlot) {
        fuelCell.clearItem();
        if (item)
            fuelCell.setItem(*item);
    } else if (p.slot >= 0 && p.slot < MaterialSlots) {
        if (!item) {
            contents.erase(p.slot);
            if (!previewMode)
                materialCells[std::size_t(p.slot)]->clearItem();
        } else {
            if (getItemCount && getItemCount(item->itemId) == 0)
                item->anyMaterial = 1;
            contents[p.slot] = std::make_unique<BagItem>(*item);
            if (!previewMode)
                show(*materialCells[std::size_t(p.slot)], *item);
        }
        // A change of materials puts the picked recipe's marked entry back into the result cell.
        resultCell.clearItem();
        if (selectedEntry.itemId != 0)
            resultCell.setItem(selectedEntry);
    }
    chackIsCanCompose();
}

// Deferred because each slot is reported by its own onProp call, so a check made at once could see
// a half-filled recipe.
void CookingPot::chackIsCanCompose()
{
    scheduleComposeCheck([this] { runComposeCheck(); });
}

// Compares slot by slot, with an empty cell as id 0, so the right materials in the wrong slots do
// not match. The first match sets selectedRecipeId; without one it stays as it was.
bool CookingPot::matchRecipe()
{
    for (const auto& r : recipes_) {
        bool all = true;
        for (const auto& m : r->materials) {
            if (m.first >= MaterialSlots)
                break;
            BagItem* it = materialCells[std::size_t(m.first)]->getItem();
            if ((it ? it->itemId : 0) != m.second->itemId) {
                all = false;
                break;
            }
        }
        if (all) {
            selectedRecipeId = r->id;
            return true;
        }
    }
    return false;
}

// Asks for cooking only with a known container, at least one real material, and fuel in the slot
// or still burning.
void CookingPot::runComposeCheck()
{
    if (!open_ || box.containerId <= 0)
        return;
    bool any = false;
    for (auto& c : materialCells)
        if (BagItem* it = c->getItem())
            if (it->count > 0)
                any = true;
    if (!any)
        return;
    if (!fuelCell.getItem() && burnLeft() <= 0)
        return;
    matchRecipe();
    if (BagItem* r = resultCell.getItem())
        if (r->itemId != selectedRecipeId)
            return;
    if (compoundItem)
        compoundItem(selectedRecipeId, box.containerId);
}

bool CookingPot::onTouch(bool pressed, float x, float y)
{
    bool used = touchList(pressed, x, y);
    // Every cell is offered every touch: each one hides its selection frame,
    // so only the cell just picked is lit.
    for (auto& c : materialCells)
        used = c->eventTouch(pressed, x, y) || used;
    // The switch comes last: its lift closes the panel.
    for (BagImageBase* c : {static_cast<BagImageBase*>(&fuelCell), static_cast<BagImageBase*>(&resultCell),
                            static_cast<BagImageBase*>(&switchButton)})
        used = c->eventTouch(pressed, x, y) || used;
    // An open panel claims every touch, even one that hits no cell.
    return used || open_;
}
