// The chest panel on its own: which requests cell taps send, the keypad's
// entries and what the server's three answers do. Every request is kept at
// the panel's hooks; the answers come through the network client's parser.
// Texts are their keys (no localisation table is published).
#include "inventory/ChestFixture.h"

#include "engine/gui/I_Text.h"

using chesttest::Chest;

namespace {

// The container id the chest is bound to. It comes back as the last number of a chest end, as in
// 5:0:77, and as the first number of the check, change and reset requests.
const int kBox = 77;

class ChestPanel : public Chest {
protected:
    // A started inventory with the chest open and bound to container kBox,
    // holding `items` (slot, item, count).
    crossBox& openChest(bool lockOn, const std::vector<std::array<int, 3>>& items = {}, int owner = 1)
    {
        // An inventory that already exists is kept, and `lockOn` then has no effect. Tests use
        // this to fill bag slots before the chest opens, or to open the same chest again.
        if (!bag)
            make(lockOn);
        recordRequests();
        // The panel is opened first and bound to its container afterwards, when the server's
        // answer arrives with the id, the owner and the items.
        EXPECT_TRUE(bag->openContainer({1, 64, 1}, ChestType));
        std::vector<Prop> props;
        for (const auto& i : items)
            props.push_back(prop(5, i[0], kBox, i[1], i[2]));
        serveOpen(kBox, owner, props);
        return chest();
    }
    // Types the code and plays the server's consent, then forgets the check request so that a test
    // sees only what follows. A failed assertion in here leaves this helper but does not stop the
    // calling test.
    void unlock(const std::string& digits)
    {
        enter(digits);
        answer(L"检查箱子密码", 1);
        ASSERT_FALSE(chest().isLocked());
        requests.clear();
    }
    // The screen goes before the shared state is reset, so no live screen sees the reset. With
    // `bag` empty, the next openChest makes a new inventory and its `lockOn` counts again.
    void fresh()
    {
        bag.reset();
        PhoneKnapsack::resetShared();
        requests.clear();
        ui.tips.clear();
    }
    // A cell may have no such picture, which counts as not shown.
    bool frameShown(BagImage* cell, bool overlay)
    {
        I_GUIImage* i = overlay ? cell->overlay : cell->selectFrame;
        return i && i->isVisible();
    }
};

} // namespace

TEST_F(ChestPanel, ALocklessChestOpensStraightToItsCellsAndItsMovesCarryZeros)
{
    make(false);
    // Filled before the chest opens, so the check on bag cell 0 shows that the panel takes over
    // what the bag already holds.
    put(0, 5, 20);
    crossBox& c = openChest(false, {{0, 4, 12}, {3, 6101, 2}});
    EXPECT_TRUE(c.isOpen());
    EXPECT_FALSE(c.lockShown()) << "no keypad for a type without lock";
    EXPECT_EQ(36, c.bags().cellCount());
    EXPECT_EQ(27, c.chestCells().cellCount());
    ASSERT_NE(nullptr, c.chestCells().getItem(3)) << "chest items keep their slots";
    EXPECT_EQ(6101, c.chestCells().getItem(3)->itemId);
    EXPECT_EQ(nullptr, c.chestCells().getItem(1));
    ASSERT_NE(nullptr, c.bags().getItem(0));
    EXPECT_EQ(5, c.bags().getItem(0)->itemId);
    // The lists are four cells wide, so cell 3 ends the first row: the bag's last column has to
    // stop before the chest's first begins.
    const Rect2D bagEnd = c.bags().cell(3)->selectFrame->getAbsoluteRect();
    const Rect2D chestStart = c.chestCells().cell(0)->selectFrame->getAbsoluteRect();
    const Rect2D chestEnd = c.chestCells().cell(3)->selectFrame->getAbsoluteRect();
    EXPECT_LE(bagEnd.x2, chestStart.x1) << "the lists lie side by side";
    EXPECT_LE(chestEnd.x2, 1280) << "the chest's last column is on the screen";

    tapChest(0);
    tapBag(4);
    // In this panel the bag's cells are numbered like the slots, so tapping bag cell 4 names slot
    // 4. On the inventory screen slot 9 is cell 0 instead. A chest without a lock still sends a
    // code, four zeros.
    EXPECT_EQ(std::vector<std::string>{"stack 5:0:77 > 0:4:-1 code 0000"}, requests);
    EXPECT_EQ(-1, c.selectedChest());
    EXPECT_EQ(-1, c.selectedBag());
}

// Both lists, their backgrounds with them, lie inside the chest's window
// and clear of its rim (the picture's edge: 6 of its 1280 design pixels) at
// every screen size.
class ChestOnScreen : public ChestPanel, public ::testing::WithParamInterface<std::array<int, 2>> {
protected:
    // The size is set in the constructor because that runs before SetUp and the test body. Both
    // members belong to a base class, so they can only be assigned in the body, not in an
    // initialiser list.
    ChestOnScreen()
    {
        screenWidth_ = GetParam()[0];
        screenHeight_ = GetParam()[1];
    }
};

TEST_P(ChestOnScreen, BothListsLieInsideTheWindowClearOfItsRim)
{
    make(false);
    crossBox& c = openChest(false);
    ASSERT_NE(nullptr, c.frameImage());
    const Rect2D frame = c.frameImage()->getAbsoluteRect();
    // Multiplied before dividing, since 6 / 1280 would be 0 in integers. The result rounds down: a
    // frame 1000 pixels wide gives 6000 / 1280 = 4.
    const int rim = (frame.x2 - frame.x1) * 6 / 1280;
    EXPECT_GE(frame.x1, 0);
    EXPECT_LE(frame.x2, screenWidth_);
    for (ItemListView* list : {&c.bags(), &c.chestCells()}) {
        SCOPED_TRACE(list == &c.bags() ? "the bag's list" : "the chest's list");
        ASSERT_NE(nullptr, list->getBackground(0));
        // The background goes in with the cells because it may reach further out than they do;
        // checking the cells alone would miss a backdrop lying over the rim.
        std::vector<Rect2D> parts{list->getBackground(0)->getAbsoluteRect()};
        for (int i = 0; i < list->cellCount(); ++i)
            parts.push_back(list->cell(i)->selectFrame->getAbsoluteRect());
        for (const Rect2D& r : parts) {
            EXPECT_GE(r.x1, frame.x1 + rim);
            EXPECT_LE(r.x2, frame.x2 - rim) << "over the window's right rim";
        }
    }
    EXPECT_LE(c.bags().getBackground(0)->getAbsoluteRect().x2, c.chestCells().getBackground(0)->getAbsoluteRect().x1)
        << "the lists lie side by side";
}

// One size for each of three screen shapes: 16:9, 16:10 and 4:3.
INSTANTIATE_TEST_SUITE_P(Screens, ChestOnScreen,
                         ::testing::Values(std::array<int, 2>{1280, 720}, std::array<int, 2>{1280, 800},
                                           std::array<int, 2>{1024, 768}),
                         [](const ::testing::TestParamInfo<std::array<int, 2>>& info) {
                             // Gives names such as 1280x720. GoogleTest accepts only letters,
                             // digits and underscores here, and each name must differ from the
                             // others.
                             return std::to_string(info.param[0]) + "x" + std::to_string(info.param[1]);
                         });

TEST_F(ChestPanel, MovesFollowTheStacksOnBothEnds)
{
    struct Case {
        const char* what;
        std::array<int, 2> bagItem;   // bag slot 0: item, count
        std::array<int, 2> chestItem; // chest slot 0 (item 0: empty)
        bool split;                   // split mode on the source
        bool fromBag;                 // source bag 0, target chest 0; else chest 0 to bag 1
        std::vector<std::string> sent;
        bool selectionKept;
    };
    // The amount is again limited by the room up to 99: 10 onto 95 sends 4, and onto 99 nothing.
    // Split mode sends one unit and lasts while more remain, so it survives with 3 in the stack
    // and ends with 1. Split mode does not swap, so a different item in the target ends it without
    // a request.
    const Case cases[] = {
        {"onto a stack of the same item with room", {4, 10}, {4, 95}, false, true,
         {"loose 0:0:-1 > 5:0:77 x4 code 0000"}, false},
        {"onto another item", {4, 10}, {6101, 3}, false, true, {"stack 0:0:-1 > 5:0:77 code 0000"}, false},
        {"onto a full stack of the same item", {4, 10}, {4, 99}, false, true, {}, false},
        {"one of three in split mode", {4, 3}, {0, 0}, true, true, {"loose 0:0:-1 > 5:0:77 x1 code 0000"}, true},
        {"the last one in split mode", {4, 1}, {0, 0}, true, true, {"loose 0:0:-1 > 5:0:77 x1 code 0000"}, false},
        {"split onto another item sends nothing", {4, 3}, {6101, 1}, true, true, {}, false},
        {"from the chest into an empty bag cell", {0, 0}, {6101, 2}, false, false,
         {"stack 5:0:77 > 0:1:-1 code 0000"}, false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.what);
        fresh();
        make(false);
        if (t.bagItem[0])
            put(0, t.bagItem[0], t.bagItem[1]);
        std::vector<std::array<int, 3>> items;
        if (t.chestItem[0])
            items.push_back({0, t.chestItem[0], t.chestItem[1]});
        crossBox& c = openChest(false, items);
        // The second tap on the same bag cell is what turns split mode on. Rows that start from
        // the chest have no such step, so `split` is used for bag sources only.
        if (t.fromBag) {
            tapBag(0);
            if (t.split)
                tapBag(0);
            tapChest(0);
        } else {
            tapChest(0);
            tapBag(1);
        }
        EXPECT_EQ(t.sent, requests);
        // One flag serves for both checks, because in these rows a selection outlasts a move only
        // in split mode.
        EXPECT_EQ(t.selectionKept, c.selectedBag() == 0);
        EXPECT_EQ(t.selectionKept, c.split());
    }
}

TEST_F(ChestPanel, AChestSourceNamesItsKindOnlyWhenTheTargetHoldsAnItem)
{
    make(false);
    crossBox& c = openChest(false);
    BoxType iron;
    iron.id = 4005;
    iron.capacity = 9;
    iron.lockOn = false;
    // Registers a second kind of chest, with 9 cells instead of 27, so that its number can be told
    // apart from the 5 of the ordinary one in the requests.
    c.setBoxTypes({{4005, iron}});
    c.closeBox();
    // Opened directly, without another answer from the server, so the requests go on naming
    // container 77 from the first opening.
    ASSERT_TRUE(c.open(4005));
    EXPECT_EQ(4005, c.chestKindOpen());
    EXPECT_EQ(9, c.chestCells().cellCount());
    for (const Prop& p : {prop(4005, 0, kBox, 4, 12), prop(4005, 1, kBox, 6101, 1)})
        c.onProp(p);

    // The target names its kind, 4005, both times; the source says 5 when the target cell 2 is
    // empty and 4005 when cell 1 holds an item. The first request moves nothing on the screen by
    // itself, so cell 0 can serve as the source again.
    tapChest(0);
    tapChest(2);
    tapChest(0);
    tapChest(1);
    EXPECT_EQ((std::vector<std::string>{"stack 5:0:77 > 4005:2:77 code 0000", "stack 4005:0:77 > 4005:1:77 code 0000"}),
              requests);
}

TEST_F(ChestPanel, TappingOneCellThriceSelectsSplitsAndDropsIt)
{
    make(false);
    put(3, 4, 30);
    crossBox& c = openChest(false);
    // The same cell object is watched through all three taps: the first shows the selection frame,
    // the second adds the split mark, the third hides both.
    BagImage* cell = c.bags().cell(3);
    tapBag(3);
    EXPECT_EQ(3, c.selectedBag());
    EXPECT_TRUE(frameShown(cell, false));
    EXPECT_FALSE(c.split());
    tapBag(3);
    EXPECT_TRUE(c.split());
    EXPECT_TRUE(frameShown(cell, true)) << "the split mark";
    tapBag(3);
    EXPECT_EQ(-1, c.selectedBag());
    EXPECT_FALSE(c.split());
    EXPECT_FALSE(frameShown(cell, true));
    EXPECT_FALSE(frameShown(cell, false));
    tapBag(5);
    EXPECT_EQ(-1, c.selectedBag()) << "an empty cell is not selected";
    EXPECT_TRUE(requests.empty());
}

TEST_F(ChestPanel, ALockedChestSendsNoMoveUntilTheServerAcceptsTheCode)
{
    make(true);
    crossBox& c = openChest(true, {{0, 4, 12}});
    ASSERT_TRUE(c.lockShown());
    EXPECT_TRUE(c.isLocked());
    tapChest(0);
    // This tap would complete a move on an unlocked chest. Here it yields only the tip.
    tapBag(4);
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(1, tipCount(L"set.请先解锁"));
    EXPECT_EQ(0, c.selectedChest()) << "the selection stays for after the unlock";

    enter("5218");
    EXPECT_EQ(std::vector<std::string>{"check 77 5218"}, requests);
    EXPECT_TRUE(c.isLocked()) << "the server decides";
    // The result is the second argument: 0 refuses the code and 1 accepts it. A refusal leaves the
    // chest locked and the keypad ready for another try.
    answer(L"检查箱子密码", 0);
    EXPECT_EQ(1, tipCount(L"set.密码错误"));
    EXPECT_TRUE(c.isLocked());

    requests.clear();
    enter("5218");
    answer(L"检查箱子密码", 1);
    EXPECT_FALSE(c.isLocked());
    tapChest(0);
    tapBag(4);
    // The accepted code goes out with the move itself, where a chest without a lock sends 0000.
    EXPECT_EQ((std::vector<std::string>{"check 77 5218", "stack 5:0:77 > 0:4:-1 code 5218"}), requests);
}

TEST_F(ChestPanel, TheKeypadShowsMarksAndForgetsEachEntryOnConfirm)
{
    make(true);
    crossBox& c = openChest(true);
    // Digits 1 to 9 are passed as they are, while zero has a key value of its own. The cast gives
    // the list a single type, which the loop needs.
    for (int k : {7, 3, int(crossBox::ZeroKey)})
        pressKey(k);
    ASSERT_EQ(3u, c.shownDigits().size());
    for (I_Text* t : c.shownDigits()) {
        ASSERT_NE(nullptr, t);
        EXPECT_EQ(std::wstring(L"*"), t->getText()) << "a mark, never the digit";
    }
    // Three digits are one short. The confirm sends nothing, yet it empties the entry, so the next
    // attempt starts from the first digit and does not add to the old ones.
    press(c.confirmButton());
    EXPECT_EQ(1, tipCount(L"set.密码输入不完整"));
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(0, c.typedDigits());
    EXPECT_TRUE(c.shownDigits().empty());

    // The 5 is dropped rather than pushing out the 1, so the request carries 1234.
    for (int k : {1, 2, 3, 4, 5})
        pressKey(k);
    EXPECT_EQ(4u, c.shownDigits().size()) << "a fifth digit is ignored";
    press(c.confirmButton());
    EXPECT_EQ(std::vector<std::string>{"check 77 1234"}, requests);
    EXPECT_TRUE(c.shownDigits().empty()) << "the entry leaves the screen with the confirm";
    EXPECT_EQ(0, c.typedDigits());

    pressKey(9);
    press(c.clearButton());
    EXPECT_TRUE(c.shownDigits().empty());
    for (const auto& tip : tipTexts())
        EXPECT_EQ(std::wstring::npos, tip.find(L"1234")) << "no code in a tip";
}

TEST_F(ChestPanel, AChangeOfCodeNeedsTheUnlockAndTwoMatchingEntries)
{
    make(true);
    crossBox& c = openChest(true, {{0, 4, 12}});
    pressKey(crossBox::ChangeKey);
    EXPECT_EQ(1, tipCount(L"set.请先解锁"));
    EXPECT_EQ(0, c.mode());

    unlock("5218");
    pressKey(crossBox::ChangeKey);
    EXPECT_EQ(1, tipCount(L"set.请输入新密码"));
    // The first entry is only remembered, and the second is compared with it. As they differ, the
    // mode falls back to 0 without a request, and a new change has to start again from the change
    // key.
    enter("1111");
    enter("2222");
    EXPECT_EQ(1, tipCount(L"set.两次输入密码不一致"));
    EXPECT_EQ(0, c.mode());
    EXPECT_TRUE(requests.empty());

    pressKey(crossBox::ChangeKey);
    enter("4321");
    EXPECT_EQ(2, tipCount(L"set.再次输入密码")) << "once for each first entry";
    // Mode 2 waits for the repeated entry; mode 0 is the ordinary state, in which an entry is an
    // attempt to unlock.
    EXPECT_EQ(2, c.mode());
    enter("4321");
    EXPECT_EQ(0, c.mode());
    // The request carries the code in force as well as the new one, which is why a change needs
    // the unlock first.
    EXPECT_EQ(std::vector<std::string>{"change 77 5218 > 4321"}, requests);

    answer(L"修改箱子密码", 0);
    EXPECT_EQ(1, tipCount(L"set.密码更改失败"));
    requests.clear();
    tapChest(0);
    tapBag(4);
    EXPECT_EQ(std::vector<std::string>{"stack 5:0:77 > 0:4:-1 code 5218"}, requests) << "a refused change keeps the code";

    pressKey(crossBox::ChangeKey);
    enter("4321");
    enter("4321");
    answer(L"修改箱子密码", 1);
    EXPECT_EQ(1, tipCount(L"set.密码更改成功"));
    // Dropping the change request leaves only the move. Its code is the new 4321, taken over with
    // the server's consent and not when it was typed.
    requests.clear();
    tapChest(0);
    tapBag(5);
    EXPECT_EQ(std::vector<std::string>{"stack 5:0:77 > 0:5:-1 code 4321"}, requests);
}

TEST_F(ChestPanel, ClosingEndsTheLockScreenWithAnUnfinishedChange)
{
    make(true);
    crossBox& c = openChest(true);
    unlock("5218");
    pressKey(crossBox::ChangeKey);
    enter("1111");
    // The change is now half done: 1111 is remembered and the repeat is due. Had this outlived the
    // closing, the same digits typed below would complete a change of code.
    ASSERT_EQ(2, c.mode());
    bag->closeKnapsack();
    EXPECT_FALSE(c.isOpen());
    EXPECT_FALSE(c.lockShown());

    openChest(true);
    EXPECT_TRUE(c.isLocked()) << "every opening asks for the code";
    EXPECT_EQ(0, c.mode());
    enter("1111");
    EXPECT_EQ(std::vector<std::string>{"check 77 1111"}, requests) << "an unlock attempt, not a new code";

    bag->closeKnapsack();
    openChest(true);
    // The check sent before the last closing is still unanswered, so these two replies belong to
    // no check of the present opening. The first must not unlock the chest and the second must not
    // show a tip.
    answer(L"检查箱子密码", 1);
    answer(L"检查箱子密码", 0);
    EXPECT_TRUE(c.isLocked()) << "answers to a check of an earlier opening change nothing";
    EXPECT_EQ(0, tipCount(L"set.密码错误"));
}

TEST_F(ChestPanel, OnlyTheOwnerGetsTheResetDialog)
{
    make(true);
    crossBox& c = openChest(true, {}, 9);
    // The chest was opened for owner 9, so player 1 is refused at first; setting the owner to 1
    // below makes them the same.
    c.localPlayerId = [] { return 1; };
    pressKey(crossBox::ForgottenKey);
    EXPECT_EQ(1, tipCount(L"set.这不是你的箱子"));
    EXPECT_FALSE(c.dialogShown());

    c.ownerId = 1;
    pressKey(crossBox::ForgottenKey);
    ASSERT_TRUE(c.dialogShown());
    // Button 1 cancels and button 0 confirms. Only the confirm sends the request.
    press(c.dialogButton(1));
    EXPECT_FALSE(c.dialogShown()) << "cancel";
    EXPECT_TRUE(requests.empty());

    pressKey(crossBox::ForgottenKey);
    ASSERT_TRUE(c.dialogShown());
    press(c.dialogButton(0));
    EXPECT_FALSE(c.dialogShown());
    EXPECT_EQ(std::vector<std::string>{"reset 77"}, requests);

    pressKey(crossBox::ForgottenKey);
    ASSERT_TRUE(c.dialogShown());
    bag->closeKnapsack();
    EXPECT_FALSE(c.dialogShown()) << "the dialog closes with the panel";
}

TEST_F(ChestPanel, AnAcceptedResetLocksTheChestUntilTheServersCodeIsEntered)
{
    make(true);
    crossBox& c = openChest(true, {{0, 4, 12}});
    unlock("4321");
    // A refused reset changes nothing: the chest stays unlocked.
    answer(L"修改箱子密码_强制", 0);
    EXPECT_EQ(1, tipCount(L"set.强行失败"));
    EXPECT_FALSE(c.isLocked());

    answer(L"修改箱子密码_强制", 1);
    EXPECT_EQ(1, tipCount(L"set.密码初始化"));
    // The code used so far no longer holds, so the panel must drop it and lock; otherwise moves
    // would go on carrying 4321.
    EXPECT_TRUE(c.isLocked()) << "the client knows no code the server chose";
    tapChest(0);
    tapBag(4);
    EXPECT_TRUE(requests.empty());
    enter("0000");
    answer(L"检查箱子密码", 1);
    tapChest(0);
    tapBag(4);
    EXPECT_EQ((std::vector<std::string>{"check 77 0000", "stack 5:0:77 > 0:4:-1 code 0000"}), requests);
}

TEST_F(ChestPanel, AnswersTooShortForAResultChangeNothing)
{
    make(true);
    crossBox& c = openChest(true);
    enter("5218");
    // Three names with answers of 0, 1 and 3 bytes make nine replies. The length 3 is given
    // explicitly because a string built from the literal alone would stop at the first zero byte
    // and hold one byte.
    for (const wchar_t* name : {L"检查箱子密码", L"修改箱子密码", L"修改箱子密码_强制"})
        for (const std::string& data : {std::string(), std::string("\1"), std::string("\1\0\0", 3)})
            reply(gbk(name), data);
    EXPECT_TRUE(ui.tips.empty());
    EXPECT_TRUE(c.isLocked());
    // Had a short reply used up the pending check, this proper one would be ignored as an answer
    // nobody waits for.
    answer(L"检查箱子密码", 1);
    EXPECT_FALSE(c.isLocked()) << "the check still waits for its real answer";
}

TEST_F(ChestPanel, EachAnswerIsHeardOnceHoweverOftenTheLockScreenWasBuilt)
{
    make(true);
    // Three earlier openings and the one below build the lock screen four times. A handler added
    // at each build would show the tip four times for one answer.
    for (int i = 0; i < 3; ++i) {
        openChest(true);
        bag->closeKnapsack();
    }
    crossBox& c = openChest(true);
    enter("1111");
    answer(L"检查箱子密码", 0);
    EXPECT_EQ(1, tipCount(L"set.密码错误"));
    // No change was asked for in this opening. The answer still shows its tip once, but it must
    // not unlock the chest.
    answer(L"修改箱子密码", 1);
    EXPECT_EQ(1, tipCount(L"set.密码更改成功"));
    EXPECT_TRUE(c.isLocked());
}

TEST_F(ChestPanel, ItemRecordsOfTheOpenChestFillItsCells)
{
    make(false);
    crossBox& c = openChest(false, {{2, 4, 5}});
    struct Step {
        Prop p;
        int slot, item; // what cell `slot` shows afterwards (0: empty)
    };
    // The steps build on one another from 5 of item 4 in cell 2. A record for container 78 is
    // ignored, a count of 0 empties the cell although the record still names item 4, and 26 is the
    // last of the 27 cells.
    const Step steps[] = {
        {prop(5, 2, kBox, 4, 9), 2, 4},
        {prop(5, 4, kBox + 1, 6101, 1), 4, 0}, // another chest's record
        {prop(5, 2, kBox, 4, 0), 2, 0},        // emptied
        {prop(5, 26, kBox, 6101, 3), 26, 6101},
    };
    for (const Step& s : steps) {
        // The record goes in as the raw bytes of the struct, so the memory layout of Prop has to
        // match what the parser reads.
        feed(161, nettest::bytesOf(&s.p, sizeof s.p));
        EXPECT_EQ(s.item, c.chestCells().getItemId(s.slot)) << "slot " << s.slot;
    }
    put(7, 5, 3);
    EXPECT_EQ(5, c.bags().getItemId(7)) << "bag changes reach the open chest's bag list";
}

// The switch answers a tap wherever it is drawn, on the lock screen and on
// the open chest alike, and a tap beside it leaves the panel open.
TEST_F(ChestPanel, TheSwitchClosesTheInventoryWhereItIsDrawn)
{
    struct Case {
        const char* what;
        bool lockOn;
        // An offset of 1 or -1 stays inside the switch, as its edge is two quarters from the
        // middle. An offset of 3 or -3 lies one quarter beyond the edge.
        int dx, dy; // from the drawn switch's middle, in quarters of its size
        bool closes;
    };
    const Case cases[] = {
        {"its middle, lock screen", true, 0, 0, true},
        {"its middle, open chest", false, 0, 0, true},
        {"near its top left corner", false, -1, -1, true},
        {"near its bottom right corner", true, 1, 1, true},
        {"just left of it", false, -3, 0, false},
        {"just below it", true, 0, 3, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        fresh();
        crossBox& c = openChest(k.lockOn);
        I_GUIImage* drawn = c.closeSwitch().baseImage;
        ASSERT_TRUE(drawn && drawn->isVisible());
        const Rect2D r = drawn->getAbsoluteRect();
        EXPECT_GE(r.y1, 0) << "drawn whole below the screen's top edge";
        const int w = r.x2 - r.x1, h = r.y2 - r.y1;
        // The quarters are integer divisions, so offsets beyond the edge get 3 more pixels to stay
        // clear of rounding. For a switch 40 wide, dx -3 gives -30 - 3 = -33 where the edge is at
        // -20, and dx -1 gives -10, still inside.
        touchAt(float((r.x1 + r.x2) / 2 + k.dx * w / 4 + (k.dx > 1 || k.dx < -1 ? k.dx : 0)),
                float((r.y1 + r.y2) / 2 + k.dy * h / 4 + (k.dy > 1 || k.dy < -1 ? k.dy : 0)));
        // The tap has to close the panel and the inventory together, or leave both open.
        EXPECT_EQ(!k.closes, bag->isOpen());
        EXPECT_EQ(!k.closes, c.isOpen());
    }
}
