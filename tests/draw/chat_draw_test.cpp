// The chat window in a real OpenGL window (under Xvfb): received Chinese and
// Latin lines in the list over the dialog, and a world line on the ticker;
// kept as a screenshot and checked for its ink.
#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/lang/MultiLanguage.h"
#include "core/msg/LiteMsg.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/TimerFactory.h"
#include "engine/gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "net/NetRecords.h"
#include "support/ScopedPublish.h"
#include "support/TestSupport.h"
#include "ui/UI.h"
#include "ui/chat/ChatForm.h"
#include "ui/chat/ChatUI.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

using namespace irr;

namespace {

std::string builtResources()
{
    std::string built = testsupport::resourceDir();
    return built.empty() ? std::string(CUBECLIENT_DEFAULT_RESOURCES) : built;
}

int count(video::IImage* shot, const Rect2D& r, const std::function<bool(video::SColor)>& match)
{
    int n = 0;
    const core::dimension2du size = shot->getDimension();
    for (int y = std::max(0, r.y1); y < std::min<int>(int(size.Height), r.y2); ++y)
        for (int x = std::max(0, r.x1); x < std::min<int>(int(size.Width), r.x2); ++x)
            n += match(shot->getPixel(u32(x), u32(y))) ? 1 : 0;
    return n;
}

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

using Published = testsupport::ScopedPublish;

} // namespace

TEST(ChatDraw, TheChatWindowShowsChineseAndLatinLinesAndTheTickerAWorldLine)
{
    platform::setResourceRoot(builtResources() + "/");
    EngineBlock block;
    EngineBlock* savedBlock = Plug::context()->engineBlock;
    Plug::context()->engineBlock = &block;
    std::wcsncpy(block.uiMediaPath, utf8ToWide(builtResources() + "/media/ui/chinese/").c_str(), 511);
    block.mapReady = true;
    MultiLanguage::resetTable();
    {
        gEngine engine;
        engine.setRunLoopPump([] {});
        ASSERT_TRUE(engine.init(1280, 720, L"chat", false)) << "no OpenGL window (is DISPLAY set?)";
        TimerFactory timers;
        MultiLanguage lang;
        LiteMsg bus;
        bus.init();
        Published p1(svc::gEngine, &engine), p2(svc::TimerFactory, &timers), p3(svc::MultiLanguage, &lang),
            p4(svc::LiteMsg, static_cast<I_LiteMsg*>(&bus)), p5(svc::NetClient, nullptr),
            p6(svc::TxtInput, nullptr);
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

            ASSERT_TRUE(engine.drawFrame());
            video::IImage* shot = engine.createScreenShot();
            ASSERT_NE(nullptr, shot);
            const std::string out = testsupport::outputDir() + "/chat_window.png";
            engine.device()->getVideoDriver()->writeImageToFile(shot, out.c_str());
            std::printf("screenshot: %s\n", out.c_str());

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
            shot->drop();
        }
    }
    Plug::context()->engineBlock = savedBlock;
    MultiLanguage::resetTable();
}
