// The inventory screen: opening and closing, the grid from the layout table,
// what taps on the bag cells ask of the server, the page buttons and pages,
// the touch and key receivers, and that closing leaves no element behind.
#include "inventory/ScreenFixture.h"

#include <irrlicht.h>

using screentest::Screen;

namespace {

// Only the key code and the direction are set. A receiver that starts to read another field of the
// event needs that field filled in here as well.
xEvent::xKeyInput key(int code, bool down)
{
    xEvent::xKeyInput k;
    k.Key = code;
    k.PressedDown = down;
    return k;
}

// The event kind is a plain int, so a test can also send a value that is no known touch event,
// such as the 99 in the table for the open screen. The finger id defaults to 0 for tests that need
// one finger.
xEvent::xTouchInput touchEvent(int event, int x, int y, std::uint64_t id = 0)
{
    xEvent::xTouchInput t;
    t.ID = id;
    t.X = x;
    t.Y = y;
    t.Event = event;
    return t;
}

// Counts the calls the screen makes on it. The one type serves both as a page behind a button and
// as a side panel, and `open` is at once the panel's state and its answer to a touch.
class Page : public KnapsackPage {
public:
    int builds = 0, releases = 0, refreshes = 0, touches = 0;
    bool open = false;
    void build() override { ++builds; }
    void release() override { ++releases; }
    void refresh() override { ++refreshes; }
    // The count goes up before the answer is given, so a touch the page declines is counted too.
    // Answering true claims the touch and keeps it from the cells behind.
    bool eventTouch(bool, float, float) override
    {
        ++touches;
        return open;
    }
    bool isOpen() override { return open; }
    void close() override { open = false; }
};

} // namespace

TEST_F(Screen, EOpensAndClosesOnItsReleaseAndEscOnlyClosesOnItsRelease)
{
    struct Step {
        int key;
        bool down;
        bool shownAfter;
    };
    // One screen runs through all the rows, so each row starts where the last one ended: the E
    // releases open, close and reopen it, and the Esc release closes it for the last time.
    // Pressing E or Esc while it is open must leave it open.
    const Step steps[] = {
        {irr::KEY_ESCAPE, false, false}, // closed: nothing
        {irr::KEY_KEY_E, true, false},   // a press does nothing
        {irr::KEY_KEY_E, false, true},   {irr::KEY_KEY_E, true, true},   {irr::KEY_KEY_E, false, false},
        {irr::KEY_KEY_E, false, true},   {irr::KEY_ESCAPE, true, true},  {irr::KEY_ESCAPE, false, false},
    };
    for (const Step& s : steps) {
        EXPECT_FALSE(bag->onKey(key(s.key, s.down))) << "the key goes on to the other receivers";
        EXPECT_EQ(s.shownAfter, bag->isOpen()) << s.key << (s.down ? " down" : " up");
        EXPECT_EQ(s.shownAfter, pageShown(PhoneKnapsack::BagPage));
    }
    // Two openings and two closings make four entries, false for an opening and true for a
    // closing. The presses, and the Esc on the closed screen, must add none.
    EXPECT_EQ((std::vector<bool>{false, true, false, true}), ui.hud) << "HUD hidden while open";
}

TEST_F(Screen, TheGridFollowsTheLayoutTableWithTheHotbarRowLast)
{
    bag->openKnapsack();
    // The shipped table at 1280 x 720: cells of 76 from (300, 120), inner 64,
    // and 16 pixels more above the hotbar row.
    struct Case {
        int cell;
        Rect2D outer;
    };
    // Nine cells make a row, so the cases are corners of the grid. Cell 8 ends the first row at x
    // 908 to 984, cell 26 ends the third at y 272 to 348, and cell 27 starts the hotbar row at y
    // 120 + 228 + 16 = 364.
    const Case cases[] = {
        {0, {300, 120, 376, 196}},
        {8, {300 + 8 * 76, 120, 376 + 8 * 76, 196}},
        {26, {300 + 8 * 76, 120 + 2 * 76, 376 + 8 * 76, 196 + 2 * 76}},
        {27, {300, 120 + 3 * 76 + 16, 376, 196 + 3 * 76 + 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        BagImage* cell = bag->bagCell(c.cell);
        // This must end the test on failure, because the checks after it go through the pointer.
        ASSERT_NE(nullptr, cell);
        // Top and right are read from the outer picture, left and bottom from the inner rectangle,
        // so the four checks together cover all four sides. The inset is 6 on each side: 76 - 2 *
        // 6 = 64.
        EXPECT_EQ(c.outer.y1, cell->baseImage->getRect().y1);
        EXPECT_EQ(c.outer.x2, cell->baseImage->getRect().x2);
        EXPECT_EQ(c.outer.x1 + 6, cell->getInnerRect().x1);
        EXPECT_EQ(c.outer.y2 - 6, cell->getInnerRect().y2);
        EXPECT_TRUE(cell->baseImage->isVisible());
        EXPECT_FALSE(cell->selectFrame->isVisible());
    }
    EXPECT_EQ(0, bag->bagRect().x1);
    EXPECT_EQ(4u, bag->buttons().size());

    // Hotbar slot 0 is cell 27, bag slot 9 cell 0; items show with their counts.
    put(0, 3, 7);
    put(9, 5002, 1, 30);
    ASSERT_NE(nullptr, bag->bagCell(27)->getItem());
    // The count text has two spaces before a single digit, so a comparison with a bare 7 would
    // fail.
    EXPECT_EQ(std::wstring(L"  7"), bag->bagCell(27)->getItem()->images.count->getText());
    ASSERT_NE(nullptr, bag->bagCell(0)->getItem());
    EXPECT_NE(nullptr, bag->bagCell(0)->getItem()->images.durability) << "a tool shows its durability";
    // A count of 0 clears the slot whatever item id comes with it: here id 1 arrives for a slot
    // that held item 3.
    put(0, 1, 0); // the server empties the slot
    EXPECT_EQ(nullptr, bag->bagCell(27)->getItem());
}

TEST_F(Screen, TapsMoveSwapMergeAndSplitThroughTheServer)
{
    struct Tap {
        int slot;   // -1: release outside the grid, -2: inside the grid box between cells
        // A 0 stands for the usual wait of 1000 ms, not for no wait, so a quick tap has to name
        // its own number.
        int waitMs; // before the tap
    };
    // `moves` holds the requests as text: the kind of move, then source and target, each as
    // container:slot:id. A stack move carries no number, while a loose one ends in the units
    // moved. Slots count as the server counts them, so slot 9 is the grid's first cell and slot 0
    // the first of the hotbar row.
    struct Case {
        const char* what;
        std::vector<std::pair<int, std::pair<int, int>>> stacks; // slot -> (item, count)
        std::vector<Tap> taps;
        std::vector<std::string> moves;
        bool selectedAfter;
    };
    // A merge sends the smaller of the source count and the room up to 99: 60 onto 50 has room for
    // 49 and leaves 11 behind, 40 onto 50 fits whole. A full target has room for 0, so nothing is
    // sent and the selection ends. A stack of 1 loses its selection with its first split move,
    // while the stack of 2 dropped unit by unit is still selected after the second drop.
    const Case cases[] = {
        {"a tap selects, nothing is sent", {{9, {3, 5}}}, {{9, 0}}, {}, true},
        {"a second tap later than 800 ms clears", {{9, {3, 5}}}, {{9, 0}, {9, 900}}, {}, false},
        {"a whole stack onto an empty cell", {{9, {3, 5}}}, {{9, 0}, {12, 0}}, {"stack 0:9:-1 > 0:12:-1"}, false},
        {"60 onto 50 of the same item fills the stack to 99",
         {{9, {3, 60}}, {10, {3, 50}}},
         {{9, 0}, {10, 0}},
         {"loose 0:9:-1 > 0:10:-1 x49"},
         false},
        {"40 onto 50 moves all 40",
         {{9, {3, 40}}, {10, {3, 50}}},
         {{9, 0}, {10, 0}},
         {"loose 0:9:-1 > 0:10:-1 x40"},
         false},
        {"different items swap", {{9, {3, 40}}, {0, {4, 2}}}, {{9, 0}, {0, 0}}, {"stack 0:9:-1 > 0:0:-1"}, false},
        {"tools of one id swap, never merge",
         {{9, {5002, 1}}, {10, {5002, 1}}},
         {{9, 0}, {10, 0}},
         {"stack 0:9:-1 > 0:10:-1"},
         false},
        {"a double tap splits one unit per tap and keeps the selection",
         {{9, {3, 5}}},
         {{9, 0}, {9, 300}, {12, 0}, {13, 0}, {14, 0}},
         {"loose 0:9:-1 > 0:12:-1 x1", "loose 0:9:-1 > 0:13:-1 x1", "loose 0:9:-1 > 0:14:-1 x1"},
         true},
        {"splitting a stack of 1 ends after one move",
         {{9, {3, 1}}},
         {{9, 0}, {9, 300}, {12, 0}, {13, 0}},
         {"loose 0:9:-1 > 0:12:-1 x1"},
         false},
        {"a double tap too soon is a second tap", {{9, {3, 5}}}, {{9, 0}, {9, 50}, {12, 0}}, {}, false},
        {"a split unit onto a full stack ends the split",
         {{9, {3, 5}}, {10, {3, 99}}},
         {{9, 0}, {9, 300}, {10, 0}},
         {},
         false},
        {"released outside the grid drops the stack",
         {{9, {3, 5}}},
         {{9, 0}, {-1, 0}},
         {"stack 0:9:-1 > 4:65535:-1"},
         false},
        {"split units drop one by one with container 1",
         {{9, {3, 2}}},
         {{9, 0}, {9, 300}, {-1, 0}, {-1, 0}},
         {"loose 0:9:1 > 4:65535:-1 x1", "loose 0:9:1 > 4:65535:-1 x1"},
         true},
        {"released in the grid's margin only ends the selection", {{9, {3, 5}}}, {{9, 0}, {-2, 0}}, {}, false},
        {"nothing selected: a release outside does nothing", {{9, {3, 5}}}, {{-1, 0}}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // resetShared works on the class and not on one screen, so a new object alone would not
        // give the row a fresh start. The assignment below destroys the previous screen only once
        // the new one has been constructed.
        PhoneKnapsack::resetShared();
        bag = std::make_unique<PhoneKnapsack>();
        // An id without an entry gets the definition of item 1, so this hook hands out no null
        // pointer. It is set before start() so that the screen has its item data from the
        // beginning.
        bag->getItemDef = [this](int id) -> SItem* {
            auto it = defs.find(id);
            return it != defs.end() ? &it->second : &defs[1];
        };
        bag->start();
        bag->openKnapsack();
        for (const auto& s : c.stacks)
            put(s.first, s.second.first, s.second.second);
        // Filling the slots is only setup; from here on the list holds nothing but what the taps
        // ask for.
        net.moves.clear();
        for (const Tap& t : c.taps) {
            // A wait of 1000 ms lies past the 800 ms limit, so plain taps on one cell do not
            // become a double tap by accident. For {9, 0}, {9, 300} the clock moves 1000 ms and
            // then 300 ms, which puts the second tap inside the window.
            clock_.advanceMs(t.waitMs ? t.waitMs : 1000); // the double tap reads the steady clock
            // The cells end at x 984 and y 440, so (1200, 700) is well outside the grid. For -2
            // the point is 40 right of the middle of the last cell, which is 38 from middle to
            // edge, so it falls 2 pixels beyond the cell.
            if (t.slot == -1)
                touch(1200, 700);
            else if (t.slot == -2)
                touch(float(centre(35).x + 40), float(centre(35).y)); // past the last cell, inside the margin
            else
                tapSlot(t.slot);
        }
        EXPECT_EQ(c.moves, net.moves);
        EXPECT_EQ(c.selectedAfter, bag->selectedCell() >= 0);
    }
}

TEST_F(Screen, ATapShowsTheItemsNameAndIntroductionBelowTheGrid)
{
    bag->openKnapsack();
    put(9, 3, 5);
    tapSlot(9);
    ASSERT_NE(nullptr, bag->infoText());
    const std::wstring text = bag->infoText()->getText();
    EXPECT_EQ(std::wstring(L"泥土"), text) << "no item texts: the name, with no colon after it";
    EXPECT_TRUE(bag->infoText()->guiElement()->isVisible());
    // Slot 9 is still selected here, so this tap also names a target for its stack. Only the text
    // is checked, and it must follow the tapped cell rather than the selected one.
    tapSlot(20); // an empty cell empties the text
    EXPECT_EQ(std::wstring(), bag->infoText()->getText());
}

TEST_F(Screen, PageButtonsSwitchPagesAndTheHooksFillThem)
{
    Page crafting, equipment;
    // The pages are handed over before the opening, since it is the opening that builds them, once
    // each.
    bag->setPage(PhoneKnapsack::CraftingButton, &crafting);
    bag->setPage(PhoneKnapsack::EquipmentButton, &equipment);
    bag->openKnapsack();
    EXPECT_EQ(1, crafting.builds);
    put(9, 3, 5);
    tapSlot(9);
    ASSERT_EQ(PhoneKnapsack::cellOfSlot(9), bag->selectedCell());

    // The tap is made with a cell selected on purpose: a selection that outlived the change of
    // page could turn the next tap on a cell into a move.
    tapButton(PhoneKnapsack::CraftingButton);
    EXPECT_EQ(-1, bag->selectedCell()) << "a button ends the selection";
    EXPECT_EQ(1, crafting.refreshes);
    EXPECT_TRUE(pageShown(PhoneKnapsack::CraftingPage));
    EXPECT_FALSE(pageShown(PhoneKnapsack::BagPage));
    touch(640, 600);
    // The count covers the whole test so far, so the tap on the button that brought the page up
    // did not reach the page itself.
    EXPECT_EQ(2, crafting.touches) << "the shown page gets the press and the release";

    tapButton(PhoneKnapsack::EquipmentButton);
    EXPECT_EQ(1, equipment.refreshes);
    EXPECT_TRUE(pageShown(PhoneKnapsack::EquipmentPage));
    EXPECT_FALSE(pageShown(PhoneKnapsack::CraftingPage));

    tapButton(PhoneKnapsack::BagButton);
    EXPECT_TRUE(pageShown(PhoneKnapsack::BagPage));

    tapButton(PhoneKnapsack::CloseButton);
    EXPECT_FALSE(bag->isOpen());
    EXPECT_EQ(1, crafting.releases);
    EXPECT_EQ(1, equipment.releases);
    // The pages are locals of this test and are gone when its body ends, while the screen belongs
    // to the fixture and lives longer. Taking the pointers back keeps the screen from calling a
    // destroyed page.
    bag->setPage(PhoneKnapsack::CraftingButton, nullptr);
    bag->setPage(PhoneKnapsack::EquipmentButton, nullptr);
}

TEST_F(Screen, AnOpenSidePanelTakesTouchesFirstAndClosesWithTheScreen)
{
    Page chest;
    bag->addSidePanel(&chest);
    bag->openKnapsack();
    put(9, 3, 5);
    chest.open = true;
    tapSlot(9);
    EXPECT_EQ(-1, bag->selectedCell()) << "the panel took the tap";
    chest.open = false;
    tapSlot(9);
    // The 2 are the press and release of the first tap. The second tap adds nothing and goes
    // through to the cell.
    EXPECT_EQ(2, chest.touches) << "a closed panel is not asked";
    // Opened again so that closing the screen has a panel to close; left false, the last check
    // would hold without any work by the screen.
    chest.open = true;
    bag->closeKnapsack();
    EXPECT_FALSE(chest.open);
}

TEST_F(Screen, TheTouchReceiverSwallowsEveryTouchOnlyWhileOpen)
{
    Page spy; // an open side panel sees every touch the screen is given
    // Its count is therefore the number of touches that got past the receiver, which the
    // receiver's own answer does not tell: it is true for swallowed touches too.
    spy.open = true;
    bag->addSidePanel(&spy);
    struct Step {
        int event;
        std::uint64_t finger;
        bool answer;
        int dispatched; // touches the screen was given so far
    };
    const Step closed[] = {{xEvent::TOUCH_PRESSED_DOWN, 0, false, 0}, {xEvent::TOUCH_LEFT_UP, 0, false, 0}};
    for (const Step& s : closed)
        EXPECT_EQ(s.answer, bag->onTouchInput(touchEvent(s.event, 10, 10, s.finger))) << "closed: passed on";
    EXPECT_EQ(0, spy.touches);

    bag->openKnapsack();
    // A press sets the held flag, a lift clears it, and a move is passed on only while it is set.
    // Finger 2 shows the effect: its move counts as the fourth touch while held, but after finger
    // 1 lifts, its next move leaves the count at 5. The unknown event 99 is swallowed in the same
    // way.
    const Step open[] = {
        {xEvent::TOUCH_MOVED, 0, true, 0},        // a move without a press is swallowed
        {xEvent::TOUCH_LEFT_UP, 0, true, 1},      // a lift without a press is still a release
        {xEvent::TOUCH_PRESSED_DOWN, 1, true, 2}, // two fingers share one held flag
        {xEvent::TOUCH_PRESSED_DOWN, 2, true, 3}, {xEvent::TOUCH_MOVED, 2, true, 4},
        {xEvent::TOUCH_LEFT_UP, 1, true, 5}, // the first lift clears it for both
        {xEvent::TOUCH_MOVED, 2, true, 5},        {99, 2, true, 5},
    };
    for (const Step& s : open) {
        EXPECT_EQ(s.answer, bag->onTouchInput(touchEvent(s.event, 10, 10, s.finger)));
        EXPECT_EQ(s.dispatched, spy.touches) << "event " << s.event << " of finger " << s.finger;
    }
    spy.open = false;
}

TEST_F(Screen, AMouseClickReachesTheScreenOnce)
{
    // The window's mouse is touch 0; the receivers are the engine's own.
    bag->RegisterEvent();
    put(9, 3, 5);
    bag->openKnapsack();
    // Posts the press and the release through the device, so the click takes the way of a real one
    // past all registered receivers. Calling onMouse directly would not show a click that is
    // delivered twice.
    auto click = [&](Pos2d p) {
        for (irr::EMOUSE_INPUT_EVENT e : {irr::EMIE_LMOUSE_PRESSED_DOWN, irr::EMIE_LMOUSE_LEFT_UP}) {
            // SEvent keeps the data of its kinds in a union, so EventType has to match the
            // MouseInput part filled in below.
            irr::SEvent ev;
            ev.EventType = irr::EET_MOUSE_INPUT_EVENT;
            ev.MouseInput.X = p.x;
            ev.MouseInput.Y = p.y;
            ev.MouseInput.Wheel = 0;
            ev.MouseInput.Shift = ev.MouseInput.Control = false;
            // The button state describes the moment after the event: left is held once the press
            // has happened, and nothing is held after the release.
            ev.MouseInput.ButtonStates = e == irr::EMIE_LMOUSE_PRESSED_DOWN ? irr::EMBSM_LEFT : 0;
            ev.MouseInput.Event = e;
            engine_->device()->postEventFromUser(ev);
        }
    };
    // A click that arrived twice would select and at once unselect.
    click(centre(PhoneKnapsack::cellOfSlot(9)));
    EXPECT_EQ(PhoneKnapsack::cellOfSlot(9), bag->selectedCell());
    click(centre(PhoneKnapsack::cellOfSlot(12)));
    EXPECT_EQ((std::vector<std::string>{"stack 0:9:-1 > 0:12:-1"}), net.moves);

    // A posted release whose press went elsewhere is swallowed, not a click.
    xEvent::xMouseInput up;
    up.Event = irr::EMIE_LMOUSE_LEFT_UP;
    up.X = centre(PhoneKnapsack::cellOfSlot(9)).x;
    up.Y = centre(PhoneKnapsack::cellOfSlot(9)).y;
    // The move has already ended the selection, so a selected cell after this call could only come
    // from the lone release. The answer is still true, because an open screen keeps the mouse from
    // the receivers behind it.
    EXPECT_TRUE(bag->onMouse(up));
    EXPECT_EQ(-1, bag->selectedCell());
    bag->closeKnapsack();
    EXPECT_FALSE(bag->onMouse(up)) << "closed: the mouse goes on";
}

TEST_F(Screen, OpeningAndClosingAHundredTimesLeavesNoElement)
{
    put(9, 3, 5);
    put(0, 5002, 1, 40);
    const int before = countElements(guiRoot());
    bag->openKnapsack();
    const int open = countElements(guiRoot());
    // The screen has 36 cells, and the bound asks for more than three elements for each: over 108
    // on top of the count before opening.
    EXPECT_GT(open, before + 36 * 3);
    for (int i = 0; i < 100; ++i) {
        bag->onKey(key(irr::KEY_KEY_E, false));
        // The screen is open before round 0, so even rounds close it and odd rounds open it. Round
        // 99 therefore leaves it open for the closing below. Stopping at the first wrong count
        // names the round in which an element was left over.
        ASSERT_EQ(i % 2 == 0 ? before : open, countElements(guiRoot())) << "round " << i;
    }
    bag->closeKnapsack();
    EXPECT_EQ(before, countElements(guiRoot()));
    // The cell objects outlive the closing while their pictures do not, so the pointer has to be
    // cleared or a later use would reach a removed element.
    EXPECT_EQ(nullptr, bag->bagCell(0)->baseImage);
    ASSERT_NE(nullptr, bag->bagCell(0)->getItem()) << "the cells keep their items";
}

TEST_F(Screen, AttributeTextsShowTheValuesAndTheChangeArrows)
{
    int level = 7, current = 30, next = 0;
    bag->updateProperty(L"lv", L"3"); // before the screen: stored only
    bag->openKnapsack();
    I_Text* lv = bag->attributeText(L"lv");
    ASSERT_NE(nullptr, lv);
    EXPECT_EQ(std::wstring(L"0"), lv->getText()) << "no level hook yet: nothing shown, nothing thrown";
    bag->updateProperty(L"exp", L"5");
    EXPECT_EQ(std::wstring(L"0"), bag->attributeText(L"exp")->getText());

    // The hooks capture the locals by reference, so a later change to `next` shows at the
    // following update without setting the hook again.
    bag->getLevel = [&] { return level; };
    bag->getExpProgress = [&](int& c, int& n) {
        c = current;
        n = next;
    };
    bag->updateProperty(L"lv", L"3");
    EXPECT_EQ(std::wstring(L"7"), lv->getText()) << "the level comes from the hook, not the value";
    // The value passed for exp is not shown; it only triggers a fresh read of the hook. With next
    // at 0 the text is "0 / 0" although current is 30, and with next at 120 it becomes "30 / 120".
    bag->updateProperty(L"exp", L"x");
    EXPECT_EQ(std::wstring(L"0 / 0"), bag->attributeText(L"exp")->getText());
    next = 120;
    bag->updateProperty(L"exp", L"x");
    EXPECT_EQ(std::wstring(L"30 / 120"), bag->attributeText(L"exp")->getText());
    bag->updateProperty(L"hp", L"18");
    EXPECT_EQ(std::wstring(L"18"), bag->attributeText(L"hp")->getText());

    struct Step {
        const wchar_t* value;
        const wchar_t* arrow; // null: hidden
    };
    // Each value is compared with the one before: 10 has no predecessor and shows no arrow, 12 is
    // up from 10, the second 12 is equal, 9 is down from 12. The last is no number, so it is shown
    // as text without an arrow.
    const Step steps[] = {{L"10", nullptr}, {L"12", L"↑"}, {L"12", nullptr}, {L"9", L"↓"}, {L"many", nullptr}};
    I_Text* arrow = bag->attributeText(L"attackArrow");
    ASSERT_NE(nullptr, arrow);
    for (const Step& s : steps) {
        // Clears the arrow of the previous step, so one that is visible afterwards was raised by
        // this update.
        bag->hideArrows();
        bag->updateProperty(L"attack", s.value);
        EXPECT_EQ(std::wstring(s.value), bag->attributeText(L"attack")->getText());
        EXPECT_EQ(s.arrow != nullptr, arrow->guiElement()->isVisible()) << std::wstring(s.value).size();
        if (s.arrow)
            EXPECT_EQ(std::wstring(s.arrow), arrow->getText());
    }

    // Unknown keys are kept and replayed at the next opening.
    bag->updateProperty(L"nickName", L"x");
    bag->updateProperty(L"thirst", L"44");
    bag->closeKnapsack();
    // The texts exist only while the screen is open, so a caller has to expect null here. The
    // value itself is kept, as the replay below shows.
    EXPECT_EQ(nullptr, bag->attributeText(L"thirst"));
    bag->updateProperty(L"hunger", L"61");
    bag->openKnapsack();
    EXPECT_EQ(std::wstring(L"61"), bag->attributeText(L"hunger")->getText());
    EXPECT_EQ(std::wstring(L"44"), bag->attributeText(L"thirst")->getText());
    EXPECT_EQ(std::wstring(L"x"), bag->properties().at(L"nickName"));
    EXPECT_FALSE(bag->attributeText(L"attackArrow")->guiElement()->isVisible())
        << "a replayed attack that did not change shows no arrow";
}

TEST_F(Screen, ItemRectIsZeroWhileClosedAndComesFromTheCraftingPage)
{
    struct Crafting : Page {
        bool itemScreenRect(int itemId, Rect2D& out) override
        {
            // False leaves `out` untouched, and the screen then has to supply the zeros itself.
            if (itemId != 4)
                return false;
            out = {1, 2, 3, 4};
            return true;
        }
    } crafting;
    bag->setPage(PhoneKnapsack::CraftingButton, &crafting);
    // Starts at 9 so that zeros prove a write; with a zeroed array a call that did nothing would
    // pass.
    int r[4] = {9, 9, 9, 9};
    bag->getItemRect(4, r[0], r[1], r[2], r[3]);
    EXPECT_EQ(0, r[0] + r[1] + r[2] + r[3]);
    bag->openKnapsack();
    bag->getItemRect(4, r[0], r[1], r[2], r[3]);
    EXPECT_EQ(4, r[3]);
    // The array still holds 1, 2, 3, 4 from item 4, so an unknown item must overwrite the old
    // answer with zeros.
    bag->getItemRect(3, r[0], r[1], r[2], r[3]);
    EXPECT_EQ(0, r[3]);
    bag->setPage(PhoneKnapsack::CraftingButton, nullptr);
}

TEST_F(Screen, AMaterialsTextGoesToTheTipLineForThreeSeconds)
{
    class Texts : public I_DataCenter {
    public:
        ItemText getItemText(int id) override
        {
            // Only item 3 has a row. The null pointers for other ids are the case in which the
            // screen must fall back to the item's own name.
            if (id == 3)
                return {L"泥土", L"松软", 3};
            return {nullptr, nullptr, -1};
        }
        int init() override { return 0; }
        void setLocPlayerInfo(const void*) override {}
        void setLocPlayerExtra(int) override {}
        LocPlayerInfo getLocPlayerInfo() override { return {}; }
        void setMapInitInfo(const void*) override {}
        MapInitInfor getMapInitInfo() override { return {}; }
        void setValueA(int) override {}
        int getValueA() override { return 0; }
        void setValueB(int) override {}
        int getValueB() override { return 0; }
    } texts;
    // Declared after `texts`, so it is destroyed first and the service object outlives its
    // publication.
    testsupport::ScopedPublish publishTexts{svc::DataCenter, static_cast<I_DataCenter*>(&texts)};
    bag->showMaterialText(3);
    bag->showMaterialText(4); // no text row: the item's own name, with no colon after it
    ASSERT_EQ(2u, ui.tips.size());
    EXPECT_EQ(std::wstring(L"泥土:松软"), ui.tips[0].first);
    EXPECT_EQ(3000, ui.tips[0].second);
    EXPECT_EQ(std::wstring(L"圆石"), ui.tips[1].first);
    EXPECT_EQ(nullptr, ui.colours[0]) << "no colour: the tip line keeps the one it has";
}
