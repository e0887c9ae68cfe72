// The side panels of the station cubes: the cooking pot (cube 4000) and the
// furnace (cube 4002), on a common base that reaches the inventory only
// through the callbacks the inventory fills, keeps the station's state record
// and runs the one-second fire animation. The panels never change a slot
// themselves: every move and every cooking or smelting run is a request, and
// the cells show what the server reports back. Main thread only.
#pragma once

#include "engine/gui/Pos2d.h"
#include "engine/gui/Rect2D.h"
#include "inventory/BagImage.h"
#include "inventory/BagItem.h"
#include "inventory/ItemListView.h"
#include "inventory/ItemTables.h"
#include "inventory/KnapsackPage.h"
#include "inventory/Recipes.h"
#include "net/NetRecords.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class I_GUIImage;
class I_Texture;
class I_Timer;
struct SItem;

// fuel.jml: which items burn ("time" has no client use).
struct FuelRow {
    int id = 0;
    int time = 0;
};
// Rows by id under "Fuel"; a later row of an id replaces the earlier one.
std::map<int, FuelRow> readFuelTable(const boost::property_tree::wptree& doc, const TableReport& report);

// The furnace's view of a recipe of type 3, keyed by its first material.
struct SmeltRule {
    int materialId = 0;
    int time = 0;
    int resultId = 0;
};
std::map<int, SmeltRule> smeltRulesOf(const std::vector<std::unique_ptr<Synthesis>>& recipes);

// The picture (0..10) of a countdown: how much of `total` has passed, in
// elevenths. A total of 0 or less (a station that reports no step) shows the
// first picture instead of dividing by zero.
int countdownFrame(int left, int total);

class CrossKnapsackBase : public KnapsackPage {
public:
    static constexpr int Frames = 11;

    // Filled by the inventory at start (see PhoneKnapsack's station hookup).
    std::function<I_GUIImage*(const std::wstring&, Rect2D, int)> createImage;
    std::function<int(const std::wstring&)> getLayoutValue;
    std::function<BagItem*(int)> getBagItem;
    std::function<BagItem*(BagItem*)> copyBagItem;
    std::function<void(int)> clearBagSlot;
    std::function<SItem*(int)> getItemDef;
    std::function<void()> closeKnapsack;
    std::function<BagItem*(const Prop*)> makeBagItem;
    std::function<BagItem*(BagItem*, std::vector<int>)> findBagPlace;
    std::function<I_Texture*()> getCellBackground;
    std::function<I_GUIImage*(int)> getPanelImage;
    std::function<std::vector<int>(std::vector<int>)> takeMaterialSlots;
    // The two requests the stations send, and the bag's count of an item.
    std::function<bool(ItemPos, ItemPos, int)> moveItemLoose;
    std::function<bool(int, int)> compoundItem;
    std::function<int(int)> getItemCount;
    // A word to the player by its language key (why a tap did nothing).
    std::function<void(const wchar_t* key)> tell;

    std::shared_ptr<I_Timer> fireTimer;
    BoxInfo box;
    bool fireTimerRunning = false;

    ~CrossKnapsackBase();

    // The countdowns of the state record (bytes 12..27).
    int workLeft() const { return field(12); }
    int workTotal() const { return field(16); }
    int burnLeft() const { return field(20); }
    int burnTotal() const { return field(24); }

    // Shows or hides one picture of the progress (level) or fire row; a
    // frame outside 0..10, or a panel without the rows, does nothing.
    virtual void setFireImage(bool level, int frame, bool visible);
    I_GUIImage* frameImage(bool level, int frame) const;
    // Taken only while waiting (container 0) or for the bound container.
    void onBoxInfo(const BoxInfo& info);
    void createFireTimer();
    void onFireTick();

    // The compose check that waits for the last of a burst of records.
    bool composeCheckPending() const { return composeCall_ != -1; }

    // The station's parts, shared by the cooking pot and the furnace.
    bool isOpen() override { return open_; }
    // Mouse drags scroll the list as a held finger does.
    void eventDrag(float x, float y) override;
    ItemListView& list() { return recipeList; }
    BagImage& fuel() { return fuelCell; }
    ButtonImage& closeSwitch() { return switchButton; }
    I_GUIImage* panelImage() const { return background; }
    // Where the list and the two picture rows lie on the panel.
    Rect2D listArea() const { return listArea_; }
    Rect2D pictureRow(bool level) const { return level ? levelRect : fireRect; }
    // A tapped list entry and its position in the list.
    virtual void onListItem(const BagItem& e, int position) {}

protected:
    int field(int offset) const;
    void setField(int offset, int v);
    // Gives n of the item back to the bag from `from`, over stacks with room
    // and then an empty slot.
    void returnItem(const BagItem& item, ItemPos from, int n);
    // (Re)starts the one 500 ms compose check.
    void scheduleComposeCheck(std::function<void()> check);
    void cancelComposeCheck();
    void stopFireTimer();
    // The panel image: `picture` centred with the layout's bag size, on the screen.
    void createPanelBackground(const std::wstring& picture);
    // The close switch at the panel's top right; its click closes the inventory.
    void layoutSwitch(int panelCode, float sx, float sy);
    // The list of entries to tap, four columns wide, in the panel's left part.
    void createList(int panelCode, float sx, float sy, bool maskWhenEmpty);
    // Drag scrolling first; a touch no drag took goes to the entries.
    bool touchList(bool pressed, float x, float y);
    // Empties the list for a refill.
    void clearList();
    // Appends a copy of the entry; false when the list is full.
    bool addToList(const BagItem& entry);
    // A cell of the panel at design position (x, y), scaled already.
    void layoutCell(BagImage& cell, int panelCode, int x, int y);
    void buildCellImages(BagImageBase& cell, bool isSwitch);
    int cellW() const;
    int cellH() const;
    bool isFuel(int id) const { return fuels.count(id) != 0; }

    std::map<int, FuelRow> fuels;
    std::wstring uiRoot;
    std::array<I_GUIImage*, Frames> levelImages{};
    std::array<I_GUIImage*, Frames> fireImages{};
    Rect2D levelRect, fireRect;
    std::wstring levelPath, firePath;
    void buildFrames(int panelCode);
    void releaseFrames();

    ItemListView recipeList;
    BagImage fuelCell;
    ButtonImage switchButton;
    I_GUIImage* background = nullptr;
    bool open_ = false;
    bool timerPending = true;
    int screenWidth = -1, screenHeight = -1;

private:
    int composeCall_ = -1;
    Rect2D listArea_;
};

class CookingPot final : public CrossKnapsackBase {
public:
    static constexpr int PanelCode = 7;
    static constexpr int FuelSlot = 6;
    static constexpr int ResultSlot = 7;
    static constexpr int MaterialSlots = 6;

    CookingPot();
    ~CookingPot();

    // Reads the type-1 recipes and the fuels, lays the panel out.
    void create(const std::wstring& uiRoot, int screenWidth, int screenHeight, float scaleX, float scaleY,
                const std::wstring& resourceRoot);
    void createBackground();
    bool open();
    bool eventTouch(bool pressed, float x, float y) override { return onTouch(pressed, x, y); }
    bool onTouch(bool pressed, float x, float y);
    void onProp(const Prop& p);
    void refreshList();
    void close() override;

    void onListItem(const BagItem& e, int position) override;
    void takeBack(int slot);
    void returnMaterials(bool whole);
    void chackIsCanCompose();

    // Views for the inventory and tests.
    BagImage& materialCell(int slot) { return *materialCells[std::size_t(slot)]; }
    BagImage& result() { return resultCell; }
    bool inPreview() const { return previewMode; }
    int recipeInUse() const { return selectedRecipeId; }
    const std::vector<std::unique_ptr<Synthesis>>& recipes() const { return recipes_; }

private:
    void runComposeCheck();
    bool matchRecipe();
    void releaseImages();
    void buildImages();
    void clearPreviewItems();
    void show(BagImage& cell, const BagItem& item);

    std::vector<std::unique_ptr<Synthesis>> recipes_;
    std::vector<std::unique_ptr<BagImage>> materialCells;
    std::map<int, std::unique_ptr<BagItem>> previewItems;
    std::map<int, std::unique_ptr<BagItem>> contents;
    bool previewMode = false;
    BagImage resultCell;
    int selectedRecipeId = 0;
    BagItem selectedEntry;
};

class Furnace final : public CrossKnapsackBase {
public:
    static constexpr int PanelCode = 5;
    static constexpr int MaterialSlot = 0;
    static constexpr int FuelSlot = 1;
    static constexpr int OutputSlot = 2;

    Furnace();
    ~Furnace();

    void loadTables(const std::wstring& resourceRoot);
    void createFurnace(const std::wstring& uiRoot, int screenWidth, int screenHeight, float scaleX, float scaleY);
    void createBackground();
    bool open();
    bool eventTouch(bool pressed, float x, float y) override { return onTouch(pressed, x, y); }
    bool onTouch(bool pressed, float x, float y);
    void onProp(const Prop& p);
    void refreshList();
    void close() override;

    void onListItem(const BagItem& e, int position) override;
    void takeBack(int slot);
    void setListFilter(int slot);
    void chackIsCanCompose();

    BagImage& material() { return materialCell; }
    BagImage& output() { return outputCell; }
    int resultInUse() const { return selectedResultId; }
    const std::map<int, SmeltRule>& rules() const { return smeltRules; }

private:
    void runComposeCheck();
    void releaseImages();
    void buildImages();
    BagImage* cellOf(int slot);

    BagImage materialCell, outputCell;
    std::map<int, SmeltRule> smeltRules;
    int selectedResultId = -1;
};
