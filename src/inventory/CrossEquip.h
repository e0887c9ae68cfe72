// The equipment page's side panel: the table of wearable items
// ("config/Tools/match.xml"), the list of the bag items that can be worn (all
// of them or those of one body part), and the hand-over of a tapped item to
// the inventory's equip handler with its body part and worn picture. It sends
// nothing itself. Main thread only.
#pragma once

#include "inventory/ItemListView.h"
#include "inventory/StationPanels.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct EquipPart {
    std::wstring meshPath;
    std::wstring texturePath;
    std::wstring bodyPart;
};

struct EquipRow {
    std::wstring indexPart; // the body-part name
    std::wstring viewPath;  // the worn picture, under the UI media folder
    std::unique_ptr<EquipPart> part;
};

// Body parts by code: 0 "toukui" (helmet), 1 "yifu" (coat), 2 "kuzi"
// (trousers), 3 "xiezi" (boots); empty for any other code.
std::wstring bodyPartName(int code);

// Reads the rows of "Tools": a row whose texture file does not exist, or that
// has no "EquipInfo", is reported and left out; the rows after it still load.
// A later row of an id replaces an earlier one.
std::map<int, std::unique_ptr<EquipRow>> readMatchTable(const boost::property_tree::wptree& doc,
                                                        const std::wstring& resourceRoot, const TableReport& report);

class crossEquip : public CrossKnapsackBase {
public:
    static constexpr int ListCells = 36;

    crossEquip();
    ~crossEquip();

    float scaleX = 1.0f, scaleY = 1.0f;
    int screenWidth = 0, screenHeight = 0;
    std::map<int, std::unique_ptr<EquipRow>> matchTable;
    // The inventory's equip handler: the item, its body-part name and worn picture.
    std::function<void(BagItem*, const std::wstring&, const std::wstring&)> onEquip;
    ItemListView* equipList = nullptr; // made by the first build
    int panelCode = 1;
    // Filled by the inventory with the rest of the base's services.
    std::wstring resourceRoot;
    std::wstring uiRoot; // the UI media folder + "phoneUI/"
    TableReport report;
    std::function<bool()> pageVisible;

    void init();
    void loadMatch();
    // Lays the list out; the list itself is made with the page's images.
    void create();
    void equip(BagItem* item);
    void showAll();
    void showPart(int code);
    void refresh() override { showAll(); }
    bool isOpen() override;
    bool eventTouch(bool pressed, float x, float y) override;
    void eventDrag(float x, float y) override;
    void build() override;
    void release() override;
    std::wstring getViewPath(int itemId) const;
    void onItemClick(BagItem* item);

    // The items the list shows, in order (kept while the list has no images).
    const std::vector<BagItem>& shownItems() const { return shown_; }

private:
    void fill(const std::function<bool(const EquipRow&)>& keep);
    void showInList();

    std::unique_ptr<ItemListView> list_;
    std::vector<BagItem> shown_;
    Rect2D listRect_;
    Pos2d cellSize_, margin_;
    int gapX_ = 0, gapY_ = 0;
    bool laidOut_ = false;
    bool loaded_ = false;
};
