// The main quests inside the in-game screen: the task line in the HUD opens
// the panel with a tap (the tap hides the HUD, which removes the line whose
// button is still handling it), Esc and the close switch bring the HUD back,
// the copy entry reaches the task with the copy's name, and a newbie task
// starts the guide, whose card follows its steps.
#include "../ui/UiFixture.h"

#include "engine/UserEvents.h"
#include "engine/gui/I_GUIImage.h"
#include "core/data/I_DataCenter.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "quests/MainTask.h"
#include "support/ModuleDoubles.h"
#include "ui/controls/ControlMethod.h"
#include "ui/controls/OnScreenControls.h"
#include "ui/guide/GuideCard.h"
#include "ui/guide/NewbieGuide.h"
#include "widgets/UIButton.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr int kEsc = 27;

class TaskInUi : public uitest::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        langScope_ = std::make_unique<uitest::ScopedPublish>(svc::MultiLanguage, static_cast<I_MultiLanguage*>(&lang_));
        server_.name = L"本地世界";
        serverScope_ = std::make_unique<uitest::ScopedPublish>(svc::StartUI, static_cast<I_StartUI*>(&server_));
        if (!schemeChosen())
            useUserFolder(""); // a first start: the control choice opens over the world
        ui_->start();
        enterMap();
        task_ = dynamic_cast<Task*>(ui_->task());
    }
    void TearDown() override
    {
        ui_.reset();
        serverScope_.reset();
        langScope_.reset();
        UiTest::TearDown();
    }
    // A press and a lift at the middle of a button, through the screen's routing.
    bool tap(UIButton* b)
    {
        if (!b || !b->getImage())
            return false;
        const Rect2D r = b->getImage()->getAbsoluteRect();
        const int x = (r.x1 + r.x2) / 2, y = (r.y1 + r.y2) / 2;
        ui_->eventTouch(touch(x, y, xEvent::TOUCH_PRESSED_DOWN));
        return ui_->eventTouch(touch(x, y, xEvent::TOUCH_LEFT_UP));
    }

    virtual bool schemeChosen() const { return true; }

    std::string guidePath() const { return wideToUtf8(Plug::context()->writableDir) + "newbie_guide.txt"; }
    void writeGuideFile(const std::string& text) { std::ofstream(guidePath()) << text; }
    std::string guideFile() const
    {
        std::ifstream in(guidePath());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    testsupport::KeyTexts lang_;
    testsupport::ChosenServer server_; // the game server chosen from the list
    std::unique_ptr<uitest::ScopedPublish> langScope_, serverScope_;
    Task* task_ = nullptr;
};

TEST_F(TaskInUi, ATapOnTheLineOpensThePanelAndEscBringsTheHudBack)
{
    ASSERT_NE(nullptr, task_) << "the screen made the task module";
    EXPECT_EQ(nullptr, task_->lineText()) << "no task yet";
    ui_->taskSetCurrent(101); // "playertask"
    ASSERT_NE(nullptr, task_->lineText());
    EXPECT_EQ(L"任务摆放 0/5", std::wstring(task_->lineText()->getText()));
    ASSERT_TRUE(ui_->hotbar().isVisible());

    ASSERT_TRUE(tap(task_->lineButton()));
    EXPECT_TRUE(task_->isOpen());
    EXPECT_TRUE(ui_->isAnyPanelOpen());
    EXPECT_EQ(nullptr, task_->lineButton()) << "the HUD went, and the line with it";
    EXPECT_FALSE(ui_->hotbar().isVisible());
    ASSERT_NE(nullptr, task_->panelImage());
    EXPECT_TRUE(task_->panelImage()->isVisible());
    EXPECT_FALSE(task_->completeButton()->isVisible()) << "not done yet";
    EXPECT_EQ(L"摆放 0/5", std::wstring(task_->titleText()->getText()));

    // The player places the fifth plank while the panel is open.
    for (int i = 0; i < 5; ++i)
        ui_->onTaskEvent(2, 5, 1, nullptr);
    EXPECT_TRUE(task_->completeButton()->isVisible());

    ui_->eventKey(release(kEsc));
    EXPECT_FALSE(task_->isOpen());
    EXPECT_EQ(nullptr, task_->panelImage());
    EXPECT_TRUE(ui_->hotbar().isVisible()) << "Esc brings the HUD back as the close switch does";
    EXPECT_FALSE(ui_->isAnyPanelOpen()) << "one Esc closes one thing";
    ASSERT_NE(nullptr, task_->lineText());
    EXPECT_EQ(L"任务摆放 5/5已完成", std::wstring(task_->lineText()->getText()));

    // Open again, claim, and close with the switch.
    ASSERT_TRUE(tap(task_->lineButton()));
    ASSERT_TRUE(tap(task_->completeButton()));
    EXPECT_TRUE(task_->rewardTipPending()) << "claimed";
    ASSERT_TRUE(tap(task_->closeSwitch()));
    EXPECT_FALSE(task_->isOpen());
    EXPECT_TRUE(ui_->hotbar().isVisible());
    // Hiding the HUD takes the line; showing it brings it back.
    ui_->setHudVisible(false);
    EXPECT_EQ(nullptr, task_->lineText());
    ui_->setHudVisible(true);
    EXPECT_NE(nullptr, task_->lineText());
}

class TaskUnderTheSchemeChoice : public TaskInUi {
protected:
    bool schemeChosen() const override { return false; }
};

// The first start's control choice hides the HUD; the task the server names
// meanwhile keeps its line off the screen until the choice is confirmed.
TEST_F(TaskUnderTheSchemeChoice, TheTaskLineWaitsForTheChoiceWithTheRestOfTheHud)
{
    ASSERT_NE(nullptr, task_);
    ControlMethod& choice = ui_->onScreenControls()->method();
    ASSERT_TRUE(choice.visible());
    ui_->taskSetCurrent(101); // "playertask"
    EXPECT_EQ(nullptr, task_->lineText()) << "the line over the choice";
    ui_->onTaskEvent(2, 5, 1, nullptr);
    EXPECT_EQ(nullptr, task_->lineText()) << "a step counted under the choice";
    EXPECT_EQ(1, task_->progress());
    EXPECT_FALSE(ui_->hotbar().isVisible());

    auto tapInChoice = [&](UIButton* b) {
        ASSERT_NE(nullptr, b);
        const Rect2D bg = choice.background()->getRect();
        const Rect2D r = b->getRect();
        const int x = bg.x1 + (r.x1 + r.x2) / 2, y = bg.y1 + (r.y1 + r.y2) / 2;
        ui_->eventTouch(touch(x, y, xEvent::TOUCH_PRESSED_DOWN));
        ui_->eventTouch(touch(x, y, xEvent::TOUCH_LEFT_UP));
    };
    // The newbie task, named meanwhile: its guide's card waits too.
    ui_->taskSetCurrent(102);
    EXPECT_EQ(nullptr, task_->lineText());
    ASSERT_NE(nullptr, ui_->guideCard());
    ASSERT_NE(nullptr, ui_->guideCard()->image());
    ui_->eventUser(userevent::TimeElapsed, 60);
    EXPECT_FALSE(ui_->guideCard()->image()->isVisible()) << "the card over the choice";

    tapInChoice(choice.choice(0));
    tapInChoice(choice.okButton());
    ASSERT_FALSE(choice.visible());
    EXPECT_TRUE(ui_->hotbar().isVisible());
    ASSERT_NE(nullptr, task_->lineText()) << "the line comes back with the HUD";
    EXPECT_TRUE(task_->lineText()->guiElement()->isVisible());
    ui_->eventUser(userevent::TimeElapsed, 60);
    EXPECT_TRUE(ui_->guideCard()->image()->isVisible());
}

TEST_F(TaskInUi, TheCopyEntryCountsWithTheCopysNameFromTheMapEntry)
{
    ui_->taskSetCurrent(113); // enter the copy "forest01"
    ui_->onTaskEvent(5, -1, 0, nullptr); // a map jump in the main world
    EXPECT_EQ(0, task_->progress());
    MapInitInfor entry{};
    entry.mapType = 2;
    std::memcpy(entry.rest + (56 - 4), "forest01", 9);
    ui_->onMapInit(&entry);
    ui_->onTaskEvent(5, -1, 0, nullptr);
    EXPECT_EQ(1, task_->progress());
    EXPECT_TRUE(task_->claimable());
}

TEST_F(TaskInUi, ANewbieTaskStartsTheGuideWhoseCardFollowsItsSteps)
{
    EXPECT_EQ(nullptr, ui_->guide());
    ui_->taskSetCurrent(102);
    ASSERT_NE(nullptr, ui_->guide());
    ASSERT_NE(nullptr, ui_->guideCard());
    EXPECT_EQ(L"phoneUI/guide/step1.png", ui_->guideCard()->picture());
    ASSERT_NE(nullptr, ui_->guideCard()->image());
    EXPECT_TRUE(ui_->guideCard()->image()->isVisible());
    EXPECT_EQ(1, task_->progress()) << "the guide's start counts";
    ASSERT_TRUE(ui_->onGuideAction);
    ui_->onGuideAction(82); // not this step's block
    EXPECT_EQ(L"phoneUI/guide/step1.png", ui_->guideCard()->picture());
    ui_->onGuideAction(14); // the tree grew
    EXPECT_EQ(L"phoneUI/guide/step2.png", ui_->guideCard()->picture());
    EXPECT_EQ(2, task_->progress());
    EXPECT_TRUE(task_->claimable());
    ui_->onGuideAction(82);
    EXPECT_EQ(nullptr, ui_->guideCard()->image()) << "after the last step";
    EXPECT_EQ(3, task_->progress());
}

// The guide goes on from its step when the task asks again at the next map
// entry; its card keeps out of the windows' way and takes its own touches.
TEST_F(TaskInUi, TheGuidesStepSurvivesAMapEntryAndItsCardTakesItsTouchesAndHidesUnderWindows)
{
    ui_->taskSetCurrent(102);
    ui_->onGuideAction(14);
    ASSERT_EQ(L"phoneUI/guide/step2.png", ui_->guideCard()->picture());
    ui_->taskSetCurrent(102); // the next map entry names the same task
    EXPECT_EQ(L"phoneUI/guide/step2.png", ui_->guideCard()->picture());

    I_GUIImage* card = ui_->guideCard()->image();
    ASSERT_NE(nullptr, card);
    const Rect2D r = card->getAbsoluteRect();
    EXPECT_TRUE(ui_->eventTouch(touch((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2, xEvent::TOUCH_PRESSED_DOWN)));
    EXPECT_TRUE(ui_->eventTouch(touch(640, 400, xEvent::TOUCH_MOVED)));
    EXPECT_TRUE(ui_->eventTouch(touch(640, 400, xEvent::TOUCH_LEFT_UP)));
    EXPECT_FALSE(ui_->eventTouch(touch(640, 400, xEvent::TOUCH_PRESSED_DOWN))) << "the world's touch";
    EXPECT_FALSE(ui_->eventTouch(touch(640, 400, xEvent::TOUCH_LEFT_UP)));

    constexpr int kKeyO = 79;
    ui_->eventKey(release(kKeyO)); // the options over the world
    ui_->eventUser(userevent::TimeElapsed, 60);
    EXPECT_FALSE(card->isVisible());
    EXPECT_FALSE(ui_->guideCard()->covers((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2));
    ui_->eventKey(release(kEsc));
    ui_->eventUser(userevent::TimeElapsed, 60);
    EXPECT_TRUE(card->isVisible());

    // After the last step no later start shows it again.
    ui_->onGuideAction(82);
    ui_->taskSetCurrent(102);
    EXPECT_EQ(nullptr, ui_->guideCard()->image());
}

// The guide's step is kept for the signed-in account on the game server
// chosen from the list, in the data folder, each step as the guide reaches
// it; the game server hears nothing of it.
TEST_F(TaskInUi, TheGuideKeepsEachStepItReachesForTheAccountOnItsServer)
{
    net_.account = L"7001";
    writeGuideFile("7002 @本地世界 2\n7001 @新手村 2\n");
    ui_->taskSetCurrent(102);
    EXPECT_EQ("7001 @新手村 2\n7001 @本地世界 1\n7002 @本地世界 2\n", guideFile())
        << "the same account's step on another server is another character's";
    ui_->onGuideAction(14);
    EXPECT_EQ("7001 @新手村 2\n7001 @本地世界 2\n7002 @本地世界 2\n", guideFile());
    ui_->taskSetCurrent(102); // a map entry goes on from there
    EXPECT_EQ(L"phoneUI/guide/step2.png", ui_->guideCard()->picture());
    ui_->onGuideAction(82);
    EXPECT_EQ("7001 @新手村 2\n7001 @本地世界 -1\n7002 @本地世界 2\n", guideFile()) << "after the last step";
    EXPECT_TRUE(net_.properties.empty());
}

// A new start of the program goes on from the step kept for the account on
// the chosen server, the steps before it counting for the task again; another
// account's step, another server's, a line of the older form (which named no
// server), a line that is no step, or no signed-in account or chosen server
// starts the guide from its beginning (and without either nothing is kept).
struct KeptStep {
    const wchar_t* account;
    const wchar_t* server;
    const char* file;
    const char* picture; // none: the guide is over
    int progress;
};

class GuideKept : public TaskInUi, public ::testing::WithParamInterface<KeptStep> {};

TEST_P(GuideKept, ANewStartGoesOnFromTheStepKeptForTheAccountOnItsServer)
{
    const KeptStep& c = GetParam();
    net_.account = c.account;
    server_.name = c.server;
    writeGuideFile(c.file);
    ui_->taskSetCurrent(102);
    if (!*c.account || !*c.server)
        EXPECT_EQ(c.file, guideFile());
    ASSERT_NE(nullptr, ui_->guideCard());
    if (c.picture)
        EXPECT_EQ(utf8ToWide(c.picture), ui_->guideCard()->picture());
    else
        EXPECT_EQ(nullptr, ui_->guideCard()->image());
    EXPECT_EQ(c.progress, task_->progress());
    EXPECT_EQ(c.progress >= 2, task_->claimable()) << "the newbie task asks for two";
}

constexpr const wchar_t* kHere = L"本地世界";
constexpr const char* kStep1 = "phoneUI/guide/step1.png";
constexpr const char* kStep2 = "phoneUI/guide/step2.png";

INSTANTIATE_TEST_SUITE_P(
    Steps, GuideKept,
    ::testing::Values(KeptStep{L"7001", kHere, "7001 @本地世界 2\n", kStep2, 2},
                      KeptStep{L"7001", kHere, "7002 @本地世界 -1\n7001 @本地世界 2\n", kStep2, 2},
                      KeptStep{L"7001", kHere, "7001 @本地世界 -1\n", nullptr, 3},
                      KeptStep{L"7001", kHere, "7002 @本地世界 2\n", kStep1, 1},
                      KeptStep{L"7001", kHere, "7001 @新手村 2\n7001 @本地世界%20 -1\n", kStep1, 1},
                      KeptStep{L"7001", L"1 区%", "7001 @1%20区%25 2\n", kStep2, 2},
                      KeptStep{L"7001", kHere, "7001 2\n7001 -1\n", kStep1, 1},
                      KeptStep{L"7001", kHere,
                               "7001 @本地世界 x\n"
                               "7001 @本地世界 2 3\n"
                               "7001 @本地世界 -2\n",
                               kStep1, 1},
                      KeptStep{L"7001", kHere, "", kStep1, 1},
                      KeptStep{L"", kHere, "7001 @本地世界 2\n", kStep1, 1},
                      KeptStep{L"7001", L"", "7001 @本地世界 2\n", kStep1, 1}));

} // namespace
