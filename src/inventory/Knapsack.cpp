/*
 * Keeps the player's desktop bag, the panels of placed containers and the equipment window, and
 * turns mouse, key and user events into calls on them. The panels sit in one map keyed by cube
 * position; current_ points, without owning, at the panel that input goes to. The constructor
 * makes the bag panel, and start() installs the shared hooks, the event handlers and the equipment
 * window. The item counts themselves live in the shared bagItems map, which addItem and the panels
 * both change. Handlers and hooks capture raw pointers, so the destructor expires a life token and
 * clears those hooks.
 */
#include "inventory/Knapsack.h"

#include "base/CubeTypes.h"
#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/config/ConfigLoader.h"
#include "core/config/I_Config.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "contracts/I_UI.h"
#include "engine/I_EventReceiver.h"
#include "engine/I_gEngine.h"
#include "engine/MouseEvents.h"
#include "engine/UserEvents.h"
#include "engine/camera/I_Camera.h"
#include "engine/input/I_KeyState.h"
#include "engine/xEvent.h"
#include "inventory/BagItem.h"
#include "inventory/DesktopShared.h"
#include "inventory/InventoryWindows.h"
#include "inventory/KnapsackBase.h"
#include "inventory/KnapsackTimerEventManager.h"
#include "inventory/playerEquip.h"
#include "net/I_NetClient.h"
#include "net/NetSubInterfaces.h"

#include <boost/property_tree/ptree.hpp>

#include <irrlicht.h>

#include <vector>

using inventory::bagItems;

namespace {

// The bag panel shares the map with the containers under this position. addContainer therefore
// refuses a cube at 0,0,0, and removeContainer cannot match the bag, because kindOf never yields
// 2.
const pos_t<int> bagPanelKey{0, 0, 0};
constexpr int kSlots = 36;

EngineBlock* block()
{
    PlugContext* ctx = Plug::context();
    return ctx ? ctx->engineBlock : nullptr;
}

void logLine(const std::wstring& line)
{
    EngineBlock* b = block();
    if (b && b->log)
        b->log(line.c_str());
}

std::wstring configPath(const wchar_t* name) { return utf8ToWide(platform::resourceRoot()) + L"config/" + name; }

// The panel kind of a container cube; 0 for any other type.
int kindOf(int cubeType)
{
    switch (cubeType) {
    case cubetype::CookingPot:
        return 1;
    case cubetype::Furnace:
        return 3;
    case cubetype::Chest:
        return 4;
    default:
        return 0;
    }
}

// Without an engine the caller gets 1280 x 720, so the layout arithmetic has a usable size to work
// with.
void screenSize(int& w, int& h)
{
    w = 1280;
    h = 720;
    if (I_gEngine* e = Plug::find(svc::gEngine))
        e->getScreenSize(w, h);
}

// Whole numbers only: "12", " 7 "; anything else fails.
bool readInt(const std::wstring& text, int& out)
{
    // tableInt reports failure through its fallback alone, so a second fallback tells a real -1
    // from bad text. The text "-1" gives -1 both times and passes; "abc" gives -1, then -2, and
    // fails with out untouched.
    const int v = tableInt(text, -1);
    if (v == -1 && tableInt(text, -2) == -2)
        return false;
    out = v;
    return true;
}

} // namespace

Knapsack::Knapsack()
{
    inventory::inventoryInstance = this;
    // The map owns the panel from here on. The bag exists for the life of the module, open or not.
    panels_[bagPanelKey].reset(createPanel(2));
    if (I_NetClient* net = Plug::find(svc::NetClient))
        if (I_BACK_PACK* pack = net->getBackPack())
            pack->regOnKnapsackProp([](const Prop*) {}); // the bag is kept here, not by the server
    // Items made from nothing: a developer's tool only.
    I_Config* config = Plug::find(svc::Config);
    const bool develop = config && config->getConf() && config->getConf()->develop;
    if (develop)
        if (I_KeyState* keys = Plug::find(svc::KeyState)) {
            // The command stays registered for longer than this object may live, so the handler
            // tests the weak token before it touches the captured this.
            std::weak_ptr<int> alive = life_;
            keys->regKeyCmd(L"addSItem", [this, alive](const wchar_t* text) {
                if (!alive.expired())
                    addItemCommand(text);
            });
        }
    loadItemDescriptions();
}

Knapsack::~Knapsack()
{
    // Goes first: from here on the registered event handlers and the key command see an expired
    // token and do nothing.
    life_.reset();
    // Points into panels_, so it is cleared before the panels are destroyed.
    current_ = nullptr;
    panels_.clear();
    equip_.reset();
    timers_.reset();
    if (inventory::inventoryInstance == this)
        inventory::inventoryInstance = nullptr;
    // These hooks hold raw pointers to the equipment window, the bag panel and this module, all of
    // which go away here.
    inventory::equipDropTarget = nullptr;
    inventory::bagDropTarget = nullptr;
    inventory::desktopClosePanel = nullptr;
}

// Returns a new panel that the caller must own, or null for an unknown kind. The numbers must
// agree with kindOf and with the kind_ that each window's constructor sets, because
// removeContainer compares the two. The timer manager is made and started before the first panel.
KnapsackBase* Knapsack::createPanel(int kind)
{
    if (!timers_) {
        timers_ = std::make_unique<KnapsackTimerEventManager>(1000);
        timers_->start();
    }
    switch (kind) {
    case 1:
        return new CookingPots();
    case 2:
        return new Bag();
    case 3:
        return new Smelt();
    case 4:
        return new Box();
    default:
        return nullptr;
    }
}

KnapsackBase* Knapsack::bagPanel() const { return panelAt(bagPanelKey); }

// The pointer is borrowed: it is valid until removeContainer erases the entry or the module is
// destroyed.
KnapsackBase* Knapsack::panelAt(pos_t<int> cube) const
{
    auto it = panels_.find(cube);
    return it == panels_.end() ? nullptr : it->second.get();
}

void Knapsack::start()
{
    // A second call would register the input handlers again, and each click would then be handled
    // twice.
    if (started_)
        return;
    started_ = true;
    inventory::desktopDropItem = onItemDrop;
    inventory::desktopSetHeldItem = onCurItem;
    inventory::desktopGetItemDef = getItemDef;
    inventory::desktopClosePanel = [this] { return closeCurrentPanel(); };

    std::weak_ptr<int> alive = life_;
    if (EngineBlock* b = block(); b && b->eventReceiver) {
        b->eventReceiver->regMouseEvent(
            [this, alive](const xEvent::xMouseInput& m) { return !alive.expired() && onMouse(m); }, 3);
        b->eventReceiver->regUserEvent([this, alive](int id, int value) { return !alive.expired() && onUser(id, value); });
        b->eventReceiver->regKeyEvent(
            [this, alive](const xEvent::xKeyInput& k) { return !alive.expired() && onKey(k); });
    }

    equip_ = std::make_unique<playerEquip>();
    playerEquip* equip = equip_.get();
    // Captures the plain pointer held by equip_, which is why the destructor resets this hook. A
    // panel calls it when a held item is released outside its window.
    inventory::equipDropTarget = [equip](bool down, int id, float x, float y) {
        return equip->acceptFromBag(down, id, x, y);
    };
    KnapsackBase* bag = bagPanel();
    inventory::bagDropTarget = [bag](bool down, int id, float x, float y) {
        return bag->receiveItem(down, id, x, y);
    };
    equip_->showWornEquipment(equipped);

    // Works on a copy of the map, so the loop does not depend on bagItems staying unchanged while
    // the UI is called. Items without a definition get no hotbar count.
    const std::map<int, BagItem*> copy = bagItems;
    I_UI* ui = Plug::find(svc::UI);
    for (const auto& [slot, item] : copy)
        if (slot >= 0 && slot <= 8 && item && inventory::desktopItemDef(item->itemId) && ui)
            ui->setShortcutCount(slot, item->count);
    loadHunger();
    loadItemDrops();
}

// ---- tables

void Knapsack::loadItemDescriptions()
{
    EngineBlock* b = block();
    const bool english = b && b->language != 0;
    const auto doc =
        loadConfigFile(configPath(english ? L"方块和物品扩充属性_en.jml" : L"方块和物品扩充属性.jml").c_str());
    // A file that is missing its root leaves the descriptions as they are; the tooltip then shows
    // the bare item name.
    auto table = doc.get_child_optional(L"prop");
    if (!table)
        return;
    for (const auto& child : *table) {
        // The property tree stores attributes and comments as children with names such as
        // <xmlattr>; these are not item rows.
        if (!child.first.empty() && child.first[0] == L'<')
            continue;
        const int id = tableInt(child.second.get<std::wstring>(L"<xmlattr>.id", L""));
        if (id >= 0)
            inventory::itemDescriptions[id] = child.second.get<std::wstring>(L"<xmlattr>.介绍", L"");
    }
}

void Knapsack::loadHunger() { hunger_ = readHungerTable(loadConfigFile(configPath(L"hunger.jml").c_str()), logLine); }

void Knapsack::loadItemDrops()
{
    drops_ = readItemDrops(loadConfigFile(configPath(L"ItemDrops.jml").c_str()), logLine);
}

// ---- the inventory's operations

bool Knapsack::openContainer(pos_t<int> cube, int cubeType)
{
    KnapsackBase* panel = panelAt(cube);
    if (panel) {
        // An existing panel becomes the input target even if it is already open. Focus is taken
        // only when the panel goes from closed to open.
        current_ = panel;
        if (!panel->isOpen()) {
            panel->open();
            inventory::setInventoryFocus(true, 1);
        }
        return true;
    }
    current_ = nullptr;
    // A pot or furnace with no panel here is answered with a tip and counts as handled. A chest
    // without a panel, or another cube type, returns false.
    if (cubeType == cubetype::CookingPot || cubeType == cubetype::Furnace) {
        I_UI* ui = Plug::find(svc::UI);
        I_MultiLanguage* lang = Plug::find(svc::MultiLanguage);
        if (ui) {
            const wchar_t* t = lang ? lang->getText(L"set.不能打开别人的物品sorry啦") : nullptr;
            const std::wstring text = t ? t : L"";
            ui->showTip(text.c_str(), 3000, nullptr);
        }
        return true;
    }
    return false;
}

// Fails for a cube type without a panel, for a position that already has one, and for 0,0,0, which
// belongs to the bag. An existing panel and its contents are never replaced.
bool Knapsack::addContainer(pos_t<int> cube, int cubeType)
{
    const int kind = kindOf(cubeType);
    if (kind == 0 || panelAt(cube) || (cube.x == 0 && cube.y == 0 && cube.z == 0))
        return false;
    panels_[cube].reset(createPanel(kind));
    return true;
}

void Knapsack::removeContainer(pos_t<int> cube, int cubeType)
{
    const int kind = kindOf(cubeType);
    auto it = panels_.find(cube);
    // The stored kind must match the cube type given; otherwise the panel and its contents stay.
    if (kind == 0 || it == panels_.end() || it->second->kind() != kind)
        return;
    KnapsackBase* panel = it->second.get();
    if (current_ == panel) {
        current_ = nullptr;
        if (panel->isOpen())
            inventory::setInventoryFocus(false, 1);
    }
    // The order matters. Closing lets go of the held item and keeps the container's own items,
    // dropContents then puts those into the world, and erasing destroys the panel with whatever is
    // left.
    if (panel->isOpen())
        panel->close();
    panel->dropContents();
    panels_.erase(it);
}

bool Knapsack::isOpen() { return current_ && current_->isOpen(); }

// Counts occupied slots. A bag with 36 part-filled stacks is full by this test, though addItem
// could still top those up.
bool Knapsack::isBagFull() { return bagItems.size() == std::size_t(kSlots); }

int Knapsack::getHunger(int itemId)
{
    auto it = hunger_.find(itemId);
    return it == hunger_.end() ? 0 : it->second;
}

bool Knapsack::consumeSelectedItem()
{
    I_UI* ui = Plug::find(svc::UI);
    const int slot = ui ? ui->getShortcutIndex() : 0;
    auto it = bagItems.find(slot);
    if (it == bagItems.end() || !it->second || it->second->count < 0)
        return false;
    KnapsackBase* bag = bagPanel();
    // Takes one unit. When that empties the slot, the flag makes addToBagSlot put the bare hand in
    // place.
    return bag && bag->addToBagSlot(slot, -1, true);
}

// ---- adding items

bool Knapsack::addItem(const DropItem& drop)
{
    SItem* def = inventory::desktopItemDef(drop.itemId);
    if (!def || drop.count <= 0)
        return false;
    if (!inventory::scratchItem)
        inventory::scratchItem = new BagItem();
    // The shared scratch item is a template: it is reset on each call, and the bag receives a copy
    // of it, never the object itself.
    BagItem& s = *inventory::scratchItem;
    s = BagItem();
    s.itemId = drop.itemId;
    s.kind = def->type;
    s.slot = 0;
    s.count = drop.count;
    s.name = def->name;
    s.iconPath = def->iconPath;
    s.iconPath2 = def->iconPath2;
    s.maxStack = BagItem::MaxStack;
    // Items that wear out do not stack, so they skip the merging below and go straight to a free
    // slot.
    s.stackable = BagItem::wearsOut(def->type) ? 0 : 1;
    I_UI* ui = Plug::find(svc::UI);
    auto hotbar = [ui](int slot, int count) {
        if (ui && slot >= 0 && slot <= 8)
            ui->setShortcutCount(slot, count);
    };
    KnapsackBase* bag = bagPanel();
    auto refresh = [bag](int slot) {
        if (bag)
            bag->showSlot(slot); // an open bag shows the change at once
    };
    int count = drop.count;
    if (s.stackable) {
        bool merged = true;
        // Each pass tops up the first matching stack with room and then searches again with the
        // rest. Adding 5 to a stack of 97 with a maximum of 99 gives a total of 102: the stack
        // becomes 99 and 3 go on to the next pass. The loop ends when a pass finds no stack with
        // room.
        while (merged && count > 0) {
            merged = false;
            for (auto& [slot, item] : bagItems) {
                if (!item || item->itemId != s.itemId || item->kind != s.kind || item->count >= item->maxStack)
                    continue;
                const int total = item->count + count;
                if (total <= item->maxStack) {
                    item->count = total;
                    hotbar(slot, total);
                    refresh(slot);
                    return true;
                }
                count = total - item->maxStack;
                item->count = item->maxStack;
                hotbar(slot, item->count);
                refresh(slot);
                merged = true;
                break;
            }
        }
    }
    // Units merged above stay in their stacks, so false here can still mean that part of the drop
    // was taken.
    if (bagItems.size() >= std::size_t(kSlots))
        return false;
    // The bag has fewer than 36 entries at this point, so a free slot from 0 to 35 is certain to
    // be found.
    int slot = 0;
    while (bagItems.count(slot))
        ++slot;
    auto* item = new BagItem(s);
    item->slot = slot;
    // The whole rest goes into one stack, even above maxStack; such a stack then takes no further
    // merges.
    item->count = count;
    bagItems[slot] = item;
    hotbar(slot, count);
    refresh(slot);
    return true;
}

void Knapsack::addItemCommand(const wchar_t* text)
{
    std::vector<std::wstring> parts;
    std::wstring all = text ? text : L"";
    std::size_t start = 0;
    // Splits at the commas and yields at least one part, so parts[0] exists even for empty text.
    // An empty part, as in "5,,2", fails readInt and nothing is added.
    for (;;) {
        const std::size_t comma = all.find(L',', start);
        parts.push_back(all.substr(start, comma == std::wstring::npos ? std::wstring::npos : comma - start));
        if (comma == std::wstring::npos)
            break;
        start = comma + 1;
    }
    int id = 0, count = 1, times = 1;
    if (!readInt(parts[0], id) || (parts.size() > 1 && !readInt(parts[1], count)) ||
        (parts.size() > 2 && !readInt(parts[2], times))) {
        logLine(L"addSItem: \"" + all + L"\" is not id[,count[,times]] in whole numbers; nothing added");
        return;
    }
    DropItem d;
    d.itemId = id;
    d.count = count;
    // "5,10,2" adds 10 of item 5 twice, as two separate drops. Zero or negative times adds
    // nothing.
    for (int i = 0; i < times; ++i)
        addItem(d);
}

// ---- input

bool Knapsack::onMouse(const xEvent::xMouseInput& m)
{
    lastMouse_ = m.Event;
    const float x = float(m.X), y = float(m.Y);
    bool down = false;
    // The windows know just pressed and released. Plain movement counts as pressed, so moving over
    // a cell does not look like a release; kinds not listed here are ignored.
    switch (m.Event) {
    case mouseevent::LeftUp:
    case mouseevent::RightUp:
        down = false;
        break;
    case mouseevent::LeftDown:
    case mouseevent::Moved:
        down = true;
        break;
    default:
        return false;
    }
    if (current_ && current_->isOpen())
        current_->onMouse(down, m.Event, x, y);
    if (equip_)
        equip_->onMouse(down, m.Event, x, y);
    // Catches a panel that closed without going through closeCurrentPanel, so that the focus is
    // given back.
    if (current_ && !current_->isOpen()) {
        current_ = nullptr;
        inventory::setInventoryFocus(false, 1);
    }
    return false;
}

bool Knapsack::onUser(int id, int)
{
    if (id == userevent::Relayout) {
        // A relayout request is only noted and carried out at the next time event. The flag is
        // cleared before layoutWindows runs, because that call may set it again.
        relayoutPending_ = true;
    } else if (id == userevent::TimeElapsed && relayoutPending_) {
        relayoutPending_ = false;
        int w, h;
        screenSize(w, h);
        layoutWindows(w, h);
    }
    return false;
}

bool Knapsack::onKey(const xEvent::xKeyInput& k)
{
    // Keys act on release, so holding one down does not toggle a window repeatedly.
    if (k.PressedDown)
        return false;
    if (k.Key == irr::KEY_ESCAPE) {
        onEscape();
    } else if (k.Key == irr::KEY_KEY_B) {
        if (equip_)
            equip_->toggle();
        layoutWindows(0, 0);
    } else if (k.Key == irr::KEY_KEY_E) {
        // E closes whatever panel is current, a container included, and opens the bag only when
        // there was nothing to close.
        if (!closeCurrentPanel()) {
            current_ = bagPanel();
            if (current_) {
                current_->open();
                inventory::setInventoryFocus(true, 1);
            }
        }
        layoutWindows(0, 0);
    }
    return false;
}

// Tells the caller whether there was a panel to close; the E key relies on that. Also installed as
// desktopClosePanel, through which a panel's close button ends up here.
bool Knapsack::closeCurrentPanel()
{
    if (!current_)
        return false;
    current_->close();
    current_ = nullptr;
    inventory::setInventoryFocus(false, 1);
    return true;
}

void Knapsack::onEscape()
{
    closeCurrentPanel();
    layoutWindows(0, 0);
    if (equip_ && equip_->isOpen()) {
        equip_->close();
        inventory::setInventoryFocus(false, 1);
    }
}

void Knapsack::layoutWindows(int w, int h)
{
    // 0,0 asks for the current screen size.
    if (w == 0 && h == 0)
        screenSize(w, h);
    const int ew = equip_ ? equip_->getWidth() : 436, eh = equip_ ? equip_->getHeight() : 560;
    const bool equipShown = equip_ && equip_->isVisible();
    const bool bagCurrent = current_ && current_->kind() == 2;
    // The equipment window shares the screen with the bag alone: an open pot, furnace or chest is
    // closed when it is shown.
    if (equipShown && !bagCurrent) {
        closeCurrentPanel();
        equip_->setPosition((w - ew) / 2, (h - eh) / 2);
    } else if (equipShown) {
        // Side by side, the two windows meet at the middle of the screen. At width 1280, an
        // equipment window 436 wide starts at 204 and ends at 640, where the 594-wide bag begins.
        // The pending flag repeats the layout at the next time event.
        equip_->setPosition((w - ew) / 2 - ew / 2, (h - eh) / 2);
        relayoutPending_ = true;
    }
    if (current_) {
        if (equipShown) {
            current_->setPosition((w - kPanelWidth) / 2 + kPanelWidth / 2, (h - kPanelHeight) / 2);
            relayoutPending_ = true;
        } else {
            current_->setPosition((w - kPanelWidth) / 2, (h - kPanelHeight) / 2);
        }
    }
}

PLUG_REGISTER_MODULE(Knapsack, I_Knapsack)
