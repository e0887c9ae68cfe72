// The status panel and the death screen against the protocol test peer: the
// peer hurts the player (the panel's HP follows the server's sync), pays it,
// kills it; the screen counts down on the test's clock, the player taps a
// revive choice, the command reaches the peer, and the peer's revive (the
// player placed anew, HP full) ends the screen.
#include "WidgetFixture.h"

#include "core/data/DataCenter.h"
#include "core/msg/LiteMsg.h"
#include "engine/gui/I_Text.h"
#include "net/NetClient.h"
#include "net/NetTestUtil.h"
#include "net/PeerProcess.h"
#include "ui/UI.h"
#include "widgets/UIButton.h"

#include <boost/any.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using testsupport::ScopedPublish;

// Joins a real peer process, the client and the UI through published services. A test commands the
// peer, pumps the client until the effect shows on a widget, and moves game time by hand.
class DeathAgainstPeer : public widgettest::WidgetTest {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        peer_ = std::make_unique<testpeer::PeerProcess>(
            std::vector<std::string>{"--serve", "--map-type", "0", "--place", "700", "7000", "700"});
        // A failure here leaves SetUp early and skips the test body, but TearDown still runs, with
        // the UI and scopes null.
        ASSERT_TRUE(peer_->ok());
        bus_.init();
        busScope_ = std::make_unique<ScopedPublish>(svc::LiteMsg, static_cast<I_LiteMsg*>(&bus_));
        dataScope_ = std::make_unique<ScopedPublish>(svc::DataCenter, static_cast<I_DataCenter*>(&data_));
        netScope_ = std::make_unique<ScopedPublish>(svc::NetClient, static_cast<I_NetClient*>(&client_));
        block_.mapReady = true;

        client_.setTimerFactory(&timers_);
        client_.onConnect = [this](bool ok) {
            if (ok)
                client_.login(L"10086");
        };
        client_.regOnEnterMapInfo([this](const MapInitInfor* info) {
            // Stored before the flag is raised, so a test that has seen entered_ can read the map
            // info at once.
            data_.setMapInitInfo(info); // as the world keeps it
            entered_ = true;
        });
        client_.init();

        ui_ = std::make_unique<UI>();
        ui_->start();
        // The world's part of a revive: the server placing the local player anew.
        client_.onPlayerPosSet = [this](pos_t<int>, int id) {
            // Placements of other ids must not end the death screen.
            if (id == 1)
                ui_->onRevive();
        };
        boost::any none;
        bus_.sendMsg(bus_.getMsgId(L"_msg_game_camera_start"), none);
    }
    void TearDown() override
    {
        // The UI goes while its services are still published; the scopes then close in reverse
        // order of their opening.
        ui_.reset();
        netScope_.reset();
        dataScope_.reset();
        busScope_.reset();
        delete block_.configCache;
        block_.configCache = nullptr;
        WidgetTest::TearDown();
    }
    // Pumps network traffic only. The manual clock stands still, so waiting here never moves the
    // countdown.
    bool until(const std::function<bool()>& done)
    {
        return nettest::pumpUntil(
            done, [this] { client_.update(); }, nettest::kWaitMs);
    }
    // One second of the game's clock.
    void second()
    {
        clock_.advanceMs(1000);
        timers_.update();
    }
    std::optional<nlohmann::json> served(const std::string& what)
    {
        // Keeps the client updating while it waits, and gives back the matching event so the
        // caller can read its other fields.
        return peer_->waitFor(
            [&](const nlohmann::json& e) { return e.value("ev", "") == "served" && e.value("what", "") == what; },
            nettest::kWaitMs, [this] { client_.update(); });
    }
    // Hands the touch straight to the UI, and is true only if both press and release were taken.
    bool touchCentre(UIButton* button)
    {
        const Rect2D r = button->getImage()->getAbsoluteRect();
        xEvent::xTouchInput t;
        t.X = (r.x1 + r.x2) / 2;
        t.Y = (r.y1 + r.y2) / 2;
        t.Event = xEvent::TOUCH_PRESSED_DOWN;
        const bool pressed = ui_->eventTouch(t);
        t.Event = xEvent::TOUCH_LEFT_UP;
        // The release comes first in the expression, so it is delivered even when the press was
        // refused.
        return ui_->eventTouch(t) && pressed;
    }

    // Members die in reverse order, so the client is gone before the peer process.
    std::unique_ptr<testpeer::PeerProcess> peer_;
    LiteMsg bus_;
    DataCenter data_;
    NetClient client_;
    std::unique_ptr<ScopedPublish> busScope_, dataScope_, netScope_;
    std::unique_ptr<UI> ui_;
    bool entered_ = false;
};

TEST_F(DeathAgainstPeer, HurtKilledCountedDownRevivedOnTheSpot)
{
    ASSERT_TRUE(client_.start("127.0.0.1", peer_->port()));
    ASSERT_TRUE(until([this] { return entered_; })) << "never entered the map";
    ASSERT_EQ(0, data_.getMapInitInfo().mapType);
    Avatar* avatar = ui_->avatar();
    ActorHurt* death = ui_->deathScreen();
    ASSERT_TRUE(avatar && death);

    // The payload is hex with the low byte first: 2a is 2 * 16 + 10 = 42.
    peer_->command("named 钱币数量同步 2a000000");
    ASSERT_TRUE(until([&] { return std::wstring(avatar->moneyText()->getText()) == L"42"; }));

    peer_->command("death hurt 30");
    ASSERT_TRUE(served("hurt"));
    ASSERT_TRUE(until([&] { return avatar->hpText() && std::wstring(avatar->hpText()->getText()) == L"70/100"; }));
    EXPECT_FALSE(ui_->isDead());

    // Only 70 HP are left, so a hit of 80 kills, and the panel must show 0 rather than -10.
    peer_->command("death hurt 80");
    ASSERT_TRUE(served("death"));
    ASSERT_TRUE(until([&] { return ui_->isDead(); })) << "the death never reached the screen";
    EXPECT_STREQ(L"0/100", avatar->hpText()->getText());

    // After the first second countdown() is 14, and after the fifteenth it is 0. The choices
    // appear only with the sixteenth.
    for (int number = 15; number >= 1; --number) {
        second();
        ASSERT_NE(nullptr, death->countdownImage()) << number;
        ASSERT_EQ(number - 1, death->countdown());
    }
    EXPECT_TRUE(death->reviveButtons().empty());
    second();
    ASSERT_EQ(4u, death->reviveButtons().size());

    ASSERT_TRUE(touchCentre(death->reviveButtons()[0]));
    auto revive = served("revive");
    ASSERT_TRUE(revive) << "the peer never revived the player";
    EXPECT_EQ("原地复活", (*revive)["mode"]);
    ASSERT_TRUE(until([&] { return !ui_->isDead(); })) << "the revive never ended the screen";
    EXPECT_EQ(nullptr, death->deadImage());
    EXPECT_TRUE(death->reviveButtons().empty());
    // Waited for separately, as the full HP may arrive after the placement that ended the screen.
    ASSERT_TRUE(until([&] { return std::wstring(avatar->hpText()->getText()) == L"100/100"; }));
    // Time goes on: nothing of the death screen comes back.
    for (int i = 0; i < 5; ++i)
        second();
    EXPECT_EQ(nullptr, death->deadImage());
    // -1 means no countdown is running, unlike the 0 of one that has run out.
    EXPECT_EQ(-1, death->countdown());
}

} // namespace
