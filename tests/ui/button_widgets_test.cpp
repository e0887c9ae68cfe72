// Image widgets and buttons: the hit test, what each kind of button does with
// a press, a move and a lift, groups of lit buttons, reward states, the
// blinking overlay and captions.
#include "WidgetFixture.h"

#include "core/timer/I_TimerFactory.h"
#include "engine/gui/I_Text.h"
#include "widgets/LightButton.h"
#include "widgets/MyTxtButton.h"
#include "widgets/ORButton.h"
#include "widgets/UIButton.h"

#include <functional>
#include <memory>
#include <vector>

using namespace widgettest;

namespace {

// Reads the protected pictures of a button: a member pointer taken inside a
// derived class may be applied to any object of the base.
struct ElementOf : PanelImg {
    // The pointer's type names PanelImg, because element_ is declared there. Access is checked
    // when the pointer is formed, so it must be written as ElementOf::element_; applying it to a
    // PanelImg later needs no access. No ElementOf object is ever made.
    static I_GUIImage* PanelImg::*ptr() { return &ElementOf::element_; }
};
struct PressedOf : UIButton {
    static I_GUIImage* UIButton::*ptr() { return &PressedOf::pressed_; }
};
struct LightOf : LightButton {
    static I_GUIImage* LightButton::*ptr() { return &LightOf::light_; }
};
struct RewardOf : ORButton {
    static I_GUIImage* ORButton::*claimed() { return &RewardOf::claimed_; }
    static I_GUIImage* ORButton::*unmet() { return &RewardOf::unmet_; }
};
struct OverlayOf : ORBlinkButton {
    static I_GUIImage* ORBlinkButton::*ptr() { return &OverlayOf::overlay_; }
};

// Reads the pointer a widget holds at the moment of the call, so the result must be taken after
// loadFile and not used after remove(). The base reference lets a derived button be passed as it
// is.
struct Pictures {
    static I_GUIImage* element(PanelImg& w) { return w.*ElementOf::ptr(); }
    static I_GUIImage* pressed(UIButton& b) { return b.*PressedOf::ptr(); }
    static I_GUIImage* light(LightButton& b) { return b.*LightOf::ptr(); }
    static I_GUIImage* claimed(ORButton& b) { return b.*RewardOf::claimed(); }
    static I_GUIImage* unmet(ORButton& b) { return b.*RewardOf::unmet(); }
    static I_GUIImage* overlay(ORBlinkButton& b) { return b.*OverlayOf::ptr(); }
};

class ButtonTest : public WidgetTest {
protected:
    // uiMediaPath already ends in a slash, so rel is given without a leading one.
    std::wstring media(const wchar_t* rel) { return std::wstring(block_.uiMediaPath) + rel; }

    // Inside the button placed by place(): (150, 80) on the screen is (50, 30)
    // in the parent, inside (10, 10) .. (110, 60).
    static constexpr float kInX = 150, kInY = 80;
    // Left of and above the parent's corner at (100, 50), so outside any button placed in parent_.
    // It is inside kRect itself, so it is no use as an outside point for a widget without a
    // parent.
    static constexpr float kOutX = 50, kOutY = 20;
    // In the parent's coordinates. On the screen it covers (110, 60) to (210, 110), since parent_
    // starts at (100, 50).
    static constexpr Rect2D kRect{10, 10, 110, 60};

    // A template, so it fits any control with a click member that takes a bool. The callback keeps
    // a pointer to the fixture and replaces the control's earlier click handler.
    template <class B>
    void record(B& b)
    {
        b.click = [this](bool down) { clicks.push_back(down); };
    }
    // One entry per click callback, in order: true for a press or move, false for a lift. Controls
    // passed to record() all write here, so a test clears it before each part it checks
    // separately.
    std::vector<bool> clicks;
};

} // namespace

// The parent's corner is added to the rectangle: x from 100 + 10 to 100 + 110, y from 50 + 10 to
// 50 + 60. A point exactly on 110, 210, 60 or 110 respectively counts as outside, and half a pixel
// further in counts as inside.
TEST_F(ButtonTest, HitTestIsStrictAndCountsTheParentsCorner)
{
    PanelImg img;
    img.loadFile(media(L"服务器/字框.png"), parent_);
    img.setRect(kRect);
    record(img);
    struct Case {
        float x, y;
        bool inside;
    } cases[] = {
        {110, 60, false},                                                // upper-left corner: on the border
        {110.5f, 60.5f, true}, {209.5f, 109.5f, true}, {210, 80, false}, // right edge
        {150, 110, false},                                               // bottom edge
        {50, 30, false}, // the rectangle without the parent's offset
        {150, 80, true},
    };
    for (const Case& c : cases) {
        clicks.clear();
        EXPECT_EQ(img.eventTouch(true, c.x, c.y), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(clicks, c.inside ? std::vector<bool>{true} : std::vector<bool>{}) << c.x << "," << c.y;
    }
    clicks.clear();
    // A plain image reports the lift as well as the press, passing the down flag on to click
    // unchanged.
    EXPECT_TRUE(img.eventTouch(false, kInX, kInY));
    EXPECT_EQ(clicks, std::vector<bool>{false});

    // Without a parent the rectangle is on the screen.
    PanelImg top;
    // With a null parent no corner is added, so (50, 30) now hits and (150, 80), which hit the
    // same rectangle under parent_, misses.
    top.loadFile(media(L"服务器/字框.png"), nullptr);
    top.setRect(kRect);
    EXPECT_TRUE(top.eventTouch(true, 50, 30));
    EXPECT_FALSE(top.eventTouch(true, kInX, kInY));

    // The plain image always scales; an empty widget takes nothing.
    img.setScaleImage(false);
    auto* el = static_cast<irr::gui::IGUIImage*>(img.getImage()->guiElement());
    EXPECT_TRUE(el->isImageScaled());
    // remove() also drops the element pointer, which is why the touch after it is refused and a
    // second remove() does nothing.
    img.remove();
    EXPECT_EQ(img.getImage(), nullptr);
    EXPECT_FALSE(img.eventTouch(true, kInX, kInY));
    img.remove(); // nothing left to remove
    top.remove();
}

TEST_F(ButtonTest, UIButtonClicksOnEveryLiftInside)
{
    UIButton b;
    b.loadFile(media(L"服务器/确定1.png"), media(L"服务器/确定2.png"), parent_);
    b.setRect(kRect);
    record(b);
    EXPECT_FALSE(b.isPressedVisible());

    // Pressed outside, moved in, lifted inside: one click, on the lift.
    EXPECT_FALSE(b.eventTouch(true, kOutX, kOutY));
    // A move arrives as another event with down set, so the button cannot tell a finger sliding in
    // from one pressed there, and marks itself in both cases.
    EXPECT_TRUE(b.eventTouch(true, kInX, kInY));
    EXPECT_TRUE(b.isPressedVisible());
    EXPECT_TRUE(clicks.empty());
    EXPECT_TRUE(b.eventTouch(false, kInX, kInY));
    EXPECT_FALSE(b.isPressedVisible());
    EXPECT_EQ(clicks, std::vector<bool>{false});

    // Pressed inside, lifted outside: the mark goes, no click.
    clicks.clear();
    EXPECT_TRUE(b.eventTouch(true, kInX, kInY));
    // The event outside is reported as not used, yet it still changes the button by clearing the
    // mark. An owner must therefore pass outside events on to the button too, or the mark would
    // stay.
    EXPECT_FALSE(b.eventTouch(false, kOutX, kOutY));
    EXPECT_FALSE(b.isPressedVisible());
    EXPECT_TRUE(clicks.empty());

    // Both pictures share the rectangle; the owner's mark.
    EXPECT_EQ(Pictures::pressed(b)->getRect().x2, kRect.x2);
    b.showPressed(true);
    EXPECT_TRUE(b.isPressedVisible());
    EXPECT_EQ(b.getRect().y2, kRect.y2);
    b.remove();
    EXPECT_FALSE(b.isPressedVisible());
    EXPECT_FALSE(b.eventTouch(false, kInX, kInY));
}

// Each row starts a fresh button in a given state, sends one event and checks four results:
// whether the event was used, the pressed mark, the clicks and the light. Take "dark press passes
// on": the mark appears but eventTouch returns false, so the caller may offer the press to
// something else; the lift that follows is used, clicks and turns the light on.
TEST_F(ButtonTest, EachButtonKindAnswersPressAndLiftAsItShould)
{
    enum Kind { Plain, Click, Jump, Select, LitLight, DarkLight, OREnabled, ORDisabled, Blink };
    struct Case {
        const char* name;
        Kind kind;
        // The row's input: press or lift, inside or outside the button, and whether the pressed
        // mark is showing before the event.
        bool down, in, pressedBefore;
        // The expected return value of eventTouch, then the expected mark. The two are
        // independent: a ClickButton uses a lift and keeps its mark.
        bool used, pressedAfter;
        std::vector<bool> clicks;
        // Checked just for the two light button kinds; in the other rows it is filler.
        bool litAfter;
    } cases[] = {
        {"plain press", Plain, true, true, false, true, true, {}, false},
        {"plain lift", Plain, false, true, true, true, false, {false}, false},
        {"plain outside", Plain, true, false, true, false, false, {}, false},
        {"click press", Click, true, true, false, true, true, {}, false},
        {"click lift keeps the mark", Click, false, true, false, true, true, {false}, false},
        {"click outside changes nothing", Click, true, false, true, false, true, {}, false},
        {"jump press", Jump, true, true, false, true, true, {true}, false},
        {"jump lift", Jump, false, true, true, true, false, {false}, false},
        {"jump outside", Jump, true, false, true, false, false, {}, false},
        {"select lift", Select, false, true, true, true, false, {false}, false},
        {"lit press is used unchanged", LitLight, true, true, false, true, false, {}, true},
        {"lit lift clicks again", LitLight, false, true, true, true, false, {false}, true},
        {"dark press passes on", DarkLight, true, true, false, false, true, {}, false},
        {"dark lift lights", DarkLight, false, true, true, true, false, {false}, true},
        {"dark outside", DarkLight, true, false, true, false, false, {}, false},
        {"enabled reward lift", OREnabled, false, true, true, true, false, {false}, false},
        {"disabled reward press", ORDisabled, true, true, false, false, false, {}, false},
        {"disabled reward lift", ORDisabled, false, true, false, false, false, {}, false},
        {"disabled reward outside", ORDisabled, true, false, true, false, true, {}, false},
        {"blink lift", Blink, false, true, true, true, false, {false}, false},
    };
    // The picture x serves as the light, as both reward pictures and as the blink overlay, since
    // these rows check behaviour and not which image is drawn.
    const std::wstring n = media(L"服务器/确定1.png"), p = media(L"服务器/确定2.png"),
                       x = media(L"服务器/字框2.png");
    for (const Case& c : cases) {
        std::unique_ptr<UIButton> b;
        // A view of the object that b owns, kept because the light cannot be reached through a
        // UIButton pointer. It is valid until b goes out of scope at the end of the iteration.
        LightButton* light = nullptr;
        switch (c.kind) {
        case Plain:
            b = std::make_unique<UIButton>();
            break;
        case Click:
            b = std::make_unique<ClickButton>();
            break;
        case Jump:
            b = std::make_unique<JumpButton>();
            break;
        case Select:
            b = std::make_unique<SelectButton>();
            break;
        case LitLight:
        case DarkLight: {
            auto lb = std::make_unique<LightButton>();
            // Loaded through the concrete type, before the move into b, because this overload
            // takes a light picture that the two-picture loadFile has no place for.
            lb->loadFile(n, p, x, parent_);
            lb->setLight(c.kind == LitLight);
            light = lb.get();
            b = std::move(lb);
            break;
        }
        case OREnabled:
        case ORDisabled: {
            auto ob = std::make_unique<ORButton>();
            ob->loadFile(n, p, x, x, 7, parent_);
            // Claimable is the state that shows the button's own picture; the other two hide it.
            // With both reward kinds in this state, the enabled flag is the one difference between
            // them.
            ob->setStateGet();
            ob->enabled = c.kind == OREnabled;
            b = std::move(ob);
            break;
        }
        case Blink: {
            auto bb = std::make_unique<ORBlinkButton>();
            bb->loadFile(n, p, x, parent_);
            b = std::move(bb);
            break;
        }
        }
        // The light, reward and blink kinds have loaded their pictures in the switch. The
        // remaining four still have no element and are loaded here with the two common pictures.
        if (!Pictures::element(*b))
            b->loadFile(n, p, parent_);
        b->setRect(kRect);
        b->showPressed(c.pressedBefore);
        // The vector is shared by the iterations, so clicks from the previous row would otherwise
        // count in this one.
        clicks.clear();
        record(*b);

        EXPECT_EQ(b->eventTouch(c.down, c.in ? kInX : kOutX, c.in ? kInY : kOutY), c.used) << c.name;
        EXPECT_EQ(b->isPressedVisible(), c.pressedAfter) << c.name;
        EXPECT_EQ(clicks, c.clicks) << c.name;
        if (light)
            EXPECT_EQ(shown(Pictures::light(*light)), c.litAfter) << c.name;
        b->remove();
    }
}

// A control takes input only while it is shown and enabled, as is every
// element above it: a hidden one must not take taps where it would be.
TEST_F(ButtonTest, HiddenOrDisabledControlsTakeNoInput)
{
    const std::wstring n = media(L"服务器/确定1.png"), p = media(L"服务器/确定2.png");
    // A panel where the fixture's parent is: the button's hit test counts the panel's corner.
    I_GUIImage* panel = engine_->createGUIImage(nullptr);
    // The same rectangle as parent_ keeps kInX and kInY valid. A separate panel is used because
    // the test removes it, while parent_ must last until TearDown, which removes it itself.
    panel->setRect(parent_->getRect());
    struct Control {
        const char* name;
        std::function<bool(bool down)> touch; // at the control's middle
        I_GUIImage* element;                  // its own element (null: a text)
    };
    UIButton button;
    button.loadFile(n, p, panel);
    LightButton light;
    light.loadFile(n, p, p, panel);
    JumpButton jump;
    jump.loadFile(n, p, panel);
    MyTxtButton text;
    text.create(L"玩家一", panel);
    // Built after the loading above, because each element pointer is copied now and would be null
    // earlier. The lambdas refer to the local buttons, so the list must not outlive them.
    std::vector<Control> controls{
        {"button", [&](bool d) { return button.eventTouch(d, kInX, kInY); }, Pictures::element(button)},
        {"light button", [&](bool d) { return light.eventTouch(d, kInX, kInY); }, Pictures::element(light)},
        {"jump button", [&](bool d) { return jump.eventTouch(d, kInX, kInY); }, Pictures::element(jump)},
        {"text button", [&](bool d) { return text.eventTouch(d, kInX, kInY); }, nullptr},
    };
    for (PanelImg* b : std::initializer_list<PanelImg*>{&button, &light, &jump})
        b->setRect(kRect);
    text.setRect(kRect);
    record(button);
    record(jump);
    record(light);
    record(text);
    for (const Control& c : controls)
        EXPECT_TRUE(c.touch(false)) << c.name << " takes a tap while shown";
    // A baseline, not the number of controls: the text button uses a lift without clicking, so it
    // adds nothing here.
    const std::size_t shownClicks = clicks.size();

    struct Hide {
        const char* name;
        std::function<void(bool)> set; // true: hidden or disabled
    };
    // Visibility is switched on the panel wrapper and enabling on the GUI element beneath it. Each
    // is switched back before the next, so the two causes are tested apart.
    for (const Hide& h : {Hide{"hidden panel", [&](bool off) { panel->setVisible(!off); }},
                          Hide{"disabled panel", [&](bool off) { panel->guiElement()->setEnabled(!off); }}}) {
        h.set(true);
        for (const Control& c : controls) {
            EXPECT_FALSE(c.touch(true)) << c.name << ", " << h.name;
            EXPECT_FALSE(c.touch(false)) << c.name << ", " << h.name;
        }
        h.set(false);
    }
    // Here the panel is shown and enabled again, so a refusal comes from the control's own
    // element. The text button has a null element in the list and is skipped.
    for (const Control& c : controls)
        if (c.element) {
            c.element->setVisible(false);
            EXPECT_FALSE(c.touch(false)) << c.name << " hidden itself";
            c.element->setVisible(true);
        }
    EXPECT_EQ(shownClicks, clicks.size()) << "no click while hidden or disabled";
    // Under a panel taken out of the GUI, nothing is shown any more.
    panel->remove();
    for (const Control& c : controls)
        EXPECT_FALSE(c.touch(false)) << c.name << " under a removed panel";
    // The buttons are removed after their panel, so remove() is also run with the parent already
    // out of the GUI.
    for (PanelImg* b : std::initializer_list<PanelImg*>{&button, &light, &jump})
        b->remove();
    text.remove();
}

// There is no group object: each button compares the chosen id with its own and sets its light
// accordingly, so the owner must call lightIf on all of them. Id 11 lights the second tab; 99
// matches none and leaves the whole group dark.
TEST_F(ButtonTest, LightIfLightsExactlyOneOfAGroup)
{
    LightButton tabs[3];
    for (int i = 0; i < 3; ++i) {
        tabs[i].loadFile(media(L"服务器/确定1.png"), media(L"服务器/确定2.png"), media(L"服务器/字框2.png"),
                         parent_);
        tabs[i].id = 10 + i;
        // Tabs are 100 wide with gaps of 20: x runs 10 to 110, 130 to 230 and 250 to 350. The last
        // start, 250, is compared with the light's rectangle below.
        tabs[i].setRect(Rect2D{10 + 120 * i, 10, 110 + 120 * i, 60});
        EXPECT_FALSE(shown(Pictures::light(tabs[i]))); // dark after loading
    }
    for (int chosen : {11, 12, 99}) {
        for (LightButton& t : tabs)
            t.lightIf(chosen);
        for (LightButton& t : tabs)
            EXPECT_EQ(shown(Pictures::light(t)), t.id == chosen) << chosen;
    }
    // The light follows the button's rectangle.
    EXPECT_EQ(Pictures::light(tabs[2])->getRect().x1, 250);
    for (LightButton& t : tabs)
        t.remove();
}

// One button goes through all three states in turn, so each setter must hide the picture of the
// state before as well as show its own.
TEST_F(ButtonTest, RewardStatesShowOnePictureEach)
{
    ORButton b;
    b.loadFile(media(L"服务器/确定1.png"), media(L"服务器/确定2.png"), media(L"服务器/字框.png"),
               media(L"服务器/字框2.png"), 42, parent_);
    b.setRect(kRect);
    EXPECT_EQ(b.getId(), 42);
    EXPECT_TRUE(shown(Pictures::claimed(b))); // visible until a state is set
    EXPECT_TRUE(shown(Pictures::unmet(b)));
    EXPECT_EQ(Pictures::unmet(b)->getRect().y2, kRect.y2);

    struct Case {
        void (ORButton::*set)();
        int state;
        bool element, claimed, unmet;
    } cases[] = {
        {&ORButton::setStateGot, ORButton::Claimed, false, true, false},
        {&ORButton::setStateUnmet, ORButton::Unmet, false, false, true},
        {&ORButton::setStateGet, ORButton::Claimable, true, false, false},
    };
    for (const Case& c : cases) {
        // The mark is put up before every change, so finding it gone afterwards shows that the
        // state setter clears it.
        b.showPressed(true);
        (b.*c.set)();
        EXPECT_EQ(b.getState(), c.state);
        EXPECT_EQ(shown(Pictures::element(b)), c.element) << c.state;
        EXPECT_FALSE(b.isPressedVisible()) << c.state;
        EXPECT_EQ(shown(Pictures::claimed(b)), c.claimed) << c.state;
        EXPECT_EQ(shown(Pictures::unmet(b)), c.unmet) << c.state;
    }
    // Scaling set on the button must reach its reward pictures too, not just its main one.
    b.setScaleImage(true);
    EXPECT_TRUE(static_cast<irr::gui::IGUIImage*>(Pictures::claimed(b)->guiElement())->isImageScaled());
    b.remove();
    EXPECT_EQ(Pictures::claimed(b), nullptr);
    EXPECT_EQ(Pictures::unmet(b), nullptr);
    EXPECT_EQ(b.getImage(), nullptr);
}

TEST_F(ButtonTest, BlinkOverlayIsOnAndOffForThreeHundredMilliseconds)
{
    ORBlinkButton b;
    b.loadFile(media(L"服务器/确定1.png"), media(L"服务器/确定2.png"), media(L"服务器/字框2.png"), parent_);
    b.setRect(kRect);
    I_GUIImage* overlay = Pictures::overlay(b);
    EXPECT_TRUE(shown(overlay)); // until the first setVisible
    b.setVisible(true);
    EXPECT_FALSE(shown(overlay)); // not blinking yet

    b.startBlink();
    std::vector<bool> seen;
    // Ticks fall at 300, 600, 900 and 1200 ms. For i = 0 the overlay is still off at 299 ms and on
    // at 300; for i = 1 it is still on at 599 and off at 600. Checking one millisecond before each
    // tick pins the interval as well as the order.
    for (int i = 0; i < 4; ++i) {
        clock_.advanceMs(299);
        timers_.update();
        EXPECT_EQ(shown(overlay), i % 2 == 1) << "before tick " << i;
        clock_.advanceMs(1);
        timers_.update();
        seen.push_back(shown(overlay));
    }
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true, false}));

    // A hidden button keeps its overlay still; showing it again shows the
    // overlay only while blinking.
    b.setVisible(false);
    EXPECT_FALSE(shown(overlay));
    // A full interval passes while the button is hidden. The blinking has not been stopped, but a
    // tick must not bring the overlay up over a hidden button.
    clock_.advanceMs(300);
    timers_.update();
    EXPECT_FALSE(shown(overlay));
    b.setVisible(true);
    // The overlay is back at once, with no tick needed in between, because the button is still
    // blinking.
    EXPECT_TRUE(shown(overlay));

    b.stopBlink();
    EXPECT_FALSE(b.isBlinking());
    EXPECT_FALSE(shown(overlay));
    clock_.advanceMs(900);
    timers_.update();
    EXPECT_FALSE(shown(overlay));
    b.remove();
}

namespace {

// A timer factory that only records what its timers are told.
struct TimerLog {
    bool started = false;
    // Set by remove() and by the timer's destructor. The log is held by shared_ptr, so it can be
    // read after the timer is gone.
    bool removed = false;
    int interval = 0;
    std::function<void()> callback;
};

class LoggedTimer final : public I_Timer {
public:
    explicit LoggedTimer(std::shared_ptr<TimerLog> log) : log_(std::move(log)) {}
    // While the factory keeps its own pointer to the timer, this does not run when a button drops
    // its pointer, so in the test below the flag has to come from remove().
    ~LoggedTimer() { log_->removed = true; }
    void setCallback(std::function<void()> fn, const char*) override { log_->callback = std::move(fn); }
    void setInterval(int ms) override { log_->interval = ms; }
    void start() override { log_->started = true; }
    void stop() override { log_->started = false; }
    // Leaves started as it was. A button that removes its timer without calling stop() would
    // therefore still show as started in the log.
    void remove() override { log_->removed = true; }

private:
    std::shared_ptr<TimerLog> log_;
};

class LoggingTimers final : public I_TimerFactory {
public:
    std::shared_ptr<I_Timer> createTimer() override
    {
        auto log = std::make_shared<TimerLog>();
        logs.push_back(log);
        auto timer = std::make_shared<LoggedTimer>(log);
        kept.push_back(timer); // a second owner, as a factory that lists its timers has
        return timer;
    }
    std::shared_ptr<I_Timer> createTimerB() override { return createTimer(); }
    // Empty, so the stored callbacks are never run: the test looks only at how the timer is
    // handled, not at blinking.
    void update() override {}
    void updateB() override {}
    int addDelayCall(std::function<void()>, int) override { return 0; }
    void cancelDelayCall(int) override {}

    std::vector<std::shared_ptr<TimerLog>> logs;
    std::vector<std::shared_ptr<I_Timer>> kept;
};

} // namespace

TEST_F(ButtonTest, ABlinkingButtonStopsItsTimerWhenRemovedOrDestroyed)
{
    LoggingTimers factory;
    // Must be in place before the button is made and loaded, so that its timer comes from this
    // factory. The factory is declared first and so outlives the publication.
    ScopedPublish scope(svc::TimerFactory, static_cast<I_TimerFactory*>(&factory));
    for (bool destroy : {false, true}) {
        auto b = std::make_unique<ORBlinkButton>();
        b->loadFile(media(L"服务器/确定1.png"), media(L"服务器/确定2.png"), media(L"服务器/字框2.png"), parent_);
        // The newest log belongs to the timer of the button just loaded. The copy keeps it
        // readable after b.reset().
        std::shared_ptr<TimerLog> log = factory.logs.back();
        EXPECT_EQ(log->interval, 300);
        // Loading sets the timer up but leaves it idle; startBlink() is what starts it.
        EXPECT_FALSE(log->started);
        b->startBlink();
        EXPECT_TRUE(log->started);
        if (destroy)
            b.reset(); // an owner that drops a blinking button without removing it
        else
            b->remove();
        EXPECT_FALSE(log->started) << (destroy ? "destroyed" : "removed");
        EXPECT_TRUE(log->removed) << (destroy ? "destroyed" : "removed");
    }
}

TEST_F(ButtonTest, CaptionsAreScaledAndCentredOnTheirMeasuredSize)
{
    SelectButtonWithTxt b;
    b.loadFile(media(L"服务器/确定1.png"), media(L"服务器/确定2.png"), parent_);
    b.setRect(Rect2D{0, 0, 400, 100});
    // Reads the children afresh on each call, with the newest caption last. The cast holds only
    // while every child of the button's element is a caption, which the count of one after the
    // first addText bears out.
    auto captions = [&] {
        std::vector<irr::gui::IGUIStaticText*> out;
        for (irr::gui::IGUIElement* child : b.getImage()->guiElement()->getChildren())
            out.push_back(static_cast<irr::gui::IGUIStaticText*>(child));
        return out;
    };

    b.addText(L"服务器", Rect2D{10, 20, 110, 50}, 22, 1.5f, 0.5f);
    ASSERT_EQ(captions().size(), 1u);
    irr::gui::IGUIStaticText* plain = captions()[0];
    // The last two arguments scale x and y: 10 * 1.5 = 15, 20 * 0.5 = 10, 110 * 1.5 = 165 and 50 *
    // 0.5 = 25.
    EXPECT_EQ(plain->getRelativePosition(), irr::core::rect<irr::s32>(15, 10, 165, 25));
    EXPECT_TRUE(plain->isWordWrapEnabled());

    struct Case {
        const wchar_t* text;
        Rect2D rect;
    } cases[] = {
        {L"确定 OK", Rect2D{100, 20, 300, 80}},
        {L"一段比按钮宽得多的说明文字 with words", Rect2D{100, 20, 140, 80}},
    };
    for (const Case& c : cases) {
        b.addCenteredText(c.text, c.rect, 20, 1.f, 1.f);
        irr::gui::IGUIStaticText* t = captions().back();
        const irr::core::rect<irr::s32> r = t->getRelativePosition();
        const int w = r.getWidth(), h = r.getHeight();
        // The measured size of one line in the caption's font.
        const auto one = t->getOverrideFont()->getDimension(c.text);
        EXPECT_EQ(w, static_cast<int>(one.Width));
        EXPECT_EQ(h, static_cast<int>(one.Height));
        // Half the spare width goes on each side. A text 60 wide in the first rectangle, 200 wide,
        // would start at 100 + 70 = 170; in the second, 40 wide, the spare is -20 and it would
        // start at 90, sticking out equally on both sides.
        EXPECT_EQ(r.UpperLeftCorner.X, c.rect.x1 + (c.rect.x2 - c.rect.x1 - w) / 2);
        EXPECT_EQ(r.UpperLeftCorner.Y, c.rect.y1 + (c.rect.y2 - c.rect.y1 - h) / 2);
        // The box is exactly as wide as the text, so a wrap would show as a text height of more
        // than one line.
        EXPECT_EQ(t->getTextHeight(), h) << "the caption keeps to one line";
    }
    // The wide caption starts left of its rectangle.
    EXPECT_LT(captions().back()->getRelativePosition().UpperLeftCorner.X, 100);
    b.remove();
}

TEST_F(ButtonTest, TextButtonClicksOnThePressInsideItsText)
{
    MyTxtButton t;
    t.create(L"玩家一", parent_);
    t.setRect(kRect);
    t.setFontSize(22);
    t.setColor(255, 255, 0, 0);
    record(t);
    EXPECT_EQ(t.getRect().x2, kRect.x2);
    EXPECT_GT(t.getTextWidth(), 0);
    // This button is text alone, so code that handles buttons through getImage() must expect null
    // from it.
    EXPECT_EQ(t.getImage(), nullptr);

    EXPECT_TRUE(t.eventTouch(true, kInX, kInY));
    EXPECT_TRUE(t.eventTouch(true, kInX + 5, kInY)); // every move inside clicks again
    EXPECT_TRUE(t.eventTouch(false, kInX, kInY));
    EXPECT_FALSE(t.eventTouch(true, kOutX, kOutY));
    // Two entries from the press and the move. The lift was used but reported no click, the
    // opposite of UIButton, which clicks on the lift.
    EXPECT_EQ(clicks, (std::vector<bool>{true, true}));

    t.number = 3;
    // Index 79 is the last of the 80 elements. This record is the button's own data, unrelated to
    // the fixture's record() called above.
    t.record[79] = 0xAB;
    EXPECT_EQ(t.record.size(), 80u);
    t.remove();
    EXPECT_FALSE(t.eventTouch(true, kInX, kInY));
    // With its text gone the button still answers getRect(), with a zero edge instead of the old
    // rectangle.
    EXPECT_EQ(t.getRect().x2, 0);
}
