// Item cells: one square slot of an inventory screen (the bag grid, crafting
// cells, the side panels' grids and the scrolling item lists). A cell draws
// its background, a selection frame and, while it holds an item, the item's
// icon, a right-aligned count, a durability bar and optional mask and shade.
// It hit-tests touches against its rectangle and reports a release inside it
// through `onClick`; what a click means is the owner's business.
//
//   BagImageBase      the cell without an item (also the base of buttons)
//   BagImage          holds its own copy of a BagItem
//   ButtonImage       a BagImageBase used as a plain button
//   BagImageWin32     BagImage with the desktop windows' touch test
//   ButtonImageWin32  BagImageBase with the desktop windows' touch test
//
// Owners use a cell in this order: fill the fields, setLayout, create
// baseImage and selectFrame (createImage), setRect with the inner rectangle;
// then clearItem + setItem to show items, eventTouch for every touch routed
// to it, and destroyImages when the owning panel closes (the cell, its item
// and its rectangles survive for the next opening). Main thread only.
#pragma once

#include "engine/gui/Pos2d.h"
#include "engine/gui/Rect2D.h"
#include "inventory/BagItem.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class I_GUIImage;
class I_Text;
class I_Texture;

// What a cell hands to its callbacks.
struct sPostEvent {
    std::uint8_t pressed = 0; // 1 while the finger is down, 0 on release
    std::int32_t index = 0;   // the cell's index
    float x = 0.0f;           // the touch; 0, 0 from the phone cells
    float y = 0.0f;
    std::int32_t tag = -1;
};

class BagImageBase {
public:
    BagImageBase() = default;
    virtual ~BagImageBase();
    BagImageBase(const BagImageBase&) = delete;
    BagImageBase& operator=(const BagImageBase&) = delete;

    // A hidden, stretched image of `path` under the cell's parent; null when
    // the picture does not load. The caller places it.
    virtual I_GUIImage* createImage(const std::wstring& path);
    // Places the selection frame and the overlay (the hit area).
    virtual void setRect(Pos2d topLeft, Pos2d bottomRight);
    // The overlay's rectangle, else the selection frame's, else zeros.
    virtual void getRect(Rect2D& out);
    // Hides the frames; true when (x, y) lies strictly inside the hit area.
    // A release inside shows the selection frame and calls onClick.
    virtual bool eventTouch(bool pressed, float x, float y);
    virtual bool moveBy(float dy) { return true; }
    virtual void setItem(const BagItem& item) {}
    virtual void clearItem() {}
    virtual void copyItem(BagItem& out) {}
    virtual BagItem* getItem() { return nullptr; }
    virtual void addCount(std::int32_t delta) {}
    virtual void setDurability(std::int32_t maxDurability, std::int32_t durability) {}
    virtual void syncPosition() {}
    // Stores the outer and inner rectangles and derives countRect from the anchor.
    virtual void setLayout(Pos2d outerTL, Pos2d outerBR, Pos2d innerTL, Pos2d innerBR, Pos2d anchorTL,
                           Pos2d anchorBR);
    virtual void releaseItemImages() {}
    virtual void createItemImages() {}
    virtual void setItemVisible(bool visible) {}
    virtual void setShadeVisible(bool visible) {}

    // Removes every image of the cell; the cell, its item and rectangles stay.
    void destroyImages();

    void setOuterRect(Rect2D r) { outerRect = r; }
    Rect2D getOuterRect() const { return outerRect; }
    void setInnerRect(Rect2D r) { innerRect = r; }
    Rect2D getInnerRect() const { return innerRect; }
    void setHomeRect(Rect2D r) { homeRect = r; }
    Rect2D getHomeRect() const { return homeRect; }
    Rect2D getCountRect() const { return countRect; }
    bool isEmpty() const { return empty; }

    // The colour of every count label (a, r, g, b); the inventory sets it at start.
    static std::array<int, 4> countColour;

    I_GUIImage* parent = nullptr; // the parent when panelCode is -1
    std::int32_t panelCode = -1;
    Rect2D outerRect;
    Rect2D innerRect;
    Rect2D countRect;
    Rect2D homeRect; // an owner that scrolls its cells keeps their resting place here
    I_GUIImage* selectFrame = nullptr;
    I_GUIImage* overlay = nullptr;
    I_GUIImage* extraImage = nullptr;
    I_GUIImage* baseImage = nullptr;
    std::function<I_GUIImage*(int)> getPanelImage;
    I_GUIImage* positionParent = nullptr;
    std::int32_t altPanelCode = -1;
    std::function<void(sPostEvent&)> onClick;
    bool empty = true;
    bool withItemOnly = false;  // the background shows only while an item is held
    bool maskWhenEmpty = false; // an item counted below 1 gets the mask
    std::int32_t index = 0;

protected:
    // The element every image of the cell hangs under.
    I_GUIImage* parentImage() const;
    // The offset of the phone cells' touch test.
    Rect2D touchOffset() const;
    static Rect2D rectOf(I_GUIImage* image);
    static void hide(I_GUIImage* image);
    static void removeImage(I_GUIImage*& image);

    I_Texture* texture_ = nullptr; // one per cell, reloaded for every createImage
};

class BagImage : public BagImageBase {
public:
    ~BagImage() override;

    bool moveBy(float dy) override;
    // Copies the item's data and builds its images at the hit area. A cell
    // that still holds an item must be cleared first.
    void setItem(const BagItem& item) override;
    void clearItem() override;
    void copyItem(BagItem& out) override;
    BagItem* getItem() override { return item_; }
    void addCount(std::int32_t delta) override;
    void setDurability(std::int32_t maxDurability, std::int32_t durability) override;
    void syncPosition() override;
    void releaseItemImages() override;
    // Builds the held item's images again (no shade) after releaseItemImages.
    void createItemImages() override;
    void setItemVisible(bool visible) override;
    void setShadeVisible(bool visible) override;

    // The count label's text: right-aligned to three places; stackable items
    // and withItemOnly cells show the number, other items only the padding.
    std::wstring countText(std::int32_t n) const;
    // The durability picture of (100 * durability / maximum) percent.
    static std::wstring durabilityPicture(std::int32_t maxDurability, std::int32_t durability);

protected:
    void buildItemImages(bool withShade);

    BagItem* item_ = nullptr;
};

class ButtonImage : public BagImageBase {};

// The desktop windows' cell: hit area is the background, the event carries
// the touch, and onTouchInside hears every touch inside.
class BagImageWin32 : public BagImage {
public:
    bool eventTouch(bool pressed, float x, float y) override;

    std::function<void(sPostEvent&)> onTouchInside;
};

class ButtonImageWin32 : public BagImageBase {
public:
    bool eventTouch(bool pressed, float x, float y) override;
};

// Where the inventory's pictures live: the UI media folder + "phoneUI/Knapsack/".
std::wstring knapsackPictureFolder();
