// The options dialog: sliders that apply and keep their values (a drag saves
// at most every few hundred milliseconds and always on the lift), the control
// method, renaming with its checks and the server's answer, the start point,
// the help page and the start screen's reduced form.
#include "SettingsFixture.h"

#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "ui/options/Options.h"
#include "widgets/PanelImg.h"
#include "widgets/TrackBar.h"

namespace settingstest {
namespace {

// Buttons in touch order: name field, close, rename, method 0, method 1, record, return.
enum { kField, kClose, kRename, kMethod0, kMethod1, kRecord, kReturn };

bool sameRect(Rect2D a, Rect2D b) { return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2; }

class OptionsTest : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        options = std::make_unique<Options>();
        options->makeTextField = [this] { return field; };
        options->showTip = [this](const wchar_t* t, int, void*) { tips.push_back(t); };
        options->onBuyItem = [this](int id) { bought.push_back(id); };
        options->onShown = [this](bool s) { shownCalls.push_back(s); };
        options->onHudVisible = [this](bool v) { hudCalls.push_back(v); };
        options->isDead = [this] { return dead; };
        options->onViewSpeed = [this](int v) { viewSpeed = v; };
    }
    void TearDown() override
    {
        options.reset();
        SettingsTest::TearDown();
    }
    void openInGame()
    {
        options->open();
        ASSERT_TRUE(options->isOpen());
    }
    // Time passes as the frame loop lets it: the factory skips a pass now and then.
    void runTimers(int ms)
    {
        clock_.advanceMs(ms);
        for (int i = 0; i < 8; ++i)
            timers_.update();
    }
    UIButton* button(int i) { return i < int(options->buttons().size()) ? options->buttons()[i].get() : nullptr; }

    std::unique_ptr<Options> options;
    std::vector<int> bought;
    std::vector<bool> shownCalls, hudCalls;
    bool dead = false;
    int viewSpeed = -1;
};

TEST_F(OptionsTest, TheStoredOptionsAreAppliedAtStartAndShownOnTheSliders)
{
    options->loadOptions();
    EXPECT_EQ(50, sound.music);
    EXPECT_EQ(40, sound.effects);
    EXPECT_EQ(8, viewSpeed);
    openInGame();
    ASSERT_EQ(4u, options->trackBars().size());
    const wchar_t* expected[] = {L"50", L"40", L"5", L"8"};
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ(expected[i], options->trackBars()[i]->valueText()->getText()) << "slider " << i;
}

// A drag reports every value: each is applied and in the shared store at once,
// but the file is written at most every interval, and once more on the lift.
TEST_F(OptionsTest, ADragSavesAtMostEveryIntervalAndAlwaysOnTheLift)
{
    openInGame();
    UITrackBar* music = options->trackBars()[0].get();
    const int step = Options::kSaveIntervalMs / 6;
    struct Step {
        int value, advanceMs, onDisk;
    };
    for (const Step& s : {Step{10, 0, 10}, Step{20, step, 10}, Step{30, step, 10},
                          Step{40, Options::kSaveIntervalMs, 40}, Step{45, step, 40}}) {
        clock_.advanceMs(s.advanceMs);
        music->setValue(s.value);
        EXPECT_EQ(s.value, sound.music);
        EXPECT_EQ(s.value, useroptions::get()->getInt(L"set.背景声音"));
        EXPECT_EQ(s.onDisk, storedOption(L"set.背景声音")) << "after " << s.value;
    }
    options->eventTouch(false, 1, 1); // the finger lifts anywhere
    EXPECT_EQ(45, storedOption(L"set.背景声音"));
    // The next drag's first value is written at once.
    clock_.advanceMs(step);
    music->setValue(12);
    EXPECT_EQ(12, storedOption(L"set.背景声音"));
    // Closing the dialog mid-drag saves what it changed.
    clock_.advanceMs(step);
    music->setValue(13);
    options->close();
    EXPECT_EQ(13, storedOption(L"set.背景声音"));
}

TEST_F(OptionsTest, TheViewRangeKeepsOnlyOddValuesFromThreeToEleven)
{
    openInGame();
    UITrackBar* range = options->trackBars()[2].get();
    for (int v = 3; v <= 11; ++v) {
        range->setValue(v);
        options->eventTouch(false, 1, 1);
        EXPECT_EQ(v % 2 ? v : v - 1, storedOption(L"set.visibility")) << v;
    }
    for (int v : {0, 1, 2, 12, 13, -5}) {
        Options::applyVisibility(v);
        Options::flushOptions();
        EXPECT_EQ(11, storedOption(L"set.visibility")) << v;
    }
}

TEST_F(OptionsTest, AMethodTapSavesAtOnceAndMovesTheTick)
{
    openInGame();
    EXPECT_TRUE(options->operatorMethod()); // stored 1
    tap(*options, button(kMethod0));
    EXPECT_FALSE(options->operatorMethod());
    EXPECT_EQ(0, storedOption(L"set.operatorMethod"));
    EXPECT_TRUE(sameRect(button(kMethod0)->getImage()->getRect(), options->checkMark()->getRect()));
    tap(*options, button(kMethod1));
    EXPECT_EQ(1, storedOption(L"set.operatorMethod"));
    EXPECT_TRUE(sameRect(button(kMethod1)->getImage()->getRect(), options->checkMark()->getRect()));
    // Other keys of the file stay as they were.
    EXPECT_EQ(40, storedOption(L"set.游戏声音"));
}

// What a typed name leads to, checked in order: the same name, an empty one,
// no rename card, at most eight characters, longer ones (cut to 16 GBK bytes
// on a character boundary; the rename tap checks the cut name again).
TEST_F(OptionsTest, ATypedNameIsCheckedBeforeItIsSent)
{
    struct Case {
        std::wstring typed;
        int cards;
        std::wstring kept; // the name the dialog keeps (and sends)
        int state;         // after the rename tap
        std::wstring tip;  // the last message
        bool tooLong, sent, closed;
    };
    const Case cases[] = {
        {L"老玩家", 1, L"老玩家", Options::SameName, L"与之前的名字相同", false, false, false},
        {L"", 1, L"", Options::EmptyName, L"请输入你的名字", false, false, false},
        {L"新名字", 0, L"新名字", Options::NoCard, L"改名卡不足", false, false, true},
        {L"一二三四五六七八", 1, L"一二三四五六七八", Options::Sending, L"正在上传", false, true, false},
        {L"一二三四五六七八九", 1, L"一二三四五六七八", Options::Sending, L"正在上传", true, true, false},
        {L"abcdefghi", 1, L"abcdefghi", Options::TooLong, L"名字过长", true, false, false},
        {L"a一二三四五六七八", 1, L"a一二三四五六七", Options::Sending, L"正在上传", true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(wideToUtf8(c.typed));
        setRegisteredName(L"老玩家");
        bag.counts[Options::kRenameCard] = c.cards;
        options = std::make_unique<Options>();
        options->makeTextField = [this] { return field; };
        options->showTip = [this](const wchar_t* t, int, void*) { tips.push_back(t); };
        options->onBuyItem = [this](int id) { bought.push_back(id); };
        net.commands.clear();
        tips.clear();
        bought.clear();
        openInGame();
        tap(*options, button(kField));
        EXPECT_TRUE(field->visible);
        field->enter(c.typed);
        EXPECT_EQ(c.tooLong, std::find(tips.begin(), tips.end(), L"名字过长") != tips.end());
        if (c.tooLong) {
            EXPECT_TRUE(net.commands.empty()); // the long name itself is never sent
            EXPECT_EQ(c.kept, field->preText);
            EXPECT_STREQ(c.kept.c_str(), options->nameText()->getText());
        }
        if (!c.closed)
            tap(*options, button(kRename));
        EXPECT_EQ(c.state, options->renameState());
        EXPECT_EQ(c.kept, options->nickName());
        ASSERT_FALSE(tips.empty());
        EXPECT_EQ(c.tip, tips.back());
        ASSERT_EQ(c.sent ? 1u : 0u, net.commands.size());
        if (c.sent) {
            EXPECT_EQ(L"玩家改名", net.commands[0].first);
            EXPECT_EQ(c.kept, net.commands[0].second);
        }
        EXPECT_EQ(c.closed, !options->isOpen());
        EXPECT_EQ(c.closed, options->background() == nullptr);
        EXPECT_EQ(c.closed ? std::vector<int>{Options::kRenameCard} : std::vector<int>{}, bought);
    }
}

TEST_F(OptionsTest, OneRenameRequestAtATimeAndTheResultIsChecked)
{
    setRegisteredName(L"老玩家");
    bag.counts[Options::kRenameCard] = 1;
    openInGame();
    options->getNameInfo();
    field->enter(L"新名字");
    tap(*options, button(kRename));
    tap(*options, button(kRename));
    ASSERT_EQ(1u, net.commands.size());
    EXPECT_TRUE(options->renamePending());

    // A result without its four bytes is not a result.
    EXPECT_EQ(1, net.deliver(L"改名结果", {1, 0}));
    EXPECT_TRUE(options->renamePending());
    EXPECT_EQ(L"老玩家", registeredName());

    // Refused: the name text clears and the field comes back for another try.
    const int keyboards = field->keyboardUp;
    net.deliver(L"改名结果", {0, 0, 0, 0});
    EXPECT_FALSE(options->renamePending());
    EXPECT_EQ(Options::NameTaken, options->renameState());
    EXPECT_EQ(L"这个名字已经有主了", tips.back());
    EXPECT_STREQ(L"", options->nameText()->getText());
    EXPECT_TRUE(field->visible);
    EXPECT_EQ(keyboards + 1, field->keyboardUp);

    field->enter(L"又一个");
    tap(*options, button(kRename));
    ASSERT_EQ(2u, net.commands.size());
    net.deliver(L"改名结果", {1, 0, 0, 0});
    EXPECT_EQ(Options::Renamed, options->renameState());
    EXPECT_EQ(L"改名成功", tips.back());
    EXPECT_EQ(L"又一个", registeredName());
    EXPECT_EQ(77, data.getLocPlayerInfo().playerId); // the rest of the record stays
    EXPECT_STREQ(L"又一个", options->nameText()->getText());
}

TEST_F(OptionsTest, TheServersNameIsKeptWhileClosedAndTheRecordIsShownOnOpening)
{
    setRegisteredName(L"记录名");
    options->setName(L"服务器名");
    EXPECT_EQ(L"服务器名", options->nickName());
    openInGame();
    EXPECT_STREQ(L"记录名", options->nameText()->getText());
    options->setName(L"新来的");
    EXPECT_STREQ(L"新来的", options->nameText()->getText());
}

TEST_F(OptionsTest, RecordingTheStartPointShowsOneNoteForTwoSeconds)
{
    openInGame();
    tap(*options, button(kRecord));
    ASSERT_NE(nullptr, options->successText());
    I_Text* note = options->successText();
    runTimers(1000);
    tap(*options, button(kRecord));
    EXPECT_EQ(note, options->successText());
    EXPECT_EQ(2, net.startPosSent);
    EXPECT_EQ(2, world.marked);
    runTimers(1100);
    EXPECT_EQ(nullptr, options->successText());
    EXPECT_TRUE(options->isOpen());
}

TEST_F(OptionsTest, ReturningGoesToTheStartPointUnlessDeadOrInACopy)
{
    openInGame();
    dead = true;
    tap(*options, button(kReturn));
    EXPECT_TRUE(keys.sent.empty());
    EXPECT_TRUE(options->isOpen());
    dead = false;

    MapInitInfor copy{};
    copy.mapType = 2;
    data.setMapInitInfo(&copy);
    tap(*options, button(kReturn));
    tap(*options, button(kRecord));
    EXPECT_TRUE(keys.sent.empty());
    EXPECT_EQ(0, net.startPosSent);
    EXPECT_EQ(std::vector<std::wstring>({L"副本内无效", L"副本内无效"}), tips);
    EXPECT_TRUE(options->isOpen());

    MapInitInfor world0{};
    data.setMapInitInfo(&world0);
    tap(*options, button(kReturn));
    EXPECT_EQ(std::vector<std::wstring>{L"goto,12|70|-5"}, keys.sent);
    EXPECT_FALSE(options->isOpen());
    EXPECT_EQ(nullptr, options->background());
    EXPECT_EQ(std::vector<bool>{false}, shownCalls);
    EXPECT_EQ(std::vector<bool>{true}, hudCalls);
}

TEST_F(OptionsTest, TheHelpPageTakesEveryTouchAndItsLiftClosesIt)
{
    openInGame();
    tap(*options, options->helpButton());
    EXPECT_TRUE(options->isOpen()) << "the help page is the dialog's";
    EXPECT_EQ(nullptr, options->background());
    ASSERT_NE(nullptr, options->helpPage());
    EXPECT_TRUE(hudCalls.empty()); // the HUD stays hidden under the page
    EXPECT_TRUE(options->eventTouch(true, 5, 700));
    EXPECT_NE(nullptr, options->helpPage());
    EXPECT_TRUE(options->eventTouch(false, 1000, 20));
    EXPECT_EQ(nullptr, options->helpPage());
    EXPECT_FALSE(options->isOpen());
    EXPECT_EQ(std::vector<bool>{false}, shownCalls);
    EXPECT_EQ(std::vector<bool>{true}, hudCalls);
    EXPECT_FALSE(options->eventTouch(true, 640, 360));
}

TEST_F(OptionsTest, TheStartScreensDialogHasNoGameControls)
{
    options->createOptions();
    ASSERT_TRUE(options->isOpen());
    for (int i : {kField, kRename, kMethod0, kMethod1}) {
        EXPECT_FALSE(button(i)->isVisible()) << i;
        tap(*options, button(i));
    }
    EXPECT_FALSE(field->visible);
    EXPECT_EQ(Options::NoState, options->renameState());
    EXPECT_EQ(1, storedOption(L"set.operatorMethod"));
    EXPECT_FALSE(uitest::textShown(options->nameText()));
    EXPECT_FALSE(options->checkMark()->isVisible());
    EXPECT_EQ(nullptr, options->helpButton());
    EXPECT_EQ(5u, options->buttons().size()); // no start-point buttons
    tap(*options, button(kClose));
    EXPECT_FALSE(options->isOpen());
    EXPECT_EQ(nullptr, options->background());
}

TEST_F(OptionsTest, OpeningAndClosingAHundredTimesLeavesNoElements)
{
    const auto before = engine_->device()->getGUIEnvironment()->getRootGUIElement()->getChildren().size();
    for (int i = 0; i < 100; ++i) {
        openInGame();
        options->close();
        options->eventTouch(true, 1, 1);
    }
    EXPECT_EQ(before, engine_->device()->getGUIEnvironment()->getRootGUIElement()->getChildren().size());
    EXPECT_EQ(1, field->created); // the name field is made once and kept
}

} // namespace
} // namespace settingstest
