// Sliders: where a drag puts the knob and which values it reports, the drag
// threshold, the first contact, placing a value, and the odd-only slider
// with its value label.
#include "WidgetFixture.h"

#include "engine/gui/I_Text.h"
#include "widgets/TrackBar.h"

#include <string>
#include <vector>

using namespace widgettest;

namespace {

class Slider : public TrackBar {
public:
    Rect2D knob() { return knob_->getRect(); }
    Rect2D fill() { return fill_->getRect(); }
    I_GUIImage* background() { return background_; }
};

// The slider's background lies at (20, 10) in a parent at (100, 50): the track
// starts at screen x 120 and spans screen y 60 .. 100. The knob is 41 wide, so
// a finger at x puts the knob's left edge at x - 140.
constexpr float kY = 80;
constexpr float kTrackLeft = 120;
float fingerFor(int knobLeft) { return 140.f + knobLeft; }

class TrackBarTest : public WidgetTest {
protected:
    void TearDown() override
    {
        TrackBar::scale = 1.0f;
        WidgetTest::TearDown();
    }
    // Shown, as its owners show it (a hidden slider takes no touch), unless asked.
    void load(Slider& s, int width, int minimum, int maximum, int value = 0, bool show = true)
    {
        s.loadFile(parent_, 20, 10, width, 40, minimum, maximum, value);
        s.setVisible(show);
        s.onChange = [this](int v) { reported.push_back(v); };
    }
    std::vector<int> reported;
};

} // namespace

TEST_F(TrackBarTest, ADragReportsValuesRoundedAndReachesBothEnds)
{
    struct Case {
        const char* name;
        int width, minimum, maximum;
        float start, finger;
        int knobLeft, value;
    } cases[] = {
        // Travel 240 over 0 .. 100: the right end is the maximum, not one below it.
        {"right end", 281, 0, 100, 200, kTrackLeft + 280, 240, 100},
        {"knob past the right end", 281, 0, 100, 200, kTrackLeft + 279, 240, 100},
        {"left end", 281, 5, 15, 300, kTrackLeft + 1, 0, 5},
        {"round down", 281, 0, 100, 200, fingerFor(121), 121, 50}, // 50.42
        {"round up", 281, 0, 100, 200, fingerFor(122), 122, 51},   // 50.83
        {"few steps, right end", 201, 0, 7, 200, kTrackLeft + 200, 160, 7},
        {"few steps, below the half", 341, 1, 3, 300, fingerFor(74), 74, 1},
        {"few steps, above the half", 341, 1, 3, 300, fingerFor(76), 76, 2},
        {"negative range", 281, -10, 10, 200, kTrackLeft + 280, 240, 10},
    };
    for (const Case& c : cases) {
        Slider s;
        load(s, c.width, c.minimum, c.maximum);
        reported.clear();
        EXPECT_TRUE(s.eventTouch(true, c.start, kY)) << c.name;
        EXPECT_TRUE(s.eventTouch(true, c.finger, kY)) << c.name;
        EXPECT_EQ(s.knob().x1, c.knobLeft) << c.name;
        EXPECT_EQ(s.knob().x2 - s.knob().x1, 41) << c.name;
        EXPECT_EQ(s.fill().x2, c.knobLeft + 10) << c.name;
        EXPECT_EQ(reported, std::vector<int>{c.value}) << c.name;
        EXPECT_EQ(s.getValue(), c.value) << c.name;
        EXPECT_FALSE(s.eventTouch(false, c.finger, kY)) << c.name;
        s.remove();
    }
}

TEST_F(TrackBarTest, OnlyATouchThatMovedOnTheTrackStartsADrag)
{
    Slider s;
    load(s, 281, 0, 100);

    // The first contact is used wherever it is.
    EXPECT_TRUE(s.eventTouch(true, 5, 5));
    // Later contacts off the track are not, until a drag runs.
    EXPECT_FALSE(s.eventTouch(true, 600, 5));
    EXPECT_FALSE(s.eventTouch(false, 600, 5));

    // Three pixels sideways is not yet a drag; four is.
    EXPECT_TRUE(s.eventTouch(true, 250, kY));
    EXPECT_FALSE(s.eventTouch(true, 253, kY));
    EXPECT_FALSE(s.eventTouch(true, 247, kY + 10));
    EXPECT_TRUE(reported.empty());
    EXPECT_TRUE(s.eventTouch(true, 254, kY));
    EXPECT_EQ(reported, std::vector<int>{48}); // knob at 114: 47.5 rounds up

    // The same value again is not reported; a drag goes on off the track.
    EXPECT_TRUE(s.eventTouch(true, 254.5f, kY));
    EXPECT_TRUE(s.eventTouch(true, 0, 400));
    EXPECT_EQ(reported, (std::vector<int>{48, 0}));

    // A lift off the slider ends the drag: the next touch is a first contact.
    EXPECT_FALSE(s.eventTouch(false, 0, 400));
    EXPECT_TRUE(s.eventTouch(true, kTrackLeft + 280, kY));
    EXPECT_EQ(reported, (std::vector<int>{48, 0}));
    s.remove();
}

TEST_F(TrackBarTest, AFirstContactAtTheScreensLeftEdgeIsAContact)
{
    Slider s;
    load(s, 281, 0, 100);
    EXPECT_TRUE(s.eventTouch(true, 0, kY));
    // Far enough from x = 0 to be a drag at once.
    EXPECT_TRUE(s.eventTouch(true, kTrackLeft + 280, kY));
    EXPECT_EQ(reported, std::vector<int>{100});
    s.remove();
}

TEST_F(TrackBarTest, SetValuePlacesTheKnobWithoutReporting)
{
    TrackBar::scale = 2.0f;
    Slider s;
    load(s, 281, 0, 100, 25, false);
    EXPECT_FALSE(s.isVisible()); // the owner shows it
    EXPECT_FALSE(s.eventTouch(true, 200, kY)) << "not while hidden";
    s.setVisible(true);
    EXPECT_TRUE(s.isVisible());
    EXPECT_EQ(s.knob().x1, 60);
    EXPECT_EQ(s.fill().x2, 80);

    struct Case {
        int value, knobLeft;
    } cases[] = {{0, 0}, {33, 79}, {100, 240}, {150, 240}, {-5, 0}};
    for (const Case& c : cases) {
        s.setValue(c.value);
        EXPECT_EQ(s.knob().x1, c.knobLeft) << c.value;
        EXPECT_EQ(s.knob().x2, c.knobLeft + 41) << c.value;
        EXPECT_EQ(s.fill().x2, c.knobLeft + 20) << c.value;
    }
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(s.getValue(), 0);

    s.setRect(Rect2D{0, 0, 281, 40});
    EXPECT_EQ(s.background()->getRect().x1, 0);
    s.remove();
    EXPECT_FALSE(s.isVisible());
    EXPECT_FALSE(s.eventTouch(true, 200, kY));
    EXPECT_FALSE(s.eventTouch(true, 300, kY));
}

TEST_F(TrackBarTest, OddOnlySliderReportsAndWritesOddValues)
{
    struct Case {
        int mode;
        std::vector<int> reported;
    } cases[] = {
        {1, {3, 5, 7, 9, 11}},
        {0, {3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const Case& c : cases) {
        UITrackBar bar;
        std::vector<int> got;
        bar.loadFile(parent_, 20, 10, 281, 40, 3, 11, 7, c.mode, [&got](int v) { got.push_back(v); });
        bar.setVisible(true);
        I_Text* label = bar.valueText();
        ASSERT_NE(label, nullptr);
        EXPECT_STREQ(label->getText(), L"7");
        // Right of the slider, half-way down: (20 + 281 + 20, 10 + 40 / 2.5).
        const int font = engine_->getFontSize();
        EXPECT_EQ(label->getRect().x1, 321);
        EXPECT_EQ(label->getRect().y1, 26);
        EXPECT_EQ(label->getRect().x2, 321 + 2 * font);
        EXPECT_EQ(label->getRect().y2, 26 + font);

        // A finger walked across the whole track, one pixel at a time.
        EXPECT_TRUE(bar.eventTouch(true, kTrackLeft + 1, kY));
        for (float x = kTrackLeft + 1; x < kTrackLeft + 281; x += 1)
            bar.eventTouch(true, x, kY);
        EXPECT_EQ(got, c.reported) << "mode " << c.mode;
        EXPECT_STREQ(label->getText(), L"11");

        // Back onto 10: the odd-only slider keeps its 11.
        bar.eventTouch(true, fingerFor(210), kY);
        EXPECT_STREQ(label->getText(), c.mode == 1 ? L"11" : L"10");
        bar.eventTouch(false, 0, 0);
        bar.remove();
        EXPECT_FALSE(bar.isVisible());
        EXPECT_EQ(bar.valueText(), nullptr);
        EXPECT_FALSE(bar.eventTouch(true, 200, kY));
    }
}
