// A new player against the protocol test peer: the screen asks for
// registration once the UI's handlers are in place, the player registers,
// renames in the options dialog, changes options, and after a restart the
// options are read back from "user_option.xml".
#include "SettingsFixture.h"

#include "core/msg/LiteMsg.h"
#include "net/NetClient.h"
#include "net/NetTestUtil.h"
#include "net/PeerProcess.h"
#include "ui/UI.h"
#include "ui/options/Options.h"
#include "ui/options/PlayerSex.h"
#include "widgets/TrackBar.h"

#include <boost/any.hpp>

namespace settingstest {
namespace {

xEvent::xKeyInput keyO()
{
    xEvent::xKeyInput k;
    k.Key = 79;
    k.PressedDown = false;
    return k;
}

class SettingsAgainstPeer : public SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        writeUserOptions("<set><背景声音>50</背景声音><游戏声音>50</游戏声音><visibility>5</visibility>"
                         "<视角速度>8</视角速度><operatorMethod>3</operatorMethod></set>");
        bag.counts[Options::kRenameCard] = 1;
        bus.init();
        busScope = std::make_unique<testsupport::ScopedPublish>(svc::LiteMsg, static_cast<I_LiteMsg*>(&bus));
        client.setTimerFactory(&timers_);
        client.onConnect = [this](bool ok) { connected = ok; };
        client.init();
        netScope =
            std::make_unique<testsupport::ScopedPublish>(svc::NetClient, static_cast<I_NetClient*>(&client));
        block_.mapReady = true;
    }
    void TearDown() override
    {
        ui.reset();
        netScope.reset();
        busScope.reset();
        delete block_.configCache;
        block_.configCache = nullptr;
        SettingsTest::TearDown();
    }
    bool until(const std::function<bool()>& done)
    {
        return nettest::pumpUntil(
            done, [this] { client.update(); }, nettest::kWaitMs);
    }
    std::optional<nlohmann::json> served(const std::string& what)
    {
        return peer.waitFor(
            [&](const nlohmann::json& e) { return e.value("ev", "") == "served" && e.value("what", "") == what; },
            nettest::kWaitMs, [this] { client.update(); });
    }
    void enterGame()
    {
        ui = std::make_unique<UI>();
        ui->start();
        ui->playerSex()->makeTextField = [this] { return field; };
        ui->options()->makeTextField = [this] { return field; };
        boost::any none;
        bus.sendMsg(bus.getMsgId(L"_msg_game_camera_start"), none);
    }

    testpeer::PeerProcess peer{{"--serve", "--register"}};
    LiteMsg bus;
    NetClient client;
    bool connected = false;
    std::unique_ptr<testsupport::ScopedPublish> busScope, netScope;
    std::unique_ptr<UI> ui;
};

TEST_F(SettingsAgainstPeer, ANewPlayerRegistersRenamesAndTheOptionsSurviveARestart)
{
    ASSERT_TRUE(peer.ok());
    ASSERT_TRUE(client.start("127.0.0.1", peer.port()));
    ASSERT_TRUE(until([this] { return connected; }));
    enterGame();

    // The UI tells the server its handlers are in place; the server sends the
    // player's id and asks for a registration.
    ASSERT_TRUE(served("ask register"));
    PlayerSex* screen = ui->playerSex();
    ASSERT_TRUE(until([&] { return screen->isOpen() && screen->idKnown(); }));
    EXPECT_EQ(L"4242", screen->idText());
    EXPECT_TRUE(ui->isAnyPanelOpen());

    peer.command("taken 小明");
    // The peer reads its commands in order: once it answers the ping, the name is taken.
    peer.command("ping taken");
    ASSERT_TRUE(peer.waitFor([](const nlohmann::json& e) { return e.value("ev", "") == "pong"; }, nettest::kWaitMs,
                             [this] { client.update(); }));
    field->enter(L"小明");
    tap(*screen, screen->buttons()[0].get());
    auto refused = served("register");
    ASSERT_TRUE(refused);
    EXPECT_FALSE((*refused)["ok"].get<bool>());
    ASSERT_TRUE(until([&] { return screen->state() == PlayerSex::NameTaken; }));

    tap(*screen, screen->lightButtons()[3].get()); // the female portrait
    field->enter(L"小红花");
    tap(*screen, screen->buttons()[0].get());
    auto registered = served("register");
    ASSERT_TRUE(registered);
    EXPECT_TRUE((*registered)["ok"].get<bool>());
    EXPECT_EQ(4242, (*registered)["id"]);
    EXPECT_EQ("小红花", (*registered)["name"]);
    EXPECT_EQ(2, (*registered)["sex"]);
    EXPECT_TRUE((*registered)["terminated"].get<bool>());
    ASSERT_TRUE(until([&] { return !screen->isOpen(); }));
    EXPECT_EQ(L"小红花", registeredName());
    // No method stored yet: the chooser asks.
    EXPECT_TRUE(ui->panel(UI::Panel::ControlMethod)->isOpen());
    ui->panel(UI::Panel::ControlMethod)->close();

    // Rename in the options dialog (O).
    ui->eventKey(keyO());
    Options* options = ui->options();
    ASSERT_TRUE(options->isOpen());
    EXPECT_STREQ(L"小红花", options->nameText()->getText());
    field->enter(L"小红");
    tap(*options, options->buttons()[2].get());
    auto renamed = served("rename");
    ASSERT_TRUE(renamed);
    EXPECT_EQ("小红", (*renamed)["name"]);
    ASSERT_TRUE(until([&] { return options->renameState() == Options::Renamed; }));
    EXPECT_EQ(L"小红", registeredName());
    EXPECT_EQ(L"小红", options->nickName());

    // The start point is recorded with the server.
    tap(*options, options->buttons()[5].get());
    ASSERT_TRUE(served("start point"));

    // Options changed by dragging, then a restart reads them back.
    options->trackBars()[0]->setValue(30);
    options->trackBars()[2]->setValue(9);
    options->eventTouch(false, 1, 1);
    ui->eventKey(keyO());
    EXPECT_FALSE(options->isOpen());
    ui.reset();

    useroptions::open();
    Options again;
    again.loadOptions();
    EXPECT_EQ(30, sound.music);
    EXPECT_EQ(30, useroptions::get()->getInt(L"set.背景声音"));
    EXPECT_EQ(9, useroptions::get()->getInt(L"set.visibility"));
    EXPECT_EQ(8, useroptions::get()->getInt(L"set.视角速度"));
    EXPECT_NE(std::string::npos, userOptionsFile().find("<visibility>9</visibility>"));
}

} // namespace
} // namespace settingstest
