// The desktop inventory's equipment window: a 436 x 560 window with eight
// equipment cells (helmet, top, trousers, boots and four spare cells), a
// figure with the worn pieces drawn over it from preview pictures, and eight
// attribute values. Pieces come from the bag panel and go back to it through
// the drop targets of DesktopShared.h; a piece dropped on the cell of its
// body part ("Tools/match.xml") is worn, dropped on a worn piece of the same
// body part the two swap. Nothing goes to the server. Main thread only.
#pragma once

#include "engine/gui/Rect2D.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class BagImageWin32;
class ButtonImageWin32;
class I_GUIImage;
class I_Text;
struct BagItem;
struct EquipRow;

class playerEquip {
public:
    static constexpr int kWidth = 436;
    static constexpr int kHeight = 560;
    static constexpr int kCells = 8;

    playerEquip();
    ~playerEquip();
    playerEquip(const playerEquip&) = delete;
    playerEquip& operator=(const playerEquip&) = delete;

    void toggle();
    void close();
    int getWidth() const { return kWidth; }
    int getHeight() const { return kHeight; }
    bool setPosition(int x, int y);
    // The module's mouse (kind 0 pressed, 3 left released, 4 right released, 6 moved).
    int onMouse(bool down, int kind, float x, float y);
    // The bag panel offers its held item: 2 outside the window or while it is
    // closed, 0 while a piece is already dragged (the bag keeps its item), 1 taken.
    int acceptFromBag(bool down, int itemId, float x, float y);
    // Puts the worn pieces into their cells (ids without a table row are skipped).
    void showWornEquipment(const int ids[10]);

    bool isOpen() const { return open_; }
    bool isVisible() const;
    BagItem* cellItem(int cell) const;
    const BagItem* dragged() const { return dragged_; }
    bool hasPreview(int cell) const { return previews_.count(cell) != 0; }
    std::wstring attributeText(int i) const;
    Rect2D windowRect() const;
    // The middle of a cell on the screen.
    bool cellCentre(int cell, float& x, float& y) const;

private:
    void createUI();
    void CreateBGImage(const std::wstring& folder, int w, int h);
    void CreateItem(const std::wstring& folder);
    void createPreview(const std::wstring& folder);
    void createAttributeView(const std::wstring& folder);
    void loadEquipTable();
    const EquipRow* entry(int itemId);
    int cellOfPart(const std::wstring& part) const;
    void followDrag(float x, float y);
    bool offerDragToBag(float x, float y);
    void onCellClick(int n);
    BagItem* makeDragItem(const BagItem& item, float x, float y);
    void showEquipPreview(int n, int itemId);
    void removePreview(int n);
    bool sameBodyPart(int a, int b);
    void takeOff(int n);
    void wear(int n, const BagItem& item);
    void forgetDragged();
    bool inside(float x, float y) const;

    I_GUIImage* window_ = nullptr;
    ButtonImageWin32* closeButton_ = nullptr;
    std::vector<BagImageWin32*> cells_;
    std::vector<I_GUIImage*> placeholders_;
    std::map<std::wstring, int> partCells_;
    std::map<int, std::unique_ptr<EquipRow>> table_;
    bool tableRead_ = false;
    std::map<int, I_GUIImage*> previews_;
    I_GUIImage* figure_ = nullptr;
    I_GUIImage* attributes_ = nullptr;
    std::vector<I_Text*> values_;
    BagItem* dragged_ = nullptr;
    bool open_ = false;
    float dragX_ = 0, dragY_ = 0;
    int lastKind_ = 0;
};
