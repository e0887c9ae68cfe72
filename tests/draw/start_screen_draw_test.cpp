// The start screen in a real OpenGL window against the test peer: the splash,
// the welcome picture with its status line, the server list with Chinese
// server names, a selected row and the red "server full" message, each kept
// as a screenshot and checked for its ink; the load with its tip, and the
// game server's silence told with 重试 and 退出 clear of the tip. Then the real program without its
// central-server file: it says why and ends with a failure status.
#include "PanelDraw.h"

#include "core/EngineBlock.h"
#include "core/lang/MultiLanguage.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/TimerFactory.h"
#include "engine/gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "net/PeerProcess.h"
#include "net/URLRequest.h"
#include "app/start/ListUi.h"
#include "app/start/LoadingBar.h"
#include "app/start/StartUI.h"
#include "platform/App.h"
#include "base/Platform.h"
#include "platform/ServerAddress.h"
#include "support/ManualClock.h"
#include "support/SignInDouble.h"
#include "support/TestSupport.h"
#include "widgets/UIButton.h"

#include "support/ScopedPublish.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include "BuildPaths.h"  // paths of this build

using namespace irr;
using testpeer::PeerProcess;

namespace {

std::string builtResources()
{
    std::string built = testsupport::resourceDir();
    return built.empty() ? std::string(testsupport::defaultResources()) : built;
}

bool waitUntil(const std::function<bool()>& done, const std::function<void()>& step,
               int timeoutMs = nettest::kWaitMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        step();
    }
    return true;
}

using drawtest::count;

bool white(video::SColor c) { return c.getRed() > 220 && c.getGreen() > 220 && c.getBlue() > 220; }
bool red(video::SColor c) { return c.getRed() > 200 && c.getGreen() < 140 && c.getBlue() < 140; }

using Published = testsupport::ScopedPublish;

} // namespace

TEST(StartScreenDraw, TheStartScreenAndTheServerListShowTheirChineseTexts)
{
    platform::setResourceRoot(builtResources() + "/");
    const std::string docs = testsupport::makeTempDir() + "/";
    std::FILE* f = std::fopen((docs + "user_option.xml").c_str(), "w");
    ASSERT_NE(nullptr, f);
    std::fputs("<set><language>cn</language></set>", f);
    std::fclose(f);
    wchar_t savedWritable[512];
    std::wcsncpy(savedWritable, Plug::context()->writableDir, 511);
    std::wcsncpy(Plug::context()->writableDir, utf8ToWide(docs).c_str(), 511);

    EngineBlock block;
    EngineBlock* savedBlock = Plug::context()->engineBlock;
    Plug::context()->engineBlock = &block;
    std::wcsncpy(block.uiMediaPath, utf8ToWide(builtResources() + "/media/ui/chinese/").c_str(), 511);
    MultiLanguage::resetTable();

    {
        gEngine engine;
        engine.setRunLoopPump([] {});
        ASSERT_TRUE(engine.init(1280, 720, L"start screen", false)) << "no OpenGL window (is DISPLAY set?)";
        video::IVideoDriver* driver = engine.device()->getVideoDriver();
        TimerFactory timers;
        MultiLanguage lang;
        testsupport::SignInDouble sdk;
        Published p1(svc::gEngine, &engine), p2(svc::TimerFactory, &timers), p3(svc::MultiLanguage, &lang),
            p4(svc::GameSDK, &sdk), p5(svc::NetClient, nullptr), p6(svc::CenSvrClient, nullptr);

        PeerProcess peer({"--serve", "--central", "--web", "--announcement", "今天维护到十点", "--servers",
                          R"([["一区 春风",1],["二区 夏雨",2],["三区 秋月",3],["四区 冬雪",4],["五区 维修",5]])"});
        ASSERT_TRUE(peer.ok());
        ASSERT_TRUE(platform::setCenterServerOverride("127.0.0.1:" + std::to_string(peer.centralPort())));

        const std::string out = testsupport::outputDir();
        auto shoot = [&](const char* name) {
            video::IImage* shot = engine.createScreenShot();
            if (shot) {
                driver->writeImageToFile(shot, (out + "/" + name).c_str());
                std::printf("screenshot: %s/%s\n", out.c_str(), name);
            }
            return shot;
        };

        {
            StartUI ui;
            std::wstring notice;
            std::vector<std::string> entered;
            ui.setSleep([](int) {});
            ui.onEnterGame = [&](char* host, int port) {
                entered.push_back(std::string(host) + ":" + std::to_string(port));
            };
            ui.onShowNotice = [&](std::function<void()> done) {
                URLRequest request;
                notice = request.request(
                    (L"http://127.0.0.1:" + std::to_wstring(peer.webPort()) + L"/download/Announcement.txt")
                        .c_str());
                done();
            };
            ui.start();
            ASSERT_TRUE(engine.drawFrame());
            video::IImage* splash = shoot("start_splash.png");
            ASSERT_NE(nullptr, splash);
            // The splash's title is white on its dark ground, in the middle of the screen.
            EXPECT_GT(count(splash, {340, 200, 940, 520}, white), 500);
            splash->drop();

            // The splash's time passes (the timers only; the central link is left
            // alone for this frame) and the welcome picture shows its status line.
            ASSERT_TRUE(waitUntil([&] { return !ui.hasSplash(); }, [&] { timers.update(); }));
            ASSERT_TRUE(engine.drawFrame());
            video::IImage* welcome = shoot("start_screen.png");
            ASSERT_NE(nullptr, welcome);
            EXPECT_EQ(L"正在连接到中心服务器……", ui.labelText());
            EXPECT_TRUE(ui.labelVisible());
            // The status line lies in the bar's band near the bottom: white letters on a dark band.
            EXPECT_GT(count(welcome, {390, 655, 890, 690}, white), 150);
            welcome->drop();

            ASSERT_TRUE(waitUntil([&] { return ui.listWindow() && ui.listWindow()->isVisible(); },
                                  [&] { ui.pumpOnce(); }));
            EXPECT_EQ(L"今天维护到十点", notice);
            ListUi* list = ui.listWindow();
            ASSERT_EQ(5, list->rowCount());
            EXPECT_EQ(L"空闲  一区 春风", list->rowText(0));
            ASSERT_TRUE(engine.drawFrame());
            video::IImage* listShot = shoot("server_list.png");
            ASSERT_NE(nullptr, listShot);
            for (int i = 0; i < 5; ++i) {
                const Rect2D r = list->rowScreenRect(i);
                // White row text on the row's frame.
                EXPECT_GT(count(listShot, {r.x1 + 40, r.y1 + 10, r.x2 - 60, r.y2 - 8}, white), 150) << i;
            }
            // The settings gear lies inside the window (561 wide in the
            // middle), which would clip it, and is square.
            if (UIButton* gear = list->settingsButton()) {
                const Rect2D g = gear->getImage()->getAbsoluteRect();
                EXPECT_LE(g.x2, 640 + 561 / 2);
                EXPECT_EQ(g.x2 - g.x1, g.y2 - g.y1);
            }
            listShot->drop();

            // The full server: one click selects it, a second chooses it, and
            // the refusal shows in red over the list.
            auto doubleClick = [&](const Rect2D& r) {
                for (int i = 0; i < 2; ++i) {
                    for (auto kind : {EMIE_LMOUSE_PRESSED_DOWN, EMIE_LMOUSE_LEFT_UP}) {
                        SEvent e{};
                        e.EventType = EET_MOUSE_INPUT_EVENT;
                        e.MouseInput.Event = kind;
                        e.MouseInput.X = (r.x1 + r.x2) / 2;
                        e.MouseInput.Y = (r.y1 + r.y2) / 2;
                        engine.receiver().OnEvent(e);
                    }
                }
            };
            doubleClick(list->rowScreenRect(3));
            EXPECT_TRUE(list->rowSelected(3));
            EXPECT_TRUE(entered.empty());
            ASSERT_TRUE(engine.drawFrame());
            video::IImage* fullShot = shoot("server_list_full.png");
            ASSERT_NE(nullptr, fullShot);
            EXPECT_EQ(L"服务器已满，请选择其他服务器。", ui.messageText());
            EXPECT_GT(count(fullShot, {390, 160, 890, 196}, red), 150);
            fullShot->drop();

            // The idle server is entered: the map load shows the loading bar with a tip.
            // From here time is driven by hand: the server's silence passes without waiting it out.
            testsupport::ManualClock clock;
            doubleClick(list->rowScreenRect(0));
            ASSERT_EQ((std::vector<std::string>{"127.0.0.1:" + std::to_string(peer.port())}), entered);
            ASSERT_TRUE(block.progress);
            block.progress(0);
            block.progress(40);
            ASSERT_TRUE(engine.drawFrame());
            video::IImage* loading = shoot("start_loading.png");
            ASSERT_NE(nullptr, loading);
            EXPECT_FALSE(list->isVisible());
            // The bar's fill reaches 40 % of the way; the tip stands above the bar.
            int x1, y1, x2, y2;
            ui.loadingBar()->rect(x1, y1, x2, y2);
            const int fillEnd = x1 + 6 + (x2 - x1 - 12) * 40 / 100;
            video::SColor filled = loading->getPixel(u32(fillEnd - 20), u32((y1 + y2) / 2));
            video::SColor empty = loading->getPixel(u32(fillEnd + 40), u32((y1 + y2) / 2));
            EXPECT_NE(filled.color, empty.color);
            EXPECT_EQ(0u, ui.tipText().find(L"小贴士: "));
            EXPECT_GT(count(loading, {0, y2 - 80, 1280, y1}, white), 100);
            // The status line on the bar: whole, centred on it, and drawn there.
            const auto lineIsWhole = [&](video::IImage* shot) {
                I_Text* line = ui.loadingText();
                ASSERT_TRUE(line);
                ASSERT_TRUE(line->guiElement()->isVisible());
                const core::recti r = line->guiElement()->getAbsolutePosition();
                EXPECT_GE(r.getWidth(), line->getTextWidth());
                EXPECT_GE(r.getHeight(), line->getTextHeight());
                EXPECT_NEAR((r.UpperLeftCorner.Y + r.LowerRightCorner.Y) / 2, (y1 + y2) / 2, 2);
                EXPECT_NEAR((r.UpperLeftCorner.X + r.LowerRightCorner.X) / 2, 640, 2);
                EXPECT_GT(count(shot, {r.UpperLeftCorner.X, r.UpperLeftCorner.Y, r.LowerRightCorner.X,
                                       r.LowerRightCorner.Y},
                                white),
                          60);
            };
            lineIsWhole(loading);
            loading->drop();
            // A resized window lays the bar and its line out again: the line stays whole.
            engine.postUserEvent(5, 0);
            ASSERT_TRUE(engine.drawFrame());
            video::IImage* relaid = shoot("start_loading_relaid.png");
            ASSERT_NE(nullptr, relaid);
            ui.loadingBar()->rect(x1, y1, x2, y2);
            lineIsWhole(relaid);
            relaid->drop();
            EXPECT_TRUE(ui.loadingTextVisible());

            // The game server goes silent during the load: after its silence
            // the screen says so with 重试 and 退出, above the tip line, which
            // stays whole.
            ASSERT_TRUE(waitUntil([&] { return ui.retryButton() != nullptr; },
                                  [&] {
                                      timers.update();
                                      clock.advanceMs(100);
                                  }));
            ASSERT_NE(nullptr, ui.quitButton());
            ASSERT_TRUE(ui.tipVisible());
            ASSERT_TRUE(engine.drawFrame());
            video::IImage* silent = shoot("start_silent_server.png");
            ASSERT_NE(nullptr, silent);
            const Rect2D tip = ui.tipLine()->getRect();
            for (I_Text* choice : {ui.retryButton(), ui.quitButton()}) {
                const Rect2D c = choice->getRect();
                EXPECT_TRUE(c.y2 <= tip.y1 || c.y1 >= tip.y2 || c.x2 <= tip.x1 || c.x1 >= tip.x2)
                    << "a choice over the tip";
                EXPECT_GT(count(silent, c, white), 40) << "the choice's title";
            }
            // The tip's letters all along its line: white in each quarter of it.
            for (int q = 0; q < 4; ++q) {
                const int x1 = tip.x1 + (tip.x2 - tip.x1) * q / 4, x2 = tip.x1 + (tip.x2 - tip.x1) * (q + 1) / 4;
                EXPECT_GT(count(silent, {x1, tip.y1, x2, tip.y2}, white), 20) << "quarter " << q;
            }
            silent->drop();

            // A status line during the load (the link lost) takes the place of
            // the "please wait" line in the bar's band, not a place over it.
            ui.onLinkLost();
            EXPECT_TRUE(ui.labelVisible());
            EXPECT_FALSE(ui.loadingTextVisible());
        }
        platform::setCenterServerOverride("");
    }
    Plug::context()->engineBlock = savedBlock;
    std::wcsncpy(Plug::context()->writableDir, savedWritable, 511);
    MultiLanguage::resetTable();
}

// The real program, given a resource tree without "config/center_server.jml".
TEST(StartScreenDraw, WithoutTheCentralServerFileTheProgramSaysWhyAndFails)
{
    const std::string dir = testsupport::makeTempDir();
    const std::string copy =
        "cp -r '" + builtResources() + "' '" + dir + "/Bin' && rm '" + dir + "/Bin/config/center_server.jml'";
    ASSERT_EQ(0, std::system(copy.c_str()));
    const std::string cmd =
        "timeout 60 '" CUBECLIENT_PROGRAM "' --resources '" + dir + "/Bin' --data '" + dir + "/data' 2>&1";
    std::string output;
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(nullptr, p);
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        output.append(buf, n);
    const int status = ::pclose(p);
    ASSERT_TRUE(WIFEXITED(status)) << output;
    EXPECT_EQ(1, WEXITSTATUS(status)) << output;
    EXPECT_NE(std::string::npos, output.find("无法读取中心服务器配置")) << output;
}
