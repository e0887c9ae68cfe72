// The road from the splash to a chosen game server against the test peer's
// central server: the sign-in order on the wire, the list's states, hidden
// servers and default index, a refused sign-in, a central server that never
// answers, a game server that takes the connection and never answers, and an
// unreadable central-server file.
#include "net/PeerProcess.h"
#include "net/StartScreenFixture.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "net/NetClient.h"
#include "net/TcpLayer.h"
#include "support/ScopedPublish.h"
#include "ui/options/Options.h"
#include "widgets/TrackBar.h"
#include "widgets/UIButton.h"

#include <algorithm>
#include <cstdio>
#include <sys/stat.h>

using testpeer::PeerProcess;

namespace {

// The peer's events from the cursor on, as short tags, until `last` (included).
std::vector<std::string> tagsUntil(PeerProcess& peer, const std::string& last, const std::function<void()>& idle)
{
    std::vector<std::string> tags;
    peer.waitFor(
        [&](const nlohmann::json& j) {
            const std::string ev = j.value("ev", "");
            std::string tag;
            if (ev == "central frame")
                tag = "central " + std::to_string(j.value("id", -1));
            else if (ev == "served")
                tag = j.value("what", "");
            else if (ev == "accepted")
                tag = "game accepted";
            else
                return false;
            tags.push_back(tag);
            return tag == last;
        },
        nettest::kWaitMs, idle);
    return tags;
}

std::string rotl21(unsigned v) { return std::to_string(static_cast<int>((v << 21) | (v >> 11))); }

} // namespace

class StartScreenE2E : public StartScreenFixture {
protected:
    // The peer plays central and game server; the client is pointed at it.
    void serve(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--serve", "--central"});
        peer_ = std::make_unique<PeerProcess>(args);
        ASSERT_TRUE(peer_->ok());
        ASSERT_TRUE(platform::setCenterServerOverride("127.0.0.1:" + std::to_string(peer_->centralPort())));
    }
    std::unique_ptr<PeerProcess> peer_;
};

TEST_F(StartScreenE2E, SignsInThenListsThenHandsTheChosenServerOver)
{
    serve({});
    StartUI& ui = startScreen();
    std::vector<std::string> notices;
    ui.onShowNotice = [&](std::function<void()> done) {
        notices.push_back("notice");
        done();
    };
    ASSERT_TRUE(ui.hasSplash());
    pastSplash();
    EXPECT_FALSE(ui.hasSplash());
    ASSERT_TRUE(ui.hasWelcome());
    ASSERT_TRUE(pumpUntil([&] { return listShown(); }));
    EXPECT_EQ(1u, notices.size());
    EXPECT_FALSE(ui.labelVisible());

    // The sign-in record, its answers, the list request and the list, in that order.
    EXPECT_EQ((std::vector<std::string>{"central 3", "sign-in answer", "central 2", "server list"}),
              tagsUntil(*peer_, "server list", {}));
    EXPECT_EQ(L"10001", option(L"set.main_account"));
    EXPECT_EQ(rotl21(10001), std::to_string(ui.getServerNo()));

    // The default row is the idle one (the second); OK hands it over.
    ListUi* list = ui.listWindow();
    ASSERT_EQ(4, list->rowCount()); // the hidden server is not listed
    EXPECT_EQ(1, list->selected());
    EXPECT_EQ(L"", ui.chosenServer());
    const Rect2D ok = list->okScreenRect();
    click(centreX(ok), centreY(ok));
    ASSERT_EQ(1u, entered_.size());
    EXPECT_EQ("127.0.0.1:" + std::to_string(peer_->port()), entered_[0]);
    // The data folder's per-server files know the choice by the row's name.
    EXPECT_EQ(L"新手村", ui.chosenServer());
    EXPECT_TRUE(ui.entering());
    EXPECT_EQ(L"2", option(L"set.默认服务器索引"));
    // Inside the root: the file stays well-formed XML.
    const std::string saved = coretest::readFile(docs_ + "user_option.xml");
    EXPECT_EQ("</set>", saved.substr(saved.find_last_not_of(" \n") - 5, 6)) << saved;
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(text(L"set.正在连接游戏服务器"), ui.labelText());

    // The chosen server is the peer's game server.
    TcpLayer game;
    const auto colon = entered_[0].find(':');
    ASSERT_TRUE(game.connect(entered_[0].substr(0, colon).c_str(), std::stoi(entered_[0].substr(colon + 1))));
    EXPECT_EQ((std::vector<std::string>{"game accepted"}), tagsUntil(*peer_, "game accepted", {}));
}

// The list's settings button opens the options dialog without the game's
// controls; it lies over the list until its close button.
TEST_F(StartScreenE2E, TheSettingsButtonOpensTheReducedOptionsDialog)
{
    serve({});
    StartUI& ui = startScreen();
    pastSplash();
    ASSERT_TRUE(pumpUntil([&] { return listShown(); }));
    ListUi* list = ui.listWindow();
    ASSERT_NE(nullptr, list->settingsButton());
    const Rect2D gear = list->settingsButton()->getImage()->getAbsoluteRect();
    click(centreX(gear), centreY(gear));
    Options* options = ui.settingsDialog();
    ASSERT_NE(nullptr, options);
    ASSERT_TRUE(options->isOpen());
    EXPECT_FALSE(options->inGame);
    EXPECT_EQ(4u, options->trackBars().size());
    EXPECT_FALSE(options->buttons()[0]->isVisible()); // the name box
    EXPECT_EQ(nullptr, options->helpButton());
    // A click on the list's OK button behind the dialog chooses nothing.
    const Rect2D ok = list->okScreenRect();
    click(centreX(ok), centreY(ok));
    EXPECT_TRUE(entered_.empty());
    const Rect2D close = options->buttons()[1]->getImage()->getAbsoluteRect();
    click(centreX(close), centreY(close));
    EXPECT_FALSE(options->isOpen());
    click(centreX(ok), centreY(ok));
    EXPECT_EQ(1u, entered_.size());
}

// Esc closes the list's settings dialog as its close button does; the list
// behind it takes clicks again, and a second Esc leaves the list alone.
TEST_F(StartScreenE2E, EscClosesTheListsSettingsDialog)
{
    serve({});
    StartUI& ui = startScreen();
    pastSplash();
    ASSERT_TRUE(pumpUntil([&] { return listShown(); }));
    ListUi* list = ui.listWindow();
    const Rect2D gear = list->settingsButton()->getImage()->getAbsoluteRect();
    click(centreX(gear), centreY(gear));
    Options* options = ui.settingsDialog();
    ASSERT_NE(nullptr, options);
    ASSERT_TRUE(options->isOpen());
    auto esc = [this](bool down) {
        irr::SEvent e{};
        e.EventType = irr::EET_KEY_INPUT_EVENT;
        e.KeyInput.Key = irr::KEY_ESCAPE;
        e.KeyInput.PressedDown = down;
        engine_->receiver().OnEvent(e);
    };
    esc(true);
    esc(false);
    pumpTicks();
    EXPECT_FALSE(options->isOpen());
    EXPECT_EQ(nullptr, options->background());
    esc(true);
    esc(false);
    pumpTicks();
    EXPECT_TRUE(list->isVisible());
    const Rect2D ok = list->okScreenRect();
    click(centreX(ok), centreY(ok));
    EXPECT_EQ(1u, entered_.size());
}

TEST_F(StartScreenE2E, TheListShowsStatesHidesHiddenServersAndStartsAtTheDefaultRow)
{
    struct Case {
        const char* servers;
        const char* options;
        std::vector<std::wstring> rows; // state word keys and names
        int selected;
    } cases[] = {
        // No stored index: the first server of the lowest state.
        {R"([["甲",3],["乙",2],["丙",2],["丁",5],["戊",6]])",
         "",
         {L"set.繁忙|甲", L"set.正常|乙", L"set.正常|丙", L"set.维护|丁"},
         1},
        // Hidden servers on request; a state without a word shows the name alone.
        {R"([["甲",3],["戊",6]])", "<隐藏服务器>1</隐藏服务器>", {L"set.繁忙|甲", L"|戊"}, 0},
        // A stored index past the end selects the last row.
        {R"([["甲",1],["乙",4]])", "<默认服务器索引>9</默认服务器索引>", {L"set.空闲|甲", L"set.爆满|乙"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.servers);
        serve({"--servers", c.servers});
        // Older versions wrote these two keys beside "set", after its closing
        // tag; such a file is read and mended.
        userOptions("", c.options);
        StartUI& ui = startScreen();
        pastSplash();
        ASSERT_TRUE(pumpUntil([&] { return listShown(); }));
        ListUi* list = ui.listWindow();
        ASSERT_EQ(int(c.rows.size()), list->rowCount());
        for (int i = 0; i < list->rowCount(); ++i) {
            const std::wstring& row = c.rows[std::size_t(i)];
            const std::wstring key = row.substr(0, row.find(L'|'));
            const std::wstring word = key.empty() ? L"" : text(key.c_str());
            EXPECT_EQ(word + L"  " + row.substr(row.find(L'|') + 1), list->rowText(i));
            EXPECT_EQ(i == c.selected, list->rowSelected(i)) << i;
        }
        EXPECT_EQ(c.selected, list->selected());
        const Rect2D ok = list->okScreenRect();
        click(centreX(ok), centreY(ok));
        EXPECT_EQ(c.selected >= 0 && c.rows[std::size_t(c.selected)].find(L"爆满") == std::wstring::npos ? 1u : 0u,
                  entered_.size());
        entered_.clear();
        ui_.reset();
        peer_.reset();
    }
}

TEST_F(StartScreenE2E, AFullOrClosedServerShowsWhyForThreeSecondsAndTheListStays)
{
    serve({"--servers", R"([["满",4],["修",5],["好",2]])"});
    StartUI& ui = startScreen();
    pastSplash();
    ASSERT_TRUE(pumpUntil([&] { return listShown(); }));
    ListUi* list = ui.listWindow();
    for (auto [row, key] : {std::pair<int, const wchar_t*>{0, L"set.服务器爆满请选择其他服务器"},
                            {1, L"set.服务器维护中请耐心等待"}}) {
        const Rect2D r = list->rowScreenRect(row);
        clock_.advanceMs(3001); // an earlier message is gone, an earlier press long past
        pumpTicks();
        click(centreX(r), centreY(r));
        EXPECT_EQ(row, list->selected());
        EXPECT_FALSE(ui.messageVisible()); // one click selects, it does not choose
        click(centreX(r), centreY(r));
        EXPECT_TRUE(ui.messageVisible());
        EXPECT_EQ(text(key), ui.messageText());
        EXPECT_TRUE(list->isVisible());
        EXPECT_TRUE(entered_.empty());
        EXPECT_EQ(L"", ui.chosenServer()) << "a refused row is not chosen";
    }
    clock_.advanceMs(2999);
    pumpTicks();
    EXPECT_TRUE(ui.messageVisible());
    clock_.advanceMs(2);
    pumpTicks();
    EXPECT_FALSE(ui.messageVisible());
}

TEST_F(StartScreenE2E, ARefusedSignInSaysSoAndIsNotRepeated)
{
    for (const char* refusal : {"66", "67"}) {
        SCOPED_TRACE(refusal);
        serve({"--central-refuse", refusal});
        StartUI& ui = startScreen();
        pastSplash();
        ASSERT_TRUE(pumpUntil([&] { return ui.labelText() == text(L"set.账号错误请重新登录"); }))
            << wideToUtf8(ui.labelText());
        peer_->command("ping refused");
        std::vector<std::string> tags;
        peer_->waitFor(
            [&](const nlohmann::json& j) {
                if (j.value("ev", "") == "central frame")
                    tags.push_back(std::to_string(j.value("id", -1)));
                return j.value("ev", "") == "pong";
            },
            nettest::kWaitMs, [&] { pump(); });
        EXPECT_EQ((std::vector<std::string>{"3"}), tags); // once, and no list request
        EXPECT_FALSE(ui.listWindow());
        ui_.reset();
        peer_.reset();
    }
}

TEST_F(StartScreenE2E, ACentralServerThatNeverAnswersEndsInAMessageNotAWait)
{
    serve({"--central-silent"});
    StartUI& ui = startScreen();
    pastSplash();
    ASSERT_TRUE(peer_->waitFor([](const nlohmann::json& j) { return j.value("ev", "") == "central frame"; },
                               nettest::kWaitMs, [&] { pump(); }));
    pump();
    EXPECT_NE(text(L"set.中心服务器没有响应"), ui.labelText());
    clock_.advanceMs(10001);
    pump();
    EXPECT_EQ(text(L"set.中心服务器没有响应"), ui.labelText());
    EXPECT_TRUE(ui.labelVisible());
    EXPECT_TRUE(peer_->waitEvent("central closed", nettest::kWaitMs, [&] { pump(); }).has_value());
    EXPECT_FALSE(platform::quitRequested());
}

TEST_F(StartScreenE2E, AnUnreadableCentralServerFileIsShownAndEndsTheProgramWithAFailure)
{
    // A resource tree with the localisation tables but without the file.
    const std::string root = testsupport::makeTempDir() + "/";
    for (const std::string& d : {root + "config", root + "config/local"})
        ::mkdir(d.c_str(), 0700);
    for (const char* f : {"config/local/cn.xml", "config/local/en.xml", "config/option.xml"})
        coretest::writeFile(root + f, coretest::readFile(root_ + f));
    useResourceRoot(root);
    StartUI& ui = startScreen();
    pastSplash();
    const std::wstring message = text(L"set.中心服务器配置无法读取");
    EXPECT_NE(std::wstring(L"set.中心服务器配置无法读取"), message); // localised
    EXPECT_EQ(message, ui.labelText());
    EXPECT_FALSE(platform::quitRequested()); // shown first, long enough to be read
    clock_.advanceMs(StartUI::kFatalMessageMs + 1);
    pumpTicks();
    EXPECT_TRUE(platform::quitRequested());
    EXPECT_EQ(1, platform::exitStatus());
}

// The chosen game server takes the connection and says nothing: after
// kGameSilenceMs the start screen says so with 重试 and 退出; 重试 connects
// again, and this time the server is there.
TEST_F(StartScreenE2E, AGameServerThatNeverAnswersIsToldAndItsRetryConnectsAgain)
{
    serve({});
    NetClient net;
    net.setTimerFactory(&timers_);
    ASSERT_TRUE(net.init());
    testsupport::ScopedPublish publishedNet(svc::NetClient, static_cast<I_NetClient*>(&net));
    ASSERT_TRUE(peer_->take("serve off"));
    StartUI& ui = startScreen();
    // The core starts the world, which connects to the chosen server.
    ui.onEnterGame = [&](char* host, int port) { net.start(host, port); };
    pastSplash();
    ASSERT_TRUE(pumpUntil([&] { return listShown(); }));
    const Rect2D ok = ui.listWindow()->okScreenRect();
    click(centreX(ok), centreY(ok));
    ASSERT_TRUE(ui.entering());
    ASSERT_TRUE(peer_->waitEvent("accepted", nettest::kWaitMs, [&] {
        pump();
        net.update();
    }));

    clock_.advanceMs(StartUI::kGameSilenceMs - 1000);
    pumpTicks();
    EXPECT_EQ(nullptr, ui.retryButton());
    clock_.advanceMs(1001);
    pumpTicks();
    ASSERT_NE(nullptr, ui.retryButton());
    ASSERT_NE(nullptr, ui.quitButton());
    EXPECT_EQ(text(L"set.游戏服务器没有响应"), ui.labelText());
    EXPECT_TRUE(ui.labelVisible());

    ASSERT_TRUE(peer_->take("serve on", nettest::kWaitMs, [&] { pump(); }));
    click(centreX(ui.retryButton()->getRect()), centreY(ui.retryButton()->getRect()));
    EXPECT_EQ(nullptr, ui.retryButton());
    EXPECT_EQ(text(L"set.正在连接游戏服务器"), ui.labelText());
    ASSERT_TRUE(peer_->waitEvent("accepted", nettest::kWaitMs, [&] {
        pump();
        net.update();
    }));
    EXPECT_FALSE(platform::quitRequested());
}
