// The desktop text view: a GUI element in the game font, driven by key events
// through the device the way the X11 window delivers them.
#include "engine/input/TxtFrame.h"
#include "engine/NullDevice.h"
#include "engine/gui/IrrTextView.h"
#include "platform/text/TextFieldElement.h"

#include <memory>

using namespace irr;

namespace {

// Drives a text field from end to end without a window. SetUp installs a factory that builds the
// view on the null device and remembers a raw pointer to it; makeField creates the TxtFrame that
// owns the view. The tests then post key and mouse events to the device and read the result back
// through the field and its callback. The raw pointer is valid only while the field lives, and
// makeField has to run before a test uses it.
class TextFieldTest : public NullDeviceTest {
protected:
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        platform::setTextViewFactory([this](const platform::RectF& frame) {
            auto v = std::make_unique<IrrTextView>(device, frame);
            // Taken before the move, because v is empty afterwards; the caller owns the view.
            view = v.get();
            return std::unique_ptr<platform::TextView>(std::move(v));
        });
    }
    void TearDown() override
    {
        // The factory captures this fixture, so it must be cleared before the fixture goes away.
        platform::setTextViewFactory({});
        NullDeviceTest::TearDown();
    }

    // Posts both the press and the release, as a real key stroke would; text must be taken on only
    // one of them, or each character would appear twice.
    void key(EKEY_CODE code, wchar_t ch = 0, bool control = false)
    {
        SEvent e{};
        e.EventType = EET_KEY_INPUT_EVENT;
        e.KeyInput.Key = code;
        e.KeyInput.Char = ch;
        e.KeyInput.Control = control;
        e.KeyInput.PressedDown = true;
        device->postEventFromUser(e);
        e.KeyInput.PressedDown = false;
        device->postEventFromUser(e);
    }
    // The same key code is sent for every character, so the text has to come from the character in
    // the event, not from the code.
    void typeLatin(const wchar_t* text)
    {
        for (const wchar_t* p = text; *p; ++p)
            key(KEY_KEY_A, *p);
    }
    void click(s32 x, s32 y)
    {
        SEvent e{};
        e.EventType = EET_MOUSE_INPUT_EVENT;
        e.MouseInput.Event = EMIE_LMOUSE_PRESSED_DOWN;
        e.MouseInput.X = x;
        e.MouseInput.Y = y;
        device->postEventFromUser(e);
        e.MouseInput.Event = EMIE_LMOUSE_LEFT_UP;
        device->postEventFromUser(e);
    }

    // The callback keeps a reference to the caller's vector, so the vector must be declared before
    // the field and outlive it. The rectangle is position and size: 100, 600 with 600 by 40 ends
    // at 700, 640.
    std::unique_ptr<TxtFrame> makeField(std::vector<std::wstring>& done)
    {
        auto f = std::make_unique<TxtFrame>();
        f->onTxtDone = [&done](const wchar_t* t) { done.push_back(t); };
        f->init(RECT_IOS{100, 600, 600, 40});
        f->creatTextFrame();
        return f;
    }

    IrrTextView* view = nullptr;
};

} // namespace

TEST_F(TextFieldTest, TypedAndPastedTextReachesTheCallbackOnReturn)
{
    std::vector<std::wstring> done;
    auto field = makeField(done);
    ASSERT_NE(view, nullptr);
    TextFieldElement* el = view->element();
    EXPECT_EQ(el->getParent(), env->getRootGUIElement());
    EXPECT_EQ(el->getAbsolutePosition(), core::rect<s32>(100, 600, 700, 640));

    el->clipboard = [] { return std::string("中文"); };
    field->setPreText(L"旧");
    field->activeKeyboard();
    EXPECT_TRUE(el->isFocused());
    EXPECT_EQ(field->getText(), L""); // editing began: cleared

    typeLatin(L"Hi!");
    // After the paste the text is Hi!中文 with the caret at the end. Two steps left put it behind
    // the exclamation mark, which Backspace removes, and End returns it behind 文 for the é.
    key(KEY_KEY_V, L'v', true); // paste
    key(KEY_LEFT);
    key(KEY_LEFT);
    key(KEY_BACK);
    key(KEY_END);
    typeLatin(L"é");
    EXPECT_EQ(field->getText(), L"Hi中文é");
    env->drawAll(); // draws in the game font on the null driver

    key(KEY_RETURN);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0], L"Hi中文é");
    EXPECT_FALSE(el->isFocused()); // the keyboard closed
    EXPECT_EQ(field->getText(), L"Hi中文é");

    // Keys while the field has no focus do not reach it.
    typeLatin(L"zz");
    EXPECT_EQ(field->getText(), L"Hi中文é");
}

TEST_F(TextFieldTest, APasteThatArrivesLaterIsTakenOnTheNextFrames)
{
    std::vector<std::wstring> done;
    auto field = makeField(done);
    TextFieldElement* el = view->element();
    // The X11 clipboard answers a request during the next frame's event pump.
    std::vector<std::string> answers{"", "", "中文"};
    size_t asked = 0;
    el->clipboard = [&] { return asked < answers.size() ? answers[asked++] : std::string(); };
    field->activeKeyboard();
    key(KEY_KEY_V, L'v', true);
    EXPECT_TRUE(el->pastePending());
    EXPECT_EQ(field->getText(), L"");
    el->OnPostRender(5000);
    EXPECT_EQ(field->getText(), L"");
    el->OnPostRender(5016);
    EXPECT_EQ(field->getText(), L"中文");
    EXPECT_FALSE(el->pastePending());

    // An empty clipboard is given up after a second.
    key(KEY_KEY_V, L'v', true);
    el->OnPostRender(6000);
    EXPECT_TRUE(el->pastePending());
    // 1001 ms after the first frame that found nothing, just past the limit.
    el->OnPostRender(7001);
    EXPECT_FALSE(el->pastePending());
    const size_t calls = asked;
    el->OnPostRender(7017);
    EXPECT_EQ(asked, calls);
    EXPECT_EQ(field->getText(), L"中文");
}

TEST_F(TextFieldTest, ClickingBeginsEditingAndAPastedLineBreakIsReturn)
{
    std::vector<std::wstring> done;
    auto field = makeField(done);
    TextFieldElement* el = view->element();
    field->setClearOnBeginEditing(false);
    field->setClearOnEndEditing(true);
    field->setPreText(L"留");
    // The point lies inside the field's rectangle, so the click alone must give it the focus.
    click(150, 620);
    EXPECT_TRUE(el->isFocused());
    EXPECT_EQ(field->getText(), L"留");

    el->clipboard = [] { return std::string("\n"); };
    // The line break ends editing. The callback must get the text before clearing at the end of
    // editing empties the field, hence 留 in the vector and nothing in the field.
    key(KEY_KEY_V, L'v', true);
    EXPECT_EQ(done, std::vector<std::wstring>{L"留"});
    EXPECT_EQ(field->getText(), L"");

    // Read-only fields take no typing.
    field->setEditAble(false);
    field->activeKeyboard();
    typeLatin(L"no");
    EXPECT_EQ(field->getText(), L"");
}

TEST_F(TextFieldTest, FreeingTheFieldTakesItsViewOffTheScreen)
{
    std::vector<std::wstring> done;
    auto field = makeField(done);
    field->activeKeyboard();
    EXPECT_EQ(env->getRootGUIElement()->getChildren().size(), 1u);

    // The chat window closes itself when its text is sent.
    field->onTxtDone = nullptr;
    TxtFrame* raw = field.get();
    // This callback destroys the field while the field is still handling the Return key, so
    // nothing on that path may touch the field or its view once the callback has run.
    raw->controller()->setM_OnTxtDone([&](const wchar_t* t) {
        done.push_back(t);
        field.reset();
    });
    typeLatin(L"bye");
    key(KEY_RETURN);
    EXPECT_EQ(done, std::vector<std::wstring>{L"bye"});
    EXPECT_EQ(field, nullptr);
    EXPECT_TRUE(env->getRootGUIElement()->getChildren().empty());
    // A focus still pointing at the removed element would send the next key event to freed memory.
    EXPECT_EQ(env->getFocus(), nullptr);
}
