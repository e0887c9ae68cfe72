#include "UiFixture.h"

#include "core/config/UserOptions.h"
#include "core/data/DataCenter.h"
#include "core/plug/PlugContext.h"
#include "engine/camera/I_Camera.h"
#include "engine/font/FontCache.h"
#include "engine/gui/I_Text.h"
#include "net/NetRecords.h"
#include "ui/hud/GameExitContinue.h"
#include "ui/hud/SettingPanel.h"
#include "ui/options/Options.h"
#include "widgets/UIButton.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cwchar>
#include <fstream>

namespace uitest {
namespace {

constexpr int kEsc = 27, kKeyO = 79;

class UiModuleTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ui_->hurtHook = [this] { ++hurt; };
    }
    int hurt = 0;
};

TEST_F(UiModuleTest, TouchesAndKeysAreSwallowedUntilThePlayerIsInTheMap)
{
    ui_->start();
    EXPECT_TRUE(ui_->eventTouch(touch(640, 100, xEvent::TOUCH_PRESSED_DOWN)));
    EXPECT_TRUE(ui_->eventKey(release(kKeyO)));
    enterMap();
    EXPECT_TRUE(ui_->started());
    EXPECT_FALSE(ui_->eventTouch(touch(640, 100, xEvent::TOUCH_PRESSED_DOWN)));
    EXPECT_FALSE(ui_->isTouchOnUI());
    EXPECT_FALSE(ui_->eventKey(release(kKeyO))); // the options dialog opens
    EXPECT_TRUE(ui_->panel(UI::Panel::Options)->isOpen());
    EXPECT_TRUE(ui_->isAnyPanelOpen());
    ui_->eventKey(release(kKeyO));
    EXPECT_FALSE(ui_->panel(UI::Panel::Options)->isOpen());
}

// The window's left button is touch 0. Once the player is in the map the
// screen's controls turn what the panels leave into the gestures' mouse
// events, which the player's digging and placing read: a press held in place
// digs (0, released 3), a click places (1, 4), a drag turns (6).
TEST_F(UiModuleTest, TheWindowsLeftButtonDigsPlacesAndTurnsInTheMap)
{

    std::vector<int> posted;
    block_.eventReceiver->regMouseEvent(
        [&posted](const xEvent::xMouseInput& m) {
            if (m.Event != mouseevent::Aim)
                posted.push_back(m.Event);
            return false;
        },
        3);
    auto mouse = [this](irr::EMOUSE_INPUT_EVENT e, int x, int y) {
        irr::SEvent ev{};
        ev.EventType = irr::EET_MOUSE_INPUT_EVENT;
        ev.MouseInput.Event = e;
        ev.MouseInput.X = x;
        ev.MouseInput.Y = y;
        ev.MouseInput.ButtonStates = e == irr::EMIE_LMOUSE_PRESSED_DOWN ? irr::EMBSM_LEFT : 0;
        engine_->device()->postEventFromUser(ev);
    };
    struct Case {
        const char* what;
        bool inMap;
        int holdMs, moveX; // how long the button stays down, how far it moves meanwhile
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"held before the map", false, 600, 0, {}},
        {"held", true, 600, 0, {0, 3}},
        {"clicked", true, 0, 0, {1, 4}},
        {"dragged", true, 0, 120, {6, 6}},
    };
    ui_->start();
    for (const Case& c : cases) {
        if (c.inMap && !ui_->started())
            enterMap();
        posted.clear();
        mouse(irr::EMIE_LMOUSE_PRESSED_DOWN, 900, 300);
        if (c.moveX) {
            mouse(irr::EMIE_MOUSE_MOVED, 900 + c.moveX / 2, 300);
            mouse(irr::EMIE_MOUSE_MOVED, 900 + c.moveX, 300);
        }
        runFor(c.holdMs);
        mouse(irr::EMIE_LMOUSE_LEFT_UP, 900 + c.moveX, 300);
        EXPECT_EQ(c.expected, posted) << c.what;
    }
}

// The scheme choice opens at start when none is stored; the game start that
// comes before the camera start frees the view, the choice holds it again.
TEST_F(UiModuleTest, ASchemeChoiceOpenWhenThePlayerArrivesKeepsTheViewStill)
{
    useUserFolder(""); // no options file: no scheme chosen
    I_Camera* camera = engine_->createCamera();
    ASSERT_NE(nullptr, camera);
    irr::scene::ICameraSceneNode* node = engine_->device()->getSceneManager()->getActiveCamera();
    ASSERT_NE(nullptr, node);
    ui_->start();
    camera->setInputEnabled(true); // the game start
    enterMap();
    EXPECT_FALSE(node->isInputReceiverEnabled());
}

// Panels that take every touch on the whole screen: the first one asked wins.
TEST_F(UiModuleTest, TouchesGoToThePanelsInTheirOrderWithTheHotbarAfterTheQuestPanel)
{
    ui_->start();
    enterMap();
    const int hotbarY = 720 - 19 - 40;
    // The middle of the hotbar's third cell.
    const ShortcutBar& bar = ui_->hotbar();
    const Rect2D icon = bar.currentPage()->slots[2].image->getRect();
    const int hotbarX = bar.window()->getRect().x1 + bar.strip()->getRect().x1 + (icon.x1 + icon.x2) / 2;
    struct Case {
        std::vector<UI::Panel> installed;
        int x, y;
        int winner; // index into installed; -1 the hotbar or nobody
    };
    using P = UI::Panel;
    for (const Case& c :
         {Case{{P::Options, P::ExitDialog}, 640, 100, 1}, Case{{P::Friend, P::Chat}, 640, 100, 1},
          Case{{P::SettingPanel, P::Task}, hotbarX, hotbarY, 1}, Case{{P::SettingPanel}, hotbarX, hotbarY, -1},
          Case{{P::DirectionPad, P::Store}, 640, 100, 1}}) {
        std::vector<std::shared_ptr<FakePanel>> panels;
        for (P p : c.installed) {
            panels.push_back(std::make_shared<FakePanel>());
            ui_->setPanel(p, panels.back());
        }
        EXPECT_TRUE(ui_->eventTouch(touch(c.x, c.y, xEvent::TOUCH_PRESSED_DOWN)));
        ui_->eventTouch(touch(c.x, c.y, xEvent::TOUCH_LEFT_UP));
        for (std::size_t i = 0; i < panels.size(); ++i)
            EXPECT_EQ(static_cast<int>(i) == c.winner, !panels[i]->touches.empty()) << "case panel " << i;
        for (P p : c.installed)
            ui_->setPanel(p, nullptr);
    }
}

TEST_F(UiModuleTest, TheOpenExitDialogGetsTapsOnItsButtonsAndSwallowsTheRest)
{
    ui_->start();
    enterMap();
    auto exitDialog = std::make_shared<FakePanel>(Rect2D{500, 300, 780, 420}, true);
    auto options = std::make_shared<FakePanel>(Rect2D{0, 0, 0, 0});
    ui_->setPanel(UI::Panel::ExitDialog, exitDialog);
    ui_->setPanel(UI::Panel::Options, options);
    EXPECT_TRUE(ui_->eventTouch(touch(600, 350, xEvent::TOUCH_PRESSED_DOWN)));
    EXPECT_TRUE(ui_->eventTouch(touch(600, 350, xEvent::TOUCH_LEFT_UP)));
    ASSERT_EQ(2u, exitDialog->touches.size());
    EXPECT_FALSE(exitDialog->touches[1].first);
    // A miss while it is open reaches nothing behind it.
    EXPECT_TRUE(ui_->eventTouch(touch(100, 100, xEvent::TOUCH_PRESSED_DOWN)));
    EXPECT_TRUE(ui_->isAnyPanelOpen());
}

// One Esc closes one thing: the options, then the next Esc opens the exit
// dialog, and the one after closes it.
TEST_F(UiModuleTest, EachEscClosesOneWindowBeforeItOpensTheExitDialog)
{
    ui_->start();
    enterMap();
    auto options = std::make_shared<FakePanel>(Rect2D{}, true);
    auto exitDialog = std::make_shared<FakePanel>();
    ui_->setPanel(UI::Panel::Options, options);
    ui_->setPanel(UI::Panel::ExitDialog, exitDialog);
    EXPECT_FALSE(ui_->eventKey(release(kEsc)));
    EXPECT_FALSE(options->isOpen());
    EXPECT_FALSE(exitDialog->isOpen());
    EXPECT_TRUE(ui_->hotbar().isVisible()); // the options gave the HUD back
    ui_->eventKey(release(kEsc));
    EXPECT_TRUE(exitDialog->isOpen());
    ui_->eventKey(release(kEsc));
    EXPECT_FALSE(exitDialog->isOpen());
    EXPECT_EQ(1, options->closes);
}

// Closing the exit dialog gives back the HUD as it was before it opened: the
// side bar with its jump button, and a HUD the player hid (F) stays hidden.
TEST_F(UiModuleTest, ClosingTheExitDialogGivesBackTheHudAsItWas)
{
    ui_->start();
    enterMap();
    SettingPanel* side = ui_->sideBar();
    ASSERT_NE(nullptr, side);
    ASSERT_TRUE(side->isShown());
    for (int round = 0; round < 2; ++round) {
        ui_->eventKey(release(kEsc));
        ASSERT_TRUE(ui_->panel(UI::Panel::ExitDialog)->isOpen());
        ui_->eventKey(release(kEsc));
        ASSERT_FALSE(ui_->panel(UI::Panel::ExitDialog)->isOpen());
        EXPECT_TRUE(side->isShown()) << round;
        ASSERT_NE(nullptr, side->jumpButton());
        EXPECT_TRUE(side->jumpButton()->isVisible()) << round;
        EXPECT_TRUE(ui_->hotbar().isVisible()) << round;
    }
    constexpr int kKeyF = 70;
    ui_->eventKey(release(kKeyF));
    ASSERT_FALSE(ui_->hotbar().isVisible());
    ui_->eventKey(release(kEsc));
    ui_->eventKey(release(kEsc));
    EXPECT_FALSE(ui_->panel(UI::Panel::ExitDialog)->isOpen());
    EXPECT_FALSE(side->isShown());
    EXPECT_FALSE(ui_->hotbar().isVisible());
    // The options opened and closed over the hidden HUD leave it hidden too.
    ui_->eventKey(release(kKeyO));
    ui_->eventKey(release(kEsc));
    EXPECT_FALSE(ui_->panel(UI::Panel::Options)->isOpen());
    EXPECT_FALSE(ui_->hotbar().isVisible());
    ui_->eventKey(release(kKeyF));
    EXPECT_TRUE(ui_->hotbar().isVisible());
    EXPECT_TRUE(side->isShown());
}

// Every way of closing a window leaves the same screen: the options' help
// page is the options' (Esc closes it, with no exit dialog over it), and the
// exit dialog's continue button leaves the side bar as Esc does, its second
// row folded.
TEST_F(UiModuleTest, EscClosesTheHelpPageAndContinueLeavesTheSideBarAsEscDoes)
{
    ui_->start();
    enterMap();
    auto tap = [this](UIButton* b) {
        ASSERT_NE(nullptr, b);
        const Rect2D r = b->getImage()->getAbsoluteRect();
        const int x = (r.x1 + r.x2) / 2, y = (r.y1 + r.y2) / 2;
        ui_->eventTouch(touch(x, y, xEvent::TOUCH_PRESSED_DOWN));
        ui_->eventTouch(touch(x, y, xEvent::TOUCH_LEFT_UP));
    };
    Options* options = ui_->options();
    I_HudPanel* exitDialog = ui_->panel(UI::Panel::ExitDialog);
    SettingPanel* side = ui_->sideBar();
    ASSERT_NE(nullptr, side);
    ui_->eventKey(release(kKeyO));
    ASSERT_TRUE(options->isOpen());
    tap(options->helpButton());
    ASSERT_NE(nullptr, options->helpPage());
    EXPECT_TRUE(options->isOpen());
    EXPECT_FALSE(ui_->hotbar().isVisible());
    // Another window's key opens nothing over the page.
    constexpr int kKeyH = 72;
    ui_->eventKey(release(kKeyH));
    EXPECT_FALSE(ui_->panel(UI::Panel::Activity) && ui_->panel(UI::Panel::Activity)->isOpen());
    ui_->eventKey(release(kEsc));
    EXPECT_EQ(nullptr, options->helpPage());
    EXPECT_FALSE(options->isOpen());
    EXPECT_FALSE(exitDialog->isOpen());
    EXPECT_TRUE(ui_->hotbar().isVisible());
    EXPECT_TRUE(side->isShown());

    // The exit dialog closed by Esc, then by continue: the same side bar.
    auto folded = [side] {
        for (UIButton* b : side->moreButtons())
            if (b->isVisible())
                return false;
        return true;
    };
    ui_->eventKey(release(kEsc));
    ASSERT_TRUE(exitDialog->isOpen());
    EXPECT_FALSE(folded());
    ui_->eventKey(release(kEsc));
    ASSERT_FALSE(exitDialog->isOpen());
    EXPECT_TRUE(side->isShown());
    EXPECT_TRUE(folded());
    ui_->eventKey(release(kEsc));
    ASSERT_TRUE(exitDialog->isOpen());
    auto* dialog = dynamic_cast<GameExitContinue*>(exitDialog);
    ASSERT_NE(nullptr, dialog);
    tap(dialog->buttons().at(0)); // continue
    EXPECT_FALSE(exitDialog->isOpen());
    EXPECT_TRUE(side->isShown());
    EXPECT_TRUE(folded()) << "continue left the second row open";
    EXPECT_TRUE(ui_->hotbar().isVisible());

    // A window's key while the dialog is open (its side bar posts them) takes
    // the dialog's place.
    ui_->eventKey(release(kEsc));
    ASSERT_TRUE(exitDialog->isOpen());
    ui_->eventKey(release(kKeyO));
    EXPECT_FALSE(exitDialog->isOpen());
    EXPECT_TRUE(options->isOpen());
    ui_->eventKey(release(kEsc));
    EXPECT_FALSE(options->isOpen());
    EXPECT_FALSE(exitDialog->isOpen());
    EXPECT_TRUE(folded());
    EXPECT_TRUE(ui_->hotbar().isVisible());
}

TEST_F(UiModuleTest, KeysWhileDeadInTheMainWorldDoNothing)
{
    DataCenter data;
    ScopedPublish publish{svc::DataCenter, static_cast<I_DataCenter*>(&data)};
    ui_->start();
    enterMap();
    auto death = std::make_shared<FakePanel>(Rect2D{}, true);
    auto options = std::make_shared<FakePanel>();
    ui_->setPanel(UI::Panel::DeathScreen, death);
    ui_->setPanel(UI::Panel::Options, options);
    EXPECT_TRUE(ui_->isDead());
    EXPECT_FALSE(ui_->eventKey(release(kKeyO)));
    EXPECT_EQ(0, options->opens);
}

TEST_F(UiModuleTest, HungerStarvesAtZeroRegeneratesFromFiftyAndIsCappedAtAHundred)
{
    ui_->start();
    struct Case {
        int from, delta, to;
        bool starving, regenerating;
    };
    for (const Case& c :
         {Case{100, -200, 0, true, false}, Case{40, 30, 70, false, true}, Case{40, -10, 30, false, false}}) {
        SCOPED_TRACE(c.from);
        ui_->setHunger(c.from);
        ui_->hungerTimer()->stop();
        net_.properties.clear();
        hurt = 0;
        ui_->changeHunger(c.delta);
        EXPECT_EQ(c.to, ui_->getHunger());
        EXPECT_EQ(c.starving, ui_->starving());
        runFor(10000);
        EXPECT_EQ(c.starving ? 1 : 0, hurt);
        EXPECT_EQ(c.regenerating ? 1 : 0, net_.count(L"hp", L"2"));
        ui_->changeHunger(-100); // stops both timers for the next case
        ui_->starvingTimer()->stop();
    }
    ui_->setHunger(90);
    ui_->changeHunger(30);
    EXPECT_EQ(100, ui_->getHunger());
}

TEST_F(UiModuleTest, OxygenBelowZeroHurtsOnEveryStepWhileAliveAndRefillingHidesTheBar)
{
    ui_->start();
    ui_->showOxygenBar();
    for (int i = 0; i < 10; ++i)
        ui_->changeOxygen(-1);
    EXPECT_EQ(0, ui_->oxygen());
    EXPECT_EQ(0, hurt);
    ui_->changeOxygen(-1);
    ui_->changeOxygen(-1);
    EXPECT_EQ(2, hurt);
    EXPECT_EQ(2, net_.count(L"hp", L"-10,7"));
    ui_->setPanel(UI::Panel::DeathScreen, std::make_shared<FakePanel>(Rect2D{}, true));
    ui_->changeOxygen(-1);
    EXPECT_EQ(2, hurt);
    ui_->setPanel(UI::Panel::DeathScreen, nullptr);
    ui_->changeOxygen(15);
    EXPECT_EQ(10, ui_->oxygen());
    EXPECT_FALSE(ui_->hotbar().isOxygenBarShown());
}

// The level table's maxima bound HP and thirst; a level missing from it must
// not turn every bound into 0.
TEST_F(UiModuleTest, ALevelMissingFromTheTableLeavesHpThirstAndExperienceUsable)
{
    ui_->start();
    ui_->levels().setLevel(1);
    ui_->setHp(150, 100);
    EXPECT_EQ(100, ui_->getHp()); // level 1's maximum in the shipped table
    ui_->onPlayerAttr(L"lv", L"999");
    ui_->setHp(80, 100);
    EXPECT_EQ(80, ui_->getHp());
    net_.properties.clear();
    ui_->changeThirst(1);
    EXPECT_EQ(1, net_.count(L"thirst", L"1"));
    EXPECT_EQ(1, ui_->thirst());
    ui_->onPlayerAttr(L"exp", L"40");
    EXPECT_EQ(0, ui_->hotbar().expMask()->getRect().x1); // nothing to fill toward: full
}

// Every minute the bar shows one less at once; the value the module keeps
// follows only the server's.
TEST_F(UiModuleTest, TheThirstTimerLowersTheBarAndTellsTheServer)
{
    ui_->start();
    enterMap();
    ui_->onPlayerAttr(L"lv", L"1");
    for (int from : {40, 0}) {
        ui_->onPlayerAttr(L"thirst", std::to_wstring(from).c_str());
        net_.properties.clear();
        runFor(60000);
        EXPECT_EQ(1, net_.count(L"thirst", L"-1")) << from;
        EXPECT_EQ(std::to_wstring(std::max(from - 1, 0)) + L"/100", ui_->avatar()->thirstText()->getText()) << from;
        EXPECT_EQ(from, ui_->thirst());
    }
}

TEST_F(UiModuleTest, ThirstAtItsMaximumSendsNothing)
{
    ui_->start();
    ui_->onPlayerAttr(L"lv", L"1");
    ui_->onPlayerAttr(L"thirst", L"100");
    net_.properties.clear();
    ui_->changeThirst(1);
    EXPECT_TRUE(net_.properties.empty());
    EXPECT_EQ(100, ui_->thirst());
}

TEST_F(UiModuleTest, DigFramesShowOneStageCentredAndHideAllWhenOff)
{
    ui_->start();
    ui_->showDigProgress(640, 360, 3, true);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(i == 3, shown(ui_->digFrame(i))) << i;
    const Rect2D r = ui_->digFrame(3)->getRect();
    EXPECT_EQ(640 - 160, r.x1);
    EXPECT_EQ(360 + 160, r.y2);
    ui_->showDigProgress(640, 360, 0, false);
    for (int i = 0; i < 11; ++i)
        EXPECT_FALSE(shown(ui_->digFrame(i))) << i;
}

TEST_F(UiModuleTest, ATipDisappearsOnTheFirstTickAfterItsTime)
{
    ui_->start();
    enterMap();
    ui_->showTip(L"hello", 3000, nullptr);
    clock_.advanceMs(2990);
    ui_->eventUser(2, 50);
    EXPECT_STREQ(L"hello", ui_->tipText()->getText());
    EXPECT_TRUE(textShown(ui_->tipText()));
    clock_.advanceMs(20);
    ui_->eventUser(2, 50);
    EXPECT_FALSE(textShown(ui_->tipText()));
}

// Chat comes from other people's machines: whatever it says, it is never run.
TEST_F(UiModuleTest, ReceivedChatNeverRunsKeyCommandsEvenWithTheDeveloperSetting)
{
    keys_.developer = true;
    ui_->start();
    enterMap();
    for (int sender : {0, 7}) {
        message_talk m;
        m.senderId = sender;
        m.text = "c/fps";
        ui_->onChatMessage(&m);
    }
    EXPECT_TRUE(keys_.sent.empty());
    EXPECT_FALSE(ui_->fpsShown());
    // Typed on this machine, with the setting on, the same command runs.
    EXPECT_TRUE(keys_.sendTypedCmd(L"c/fps"));
    EXPECT_TRUE(ui_->fpsShown());
}

TEST_F(UiModuleTest, RemovingANearbyPlayerTakesOnlyThatOne)
{
    ui_->addNearbyPlayer(1, L"a", 3);
    ui_->addNearbyPlayer(2, L"b", 4);
    ui_->removeNearbyPlayer(9, false);
    EXPECT_EQ(2u, ui_->nearbyPlayers().size());
    ui_->removeNearbyPlayer(1, false);
    ASSERT_EQ(1u, ui_->nearbyPlayers().size());
    EXPECT_EQ(2, ui_->nearbyPlayers()[0].first);
    ui_->removeNearbyPlayer(0, true);
    EXPECT_TRUE(ui_->nearbyPlayers().empty());
}

// A font file gone from the resources says so in a tip, and sizing that tip
// asks for the font again: the words show once, with no tip placed inside
// another's placing.
TEST_F(UiModuleTest, ATipWhoseFontFileIsMissingTellsItOnce)
{
    ui_->start();
    enterMap();
    const std::string root = platform::resourceRoot();
    fontcache::clear();
    platform::setResourceRoot(testsupport::makeTempDir());
    ui_->showTip(L"hello", 3000, nullptr);
    platform::setResourceRoot(root);
    fontcache::clear();
    EXPECT_TRUE(textShown(ui_->tipText()));
    EXPECT_NE(nullptr, std::wcsstr(ui_->tipText()->getText(), L"中文路径")) << "the missing font's own words";
}

} // namespace
} // namespace uitest
