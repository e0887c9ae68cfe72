// The notice board: the three layouts of an announcement with their wrap
// spaces, the board's place and close button, touches while open and closed,
// and a second announcement while the first is still on screen.
#include "UiFixture.h"

#include "ui/hud/Billboard.h"
#include "widgets/UIButton.h"

#include <gtest/gtest.h>

#include <IGUIEnvironment.h>

#include <array>
#include <string>

namespace uitest {
namespace {

// Puts the four edges in an array, so one EXPECT_EQ compares the whole rectangle.
std::array<int, 4> box(Rect2D r) { return {r.x1, r.y1, r.x2, r.y2}; }

// A leading digit picks the layout and is dropped from the output: 1 splits at item numbers, 2 at
// bars, 0 or no digit at line ends, while 5 yields an empty string. In the numbered and bar
// layouts a space follows the heading, and each item gets a tab before it and a newline after it.
TEST(NoticeText, EachLayoutMakesAtMostTenEntriesFromTheAnnouncement)
{
    struct Case {
        const wchar_t* what;
        std::wstring text, expected;
    };
    std::wstring twelve = L"1公告：";
    std::wstring tenShown = L"公告： ";
    // The items are the letters a to l. Items 11 and 12 go into the input only, so the expected
    // text ends with item 10, the letter j.
    for (int i = 1; i <= 12; ++i) {
        const std::wstring item(1, static_cast<wchar_t>(L'a' + i - 1));
        twelve += std::to_wstring(i) + L"、" + item;
        if (i <= 10)
            tenShown += std::to_wstring(i) + L"、\t" + item + L"\n";
    }
    std::wstring twelveLines, tenLines;
    // Each line is a single character, counted up from 甲 by code point; the last two are left out
    // of the expected text.
    for (int i = 0; i < 12; ++i) {
        twelveLines += std::wstring(1, static_cast<wchar_t>(L'甲' + i)) + L"\n";
        if (i < 10)
            tenLines += std::wstring(1, static_cast<wchar_t>(L'甲' + i)) + L"\n";
    }
    const Case cases[] = {
        {L"numbered", L"1公告：1、A2、B", L"公告： 1、\tA\n2、\tB\n"},
        {L"digits inside an item split it", L"1公告：1、10级礼包2、B", L"公告： 1、\t级礼包\n2、\tB\n"},
        {L"numbered, twelve items", twelve, tenShown},
        {L"numbered, half-width colon", L"1News:1、A", L"News: 1、\tA\n"},
        {L"numbered without a colon", L"1、A2、B", L" 1、\tA\n2、\tB\n"},
        {L"bars", L"2头：A|B|C", L"头： \tA\n\tB\n\tC\n"},
        {L"lines without a style digit", L"今天\n\n维护\n", L"今天\n维护\n"},
        {L"lines, explicit style", L"0今天\n维护", L"今天\n维护\n"},
        {L"twelve lines", twelveLines, tenLines},
        {L"an unknown style", L"5今天维护", L""},
        {L"empty", L"", L""},
    };
    // With a character width of 0 no wrap spaces are added, so these cases compare the layout
    // alone.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Billboard::formatText(c.text, 0, 500)) << c.what;
}

TEST(NoticeText, LongEntriesGetSpacesWhereALineWouldRunOverAndDigitsCountHalf)
{
    struct Case {
        const wchar_t* what;
        std::wstring text, expected;
        int charWidth, boxWidth;
    };
    // In the first case the entry is 1、, a tab, ten letters and a newline. The first space goes in
    // at index 5, after AB; the second, at index 10, counts that space, so only the four letters
    // CDEF lie between them. In the narrow box the places are 1, 2 and 3, and each later one falls
    // right behind the space just inserted, which gives three spaces in a row.
    const Case cases[] = {
        // 14 characters of 10 pixels in a 50-pixel box: two breaks, five characters apart.
        {L"numbered", L"1头：1、ABCDEFGHIJ", L"头： 1、\tAB CDEF GHIJ\n", 10, 50},
        // Ten digits count as five characters: one break instead of two.
        {L"digits", L"01234567890", L"12345 67890\n", 10, 50},
        {L"fits", L"一二三", L"一二三\n", 10, 50},
        // Places count in the entry as it grows, and stop at its first length.
        {L"short entry, narrow box", L"一二三", L"一   二三\n", 10, 10},
        {L"character wider than the box", L"一二三", L"一二三\n", 60, 50},
        {L"no box", L"一二三", L"一二三\n", 10, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Billboard::formatText(c.text, c.charWidth, c.boxWidth)) << c.what;
}

class NoticeBoardTest : public UiTest {
protected:
    // Counts only the direct children of the GUI root, which is enough to notice a board that was
    // left behind or added twice.
    std::size_t guiElements()
    {
        return engine_->device()->getGUIEnvironment()->getRootGUIElement()->getChildren().size();
    }
    static xEvent::xTouchInput at(float x, float y, int event) { return touch(int(x), int(y), event); }
};

TEST_F(NoticeBoardTest, TheBoardIsCentredAndOnlyItsCloseButtonTakesTouches)
{
    const std::size_t before = guiElements();
    int done = 0;
    ui_->showBillboard(L"0今天维护到十点", [&] { ++done; });
    Billboard* board = ui_->billboard();
    ASSERT_NE(nullptr, board);
    ASSERT_TRUE(board->isOpen());
    EXPECT_EQ((std::array<int, 4>{111, 23, 1168, 697}), box(board->background()->getRect()));
    EXPECT_EQ((std::array<int, 4>{80, 62, 977, 564}), box(board->mask()->getRect()));
    // This rectangle is relative to the board, not the screen. Its middle, (528, 569), is the
    // offset added to the board's corner (111, 23) for the touches below, which gives (639, 592).
    EXPECT_EQ((std::array<int, 4>{453, 534, 603, 604}), box(board->closeButton()->getRect()));
    EXPECT_EQ(std::wstring(L"今天维护到十点\n"), board->bodyText()->getText());
    EXPECT_EQ(board->bodyFontSize(), board->bodyText()->getFontSize());
    EXPECT_GT(board->bodyFontSize(), 0);

    // The close button on the screen: the board's corner plus its place.
    const float x = 111 + 528, y = 23 + 569;
    // A touch on the open board but off the button returns false and leaves the board open.
    EXPECT_FALSE(board->eventTouch(at(300, 300, xEvent::TOUCH_PRESSED_DOWN)));
    EXPECT_FALSE(board->eventTouch(at(300, 300, xEvent::TOUCH_LEFT_UP)));
    EXPECT_TRUE(board->isOpen());
    EXPECT_TRUE(board->eventTouch(at(x, y, xEvent::TOUCH_PRESSED_DOWN)));
    // Press and move are taken by the button, but the callback waits for the lift.
    EXPECT_TRUE(board->eventTouch(at(x, y, xEvent::TOUCH_MOVED)));
    EXPECT_EQ(0, done);
    EXPECT_TRUE(board->eventTouch(at(x, y, xEvent::TOUCH_LEFT_UP)));
    EXPECT_EQ(1, done);
    EXPECT_FALSE(board->isOpen());
    // Closing must remove every element that opening added under the root, while the Billboard
    // object itself stays usable for the calls below.
    EXPECT_EQ(before, guiElements());
    // Closed, the board takes nothing, not even where its button was.
    EXPECT_FALSE(board->eventTouch(at(x, y, xEvent::TOUCH_PRESSED_DOWN)));
    EXPECT_FALSE(board->eventTouch(at(x, y, xEvent::TOUCH_LEFT_UP)));
    EXPECT_EQ(1, done);
}

TEST_F(NoticeBoardTest, ASecondAnnouncementReplacesTheOpenBoardAndBothAreAnsweredAtTheClose)
{
    const std::size_t before = guiElements();
    // Recording numbers rather than a count also proves the order in which the callbacks run.
    std::vector<int> done;
    ui_->showBillboard(L"第一条", [&] { done.push_back(1); });
    const std::size_t oneBoard = guiElements();
    ui_->showBillboard(L"第二条", [&] { done.push_back(2); });
    EXPECT_EQ(oneBoard, guiElements()) << "the first board must not stay behind";
    Billboard* board = ui_->billboard();
    EXPECT_EQ(std::wstring(L"第二条\n"), board->bodyText()->getText());
    const float x = 111 + 528, y = 23 + 569;
    board->eventTouch(at(x, y, xEvent::TOUCH_PRESSED_DOWN));
    board->eventTouch(at(x, y, xEvent::TOUCH_LEFT_UP));
    // The replaced announcement's callback is kept, not dropped or run early: one close answers
    // both, oldest first.
    EXPECT_EQ((std::vector<int>{1, 2}), done);
    EXPECT_EQ(before, guiElements());

    // The board opens again for a later announcement.
    ui_->showBillboard(L"第三条", [&] { done.push_back(3); });
    EXPECT_TRUE(board->isOpen());
    // No press comes first here; a lift over the button is enough to close the board. The list
    // then gains only 3, so callbacks already answered do not run again.
    board->eventTouch(at(x, y, xEvent::TOUCH_LEFT_UP));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), done);
}

TEST_F(NoticeBoardTest, TheEnginesTouchesReachTheOpenBoardBeforeTheScreen)
{
    int done = 0;
    ui_->showBillboard(L"公告", [&] { ++done; });
    // The events enter through the engine's receiver instead of eventTouch, so this covers the
    // route from a left mouse button to the board. The position is the same (639, 592) on the
    // close button.
    for (auto kind : {irr::EMIE_LMOUSE_PRESSED_DOWN, irr::EMIE_LMOUSE_LEFT_UP}) {
        irr::SEvent e{};
        e.EventType = irr::EET_MOUSE_INPUT_EVENT;
        e.MouseInput.Event = kind;
        e.MouseInput.X = 111 + 528;
        e.MouseInput.Y = 23 + 569;
        engine_->receiver().OnEvent(e);
    }
    EXPECT_EQ(1, done);
}

// Esc from the engine closes the open board as its button does, on the lift.
TEST_F(NoticeBoardTest, EscClosesTheOpenBoard)
{
    int done = 0;
    ui_->showBillboard(L"公告", [&] { ++done; });
    Billboard* board = ui_->billboard();
    ASSERT_TRUE(board->isOpen());
    // The key going down must leave the callback count at 0; only the release brings it to 1.
    for (bool down : {true, false}) {
        irr::SEvent e{};
        e.EventType = irr::EET_KEY_INPUT_EVENT;
        e.KeyInput.Key = irr::KEY_ESCAPE;
        e.KeyInput.PressedDown = down;
        engine_->receiver().OnEvent(e);
        EXPECT_EQ(down ? 0 : 1, done);
    }
    EXPECT_FALSE(board->isOpen());
}

} // namespace
} // namespace uitest
