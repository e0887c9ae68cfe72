// The windows of the desktop inventory module "Knapsack": a 594 x 574 window
// with a title, a close button, the 36 bag cells, the window's own cells
// (crafting inputs, fuel and result, or a chest's 27 slots), a tooltip and,
// for the cooking pot and the furnace, two rows of fire frames. The mouse
// moves items: a release on a cell picks a stack up (the right button half
// of it), places it (the right button one item), merges, swaps, takes a
// crafting result; a release outside the window offers the held item to the
// equipment window or drops it into the world. Slots 0-35 are the shared bag
// (inventory::bagItems), 37 and above the window's own. Each window owns a
// KnapsackGenerate that decides what its grid makes. Nothing goes to the
// server. Main thread only.
//
//   Bag          the player's bag with a 3 x 3 crafting grid (kind 2)
//   CookingPots  a cooking pot: 3 x 3 inputs, fuel, result (kind 1)
//   Smelt        a furnace: one input, fuel, result (kind 3)
//   Box          a chest: 27 slots that stay while it is closed (kind 4)
#pragma once

#include "engine/gui/Rect2D.h"
#include "inventory/KnapsackGenerate.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class BagImageBase;
class BagImageWin32;
class ButtonImageWin32;
class I_GUIImage;
class I_Text;
struct BagItem;
struct sPostEvent;

class KnapsackBase {
public:
    static constexpr int kWidth = 594;
    static constexpr int kHeight = 574;
    static constexpr int kBagSlots = 36;
    static constexpr int kFirstOwnSlot = 37;
    static constexpr int kFireFrames = 11;

    KnapsackBase();
    virtual ~KnapsackBase();
    KnapsackBase(const KnapsackBase&) = delete;
    KnapsackBase& operator=(const KnapsackBase&) = delete;

    virtual void BagInitialize();
    virtual void BagItemGeneral();
    virtual void BagItemSynthesis();
    virtual void createFireImages();
    virtual void onItemClick(int slot);
    virtual void open();
    virtual void close();
    virtual void setPosition(int x, int y);
    virtual void dropContents();

    // The module's mouse: down for a press or a move, kind 0 pressed, 3 left
    // released, 4 right released, 6 moved. Always 1.
    int onMouse(bool down, int kind, float x, float y);
    // The equipment window hands an item over: 2 outside the window or while
    // it is closed (the giver keeps it), 0 while the hand is full (kept too),
    // 1 when the hand took one item of the id.
    int receiveItem(bool down, int itemId, float x, float y);
    // Changes a bag slot's count by delta; at 0 the item goes and, for a
    // hotbar slot with clearHeld, the player's hand becomes the bare hand.
    bool addToBagSlot(int slot, int delta, bool clearHeld);

    // The click rules of a bag or chest cell (kind of the last mouse event).
    void clickSlot(int slot);

    bool isOpen() const { return open_; }
    int kind() const { return kind_; }
    const CraftSlotLayout* layout() const { return layout_.get(); }
    KnapsackGenerate* matcher() { return matcher_.get(); }
    const BagItem* heldItem() const { return held_; }
    BagItem* itemIn(int slot) const;
    const std::map<int, BagItem*>& ownItems() const { return own_; }
    I_GUIImage* window() const { return window_; }
    Rect2D windowRect() const;
    const std::wstring& title() const { return title_; }
    I_Text* infoText() const { return infoText_; }
    bool infoShown() const;
    // The frame shown in each fire row, -1 for none.
    int fireFrame(int row) const { return row == 0 ? fireShown_[0] : fireShown_[1]; }
    // The point of a bag or own cell's middle on the screen (tests and tools).
    bool cellCentre(int slot, float& x, float& y) const;
    // The point of the close button's middle.
    bool closeCentre(float& x, float& y) const;
    void setLastKind(int kind) { lastKind_ = kind; }

    // Shows a slot's item (after a change of the shared bag) while open.
    void showSlot(int slot) { refreshCell(slot); }
    // Puts a copy of the item into a slot (bag or own), replacing nothing: the slot must be empty.
    void putItem(int slot, const BagItem& item);
    // An item of the id from its definition (null without one).
    static BagItem* makeItem(int itemId, int count);
    // Line breaks of the tooltip's description for font size f (blanks at the break points).
    static std::wstring breakDescription(const std::wstring& text, int fontSize);

protected:
    // A cell of the window: background, picture inset by 6, index slot.
    BagImageWin32* CreateBagButton(const std::wstring& picture, Rect2D rect, I_GUIImage* parent, int slot,
                                   std::function<void(sPostEvent&)> onClick);
    // A crafting cell that runs onItemClick.
    void addCraftCell(int slot, Rect2D rect);
    // A chest cell that runs clickSlot.
    void addStoreCell(int slot, Rect2D rect);
    void makeFireRows(Rect2D first, Rect2D second);
    void showOwnItems();
    void destroyOwnCells(bool deleteItems);
    // Removes every picture of the open window; the own items stay unless asked.
    void teardown(bool deleteOwnItems);

    std::wstring path(const std::wstring& relative) const;

    std::wstring background_ = L"media/icon/bags/bag.png";
    std::wstring closePicture_ = L"media/icon/bags/close.png";
    std::wstring closeFrame_ = L"media/icon/bags/open.png";
    std::wstring cellPicture_ = L"media/icon/bags/SelLayer.png";
    std::wstring infoPicture_ = L"media/icon/bags/底框.png";
    std::wstring title_;
    std::unique_ptr<CraftSlotLayout> layout_;
    int kind_ = 0;
    std::map<int, BagItem*> own_;

private:
    void moveHeldItem(const sPostEvent& ev);
    void offerHeldItem(bool down, float x, float y);
    void showItemInfo(int slot, float x, float y);
    void showFireFrame(int row, int n);
    BagItem* makeHeldItem(const BagItem& from, int count);
    void dropHeld();
    void setHeldCount(int count);
    void addToSlot(int slot, int itemId, int count);
    bool removeOwnItem(int slot);
    void consumeInputs(int skip);
    void removeSlotItem(int slot);
    void changeCount(int slot, int delta);
    void refreshCell(int slot);
    BagImageBase* cellOf(int slot) const;
    void mirror(int slot);
    bool insideWindow(float x, float y) const;

    std::map<int, BagImageBase*> ownCells_;
    std::vector<I_GUIImage*> fire_[2];
    int fireShown_[2] = {-1, -1};
    std::vector<BagImageWin32*> bagCells_;
    I_GUIImage* window_ = nullptr;
    I_GUIImage* selection_ = nullptr;
    I_GUIImage* infoBox_ = nullptr;
    I_Text* infoText_ = nullptr;
    I_Text* titleText_ = nullptr;
    ButtonImageWin32* closeButton_ = nullptr;
    std::unique_ptr<KnapsackGenerate> matcher_;
    bool open_ = false;
    bool closeRequested_ = false;
    BagItem* held_ = nullptr;
    BagItem* clicked_ = nullptr;
    float cursorX_ = 0, cursorY_ = 0;
    int lastKind_ = 3;
    int clickedSlot_ = -1;
};

class Bag : public KnapsackBase {
public:
    Bag();
    void BagItemSynthesis() override;
    void close() override;
};

class CookingPots : public KnapsackBase {
public:
    CookingPots();
    void BagItemSynthesis() override;
};

class Smelt : public KnapsackBase {
public:
    Smelt();
    void BagItemSynthesis() override;
    void createFireImages() override;
};

class Box : public KnapsackBase {
public:
    Box();
    void BagItemSynthesis() override;
};
