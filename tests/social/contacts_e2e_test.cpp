// The contacts and team screens against the protocol test peer playing the
// friends and team server: the player asks a player seen nearby, accepts a
// waiting request and deletes a friend; then tries a full team, which the
// server refuses, founds a team, another player joins, the leader's dungeon
// vote runs to an agreement, the leader kicks the member and leaves, and a
// team still listed full but with room again takes the player.
#include "ContactsFixture.h"

#include "core/data/DataCenter.h"
#include "engine/input/I_TxtInput.h"
#include "net/NetClient.h"
#include "net/NetTestUtil.h"
#include "net/PeerProcess.h"

#include <gtest/gtest.h>

#include <map>

namespace contactstest {
namespace {

using testpeer::PeerProcess;

constexpr int kKeyI = 73, kKeyT = 84;

class ContactsPlay : public ContactsTest {
protected:
    void SetUp() override
    {
        ContactsTest::SetUp();
        netScope_.reset();
        netScope_ = std::make_unique<uitest::ScopedPublish>(svc::NetClient, static_cast<I_NetClient*>(&net));
        dataScope_ = std::make_unique<uitest::ScopedPublish>(svc::DataCenter, static_cast<I_DataCenter*>(&data));
        inputScope_ = std::make_unique<uitest::ScopedPublish>(svc::TxtInput, static_cast<I_TxtInput*>(nullptr));
        net.init();
    }
    void TearDown() override
    {
        ui_.reset();
        inputScope_.reset();
        dataScope_.reset();
        ContactsTest::TearDown();
    }
    bool connect()
    {
        return nettest::connectTo(net, peer.port());
    }
    bool until(const std::function<bool()>& done)
    {
        return nettest::pumpUntil(
            done, [this] { net.update(); }, nettest::kWaitMs);
    }
    // The peer's answer to a request of that name: its result code or state.
    int served(const std::string& what, const std::string& request)
    {
        auto ev = peer.waitFor(
            [&](const nlohmann::json& e) {
                return e.value("ev", "") == "served" && e.value("what", "") == what &&
                       e.value("request", "") == request;
            },
            15000, [this] { net.update(); });
        if (!ev)
            return -200;
        return ev->value(what == "friend" ? "code" : "state", -100);
    }
    void command(const std::string& line)
    {
        peer.command(line);
        peer.command("ping x");
        peer.waitEvent("pong", nettest::kWaitMs, [this] { net.update(); });
    }
    bool hasFriend(int id)
    {
        const auto& f = contacts().friends();
        return std::any_of(f.begin(), f.end(), [id](const contacts::FriendInfo& i) { return i.playerId == id; });
    }

    PeerProcess peer{{"--serve", "--friends"}};
    NetClient net;
    DataCenter data;
    std::unique_ptr<uitest::ScopedPublish> dataScope_, inputScope_;
};

TEST_F(ContactsPlay, FriendsThenATeamAndItsDungeonVote)
{
    ASSERT_TRUE(connect());
    ui_->start();
    enterMap();
    peer.command("sync id 4242");
    ASSERT_TRUE(until([&] { return ui_->ownPlayerId() == 4242; }));
    // The player manager's part (its own tests cover it): the attributes of a
    // player in view reach the UI as a nearby player with the name it knows.
    const std::map<int, std::wstring> names = {{2000, L"阿明"}, {2001, L"小红"}, {2002, L"大壮"}};
    net.onOtherPlayerAttr = [&](int id, const wchar_t*, int level) {
        auto it = names.find(id);
        if (it != names.end())
            ui_->addNearbyPlayer(id, it->second.c_str(), level);
    };
    command("friends nearby 2000 2001 2002");
    ASSERT_TRUE(until([&] { return contacts().nearbyPlayers().size() == 3; }));

    // I: two friends and a waiting request.
    ui_->eventKey(release(kKeyI));
    ASSERT_TRUE(until([&] { return contacts().friendRows().size() == 2 && contacts().applies().size() == 1; }));
    EXPECT_EQ(L"老王", contacts().textsUnder(contacts().friendRows()[0])[0]);

    // Ask 小红, seen nearby.
    tap(contacts().tabs()[1].get());
    tap(contacts().button(L"添加/添加好友.png", 1));
    EXPECT_EQ(10, served("friend", "申请添加好友"));
    ASSERT_TRUE(until([&] { return tipShown() == L"已经成功将申请发送给对方"; }));
    EXPECT_EQ(1, contacts().currentTab());
    EXPECT_EQ(2u, contacts().nearbyPlayers().size());

    // Accept the request of 石匠 (3003).
    ASSERT_TRUE(until([&] { return contacts().button(L"好友/同意.png") != nullptr; }));
    tap(contacts().button(L"好友/同意.png"));
    EXPECT_EQ(5, served("friend", "同意添加好友"));
    ASSERT_TRUE(until([&] { return tipShown() == L"添加好友成功"; }));
    EXPECT_FALSE(contacts().isOpen());
    ui_->eventKey(release(kKeyI));
    // The friend list and the request list come back as two answers, in either order.
    ASSERT_TRUE(until([&] { return contacts().friendRows().size() == 3 && contacts().applies().empty(); }));
    EXPECT_TRUE(hasFriend(3003));

    // Delete Lily (3002, the second row).
    tap(contacts().button(L"好友/关闭.png", 1));
    EXPECT_EQ(7, served("friend", "删除好友"));
    ASSERT_TRUE(until([&] { return contacts().friendRows().size() == 2 && !hasFriend(3002); }));
    ASSERT_TRUE(until([&] { return tipShown() == L"删除好友成功"; }));
    ui_->eventKey(release(kKeyI));

    // T: the teams; a join of the one listed full (5 / 5) is told so and
    // goes to the server, which refuses it.
    ui_->eventKey(release(kKeyT));
    ASSERT_TRUE(until([&] { return team().rowBars().size() == 3; }));
    EXPECT_EQ(3006, team().teams().back().leaderId) << "the full team comes last";
    EXPECT_EQ(L"5 / 5", team().textsUnder(team().rowBars().back())[1]);
    tap(team().joinButtons().back().get());
    EXPECT_EQ(L"队伍已满", tipShown());
    EXPECT_EQ(5, served("team", "add_to_team"));

    // Found a team; the own team and its label come back.
    tap(team().fixedButtons()[0].get());
    EXPECT_EQ(0, served("team", "create_team"));
    ASSERT_TRUE(until([&] { return team().myRows().size() == 1 && team().rowBars().size() == 4; }));
    ASSERT_NE(nullptr, team().teamLabel());
    EXPECT_EQ(L"我的队伍1/5", std::wstring(team().teamLabel()->getText()));

    // 大壮 joins; the leader may kick him.
    command("team join 2002");
    ASSERT_TRUE(until([&] { return team().myRows().size() == 2; }));
    EXPECT_EQ(1u, team().kickButtons().size());
    EXPECT_EQ(L"我的队伍2/5", std::wstring(team().teamLabel()->getText()));

    // The dungeon vote: the member agreed already, the player agrees.
    command("team vote");
    ASSERT_TRUE(until([&] { return team().voteDialog() != nullptr; }));
    tap(team().voteButtons()[0].get());
    auto result = peer.waitEvent("vote", nettest::kWaitMs, [this] { net.update(); });
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ("agreed", result->value("result", ""));
    EXPECT_EQ(4242, result->value("leader", 0));
    EXPECT_EQ(nullptr, team().voteDialog());
    EXPECT_TRUE(team().screenOpen());

    tap(team().kickButtons()[0].get());
    EXPECT_EQ(3, served("team", "kick_team"));
    ASSERT_TRUE(until([&] { return team().myRows().size() == 1; }));
    EXPECT_EQ(L"我的队伍1/5", std::wstring(team().teamLabel()->getText()));

    // Leave it: the team left empty goes from the list, the own team and its
    // leave button from the screen, while it stays open.
    ASSERT_NE(nullptr, team().leaveButton());
    tap(team().leaveButton());
    EXPECT_EQ(9, served("team", "exit_team"));
    ASSERT_TRUE(until([&] { return team().rowBars().size() == 3 && team().myTeamArea() == nullptr; }));
    EXPECT_EQ(nullptr, team().leaveButton());
    EXPECT_EQ(nullptr, team().teamLabel());
    EXPECT_TRUE(team().screenOpen());

    // 猎人's team loses two members while the list still shows it full: the
    // join goes out and the server takes the player in.
    command("team found 3006 3 3007 3008");
    const auto rows = team().rowBars().size();
    ASSERT_EQ(3006, team().teams().back().leaderId);
    EXPECT_EQ(L"5 / 5", team().textsUnder(team().rowBars().back())[1]);
    tap(team().joinButtons().back().get());
    EXPECT_EQ(2, served("team", "add_to_team"));
    ASSERT_TRUE(until([&] { return team().myRows().size() == 4; }));
    ASSERT_NE(nullptr, team().teamLabel());
    EXPECT_EQ(L"猎人的队伍4/5", std::wstring(team().teamLabel()->getText()));
    EXPECT_EQ(rows, team().rowBars().size());
}

} // namespace
} // namespace contactstest
