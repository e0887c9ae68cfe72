// The inventory "PhoneKnapsack", published as "Knapsack" (see I_Knapsack).
//
// Slots 0-8 are the hotbar, 9-35 the bag; the server may also fill 36-39,
// which no cell shows but every count includes. The screen's bag grid shows
// bag slots 9-35 in cells 0-26 and the hotbar in cells 27-35.
//
// The slot map, the item attribute table and the layout table are one per
// process (the side panels and the cells read them); resetShared() empties
// them for tests.
#pragma once

#include "base/CubeTypes.h"
#include "inventory/BagImage.h"
#include "inventory/BagItem.h"
#include "inventory/Containers.h"
#include "contracts/I_Knapsack.h"
#include "inventory/ItemTables.h"
#include "inventory/KnapsackPage.h"
#include "inventory/PasswordChest.h"
#include "inventory/Recipes.h"
#include "inventory/StationPanels.h"
#include "base/PosOrder.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class ComposePage;
class EquipPage;
class I_NetClient;
class I_BACK_PACK;
class I_GUIImage;
class I_Text;
class I_Texture;
class I_Timer;
class I_UI;
namespace xEvent {
struct xKeyInput;
struct xMouseInput;
struct xTouchInput;
} // namespace xEvent

class PhoneKnapsack : public I_Knapsack {
public:
    static constexpr int SlotCount = 36;
    static constexpr int LastServerSlot = 39;
    static constexpr int CookingPotType = cubetype::CookingPot;
    static constexpr int FurnaceType = cubetype::Furnace;

    PhoneKnapsack();
    ~PhoneKnapsack() override;

    // I_Knapsack, in its order.
    void start() override;
    bool openContainer(pos_t<int> cube, int cubeType) override;
    bool addContainer(pos_t<int> cube, int itemId) override;
    void removeContainer(pos_t<int> cube, int cubeType) override;
    bool isOpen() override { return shown_; }
    bool isBagFull() override;
    int getHunger(int itemId) override;
    bool consumeSelectedItem() override;
    bool isBagFullFor(int itemId, int count) override;
    void updateProperty(const wchar_t* key, const wchar_t* value) override;
    int getItemCount(int itemId) override;
    bool findItem(const int* itemIds, int n, int* outItemId) override;
    bool isFood(int itemId) override;
    void getItemRect(int itemId, int& x1, int& y1, int& x2, int& y2) override;
    void RegisterEvent() override;
    bool isPasswordBox(int cubeType) override;

    // The server's records, registered with the network client by the constructor.
    void onKnapsackProp(const Prop* prop);
    void onBoxInit(const BoxInfo* info);
    void onFireState(pos_t<int> cube, int state);
    // Where a furnace's flame stands, in engine units: the middle of the side
    // its direction (bits 5-6 of the cube's first byte; bit 7 means 2) faces.
    static pos_t<int> flameSpot(pos_t<int> cube, std::uint8_t firstByte);

    // Requests; every change of a slot waits for the server's Prop.
    bool moveItemStack(ItemPos from, ItemPos to);
    bool moveItemLoose(ItemPos from, ItemPos to, int count);
    // Crafts recipe `index` of the recipe list once (message 179).
    bool craft(int index);
    static ItemPos bagPos(int slot) { return {0, std::uint16_t(slot), -1}; }
    static ItemPos wornPos(int bodyPart) { return {3, std::uint16_t(bodyPart), -1}; }
    static ItemPos groundPos() { return {4, 0xFFFF, -1}; }

    // The services lent to the side panels.
    int getLayoutValue(const std::wstring& key) const;
    BagItem* getBagItem(int slot);
    static BagItem* copyBagItem(const BagItem* item); // the caller owns the copy
    void clearBagSlot(int slot);
    BagItem* makeBagItem(const Prop* prop); // the caller owns it; null for no item
    BagItem* findBagPlace(const BagItem* item, const std::vector<int>& excludedSlots); // the caller owns it
    std::vector<int> takeMaterialSlots(const std::vector<int>& itemIds);
    // Closes the screen and every container panel.
    void closeKnapsack();
    // Builds the screen, shows the bag page and takes the focus.
    void openKnapsack();
    // Camera input off and cursor on while any inventory panel is open.
    void notifyPanelOpen(bool open, int weight);

    // Pushes slot `slot` (-1: every slot) to the hotbar.
    void syncShortcutBar(int slot);

    static int cellOfSlot(int slot) { return slot < 9 ? slot + 27 : slot - 9; }
    static int slotOfCell(int cell) { return cell >= 27 ? cell - 27 : cell + 9; }

    // Short messages of the inventory: UI::showTip, with the UI looked up at
    // every call. Filled by start.
    std::function<void(const wchar_t* text, int ms, const std::uint32_t* argb)> showTip;
    // A recipe's material: its name, ":" and introduction, for 3 seconds.
    void showMaterialText(int itemId);

    // ---- the screen (PhoneKnapsackScreen.cpp, PhoneKnapsackInput.cpp)
    // Panel codes of getPanelImage.
    enum Panel { EquipmentPage = 1, Frame = 2, BagPage = 3, CraftingPage = 4 };
    // Page button types.
    enum Button { CloseButton = 0, BagButton = 1, CraftingButton = 2, EquipmentButton = 3 };
    static constexpr int CellCount = SlotCount;

    // The element of a panel code, made on first use; null for codes the screen has no picture for.
    I_GUIImage* getPanelImage(int code);
    void buildScreen();
    void releaseScreen();
    // Input receivers (RegisterEvent connects them).
    bool onKey(const xEvent::xKeyInput& key);
    bool onMouse(const xEvent::xMouseInput& mouse);
    bool onTouchInput(const xEvent::xTouchInput& touch);
    bool dispatchTouch(bool pressed, float x, float y);
    void onBagCellClick(sPostEvent& e);
    void onButtonClick(sPostEvent& e);
    // The pages behind the crafting and equipment buttons, and the side panels
    // (offered touches first while open). Not owned; null removes a page.
    void setPage(int buttonType, KnapsackPage* page);
    void addSidePanel(KnapsackPage* panel);
    // Hides the attack and defence change markers (the 3000 ms timer).
    void hideArrows();

    // Views of the screen for its pages and tests.
    BagImage* bagCell(int cell)
    {
        return cell >= 0 && cell < CellCount ? cells_[std::size_t(cell)].get() : nullptr;
    }
    const std::vector<std::unique_ptr<ButtonImage>>& buttons() const { return buttons_; }
    int selectedCell() const { return selectedCell_; }
    bool singleUnitMode() const { return singleUnit_; }
    I_Text* infoText() const { return infoText_; }
    Rect2D bagRect() const { return bagRect_; }
    bool screenBuilt() const { return built_; }
    // The attribute texts: "hunger", "hp", "thirst", "lv", "exp", "attack",
    // "defensive", and the markers "attackArrow", "defensiveArrow".
    I_Text* attributeText(const std::wstring& key) const;

    // Read-only views for the screen and tests.
    static const std::map<int, std::unique_ptr<BagItem>>& slotMap() { return slots(); }
    static const UILayoutTable& layout() { return layoutTable(); }
    // Replaces the layout in use (start reads it from "UILayout.jml").
    static void setLayout(UILayoutTable table) { layoutTable() = std::move(table); }
    const std::vector<std::unique_ptr<Synthesis>>& synthesisList() const { return synthesisList_; }
    const ContainerView& furnace() const { return furnace_; }
    const ContainerView& cookingPot() const { return cookingPot_; }
    const ContainerView& chest() const { return chest_; }
    const std::map<std::wstring, std::wstring>& properties() const { return properties_; }
    bool started() const { return started_; }
    int flameCount() const { return int(flames_.size()); }

    static void resetShared();

private:
    static std::map<int, std::unique_ptr<BagItem>>& slots();
    static UILayoutTable& layoutTable();

    void report(const std::wstring& line) const;
    TableReport reporter() const;
    void loadTables();
    void ensureItemExt();
    void loadBoxTypes();
    bool isBoxType(int kind);
    // A bag item from a Prop; maxDurability from the attribute table, else
    // noRowDurability, or null when noRowDurability is negative.
    std::unique_ptr<BagItem> buildItem(const Prop& prop, const SItem& def, int noRowDurability);
    void showShortcutSlot(int cell);
    void applyBagProp(const Prop& prop);
    I_BACK_PACK* backPack() const;
    I_UI* ui() const;
    int selectedSlot() const;

    // The screen.
    void computeLayout();
    void createItemImages();
    void createButtons();
    void createAttributeTexts();
    void refreshCell(int slot);
    void refreshCells();
    void clearSelection();
    void hideFrames(int cell);
    void dropSelected();
    void showItemInfo(const BagImage& cell);
    void showArrow(I_Text* arrow, int& last, const wchar_t* value);
    I_Texture* cellTexture();
    void setPageVisible(int code, bool visible);
    bool pageVisible(int code);

    std::map<int, I_GUIImage*> panels_;
    I_GUIImage* previews_[2] = {nullptr, nullptr};
    std::vector<std::unique_ptr<BagImage>> cells_;
    std::vector<std::unique_ptr<ButtonImage>> buttons_;
    std::vector<std::unique_ptr<ButtonImage>> retiredButtons_;
    I_Text* infoText_ = nullptr;
    std::map<std::wstring, I_Text*> attributes_;
    I_Texture* cellTexture_ = nullptr;
    KnapsackPage* craftingPage_ = nullptr;
    KnapsackPage* equipmentPage_ = nullptr;
    std::vector<KnapsackPage*> sidePanels_;
    std::shared_ptr<I_Timer> arrowTimer_;
    Rect2D bagRect_, pageRect_, previewRect_;
    Pos2d tabAnchor_;
    bool built_ = false;
    int selectedCell_ = -1;
    int selectedSlot_ = -1;
    bool singleUnit_ = false;
    bool mousePressed_ = false;
    std::int64_t lastTapMs_ = 0;
    int lastAttack_ = -1;
    int lastDefence_ = -1;

    std::shared_ptr<int> life_ = std::make_shared<int>(0); // handlers left with the network client check it
    I_NetClient* net_ = nullptr;
    std::wstring root_;
    int language_ = 0;
    bool itemExtReported_ = false;

    bool started_ = false;
    bool shown_ = false;
    std::vector<Prop> startQueue_; // records that arrived before start, in order
    std::map<std::wstring, std::wstring> properties_;

    std::map<int, int> hungerTable_;
    std::map<int, std::unique_ptr<ItemDropRow>> itemDrops_;
    std::vector<std::unique_ptr<Synthesis>> synthesisList_;
    std::map<int, BoxType> boxTypes_;
    bool boxTypesLoaded_ = false;

    ContainerView furnace_, cookingPot_, chest_;
    std::map<pos_t<int>, int, PosLess<int>> flames_; // furnace cube -> particle effect id

public:
    // The cooking pot's and the furnace's panels (PhoneKnapsackStations.cpp); null before start.
    CookingPot* cookingPotPanel() { return cookingPotPanel_.get(); }
    Furnace* furnacePanel() { return furnacePanel_.get(); }

private:
    void startStations();
    void openStation(int cubeType);
    void stationProp(const Prop& p);
    void stationBoxInfo(const BoxInfo& info);
    void stationsBagChanged();
    std::unique_ptr<CookingPot> cookingPotPanel_; // last: gone before the lists they sit in
    std::unique_ptr<Furnace> furnacePanel_;

public:
    // The crafting and equipment pages (PhoneKnapsackPages.cpp); null before start.
    ComposePage* composePage() { return composePage_.get(); }
    EquipPage* equipPage() { return equipPage_.get(); }

private:
    void startPages();
    void pagesBagChanged();
    std::unique_ptr<ComposePage> composePage_;
    std::unique_ptr<EquipPage> equipPage_;

public:
    // The chest panel (PhoneKnapsackChest.cpp); null before start.
    crossBox* chestPanel() { return chestPanel_.get(); }

private:
    void startChest();
    // Opens the chest panel for a chest type, closes it for anything else.
    void openChest(int cubeType);
    void chestProp(const Prop& p);
    void chestBoxInfo(const BoxInfo& info);
    std::unique_ptr<crossBox> chestPanel_;
};
