// The furnace: slot 0 the material, 1 the fuel, 2 the output, fed from a
// list of the bag's smeltable and burnable stacks.
#include "inventory/StationPanels.h"
#include "base/SItem.h"
#include "core/config/ConfigLoader.h"
#include "engine/gui/I_GUIImage.h"

#include <boost/property_tree/ptree.hpp>

Furnace::Furnace() = default;

// The scheduled check captures this, so it must not outlive the object.
Furnace::~Furnace() { cancelComposeCheck(); }

// Both readers get an empty report, so faults in these tables are not told from here.
void Furnace::loadTables(const std::wstring& resourceRoot)
{
    smeltRules = smeltRulesOf(
        readSynthesisList(loadConfigFile((resourceRoot + L"config/合成表.jml").c_str()), TableReport()));
    fuels = readFuelTable(loadConfigFile((resourceRoot + L"config/fuel.jml").c_str()), TableReport());
}

// Positions are given for a scale of 1 and cut to whole pixels: at 0.5 the fuel cell lands at 341,
// 205. The images are released at the end, so the panel starts closed, and open builds them.
void Furnace::createFurnace(const std::wstring& root, int width, int height, float sx, float sy)
{
    uiRoot = root;
    screenWidth = width;
    screenHeight = height;
    layoutSwitch(PanelCode, sx, sy);
    layoutCell(fuelCell, PanelCode, int(682 * sx), int(411 * sy));
    fuelCell.onClick = [this](sPostEvent&) { takeBack(FuelSlot); };
    layoutCell(materialCell, PanelCode, int(681 * sx), int(109 * sy));
    materialCell.onClick = [this](sPostEvent&) { takeBack(MaterialSlot); };
    layoutCell(outputCell, PanelCode, int(911 * sx), int(213 * sy));
    outputCell.onClick = [this](sPostEvent&) { takeBack(OutputSlot); };
    levelRect = {int(869 * sx), int(172 * sy), int(869 * sx + 174 * sx), int(172 * sy + 174 * sy)};
    fireRect = {int(674 * sx), int(216 * sy), int(674 * sx + 112 * sx), int(216 * sy + 132 * sy)};
    levelPath = uiRoot + L"Furnace/level/";
    firePath = uiRoot + L"Furnace/fire/";
    createList(PanelCode, sx, sy, false);
    releaseImages();
    // The id is -1 while the furnace is closed and 0 right after open; runComposeCheck asks for
    // nothing until it is positive.
    box.containerId = -1;
}

void Furnace::createBackground() { createPanelBackground(uiRoot + L"Furnace/furnaceBG.png"); }

void Furnace::buildImages()
{
    createBackground();
    buildCellImages(switchButton, true);
    buildCellImages(fuelCell, false);
    buildCellImages(materialCell, false);
    buildCellImages(outputCell, false);
    recipeList.rebuild();
    buildFrames(PanelCode);
}

void Furnace::releaseImages()
{
    releaseFrames();
    switchButton.destroyImages();
    fuelCell.destroyImages();
    materialCell.destroyImages();
    outputCell.destroyImages();
    recipeList.release(); // before the panel image it hangs under
    clearList();
    if (background)
        background->remove();
    background = nullptr;
}

bool Furnace::open()
{
    box.containerId = 0;
    buildImages();
    if (background)
        background->setVisible(true);
    open_ = true;
    refreshList();
    // A fire timer that was asked for while the panel was closed starts now that the images exist.
    if (timerPending) {
        createFireTimer();
        timerPending = false;
    }
    return true;
}

// A second call does nothing. The cells are emptied along with the images, so their contents have
// to come again through onProp after the next open.
void Furnace::close()
{
    if (!open_)
        return;
    stopFireTimer();
    cancelComposeCheck();
    if (background)
        background->setVisible(false);
    open_ = false;
    fuelCell.clearItem();
    materialCell.clearItem();
    outputCell.clearItem();
    releaseImages();
    box.containerId = -1;
}

void Furnace::refreshList()
{
    clearList();
    for (int s = 0; s < 36; ++s) {
        BagItem* b = getBagItem ? getBagItem(s) : nullptr;
        if (!b || (!smeltRules.count(b->itemId) && !isFuel(b->itemId)))
            continue;
        BagItem copy = *b;
        // The moves that start from the list use this slot, so it is set to the bag slot that was
        // read.
        copy.slot = s;
        if (!addToList(copy))
            break;
    }
    recipeList.snapBack(); // a shorter list than before comes back into view
}

// Decides where a tapped stack goes. An item that both smelts and burns goes to the material if
// that cell is empty or the fuel cell holds another item. When both cells hold it, the smaller
// count gets it and a tie goes to the material: 3 and 3 feeds the material, then 4 and 3 feeds the
// fuel.
void Furnace::onListItem(const BagItem& e, int)
{
    // 2 hides neither kind, so a tap in the list ends the filter that a cell tap left behind.
    setListFilter(2);
    if (!moveItemLoose)
        return;
    const int d = e.itemId;
    const ItemPos from{0, std::uint16_t(e.slot), -1};
    BagItem* m = materialCell.getItem();
    BagItem* f = fuelCell.getItem();
    if (m && m->itemId == 0)
        m = nullptr; // the output preview never sits here, but a zero id is no item
    if (smeltRules.count(d)) {
        const bool fuel = isFuel(d);
        const bool toMaterial = !m || !fuel || (f && f->itemId != d) ||
                                (m && f && m->itemId == d && f->itemId == d && m->count <= f->count);
        if (toMaterial) {
            moveItemLoose(from, {1, MaterialSlot, box.containerId}, 1);
            return;
        }
    }
    if (!isFuel(d))
        return;
    if (!f || f->itemId == d) {
        moveItemLoose(from, {1, FuelSlot, box.containerId}, 1);
        return;
    }
    // One fuel at a time: the other one has to come out first.
    if (tell)
        tell(L"set.燃料格已有别的燃料");
}

BagImage* Furnace::cellOf(int slot)
{
    switch (slot) {
    case MaterialSlot:
        return &materialCell;
    case FuelSlot:
        return &fuelCell;
    case OutputSlot:
        return &outputCell;
    default:
        return nullptr;
    }
}

// The filter is set before the cell is looked at, so a tap on an empty cell still narrows the
// list. The output is returned as a whole stack, material and fuel one piece at a time.
void Furnace::takeBack(int slot)
{
    setListFilter(slot);
    BagImage* cell = cellOf(slot);
    BagItem* item = cell ? cell->getItem() : nullptr;
    // The output's preview (id 0, count 0) is a picture, not an item.
    if (!item || item->itemId == 0 || item->count < 1)
        return;
    returnItem(*item, {1, std::uint16_t(slot), box.containerId}, slot == OutputSlot ? item->count : 1);
}

// Slot 0 hides the fuels, slot 1 the materials, and any other slot shows both. Fuel is tested
// first, so an item that is both counts as fuel here: hidden for 0, shown for 1.
void Furnace::setListFilter(int slot)
{
    for (int i = 0; i < 8 && i < recipeList.filledCount(); ++i) {
        const int id = recipeList.getItemId(i);
        bool shown = true;
        if (isFuel(id))
            shown = slot != 0;
        else if (smeltRules.count(id))
            shown = slot != 1;
        recipeList.setItemVisible(i, shown);
    }
}

// Each record replaces its cell: the cell is cleared first, so a record without an item empties
// it. A material without a smelting rule also leaves its cell empty.
void Furnace::onProp(const Prop& p)
{
    std::unique_ptr<BagItem> item(makeBagItem ? makeBagItem(&p) : nullptr);
    if (p.slot == OutputSlot) {
        outputCell.clearItem();
        if (item)
            outputCell.setItem(*item);
    } else if (p.slot == FuelSlot) {
        fuelCell.clearItem();
        if (item)
            fuelCell.setItem(*item);
    } else if (p.slot == MaterialSlot) {
        materialCell.clearItem();
        auto rule = item ? smeltRules.find(item->itemId) : smeltRules.end();
        if (item && rule != smeltRules.end()) {
            materialCell.setItem(*item);
            // Shows what the new material will become, built from the result's definition. The
            // zero id and count keep takeBack from handing the picture out as an item.
            outputCell.clearItem();
            BagItem preview;
            preview.itemId = 0;
            preview.count = 0;
            preview.shadeShown = 1;
            if (const SItem* def = getItemDef ? getItemDef(rule->second.resultId) : nullptr) {
                preview.iconPath2 = def->iconPath2;
                preview.iconPath = def->iconPath2;
                preview.name = def->name;
                preview.kind = def->type;
            }
            outputCell.setItem(preview);
        }
    }
    chackIsCanCompose();
}

// The check runs later through the scheduler, which close and the destructor cancel.
void Furnace::chackIsCanCompose()
{
    scheduleComposeCheck([this] { runComposeCheck(); });
}

void Furnace::runComposeCheck()
{
    // The state is tested when the check runs, since it may have changed since the check was
    // scheduled.
    if (!open_ || box.containerId <= 0)
        return;
    BagItem* m = materialCell.getItem();
    if (!m)
        return;
    auto rule = smeltRules.find(m->itemId);
    if (rule == smeltRules.end())
        return;
    selectedResultId = rule->second.resultId;
    BagItem* out = outputCell.getItem();
    // Burn time that is left counts like fuel in the cell, so smelting can go on after the last
    // piece of fuel is used up.
    if ((fuelCell.getItem() || burnLeft() > 0) && (!out || out->itemId == selectedResultId) && compoundItem)
        compoundItem(selectedResultId, box.containerId);
}

bool Furnace::onTouch(bool pressed, float x, float y)
{
    bool used = touchList(pressed, x, y);
    // Every cell is offered every touch: each one hides its selection frame,
    // so only the cell just picked is lit.
    // The switch comes last: its lift closes the panel.
    for (BagImageBase* c : {static_cast<BagImageBase*>(&fuelCell), static_cast<BagImageBase*>(&materialCell),
                            static_cast<BagImageBase*>(&outputCell), static_cast<BagImageBase*>(&switchButton)})
        used = c->eventTouch(pressed, x, y) || used;
    // An open panel uses up touches that hit nothing too, so they do not pass through it. After
    // the switch has closed it, only used still tells that the touch was taken.
    return used || open_;
}
