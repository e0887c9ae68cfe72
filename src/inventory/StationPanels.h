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

// A scrolling grid of item cells (recipe entries and bag stacks) under a panel.
class StationList {
public:
    void createListView(int panelCode, int capacity, Rect2D area, Pos2d cellSize, Pos2d margin, int xSpacing,
                        int ySpacing, std::function<I_GUIImage*(int)> getPanelImage, bool maskWhenEmpty);
    // Empties the list (the cells' items and images go).
    void clear();
    // Appends an entry; false when the list is full.
    bool add(const BagItem& item);
    void buildImages();
    void releaseImages();
    // Drag scrolling by whole rows, then the cells' own test.
    bool eventTouch(bool pressed, float x, float y);
    void setItemVisible(int index, bool visible);
    int size() const { return int(entries_.size()); }
    const BagItem& entry(int i) const { return entries_[std::size_t(i)]; }
    BagImage* cell(int i) { return i >= 0 && i < int(cells_.size()) ? cells_[std::size_t(i)].get() : nullptr; }
    int firstRow() const { return firstRow_; }

    // The tapped entry and its position in the list.
    std::function<void(const BagItem&, int)> onSelect;

private:
    void place();
    int visibleRows() const;

    std::vector<std::unique_ptr<BagImage>> cells_;
    std::vector<BagItem> entries_;
    Rect2D area_;
    Pos2d cell_, margin_;
    int xs_ = 0, ys_ = 0, columns_ = 4;
    int firstRow_ = 0;
    bool built_ = false;
    bool dragging_ = false;
    float dragY_ = 0.0f;
};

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

    std::shared_ptr<I_Timer> fireTimer;
    BoxInfo box;
    bool fireTimerRunning = false;

    ~CrossKnapsackBase();

    // The countdowns of the state record (bytes 12..27).
    int workLeft() const { return field(12); }
    int workTotal() const { return field(16); }
    int burnLeft() const { return field(20); }
    int burnTotal() const { return field(24); }

    virtual void setFireImage(bool level, int frame, bool visible) {}
    // Taken only while waiting (container 0) or for the bound container.
    void onBoxInfo(const BoxInfo& info);
    void createFireTimer();
    void onFireTick();

    // The compose check that waits for the last of a burst of records.
    bool composeCheckPending() const { return composeCall_ != -1; }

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

private:
    int composeCall_ = -1;
};

class CookingPot : public CrossKnapsackBase {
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
    bool isOpen() override { return open_; }
    bool eventTouch(bool pressed, float x, float y) override { return onTouch(pressed, x, y); }
    bool onTouch(bool pressed, float x, float y);
    void onProp(const Prop& p);
    void refreshList();
    void close() override;
    void setFireImage(bool level, int frame, bool visible) override;

    void onListItem(const BagItem& e, int position);
    void takeBack(int slot);
    void returnMaterials(bool whole);
    void chackIsCanCompose();

    // Views for the inventory and tests.
    StationList& list() { return recipeList; }
    BagImage& materialCell(int slot) { return *materialCells[std::size_t(slot)]; }
    BagImage& fuel() { return fuelCell; }
    BagImage& result() { return resultCell; }
    ButtonImage& closeSwitch() { return switchButton; }
    I_GUIImage* panelImage() const { return background; }
    bool inPreview() const { return previewMode; }
    int recipeInUse() const { return selectedRecipeId; }
    const std::vector<std::unique_ptr<Synthesis>>& recipes() const { return recipes_; }
    I_GUIImage* frameImage(bool level, int frame) const;

private:
    void runComposeCheck();
    bool matchRecipe();
    void releaseImages();
    void buildImages();
    void clearPreviewItems();
    void show(BagImage& cell, const BagItem& item);

    std::vector<std::unique_ptr<Synthesis>> recipes_;
    StationList recipeList;
    std::vector<std::unique_ptr<BagImage>> materialCells;
    std::map<int, std::unique_ptr<BagItem>> previewItems;
    std::map<int, std::unique_ptr<BagItem>> contents;
    bool previewMode = false;
    BagImage fuelCell, resultCell;
    ButtonImage switchButton;
    I_GUIImage* background = nullptr;
    int selectedRecipeId = 0;
    bool open_ = false;
    bool timerPending = true;
    int screenWidth = -1, screenHeight = -1;
    BagItem selectedEntry;
};

class Furnace : public CrossKnapsackBase {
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
    bool isOpen() override { return open_; }
    bool eventTouch(bool pressed, float x, float y) override { return onTouch(pressed, x, y); }
    bool onTouch(bool pressed, float x, float y);
    void onProp(const Prop& p);
    void refreshList();
    void close() override;
    void setFireImage(bool level, int frame, bool visible) override;

    void onListItem(const BagItem& e, int position);
    void takeBack(int slot);
    void setListFilter(int slot);
    void chackIsCanCompose();

    StationList& list() { return recipeList; }
    BagImage& material() { return materialCell; }
    BagImage& fuel() { return fuelCell; }
    BagImage& output() { return outputCell; }
    ButtonImage& closeSwitch() { return switchButton; }
    I_GUIImage* panelImage() const { return background; }
    int resultInUse() const { return selectedResultId; }
    const std::map<int, SmeltRule>& rules() const { return smeltRules; }
    I_GUIImage* frameImage(bool level, int frame) const;

private:
    void runComposeCheck();
    void releaseImages();
    void buildImages();
    BagImage* cellOf(int slot);

    ButtonImage switchButton;
    BagImage fuelCell, materialCell, outputCell;
    StationList recipeList;
    I_GUIImage* background = nullptr;
    bool open_ = false;
    bool timerPending = true;
    std::map<int, SmeltRule> smeltRules;
    int screenWidth = -1, screenHeight = -1;
    int selectedResultId = -1;
};
