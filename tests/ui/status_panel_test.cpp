// The status panel on the real engine over the null driver: the face by the
// worst condition, the warnings, the bars and their texts (also against a
// maximum the level table lacks), level, money, flight and coordinates, the
// attribute popup, and the UI module's operations that feed it.
#include "UiFixture.h"

#include "engine/I_gEngine.h"
#include "engine/camera/I_Camera.h"
#include "ui/controls/OnScreenControls.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace uitest {
namespace {

// Renders a rectangle as "x1,y1 x2,y2", for example "84,25 129,33", so one string comparison
// checks all four edges and a failure shows them together.
std::string str(const Rect2D& r)
{
    return std::to_string(r.x1) + "," + std::to_string(r.y1) + " " + std::to_string(r.x2) + "," +
           std::to_string(r.y2);
}

// Holds a panel of its own, separate from the one the UI module builds, so most tests drive the
// panel directly and read its hooks. Only the last test goes through ui_ and its avatar().
class StatusPanelTest : public UiTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because the panel creates its elements on the engine, and
        // TearDown runs the other way round.
        UiTest::SetUp();
        owned_ = std::make_unique<Avatar>();
        owned_->warn = [this](int kind) { warnings.push_back(kind); };
        owned_->shownHook = [this](bool shown) { shownCalls.push_back(shown); };
        owned_->create();
    }
    void TearDown() override
    {
        owned_.reset(); // its elements go while the engine is there
        UiTest::TearDown();
    }
    // Every condition comfortable: the face is normal.
    void healthy()
    {
        for (int kind = 1; kind <= 4; ++kind)
            panel().setStatus(kind, 100);
    }
    void tapAt(float x, float y)
    {
        // A tap is a press and a lift at the same point, handed straight to the panel without the
        // UI module's routing. The return values are dropped; the tests look at the state
        // afterwards.
        panel().eventTouch(true, x, y);
        panel().eventTouch(false, x, y);
    }

    // Members are destroyed in reverse order, so left to the destructor the panel would outlive
    // the two vectors its hooks write to. The reset in TearDown ends it while they still exist.
    std::unique_ptr<Avatar> owned_;
    Avatar& panel() { return *owned_; }
    std::vector<int> warnings;
    std::vector<bool> shownCalls;
};

// The kind decides the face, not how low the value is: with HP and hunger at 10 and thirst at 49
// the face is still the thirsty one. HP, hunger and thirst of 50 still count as comfortable, 49
// does not.
TEST_F(StatusPanelTest, TheFaceFollowsTheWorstConditionOxygenThirstHungerHp)
{
    struct Case {
        int hp, hunger, thirst, oxygen;
        int face;
        const wchar_t* word;
    };
    for (const Case& c : {
             Case{50, 50, 50, 50, Avatar::Normal, L"健康"},
             Case{49, 50, 50, 100, Avatar::LowHp, L"失血"},
             Case{49, 49, 50, 100, Avatar::Hungry, L"饥饿"},
             Case{10, 10, 49, 100, Avatar::Thirsty, L"饥渴"},
             Case{49, 50, 50, 40, Avatar::ShortOfOxygen, L"呼吸困难"},
             Case{100, 100, 0, 0, Avatar::ShortOfOxygen, L"呼吸困难"},
         }) {
        SCOPED_TRACE(std::to_string(c.hp) + " " + std::to_string(c.hunger) + " " + std::to_string(c.thirst) + " " +
                     std::to_string(c.oxygen));
        // The same panel serves all the cases, so all four values are set each time; a low one
        // left over from the case before would decide the face.
        panel().setStatus(Avatar::KindHp, c.hp);
        panel().setStatus(Avatar::KindHunger, c.hunger);
        panel().setStatus(Avatar::KindThirst, c.thirst);
        panel().setStatus(Avatar::KindOxygen, c.oxygen);
        EXPECT_EQ(c.face, panel().face());
        EXPECT_STREQ(c.word, panel().attribute(9)->getText()); // "jiankang"
        ASSERT_NE(nullptr, panel().faceImage());
    }
}

// The expected numbers are warning kinds: 1 for low hunger, 0 for hunger at zero, 3 for low
// thirst, 2 for thirst at zero. Low hunger warns again on each shown update, even with the same
// value, while thirst compares with its previous value, so 40 to 45 is silent although 45 is low.
TEST_F(StatusPanelTest, HungerAndThirstWarnOnlyWhileShownAndThirstOnlyWhileFalling)
{
    struct Step {
        bool visible;
        bool thirst; // else hunger
        int value;
        std::vector<int> warned;
    };
    // The steps are one sequence on one panel, not separate cases: each thirst step depends on the
    // value the one before it left, so reordering them changes what is expected.
    const std::vector<Step> steps = {
        {true, false, 30, {1}},
        {true, false, 30, {1}},
        {false, false, 30, {}},
        {true, false, 0, {0}},
        {true, false, 60, {}},
        {true, true, 60, {}},
        {true, true, 45, {3}},
        {true, true, 40, {3}},
        {true, true, 45, {}},
        {true, true, 0, {2}},
        {false, true, 60, {}},
        // The previous thirst follows hidden updates too: 60 -> 45 falls.
        {true, true, 45, {3}},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(i);
        panel().setVisible(s.visible);
        // Cleared after the visibility change, so that only warnings from the setter below are
        // compared.
        warnings.clear();
        s.thirst ? panel().setThirst(s.value) : panel().setHunger(s.value);
        EXPECT_EQ(s.warned, warnings);
    }
}

TEST_F(StatusPanelTest, BarsSpanTheirShareOfTheWidthAndAMissingMaximumDrawsAnEmptyBar)
{
    struct Case {
        int left;
        float g;
        int value, max;
        int right;
    };
    // The numbers fit a full bar 90 wide, with the left edge scaled along with it: 84 + 90 * 50 /
    // 100 = 129, and at scale 1.5 that is 193.5, rounded to 194. A maximum of 0 or below returns
    // the left edge itself, a bar of no width.
    for (const Case& c : {Case{84, 1.0f, 50, 100, 129}, Case{85, 1.0f, 100, 100, 175},
                          Case{84, 1.5f, 50, 100, 194}, Case{85, 1.0f, 30, 0, 85}, Case{84, 1.0f, 30, -5, 84}}) {
        SCOPED_TRACE(std::to_string(c.value) + "/" + std::to_string(c.max));
        EXPECT_EQ(c.right, Avatar::barRight(c.left, c.g, c.value, c.max));
    }

    panel().setVisible(true);
    panel().setMaxHp(100);
    panel().setHp(50);
    // The same sum as the first case above: the bar starts at 84 and half of 90 takes it to 129.
    EXPECT_EQ("84,25 129,33", str(panel().hpBar()->getRect()));
    EXPECT_STREQ(L"50/100", panel().hpText()->getText());
    EXPECT_TRUE(shown(panel().hpBar()));
    EXPECT_TRUE(textShown(panel().hpText()));

    // No maximum to measure against (a level the table lacks), or nothing
    // left: no bar at all rather than a sliver.
    panel().setMaxThirst(0);
    panel().setThirst(30);
    EXPECT_FALSE(shown(panel().thirstBar()));
    // Only the bar goes; the text still tells the value and the maximum as they were given.
    EXPECT_STREQ(L"30/0", panel().thirstText()->getText());
    panel().setMaxThirst(100);
    panel().setThirst(-5);
    EXPECT_FALSE(shown(panel().thirstBar()));
    // The hiding does not stick: the next value above zero brings the bar back.
    panel().setThirst(30);
    EXPECT_TRUE(shown(panel().thirstBar()));

    // A value of 0 hides the bar, also when the panel is shown again.
    panel().setHunger(0);
    EXPECT_FALSE(shown(panel().hungerBar()));
    EXPECT_TRUE(textShown(panel().hungerText()));
    panel().setVisible(false);
    EXPECT_FALSE(shown(panel().hpBar()));
    EXPECT_FALSE(textShown(panel().hpText()));
    // Showing the panel again decides for each bar anew, so HP returns while hunger, still at 0,
    // stays without one.
    panel().setVisible(true);
    EXPECT_TRUE(shown(panel().hpBar()));
    EXPECT_FALSE(shown(panel().hungerBar()));
}

TEST_F(StatusPanelTest, LevelMoneyAttributesAndFlightTexts)
{
    // The number is padded with a space to two places, so 9 gives "Lv 9" and 10 gives "Lv10"; a
    // third digit simply makes the text longer.
    for (const auto& [level, text] :
         std::vector<std::pair<int, const wchar_t*>>{{9, L"Lv 9"}, {10, L"Lv10"}, {1, L"Lv 1"}, {123, L"Lv123"}}) {
        panel().setLevel(level);
        EXPECT_STREQ(text, panel().levelLabel()->getText());
    }

    // The amount is the first four bytes of the payload, in the machine's own byte order, and the
    // bytes after it are ignored.
    const std::int32_t amount = 1234;
    unsigned char payload[8] = {};
    std::memcpy(payload, &amount, 4);
    panel().onMoney(payload, 8);
    EXPECT_STREQ(L"1234", panel().moneyText()->getText());
    // A different amount goes in before the bad calls, so a short payload that was read anyway
    // would show up as a changed text.
    const std::int32_t other = 99;
    std::memcpy(payload, &other, 4);
    panel().onMoney(payload, 3); // too short to hold an amount
    panel().onMoney(nullptr, 4);
    EXPECT_STREQ(L"1234", panel().moneyText()->getText());

    panel().setAttribute(L"attack", L"17");
    panel().setAttribute(L"speed", L"3"); // not on the popup
    EXPECT_STREQ(L"17", panel().attribute(6)->getText());
    // Slots that were not set keep their starting text, the digit of their position: slot 0 holds
    // "1" and slot 8 holds "9". Slot 6 is left out because the attack value replaced its "7".
    for (int i : {0, 1, 2, 3, 4, 5, 7, 8})
        EXPECT_EQ(std::wstring(1, L"1234567890"[i]), panel().attribute(i)->getText()) << i;

    // Neither part is padded, so 2 and 5 read "2:5" and not "2:05".
    panel().showFlyTime(2, 5);
    EXPECT_STREQ(L"2:5", panel().flyTimeText()->getText());
}

TEST_F(StatusPanelTest, FlyIconsFollowTheFlyStateWhileShown)
{
    struct Case {
        bool visible, enabled, flying;
        bool fly, walk, time;
    };
    // While the panel is shown and flying is enabled, exactly one of the two icons is up, and the
    // time goes with the fly icon. Hidden or not enabled, all three are off, even with the flying
    // flag set.
    for (const Case& c :
         {Case{true, true, true, true, false, true}, Case{true, true, false, false, true, true},
          Case{true, false, true, false, false, false}, Case{false, true, true, false, false, false}}) {
        SCOPED_TRACE(std::to_string(c.visible) + std::to_string(c.enabled) + std::to_string(c.flying));
        panel().setVisible(c.visible);
        panel().setFlyState(c.enabled, c.flying);
        EXPECT_EQ(c.fly, shown(panel().flyIcon()));
        EXPECT_EQ(c.walk, shown(panel().walkIcon()));
        EXPECT_EQ(c.time, textShown(panel().flyTimeText()));
    }
}

TEST_F(StatusPanelTest, CoordinatesAreWholeEngineUnitsInCubesXAndZ)
{
    struct Case {
        float x, z;
        const wchar_t* text;
    };
    // The fraction is cut toward zero before the division by 100: -99.9 becomes -99 and then
    // -0.99, where rounding down would give -1. Trailing zeros are dropped, and six significant
    // digits turn the large value into exponent form.
    for (const Case& c : {Case{1234.7f, -250.2f, L"12.34,-2.5"}, Case{0.9f, 100.0f, L"0,1"},
                          Case{-99.9f, 123456789.0f, L"-0.99,1.23457e+06"}})
        EXPECT_EQ(c.text, Avatar::coordsText(c.x, c.z));

    I_Camera* camera = engine_->createCamera();
    ASSERT_NE(nullptr, camera);
    // The height of 500 is there to show that the label ends in x and z only.
    camera->setPosition(1234.7f, 500.0f, -250.2f);
    panel().layout(1280, 720);
    const std::wstring line = panel().coordsLabel()->getText();
    // Just the last 11 characters are compared, the space included, which leaves the wording in
    // front of the numbers free.
    EXPECT_EQ(L" 12.34,-2.5", line.substr(line.size() - 11));
    EXPECT_EQ("10,125 280,169", str(panel().coordsLabel()->getRect()));
}

TEST_F(StatusPanelTest, TheFaceOpensThePopupAndItsCloseButtonClosesIt)
{
    tapAt(30, 30);
    EXPECT_FALSE(panel().popupOpen()) << "a hidden panel takes no touch";
    panel().setVisible(true);
    tapAt(30, 30);
    EXPECT_TRUE(panel().popupOpen());
    EXPECT_TRUE(panel().isOpen());
    // A single entry: neither the tap on the hidden panel nor setVisible was reported, only the
    // opening.
    EXPECT_EQ(std::vector<bool>{true}, shownCalls);
    // The close button: the popup's top-right 64 x 64 corner.
    const Rect2D popup = panel().popup()->getRect();
    EXPECT_FALSE(panel().eventTouch(true, popup.x1 + 10, popup.y1 + 100)); // elsewhere on the popup
    tapAt(popup.x2 - 20, popup.y1 + 20);
    EXPECT_FALSE(panel().popupOpen());
    EXPECT_EQ((std::vector<bool>{true, false}), shownCalls);
}

// The UI module builds the panel at start and feeds it its body state.
TEST_F(StatusPanelTest, TheUiFeedsThePanelAndEscClosesThePopup)
{
    ui_->start();
    Avatar* avatar = ui_->avatar();
    ASSERT_NE(nullptr, avatar);
    EXPECT_FALSE(avatar->visible());
    enterMap();
    EXPECT_TRUE(avatar->visible());

    // The level comes before the thirst because its table entry supplies the maximum, the 100
    // after the slash.
    ui_->levels().setLevel(1);
    ui_->changeThirst(100);
    EXPECT_STREQ(L"100/100", avatar->thirstText()->getText());
    // The numbers stay inside the panel, over their bars.
    ui_->setHp(100, 100);
    ui_->setHunger(100);
    const Rect2D panel = avatar->background()->getRect();
    for (I_Text* t : {avatar->hpText(), avatar->hungerText(), avatar->thirstText()}) {
        const Rect2D r = t->getRect();
        EXPECT_GE(r.x1, panel.x1);
        EXPECT_LE(r.x2, panel.x2);
        EXPECT_LE(t->getTextWidth(), r.x2 - r.x1) << "the whole number fits";
    }
    ui_->setHp(70, 100);
    EXPECT_STREQ(L"70/100", avatar->hpText()->getText());
    ui_->setHunger(40);
    EXPECT_STREQ(L"40/100", avatar->hungerText()->getText());
    EXPECT_EQ(Avatar::Hungry, avatar->face());
    ASSERT_NE(nullptr, ui_->hotbar().warning()); // the warning went to the hotbar
    ui_->setHunger(100);
    // This takes a change, not a new value: 100 - 60 leaves 40, and a further -60 stops at 0.
    ui_->changeThirst(-60);
    EXPECT_STREQ(L"40/100", avatar->thirstText()->getText());
    EXPECT_EQ(Avatar::Thirsty, avatar->face());
    // Thirst stops at empty: a walk with nothing to drink never shows a negative value.
    ui_->changeThirst(-60);
    EXPECT_STREQ(L"0/100", avatar->thirstText()->getText());
    ui_->changeThirst(100);
    // Oxygen starts at 10, so eight steps leave 2. Thirst was refilled just before, and adding 10
    // later only fills up to the limit, which leaves nothing low and the face normal.
    for (int i = 0; i < 8; ++i)
        ui_->changeOxygen(-1);
    EXPECT_EQ(Avatar::ShortOfOxygen, avatar->face());
    ui_->changeOxygen(10);
    EXPECT_EQ(Avatar::Normal, avatar->face());

    ui_->setFlyState(true, true);
    ui_->showFlyTime(3, 7);
    EXPECT_TRUE(shown(avatar->flyIcon()));
    EXPECT_STREQ(L"3:7", avatar->flyTimeText()->getText());
    ui_->setNickName(L"小明");
    EXPECT_STREQ(L"小明", avatar->nameText()->getText());
    ui_->avatarSetLevel(12);
    EXPECT_STREQ(L"Lv12", avatar->levelLabel()->getText());
    ui_->avatarSetAttribute(L"defensive", L"31");
    EXPECT_STREQ(L"31", avatar->attribute(8)->getText());
    ui_->avatarSetThirst(20, 0); // a level the table lacks: no bar
    EXPECT_STREQ(L"20/0", avatar->thirstText()->getText());
    EXPECT_FALSE(shown(avatar->thirstBar()));

    // The popup is a window: the HUD's controls (the arrow pad among them)
    // go while it is open and come back with its close.
    OnScreenControls* controls = ui_->onScreenControls();
    ASSERT_NE(nullptr, controls);
    controls->setControlMethod(false);
    // Asserted first, since a pad that was never up would make the check after the opening pass
    // for nothing.
    ASSERT_TRUE(controls->pad().isShown());
    avatar->openPopup();
    EXPECT_TRUE(ui_->isAnyPanelOpen());
    EXPECT_FALSE(controls->pad().isShown()) << "the arrow pad over the character panel";
    EXPECT_FALSE(ui_->hotbar().isVisible());
    // 27 is Esc; its release closes the popup, and that close brings back the pad and the hotbar.
    ui_->eventKey(release(27));
    EXPECT_FALSE(avatar->popupOpen());
    EXPECT_TRUE(controls->pad().isShown());
    EXPECT_TRUE(ui_->hotbar().isVisible());
}

} // namespace
} // namespace uitest
