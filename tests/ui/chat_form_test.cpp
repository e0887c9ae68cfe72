// The chat module: lines cut into list items, bounded lists, cooldowns, the
// horn of the world channel and the Return-key input.
#include "ChatFixture.h"

#include "core/EngineBlock.h"
#include "engine/input/TxtInput.h"

#include <irrlicht.h>

#include <gtest/gtest.h>

namespace chattest {
namespace {

class ChatFormTest : public ChatTest {
protected:
    std::vector<std::wstring> sentTexts()
    {
        std::vector<std::wstring> out;
        for (const SentLine& l : chatNet.lines)
            out.push_back(gbkToWide(l.textGbk));
        return out;
    }
    void send(int channel, const wchar_t* text)
    {
        chatForm().selectChannel(channel);
        chatForm().sendText(text);
    }
};

// Joined again, the items give the line back (a break drops one space).
std::wstring joined(const std::vector<std::wstring>& items)
{
    std::wstring out;
    for (const std::wstring& i : items)
        out += i;
    return out;
}

TEST_F(ChatFormTest, ALineIsBrokenToTheListsWidthIntoItemsOfItsChannelAndTheGeneralOneOnce)
{
    ChatForm& form = startChat();
    irr::gui::IGUIFont* font = engine_->device()->getGUIEnvironment()->getSkin()->getFont();
    ASSERT_NE(nullptr, font);
    const int listWidth = form.list(1)->getAbsolutePosition().getWidth();
    const std::wstring text(57, L'家');
    form.addText(text.c_str(), 1);
    const std::vector<std::wstring> pieces = items(1);
    ASSERT_GE(pieces.size(), 2u);
    EXPECT_EQ(L"家族 " + text, joined(pieces));
    for (const std::wstring& p : pieces)
        EXPECT_LT(int(font->getDimension(p.c_str()).Width), listWidth);
    // The first item is as full as the width allows.
    EXPECT_GT(int(font->getDimension((pieces[0] + L"家").c_str()).Width), listWidth - 30);
    EXPECT_EQ(pieces, items(5));

    // A line of the general channel goes into its list once.
    form.addText(L"hi", 5);
    EXPECT_EQ(pieces.size() + 1, items(5).size());
    EXPECT_EQ(L"综合 hi", items(5).back());

    // Out-of-range channels are ignored.
    form.addText(L"lost", 6);
    form.addText(L"lost", -1);
    EXPECT_EQ(pieces.size() + 1, items(5).size());

    // Latin words stay whole; a wider list takes the same line in fewer items.
    const std::wstring words = L"meet me at the castle gate when the sun goes down over the western hills";
    form.addText(words.c_str(), 2);
    const std::vector<std::wstring> narrow = items(2);
    ASSERT_GE(narrow.size(), 2u);
    for (std::size_t i = 0; i + 1 < narrow.size(); ++i)
        EXPECT_NE(L' ', narrow[i + 1][0]) << "a break at a space drops it";
    std::wstring spaced;
    for (const std::wstring& p : narrow)
        spaced += (spaced.empty() ? L"" : L" ") + p;
    EXPECT_EQ(L"团队 " + words, spaced) << "every break falls on a space";
    form.setRect(0, 0, 1200, 300);
    EXPECT_EQ(1u, items(2).size()) << "broken again for the wider list";
    EXPECT_EQ(L"团队 " + words, items(2)[0]);
}

TEST_F(ChatFormTest, EveryListStaysAtFiftyItemsShowingTheNewest)
{
    ChatForm& form = startChat();
    for (int i = 0; i < 30; ++i)
        form.addText(std::wstring(57, L'a' + i % 26).c_str(), 2); // more than one item each
    for (int channel : {2, 5}) {
        SCOPED_TRACE(channel);
        const auto list = items(channel);
        ASSERT_EQ(static_cast<std::size_t>(ChatForm::kMaxItems), list.size());
        EXPECT_EQ(std::wstring(1, L'a' + 29 % 26), list.back().substr(list.back().size() - 1));
        EXPECT_EQ(ChatForm::kMaxItems - 1, form.list(channel)->getSelected()) << "the list shows its end";
    }
}

TEST_F(ChatFormTest, CooldownsRefuseWithTheRemainingSecondsUntilTheirTimerFires)
{
    startChat();
    ui_->toggleChat(); // tips show while the window is open
    send(1, L"one");
    send(1, L"two");
    EXPECT_EQ(std::vector<std::wstring>{L"one"}, sentTexts());
    EXPECT_EQ(L"当前频道还需5秒才能再次发言", tip());
    runFor(2000);
    send(1, L"three");
    EXPECT_EQ(L"当前频道还需3秒才能再次发言", tip());
    EXPECT_EQ(1u, chatNet.lines.size());

    // Another channel is free at once; the family channel after its 5 s.
    send(2, L"team");
    EXPECT_EQ(2u, chatNet.lines.size());
    runFor(3000);
    send(1, L"four");
    EXPECT_EQ((std::vector<std::wstring>{L"one", L"team", L"four"}), sentTexts());

    // System and general lines are dropped without a word.
    send(4, L"sys");
    send(5, L"all");
    EXPECT_EQ(3u, chatNet.lines.size());
}

TEST_F(ChatFormTest, TheWorldChannelNeedsAHornAndWaitsFifteenSeconds)
{
    startChat();
    ui_->toggleChat();
    send(0, L"no horn");
    EXPECT_TRUE(chatNet.lines.empty());
    EXPECT_EQ(L"小喇叭不足", tip());
    EXPECT_TRUE(screen_->called(L"store 7042")) << "the store opens at the horn";

    bag.horns = 3;
    send(0, L"loud");
    send(0, L"again");
    EXPECT_EQ(std::vector<std::wstring>{L"loud"}, sentTexts());
    EXPECT_EQ(L"当前频道还需15秒才能再次发言", tip());
    runFor(15000);
    send(0, L"again");
    EXPECT_EQ(2u, chatNet.lines.size());
    EXPECT_EQ(0, chatNet.lines.back().channel);
}

TEST_F(ChatFormTest, TipsOfTheChatModuleShowOnlyWhileTheWindowIsOpen)
{
    startChat();
    send(0, L"no horn");
    EXPECT_EQ(L"(none)", tip());
}

TEST_F(ChatFormTest, ReturnOpensTheTypedInputCutToFortyAndItsReleaseClearsTheFlag)
{
    ChatForm& form = startChat();
    form.selectChannel(3);
    xEvent::xKeyInput other;
    other.Key = 65;
    other.PressedDown = true;
    EXPECT_FALSE(form.eventKey(other));
    EXPECT_FALSE(block_.textInputActive);

    xEvent::xKeyInput ret;
    ret.Key = 13;
    ret.PressedDown = true;
    EXPECT_FALSE(form.eventKey(ret)) << "other handlers still see Return";
    EXPECT_TRUE(block_.textInputActive);
    ASSERT_TRUE(TxtInput::onInput());
    TxtInput::onInput()(std::wstring(45, L'z').c_str());
    ASSERT_EQ(1u, chatNet.lines.size());
    EXPECT_EQ(std::string(40, 'z'), chatNet.lines[0].textGbk);
    EXPECT_FALSE(block_.textInputActive) << "a send clears the input flag";

    block_.textInputActive = true;
    ret.PressedDown = false;
    form.eventKey(ret);
    EXPECT_FALSE(block_.textInputActive);
    TxtInput* input = static_cast<TxtInput*>(Plug::find(svc::TxtInput));
    ASSERT_NE(nullptr, input);
    input->setOnInput(nullptr); // the callback outlives this test's screen
}

} // namespace
} // namespace chattest
