// The visit buttons outside the home screen against the protocol test peer as
// the local world plays it (friends, homes and families): a friend's 参观,
// a home board's 参观 and the family list's 参观领地, each touched as the
// player would, each answered with the map entry of the place it names.
#include "ContactsFixture.h"

#include "core/data/DataCenter.h"
#include "engine/input/I_TxtInput.h"
#include "net/NetClient.h"
#include "net/NetSubInterfaces.h"
#include "net/NetTestUtil.h"
#include "net/PeerProcess.h"
#include "social/rankingList.h"

#include <gtest/gtest.h>

#include <cstring>

namespace contactstest {
namespace {

using testpeer::PeerProcess;

// The keys of the three screens, and Esc.
constexpr int kFriendsKey = 73, kFamilyKey = 75, kBoardsKey = 88, kCloseKey = 27;

class VisitsPlay : public ContactsTest {
protected:
    void SetUp() override
    {
        ContactsTest::SetUp();
        netScope_.reset();
        netScope_ = std::make_unique<uitest::ScopedPublish>(svc::NetClient, static_cast<I_NetClient*>(&net));
        dataScope_ = std::make_unique<uitest::ScopedPublish>(svc::DataCenter, static_cast<I_DataCenter*>(&data));
        inputScope_ = std::make_unique<uitest::ScopedPublish>(svc::TxtInput, static_cast<I_TxtInput*>(nullptr));
        net.init();
        // What the local player keeps of each map entry (its own tests cover it).
        net.getScene()->regOnEnterMapInfo([this](const MapInitInfor* m) {
            if (m)
                entries.push_back(*m);
        });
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
    // The peer's entry of the place: a home by its owner, a territory by its family.
    bool served(const std::string& what, const std::string& request, const std::string& key, int id)
    {
        return peer
            .waitFor(
                [&](const nlohmann::json& e) {
                    return e.value("ev", "") == "served" && e.value("what", "") == what &&
                           e.value("request", "") == request && e.value(key, 0) == id;
                },
                15000, [this] { net.update(); })
            .has_value();
    }
    // The last map entry the client took: its type and the int at a byte offset.
    bool enteredMap(int type, int at, int value)
    {
        return until([&] {
            if (entries.empty() || entries.back().mapType != type)
                return false;
            std::int32_t v = 0;
            std::memcpy(&v, reinterpret_cast<const unsigned char*>(&entries.back()) + at, 4);
            return v == value;
        });
    }
    rankingList& boards() { return *static_cast<rankingList*>(ui_->ranking()); }

    PeerProcess peer{{"--serve", "--friends", "--homes", "--families"}};
    NetClient net;
    DataCenter data;
    std::vector<MapInitInfor> entries;
    std::unique_ptr<uitest::ScopedPublish> dataScope_, inputScope_;
};

TEST_F(VisitsPlay, EachVisitButtonTakesThePlayerToThePlaceItsRowNames)
{
    ASSERT_TRUE(connect());
    ui_->start();
    enterMap();
    peer.command("sync id 4242");
    ASSERT_TRUE(until([&] { return ui_->ownPlayerId() == 4242; }));

    // I: the friends 老王 (3001) and Lily (3002); 参观 on 老王's row.
    ui_->eventKey(release(kFriendsKey));
    ASSERT_TRUE(until([&] { return contacts().friendRows().size() == 2; }));
    ASSERT_EQ(L"老王", contacts().textsUnder(contacts().friendRows()[0])[0]);
    tap(contacts().button(L"添加/参观.png", 0));
    ASSERT_TRUE(served("home", "enter", "home", 3001));
    EXPECT_TRUE(enteredMap(1, 4, 3001)) << "the friend's home";
    EXPECT_TRUE(contacts().isOpen()) << "the screen stays";
    ui_->eventKey(release(kCloseKey));

    // X: the home board; 参观 on 花园's row (9001), a player only the board names.
    ui_->eventKey(release(kBoardsKey));
    ASSERT_TRUE(until([&] { return !boards().rows().empty(); }));
    SelectButtonWithTxt* visit = nullptr;
    for (const auto& r : boards().rows())
        if (r.visit && r.id == 9001)
            visit = r.button.get();
    ASSERT_NE(nullptr, visit);
    tap(visit);
    ASSERT_TRUE(served("home", "enter", "home", 9001));
    EXPECT_TRUE(enteredMap(1, 4, 9001)) << "the board's home";
    EXPECT_FALSE(boards().isOpen());

    // K: the families; 青山会 (7) chosen, 参观领地: its territory, map type 3.
    ui_->eventKey(release(kFamilyKey));
    ASSERT_TRUE(until([&] { return family().listPage() && family().rows().size() == 3; }));
    const auto& rows = family().rows();
    auto row = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.isRow && r.id == 7; });
    ASSERT_NE(rows.end(), row);
    tap(row->button.get());
    ASSERT_EQ(7, family().selectedId());
    tap(button(L"参观领地1.png"));
    ASSERT_TRUE(served("family", "enter_family_home", "family", 7));
    EXPECT_TRUE(enteredMap(3, 100, 7)) << "the family's territory, its id where the like button reads it";
    EXPECT_FALSE(family().isOpen());
}

} // namespace
} // namespace contactstest
