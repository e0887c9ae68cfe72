// Text fields driven through a scripted text view: begin editing, type,
// paste, press return; the clear flags, the length cuts and the settings.
#include "core/EngineBlock.h"
#include "engine/input/TxtFrame.h"
#include "engine/input/TxtInput.h"
#include "core/plug/Plug.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The scripted stand-in for the platform's text view.
class ScriptedTextView : public platform::TextView {
public:
    // Setter calls by name, in order of arrival. setText, setHidden and the responder calls leave
    // no entry, so a test can compare the whole list without them.
    std::vector<std::string> calls;
    std::string value;
    bool hidden = false;
    bool editable = true;
    bool firstResponder = false;
    // Starts as "?" because the empty string is a name the field really passes on, from
    // setFontSize; "?" means setFont was never called.
    std::string fontName = "?";
    int fontSize = 0;
    platform::TextViewDelegate* delegate = nullptr;

    // What a player does.
    void beginEditing()
    {
        firstResponder = true;
        if (delegate)
            delegate->textViewDidBeginEditing();
    }
    // Sends the text one UTF-8 character at a time, so the delegate is asked once per character,
    // as with keystrokes: "hi 你好" is 9 bytes but 5 questions.
    void type(const std::string& utf8)
    {
        for (size_t i = 0; i < utf8.size();) {
            size_t n = 1;
            const unsigned char lead = static_cast<unsigned char>(utf8[i]);
            // Goes from the highest bound down, since a lead of 0xF0 would pass the lower ones
            // too. 你 starts with 0xE4, so n is 3; a byte below 0xC0 counts as one.
            if (lead >= 0xF0)
                n = 4;
            else if (lead >= 0xE0)
                n = 3;
            else if (lead >= 0xC0)
                n = 2;
            insert(utf8.substr(i, n));
            i += n;
        }
    }
    void paste(const std::string& utf8) { insert(utf8); }
    void pressReturn() { insert("\n"); }

    void setDelegate(platform::TextViewDelegate* d) override
    {
        delegate = d;
        calls.push_back(d ? "delegate" : "no delegate");
    }
    void setScrollEnabled(bool) override { calls.push_back("scroll"); }
    void setTextColor(platform::ColorF) override { calls.push_back("text colour"); }
    void setBackgroundColor(platform::ColorF) override { calls.push_back("background"); }
    void setTextAlignment(long long) override { calls.push_back("alignment"); }
    void setReturnKeyType(long long) override { calls.push_back("return key"); }
    void setKeyboardAppearance(long long) override { calls.push_back("appearance"); }
    void setFont(const std::string& name, int size) override
    {
        fontName = name;
        fontSize = size;
        calls.push_back("font");
    }
    void setKeyboardType(long long) override { calls.push_back("keyboard"); }
    void setEditable(bool e) override
    {
        editable = e;
        calls.push_back("editable");
    }
    void setText(const std::string& utf8) override { value = utf8; }
    std::string text() const override { return value; }
    void setHidden(bool h) override { hidden = h; }
    void becomeFirstResponder() override { beginEditing(); }
    void resignFirstResponder() override { firstResponder = false; }

private:
    // The delegate decides first and the text is appended only on a yes. On a no, nothing of the
    // view is touched after the call.
    void insert(const std::string& s)
    {
        if (!delegate || delegate->shouldChangeText(s))
            value += s;
    }
};

// Installs a factory that makes ScriptedTextViews and keeps a plain pointer to the latest. The
// field owns the view, so the pointer is good only while that field lives.
class TxtFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::setTextViewFactory([this](const platform::RectF& frame) {
            auto v = std::make_unique<ScriptedTextView>();
            view = v.get();
            madeFrame = frame;
            return std::unique_ptr<platform::TextView>(std::move(v));
        });
    }
    // The factory captures this fixture, so it is replaced before the fixture goes.
    void TearDown() override { platform::setTextViewFactory({}); }

    // A field as the chat window makes one, recording what it hands over.
    std::unique_ptr<TxtFrame> makeField()
    {
        auto f = std::make_unique<TxtFrame>();
        // Has to come before creatTextFrame, which copies the callback; one assigned later is not
        // called.
        f->onTxtDone = [this](const wchar_t* text) { done.push_back(text); };
        f->init(RECT_IOS{100, 600, 800, 60});
        f->creatTextFrame();
        return f;
    }

    ScriptedTextView* view = nullptr;
    platform::RectF madeFrame;
    std::vector<std::wstring> done;
};

} // namespace

TEST_F(TxtFrameTest, DefaultFlagsClearOnBeginAndHandOverOncePerReturn)
{
    auto field = makeField();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(madeFrame.width, 800);
    field->setPreText(L"旧的");
    view->beginEditing();
    EXPECT_EQ(view->value, "");

    view->type("hi 你好");
    view->pressReturn();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], L"hi 你好");
    EXPECT_EQ(view->value, "hi 你好"); // kept, and no line break inserted
    EXPECT_FALSE(view->firstResponder);
    EXPECT_EQ(field->getText(), L"hi 你好");

    // No new begin happens in between, so the kept text is not cleared and this return counts as
    // another hand-over.
    view->pressReturn();
    EXPECT_EQ(done.size(), 2u);
}

TEST_F(TxtFrameTest, ClearFlagsAndPastedLineBreaks)
{
    auto field = makeField();
    field->setClearOnBeginEditing(false);
    field->setClearOnEndEditing(true);
    field->setPreText(L"abc");
    view->beginEditing();
    EXPECT_EQ(view->value, "abc");

    view->paste("一\n二"); // a paste with a line break inside is just text
    EXPECT_TRUE(done.empty());
    view->paste("\n"); // a paste that is exactly a line break is the return key
    ASSERT_EQ(done.size(), 1u);
    // The hand-over comes before the clearing: done has the full text, while the view is empty
    // afterwards.
    EXPECT_EQ(done[0], L"abc一\n二");
    EXPECT_EQ(view->value, "");
}

TEST_F(TxtFrameTest, HiddenFieldsKeepTheirText)
{
    auto field = makeField();
    field->setPreText(L"保留");
    field->setVisible(false);
    EXPECT_TRUE(view->hidden);
    EXPECT_EQ(field->getText(), L"保留");
    field->setVisible(true);
    EXPECT_FALSE(view->hidden);
}

TEST_F(TxtFrameTest, SettingsAreAppliedInOrderAndFontsFollowTheLastCall)
{
    auto field = makeField();
    const std::vector<std::string> order{"scroll",     "text colour", "background", "alignment", "return key",
                                         "appearance", "font",        "keyboard",   "editable",  "delegate"};
    // The delegate comes last, so no setting above it can call back into the field.
    EXPECT_EQ(view->calls, order);
    EXPECT_EQ(view->fontName, "Arial");
    EXPECT_EQ(view->fontSize, 18);

    field->setFontName("Heiti");
    field->setFontSize(24); // the system font of that size
    EXPECT_EQ(view->fontName, "");
    EXPECT_EQ(view->fontSize, 24);
    field->setFontName("Kai"); // the stored size with the new name
    EXPECT_EQ(view->fontName, "Kai");
    EXPECT_EQ(view->fontSize, 24);

    field->setEditAble(false);
    EXPECT_FALSE(view->editable);
}

TEST(CGUITextFrame, PixelsBecomePointsByTheScreenScale)
{
    // Sizes are divided by the scale, 1280 / 2.0 = 640, and setposition converts the same way: 10
    // becomes 5 and 40 becomes 20.
    CGUIText t(RECT_IOS{0, 0, 1280, 720}, 2.0);
    EXPECT_EQ(t.frame().width, 640);
    EXPECT_EQ(t.frame().height, 360);
    t.setposition(RECT_IOS{10, 20, 30, 40});
    EXPECT_EQ(t.frame().x, 5);
    EXPECT_EQ(t.frame().height, 20);
}

TEST_F(TxtFrameTest, LongTextsAreCutAtCharacterBoundaries)
{
    auto field = makeField();
    // 2000 three-byte characters: the preset text keeps what fits in 4095 bytes.
    std::wstring han(2000, L'汉');
    // 2000 characters take 6000 bytes; 4095 / 3 leaves 1365 whole ones.
    field->setPreText(han.c_str());
    EXPECT_EQ(view->value.size(), 4095u);
    EXPECT_EQ(view->value.size() % 3, 0u);

    // Reading and handing over stop at 1023 characters.
    view->value = std::string(1500, 'x') + "尾";
    EXPECT_EQ(field->getText(), std::wstring(1023, L'x'));
    // 1022 + 2 is 1024 characters, one over the limit, so only 巴 goes. The limit counts
    // characters, not bytes: 尾 already ends at byte 1025.
    view->value = std::string(1022, 'y') + "尾巴";
    EXPECT_EQ(field->getText(), std::wstring(1022, L'y') + L"尾");
    // Set by hand, since beginEditing would have the field clear the value under its default flag.
    view->firstResponder = true;
    view->pressReturn();
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].size(), 1023u);
    EXPECT_EQ(done[0].back(), L'尾');
}

TEST_F(TxtFrameTest, NothingHappensBeforeInitOrBeforeTheView)
{
    TxtFrame field;
    field.setPreText(L"x");
    field.setVisible(false);
    field.activeKeyboard();
    field.creatTextFrame();
    EXPECT_EQ(field.getText(), L"");
    EXPECT_EQ(view, nullptr);

    field.init(RECT_IOS{0, 0, 10, 10});
    field.setPreText(L"x");
    // A font size given before the view exists is stored and applied on creation; the preset text
    // beside it just reads back empty.
    field.setFontSize(30);
    EXPECT_EQ(field.getText(), L"");
    field.creatTextFrame();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->fontSize, 30);
}

TEST_F(TxtFrameTest, TheCallbackIsCopiedWhenTheViewIsMade)
{
    auto field = makeField();
    field->onTxtDone = [](const wchar_t*) { FAIL() << "assigned after creatTextFrame"; };
    view->type("a");
    view->pressReturn();
    EXPECT_EQ(done.size(), 1u);
}

TEST_F(TxtFrameTest, ACallbackMayFreeItsOwnField)
{
    std::shared_ptr<TxtFrame> field(new TxtFrame());
    std::weak_ptr<TxtFrame> weak = field;
    field->setClearOnEndEditing(true);
    // Drops the only strong reference while the field is still handling the return, so the text is
    // copied first. Clearing on end is switched on to give the field a step that would follow the
    // hand-over.
    field->onTxtDone = [&](const wchar_t* text) {
        done.push_back(text);
        field.reset(); // the chat window closes on send
    };
    field->init(RECT_IOS{0, 0, 10, 10});
    field->setClearOnEndEditing(true);
    field->creatTextFrame();
    ScriptedTextView* v = view;
    // The view belongs to the field; keep it alive past the field for the script.
    v->type("bye");
    v->pressReturn();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(done, std::vector<std::wstring>{L"bye"});
}

TEST(TxtInputModule, HoldsTheCallbackAndClearsTheInputFlag)
{
    PlugContext* ctx = Plug::context();
    ASSERT_NE(ctx, nullptr);
    EngineBlock block;
    EngineBlock* saved = ctx->engineBlock;
    // The input flag lives in the block the context points to, so a local block takes its place
    // and the saved pointer goes back at the end, before the local one is destroyed.
    ctx->engineBlock = &block;
    block.textInputActive = true;

    auto input = Plug::createPrivate(mod::TxtInput);
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->init(), 1);
    input->clearInputFlag();
    EXPECT_FALSE(block.textInputActive);

    std::wstring got;
    input->setOnInput([&](const wchar_t* t) { got = t; });
    // The callback set through the instance is read back through a static call, so it is held
    // outside the instance.
    ASSERT_TRUE(TxtInput::onInput());
    TxtInput::onInput()(L"聊天");
    EXPECT_EQ(got, L"聊天");
    // The stored callback refers to the local got, so it is emptied before got goes out of scope.
    input->setOnInput({});
    ctx->engineBlock = saved;
}
