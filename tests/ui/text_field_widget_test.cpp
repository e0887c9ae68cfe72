// The panels' text field: made once however often its panel is built, styled
// when made, and its finished text handed on only while the widget lives.
#include "engine/input/TxtFrame.h"
#include "widgets/TextField.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Stands in for the native text view and writes down the calls the tests compare, in order. The
// setters with empty bodies leave no trace, so a test cannot tell whether the widget used them.
class RecordingFrame : public I_TxtFrame {
public:
    std::vector<std::string> calls;
    RECT_IOS rect{};

    void init(RECT_IOS r) override
    {
        rect = r;
        calls.push_back("init");
    }
    void creatTextFrame() override { calls.push_back("create"); }
    void setClearOnBeginEditing(bool) override {}
    void setClearOnEndEditing(bool) override {}
    void setFontSize(int) override { calls.push_back("font"); }
    void setFontName(const char*) override {}
    void setFontColor(float, float, float, float) override {}
    void setBackGroundColor(float, float, float, float) override { calls.push_back("background"); }
    void setVisible(bool v) override { calls.push_back(v ? "show" : "hide"); }
    std::wstring getText() override { return std::wstring(); }
    void setEditAble(bool) override {}
    void setPreText(const wchar_t*) override { calls.push_back("text"); }
    void setScrollEnable(bool) override { calls.push_back("scroll"); }
    void activeKeyboard() override { calls.push_back("keyboard up"); }
    void recycleKeyboard() override { calls.push_back("keyboard down"); }
};

using Calls = std::vector<std::string>;

// The second create() uses another rectangle and another handler on purpose: it must succeed yet
// change nothing, so the first rectangle, the first handler and the single frame all stay.
TEST(TextFieldWidget, IsMadeOnceWithItsStyleAndKeptAcrossBuilds)
{
    TextField::Style plain, full;
    full.background = true;
    full.scroll = true;
    const struct {
        TextField::Style style;
        Calls made;
    } cases[] = {
        {plain, {"init", "create"}},
        {full, {"init", "create", "scroll", "background"}},
    };
    for (const auto& c : cases) {
        auto frame = std::make_shared<RecordingFrame>();
        int madeCount = 0;
        std::vector<std::wstring> first, second;
        TextField field;
        // Counts how often the widget asks for a frame and hands out the same one, which the test
        // keeps hold of to read its calls.
        auto make = [&] {
            ++madeCount;
            return frame;
        };
        ASSERT_TRUE(field.create(
            RECT_IOS{10, 20, 200, 40}, [&](const wchar_t* t) { first.push_back(t); }, c.style, make));
        ASSERT_TRUE(field.create(
            RECT_IOS{0, 0, 5, 5}, [&](const wchar_t* t) { second.push_back(t); }, c.style, make));
        EXPECT_EQ(1, madeCount);
        EXPECT_EQ(frame.get(), field.frame());
        // Comparing the whole list checks the order too, with the style applied after the frame is
        // created, and shows that the second create() added no call.
        EXPECT_EQ(c.made, frame->calls);
        EXPECT_EQ(200, frame->rect.width);
        // The test plays the view here and reports finished text through the handler the widget
        // installed.
        frame->onTxtDone(L"小明");
        EXPECT_EQ(std::vector<std::wstring>{L"小明"}, first);
        EXPECT_TRUE(second.empty());

        frame->calls.clear();
        field.edit();
        field.endEdit();
        // Editing shows the frame before it raises the keyboard; ending it only lowers the
        // keyboard and leaves the frame visible.
        EXPECT_EQ((Calls{"show", "keyboard up", "keyboard down"}), frame->calls);
    }
}

TEST(TextFieldWidget, TheFinishedTextStopsWhenTheWidgetGoes)
{
    // The view keeps its own copy of the handler and may outlive the panel.
    auto frame = std::make_shared<RecordingFrame>();
    std::vector<std::wstring> done;
    {
        // The inner scope ends the widget while the test's own pointer keeps the frame alive.
        TextField field;
        field.create(
            RECT_IOS{}, [&](const wchar_t* t) { done.push_back(t); }, TextField::Style(), [&] { return frame; });
        frame->onTxtDone(L"one");
    }
    // The handler is still set after the widget has gone, so the text is dropped inside it:
    // calling it with "two" must reach nobody.
    ASSERT_TRUE(frame->onTxtDone);
    frame->onTxtDone(L"two");
    EXPECT_EQ(std::vector<std::wstring>{L"one"}, done);
}

TEST(TextFieldWidget, WithoutAMakerItIsAPrivateTxtFrameAndAFailedMakerLeavesNone)
{
    TextField field;
    ASSERT_TRUE(field.create(
        RECT_IOS{0, 0, 100, 30}, [](const wchar_t*) {}, TextField::Style()));
    // The cast gives null for a missing frame as well as for one of another type, so this checks
    // both.
    EXPECT_NE(nullptr, dynamic_cast<TxtFrame*>(field.frame()));

    TextField none;
    EXPECT_FALSE(none.create(
        RECT_IOS{}, [](const wchar_t*) {}, TextField::Style(), [] { return std::shared_ptr<I_TxtFrame>(); }));
    EXPECT_EQ(nullptr, none.frame());
    // No expectations follow: without a frame these calls must simply do nothing, and getting
    // through them is the test.
    none.edit();
    none.setText(L"x");
    none.setVisible(true);
}

} // namespace
