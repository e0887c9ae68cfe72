/*
 * Holds what the cooking pot and the furnace share: reading fuel and smelting rules, the countdown
 * pictures, the item list, and moving items back to the bag. A box record is copied whole into
 * box, and a timer then counts its burn and work fields down and shows the matching frames until
 * the next record overwrites them. Taps go through the recipe list to onListItem. Contact with the
 * inventory runs through callbacks, which must be set before the panels are laid out.
 */
#include "inventory/StationPanels.h"
#include "core/plug/Plug.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/gui/I_GUIImage.h"

#include <IGUIElement.h>
#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

using boost::property_tree::wptree;

std::map<int, FuelRow> readFuelTable(const wptree& doc, const TableReport& report)
{
    std::map<int, FuelRow> out;
    auto table = doc.get_child_optional(L"Fuel");
    if (!table) {
        if (report)
            report(L"fuel.jml: no \"Fuel\" element; nothing burns");
        return out;
    }
    for (const auto& child : *table) {
        if (!child.first.empty() && child.first[0] == L'<')
            continue;
        FuelRow row;
        row.id = tableInt(child.second.get<std::wstring>(L"id", L""));
        row.time = tableInt(child.second.get<std::wstring>(L"time", L""));
        out[row.id] = row;
    }
    return out;
}

std::map<int, SmeltRule> smeltRulesOf(const std::vector<std::unique_ptr<Synthesis>>& recipes)
{
    std::map<int, SmeltRule> out;
    for (const auto& s : recipes) {
        if (s->type != 3 || s->materials.empty())
            continue;
        // Only the material with the lowest index identifies a smelting recipe; when two recipes
        // share it, the later one wins.
        const int material = s->materials.begin()->second->itemId;
        out[material] = SmeltRule{material, s->time, s->id};
    }
    return out;
}

// Maps elapsed time to a frame from 0 to 10. With total 110 a step is 10, so 30 left gives 80 / 10
// = frame 8; 0 left gives 11, cut to 10. More left than total gives a negative number, raised to
// 0, and a total of 0 or less returns before the division.
int countdownFrame(int left, int total)
{
    if (total <= 0 || total - left == 0)
        return 0;
    const float step = float(total) / 11.0f;
    const float f = std::trunc(float(total - left) / step);
    return int(std::min(10.0f, std::max(0.0f, f)));
}

// ---- CrossKnapsackBase

CrossKnapsackBase::~CrossKnapsackBase() { cancelComposeCheck(); } // the timer goes with its last pointer

// Reads four bytes at a byte offset inside box. The offsets depend on the member order and packing
// of BoxInfo, so changing that struct means changing each offset used here and in setField; memcpy
// avoids any alignment demand.
int CrossKnapsackBase::field(int offset) const
{
    std::int32_t v = 0;
    std::memcpy(&v, reinterpret_cast<const unsigned char*>(&box) + offset, sizeof v);
    return v;
}

void CrossKnapsackBase::setField(int offset, int v)
{
    const std::int32_t w = v;
    std::memcpy(reinterpret_cast<unsigned char*>(&box) + offset, &w, sizeof w);
}

void CrossKnapsackBase::onBoxInfo(const BoxInfo& info)
{
    // An id of 0 means no container yet, so the first record is taken whatever its id; afterwards
    // records of other containers are dropped.
    if (box.containerId != 0 && box.containerId != info.containerId)
        return;
    box = info;
    if (!fireTimer)
        createFireTimer();
    if (fireTimer && !fireTimerRunning) {
        fireTimer->start();
        fireTimerRunning = true;
    }
}

void CrossKnapsackBase::createFireTimer()
{
    I_TimerFactory* timers = Plug::find(svc::TimerFactory);
    if (!timers)
        return;
    fireTimer = timers->createTimer();
    if (!fireTimer)
        return;
    fireTimer->setInterval(1000);
    fireTimer->setCallback([this] { onFireTick(); }, "");
}

// Keeps the timer object, so the next onBoxInfo can start it again without creating one.
void CrossKnapsackBase::stopFireTimer()
{
    if (fireTimer && fireTimerRunning)
        fireTimer->stop();
    fireTimerRunning = false;
}

void CrossKnapsackBase::onFireTick()
{
    // Counts locally between records. When the burn count goes from 1 to 0, the work count is set
    // to 0 and both pictures show frame 10; one tick later both are -1 and no frame is shown.
    setField(20, burnLeft() - 1);
    setField(12, workLeft() - 1);
    for (int i = 0; i < Frames; ++i) {
        setFireImage(true, i, false);
        setFireImage(false, i, false);
    }
    bool burning = true;
    if (burnLeft() < 1) {
        if (burnLeft() == 0) {
            setField(12, 0);
            setFireImage(false, 10, true);
        }
        burning = false;
    }
    if (workLeft() == 0)
        setFireImage(true, 10, true);
    else if (workLeft() >= 1 && burning)
        setFireImage(true, countdownFrame(workLeft(), workTotal()), true);
    if (burning)
        setFireImage(false, countdownFrame(burnLeft(), burnTotal()), true);
}

void CrossKnapsackBase::returnItem(const BagItem& item, ItemPos from, int n)
{
    if (!findBagPlace || !moveItemLoose)
        return;
    BagItem copy = item;
    copy.images = BagItemImages{};
    std::vector<int> excluded;
    // Spreads n over several places: with 30 to return, a stack with room for 10 takes 10 and an
    // empty slot, marked by itemId -1, the other 20. Each slot tried is excluded from the next
    // search. If no place is left, the rest stays where it was.
    while (n > 0) {
        std::unique_ptr<BagItem> p(findBagPlace(&copy, excluded));
        if (!p)
            return;
        excluded.push_back(p->slot);
        const ItemPos to{0, std::uint16_t(p->slot), -1};
        if (p->itemId == -1) {
            moveItemLoose(from, to, n);
            return;
        }
        const int room = p->maxStack - p->count;
        if (room <= 0)
            continue;
        if (n <= room) {
            moveItemLoose(from, to, n);
            return;
        }
        moveItemLoose(from, to, room);
        n -= room;
    }
}

void CrossKnapsackBase::scheduleComposeCheck(std::function<void()> check)
{
    // One check for a burst of records: each record restarts the wait.
    I_TimerFactory* timers = Plug::find(svc::TimerFactory);
    if (!timers)
        return;
    cancelComposeCheck();
    composeCall_ = timers->addDelayCall(
        [this, check] {
            // Cleared before check runs, so a check that schedules another does not try to cancel
            // the call that has just fired.
            composeCall_ = -1;
            check();
        },
        500);
}

void CrossKnapsackBase::cancelComposeCheck()
{
    if (composeCall_ == -1)
        return;
    if (I_TimerFactory* timers = Plug::find(svc::TimerFactory))
        timers->cancelDelayCall(composeCall_);
    composeCall_ = -1;
}

int CrossKnapsackBase::cellW() const
{
    return getLayoutValue ? getLayoutValue(L"BagItemWSize") + getLayoutValue(L"BagItemWSubItemSize") : 0;
}

int CrossKnapsackBase::cellH() const
{
    return getLayoutValue ? getLayoutValue(L"BagItemHSize") + getLayoutValue(L"BagItemHSubItemSize") : 0;
}

// The outer rectangle is a full cell and the inner one loses half the sub-item size on each side:
// size 80 and sub size 10 give 90 outside and 80 inside.
void CrossKnapsackBase::layoutCell(BagImage& cell, int panelCode, int x, int y)
{
    const int w = cellW(), h = cellH();
    const int mx = getLayoutValue ? getLayoutValue(L"BagItemWSubItemSize") / 2 : 0;
    const int my = getLayoutValue ? getLayoutValue(L"BagItemHSubItemSize") / 2 : 0;
    cell.panelCode = panelCode;
    cell.altPanelCode = panelCode;
    cell.getPanelImage = getPanelImage;
    cell.setLayout({x, y}, {x + w, y + h}, {x + mx, y + my}, {x + w - mx, y + h - my}, {x + mx, y + my},
                   {x + w - mx, y + h - my});
}

void CrossKnapsackBase::buildCellImages(BagImageBase& cell, bool isSwitch)
{
    const Rect2D o = cell.getOuterRect(), in = cell.getInnerRect();
    const std::wstring base = isSwitch ? uiRoot + L"开关/未点击.png" : uiRoot + L"Knapsack/BagItemBG.png";
    cell.baseImage = cell.createImage(base);
    if (cell.baseImage) {
        cell.baseImage->setRect(o);
        cell.baseImage->setVisible(true);
    }
    cell.selectFrame = cell.createImage(isSwitch ? base : uiRoot + L"Knapsack/Selkuan.png");
    // The close switch hangs over the panel's top edge: drawn whole, clipped
    // by the screen only, not by the panel.
    if (isSwitch)
        for (I_GUIImage* image : {cell.baseImage, cell.selectFrame})
            if (image)
                image->guiElement()->setNotClipped(true);
    if (isSwitch)
        cell.setRect({o.x1, o.y1}, {o.x2, o.y2});
    else
        cell.setRect({in.x1, in.y1}, {in.x2, in.y2});
}

I_GUIImage* CrossKnapsackBase::frameImage(bool level, int frame) const
{
    if (frame < 0 || frame >= Frames)
        return nullptr;
    return (level ? levelImages : fireImages)[std::size_t(frame)];
}

void CrossKnapsackBase::setFireImage(bool level, int frame, bool visible)
{
    if (I_GUIImage* image = frameImage(level, frame))
        image->setVisible(visible);
}

void CrossKnapsackBase::createPanelBackground(const std::wstring& picture)
{
    if (background || !createImage)
        return;
    const int bw = getLayoutValue ? getLayoutValue(L"BagWidth") : 0;
    const int bh = getLayoutValue ? getLayoutValue(L"BagHeight") : 0;
    const int x = (screenWidth - bw) / 2, y = (screenHeight - bh) / 2;
    background = createImage(picture, {x, y, x + bw, y + bh}, 0);
}

void CrossKnapsackBase::layoutSwitch(int panelCode, float sx, float sy)
{
    // Inside the panel's upper right corner (the panel clips what hangs over
    // its edge), round at every screen shape.
    const int side = int(90 * std::min(sx, sy)), right = int(1181 * sx), top = int(12 * sy);
    // The smaller scale sets the side and the x scale only the position: at sx 2 and sy 1 the
    // switch is 90 square, from x 2272 to 2362 and y 12 to 102.
    const Pos2d a{right - side, top}, b{right, top + side};
    switchButton.panelCode = panelCode;
    switchButton.getPanelImage = getPanelImage;
    switchButton.setLayout(a, b, a, b, a, b);
    switchButton.onClick = [this](sPostEvent&) {
        if (closeKnapsack)
            closeKnapsack();
    };
}

void CrossKnapsackBase::createList(int panelCode, float sx, float sy, bool maskWhenEmpty)
{
    auto lv = [this](const wchar_t* k) { return getLayoutValue ? getLayoutValue(k) : 0; };
    const int w = cellW(), h = cellH();
    const int xs = int(lv(L"CItemXSpacing") - 2 * sx), ys = int(lv(L"CItemYSpacing") + 2 * sy);
    // The station's slots and pictures fill the panel's right part; the list
    // takes the left part, where the inventory screen keeps its left grid.
    const int x0 = lv(L"CItemToScreenLeft"), y0 = lv(L"CItemToScreenTop");
    // Room for four cells each way. With a cell width of 90, CItemXSpacing 12 and sx 1, xs is 10
    // and the area is 10 + 4 * 100 = 410 wide.
    listArea_ = {x0, y0, int(x0 + 10 * sx + 4 * (xs + w)), y0 + 4 * (ys + h)};
    recipeList.createListView(panelCode, 36, listArea_, {w, h},
                              {lv(L"BagItemWSubItemSize"), lv(L"BagItemHSubItemSize")}, xs, ys, uiRoot,
                              getPanelImage);
    recipeList.setMaskEmpty(maskWhenEmpty);
    recipeList.onSelect = [this](BagItem* item) {
        if (!item)
            return;
        // Looked up before onListItem runs, because a refill may move or remove the item.
        const int position = recipeList.indexOf(item);
        const BagItem entry = *item; // the tap may refill the list
        onListItem(entry, position);
    };
}

bool CrossKnapsackBase::touchList(bool pressed, float x, float y)
{
    // Scrolling has the first claim; only an event it declines is tried as a tap on a cell.
    if (recipeList.eventScroll(pressed, int(x), int(y)))
        return true;
    return recipeList.eventTouch(pressed, x, y);
}

void CrossKnapsackBase::eventDrag(float x, float y)
{
    if (open_)
        recipeList.eventScroll(true, int(x), int(y));
}

void CrossKnapsackBase::clearList()
{
    recipeList.clearItems();
    recipeList.showFilledRows(0);
}

bool CrossKnapsackBase::addToList(const BagItem& entry)
{
    BagItem copy = entry;
    copy.images = BagItemImages{};
    return recipeList.addItem(&copy);
}

void CrossKnapsackBase::buildFrames(int panelCode)
{
    // The picture files count differently: frame 0 ends in 1.png for the fire and in 0.png for the
    // level.
    for (int i = 0; i < Frames; ++i) {
        if (createImage) {
            fireImages[std::size_t(i)] =
                createImage(firePath + std::to_wstring(i + 1) + L".png", fireRect, panelCode);
            levelImages[std::size_t(i)] =
                createImage(levelPath + std::to_wstring(i) + L".png", levelRect, panelCode);
        }
    }
}

void CrossKnapsackBase::releaseFrames()
{
    for (auto* arr : {&fireImages, &levelImages})
        for (I_GUIImage*& image : *arr) {
            if (image)
                image->remove();
            // Left null so that a later timer tick finds no image and setFireImage does nothing.
            image = nullptr;
        }
}
