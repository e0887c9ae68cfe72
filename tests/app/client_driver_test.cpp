#include "core/CoreFixtures.h"
#include "core/standins/StandIns.h"

#include "core/I_GameMain.h"
#include "core/config/UserOptions.h"
#include "engine/input/I_KeyState.h"
#include "core/lang/MultiLanguage.h"
#include "core/msg/I_LiteMsg.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "app/xClient.h"
#include "net/NetClient.h"
#include "engine/gEngine.h"
#include "net/I_StartUI.h"
#include "support/ManualClock.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <atomic>
#include <cstring>
#include <sys/stat.h>
#include <thread>

using coretest::readFile;
using coretest::writeFile;
using standins::journal;

namespace {

// Empties every key that a start publishes.
void unpublishAll()
{
    auto none = [](auto... keys) { (Plug::publish(keys, nullptr), ...); };
    none(svc::GameSDK, svc::MultiLanguage, svc::LiteMsg, svc::xClient, svc::Config, svc::UI, svc::StartUI,
         svc::World, svc::ChatForm, svc::KeyState, svc::gEngine, svc::NetClient, svc::TimerFactory, svc::Sound);
}

// The whole start of the game on the null driver: GameMain and the real core
// modules, the stand-ins for the modules built later, options in a temporary
// resource tree and data folder.
class ClientDriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        journal().clear();
        const std::string dir = testsupport::makeTempDir();
        root_ = dir + "/Bin/";
        docs_ = dir + "/数据/";
        for (const std::string& d : {root_, root_ + "config", root_ + "config/local", docs_})
            ::mkdir(d.c_str(), 0700);
        writeFile(root_ + "config/option.xml",
                  "<set><version>9.9</version><announcement_host>notice.test</announcement_host>"
                  "<auto_testing><enabled>1</enabled><skip_render>0</skip_render></auto_testing></set>");
        writeFile(root_ + "config/global.txt", "conf\n{\n location cn\n screenWidth 800\n screenHeight 600\n"
                                               " develop 1\n}\n");
        writeFile(root_ + "config/local/cn.xml",
                  "<set><游戏名>立方</游戏名><检查DirectX9>无法打开窗口</检查DirectX9></set>");
        writeFile(root_ + "config/local/en.xml",
                  "<set><游戏名>Cubes</游戏名><检查DirectX9>No window</检查DirectX9></set>");
        userOptions("<language>cn</language>");

        rootScope_ = std::make_unique<coretest::ScopedResourceRoot>(root_);
        PlugContext* ctx = Plug::context();
        savedBlock_ = ctx->engineBlock;
        std::wcsncpy(savedWritable_, ctx->writableDir, 511);
        std::wcsncpy(ctx->writableDir, utf8ToWide(docs_).c_str(), 511);
        unpublishAll();
        MultiLanguage::resetTable();
        gEngine::useDriver(irr::video::EDT_NULL);
        firstMade_ = Plug::g_manager->creationMark();
    }

    void TearDown() override
    {
        // Everything the start made, newest first, as the program ends (the
        // engine closes its window, the sound its device).
        Plug::g_manager->freeCreatedSince(firstMade_);
        PlugContext* ctx = Plug::context();
        ctx->engineBlock = savedBlock_;
        std::wcsncpy(ctx->writableDir, savedWritable_, 511);
        unpublishAll();
        MultiLanguage::resetTable();
        gEngine::useDriver(irr::video::EDT_OPENGL);
        rootScope_.reset();
        journal().clear();
    }

    void userOptions(const std::string& inner)
    {
        writeFile(docs_ + "user_option.xml", "<set>" + inner + "</set>");
        useroptions::open(); // start-up reads the file once, before any module
    }

    // Runs start-up's step: GameMain and everything it starts.
    int start()
    {
        auto* game = Plug::create(mod::GameMain);
        if (!game)
            return -1;
        int result = game->init(0);
        client_ = static_cast<xClient*>(Plug::find(svc::xClient));
        if (client_ && client_->engine()) {
            engine_ = static_cast<gEngine*>(client_->engine());
            engine_->setRunLoopPump({});
        }
        return result;
    }

    // Records user events as "id:value".
    std::vector<std::string>& recordUserEvents()
    {
        client_->engineBlock().eventReceiver->regUserEvent([this](int id, int v) {
            events_.push_back(std::to_string(id) + ":" + std::to_string(v));
            return false;
        });
        return events_;
    }

    int count(const std::string& event) const
    {
        return static_cast<int>(std::count(events_.begin(), events_.end(), event));
    }

    testsupport::ManualClock clock_; // before any stopwatch is made
    standins::StandInScope standIns_;
    standins::WorldStandIn world_; // these tests follow the driver; the game start has its own
    std::string root_, docs_;
    std::unique_ptr<coretest::ScopedResourceRoot> rootScope_;
    EngineBlock* savedBlock_ = nullptr;
    wchar_t savedWritable_[512] = {0};
    std::uint64_t firstMade_ = 0;
    xClient* client_ = nullptr;
    gEngine* engine_ = nullptr;
    std::vector<std::string> events_;
};

} // namespace

TEST(ClientDriverModules, AreRegistered)
{
    for (const char* name : {"GameMain", "xClient", "gEngine", "KeyState", "GameSDK", "StartUI", "NetClient",
                             "URLRequest", "UI", "World", "ChatForm"})
        EXPECT_TRUE(testsupport::isRegistered(name)) << name;
}

TEST_F(ClientDriverTest, StartsModulesInOrderAndPublishesTheEngineBlock)
{
    std::vector<std::string> bus;
    journal().onInitSDK = [&] {
        Plug::find(svc::LiteMsg)
            ->regMsg(
                L"_msg_client_init_finish",
                [&](boost::any& a) {
                    bus.push_back(a.empty() ? "empty" : "full");
                    journal().calls.push_back("_msg_client_init_finish");
                },
                0, false, nullptr);
    };
    ASSERT_EQ(1, start());

    const std::vector<std::string> expected = {
        "create GameSDK",
        "create UI",
        "GameSDK::initSDK MultiLanguage+ LiteMsg+ xClient+ Config+ UI+ StartUI- KeyState-",
        "create StartUI",
        "create World",
        "create ChatForm",
        "_msg_client_init_finish",
        "StartUI::start",
    };
    EXPECT_EQ(expected, journal().calls);
    EXPECT_EQ(std::vector<std::string>{"empty"}, bus);
    EXPECT_NE(nullptr, Plug::find(svc::KeyState));
    EXPECT_NE(nullptr, Plug::find(svc::ChatForm));
    EXPECT_NE(nullptr, Plug::find(svc::World));
    EXPECT_NE(nullptr, Plug::find(svc::gEngine));
    EXPECT_NE(nullptr, Plug::find(svc::Sound)); // "FModSound" published under its service name
    // The real network client gets the shared timer factory for its pump.
    auto* net = static_cast<NetClient*>(Plug::find(svc::NetClient));
    ASSERT_NE(nullptr, net);
    EXPECT_NE(nullptr, Plug::find(svc::TimerFactory));
    EXPECT_EQ(Plug::find(svc::TimerFactory), net->timerFactory());

    EngineBlock& block = client_->engineBlock();
    EXPECT_EQ(&block, Plug::context()->engineBlock);
    EXPECT_EQ(client_->engine(), block.engine);
    EXPECT_NE(nullptr, block.device);
    EXPECT_NE(nullptr, block.eventReceiver);
    EXPECT_TRUE(block.autoTesting);
    EXPECT_FALSE(block.skipRender);
    EXPECT_FALSE(block.checkError);
    EXPECT_EQ(0, block.language);
    EXPECT_EQ(utf8ToWide(root_) + L"media/ui/chinese/", std::wstring(block.uiMediaPath));
    for (bool bound : {bool(block.log), bool(block.logThread), bool(block.postTask), bool(block.runTasks),
                       bool(block.drawFrame)})
        EXPECT_TRUE(bound);

    EXPECT_EQ(L"立方 9.9", engine_->windowTitle());
    int w = 0, h = 0;
    engine_->getScreenSize(w, h);
    EXPECT_EQ(800, w);
    EXPECT_EQ(600, h);

    // The start screen owns the frame until the game starts.
    EXPECT_TRUE(client_->tick());
    EXPECT_EQ("StartUI::pumpOnce", journal().calls.back());

    // The log is accepted from any thread and stays empty.
    std::thread other([&] {
        for (int i = 0; i < 100; ++i)
            block.log(L"来自另一个线程");
    });
    for (int i = 0; i < 100; ++i)
        block.log(L"主线程的日志");
    other.join();
    wchar_t name[] = L"渲染";
    block.logThread(std::this_thread::get_id(), name);
    struct stat st {};
    ASSERT_EQ(0, ::stat((docs_ + "log.log").c_str(), &st));
    EXPECT_EQ(0, st.st_size);
}

TEST_F(ClientDriverTest, UserOptionsChooseLanguageEngineAndNetwork)
{
    struct Case {
        std::string options;
        int language;
        const wchar_t* media;
        const wchar_t* title;
    } cases[] = {
        {"<language>en</language>", 1, L"media/ui/english/", L"Cubes 9.9"},
        {"<language>EN</language>", 0, L"media/ui/chinese/", L"立方 9.9"},
        {"<language>fr</language><fullscreen>0</fullscreen>", 0, L"media/ui/chinese/", L"立方 9.9"},
        {"", 0, L"media/ui/chinese/", L"立方 9.9"},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        userOptions(c.options);
        ASSERT_EQ(1, start()) << c.options;
        EXPECT_EQ(c.language, client_->engineBlock().language) << c.options;
        EXPECT_EQ(utf8ToWide(root_) + c.media, std::wstring(client_->engineBlock().uiMediaPath));
        EXPECT_EQ(c.title, engine_->windowTitle());
    }

    // Local play: no network client and no shared timer factory.
    TearDown();
    SetUp();
    userOptions("<is_local_map>1</is_local_map>");
    ASSERT_EQ(1, start());
    EXPECT_EQ(nullptr, Plug::find(svc::NetClient));
    EXPECT_EQ(nullptr, Plug::find(svc::TimerFactory));
}

// Without an engine or a window the game cannot run: it says why, in the
// player's language, and start-up reports failure (the program exits non-zero).
TEST_F(ClientDriverTest, NoEngineOrNoWindowStopsStartUpWithAMessage)
{
    struct Case {
        std::string options;
        irr::video::E_DRIVER_TYPE driver;
        const char* message;
    } cases[] = {
        {"<gEngine>1</gEngine>", irr::video::EDT_NULL, "无法打开窗口"},
        {"<gEngine>5</gEngine><language>en</language>", irr::video::EDT_NULL, "No window"},
        {"", irr::video::EDT_DIRECT3D9, "无法打开窗口"}, // a device this engine cannot make
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        userOptions(c.options);
        gEngine::useDriver(c.driver);
        testing::internal::CaptureStderr();
        EXPECT_EQ(0, start()) << c.options;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(std::string::npos, err.find(c.message)) << err;
        EXPECT_FALSE(journal().has("StartUI::start"));
        if (c.driver == irr::video::EDT_NULL)
            EXPECT_EQ(nullptr, Plug::find(svc::gEngine));
        EXPECT_EQ(nullptr, client_->engineBlock().device);
    }
}

TEST_F(ClientDriverTest, EnteringTheGameStartsTheWorldAndGameFrames)
{
    ASSERT_EQ(1, start());
    auto* startUI = Plug::find(svc::StartUI);
    ASSERT_TRUE(static_cast<bool>(startUI->onEnterGame));
    auto& events = recordUserEvents();

    char host[] = "game.test";
    startUI->onEnterGame(host, 4321);
    const int world = journal().indexOf("World::start game.test 4321");
    ASSERT_GE(world, 0);
    EXPECT_GT(journal().indexOf("UI::start"), world);
    EXPECT_NE(nullptr, engine_->skyBox());

    // The key commands are hooked, and the build's development flag lets typed commands run.
    auto* keys = Plug::find(svc::KeyState);
    int probes = 0;
    keys->regKeyCmd(L"probe", [&](const wchar_t*) { ++probes; });
    EXPECT_TRUE(keys->sendTypedCmd(L"c/probe"));
    EXPECT_EQ(1, probes);

    client_->setSleep([this](int ms) { clock_.advanceMs(ms); });
    journal().calls.clear();
    EXPECT_TRUE(client_->tick());
    EXPECT_TRUE(journal().calls.empty()); // the start screen no longer pumps
    EXPECT_EQ((std::vector<std::string>{"1:0", "9:0"}), events);
}

TEST_F(ClientDriverTest, GameFramesArePacedAndPostUserEvents)
{
    ASSERT_EQ(1, start());
    auto& events = recordUserEvents();
    std::vector<int> sleeps;
    int shortBy = 0; // how much each sleep falls short of what was asked
    client_->setSleep([&](int ms) {
        sleeps.push_back(ms);
        clock_.advanceMs(ms - shortBy);
    });

    struct Case {
        int workMs;
        int shortBy;
        std::vector<int> sleeps;
    } cases[] = {
        {20, 0, {}},       {15, 0, {}},     {14, 0, {1}},
        {3, 0, {12}},      {3, 6, {12, 6}}, // an early wake-up sleeps once more
        {0, 10, {15, 10}},                  // and no more than that
    };
    for (const auto& c : cases) {
        sleeps.clear();
        shortBy = c.shortBy;
        client_->postTask([&] { clock_.advanceMs(c.workMs); });
        EXPECT_TRUE(client_->gameFrame());
        EXPECT_EQ(c.sleeps, sleeps) << "work " << c.workMs;
    }

    // User event 2 comes at most every 50 ms with the time since the last one;
    // user events 1 and 9 come with every drawn frame.
    shortBy = 0;
    events.clear();
    for (int i = 0; i < 40; ++i)
        client_->gameFrame(); // 15 ms each: 600 ms
    EXPECT_EQ(40, count("1:0"));
    EXPECT_EQ(40, count("9:0"));
    std::vector<std::string> second;
    for (const auto& e : events)
        if (e.rfind("2:", 0) == 0)
            second.push_back(e);
    ASSERT_GE(second.size(), 9u);
    EXPECT_LE(second.size(), 10u);
    for (size_t i = 1; i < second.size(); ++i)
        EXPECT_EQ("2:60", second[i]); // every fourth 15 ms frame, 60 ms after the last

    // Two tasks posted before a frame run in two frames, in order.
    std::vector<int> ran;
    client_->postTask([&] { ran.push_back(1); });
    client_->postTask([&] { ran.push_back(2); });
    client_->gameFrame();
    EXPECT_EQ(std::vector<int>{1}, ran);
    client_->gameFrame();
    EXPECT_EQ((std::vector<int>{1, 2}), ran);
}

TEST_F(ClientDriverTest, SkipRenderStillRunsBusEventsAndTasks)
{
    ASSERT_EQ(1, start());
    client_->engineBlock().skipRender = true;
    auto& events = recordUserEvents();
    int sleeps = 0;
    client_->setSleep([&](int) { ++sleeps; });
    auto* bus = Plug::find(svc::LiteMsg);
    int delivered = 0;
    const int id = bus->regMsg(
        L"skip.probe", [&](boost::any&) { ++delivered; }, 0, false, nullptr);
    boost::any payload = 5;
    bus->postMsg(id, payload, 0.0);
    int tasks = 0;
    client_->postTask([&] { ++tasks; });

    clock_.advanceMs(70);
    EXPECT_TRUE(client_->gameFrame());
    EXPECT_EQ(1, delivered);
    EXPECT_EQ(1, tasks);
    EXPECT_EQ(std::vector<std::string>{"2:70"}, events);
    EXPECT_EQ(0, sleeps);
}

TEST_F(ClientDriverTest, TasksFromOtherThreadsRunOnceEachInOrderPerThread)
{
    ASSERT_EQ(1, start());
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            while (!go) {
            }
            for (int i = 0; i < kEach; ++i)
                client_->engineBlock().postTask([&seen, t, i] { seen[t].push_back(i); });
        });
    go = true;
    int ran = 0;
    while (ran < kThreads * kEach)
        if (client_->runOneTask())
            ++ran;
    for (auto& th : threads)
        th.join();
    EXPECT_FALSE(client_->runOneTask());
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(static_cast<size_t>(kEach), seen[t].size());
        for (int i = 0; i < kEach; ++i)
            ASSERT_EQ(i, seen[t][i]);
    }
    // runTasks empties the queue and answers false.
    client_->postTask([&] { ++ran; });
    client_->postTask([&] { client_->postTask([&] { ++ran; }); }); // a task may post more
    EXPECT_FALSE(client_->engineBlock().runTasks());
    EXPECT_EQ(kThreads * kEach + 2, ran);
}

TEST_F(ClientDriverTest, TheAnnouncementGoesToTheNoticeBoard)
{
    ASSERT_EQ(1, start());
    auto* startUI = Plug::find(svc::StartUI);
    int done = 0;

    journal().announcement = L"今天维护";
    startUI->onShowNotice([&] { ++done; });
    EXPECT_EQ(L"http://notice.test:8080/download/Announcement.txt", journal().lastUrl);
    EXPECT_EQ(L"今天维护", journal().billboardText);
    EXPECT_EQ(0, done); // the board runs it when closed
    ASSERT_TRUE(static_cast<bool>(journal().billboardDone));
    journal().billboardDone();
    EXPECT_EQ(1, done);
    EXPECT_TRUE(journal().has("free URLRequest"));

    // An empty announcement, or no UI, goes straight on.
    journal().calls.clear();
    journal().announcement = L"";
    startUI->onShowNotice([&] { ++done; });
    EXPECT_EQ(2, done);
    EXPECT_FALSE(journal().has("UI::showBillboard"));
    journal().announcement = L"x";
    Plug::publish(svc::UI, nullptr);
    startUI->onShowNotice([&] { ++done; });
    EXPECT_EQ(3, done);
    EXPECT_FALSE(journal().has("UI::showBillboard"));
}

// Quitting with the game link lost and its reconnection pending: the client
// cancels the reconnection through the timer factory as it goes, and the
// world, made before both, still reaches them in its own teardown. Every
// module goes while the services it uses are alive (the sanitizer watches).
TEST_F(ClientDriverTest, QuittingWithTheLinkLostFreesEveryModuleWhileItsServicesLive)
{
    ASSERT_EQ(1, start());
    char host[] = "127.0.0.1";
    Plug::find(svc::StartUI)->onEnterGame(host, 1);
    auto* net = static_cast<NetClient*>(Plug::find(svc::NetClient));
    ASSERT_NE(nullptr, net);
    ASSERT_TRUE(net->init());
    net->OnDisconnectDeal(); // the transport's report of a lost link
    ASSERT_EQ(NetClient::LinkState::Lost, net->linkState());

    const std::size_t before = Plug::g_manager->instanceCount();
    Plug::g_manager->freeCreatedSince(firstMade_);
    EXPECT_LT(Plug::g_manager->instanceCount(), before);
    EXPECT_EQ(nullptr, Plug::find(svc::NetClient));
    EXPECT_EQ(nullptr, Plug::find(svc::TimerFactory));
    EXPECT_EQ(nullptr, Plug::context()->engineBlock);
}
