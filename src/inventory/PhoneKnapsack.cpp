/*
 * Keeps the client's copy of the player's bag and hands the server's records on to the bag, the
 * stations and the chest. Records enter through onKnapsackProp and onBoxInit; bag records end in
 * the slot map, from which the hotbar, the cells and the side panels are brought up to date.
 * Requests leave through I_BACK_PACK and do not touch the slot map: it changes when the server's
 * record comes back. Item records that arrive before start are queued, and start replays them. The
 * slot map and the layout table are static, so they outlive an inventory until resetShared empties
 * them.
 */
#include "inventory/PhoneKnapsack.h"
#include "base/WorldBounds.h"

#include "inventory/InventoryPages.h"
#include "inventory/InventoryWindows.h"

#include "base/Platform.h"
#include "base/oCube.h"
#include "core/data/ItemInfo.h"
#include "core/EngineBlock.h"
#include "core/data/I_DataCenter.h"
#include "core/config/ConfigLoader.h"
#include "core/plug/Plug.h"
#include "core/timer/I_TimerFactory.h"
#include "core/text/TextConv.h"
#include "engine/I_gEngine.h"
#include "engine/camera/I_Camera.h"
#include "engine/gui/I_Text.h"
#include "engine/gui/I_Texture.h"
#include "engine/particle/ParticleDesc.h"
#include "net/I_NetClient.h"
#include "net/NetSubInterfaces.h"
#include "contracts/I_UI.h"
#include "world/I_MapLayer.h"

#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <limits>

namespace {

EngineBlock* engineBlock()
{
    PlugContext* ctx = Plug::context();
    return ctx ? ctx->engineBlock : nullptr;
}

// Flame effect ids, one counter for the program.
int g_nextFlameId = 1;

} // namespace

// The map is built on first use and shared by all inventories. An absent key means an empty slot,
// so the code looks slots up with find or count; indexing an empty slot with [] would leave a null
// item that the loops here dereference.
std::map<int, std::unique_ptr<BagItem>>& PhoneKnapsack::slots()
{
    static std::map<int, std::unique_ptr<BagItem>> map;
    return map;
}

UILayoutTable& PhoneKnapsack::layoutTable()
{
    static UILayoutTable table;
    return table;
}

// Needed for a fresh session because destroying an inventory leaves these tables filled. Pointers
// handed out by getBagItem are dead after this call.
void PhoneKnapsack::resetShared()
{
    slots().clear();
    layoutTable() = UILayoutTable();
    itemExtTable().clear();
    inventory::resetInventoryFocus();
}

PhoneKnapsack::PhoneKnapsack()
{
    inventory::inventoryInstance = this;
    root_ = utf8ToWide(platform::resourceRoot());
    if (EngineBlock* block = engineBlock())
        language_ = block->language;

    // Records may come before start: they wait in the start queue. The client
    // keeps its registrations for its life, so each handler checks that this
    // inventory still exists.
    net_ = Plug::find(svc::NetClient);
    if (!net_)
        return;
    // The handlers hold a weak_ptr to life_ beside the raw this. Once the destructor drops life_
    // the pointer counts as expired, and a late call ends before it touches the dead object.
    std::weak_ptr<int> alive = life_;
    if (I_BACK_PACK* back = net_->getBackPack()) {
        back->regOnKnapsackProp([this, alive](const Prop* p) {
            if (!alive.expired())
                onKnapsackProp(p);
        });
        back->regOnBoxInit([this, alive](const BoxInfo* b) {
            if (!alive.expired())
                onBoxInit(b);
        });
    }
    // This is a plain assignment, so an inventory made later on the same client replaces the
    // handler of the earlier one.
    net_->onFurnaceFire = [this, alive](pos_t<int> cube, int state) {
        if (!alive.expired())
            onFireState(cube, state);
    };
}

PhoneKnapsack::~PhoneKnapsack()
{
    // A newer inventory may have taken over the global pointer already; clearing it without this
    // test would cut off the living one.
    if (inventory::inventoryInstance == this)
        inventory::inventoryInstance = nullptr;
    life_.reset();
    if (arrowTimer_)
        arrowTimer_->remove();
    // The screen's elements belong to the engine; only an engine still there can take them.
    if (Plug::find(svc::gEngine)) {
        releaseScreen();
        retiredButtons_.clear();
        delete cellTexture_;
    }
    if (I_gEngine* engine = Plug::find(svc::gEngine))
        for (const auto& f : flames_)
            engine->removeParticleEffect(f.second);
}

void PhoneKnapsack::report(const std::wstring& line) const
{
    if (EngineBlock* block = engineBlock(); block && block->log)
        block->log((L"PhoneKnapsack: " + line).c_str());
}

// The returned function holds a raw this, so it must not be kept beyond the inventory's life. The
// table readers get it as an argument of a single load.
TableReport PhoneKnapsack::reporter() const
{
    return [this](const std::wstring& line) { report(line); };
}

// Falls back to a fresh lookup while net_ is null, and gives null when there is no client. Callers
// test the result before each request.
I_BACK_PACK* PhoneKnapsack::backPack() const
{
    I_NetClient* net = net_ ? net_ : Plug::find(svc::NetClient);
    return net ? net->getBackPack() : nullptr;
}

I_UI* PhoneKnapsack::ui() const { return Plug::find(svc::UI); }

int PhoneKnapsack::selectedSlot() const
{
    I_UI* u = ui();
    return u ? u->getShortcutIndex() : -1;
}

// ---- tables

void PhoneKnapsack::loadTables()
{
    int width = 1280, height = 720;
    if (I_gEngine* engine = Plug::find(svc::gEngine))
        engine->getScreenSize(width, height);
    UILayoutTable& layout = layoutTable();
    // The smaller of the two ratios is used for both axes, so the layout keeps its proportions and
    // fits the tighter side. A 2400 x 1080 screen gives 1.875 and 1.5, so both scales become 1.5.
    layout.scaleX = layout.scaleY = std::min(float(width) / 1280.0f, float(height) / 720.0f);
    readUILayout(loadConfigFile((root_ + L"config/UILayout.jml").c_str()), width, height, layout, reporter());

    loadItemExtTable(root_, language_, reporter());
    itemExtReported_ = true;
    hungerTable_ = readHungerTable(loadConfigFile((root_ + L"config/hunger.jml").c_str()), reporter());
    itemDrops_ = readItemDrops(loadConfigFile((root_ + L"config/ItemDrops.jml").c_str()), reporter());
    synthesisList_ = readSynthesisList(loadConfigFile((root_ + L"config/合成表.jml").c_str()), reporter());
    loadBoxTypes();
}

// Called before an item is built, since resetShared can empty the shared table after loadTables
// has filled it.
void PhoneKnapsack::ensureItemExt()
{
    if (!itemExtTable().empty())
        return;
    // A table that stays empty is read again for every item; say so once.
    loadItemExtTable(root_, language_, itemExtReported_ ? TableReport() : reporter());
    itemExtReported_ = true;
}

void PhoneKnapsack::loadBoxTypes()
{
    if (boxTypesLoaded_)
        return;
    // Set before the read, so a missing or broken file is read and reported once, not again at
    // each isBoxType call. Loading on demand matters because onBoxInit can ask for a box type
    // before start has run.
    boxTypesLoaded_ = true;
    boxTypes_ = readBoxTypes(loadConfigFile((root_ + L"config/box.jml").c_str()), reporter());
}

bool PhoneKnapsack::isBoxType(int kind)
{
    loadBoxTypes();
    return boxTypes_.count(kind) != 0;
}

int PhoneKnapsack::getLayoutValue(const std::wstring& key) const { return layoutTable().get(key); }

// ---- I_Knapsack

void PhoneKnapsack::start()
{
    if (started_)
        return;
    loadTables();
    BagImageBase::countColour = {255, 255, 255, 255};
    showTip = [](const wchar_t* text, int ms, const std::uint32_t* argb) {
        if (I_UI* u = Plug::find(svc::UI))
            u->showTip(text, ms, argb);
    };
    computeLayout();
    releaseScreen();
    if (I_TimerFactory* timers = Plug::find(svc::TimerFactory)) {
        arrowTimer_ = timers->createTimer();
        if (arrowTimer_) {
            std::weak_ptr<int> alive = life_;
            arrowTimer_->setCallback(
                [this, alive] {
                    if (!alive.expired())
                        hideArrows();
                },
                "knapsack arrows");
            // showArrow does not restart this timer; one call of hideArrows hides both arrows,
            // whichever of them was shown last.
            arrowTimer_->setInterval(3000);
            arrowTimer_->start();
        }
    }
    // The static slot map may still hold items from an earlier inventory; -1 draws all of them
    // that lie on the hotbar.
    syncShortcutBar(-1);
    if (!net_)
        net_ = Plug::find(svc::NetClient);
    startStations();
    startPages();
    startChest();
    // Must be set before the replay: with started_ still false, onKnapsackProp would put each
    // record back into the queue instead of applying it. The swap empties the member first, so the
    // loop runs over a list that nothing else changes.
    started_ = true;
    std::vector<Prop> waiting;
    waiting.swap(startQueue_);
    for (const Prop& p : waiting)
        onKnapsackProp(&p);
}

// The pot and the furnace are tested before the box table, so a box row with one of their types
// has no effect here. An unknown type returns false before a panel is opened or a request is sent.
// The server is asked after the panels are set up, because its answers arrive through onBoxInit
// and onKnapsackProp and write into the same stores.
bool PhoneKnapsack::openContainer(pos_t<int> cube, int cubeType)
{
    if (cubeType == CookingPotType)
        cookingPot_.openFor(cubeType);
    else if (cubeType == FurnaceType)
        furnace_.openFor(cubeType);
    else if (isBoxType(cubeType))
        chest_.openFor(cubeType);
    else
        return false;
    openChest(cubeType);
    openStation(cubeType);
    if (I_BACK_PACK* back = backPack())
        back->openBox(cube);
    notifyPanelOpen(true, 1);
    shown_ = true;
    if (I_UI* u = ui())
        u->setHudVisible(false);
    return true;
}

bool PhoneKnapsack::addContainer(pos_t<int>, int) { return true; }

void PhoneKnapsack::removeContainer(pos_t<int>, int) {}

bool PhoneKnapsack::isBagFull()
{
    // The server may fill slots 36-39 too: a map of 36 or more has no free slot.
    return slots().size() >= std::size_t(SlotCount);
}

int PhoneKnapsack::getHunger(int itemId)
{
    auto it = hungerTable_.find(itemId);
    return it == hungerTable_.end() ? 0 : it->second;
}

// Tells whether the selected hotbar slot, 0 to 8, holds an item. It removes nothing and sends
// nothing; a selection of -1, as when there is no UI, gives false.
bool PhoneKnapsack::consumeSelectedItem()
{
    const int slot = selectedSlot();
    if (slot < 0 || slot > 8)
        return false;
    return slots().count(slot) != 0;
}

// An item without a definition counts as not full. With no free slot, an item that wears out has
// no place, since it cannot join a stack. For other items the whole amount must fit into one
// stack: two stacks of 60 with a maximum of 64 do not take 6 more between them, so the answer is
// true.
bool PhoneKnapsack::isBagFullFor(int itemId, int count)
{
    const SItem* def = getItemDef ? getItemDef(itemId) : nullptr;
    if (!def)
        return false;
    const auto& map = slots();
    if (map.size() < std::size_t(SlotCount))
        return false;
    if (BagItem::wearsOut(def->type))
        return true;
    for (const auto& s : map) {
        const BagItem& b = *s.second;
        if (b.itemId == itemId && b.stackable && b.count < b.maxStack && b.count + count < b.maxStack)
            return false;
    }
    return true;
}

void PhoneKnapsack::updateProperty(const wchar_t* key, const wchar_t* value)
{
    if (!key)
        return;
    const std::wstring v = value ? value : L"";
    // Stored before the tests below, so a value survives even when its key has no text or the
    // screen is not built yet.
    properties_[key] = v;
    const std::wstring k = key;
    static const wchar_t* const shown[] = {L"hunger", L"hp", L"lv", L"exp", L"attack", L"defensive", L"thirst"};
    if (std::find_if(std::begin(shown), std::end(shown), [&](const wchar_t* n) { return k == n; }) ==
        std::end(shown))
        return;
    I_Text* text = attributeText(k);
    if (!text)
        return; // the screen is not built: the value waits in the store for the next opening
    // For lv and exp the line is replaced by what the UI's hooks return; the value passed in is
    // then kept in the store but not shown. A next value of 0 gives "0 / 0", whatever the current
    // one is.
    std::wstring line = v;
    int size = 24;
    if (k == L"lv") {
        // The level comes from the UI's hook; until the UI fills it nothing is shown.
        if (!getLevel)
            return;
        line = std::to_wstring(getLevel());
    } else if (k == L"exp") {
        if (!getExpProgress)
            return;
        int current = 0, next = 0;
        getExpProgress(current, next);
        line = std::to_wstring(next == 0 ? 0 : current) + L" / " + std::to_wstring(next);
    }
    text->setText(line.c_str());
    if (k == L"attack" || k == L"defensive")
        size = 28;
    text->setFontSize(size);
    if (k == L"attack")
        showArrow(attributeText(L"attackArrow"), lastAttack_, v.c_str());
    else if (k == L"defensive")
        showArrow(attributeText(L"defensiveArrow"), lastDefence_, v.c_str());
}

// Compares the new value with the last one and remembers it. With 10 stored, 12 shows the up arrow
// in style 2, and 7 after that shows the down arrow in style 1. A stored -1 means there is nothing
// to compare with, so the first value sets the base without an arrow. The base moves on even when
// the arrow's text does not exist yet.
void PhoneKnapsack::showArrow(I_Text* arrow, int& last, const wchar_t* value)
{
    // A value that is not a whole number leaves the arrow and the last value alone.
    constexpr int kNotANumber = std::numeric_limits<int>::min();
    const int v = tableInt(value, kNotANumber);
    if (v == kNotANumber)
        return;
    if (arrow && last != -1 && v != last) {
        arrow->setText(v < last ? L"↓" : L"↑");
        arrow->setColorStyle(v < last ? 1 : 2);
        arrow->setVisible(true);
    }
    last = v;
}

void PhoneKnapsack::showMaterialText(int itemId)
{
    if (!Plug::find(svc::DataCenter) || !showTip)
        return;
    const SItem* def = getItemDef ? getItemDef(itemId) : nullptr;
    const std::wstring text = itemtext::infoLine(itemId, def ? def->name : L"");
    if (!text.empty())
        showTip(text.c_str(), 3000, nullptr);
}

void PhoneKnapsack::hideArrows()
{
    for (const wchar_t* k : {L"attackArrow", L"defensiveArrow"})
        if (I_Text* t = attributeText(k))
            t->setVisible(false);
}

// Sums over the whole map, including slots beyond the 36 cells, which findItem does not search. A
// positive count therefore does not promise that findItem succeeds.
int PhoneKnapsack::getItemCount(int itemId)
{
    int sum = 0;
    for (const auto& s : slots())
        if (s.second->itemId == itemId)
            sum += s.second->count;
    return sum;
}

bool PhoneKnapsack::findItem(const int* itemIds, int n, int* outItemId)
{
    if (!itemIds || n <= 0)
        return false;
    // Hotbar cells 27-35 first, then the bag from its upper-left cell.
    for (int i = 0; i < SlotCount; ++i) {
        // Turns the loop index into the search order: 0 to 8 give cells 27 to 35, and 9 wraps
        // round to cell 0. The order of itemIds plays no part; the first cell holding one of them
        // wins.
        const int cell = (i + 27) % SlotCount;
        auto it = slots().find(slotOfCell(cell));
        if (it == slots().end())
            continue;
        if (std::find(itemIds, itemIds + n, it->second->itemId) != itemIds + n) {
            if (outItemId)
                *outItemId = it->second->itemId;
            return true;
        }
    }
    return false;
}

bool PhoneKnapsack::isFood(int itemId)
{
    const SItemExt* e = findItemExt(itemId);
    return e && e->type == 4;
}

void PhoneKnapsack::getItemRect(int itemId, int& x1, int& y1, int& x2, int& y2)
{
    // No recipe list is on screen while the screen is closed.
    x1 = y1 = x2 = y2 = 0;
    Rect2D r;
    if (shown_ && craftingPage_ && craftingPage_->itemScreenRect(itemId, r)) {
        x1 = r.x1;
        y1 = r.y1;
        x2 = r.x2;
        y2 = r.y2;
    }
}

bool PhoneKnapsack::isPasswordBox(int cubeType)
{
    loadBoxTypes();
    auto it = boxTypes_.find(cubeType);
    return it != boxTypes_.end() && it->second.lockOn;
}

// ---- the server's records

void PhoneKnapsack::onKnapsackProp(const Prop* prop)
{
    if (!prop)
        return;
    if (!started_) {
        startQueue_.push_back(*prop);
        return;
    }
    const Prop& p = *prop;
    switch (p.kind) {
    case 1:
        if (furnace_.box.containerId == p.containerId)
            furnace_.slots[p.slot] = p;
        stationProp(p);
        return;
    case 2:
        if (cookingPot_.box.containerId == p.containerId)
            cookingPot_.slots[p.slot] = p;
        stationProp(p);
        return;
    case 3:
        if (equipPage_)
            equipPage_->onWornProp(p);
        return;
    case 5:
        if (chest_.containerId == p.containerId) {
            chest_.slots[p.slot] = p;
            chestProp(p);
        }
        return;
    default:
        break;
    }
    if (isBoxType(p.kind)) {
        chest_.slots[p.slot] = p;
        chestProp(p);
        return;
    }
    // The bag must be updated first, because the calls after it tell the stations, the pages and
    // the chest panel to catch up with the new contents.
    applyBagProp(p);
    stationsBagChanged();
    pagesBagChanged();
    if (chestPanel_ && chestPanel_->isOpen())
        chestPanel_->refreshLists();
}

// Builds an item from the server's record, the definition and the extra table row. A negative
// noRowDurability makes the row compulsory and gives null without it; otherwise the number serves
// as maximum durability. applyBagProp passes -1, makeBagItem passes 100. An item either stacks or
// wears out, never both.
std::unique_ptr<BagItem> PhoneKnapsack::buildItem(const Prop& p, const SItem& def, int noRowDurability)
{
    ensureItemExt();
    const SItemExt* ext = findItemExt(p.itemId);
    if (!ext && noRowDurability < 0)
        return nullptr;
    auto item = std::make_unique<BagItem>();
    item->itemId = p.itemId;
    item->kind = def.type;
    item->slot = p.slot;
    item->count = p.count;
    item->maxStack = BagItem::MaxStack;
    item->maxDurability = ext ? ext->durability : noRowDurability;
    item->durability = p.extra;
    item->stackable = BagItem::wearsOut(def.type) ? 0 : 1;
    item->hasDurability = BagItem::wearsOut(def.type) ? 1 : 0;
    item->name = def.name;
    item->iconPath = def.iconPath;
    item->iconPath2 = def.iconPath2;
    return item;
}

void PhoneKnapsack::applyBagProp(const Prop& p)
{
    const SItem* def = getItemDef ? getItemDef(p.itemId) : nullptr;
    // The cast turns a negative slot into a large one, -1 into 65535, so the single upper bound
    // below is enough to reject it.
    const int slot = std::uint16_t(p.slot);
    // An unknown item or definition id 1 empties the slot. A known item with a count below 1 is
    // different: that record is dropped further down and the slot keeps what it had.
    if (!def || def->id == 1) {
        clearBagSlot(slot);
        return;
    }
    if (slot > LastServerSlot || p.count < 1)
        return;
    std::unique_ptr<BagItem> item = buildItem(p, *def, -1);
    if (!item)
        return;
    item->slot = slot;
    slots()[slot] = std::move(item);
    refreshCell(slot);
    syncShortcutBar(slot);
}

// Saves the container ids that onKnapsackProp later compares with. It does not wait for start,
// unlike item records. For kinds in the box table, chestState is taken as the owner's id.
void PhoneKnapsack::onBoxInit(const BoxInfo* info)
{
    if (!info)
        return;
    if (info->kind == 5)
        chest_.containerId = info->containerId;
    else if (info->kind == 2)
        cookingPot_.box = *info;
    else if (info->kind == 1)
        furnace_.box = *info;
    stationBoxInfo(*info);
    if (isBoxType(info->kind)) {
        chest_.containerId = info->containerId;
        chest_.ownerId = info->chestState;
    }
    chestBoxInfo(*info);
}

void PhoneKnapsack::onFireState(pos_t<int> cube, int state)
{
    // A furnace outside the world has no flame; its position is never scaled.
    if (!worldbounds::cubeInWorld(cube))
        return;
    auto it = flames_.find(cube);
    I_gEngine* engine = Plug::find(svc::gEngine);
    // Acts on changes only: a repeated burning state keeps the flame that is there, and a repeated
    // zero finds nothing to remove.
    if (state != 0 && it == flames_.end()) {
        // Stays 0 when there is no map or no cube at that place, which flameSpot reads as
        // direction 0.
        std::uint8_t firstByte = 0;
        if (I_MapLayer* map = Plug::find(svc::MapLayer))
            if (const oCube* c = map->getCube(cube.x, cube.y, cube.z))
                firstByte = c->b[0];
        const pos_t<int> at = flameSpot(cube, firstByte);
        // Kept in a local variable because the description stores just the pointer to its
        // characters, which must stay valid during addParticleEffect.
        const std::wstring texture = root_ + L"media/icon/particle/火苗.png";
        const int id = g_nextFlameId++;
        const ParticleDesc desc{id,  50, 100,  500,  1000, 1,    5,     0,    -10,  10,   0,    10,
                                -10, 10, at.x, at.y, at.z, 0.0f, 0.06f, 0.0f, 2.0f, 2.0f, 2.0f, texture.c_str()};
        if (engine)
            engine->addParticleEffect(desc);
        flames_[cube] = id;
    } else if (state == 0 && it != flames_.end()) {
        if (engine)
            engine->removeParticleEffect(it->second);
        flames_.erase(it);
    }
}

// Turns a cube position into a point 100 units to the cube, moved to the middle of one side. Bits
// 5 and 6 of the byte give the direction, and a set top bit forces direction 2. Cube (2, 3, 4)
// with byte 0x20 has direction 1 and gives (250, 300, 500).
pos_t<int> PhoneKnapsack::flameSpot(pos_t<int> cube, std::uint8_t firstByte)
{
    const int direction = (firstByte & 0x80) ? 2 : (firstByte >> 5) & 3;
    pos_t<int> at{cube.x * 100, cube.y * 100, cube.z * 100};
    switch (direction) {
    case 0:
        at.x += 50;
        break;
    case 1:
        at.x += 50, at.z += 100;
        break;
    case 2:
        at.z += 50;
        break;
    default:
        at.x += 100, at.z += 50;
        break;
    }
    return at;
}

// ---- requests

bool PhoneKnapsack::moveItemStack(ItemPos from, ItemPos to)
{
    I_BACK_PACK* back = backPack();
    return back && back->moveItemStack(from, to, nullptr);
}

bool PhoneKnapsack::moveItemLoose(ItemPos from, ItemPos to, int count)
{
    I_BACK_PACK* back = backPack();
    return back && back->moveItemLoose(from, to, count, nullptr);
}

bool PhoneKnapsack::craft(int index)
{
    if (index < 0 || std::size_t(index) >= synthesisList_.size())
        return false;
    const Synthesis& s = *synthesisList_[std::size_t(index)];
    // Adds up equal materials from different recipe cells and skips cells with item id 0. Cells of
    // item 5 x1, 5 x1 and 3 x2 become the entries 3, 2, 0, 5, 2, 0, sent with a size of 2: the
    // size counts triples, not integers.
    std::map<int, int> need; // ascending material id
    for (const auto& m : s.materials)
        if (m.second->itemId != 0)
            need[m.second->itemId] += m.second->count;
    std::vector<std::int32_t> entries;
    for (const auto& n : need)
        entries.insert(entries.end(), {n.first, n.second, 0});
    I_BACK_PACK* back = backPack();
    return back && back->craftItem(s.id, s.count, entries.data(), int(need.size()));
}

// ---- services of the side panels

BagItem* PhoneKnapsack::getBagItem(int slot)
{
    auto it = slots().find(slot);
    return it == slots().end() ? nullptr : it->second.get();
}

// The copy is allocated with new and belongs to the caller.
BagItem* PhoneKnapsack::copyBagItem(const BagItem* item)
{
    if (!item)
        return nullptr;
    auto* copy = new BagItem(*item);
    copy->images = BagItemImages(); // the images stay with the cell that made them
    return copy;
}

void PhoneKnapsack::clearBagSlot(int slot)
{
    auto it = slots().find(slot);
    if (it == slots().end())
        return;
    // Erased before the redraw, because showShortcutSlot reads the slot map and would draw the old
    // item again. The range test after it keeps slots beyond the 36 away from cellOfSlot.
    slots().erase(it);
    refreshCell(slot);
    if (slot >= 0 && slot < SlotCount)
        showShortcutSlot(cellOfSlot(slot));
}

// The returned item belongs to the caller and is not put into the bag. A missing table row is no
// obstacle here, since 100 then serves as maximum durability.
BagItem* PhoneKnapsack::makeBagItem(const Prop* prop)
{
    if (!prop || prop->count <= 0)
        return nullptr;
    const SItem* def = getItemDef ? getItemDef(prop->itemId) : nullptr;
    if (!def)
        return nullptr;
    return buildItem(*prop, *def, 100).release();
}

// Finds where an item could go and returns a new BagItem owned by the caller, or null when there
// is no place. A stack of the same item with room beats an empty slot, even a lower one: with slot
// 0 empty and 10 of 64 in slot 3, the answer is slot 3 with count 10. Item id -1 in the answer
// marks an empty slot. excludedSlots is checked for occupied slots, not for empty ones.
BagItem* PhoneKnapsack::findBagPlace(const BagItem* item, const std::vector<int>& excludedSlots)
{
    if (!item)
        return nullptr;
    int firstEmpty = -1;
    for (int slot = 0; slot < SlotCount; ++slot) {
        // What the slot's cell shows (the slot map's item until the screen is built).
        BagImage* cell = built_ ? cells_[std::size_t(cellOfSlot(slot))].get() : nullptr;
        // Reading the cell rather than the map makes a piece placed early by a previous call count
        // as occupying its slot, so the next piece gets another one.
        const BagItem* there = cell ? cell->getItem() : getBagItem(slot);
        if (!there) {
            if (!item->stackable) {
                // A piece that does not stack takes the cell now: it shows
                // there before the server's answer arrives. Only the cell:
                // the slot, the hotbar and the held item wait for the server.
                if (cell) {
                    BagItem shown(*item);
                    shown.images = {};
                    shown.slot = slot;
                    cell->setItem(shown);
                }
                firstEmpty = slot;
                break;
            }
            if (firstEmpty < 0)
                firstEmpty = slot;
            continue;
        }
        if (!item->stackable)
            continue;
        if (std::find(excludedSlots.begin(), excludedSlots.end(), slot) != excludedSlots.end())
            continue;
        if (there->itemId == item->itemId && there->count < there->maxStack) {
            auto* answer = new BagItem();
            answer->itemId = there->itemId;
            answer->slot = slot;
            answer->count = there->count;
            answer->maxStack = item->maxStack;
            return answer;
        }
    }
    if (firstEmpty < 0)
        return nullptr;
    auto* answer = new BagItem();
    answer->itemId = -1;
    answer->slot = firstEmpty;
    answer->maxStack = item->maxStack;
    return answer;
}

// Picks one unit per wanted id and returns its slot; used stops a stack from being taken beyond
// its count. For ids 5, 5, 7 with one 5 in slot 2, three in slot 4 and no 7, the result is 2, 4.
// Ids that are not found are skipped, so the result can be shorter than the request.
std::vector<int> PhoneKnapsack::takeMaterialSlots(const std::vector<int>& itemIds)
{
    std::vector<int> out;
    std::map<int, int> used; // slot -> units already taken by this call
    for (int id : itemIds)
        for (const auto& s : slots()) {
            if (s.second->itemId != id || used[s.first] >= s.second->count)
                continue;
            ++used[s.first];
            out.push_back(s.first);
            break;
        }
    return out;
}

void PhoneKnapsack::notifyPanelOpen(bool open, int weight) { inventory::setInventoryFocus(open, weight); }

// ---- the hotbar

void PhoneKnapsack::syncShortcutBar(int slot)
{
    I_UI* u = ui();
    if (!u)
        return;
    const int selected = u->getShortcutIndex();
    for (const auto& s : slots()) {
        if (slot != -1 && s.first != slot)
            continue;
        if (s.first < 0 || s.first > 8)
            continue;
        const BagItem& b = *s.second;
        if (!getItemDef || !getItemDef(b.itemId))
            continue;
        // -1 stands for an item without durability, and a maximum of 0 gives 0 to avoid dividing
        // by zero. The division drops the remainder: 37 of 120 gives 30.
        const int percent = !b.hasDurability       ? -1
                            : b.maxDurability == 0 ? 0
                                                   : 100 * b.durability / b.maxDurability;
        u->setShortcutSlot(s.first, b.itemId, b.kind, percent, b.name.c_str(), b.iconPath2.c_str(), true);
        u->setShortcutCount(s.first, b.count);
        // The item in hand follows its slot, so a change there updates the held item and reports
        // the slot through useProp again.
        if (s.first == selected) {
            u->setShortcutItem(b.itemId, b.kind, b.name.c_str(), b.iconPath2.c_str(), false);
            if (I_BACK_PACK* back = backPack())
                back->useProp(s.first);
        }
    }
}

// Takes a cell number, not a slot, and ignores cells outside the hotbar row 27 to 35. An empty
// slot is drawn from a default BagItem.
void PhoneKnapsack::showShortcutSlot(int cell)
{
    if (cell < 27 || cell >= SlotCount)
        return;
    I_UI* u = ui();
    if (!u)
        return;
    const int slot = slotOfCell(cell);
    const BagItem* item = getBagItem(slot);
    const BagItem empty;
    const BagItem& b = item ? *item : empty;
    const int percent = !b.hasDurability ? -1 : b.maxDurability == 0 ? 0 : 100 * b.durability / b.maxDurability;
    u->setShortcutSlot(slot, b.itemId, b.kind, percent, b.name.c_str(), b.iconPath2.c_str(), true);
    u->setShortcutCount(slot, 0);
    if ((slot == u->getShortcutIndex() && shown_) || b.count < 1)
        u->setShortcutItem(0, 0, L"", L"", true);
}

PLUG_REGISTER_MODULE(PhoneKnapsack, I_Knapsack)
