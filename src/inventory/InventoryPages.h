// The crafting and equipment pages of the inventory screen. The crafting page
// lists the recipes the bag can feed, shows the picked recipe's materials and
// result and sends the crafting request; the equipment page shows the
// character figure, eight equipment cells, the worn pictures and the list of
// wearable items, and sends the wear and take-off requests. Their images are
// made with the screen and removed with it; cells and items survive. They
// reach the inventory only through PageServices. Main thread only.
#pragma once

#include "engine/gui/Rect2D.h"
#include "inventory/BagImage.h"
#include "inventory/BagItem.h"
#include "inventory/CrossEquip.h"
#include "inventory/KnapsackPage.h"
#include "inventory/Recipes.h"
#include "net/NetRecords.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class I_GUIImage;
class I_Text;
struct SItem;

struct PageServices {
    std::function<int(const std::wstring&)> getLayoutValue;
    std::function<I_GUIImage*(int)> getPanelImage;
    std::function<bool(int)> pageVisible; // without making the page
    std::function<bool()> screenBuilt;
    std::function<BagItem*(int)> getBagItem;
    std::function<SItem*(int)> getItemDef;
    std::function<int(int)> getItemCount;
    std::function<void(const wchar_t*, int)> showTip;
    std::function<void(int)> showMaterialText;
    std::function<bool(ItemPos, ItemPos)> moveItemStack;
    std::function<BagItem*(const BagItem*, const std::vector<int>&)> findBagPlace; // the caller owns the answer
    std::function<BagItem*(const Prop*)> makeBagItem;                             // the caller owns the answer
    // The crafting request: result, result count, {material, count, 0} per material.
    std::function<bool(int, int, const std::vector<std::int32_t>&, int)> sendCraft;
    std::function<const std::vector<std::unique_ptr<Synthesis>>&()> recipes;
    std::function<std::wstring(const wchar_t*)> localText;
    std::function<void(const std::wstring&)> log;
    std::function<int()> playerSex;
    std::function<Rect2D()> frameRect; // the screen's frame on the screen
    float scaleX = 1.0f, scaleY = 1.0f;
    std::wstring uiMediaPath;
};

// A cell whose images hang under a page only while the screen is built.
class PageCells {
protected:
    explicit PageCells(PageServices s) : svc_(std::move(s)) {}
    std::function<I_GUIImage*(int)> panelSource();
    // Shows the item in the cell; while the screen is not built the cell keeps it without images.
    void put(BagImage& cell, const BagItem& item);
    int lv(const wchar_t* key) const { return svc_.getLayoutValue ? svc_.getLayoutValue(key) : 0; }
    bool built() const { return svc_.screenBuilt && svc_.screenBuilt(); }

    PageServices svc_;
};

class ComposePage final : public KnapsackPage, private PageCells {
public:
    static constexpr int PageCode = 4;
    static constexpr int FrameCode = 2;
    static constexpr int ResultIndex = 36;
    // The request holds at most this many materials.
    static constexpr int MaxMaterials = 21;

    explicit ComposePage(PageServices services);
    ~ComposePage();

    void build() override { createCPDataImage(); }
    void release() override;
    void refresh() override { refreshRecipeList(); }
    bool eventTouch(bool pressed, float x, float y) override;
    void eventDrag(float x, float y) override;
    bool itemScreenRect(int itemId, Rect2D& out) override;

    void createCPDataImage();
    void refreshRecipeList();
    void CallBackOnPreView(const BagItem* entry);
    void onComposeClick(sPostEvent& e);

    // Views for the inventory and tests.
    const std::vector<BagItem>& entries() const { return entries_; }
    int materialCellCount() const { return int(materials_.size()); }
    BagImage& materialCell(int i) { return *materials_[std::size_t(i)]; }
    BagImage& resultCell() { return result_; }
    ItemListView* recipeList() { return list_.get(); }
    const std::map<int, int>& materialNeed() const { return need_; }
    // Tab labels by recipe type (1 cooking, 2 crafting, 3 furnace).
    I_Text* tabLabel(int type) const;
    I_Text* recipeText() const { return recipeText_; }
    // The line above the grid that tells a crafting request went out.
    I_Text* doneText() const { return doneText_; }
    int capacity() const { return capacity_; }

private:
    void createCell(BagImage& cell, Rect2D outer, int index);
    void showEntries();
    void markMissing();

    std::vector<std::unique_ptr<BagImage>> materials_;
    BagImage result_;
    std::unique_ptr<ItemListView> list_;
    std::vector<BagItem> entries_;
    std::vector<int> order_;  // the recipes (indices) in their places while the page is open
    std::map<int, int> need_; // material id -> units one crafting takes
    I_Text* tabs_[3] = {nullptr, nullptr, nullptr};
    I_Text* recipeText_ = nullptr;
    I_Text* doneText_ = nullptr;

    Rect2D listPanel() const;
    Rect2D recipeTextRect() const;
    Rect2D doneTextRect() const;
    Rect2D listRect_;
    int capacity_ = 0;
};

class EquipPage final : public KnapsackPage, private PageCells {
public:
    static constexpr int PageCode = 1;
    static constexpr int FrameCode = 2;
    static constexpr int CellCount = 8;
    static constexpr int BodyParts = 4;

    explicit EquipPage(PageServices services);
    ~EquipPage();

    void build() override { buildEquipPage(); }
    void release() override;
    void refresh() override;
    bool eventTouch(bool pressed, float x, float y) override;
    void eventDrag(float x, float y) override { panel.eventDrag(x, y); }

    void buildEquipPage();
    void createFigureImage();
    void onEquipRequest(BagItem* item, const std::wstring& bodyPart, const std::wstring& picture);
    void onEquipCellClick(sPostEvent& e);
    void takeOffEquip(int part);
    // A worn-equipment record: applied once the page has been built, queued before.
    void onWornProp(const Prop& p);
    // After a bag record: the list follows the bag.
    void bagChanged();

    crossEquip panel;

    BagImage* cell(int i) { return i >= 0 && i < int(cells_.size()) ? cells_[std::size_t(i)].get() : nullptr; }
    I_GUIImage* wornPicture(int cell) const;
    I_GUIImage* figure() const { return figure_; }
    bool everBuilt() const { return everBuilt_; }
    int lastBodyPart() const { return lastPart_; }
    bool takeOffPending() const { return takeOffPending_; }

private:
    void applyWorn(const Prop& p);
    void showWorn(int cell, const std::wstring& picture);
    void removeWorn(int cell);
    Rect2D figureRect() const;

    std::vector<std::unique_ptr<BagImage>> cells_;
    std::map<std::wstring, int> partCells_;
    std::map<int, I_GUIImage*> worn_;
    I_GUIImage* figure_ = nullptr;
    std::vector<Prop> queue_;
    bool everBuilt_ = false;
    bool takeOffPending_ = false;
    int lastPart_ = -1;
};
