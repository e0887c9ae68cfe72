#include "inventory/StationPanels.h"
#include "core/plug/Plug.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/gui/I_GUIImage.h"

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
        const int material = s->materials.begin()->second->itemId;
        out[material] = SmeltRule{material, s->time, s->id};
    }
    return out;
}

int countdownFrame(int left, int total)
{
    if (total <= 0 || total - left == 0)
        return 0;
    const float step = float(total) / 11.0f;
    const float f = std::trunc(float(total - left) / step);
    return int(std::min(10.0f, std::max(0.0f, f)));
}

// ---- StationList

void StationList::createListView(int panelCode, int capacity, Rect2D area, Pos2d cellSize, Pos2d margin,
                                  int xSpacing, int ySpacing, std::function<I_GUIImage*(int)> getPanelImage,
                                  bool maskWhenEmpty)
{
    area_ = area;
    cell_ = cellSize;
    margin_ = margin;
    xs_ = xSpacing;
    ys_ = ySpacing;
    const int pitch = cell_.x + xs_;
    columns_ = pitch > 0 ? std::max(1, (area_.x2 - area_.x1) / pitch) : 4;
    cells_.clear();
    for (int i = 0; i < capacity; ++i) {
        auto c = std::make_unique<BagImage>();
        c->panelCode = panelCode;
        c->altPanelCode = panelCode;
        c->getPanelImage = getPanelImage;
        c->maskWhenEmpty = maskWhenEmpty;
        c->index = i;
        c->onClick = [this](sPostEvent& e) {
            if (e.index >= 0 && e.index < int(entries_.size()) && onSelect) {
                const BagItem picked = entries_[std::size_t(e.index)]; // onSelect may rebuild the list
                onSelect(picked, e.index);
            }
        };
        cells_.push_back(std::move(c));
    }
    place();
}

int StationList::visibleRows() const
{
    const int pitch = cell_.y + ys_;
    return pitch > 0 ? std::max(1, (area_.y2 - area_.y1 + ys_) / pitch) : 1;
}

void StationList::place()
{
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        BagImage& c = *cells_[i];
        const int row = int(i) / columns_ - firstRow_;
        const int col = int(i) % columns_;
        const int x = area_.x1 + col * (cell_.x + xs_);
        const int y = area_.y1 + row * (cell_.y + ys_);
        const int mx = margin_.x / 2, my = margin_.y / 2;
        c.setLayout({x, y}, {x + cell_.x, y + cell_.y}, {x + mx, y + my}, {x + cell_.x - mx, y + cell_.y - my},
                    {x + mx, y + my}, {x + cell_.x - mx, y + cell_.y - my});
        c.setHomeRect(c.getOuterRect());
    }
}

void StationList::clear()
{
    for (auto& c : cells_)
        c->clearItem();
    entries_.clear();
    if (firstRow_ == 0)
        return; // the cells' backgrounds stay where they are, under the panel's later pictures
    firstRow_ = 0;
    if (built_) {
        releaseImages();
        buildImages();
    } else {
        place();
    }
}

bool StationList::add(const BagItem& item)
{
    if (entries_.size() >= cells_.size())
        return false;
    BagItem copy = item;
    copy.images = BagItemImages{};
    entries_.push_back(copy);
    BagImage& c = *cells_[entries_.size() - 1];
    c.clearItem();
    const int row = int(entries_.size() - 1) / columns_ - firstRow_;
    if (!built_ || row < 0 || row >= visibleRows()) {
        // Out of view: the cell keeps the item and shows it when scrolled in.
        c.setItem(copy);
        c.releaseItemImages();
        return true;
    }
    c.setItem(copy);
    return true;
}

void StationList::buildImages()
{
    built_ = true;
    place();
    const int rows = visibleRows();
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        BagImage& c = *cells_[i];
        const int row = int(i) / columns_ - firstRow_;
        if (row < 0 || row >= rows)
            continue;
        const Rect2D o = c.getOuterRect(), in = c.getInnerRect();
        c.baseImage = c.createImage(knapsackPictureFolder() + L"BagItemBG.png");
        if (c.baseImage) {
            c.baseImage->setRect(o);
            c.baseImage->setVisible(true);
        }
        c.selectFrame = c.createImage(knapsackPictureFolder() + L"Selkuan.png");
        c.setRect({in.x1, in.y1}, {in.x2, in.y2});
        if (i < entries_.size()) {
            if (BagItem* held = c.getItem()) {
                const BagItem keep = *held;
                c.clearItem();
                c.setItem(keep);
            }
        }
    }
}

void StationList::releaseImages()
{
    built_ = false;
    for (auto& c : cells_)
        c->destroyImages();
}

bool StationList::eventTouch(bool pressed, float x, float y)
{
    const int rows = visibleRows();
    const int totalRows = (int(entries_.size()) + columns_ - 1) / columns_;
    // Dragging by a row's height scrolls one row; a drag consumes the touch.
    if (pressed && dragging_) {
        const float pitch = float(cell_.y + ys_);
        const int step = pitch > 0 ? int((dragY_ - y) / pitch) : 0;
        if (step != 0) {
            const int to = std::max(0, std::min(std::max(0, totalRows - rows), firstRow_ + step));
            dragY_ = y;
            if (to != firstRow_) {
                firstRow_ = to;
                if (built_) {
                    releaseImages();
                    buildImages();
                }
                return true;
            }
        }
    } else if (pressed) {
        dragging_ = true;
        dragY_ = y;
    } else {
        dragging_ = false;
    }
    bool used = false;
    for (int i = 0; i < int(cells_.size()); ++i) {
        const int row = i / columns_ - firstRow_;
        if (row < 0 || row >= rows || i >= int(entries_.size()))
            continue;
        if (cells_[std::size_t(i)]->eventTouch(pressed, x, y))
            used = true;
        if (!pressed && used)
            break; // the tap may have rebuilt the list
    }
    return used;
}

void StationList::setItemVisible(int index, bool visible)
{
    if (BagImage* c = cell(index))
        c->setItemVisible(visible);
}

// ---- CrossKnapsackBase

CrossKnapsackBase::~CrossKnapsackBase() { cancelComposeCheck(); } // the timer goes with its last pointer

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

void CrossKnapsackBase::stopFireTimer()
{
    if (fireTimer && fireTimerRunning)
        fireTimer->stop();
    fireTimerRunning = false;
}

void CrossKnapsackBase::onFireTick()
{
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
    if (isSwitch)
        cell.setRect({o.x1, o.y1}, {o.x2, o.y2});
    else
        cell.setRect({in.x1, in.y1}, {in.x2, in.y2});
}

void CrossKnapsackBase::buildFrames(int panelCode)
{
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
            image = nullptr;
        }
}
