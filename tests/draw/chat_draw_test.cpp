// The chat window in a real OpenGL window (under Xvfb): received Chinese and
// Latin lines in the list over the dialog, a world line on the ticker, and the
// close button drawn whole inside the window at 1280 x 720 and 1024 x 768;
// kept as screenshots and checked for their ink.
#include "PanelDraw.h"

#include "core/msg/LiteMsg.h"
#include "engine/gui/I_GUIImage.h"
#include "net/NetRecords.h"
#include "ui/UI.h"
#include "ui/chat/ChatForm.h"
#include "ui/chat/ChatUI.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstring>
#include <memory>
#include <string>

using namespace irr;

namespace {

using drawtest::count;

bool white(video::SColor c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; }
bool red(video::SColor c) { return c.getRed() > 180 && c.getGreen() < 90 && c.getBlue() < 90; }

message_talk talk(int sender, int channel, const std::wstring& name)
{
    message_talk m;
    m.senderId = sender;
    m.channel = channel;
    const std::string gbk = wideToGbk(name);
    std::memcpy(m.name, gbk.data(), std::min(gbk.size(), sizeof m.name - 1));
    return m;
}

class ChatDraw : public drawtest::PanelDraw {
protected:
    ChatDraw() : PanelDraw(L"chat") {}
    void SetUp() override
    {
        block_.mapReady = true;
        PanelDraw::SetUp();
        if (HasFatalFailure())
            return;
        lang_ = std::make_unique<MultiLanguage>();
        bus_.init();
        publish(svc::MultiLanguage, static_cast<I_MultiLanguage*>(lang_.get()));
        publish(svc::LiteMsg, static_cast<I_LiteMsg*>(&bus_));
        publish(svc::NetClient, nullptr);
        publish(svc::TxtInput, nullptr);
    }

    void TearDown() override
    {
        unpublish();
        lang_.reset();
        PanelDraw::TearDown();
    }

    // The close button's red disc drawn whole and round, inside the window
    // (which clips what hangs over its edge).
    void expectWholeCloseButton(video::IImage* shot, ChatUI& window)
    {
        const Rect2D root = window.root()->getAbsoluteRect();
        const Rect2D b = window.closeButton().getRect();
        const Rect2D onScreen{root.x1 + b.x1, root.y1 + b.y1, root.x1 + b.x2, root.y1 + b.y2};
        EXPECT_TRUE(onScreen.x1 >= root.x1 && onScreen.y1 >= root.y1 && onScreen.x2 <= root.x2 &&
                    onScreen.y2 <= root.y2)
            << "the close button inside the window";
        // The red searched for in the button's own square: the ticker's red
        // line may pass near it.
        const Rect2D disc = drawtest::inkBox(shot, onScreen, red);
        EXPECT_TRUE(drawtest::squareInk(disc, (b.x2 - b.x1) * 2 / 3)) << "the close button's disc";
    }

    std::unique_ptr<MultiLanguage> lang_;
    LiteMsg bus_;
};

class ChatDrawSmall : public ChatDraw {
protected:
    ChatDrawSmall()
    {
        width_ = 1024;
        height_ = 768;
    }
};

// A long line in the open chat window: broken at spaces into items as wide as
// the window allows, none wider (at either window size).
void expectLinesUseTheWindowsWidth(gui::IGUIEnvironment* env, int width, int height)
{
    UI ui;
    ui.start();
    auto* form = static_cast<ChatForm*>(ui.chatForm());
    ASSERT_NE(nullptr, form);
    form->onUserEvent(10, 0);
    ui.toggleChat();
    ASSERT_TRUE(ui.chatWindow()->isOpen());
    const std::string line = "meet me at the castle gate when the sun goes down over the western hills, and bring "
                             "two stacks of planks, a pickaxe and some apples for the road";
    message_talk m = talk(7, 3, L"walker");
    m.text = line.c_str();
    ui.onChatMessage(&m);
    gui::IGUIListBox* list = form->list(3);
    ASSERT_NE(nullptr, list);
    gui::IGUIFont* font = env->getSkin()->getFont();
    const int listWidth = list->getAbsolutePosition().getWidth();
    ASSERT_GE(list->getItemCount(), 2u);
    for (u32 i = 0; i < list->getItemCount(); ++i)
        EXPECT_LT(int(font->getDimension(list->getListItem(i)).Width), listWidth) << i;
    EXPECT_GT(int(font->getDimension(list->getListItem(0)).Width), listWidth * 3 / 4)
        << "the first line fills the window's width, not half of it (" << width << " x " << height << ")";
}

} // namespace

TEST_F(ChatDraw, LinesBreakAtTheChatWindowsWidth) { expectLinesUseTheWindowsWidth(engine_.device()->getGUIEnvironment(), width_, height_); }

TEST_F(ChatDrawSmall, LinesBreakAtTheChatWindowsWidth) { expectLinesUseTheWindowsWidth(engine_.device()->getGUIEnvironment(), width_, height_); }

TEST_F(ChatDraw, TheChatWindowShowsChineseAndLatinLinesAndTheTickerAWorldLine)
{
    UI ui;
    ui.start();
    auto* form = static_cast<ChatForm*>(ui.chatForm());
    ASSERT_NE(nullptr, form);
    form->onUserEvent(10, 0);
    ui.toggleChat();
    ASSERT_TRUE(ui.chatWindow()->isOpen());

    const std::string chinese = wideToGbk(L"今天一起去挖矿吧");
    const std::string latin = "meet at the castle gate";
    message_talk a = talk(7, 3, L"小明");
    a.text = chinese.c_str();
    ui.onChatMessage(&a);
    message_talk b = talk(8, 3, L"walker");
    b.text = latin.c_str();
    ui.onChatMessage(&b);
    const std::string world = wideToGbk(L"世界频道 hello");
    message_talk w = talk(9, 0, L"小红");
    w.text = world.c_str();
    ui.onChatMessage(&w);
    ASSERT_EQ(1u, ui.ticker().waiting());
    // A few steps of the ticker, so the line is inside its strip.
    for (int i = 0; i < 200; ++i)
        ui.ticker().tick();

    video::IImage* shot = shoot("chat_window.png");
    ASSERT_NE(nullptr, shot);

    // The lines are white on the dark dialog: two lines' worth of ink
    // in its upper part, none in its empty lower part.
    const Rect2D dialog = ui.chatWindow()->dialog()->getAbsoluteRect();
    const Rect2D top{dialog.x1, dialog.y1, dialog.x2, dialog.y1 + 90};
    const Rect2D bottom{dialog.x1 + 10, dialog.y2 - 120, dialog.x2 - 10, dialog.y2 - 10};
    EXPECT_GT(count(shot, top, white), 400);
    EXPECT_LT(count(shot, bottom, white), 20);
    // The world line scrolls in red through the strip near the top.
    const Rect2D strip = ui.ticker().strip()->getRect();
    EXPECT_GT(count(shot, strip, red), 80);
    expectWholeCloseButton(shot, *ui.chatWindow());
    shot->drop();
}

TEST_F(ChatDrawSmall, TheChatWindowAndItsCloseButtonFitA1024x768Window)
{
    UI ui;
    ui.start();
    ui.toggleChat();
    ASSERT_TRUE(ui.chatWindow()->isOpen());
    video::IImage* shot = shoot("chat_window_1024.png");
    ASSERT_NE(nullptr, shot);
    const Rect2D root = ui.chatWindow()->root()->getAbsoluteRect();
    EXPECT_TRUE(root.x1 >= 0 && root.y1 >= 0 && root.x2 <= width_ && root.y2 <= height_);
    expectWholeCloseButton(shot, *ui.chatWindow());
    shot->drop();
}
