/*
 * Shows a chest beside the player's bag, turns taps on the cells into move requests and, for kinds
 * with a lock, puts a four-digit keypad over the lists. createBox has to run before open, since it
 * sets the folder, factors and rectangles the rest uses. Taps go from eventTouch through the lists
 * to onCellClick and requestMove, which sends the move with the code in force. Keypad entries go
 * from onKey to onConfirm, and the server's reply changes locked and code, on which later moves
 * depend. closeBox takes the elements and chest items away again.
 */
#include "inventory/PasswordChest.h"

#include "base/CubeTypes.h"
#include "core/plug/Plug.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "engine/gui/I_Texture.h"
#include "inventory/InventoryWindows.h"
#include "widgets/UIButton.h"

#include <IGUIElement.h>

#include <algorithm>
#include <cstring>

namespace {

// Marks digits not typed yet: complete() refuses an entry as long as one -1 is left, so three
// digits and a -1 do not pass.
const crossBox::Code kNoEntry{-1, -1, -1, -1};
const crossBox::Code kZeros{0, 0, 0, 0};

bool complete(const crossBox::Code& c)
{
    return std::all_of(c.begin(), c.end(), [](std::int32_t d) { return d >= 0 && d <= 9; });
}

} // namespace

crossBox::crossBox()
{
    bagList.markMode = true;
    chestList.markMode = true;
}

crossBox::~crossBox()
{
    // The elements belong to the engine; only an engine still there can take them.
    if (Plug::find(svc::gEngine))
        clearPanel();
}

bool crossBox::hasLock(int cubeType) const
{
    auto it = boxTypes.find(cubeType);
    return it != boxTypes.end() && it->second.lockOn;
}

void crossBox::tip(const wchar_t* key)
{
    if (showTip)
        showTip(textOf(key).c_str(), 3000, nullptr);
}

// Falls back to the key itself, so a text without a translation still shows something and callers
// need no check for an empty string.
std::wstring crossBox::textOf(const wchar_t* key) const
{
    std::wstring t = localText ? localText(key) : std::wstring();
    return t.empty() ? key : t;
}

// Scales a design rectangle and cuts each edge towards zero: with a factor of 0.5 an edge at 639
// lands at 319. Scaling edges rather than sizes keeps rectangles that share a design edge touching
// on screen.
Rect2D crossBox::scaled(int x1, int y1, int x2, int y2) const
{
    return {int(float(x1) * scaleX), int(float(y1) * scaleY), int(float(x2) * scaleX), int(float(y2) * scaleY)};
}

void crossBox::setPicture(I_GUIImage* image, const std::wstring& path)
{
    I_gEngine* engine = Plug::find(svc::gEngine);
    I_Texture* t = engine && image ? engine->createTexture() : nullptr;
    if (!t)
        return;
    // A picture that fails to load leaves the element with the one it has.
    if (t->load(path.c_str()))
        image->setImage(t);
    delete t; // the element keeps its own reference
}

// ---- creation

void crossBox::createBox(const std::wstring& imageFolder, int screenWidth, int screenHeight, float sx, float sy)
{
    folder = imageFolder;
    screenW = screenWidth;
    screenH = screenHeight;
    scaleX = sx;
    scaleY = sy;
    // Without getLayoutValue the size is 0 and the frame is empty. Otherwise it is centred: 1280
    // by 720 on a 1920 by 1080 screen gives a corner at 320, 180.
    const int w = getLayoutValue ? getLayoutValue(L"BagWidth") : 0;
    const int h = getLayoutValue ? getLayoutValue(L"BagHeight") : 0;
    frameRect.x1 = (screenWidth - w) / 2;
    frameRect.y1 = (screenHeight - h) / 2;
    frameRect.x2 = frameRect.x1 + w;
    frameRect.y2 = frameRect.y1 + h;

    // The switch hangs 15 over the frame's top edge; on a frame as high as
    // the screen it comes down as far as it takes to be drawn whole.
    const int down = std::max(0, 15 - frameRect.y1);
    // The rectangle counts from the frame's corner. With both factors 1 and the frame at y 180,
    // down is 0 and the switch spans -15 to 75; with the frame at y 0, down is 15 and it spans 0
    // to 90.
    closeRect = {int(1091 * sx), -15 + down, int(1091 * sx + 90 * sx), int(90 * sy - 15) + down};
    closeButton.panelCode = PanelCode;
    // The parent is asked for through a function, not stored, because clearPanel drops the frame
    // and panelFrame makes another one later.
    closeButton.getPanelImage = [this](int) { return panelFrame(); };
    closeButton.setLayout({closeRect.x1, closeRect.y1}, {closeRect.x2, closeRect.y2}, {closeRect.x1, closeRect.y1},
                          {closeRect.x2, closeRect.y2}, {closeRect.x1, closeRect.y1}, {closeRect.x2, closeRect.y2});
    closeButton.onClick = [this](sPostEvent&) {
        if (closeKnapsack)
            closeKnapsack();
    };
    bagList.onSelectAt = [this](BagItem* item, int index) { onBagCellClick(item, index); };
    chestList.onSelectAt = [this](BagItem* item, int index) { onChestCellClick(item, index); };
}

// Makes the frame on first use and again after clearPanel has set the pointer to null. The result
// can still be null when the image cannot be made, so callers test it where they need it.
I_GUIImage* crossBox::panelFrame()
{
    if (!frame)
        frame = inventory::makeImage(folder + L"box/箱子.png", nullptr, frameRect, false);
    return frame;
}

void crossBox::createLists(float sx, float sy, int chestCells)
{
    auto lv = [this](const wchar_t* k) { return getLayoutValue ? getLayoutValue(k) : 0; };
    const int cellW = lv(L"BagItemWSize") + lv(L"BagItemWSubItemSize");
    const int cellH = lv(L"BagItemHSize") + lv(L"BagItemHSubItemSize");
    const float xs = float(lv(L"CItemXSpacing")) - 2 * sx, ys = float(lv(L"CItemYSpacing")) + 2 * sy;
    // The width of one list: four columns with their spacing, and a margin of 10 scaled pixels.
    const int a = int(10 * sx + 4 * (xs + float(cellW)));
    // The two lists side by side from the preview's corner, moved left as
    // far as it takes for the chest's last column to stay inside the frame,
    // clear of its edge (the picture's rim and rounded corners, 20 of its
    // 1280 design pixels).
    const int frameW = frameRect.x2 - frameRect.x1;
    const int rim = frameW * 20 / 1280;
    // With a frame 1280 wide, rim is 20; for lists of 600 each and a wanted x of 100, the limit
    // 1280 - 20 - 1200 = 60 wins and the chest list ends at 1260. If the lists are wider than the
    // frame, the outer max keeps the left rim and the right side runs over.
    const int x0 = frameW > 0 ? std::max(rim, std::min(lv(L"CPreviewBGX"), frameW - rim - 2 * a)) : lv(L"CPreviewBGX");
    const int top = lv(L"CPreviewBGY") + 20;
    // Both lists show four rows; further rows are reached by scrolling.
    const int bottom = top + int(4 * (ys + float(cellH)));
    const Pos2d margin{lv(L"BagItemWSubItemSize"), lv(L"BagItemHSubItemSize")};
    auto parent = [this](int) { return panelFrame(); };
    // The bag has a fixed number of slots, so its cells can be kept and rebuilt. The chest's
    // number depends on the kind being opened, so its cells are removed and made anew each time.
    if (bagList.cellCount() == 0)
        bagList.createListView(PanelCode, BagSlots, {x0, top, x0 + a, bottom}, {cellW, cellH}, margin, int(xs),
                               int(ys), folder, parent);
    else
        bagList.rebuild();
    chestList.release();
    chestList.removeCells();
    // A chest of capacity 0 still gets one cell, as the list is never created with none.
    chestList.createListView(PanelCode, std::max(chestCells, 1), {x0 + a, top, x0 + 2 * a, bottom}, {cellW, cellH},
                             margin, int(xs), int(ys), folder, parent);
}

// ---- opening and closing

bool crossBox::open(int cubeType)
{
    // The first open clears the whole panel, chestItems included, so items passed to onProp before
    // it do not appear. Later opens rely on closeBox having cleared up.
    if (firstOpen) {
        clearPanel();
        firstOpen = false;
    }
    // Plain chests are addressed by LooseChestKind, other kinds by their cube type; onCellClick
    // and cellPos put this value into the positions they send.
    chestKind = cubeType == cubetype::Chest ? LooseChestKind : cubeType;
    auto row = boxTypes.find(cubeType);
    capacity = row != boxTypes.end() ? std::max(row->second.capacity, 0) : 0;
    // A kind with no row in boxTypes opens with the lock screen and capacity 0; a negative
    // capacity in a row also counts as 0.
    hasLockFlag = row == boxTypes.end() || row->second.lockOn;
    // The lists take the inventory layout's factor (given to createBox), one
    // for both axes like the screen they lie on.
    if (!closeButton.baseImage && Plug::find(svc::gEngine)) {
        closeButton.baseImage = closeButton.createImage(folder + L"开关/未点击.png");
        if (closeButton.baseImage) {
            closeButton.baseImage->setRect(closeRect);
            closeButton.baseImage->setVisible(true);
        }
        // The touch area is the selection frame's rectangle: without one the
        // switch would take no touch at all. It lies where the switch is drawn.
        closeButton.selectFrame = closeButton.createImage(folder + L"开关/未点击.png");
        // It hangs over the frame's top edge: drawn whole, clipped by the screen only, not by the frame.
        for (I_GUIImage* image : {closeButton.baseImage, closeButton.selectFrame})
            if (image && image->guiElement())
                image->guiElement()->setNotClipped(true);
        closeButton.setRect({closeRect.x1, closeRect.y1}, {closeRect.x2, closeRect.y2});
    }
    // The cells have to exist before refreshLists fills them, and capacity has to be set before
    // both.
    createLists(scaleX, scaleY, capacity);
    refreshLists();
    if (I_GUIImage* f = panelFrame())
        f->setVisible(true);
    visible_ = true;
    if (hasLockFlag)
        createlockImg();
    else
        code = kZeros;
    return true;
}

bool crossBox::isOpen() { return visible_; }

// Returns false when the panel was not open. The selection is reset directly instead of through
// clearMarks, because the lists have already been released by clearPanel at that point.
bool crossBox::closeBox()
{
    if (!visible_)
        return false;
    resetLock();
    if (frame)
        frame->setVisible(false);
    clearPanel();
    selectedBagSlot = selectedChestSlot = -1;
    splitMode = false;
    visible_ = false;
    return true;
}

// Takes the keypad, lists and switch away before the frame, which is their parent, so that their
// pointers are given up while the elements still exist. Each step copes with parts that were never
// made, so it may run more than once.
void crossBox::clearPanel()
{
    resetLock();
    bagList.clearItems();
    chestList.clearItems();
    chestItems.clear();
    closeButton.destroyImages();
    bagList.release();
    chestList.release();
    if (frame)
        frame->remove();
    frame = nullptr;
}

// Puts the lock back to its starting state and removes the keypad, children before codeBackground.
// The last code stays in the code member, but a chest with a lock cannot use it for moves until
// locked is false again.
void crossBox::resetLock()
{
    closeDialog();
    digitCount = 1;
    locked = true;
    // An unfinished change of code ends with the lock screen: the next entry
    // is an unlock attempt again, never taken as a new code.
    codeMode = 0;
    enteredCode = kNoEntry;
    newCode = kZeros;
    checkedCode = kNoEntry;
    checkPending = false;
    for (I_Text* t : digitTexts)
        if (t)
            t->remove();
    digitTexts.clear();
    for (auto& k : keys)
        k.second->remove();
    keys.clear();
    if (confirmKey)
        confirmKey->remove();
    if (clearKey)
        clearKey->remove();
    confirmKey.reset();
    clearKey.reset();
    if (ownerLine)
        ownerLine->remove();
    ownerLine = nullptr;
    if (lockIcon)
        lockIcon->remove();
    lockIcon = nullptr;
    if (codeBackground)
        codeBackground->remove();
    codeBackground = nullptr;
}

// ---- the lists

void crossBox::refreshLists()
{
    std::vector<BagItem*> bag(BagSlots, nullptr);
    for (int s = 0; s < BagSlots; ++s)
        bag[std::size_t(s)] = getBagItem ? getBagItem(s) : nullptr;
    bagList.setItems(bag.data(), BagSlots, false);
    // The index in the vector is the slot number, so gaps stay empty: with capacity 3 and one item
    // in slot 2 the list gets null, null, item. Items in slots beyond the capacity stay in
    // chestItems without being shown.
    std::vector<BagItem*> chest(std::size_t(std::max(capacity, 0)), nullptr);
    for (int s = 0; s < capacity; ++s) {
        auto it = chestItems.find(s);
        chest[std::size_t(s)] = it != chestItems.end() ? it->second.get() : nullptr;
    }
    chestList.setItems(chest.data(), capacity, false);
}

// Sets or empties one chest slot. A count below 1, no makeBagItem or a null result from it all
// empty the slot.
void crossBox::onProp(const Prop& p)
{
    BagItem* made = p.count >= 1 && makeBagItem ? makeBagItem(&p) : nullptr;
    if (made)
        chestItems[p.slot].reset(made);
    else
        chestItems.erase(p.slot);
    // chestItems owns the items, and the replaced one has just been freed, so the lists need the
    // new pointers at once.
    refreshLists();
}

void crossBox::clearMarks()
{
    bagList.setSelection(selectedBagSlot, 0);
    chestList.setSelection(selectedChestSlot, 0);
    selectedBagSlot = selectedChestSlot = -1;
    splitMode = false;
}

// Builds the source position of a move. The bag is kind 0 with container -1, and requestMove tells
// the two sides apart by that 0. A chest source carries chestKind if the tapped target cell holds
// an item and LooseChestKind if it is empty.
ItemPos crossBox::cellPos(bool chestSide, int slot, bool tappedOccupied) const
{
    if (!chestSide)
        return {0, std::uint16_t(slot), -1};
    return {std::uint16_t(tappedOccupied ? chestKind : LooseChestKind), std::uint16_t(slot), containerId};
}

void crossBox::onBagCellClick(BagItem* item, int index) { onCellClick(false, item, index); }

void crossBox::onChestCellClick(BagItem* item, int index) { onCellClick(true, item, index); }

// The first tap on an item selects it, a second on the same cell turns on split mode and a third
// drops the selection. A tap on a different cell, in either list, asks for a move there. At most
// one of the two selected slots is set at a time.
void crossBox::onCellClick(bool chestSide, BagItem* item, int index)
{
    ItemListView& list = chestSide ? chestList : bagList;
    int& mine = chestSide ? selectedChestSlot : selectedBagSlot;
    if (selectedBagSlot == -1 && selectedChestSlot == -1) {
        if (item) {
            mine = index;
            list.setSelection(index, 1);
        } else {
            list.setSelection(index, 0);
            splitMode = false;
        }
        return;
    }
    // mine belongs to the tapped side, so equal numbers on different sides do not match: with bag
    // slot 3 selected, a tap on chest slot 3 compares -1 with 3 and goes on to the move.
    if (mine == index) {
        if (!splitMode) {
            list.setSelection(index, 2);
            splitMode = true;
        } else {
            list.setSelection(index, 0);
            mine = -1;
            splitMode = false;
        }
        return;
    }
    const bool sourceInChest = selectedChestSlot != -1;
    const int source = sourceInChest ? selectedChestSlot : selectedBagSlot;
    ItemListView& sourceList = sourceInChest ? chestList : bagList;
    sourceList.setSelection(source, splitMode ? 2 : 0);
    const ItemPos from = cellPos(sourceInChest, source, item != nullptr);
    const ItemPos to = chestSide ? ItemPos{std::uint16_t(chestKind), std::uint16_t(index), containerId}
                                 : ItemPos{0, std::uint16_t(index), -1};
    // True means the selection is finished, not that something was sent. In split mode false keeps
    // the source selected, so each further tap can move another single item.
    if (requestMove(from, to))
        clearMarks();
    list.setSelection(index, 0);
}

// Chooses the request for a move and sends it with the current code. It changes no item itself;
// the lists follow when refreshLists runs with new contents. The result tells onCellClick whether
// to drop the selection.
bool crossBox::requestMove(ItemPos from, ItemPos to)
{
    if (!hasLockFlag) {
        code = kZeros;
    } else if (locked) {
        tip(L"set.请先解锁");
        return false;
    }
    auto itemAt = [this](ItemPos p) {
        return p.kind != 0 ? chestList.getItem(p.slot) : bagList.getItem(p.slot);
    };
    const BagItem* source = itemAt(from);
    const BagItem* target = itemAt(to);
    // The source cell has become empty since it was selected; true makes the caller drop the stale
    // selection.
    if (!source)
        return true;
    const bool sameStack = target && target->itemId == source->itemId && target->stackable;
    if (!splitMode) {
        if (sameStack) {
            // Moves what fits: a target of 60 with a maximum of 64 and a source of 10 gives min(4,
            // 10) = 4.
            const int n = std::min(target->maxStack - target->count, source->count);
            // A full stack takes nothing: a move of no items is not sent.
            if (n > 0 && sendMoveLoose)
                sendMoveLoose(from, to, n, code.data());
        } else if (sendMoveStack) {
            sendMoveStack(from, to, code.data());
        }
        return true;
    }
    // Split mode sends one item, to an empty cell or a matching stack with room. A source of 3
    // returns false and stays selected; a source of 1 returns true, since that was its last item.
    if (!target || (sameStack && target->count < target->maxStack)) {
        const bool last = source->count == 1;
        if (sendMoveLoose)
            sendMoveLoose(from, to, 1, code.data());
        return last;
    }
    // A different item or a full stack takes no single item: nothing is sent and the selection
    // ends.
    return true;
}

// ---- the lock screen

void crossBox::createlockImg()
{
    // Replaces the plain picture panelFrame loads. closeBox drops the frame and this picture with
    // it.
    setPicture(panelFrame(), folder + L"box/保险箱.png");
    createPasswordImg();
    showOwner();
}

void crossBox::createPasswordImg()
{
    I_GUIImage* f = panelFrame();
    const std::wstring pad = folder + L"box/保险箱界面/";
    if (!codeBackground) {
        codeBackground = inventory::makeImage(pad + L"密码背景.png", f, scaled(639, 408, 1139, 668), true);
        lockIcon = inventory::makeImage(pad + L"lock.png", f, scaled(860, 358, 910, 400), true);
    }
    const std::wstring keyFolder = pad + L"按键/";
    for (auto& k : keys)
        k.second->remove();
    keys.clear();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c) {
            // Numbers the keys row by row from 1 to 12; onKey sorts the digits from the special
            // keys. Row 1, column 1 is key 5, at 80 to 130 across and 75 to 127 down before
            // scaling.
            const int value = 3 * r + c + 1;
            auto b = std::make_unique<SelectButton>();
            b->loadFile(keyFolder + std::to_wstring(value) + L".png", keyFolder + std::to_wstring(value) + L"_1.png",
                        codeBackground);
            b->setRect(scaled(20 + 60 * c, 13 + 62 * r, 70 + 60 * c, 65 + 62 * r));
            b->setScaleImage(true);
            // Acts on release and reads the shared keyValue, which offerKeys sets just before it
            // offers the touch. A touch sent to a key by another way would act with the previous
            // key's value.
            b->click = [this](bool down) {
                if (!down)
                    onKey(keyValue);
            };
            keys.emplace_back(value, std::move(b));
        }
    auto makeKey = [&](const wchar_t* normal, const wchar_t* pressed, Rect2D r, std::function<void()> act) {
        auto b = std::make_unique<SelectButton>();
        b->loadFile(pad + normal, pad + pressed, codeBackground);
        b->setRect(r);
        b->setScaleImage(true);
        // act is copied into the click function because the parameter is gone when makeKey
        // returns, while the button lives on.
        b->click = [act](bool down) {
            if (!down)
                act();
        };
        return b;
    };
    confirmKey = makeKey(L"确认1.png", L"确认2.png", scaled(240, 100, 340, 160), [this] { onConfirm(); });
    clearKey = makeKey(L"清除1.png", L"清除2.png", scaled(380, 100, 480, 160), [this] { clearInput(); });
    clearInput();
}

UIButton* crossBox::key(int value) const
{
    for (const auto& k : keys)
        if (k.first == value)
            return k.second.get();
    return nullptr;
}

UIButton* crossBox::confirmButton() const { return confirmKey.get(); }
UIButton* crossBox::clearButton() const { return clearKey.get(); }
UIButton* crossBox::dialogButton(int i) const
{
    return i >= 0 && i < int(dialogButtons.size()) ? dialogButtons[std::size_t(i)].get() : nullptr;
}

void crossBox::showOwner()
{
    if (!codeBackground)
        return;
    const std::wstring line = textOf(L"set.所有者") + std::to_wstring(ownerId);
    // An existing line only gets the new text, so this can be called again when ownerId changes.
    if (ownerLine) {
        ownerLine->setText(line.c_str());
        return;
    }
    ownerLine = inventory::makeText(line, codeBackground, {240, 170, 480, 200});
    if (ownerLine) {
        ownerLine->setFontSize(20);
        ownerLine->setColorStyle(1);
    }
}

void crossBox::onKey(int value)
{
    if ((value >= 1 && value <= 9) || value == ZeroKey) {
        // digitCount is the place of the next digit, 1 to 4, and 5 once the entry is full.
        // appendDigit uses it, so it has to run before the count goes up; a fifth digit is
        // ignored.
        appendDigit(value == ZeroKey ? 0 : value);
        if (digitCount <= 4)
            ++digitCount;
        else
            digitCount = 5;
    } else if (value == ForgottenKey) {
        ForgetPassword();
    } else if (value == ChangeKey) {
        beginChangeCode();
    }
}

void crossBox::appendDigit(int digit)
{
    if (digitCount > 4 || digit < 0 || digit > 9)
        return;
    // The keypad shows a mark per digit, never the digit itself.
    if (codeBackground) {
        // The marks stand 65 apart before scaling: the first spans 252 to 272, the fourth 447 to
        // 467.
        I_Text* t = inventory::makeText(L"*", codeBackground,
                                        scaled(187 + 65 * digitCount, 20, 207 + 65 * digitCount, 50));
        if (t) {
            t->setFontSize(24);
            t->setColorStyle(0);
        }
        // A null text is stored too, so the loops over digitTexts test each pointer.
        digitTexts.push_back(t);
    }
    enteredCode[std::size_t(digitCount - 1)] = digit;
}

// Empties the entry but leaves codeMode alone, so pressing the clear key in the middle of a code
// change does not end the change.
void crossBox::clearInput()
{
    for (I_Text* t : digitTexts)
        if (t) {
            t->setVisible(false);
            t->remove();
        }
    digitTexts.clear();
    enteredCode = kNoEntry;
    digitCount = 1;
}

void crossBox::beginChangeCode()
{
    // The change request carries the code in force, which is known here only after an unlock.
    if (locked) {
        tip(L"set.请先解锁");
        return;
    }
    tip(L"set.请输入新密码");
    codeMode = 1;
    clearInput();
}

// codeMode says what a full entry means: 0 is an unlock attempt, 1 the new code, 2 its repetition.
// An incomplete entry is cleared without leaving the current mode.
void crossBox::onConfirm()
{
    if (!complete(enteredCode)) {
        tip(L"set.密码输入不完整");
        clearInput();
        return;
    }
    // Copied first, because clearInput overwrites enteredCode.
    const Code entry = enteredCode;
    // The entry leaves the screen with every confirm.
    clearInput();
    switch (codeMode) {
    case 0:
        // The reply holds only a result, so the code that was tried is kept for onCheckReply to
        // put in force.
        checkedCode = entry;
        checkPending = true;
        if (sendCheck)
            sendCheck(containerId, entry.data());
        break;
    case 1:
        newCode = entry;
        tip(L"set.再次输入密码");
        codeMode = 2;
        break;
    case 2:
        // Mode 0 is set before the comparison, so two different entries end the change and the
        // player starts again with the change key.
        codeMode = 0;
        if (entry != newCode) {
            tip(L"set.两次输入密码不一致");
            newCode = kZeros;
            return;
        }
        if (sendChange)
            sendChange(containerId, code.data(), newCode.data());
        break;
    default:
        break;
    }
}

void crossBox::ForgetPassword()
{
    if (dialog)
        return;
    const int me = localPlayerId ? localPlayerId() : -1;
    // Without localPlayerId the player counts as -1; the test for a negative owner keeps an
    // unknown owner of -1 from matching it.
    if (ownerId < 0 || ownerId != me) {
        tip(L"set.这不是你的箱子");
        return;
    }
    if (!codeBackground)
        return;
    dialog = inventory::makeImage(folder + L"家族/家族信息/二级界面/背景.png", codeBackground, scaled(50, 5, 450, 255),
                                  true);
    if (!dialog)
        return;
    dialogText = inventory::makeText(textOf(L"set.是否消耗美刀"), dialog, {30, 50, 370, 150});
    if (dialogText) {
        dialogText->setFontSize(24);
        dialogText->setColorStyle(5);
        dialogText->setWordWrap(true);
    }
    const std::wstring buttons = folder + L"家族/家族信息/二级界面/";
    auto ok = std::make_unique<UIButton>();
    ok->loadFile(buttons + L"确定1.png", buttons + L"确定2.png", dialog);
    ok->setRect({100, 200, 180, 240});
    ok->setScaleImage(true);
    ok->click = [this](bool down) {
        if (down)
            return;
        if (sendForcedReset)
            sendForcedReset(containerId);
        // This runs inside the button's own click, which is why closeDialog retires the buttons
        // instead of destroying them.
        closeDialog();
    };
    auto cancel = std::make_unique<UIButton>();
    cancel->loadFile(buttons + L"取消1.png", buttons + L"取消2.png", dialog);
    cancel->setRect({220, 200, 300, 240});
    cancel->setScaleImage(true);
    cancel->click = [this](bool down) {
        if (!down)
            closeDialog();
    };
    dialogButtons.push_back(std::move(ok));
    dialogButtons.push_back(std::move(cancel));
}

void crossBox::closeDialog()
{
    for (auto& b : dialogButtons)
        b->remove();
    // A button's click may be what closes the dialog: keep the buttons until
    // the next dialog or the end of the panel rather than freeing a running one.
    retiredButtons_.insert(retiredButtons_.end(), std::make_move_iterator(dialogButtons.begin()),
                           std::make_move_iterator(dialogButtons.end()));
    dialogButtons.clear();
    if (dialogText)
        dialogText->remove();
    dialogText = nullptr;
    if (dialog) {
        dialog->setVisible(false);
        dialog->remove();
    }
    dialog = nullptr;
}

// ---- the server's answers

bool crossBox::readResult(const void* data, int len, std::int32_t& result)
{
    // Longer messages are accepted and the extra bytes ignored. memcpy reads the number from any
    // alignment, in the machine's own byte order.
    if (!data || len < 4)
        return false; // too short to hold a result
    std::memcpy(&result, data, 4);
    return true;
}

// A result of 0 means a wrong code; any other value unlocks and makes the tried code the one that
// later moves and code changes carry.
void crossBox::onCheckReply(const void* data, int len)
{
    std::int32_t result = 0;
    if (!readResult(data, len, result))
        return;
    // An answer to no check of this lock screen (it was closed meanwhile) changes nothing.
    if (!checkPending)
        return;
    const Code tried = checkedCode;
    checkPending = false;
    checkedCode = kNoEntry;
    if (result == 0) {
        tip(L"set.密码错误");
        clearInput();
        return;
    }
    if (!lockIcon)
        return;
    setPicture(lockIcon, folder + L"box/保险箱界面/unlock.png");
    code = tried;
    locked = false;
}

void crossBox::onChangeReply(const void* data, int len)
{
    std::int32_t result = 0;
    if (!readResult(data, len, result))
        return;
    // The new code replaces the old one only on 1. Until then moves go on carrying the old code.
    if (result == 1) {
        code = newCode;
        newCode = kZeros;
        tip(L"set.密码更改成功");
    } else if (result == 0) {
        newCode = kZeros;
        tip(L"set.密码更改失败");
    }
}

void crossBox::onForceReply(const void* data, int len)
{
    std::int32_t result = 0;
    if (!readResult(data, len, result))
        return;
    if (result == 0) {
        tip(L"set.强行失败");
        return;
    }
    // The server chose the code now in force; the client does not know it,
    // so the chest locks again until the player enters it.
    code = kZeros;
    tip(L"set.密码初始化");
    if (lockIcon) {
        setPicture(lockIcon, folder + L"box/保险箱界面/lock.png");
        locked = true;
        codeMode = 0;
        // Forgetting the pending check keeps a late answer about the earlier code from unlocking
        // the chest again.
        checkPending = false;
        clearInput();
    }
}

// ---- touches

bool crossBox::eventTouch(bool pressed, float x, float y)
{
    // Buttons retired by closeDialog are freed here, before this touch is passed on, when no click
    // of theirs is still running from it.
    retiredButtons_.clear();
    // The widgets test touches against their parent's rectangle: the dialog's
    // buttons in the keypad's room, the lists and keys in the frame's.
    const Rect2D at = frame ? frame->getAbsoluteRect() : Rect2D{};
    const float fx = x - float(at.x1), fy = y - float(at.y1);
    if (dialog && codeBackground) {
        const Rect2D pad = codeBackground->getAbsoluteRect();
        // Goes by index and reads the size each time, because a click can empty dialogButtons
        // through closeDialog, which would leave a range loop with invalid iterators.
        for (std::size_t i = 0; i < dialogButtons.size(); ++i)
            if (dialogButtons[i]->eventTouch(pressed, x - float(pad.x1), y - float(pad.y1)))
                return true;
    }
    if (closeButton.eventTouch(pressed, x, y))
        return true;
    // The keypad is drawn over the lists' lower edge: a touch on it is the
    // keypad's, never a list's (and like any touch off the cells it drops
    // the selection).
    if (codeBackground) {
        const Rect2D pad = codeBackground->getRect();
        if (float(pad.x1) <= fx && fx <= float(pad.x2) && float(pad.y1) <= fy && fy <= float(pad.y2)) {
            clearMarks();
            offerKeys(pressed, fx, fy);
            if (!pressed) { // a drag of a list that ended here ends there too
                bagList.eventScroll(false, int(x), int(y));
                chestList.eventScroll(false, int(x), int(y));
            }
            return true;
        }
    }
    // Rows scrolled out of a list's view are clipped, not gone: its cells
    // take only touches inside the list's own rectangle.
    auto within = [fx, fy](ItemListView& list) {
        I_GUIImage* bg = list.cellCount() ? list.getBackground(0) : nullptr;
        const Rect2D r = bg ? bg->getRect() : Rect2D{};
        return bg && float(r.x1) <= fx && fx <= float(r.x2) && float(r.y1) <= fy && fy <= float(r.y2);
    };
    // The lists take screen pixels.
    if (bagList.eventScroll(pressed, int(x), int(y)) || chestList.eventScroll(pressed, int(x), int(y)) ||
        (within(bagList) && bagList.eventTouch(pressed, x, y)))
        return true;
    // A touch neither list takes drops the selection, so a tap beside the cells cancels a started
    // move.
    const bool chestTook = within(chestList) && chestList.eventTouch(pressed, x, y);
    if (!chestTook)
        clearMarks();
    if (offerKeys(pressed, fx, fy))
        return true;
    if (!codeBackground && chestTook)
        return true;
    // While the frame is visible every remaining touch counts as taken, so it does not go on to
    // what lies behind the panel.
    return frame && frame->isVisible();
}

bool crossBox::offerKeys(bool pressed, float fx, float fy)
{
    // A key's action must not add or remove keys, since this loop is still walking them.
    for (auto& k : keys) {
        keyValue = k.first;
        if (k.second->eventTouch(pressed, fx, fy))
            return true;
    }
    // The clear and confirm keys get the touch as well, but their answer is not passed on: false
    // here means that no numbered key took it.
    if (clearKey)
        clearKey->eventTouch(pressed, fx, fy);
    if (confirmKey)
        confirmKey->eventTouch(pressed, fx, fy);
    return false;
}

void crossBox::eventDrag(float x, float y)
{
    // A drag is passed on as pressed; the release comes through eventTouch, which hands
    // eventScroll a false to end it.
    bagList.eventScroll(true, int(x), int(y));
    chestList.eventScroll(true, int(x), int(y));
}
