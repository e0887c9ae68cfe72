// The family screen against the protocol test peer playing the family server:
// a player without a family founds one with a typed name, a second player
// applies, the leader agrees, promotes and kicks; demoted by the server behind
// the screen's back, the player's next kick is refused by the server and the
// refusal is shown.
#include "FamilyFixture.h"

#include "core/data/DataCenter.h"
#include "engine/input/I_TxtInput.h"
#include "net/NetClient.h"
#include "net/NetTestUtil.h"
#include "net/PeerProcess.h"

#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

namespace familytest {
namespace {

using testpeer::PeerProcess;

class FamilyPlay : public FamilyTest {
protected:
    void SetUp() override
    {
        FamilyTest::SetUp();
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
        FamilyTest::TearDown();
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
    // The peer's answer to a family request of that name, with its result code.
    int served(const std::string& request)
    {
        auto ev = peer.waitFor(
            [&](const nlohmann::json& e) {
                return e.value("ev", "") == "served" && e.value("what", "") == "family" &&
                       e.value("request", "") == request;
            },
            15000, [this] { net.update(); });
        return ev ? ev->value("code", -100) : -200;
    }
    void command(const std::string& line)
    {
        peer.command(line);
        peer.command("ping x");
        peer.waitEvent("pong", nettest::kWaitMs, [this] { net.update(); });
    }
    void type(const std::string& latin)
    {
        for (char c : latin) {
            irr::SEvent e{};
            e.EventType = irr::EET_KEY_INPUT_EVENT;
            e.KeyInput.Key = static_cast<irr::EKEY_CODE>(irr::KEY_KEY_A + (c - 'a'));
            e.KeyInput.Char = static_cast<wchar_t>(c);
            e.KeyInput.PressedDown = true;
            engine_->device()->postEventFromUser(e);
        }
    }
    SelectButtonWithTxt* action(int id, int nth)
    {
        int seen = 0;
        for (const auto& r : family().rows())
            if (!r.isRow && r.id == id && seen++ == nth)
                return r.button.get();
        return nullptr;
    }
    bool rowSays(int id, const std::wstring& text)
    {
        const auto& rows = family().rows();
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].isRow && rows[i].id == id) {
                const auto texts = family().rowTexts(i);
                return std::find(texts.begin(), texts.end(), text) != texts.end();
            }
        return false;
    }

    PeerProcess peer{{"--serve", "--families"}};
    NetClient net;
    DataCenter data;
    std::unique_ptr<uitest::ScopedPublish> dataScope_, inputScope_;
};

TEST_F(FamilyPlay, FoundApplyAgreePromoteKickAndARefusedKick)
{
    ASSERT_TRUE(connect());
    ui_->start();
    enterMap();
    peer.command("sync id 4242");
    ASSERT_TRUE(until([&] { return ui_->ownPlayerId() == 4242; }));

    // K: no family yet, so the list of families.
    ui_->eventKey(release(kKeyK));
    ASSERT_TRUE(until([&] { return family().listPage() && family().rows().size() == 3; }));
    EXPECT_EQ((std::vector<int>{12, 3, 7}), rowIds());

    // Founding with a typed name.
    tap(button(L"创建家族1.png"));
    ASSERT_NE(nullptr, family().buildDialog());
    type("wolves");
    tap(button(L"创建家族/创建1.png"));
    EXPECT_EQ(0, served("create_family"));
    ASSERT_TRUE(until([&] { return tipShown() == L"操作成功"; }));

    // K again: the information page of the new family, with the player as leader.
    ui_->eventKey(release(kKeyK));
    ASSERT_TRUE(until([&] { return family().infoPage() && family().rows().size() == 1; }));
    EXPECT_EQ(L"wolves", gbkToWide(family().myFamily().name));
    EXPECT_EQ(4242, family().myFamily().leaderId);

    // A second player applies; the leader sees and accepts the application.
    command("family apply 5001 amin 12");
    tap(family().tabButtons()[1].get());
    ASSERT_NE(nullptr, family().memberPage());
    tap(family().memberTabs()[1].get());
    ASSERT_TRUE(until([&] { return rowIds() == std::vector<int>{5001}; }));
    tap(action(5001, 0));
    EXPECT_EQ(0, served("add_to_family"));
    EXPECT_TRUE(rowIds().empty());

    // The information tab asks for the members again; the members tab offers the actions.
    tap(family().tabButtons()[0].get());
    ASSERT_TRUE(until([&] { return family().infoPage() && family().rows().size() == 2; }));
    tap(family().tabButtons()[1].get());
    ASSERT_TRUE(rowSays(5001, L"族员"));
    tap(action(5001, 1)); // promote
    EXPECT_EQ(29, served("updata_family_player_job"));
    ASSERT_TRUE(until([&] { return rowSays(5001, L"长老"); }));
    EXPECT_EQ(L"更新职位成功", tipShown());

    // Kick: the popup, the confirmation, the server's success.
    tap(action(5001, 3));
    ASSERT_NE(nullptr, family().operatePage());
    tap(button(L"成员列表/家族转让/踢出1.png"));
    EXPECT_EQ(3, served("kick_out_family"));
    ASSERT_TRUE(until([&] { return tipShown() == L"成功踢出"; }));
    EXPECT_EQ((std::vector<int>{4242}), rowIds());

    // Another member joins; then the server makes the player a plain member
    // without telling the screen, which still offers the kick. The server refuses it.
    command("family join 5002 ahong 9 2");
    tap(family().tabButtons()[0].get());
    ASSERT_TRUE(until([&] { return family().infoPage() && family().rows().size() == 2; }));
    tap(family().tabButtons()[1].get());
    command("family post 4242 2");
    ASSERT_NE(nullptr, action(5002, 3));
    tap(action(5002, 3));
    tap(button(L"成员列表/家族转让/踢出1.png"));
    EXPECT_EQ(26, served("kick_out_family"));
    ASSERT_TRUE(until([&] { return tipShown() == L"不是长老管理员"; }));

    // The server still has the member: a fresh list shows it, and no more buttons.
    tap(family().tabButtons()[0].get());
    ASSERT_TRUE(until([&] { return family().infoPage() && family().rows().size() == 2; }));
    tap(family().tabButtons()[1].get());
    EXPECT_EQ(2, family().myPost());
    EXPECT_EQ(nullptr, action(5002, 0));
}

} // namespace
} // namespace familytest
