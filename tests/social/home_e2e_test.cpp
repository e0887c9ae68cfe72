// Edit rights in a personal home against the protocol test peer playing the
// home server, one connection playing two players in turn ("home me"): a
// visitor's edit in someone's home is refused and the visitor applies; the
// owner reads the application in the home log and agrees; the visitor's next
// edit reaches the server and is echoed; the owner removes the right on the
// permission panel, and the visitor's next edit, still let through by the
// client's filter, is refused by the server, not echoed, and the application
// is offered again. The visitor's edits pass the edit filter the local player
// installs, fed by the map entries and region lists the peer sends.
#include "HomeFixture.h"

#include "core/data/DataCenter.h"
#include "engine/input/I_TxtInput.h"
#include "net/NetClient.h"
#include "net/NetTestUtil.h"
#include "net/PeerProcess.h"
#include "player/EditFilter.h"
#include "world/PermissionChecker.h"

#include <gtest/gtest.h>

namespace hometest {
namespace {

using testpeer::PeerProcess;

constexpr int kOwner = 3021, kVisitor = 5001;

class HomePlay : public HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        netScope_.reset();
        netScope_ = std::make_unique<uitest::ScopedPublish>(svc::NetClient, static_cast<I_NetClient*>(&net));
        dataScope_ = std::make_unique<uitest::ScopedPublish>(svc::DataCenter, static_cast<I_DataCenter*>(&data));
        inputScope_ = std::make_unique<uitest::ScopedPublish>(svc::TxtInput, static_cast<I_TxtInput*>(nullptr));
        clearPermittedHomes(checker);
        net.init();
    }
    void TearDown() override
    {
        ui_.reset();
        clearPermittedHomes(checker);
        inputScope_.reset();
        dataScope_.reset();
        HomeTest::TearDown();
    }
    bool until(const std::function<bool()>& done)
    {
        return nettest::pumpUntil(
            done, [this] { net.update(); }, nettest::kWaitMs);
    }
    bool served(const std::function<bool(const nlohmann::json&)>& match)
    {
        return peer.waitFor(match, nettest::kWaitMs, [this] { net.update(); }).has_value();
    }
    bool servedHome(const std::string& request, int code)
    {
        return served([&](const nlohmann::json& e) {
            return e.value("ev", "") == "served" && e.value("what", "") == "home" &&
                   e.value("request", "") == request && e.value("code", -100) == code;
        });
    }
    void command(const std::string& line)
    {
        peer.command(line);
        peer.command("ping x");
        peer.waitEvent("pong", nettest::kWaitMs, [this] { net.update(); });
    }
    // The client becomes that player: the server syncs its id and hands over its notices.
    void become(int id)
    {
        command("home me " + std::to_string(id));
        ASSERT_TRUE(until([&] { return home().playerId() == id; }));
    }
    // What the local player does with its map entries, region lists and permit hooks.
    void wirePlayer()
    {
        I_SCENE* scene = net.getScene();
        scene->regOnEnterMapInfo([this](const MapInitInfor* m) {
            data.setMapInitInfo(m);
            switchPermissionChecker(checker, checkerKindForMapType(m->mapType));
            ui_->onMapInit(m);
        });
        net.onProtectedLots = [this](const ProtectedLot* lots) {
            if (lots && lots->count >= 0)
                loadCheckerRegions(checker, reinterpret_cast<const std::int32_t*>(lots), 4 + 28 * lots->count);
        };
        ui_->onPermitAdded = [](int id) { addPermittedHome(id); };
        ui_->onPermitRemoved = [](int id) { removePermittedHome(id); };
        EditFilterServices s;
        s.checkPermission = [this](pos_t<int> c) { return checkPermission(checker, c); };
        s.permissionDialog = [this](int kind) { ui_->permissionDialog(kind); };
        filter = makeEditFilter(std::move(s));
    }
    // The visitor digs a cube of the home: the filter decides whether it goes out.
    bool dig()
    {
        const pos_t<int> cube{target.x, target.y, target.z};
        if (!filter(cube))
            return false;
        net.digCube(cube, EditSound::Heard);
        return true;
    }
    bool echoed()
    {
        return served([&](const nlohmann::json& e) {
            return e.value("ev", "") == "served" && e.value("what", "") == "dig echo" &&
                   e.value("x", -1) == target.x;
        });
    }
    bool refusedByServer()
    {
        return served([&](const nlohmann::json& e) {
            return e.value("ev", "") == "refused" && e.value("what", "") == "home edit" &&
                   e.value("player", 0) == kVisitor;
        });
    }
    void openPermissionPanel()
    {
        key(kKeyJ);
        ASSERT_TRUE(home().isHomePanelOpen());
        tap(home().permissionButton());
        ASSERT_TRUE(home().isPermissionPanelOpen());
    }

    PeerProcess peer{{"--serve", "--homes", "--world", "4"}};
    NetClient net;
    DataCenter data;
    CheckerHolder checker;
    std::function<bool(pos_t<int>)> filter;
    pos_t<int> target{32, 40, 32}; // inside the homes' region around the world's middle
    std::unique_ptr<uitest::ScopedPublish> dataScope_, inputScope_;
};

TEST_F(HomePlay, RefusedAppliesGrantedEchoedRemovedRefusedAgain)
{
    ASSERT_TRUE(nettest::connectTo(net, peer.port()));
    ui_->start();
    enterMap();
    wirePlayer();
    command("home add " + std::to_string(kOwner) + " 阿木 20");
    become(kVisitor);

    // The visitor goes to the owner's home by its id, through the back bar.
    key(kKeyJ);
    home().idField().setText(std::to_wstring(kOwner));
    tap(home().enterButton());
    runFor(4000);
    ASSERT_TRUE(until([&] { return home().map().owner == kOwner && home().walls().size() == 4u; }));
    // The region list follows the map entry.
    ASSERT_TRUE(until([&] { return checkPermission(checker, target) == PermNotGranted; }));

    // Without rights the edit is refused and the application offered.
    EXPECT_FALSE(dig());
    ASSERT_NE(nullptr, home().promptBox());
    tap(home().okButton());
    ASSERT_TRUE(servedHome("apply", 0));

    // The owner sees the visit and the application and agrees.
    become(kOwner);
    ASSERT_TRUE(until([&] { return home().visitorLog().size() == 2u; }));
    key(kKeyJ);
    ASSERT_EQ(2u, home().logButtons().size());
    tapLogButton(0);
    ASSERT_NE(nullptr, home().confirmBox());
    tap(home().okButton());
    ASSERT_TRUE(servedHome("allowedOptMap", 0));
    key(kKeyJ);

    // The visitor is told; the edit now reaches the server, which echoes it.
    become(kVisitor);
    ASSERT_TRUE(
        until([&] { return std::binary_search(permittedHomes().begin(), permittedHomes().end(), kOwner); }));
    ASSERT_TRUE(dig());
    EXPECT_TRUE(echoed());

    // The owner removes the right on the permission panel.
    become(kOwner);
    openPermissionPanel();
    ASSERT_TRUE(until([&] { return home().rows().size() == 1u; }));
    EXPECT_EQ(std::wstring(L"临时"), home().rows()[0]->texts()[2]->getText());
    tap(home().rows()[0]->buttons()[1].get()); // remove
    ASSERT_TRUE(servedHome("update_player_permission", 0));
    ASSERT_TRUE(until([&] { return tipShown() == L"权限操作成功"; }));
    ASSERT_TRUE(until([&] { return home().isPermissionPanelOpen() && home().rows().empty(); }));
    key(kKeyEsc);
    EXPECT_FALSE(home().isOpen());

    // The client still lets the edit out; the server refuses it in place of
    // the echo, and the application is offered again.
    become(kVisitor);
    ASSERT_TRUE(dig());
    EXPECT_TRUE(refusedByServer());
    ASSERT_TRUE(until([&] { return home().promptBox() != nullptr; }));
}

} // namespace
} // namespace hometest
