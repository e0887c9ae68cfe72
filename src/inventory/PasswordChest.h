// The chest panel: the player's 36 bag slots beside the open chest's cells,
// and for chest types with a lock the keypad that unlocks the chest, changes
// its code and (for the owner) asks the server for a reset. Nothing moves
// here: every move is a request carrying the chest's code, and the cells show
// what the server reports back. Whether a code is right is the server's call;
// the panel never knows a code it was not told by the player, and never shows
// or reports one. Main thread only.
#pragma once

#include "inventory/Containers.h"
#include "inventory/ItemListView.h"
#include "inventory/StationPanels.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class I_GUIImage;
class I_Text;
class SelectButton;
class UIButton;

class crossBox final : public CrossKnapsackBase {
public:
    static constexpr int PanelCode = 6;
    static constexpr int BagSlots = 36;
    static constexpr int LooseChestKind = 5; // the kind of chest slots the server names by container only
    using Code = std::array<std::int32_t, 4>;

    // Keypad key values: 1-9 and 11 (zero) type a digit.
    enum Key { ForgottenKey = 10, ZeroKey = 11, ChangeKey = 12 };

    crossBox();
    ~crossBox();

    // Filled by the inventory before createBox.
    std::function<void(const wchar_t* text, int ms, const std::uint32_t* argb)> showTip;
    std::function<bool(ItemPos, ItemPos, const std::int32_t* code)> sendMoveStack;
    std::function<bool(ItemPos, ItemPos, int count, const std::int32_t* code)> sendMoveLoose;
    std::function<bool(int containerId, const std::int32_t* code)> sendCheck;
    std::function<bool(int containerId, const std::int32_t* oldCode, const std::int32_t* newCode)> sendChange;
    std::function<bool(int containerId)> sendForcedReset;
    std::function<int()> localPlayerId;
    std::function<std::wstring(const wchar_t* key)> localText;

    // Lays out the frame, the close button and both lists.
    void createBox(const std::wstring& imageFolder, int screenWidth, int screenHeight, float sx, float sy);
    void setBoxTypes(std::map<int, BoxType> types) { boxTypes = std::move(types); }
    bool isBoxType(int kind) const { return boxTypes.count(kind) != 0; }
    bool hasLock(int cubeType) const;

    bool open(int cubeType);
    // True when the panel was shown and is now closed.
    bool closeBox();
    void close() override { closeBox(); }
    bool isOpen() override;
    bool eventTouch(bool pressed, float x, float y) override;
    void eventDrag(float x, float y) override;

    void onProp(const Prop& p);
    void refreshLists();
    void showOwner();

    // The server's answers to the three code requests: one int32 result.
    void onCheckReply(const void* data, int len);
    void onChangeReply(const void* data, int len);
    void onForceReply(const void* data, int len);

    // Cell taps (item null for an empty cell) and moves.
    void onBagCellClick(BagItem* item, int index);
    void onChestCellClick(BagItem* item, int index);
    bool requestMove(ItemPos from, ItemPos to);

    // The keypad.
    void onKey(int value);
    void appendDigit(int digit);
    void clearInput();
    void beginChangeCode();
    void onConfirm();
    void ForgetPassword();
    void closeDialog();

    int containerId = 0;
    int ownerId = -1;

    // Views for the inventory and tests.
    bool isLocked() const { return locked; }
    bool lockShown() const { return codeBackground != nullptr; }
    int mode() const { return codeMode; }
    int chestKindOpen() const { return chestKind; }
    int chestCapacity() const { return capacity; }
    int selectedBag() const { return selectedBagSlot; }
    int selectedChest() const { return selectedChestSlot; }
    bool split() const { return splitMode; }
    bool dialogShown() const { return dialog != nullptr; }
    int typedDigits() const { return digitCount - 1; }
    const std::vector<I_Text*>& shownDigits() const { return digitTexts; }
    I_Text* ownerText() const { return ownerLine; }
    I_GUIImage* frameImage() const { return frame; }
    I_GUIImage* keypadImage() const { return codeBackground; }
    // The keypad keys by value (1-12), the confirm and clear keys.
    UIButton* key(int value) const;
    UIButton* confirmButton() const;
    UIButton* clearButton() const;
    UIButton* dialogButton(int i) const;
    ItemListView& bags() { return bagList; }
    ItemListView& chestCells() { return chestList; }
    ButtonImage& closeSwitch() { return closeButton; }
    const std::map<int, std::unique_ptr<BagItem>>& items() const { return chestItems; }
    // The frame's element, made when missing (panel code 6).
    I_GUIImage* panelFrame();

private:
    void createLists(float sx, float sy, int chestCells);
    void clearPanel();
    void resetLock();
    void createlockImg();
    void createPasswordImg();
    void clearMarks();
    // The keys, then clear and confirm; true when a key took the touch.
    bool offerKeys(bool pressed, float fx, float fy);
    void onCellClick(bool chestSide, BagItem* item, int index);
    ItemPos cellPos(bool chestSide, int slot, bool tappedOccupied) const;
    void tip(const wchar_t* key);
    std::wstring textOf(const wchar_t* key) const;
    Rect2D scaled(int x1, int y1, int x2, int y2) const;
    void setPicture(I_GUIImage* image, const std::wstring& path);
    static bool readResult(const void* data, int len, std::int32_t& result);

    std::map<int, std::unique_ptr<BagItem>> chestItems;
    ButtonImage closeButton;
    ItemListView bagList;
    ItemListView chestList;
    I_GUIImage* frame = nullptr;
    Rect2D frameRect;
    Rect2D closeRect;
    int selectedBagSlot = -1;
    int selectedChestSlot = -1;
    bool splitMode = false;
    bool firstOpen = true;
    std::map<int, BoxType> boxTypes;
    I_GUIImage* codeBackground = nullptr;
    I_GUIImage* lockIcon = nullptr;
    I_GUIImage* dialog = nullptr;
    std::unique_ptr<SelectButton> confirmKey, clearKey;
    std::vector<std::unique_ptr<UIButton>> dialogButtons;
    std::vector<std::pair<int, std::unique_ptr<SelectButton>>> keys;
    I_Text* dialogText = nullptr;
    I_Text* ownerLine = nullptr;
    int capacity = 27;
    int keyValue = 0;
    int digitCount = 1;
    Code enteredCode{-1, -1, -1, -1};
    Code newCode{0, 0, 0, 0};
    // The chest's code as the server last confirmed it; sent with every move.
    Code code{0, 0, 0, 0};
    // The entry a check request carried, until its answer: the keypad is
    // cleared at once, and a right code becomes `code` only on the answer.
    Code checkedCode{-1, -1, -1, -1};
    bool checkPending = false;
    bool locked = true;
    int codeMode = 0;
    int chestKind = 0;
    bool hasLockFlag = true;
    std::vector<I_Text*> digitTexts;

    bool visible_ = false;
    // Dialog buttons closed by their own click wait here until the next touch.
    std::vector<std::unique_ptr<UIButton>> retiredButtons_;
    std::wstring folder; // the UI media folder + "phoneUI/"
    int screenW = 1280, screenH = 720;
    float scaleX = 1.0f, scaleY = 1.0f;
};
