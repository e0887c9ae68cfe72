// The main quests against the protocol test peer as quest server: a new
// player gets the first task of the chain (place five planks); each placement
// goes to the server as the local player sends it and is reported to the
// screen; the task line reaches 5/5, a tap opens the panel, the complete
// button sends the claim, which the peer accepts only once its own count of
// placements says so; the next task (the newbie guide) arrives with the
// reward tip and the guide's first step shows.
#include "../ui/WidgetFixture.h"

#include "base/SItem.h"
#include "core/config/UserOptions.h"
#include "core/data/DataCenter.h"
#include "core/msg/LiteMsg.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "engine/UserEvents.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "net/NetClient.h"
#include "net/NetRecords.h"
#include "net/NetTestUtil.h"
#include "net/PeerProcess.h"
#include "quests/MainTask.h"
#include "support/ModuleDoubles.h"
#include "support/NetDoubles.h"
#include "support/TestSupport.h"
#include "ui/UI.h"
#include "ui/controls/ControlMethod.h"
#include "ui/controls/OnScreenControls.h"
#include "ui/guide/GuideCard.h"
#include "ui/hud/Avatar.h"
#include "widgets/LightButton.h"
#include "widgets/UIButton.h"

#include <IGUIElement.h>
#include <boost/property_tree/ptree.hpp>
#include <boost/any.hpp>
#include <gtest/gtest.h>

#include <cwchar>
#include <fstream>
#include <memory>
#include <string>

namespace {

using testsupport::ScopedPublish;

class QuestsAgainstPeer : public widgettest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // A new player's own options: no control scheme chosen yet.
        PlugContext* ctx = Plug::context();
        std::wcsncpy(savedWritable_, ctx->writableDir, 511);
        const std::string dir = testsupport::makeTempDir() + "/";
        std::ofstream(dir + "user_option.xml")
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<set><operatorMethod>3</operatorMethod></set>\n";
        std::wcsncpy(ctx->writableDir, utf8ToWide(dir).c_str(), 511);
        useroptions::open(); // the choice the player makes is kept in this folder
        peer_ = std::make_unique<testpeer::PeerProcess>(
            std::vector<std::string>{"--serve", "--bag", "--quests", "--events", "--map-type", "0", "--place", "700",
                                     "7000", "700"});
        ASSERT_TRUE(peer_->ok());
        bus_.init();
        scopes_.push_back(std::make_unique<ScopedPublish>(svc::LiteMsg, static_cast<I_LiteMsg*>(&bus_)));
        scopes_.push_back(std::make_unique<ScopedPublish>(svc::DataCenter, static_cast<I_DataCenter*>(&data_)));
        scopes_.push_back(std::make_unique<ScopedPublish>(svc::NetClient, static_cast<I_NetClient*>(&client_)));
        scopes_.push_back(std::make_unique<ScopedPublish>(svc::MultiLanguage, static_cast<I_MultiLanguage*>(&lang_)));
        // The game server the player chose from the list: what is kept in
        // the data folder is kept for the account on it.
        server_.name = L"本地世界";
        scopes_.push_back(std::make_unique<ScopedPublish>(svc::StartUI, static_cast<I_StartUI*>(&server_)));
        block_.mapReady = true;
        client_.setTimerFactory(&timers_);
        client_.onConnect = [this](bool ok) {
            if (ok)
                client_.login(L"10086");
        };
        client_.regOnEnterMapInfo([this](const MapInitInfor* info) {
            data_.setMapInitInfo(info);
            entered_ = true;
        });
        client_.init();
        startUi();
    }
    // The game's screen, as a start makes it; a new start has a message bus
    // of its own, as a new process.
    void startUi()
    {
        LiteMsg* bus = &bus_;
        if (ui_) {
            ui_.reset();
            laterBuses_.push_back(std::make_unique<LiteMsg>());
            bus = laterBuses_.back().get();
            bus->init();
            scopes_.push_back(std::make_unique<ScopedPublish>(svc::LiteMsg, static_cast<I_LiteMsg*>(bus)));
        }
        ui_ = std::make_unique<UI>();
        // As the world fills it: the definition of an item id.
        ui_->itemInfoHook = [](int id, SItem& item) { item.id = id; };
        ui_->start();
        boost::any none;
        bus->sendMsg(bus->getMsgId(L"_msg_game_camera_start"), none);
        task_ = dynamic_cast<Task*>(ui_->task());
    }
    // A new player's first answer: the control choice, which hides the HUD
    // (the task line with it) until confirmed.
    void answerTheChoice()
    {
        ControlMethod& choice = ui_->onScreenControls()->method();
        ASSERT_TRUE(choice.visible());
        tap(choice.choice(0));
        tap(choice.okButton());
        ASSERT_FALSE(choice.visible());
    }
    void TearDown() override
    {
        ui_.reset();
        while (!scopes_.empty())
            scopes_.pop_back(); // the later publications first
        delete block_.configCache;
        block_.configCache = nullptr;
        std::wcsncpy(Plug::context()->writableDir, savedWritable_, 511);
        useroptions::open();
        WidgetTest::TearDown();
    }
    bool until(const std::function<bool()>& done)
    {
        return nettest::pumpUntil(
            done, [this] { client_.update(); }, nettest::kWaitMs);
    }
    std::optional<nlohmann::json> event(const std::string& ev, const std::string& what)
    {
        return peer_->waitFor(
            [&](const nlohmann::json& e) { return e.value("ev", "") == ev && e.value("what", "") == what; }, 20000,
            [this] { client_.update(); });
    }
    bool tap(UIButton* b)
    {
        if (!b || !b->getImage())
            return false;
        const Rect2D r = b->getImage()->getAbsoluteRect();
        xEvent::xTouchInput t;
        t.X = (r.x1 + r.x2) / 2;
        t.Y = (r.y1 + r.y2) / 2;
        t.Event = xEvent::TOUCH_PRESSED_DOWN;
        ui_->eventTouch(t);
        t.Event = xEvent::TOUCH_LEFT_UP;
        return ui_->eventTouch(t);
    }
    // What the local player does for a placement of the held planks: the
    // insertion to the server, and the placement reported to the screen.
    void placePlank(int n)
    {
        ins_cube c;
        c.x = 10 + n;
        c.y = 70;
        c.z = 10;
        c.type = 5;
        ASSERT_TRUE(client_.insertCube(&c, EditSound::Silent));
        ui_->onTaskEvent(2, 5, 1, nullptr);
    }
    std::wstring line() { return task_ && task_->lineText() ? task_->lineText()->getText() : L"(none)"; }

    wchar_t savedWritable_[512] = {};
    std::unique_ptr<testpeer::PeerProcess> peer_;
    LiteMsg bus_;
    std::vector<std::unique_ptr<LiteMsg>> laterBuses_;
    DataCenter data_;
    NetClient client_;
    testsupport::KeyTexts lang_;
    testsupport::ChosenServer server_;
    std::vector<std::unique_ptr<ScopedPublish>> scopes_;
    std::unique_ptr<UI> ui_;
    Task* task_ = nullptr;
    bool entered_ = false;
};

TEST_F(QuestsAgainstPeer, FivePlanksClaimedTheNextTaskTheTipAndTheGuideArrive)
{
    ASSERT_NE(nullptr, task_);
    ASSERT_TRUE(client_.start("127.0.0.1", peer_->port()));
    ASSERT_TRUE(until([this] { return entered_; })) << "never entered the map";
    ASSERT_TRUE(event("served", "task"));
    ASSERT_TRUE(until([this] { return task_->currentTask() == 101; })) << "the first task never arrived";
    EXPECT_EQ(L"(none)", line()) << "the line over the control choice";
    answerTheChoice();
    EXPECT_EQ(L"任务摆放木板 0/5", line());

    // A claim before the work is done: the button is not there, and a claim
    // sent anyway is refused by the server's own count.
    EXPECT_FALSE(task_->claimable());
    client_.completeMainTask(101);
    auto early = event("refused", "claim");
    ASSERT_TRUE(early);
    EXPECT_EQ(101, (*early)["id"]);

    for (int n = 0; n < 4; ++n)
        placePlank(n);
    EXPECT_EQ(L"任务摆放木板 4/5", line());
    placePlank(4);
    EXPECT_EQ(L"任务摆放木板 5/5已完成", line());

    ASSERT_TRUE(tap(task_->lineButton()));
    ASSERT_TRUE(task_->isOpen());
    ASSERT_TRUE(task_->completeButton() && task_->completeButton()->isVisible());
    ASSERT_TRUE(tap(task_->completeButton()));
    auto claim = event("served", "claim");
    ASSERT_TRUE(claim) << "the peer never accepted the claim";
    EXPECT_EQ(101, (*claim)["id"]);
    EXPECT_EQ(6, (*claim)["reward"][0]) << "the reward item goes into the bag";

    ASSERT_TRUE(until([this] { return task_->currentTask() == 102; })) << "the next task never arrived";
    ASSERT_NE(nullptr, ui_->tipText());
    EXPECT_TRUE(ui_->tipText()->guiElement()->isVisible());
    EXPECT_EQ(0u, std::wstring(ui_->tipText()->getText()).find(L"获得经验值x20")) << "the reward tip";
    // The newbie task started the guide: its first step, under the task panel
    // while it is open, on screen once it is closed.
    ASSERT_NE(nullptr, ui_->guideCard());
    EXPECT_EQ(L"phoneUI/guide/step1.png", ui_->guideCard()->picture());
    ASSERT_NE(nullptr, ui_->guideCard()->image());
    EXPECT_EQ(L"请完成新手任务", std::wstring(task_->titleText()->getText()));
    ASSERT_TRUE(task_->isOpen());
    EXPECT_FALSE(ui_->guideCard()->image()->isVisible());
    xEvent::xKeyInput esc;
    esc.Key = 27;
    esc.PressedDown = false;
    ui_->eventKey(esc);
    ui_->eventUser(userevent::TimeElapsed, 60);
    EXPECT_TRUE(ui_->guideCard()->image()->isVisible());
}

TEST_F(QuestsAgainstPeer, SixPlanksStayCountedAcrossMapEntriesAndANewStartAndTheClaimPaysTheExperience)
{
    ASSERT_NE(nullptr, task_);
    ASSERT_TRUE(client_.start("127.0.0.1", peer_->port()));
    ASSERT_TRUE(until([this] { return entered_; })) << "never entered the map";
    ASSERT_TRUE(event("served", "task"));
    ASSERT_TRUE(until([this] { return task_->currentTask() == 101; }));
    answerTheChoice();
    for (int n = 0; n < 6; ++n)
        placePlank(n);
    ASSERT_EQ(L"任务摆放木板 6/5已完成", line());

    // The way home and back to the main world: the server names the task
    // at each map entry, and at the entry after a new start of the game.
    const struct {
        const char* what;
        const wchar_t* map;
        bool newStart;
    } entries[] = {{"the way home", L"Home", false}, {"back to the main world", L"MainMap", false},
                   {"a new start", L"MainMap", true}};
    for (const auto& e : entries) {
        if (e.newStart)
            startUi();
        ASSERT_TRUE(client_.enterMap(e.map, nullptr));
        ASSERT_TRUE(event("served", "task")) << e.what;
        ASSERT_TRUE(until([this] { return task_->currentTask() == 101; })) << e.what;
        EXPECT_EQ(L"任务摆放木板 6/5已完成", line()) << e.what;
    }

    // The claim: the tip names 20 experience, and the character panel's
    // 经验 shows the 20 the server paid.
    ASSERT_TRUE(tap(task_->lineButton()));
    ASSERT_TRUE(task_->isOpen());
    ASSERT_TRUE(task_->completeButton() && task_->completeButton()->isVisible()) << "完成任务 after the new start";
    ASSERT_TRUE(tap(task_->completeButton()));
    auto exp = event("served", "experience");
    ASSERT_TRUE(exp) << "the claim paid no experience";
    EXPECT_EQ(20, (*exp)["amount"]);
    ASSERT_TRUE(event("served", "claim")) << "the peer never accepted the claim";
    ASSERT_TRUE(until([this] { return task_->currentTask() == 102; }));
    ASSERT_NE(nullptr, ui_->tipText());
    EXPECT_EQ(0u, std::wstring(ui_->tipText()->getText()).find(L"获得经验值x20"));
    ASSERT_TRUE(until([this] { return ui_->levels().getExp() == 20; })) << "the experience never reached the counter";
    Avatar* avatar = ui_->avatar();
    ASSERT_TRUE(avatar && avatar->attribute(3));
    EXPECT_EQ(L"20", std::wstring(avatar->attribute(3)->getText())) << "the character panel's 经验";
}

} // namespace
