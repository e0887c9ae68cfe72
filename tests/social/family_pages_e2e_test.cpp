// The ranking boards and the family's pages against the protocol test peer:
// the player opens each board and visits a row, donates, takes and hands in a
// family task, and buys family goods, and the peer's own figures decide.
#include "FamilyFixture.h"

#include "contracts/I_PropsPurchase.h"
#include "core/data/DataCenter.h"
#include "net/NetClient.h"
#include "net/NetTestUtil.h"
#include "net/PeerProcess.h"
#include "social/rankingList.h"

#include <gtest/gtest.h>

namespace familytest {
namespace {

using testpeer::PeerProcess;

constexpr int kKeyX = 88;

class HeldBag : public testsupport::NullBag {
public:
    std::map<int, int> counts;
    int getItemCount(int id) override { return counts.count(id) ? counts[id] : 0; }
};

class FamilyPagesPlay : public FamilyTest {
protected:
    void SetUp() override
    {
        FamilyTest::SetUp();
        netScope_.reset();
        netScope_ = std::make_unique<uitest::ScopedPublish>(svc::NetClient, static_cast<I_NetClient*>(&net));
        dataScope_ = std::make_unique<uitest::ScopedPublish>(svc::DataCenter, static_cast<I_DataCenter*>(&data));
        bagScope_ = std::make_unique<uitest::ScopedPublish>(svc::Knapsack, static_cast<I_Knapsack*>(&bag));
        net.init();
    }
    void TearDown() override
    {
        ui_.reset();
        bagScope_.reset();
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
    // The peer's event for a request of the family pages, or null.
    std::optional<nlohmann::json> served(const std::string& request)
    {
        return peer.waitFor(
            [&](const nlohmann::json& e) {
                return e.value("ev", "") == "served" &&
                       (e.value("what", "") == "family page" || e.value("what", "") == "family") &&
                       e.value("request", "") == request;
            },
            15000, [this] { net.update(); });
    }
    void command(const std::string& line)
    {
        peer.command(line);
        peer.command("ping x");
        peer.waitEvent("pong", nettest::kWaitMs, [this] { net.update(); });
    }
    rankingList& boards() { return *static_cast<rankingList*>(ui_->ranking()); }
    SelectButtonWithTxt* visitButton(int id)
    {
        for (const auto& r : boards().rows())
            if (r.visit && r.id == id)
                return r.button.get();
        return nullptr;
    }

    PeerProcess peer{{"--serve", "--families", "--bag", "--store", "--coins", "800"}};
    NetClient net;
    DataCenter data;
    HeldBag bag;
    std::unique_ptr<uitest::ScopedPublish> dataScope_, bagScope_;
};

TEST_F(FamilyPagesPlay, BoardsDonationATaskAndFamilyGoods)
{
    ASSERT_TRUE(connect());
    ui_->start();
    enterMap();
    peer.command("sync id 4242");
    ASSERT_TRUE(until([&] { return ui_->ownPlayerId() == 4242; }));
    command("family into 7 0");
    peer.command("sync family_id 7");
    ASSERT_TRUE(until([&] { return ui_->ownFamilyId() == 7; }));

    // The home board: the player is second, with the value the peer keeps.
    ui_->eventKey(release(kKeyX));
    ASSERT_TRUE(until([&] { return boards().rows().size() >= 3 && boards().myValueText() == L"25"; }));
    EXPECT_EQ(L"2", std::wstring(boards().rankText()->getText()));
    EXPECT_EQ(nullptr, visitButton(4242));
    tap(visitButton(9001));
    auto entered = peer.waitFor(
        [](const nlohmann::json& e) {
            return e.value("ev", "") == "frame" && e.value("id", 0) == 21 &&
                   e["fields"].value("cmdType", "") == "EnterMap";
        },
        15000, [this] { net.update(); });
    ASSERT_TRUE(entered);
    EXPECT_NE(std::string::npos, entered->dump().find("9001"));
    EXPECT_FALSE(boards().isOpen());

    // The family boards: the own family has no visit button; another's visit goes there.
    for (int tab : {1, 2}) {
        ui_->eventKey(release(kKeyX));
        ASSERT_TRUE(until([&] { return boards().rows().size() == 5; })) << "the home board first";
        tap(boards().tabs()[tab].get());
        const std::wstring own = tab == 1 ? L"54" : L"120";
        ASSERT_TRUE(until([&] { return boards().rows().size() >= 5 && boards().myValueText() == own; })) << tab;
        EXPECT_EQ(nullptr, visitButton(7));
        tap(visitButton(12));
        auto visited = served("enter_family_home");
        ASSERT_TRUE(visited);
        EXPECT_EQ(12, visited->value("family", 0));
    }

    // K: the information page of family 7; the middle donation.
    ui_->eventKey(release(kKeyK));
    ASSERT_TRUE(until([&] { return family().infoPage() != nullptr; }));
    tap(button(L"家族信息/捐献1.png"));
    ASSERT_TRUE(until([&] { return family().donatePage() && family().donationButtons().size() == 3; }));
    tap(family().donationButtons()[1].get());
    auto donated = served("donate_family_feats");
    ASSERT_TRUE(donated);
    EXPECT_EQ(8, donated->value("code", -1));
    EXPECT_EQ(500, donated->value("cost", 0)) << "the peer's own figures";
    ASSERT_TRUE(until([&] { return tipShown() == L"捐款成功" && family().merit() == 560; }));
    ASSERT_TRUE(until([&] { return family().donatePage() && family().donationButtons().size() == 3; }));
    EXPECT_NE(std::wstring::npos, path(family().donationButtons()[1]->getImage()).find(L"捐献3.png"))
        << "used up for today";

    // A task: the free refresh, then the hand-in with what the bag holds.
    tap(family().pageButtons().back().get()); // the page's close switch
    EXPECT_FALSE(family().isOpen());
    ui_->eventKey(release(kKeyK));
    ASSERT_TRUE(until([&] { return family().infoPage() != nullptr; }));
    tap(family().tabButtons()[2].get());
    ASSERT_NE(nullptr, family().activityPage());
    tap(family().activityButtons()[0].get());
    ASSERT_TRUE(until([&] { return family().taskPage() != nullptr; }));
    runFor(1100); // the countdown the peer gave (0 s) runs out at the next tick
    ASSERT_NE(nullptr, button(L"家族活动/家族任务/免费刷新1.png"));
    tap(button(L"家族活动/家族任务/免费刷新1.png"));
    ASSERT_TRUE(until([&] { return family().taskPage() && family().taskId() > 0 && family().taskState() == 1; }));
    bag.counts = {{5, 20}};
    tap(button(L"家族活动/家族任务/完成任务1.png"));
    auto handed = served("申请完成家族任务");
    ASSERT_TRUE(handed);
    EXPECT_EQ(0, handed->value("code", -1));
    ASSERT_TRUE(until([&] { return family().taskState() == 2 && tipShown() == L"任务成功获得功勋 40"; }));

    // Family goods: the first slot, bought with the merit the peer counts.
    tap(family().pageButtons().back().get()); // the task page's close switch: back to the activities
    ASSERT_NE(nullptr, family().activityPage());
    tap(family().activityButtons()[1].get());
    ASSERT_TRUE(until([&] { return family().storePage() && family().buyButtons().size() == 6; }));
    tap(family().buyButtons()[0].get());
    ASSERT_TRUE(family().purchase()->isOpen());
    tapAt(399 + 115, 168 + 330);
    auto bought = served("购买家族物品");
    ASSERT_TRUE(bought);
    EXPECT_EQ("购买成功", bought->value("answer", ""));
    ASSERT_TRUE(until([&] { return tipShown() == L"购买成功" && family().merit() == 580; }));
}

} // namespace
} // namespace familytest
