// The reconnecting notice end to end: the real network client against the
// protocol test peer playing the game server, the real screen on the null
// driver. The peer drops the link, the notice shows with its board and
// loading bar, the client reconnects after its delay and the notice goes. A
// server away for a minute: the client tries again every 8 s, sends nothing
// meanwhile, and the notice goes once the server is back. While it shows it
// takes every key: neither the bag nor the store opens over it.
#include "UiFixture.h"

#include "contracts/I_Store.h"
#include "inventory/BagKit.h"
#include "net/NetClient.h"
#include "net/NetTestUtil.h"
#include "net/PeerProcess.h"
#include "ui/hud/GameDisconnectUI.h"
#include "widgets/UIButton.h"

#include <gtest/gtest.h>

namespace uitest {
namespace {

using nettest::pumpUntil;
using testpeer::PeerProcess;

class ReconnectNoticeE2eTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        net_.setTimerFactory(&timers_);
        net_.onConnect = [this](bool ok) {
            connected_ = ok;
            if (ok)
                net_.login(L"10086");
        };
        net_.init();
        realNet_ = std::make_unique<ScopedPublish>(svc::NetClient, static_cast<I_NetClient*>(&net_));
    }
    void TearDown() override
    {
        ui_.reset();
        realNet_.reset();
        UiTest::TearDown();
    }
    // Time passes as the frame loop lets it: the shared timers run, then the
    // client delivers what its link brought.
    void advance(int ms)
    {
        clock_.advanceMs(ms);
        for (int i = 0; i < 4; ++i)
            timers_.update();
        net_.update();
    }

    // The client connects to the peer and signs in; the peer has taken it.
    void connect()
    {
        ASSERT_TRUE(net_.start("127.0.0.1", peer_.port()));
        ASSERT_TRUE(pumpUntil([&] { return connected_; }, [&] { net_.update(); }, nettest::kWaitMs));
        ASSERT_TRUE(peer_.waitEvent("accepted", nettest::kWaitMs));
    }

    // A key pressed and released, as the window delivers it.
    void stroke(irr::EKEY_CODE key)
    {
        for (bool down : {true, false}) {
            irr::SEvent e{};
            e.EventType = irr::EET_KEY_INPUT_EVENT;
            e.KeyInput.Key = key;
            e.KeyInput.PressedDown = down;
            engine_->device()->postEventFromUser(e);
        }
    }

    PeerProcess peer_{{"--serve"}};
    NetClient net_;
    bool connected_ = false;
    std::unique_ptr<ScopedPublish> realNet_;
};

TEST_F(ReconnectNoticeE2eTest, TheNoticeShowsWhileTheLinkIsLostAndGoesWhenTheClientIsBack)
{
    ASSERT_TRUE(peer_.ok());
    ui_->start();
    enterMap();
    connect();
    ASSERT_FALSE(HasFatalFailure());
    GameDisconnectUI* notice = ui_->reconnectNotice();
    ASSERT_NE(nullptr, notice);
    EXPECT_FALSE(notice->isShown());

    peer_.command("link drop");
    ASSERT_TRUE(
        peer_.waitFor([](const nlohmann::json& e) { return e.value("ev", "") == "link"; }, nettest::kWaitMs));
    ASSERT_TRUE(pumpUntil([&] { return notice->isShown(); }, [&] { advance(10); }, nettest::kWaitMs));
    EXPECT_TRUE(textShown(notice->message()));
    for (int t = 0; t < 600; t += 20)
        advance(20);
    EXPECT_NE(nullptr, notice->background());
    EXPECT_NE(nullptr, notice->frameImage());

    // The client tries again after its delay; the notice goes once it is back.
    advance(NetClient::kReconnectDelayMs);
    ASSERT_TRUE(pumpUntil([&] { return !notice->isShown(); }, [&] { advance(20); }, nettest::kWaitMs));
    EXPECT_FALSE(textShown(notice->message()));
    EXPECT_EQ(nullptr, notice->background());
    EXPECT_EQ(nullptr, notice->frameImage());
    ASSERT_TRUE(peer_.waitFor([](const nlohmann::json& e) { return e.value("id", 0) == 29; }, nettest::kWaitMs,
                              [&] { net_.update(); }));
}

TEST_F(ReconnectNoticeE2eTest, AMinuteLongOutageIsRiddenOutWithAnAttemptEveryEightSeconds)
{
    ASSERT_TRUE(peer_.ok());
    int failed = 0;
    net_.onReconnectFail = [&] { ++failed; };
    ui_->start();
    enterMap();
    connect();
    ASSERT_FALSE(HasFatalFailure());
    GameDisconnectUI* notice = ui_->reconnectNotice();
    ASSERT_NE(nullptr, notice);

    peer_.command("link down"); // the server goes away: the link drops and connects are refused
    ASSERT_TRUE(peer_.waitFor(
        [](const nlohmann::json& e) { return e.value("ev", "") == "link" && e.value("what", "") == "down"; },
        nettest::kWaitMs));
    ASSERT_TRUE(pumpUntil([&] { return notice->isShown(); }, [&] { advance(10); }, nettest::kWaitMs));
    EXPECT_FALSE(net_.requestChunk({1, 0, 1})) << "nothing is queued on a lost link";

    // Sixty seconds of the game's time: an attempt 8 s after the loss and
    // every 8 s after each that failed, the notice up all along.
    for (int s = 0; s < 60; ++s) {
        for (int t = 0; t < 1000; t += 100) {
            advance(100);
            // An attempt's refusal comes back through the pump.
            pumpUntil([&] { return net_.linkState() != NetClient::LinkState::Reconnecting; }, [&] { advance(0); },
                      nettest::kWaitMs);
        }
        ASSERT_TRUE(notice->isShown()) << "second " << s;
        EXPECT_NE(NetClient::LinkState::Connected, net_.linkState());
        EXPECT_FALSE(net_.requestChunk({1, 0, 1}));
    }
    EXPECT_GE(failed, 6);
    EXPECT_LE(failed, 7);

    // The server is back: the next attempt gets through and the notice goes.
    peer_.command("link up");
    ASSERT_TRUE(peer_.waitFor(
        [](const nlohmann::json& e) { return e.value("ev", "") == "link" && e.value("what", "") == "up"; },
        nettest::kWaitMs));
    ASSERT_TRUE(pumpUntil([&] { return !notice->isShown(); }, [&] { advance(50); }, nettest::kWaitMs));
    ASSERT_TRUE(peer_.waitFor([](const nlohmann::json& e) { return e.value("id", 0) == 29; }, nettest::kWaitMs,
                              [&] { net_.update(); }));
    EXPECT_EQ(NetClient::LinkState::Connected, net_.linkState());
}

TEST_F(ReconnectNoticeE2eTest, WhileTheNoticeShowsNoKeyOpensTheBagOrTheStoreOverIt)
{
    ASSERT_TRUE(peer_.ok());
    ScopedPublish publishedUi(svc::UI, static_cast<I_UI*>(ui_.get()));
    bagtest::BagKit kit;
    kit.defineItem(4, 0, L"item4");
    PhoneKnapsack& bag = kit.makeBag(4);
    bag.RegisterEvent(); // as the player's module does when the world starts
    ui_->start();
    enterMap();
    connect();
    ASSERT_FALSE(HasFatalFailure());
    GameDisconnectUI* notice = ui_->reconnectNotice();
    ASSERT_NE(nullptr, notice);
    I_HudPanel* store = ui_->store();
    ASSERT_NE(nullptr, store);

    peer_.command("link down");
    ASSERT_TRUE(pumpUntil([&] { return notice->isShown(); }, [&] { advance(10); }, nettest::kWaitMs));
    for (irr::EKEY_CODE key : {irr::KEY_KEY_E, irr::KEY_KEY_P, irr::KEY_KEY_O, irr::KEY_ESCAPE}) {
        SCOPED_TRACE(int(key));
        stroke(key);
        EXPECT_FALSE(bag.isOpen());
        EXPECT_FALSE(store->isOpen());
        EXPECT_FALSE(ui_->isAnyPanelOpen());
        EXPECT_TRUE(notice->isShown());
        ASSERT_NE(nullptr, notice->quitButton());
        EXPECT_TRUE(notice->quitButton()->isVisible()) << "its way out stays in sight";
    }

    // The server is back: the notice goes and the keys are the game's again.
    ASSERT_TRUE(peer_.take("link up"));
    ASSERT_TRUE(pumpUntil([&] { return !notice->isShown(); }, [&] { advance(50); }, nettest::kWaitMs));
    stroke(irr::KEY_KEY_E);
    EXPECT_TRUE(bag.isOpen());
    stroke(irr::KEY_KEY_E);
    EXPECT_FALSE(bag.isOpen());
    stroke(irr::KEY_KEY_P);
    EXPECT_TRUE(store->isOpen());
}

} // namespace
} // namespace uitest
