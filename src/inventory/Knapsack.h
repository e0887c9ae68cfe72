// The desktop inventory module "Knapsack": a mouse-and-keyboard inventory
// that keeps its bag locally (inventory::bagItems). It owns the bag panel, one
// panel per placed cooking pot (4000), furnace (4002) and chest (4003), and
// the equipment window; E opens the bag or closes the open panel, B shows or
// hides the equipment window, Escape closes both. Items enter through the
// panels' moves and, where the developer setting is on, the key command
// "addSItem,id[,count[,times]]". Registered with the module manager; the game
// itself uses the phone inventory published as "Knapsack". Main thread only.
#pragma once

#include "base/Pos.h"
#include "base/PosOrder.h"
#include "contracts/I_Knapsack.h"
#include "inventory/ItemTables.h"

#include <map>
#include <memory>

class KnapsackBase;
class KnapsackTimerEventManager;
class playerEquip;
namespace xEvent {
struct xKeyInput;
struct xMouseInput;
} // namespace xEvent

class Knapsack : public I_Knapsack {
public:
    static constexpr int kPanelWidth = 594;
    static constexpr int kPanelHeight = 574;

    Knapsack();
    ~Knapsack() override;
    Knapsack(const Knapsack&) = delete;
    Knapsack& operator=(const Knapsack&) = delete;

    void start() override;
    bool openContainer(pos_t<int> cube, int cubeType) override;
    bool addContainer(pos_t<int> cube, int cubeType) override;
    void removeContainer(pos_t<int> cube, int cubeType) override;
    bool isOpen() override;
    bool isBagFull() override;
    int getHunger(int itemId) override;
    bool consumeSelectedItem() override;
    bool isBagFullFor(int itemId, int count) override { return false; }
    void updateProperty(const wchar_t*, const wchar_t*) override {}
    int getItemCount(int) override { return 0; }
    bool findItem(const int*, int, int*) override { return true; }
    void RegisterEvent() override {}
    bool isPasswordBox(int) override { return false; }

    // Adds count items of the id: first onto stacks of it below 99, then into
    // the lowest free slot (the whole rest in one stack). False when the bag
    // is full or the id has no definition.
    bool addItem(const DropItem& item);
    // The key command's text: "id[,count[,times]]".
    void addItemCommand(const wchar_t* text);
    bool closeCurrentPanel();
    void layoutWindows(int w, int h);

    KnapsackBase* currentPanel() const { return current_; }
    KnapsackBase* bagPanel() const;
    KnapsackBase* panelAt(pos_t<int> cube) const;
    playerEquip* equipment() const { return equip_.get(); }
    const std::map<int, std::unique_ptr<ItemDropRow>>& dropTable() const { return drops_; }
    // The ten worn item ids handed to the equipment window at start (nothing writes them).
    int equipped[10] = {};

private:
    KnapsackBase* createPanel(int kind);
    bool onMouse(const xEvent::xMouseInput& m);
    bool onUser(int id, int value);
    bool onKey(const xEvent::xKeyInput& k);
    void onEscape();
    void loadItemDescriptions();
    void loadHunger();
    void loadItemDrops();

    std::map<pos_t<int>, std::unique_ptr<KnapsackBase>, PosLess<int>> panels_;
    std::map<int, int> hunger_;
    std::map<int, std::unique_ptr<ItemDropRow>> drops_;
    std::unique_ptr<KnapsackTimerEventManager> timers_;
    KnapsackBase* current_ = nullptr;
    std::unique_ptr<playerEquip> equip_;
    bool relayoutPending_ = false;
    int lastMouse_ = 0;
    bool started_ = false;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
