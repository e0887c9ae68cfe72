// The events panel, the activities window, the online rewards and the daily
// sign-in against the protocol test peer as their server: each opened with
// its key as the player would, each claim tapped on its button; the peer
// judges every claim by its own count (the player's level, the minutes online
// it counts, the days it keeps), puts the rewards into the bag and refuses a
// second claim of the same reward.
#include "../ui/WidgetFixture.h"

#include "base/SItem.h"
#include "core/config/UserOptions.h"
#include "core/plug/PlugContext.h"
#include "core/data/DataCenter.h"
#include "core/msg/LiteMsg.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "inventory/BagKit.h"
#include "net/NetClient.h"
#include "net/NetRecords.h"
#include "net/NetTestUtil.h"
#include "net/PeerProcess.h"
#include "quests/events/Activity.h"
#include "quests/events/OnlineRewards.h"
#include "quests/events/Promotions.h"
#include "quests/events/QianDaoReward.h"
#include "quests/store/PropsPurchase.h"
#include "quests/store/StoreUI.h"
#include "support/ManualClock.h"
#include "support/TestSupport.h"
#include "support/ModuleDoubles.h"
#include "ui/UI.h"
#include "ui/hud/Avatar.h"
#include "ui/hud/SettingPanel.h"
#include "widgets/ORButton.h"

#include <IGUIElement.h>
#include <boost/any.hpp>
#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace {

using testsupport::ScopedPublish;

class EventsAgainstPeer : public widgettest::WidgetTest, protected bagtest::BagKit {
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // A returning player's own options folder: the control scheme chosen,
        // so no first-run choice holds the keys.
        std::wcsncpy(oldWritable_, Plug::context()->writableDir, 511);
        const std::string dir = testsupport::makeTempDir() + "/";
        std::ofstream(dir + "user_option.xml")
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<set><operatorMethod>1</operatorMethod></set>\n";
        std::wcsncpy(Plug::context()->writableDir, std::wstring(dir.begin(), dir.end()).c_str(), 511);
        useroptions::open();
        std::vector<std::string> args{"--serve",    "--bag",    "--events", "--events-level", "25",
                                      "--events-minutes", "25", "--map-type", "0",        "--place",
                                      "700",      "7000",     "700",      "--store",        "--coins",
                                      "100"};
        for (const std::string& a : morePeerArgs())
            args.push_back(a);
        peer_ = std::make_unique<testpeer::PeerProcess>(args);
        ASSERT_TRUE(peer_->ok());
        bus_.init();
        scopes_.push_back(std::make_unique<ScopedPublish>(svc::LiteMsg, static_cast<I_LiteMsg*>(&bus_)));
        scopes_.push_back(std::make_unique<ScopedPublish>(svc::DataCenter, static_cast<I_DataCenter*>(&data_)));
        scopes_.push_back(std::make_unique<ScopedPublish>(svc::NetClient, static_cast<I_NetClient*>(&client_)));
        scopes_.push_back(std::make_unique<ScopedPublish>(svc::MultiLanguage, static_cast<I_MultiLanguage*>(&lang_)));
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
        // The bag as the client hears it: slot -> (item, count).
        client_.regOnKnapsackProp([this](const Prop* p) {
            if (!p)
                return;
            Prop r; // records of a batch lie unaligned in its payload
            std::memcpy(&r, p, sizeof r);
            if (r.kind == 0)
                bag_[r.slot] = {r.itemId, r.count};
        });
        client_.init();
        ui_ = std::make_unique<UI>();
        ui_->itemInfoHook = [](int id, SItem& item) { item.id = id; };
        ui_->start();
    }
    // What a fixture's player holds beyond a new player's.
    virtual std::vector<std::string> morePeerArgs() const { return {}; }
    void TearDown() override
    {
        ui_.reset();
        scopes_.clear();
        if (bag) {
            bag.reset();
            PhoneKnapsack::resetShared();
        }
        delete block_.configCache;
        block_.configCache = nullptr;
        std::wcsncpy(Plug::context()->writableDir, oldWritable_, 511);
        useroptions::open();
        WidgetTest::TearDown();
    }
    wchar_t oldWritable_[512] = {0};
    // The game's inventory with the definitions of the peer's goods, so that
    // the store shows them (it lists only goods whose item it knows).
    void withBag()
    {
        PhoneKnapsack::resetShared();
        for (int id : {4, 5, 14, 6101, 5002, 7042})
            defineItem(id, 0, (L"item" + std::to_wstring(id)).c_str());
        makeBag(4);
        scopes_.push_back(std::make_unique<ScopedPublish>(svc::Knapsack, static_cast<I_Knapsack*>(bag.get())));
    }
    // Connects, enters the map and starts the game view (which asks for the online rows).
    void enter()
    {
        ASSERT_TRUE(client_.start("127.0.0.1", peer_->port()));
        ASSERT_TRUE(until([this] { return entered_; })) << "never entered the map";
        boost::any none;
        bus_.sendMsg(bus_.getMsgId(L"_msg_game_camera_start"), none);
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
    int held(int item)
    {
        int n = 0;
        for (const auto& [slot, entry] : bag_)
            n += entry.first == item ? entry.second : 0;
        return n;
    }
    void press(int code)
    {
        xEvent::xKeyInput k;
        k.Key = code;
        k.PressedDown = true;
        ui_->eventKey(k);
        k.PressedDown = false;
        ui_->eventKey(k);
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

    std::unique_ptr<testpeer::PeerProcess> peer_;
    LiteMsg bus_;
    DataCenter data_;
    NetClient client_;
    testsupport::KeyTexts lang_;
    std::vector<std::unique_ptr<ScopedPublish>> scopes_;
    std::unique_ptr<UI> ui_;
    std::map<int, std::pair<int, int>> bag_;
    bool entered_ = false;
};

TEST_F(EventsAgainstPeer, TheLevelRaceIsClaimedOnceAndItsItemsReachTheBag)
{
    auto* p = dynamic_cast<Promotions*>(ui_->promotions());
    ASSERT_NE(nullptr, p);
    enter();
    ASSERT_TRUE(until([p] { return p->race().rows.size() == 3; })) << "the race never arrived";
    press(89); // Y
    ASSERT_TRUE(p->isOpen());
    ASSERT_EQ(2u, p->claimButtons().size()) << "level 25 reaches the rows of 10 and 20";
    ASSERT_EQ(1u, p->rowButtons().size()) << "the row of 30 is grey";
    const int before = held(6101);

    ASSERT_TRUE(tap(p->claimButtons()[0]));
    auto granted = event("served", "race claim");
    ASSERT_TRUE(granted);
    EXPECT_EQ(0, (*granted)["row"]);
    ORButton* first = p->claimButtons()[0];
    ASSERT_TRUE(until([first] { return first->getState() == ORButton::Claimed; }));
    ASSERT_TRUE(until([&] { return held(6101) == before + 3; })) << "three apples into the bag";
    // The row's 100 gold go onto the player's coins, and the HUD's counter hears it.
    Avatar* avatar = ui_->avatar();
    ASSERT_NE(nullptr, avatar);
    ASSERT_TRUE(until([avatar] { return std::wstring(avatar->moneyText()->getText()) == L"200"; }))
        << "the race's gold never reached the coin counter";
    // Its 50 experience: the gain shown over the hotbar, the total on the bar.
    ASSERT_TRUE(until([this] { return ui_->levels().getExp() == 50; })) << "the race's experience never arrived";
    EXPECT_EQ(L"获得经验 50", std::wstring(ui_->hotbar().expText()->getText()));
    EXPECT_TRUE(ui_->hotbar().expText()->guiElement()->isVisible());

    // The same row again, straight to the server: refused, nothing more in the bag.
    client_.sendCmd(L"全民冲级_领取", L"0");
    auto again = event("refused", "race claim");
    ASSERT_TRUE(again);
    EXPECT_EQ("已领取", (*again)["why"]);
    tap(p->rowButtons()[0]);
    client_.sendCmd(L"全民冲级_领取", L"2");
    auto early = event("refused", "race claim");
    ASSERT_TRUE(early);
    EXPECT_EQ(2, (*early)["row"]) << "the grey row's tap sent nothing before it";
    EXPECT_EQ(before + 3, held(6101));
    press(27); // Esc
    EXPECT_FALSE(p->isOpen());
}

TEST_F(EventsAgainstPeer, RewardsInDollarsExperienceAndPointsReachTheirCounters)
{
    auto* p = dynamic_cast<Promotions*>(ui_->promotions());
    auto* o = dynamic_cast<OnlineRewards*>(ui_->onlineRewards());
    ASSERT_TRUE(p && o);
    withBag();
    enter();
    Avatar* avatar = ui_->avatar();
    ASSERT_NE(nullptr, avatar);
    auto coins = [avatar] { return std::wstring(avatar->moneyText()->getText()); };
    ASSERT_TRUE(until([&] { return p->race().rows.size() == 3 && o->rows().size() == 3; }));
    ASSERT_TRUE(until([&] { return coins() == L"100"; })) << "the starting coins never showed";

    // The race's row of level 20: five planks and $ 20.
    press(89); // Y
    ASSERT_EQ(2u, p->claimButtons().size());
    const int planks = held(4);
    ASSERT_TRUE(tap(p->claimButtons()[1]));
    auto raced = event("served", "race claim");
    ASSERT_TRUE(raced);
    EXPECT_EQ(1, (*raced)["row"]);
    ASSERT_TRUE(until([&] { return coins() == L"120"; })) << "the race's dollars never reached the coin counter";
    ASSERT_TRUE(until([&] { return held(4) == planks + 5; }));
    press(89);

    // Thirty minutes online: the 10-minute row (20 experience, two apples)
    // and the 30-minute row (美刀x50, eight planks, two logs) are both due.
    peer_->command("events minutes 30");
    ASSERT_TRUE(until([o] { return o->minutes() == 30; }));
    press(82); // R
    ASSERT_TRUE(o->isOpen());
    ASSERT_EQ(3u, o->rowButtons().size());
    ASSERT_TRUE(tap(o->rowButtons()[0]));
    ASSERT_TRUE(event("served", "online reward"));
    ASSERT_TRUE(until([this] { return ui_->levels().getExp() == 20; })) << "the online experience never arrived";
    EXPECT_EQ(L"获得经验 20", std::wstring(ui_->hotbar().expText()->getText()));

    ASSERT_TRUE(tap(o->rowButtons()[1]));
    auto paid = event("served", "online reward");
    ASSERT_TRUE(paid);
    EXPECT_EQ(2, (*paid)["id"]);
    ASSERT_TRUE(until([&] { return coins() == L"170"; })) << "美刀x50 never reached the coin counter";
    ASSERT_NE(nullptr, ui_->tipText());
    const std::wstring told = ui_->tipText()->getText();
    EXPECT_NE(std::wstring::npos, told.find(L"美刀x50")) << "the 获得 line names what came";
    ASSERT_TRUE(until([&] { return held(4) == planks + 5 + 8; }));

    // The hour's row: its 50 points, told as the server's new total, show
    // on the store's points page (the activities window's points button).
    press(82);
    peer_->command("events minutes 60");
    ASSERT_TRUE(until([o] { return o->minutes() == 60; }));
    press(82);
    ASSERT_TRUE(tap(o->rowButtons()[2]));
    auto points = event("served", "points");
    ASSERT_TRUE(points);
    EXPECT_EQ(50, (*points)["points"]);
    auto* store = static_cast<storeUI*>(ui_->store());
    ASSERT_NE(nullptr, store);
    ASSERT_TRUE(until([store] { return store->points() == 50; })) << "the points never arrived";
    press(82);
    auto* a = dynamic_cast<CActivity*>(ui_->activity());
    ASSERT_NE(nullptr, a);
    press(72); // H
    ASSERT_TRUE(a->isOpen());
    ASSERT_TRUE(tap(a->pointsButton()));
    ASSERT_TRUE(store->isOpen());
    EXPECT_EQ(kStorePagePoints, store->pageType());
    EXPECT_EQ(L"50", std::wstring(store->pointsText()->getText()));
    EXPECT_TRUE(store->pointsText()->guiElement()->isVisible());
    ASSERT_NE(nullptr, store->pointsNotice());
    EXPECT_EQ(L"积分不能购买", std::wstring(store->pointsNotice()->getText())) << "said before any 确定";
    EXPECT_TRUE(store->pointsNotice()->guiElement()->isVisible());

    // 苹果 (20 a batch) on the points page: priced against the 50 points, and
    // its 确定 says that nothing is bought with points, sending nothing.
    auto tipNow = [this] { return ui_->tipText() ? std::wstring(ui_->tipText()->getText()) : std::wstring(); };
    ASSERT_TRUE(tap(store->buyButton(2)));
    auto* popup = dynamic_cast<PropsPurchase*>(store->popup());
    ASSERT_TRUE(popup && popup->isOpen());
    ASSERT_TRUE(tap(popup->button(3)));
    EXPECT_EQ(L"2", std::wstring(popup->quantityText()->getText()));
    ASSERT_TRUE(tap(popup->button(3)));
    EXPECT_EQ(L"积分不足", tipNow()) << "three batches cost 60 points";
    ASSERT_TRUE(tap(popup->button(0)));
    EXPECT_EQ(L"积分不能购买", tipNow());
    EXPECT_TRUE(popup->isOpen());

    // The coins' page buys the same goods: the server's first purchase is
    // this one batch, not the two of the points page.
    ASSERT_TRUE(tap(popup->button(1)));
    press(80); // P closes the store, P opens it on the coins' page
    ASSERT_FALSE(store->isOpen());
    press(80);
    ASSERT_TRUE(store->isOpen());
    ASSERT_EQ(kStorePageGoods, store->pageType());
    ASSERT_TRUE(tap(store->buyButton(2)));
    ASSERT_TRUE(popup->isOpen());
    ASSERT_TRUE(tap(popup->button(0)));
    auto bought = event("served", "purchase");
    ASSERT_TRUE(bought);
    EXPECT_EQ(6101, (*bought)["item"]);
    EXPECT_EQ(5, (*bought)["count"]);
}

// A player who kept 50 points from an earlier run.
class KeptPlayerAgainstPeer : public EventsAgainstPeer {
protected:
    std::vector<std::string> morePeerArgs() const override { return {"--events-points", "50"}; }
};

TEST_F(KeptPlayerAgainstPeer, TheKeptPointsShowFromTheFirstEntryAndTheBarsAreMeasuredByTheLevel)
{
    withBag();
    enter();
    Avatar* avatar = ui_->avatar();
    ASSERT_NE(nullptr, avatar);
    auto bars = [avatar] {
        std::wstring all;
        for (I_Text* t : {avatar->hpText(), avatar->hungerText(), avatar->thirstText()})
            all += (t ? std::wstring(t->getText()) : L"-") + L" ";
        return all;
    };
    // Level 25 of the level table: 340 hit points, 100 hunger, 148 thirst,
    // all in full on arrival.
    ASSERT_TRUE(until([&] { return bars() == L"340/340 100/100 148/148 "; })) << "the arrival: " << bars();

    // The points total came with the map entry, before the game view: the
    // points page shows it at its first opening.
    auto* store = static_cast<storeUI*>(ui_->store());
    ASSERT_NE(nullptr, store);
    EXPECT_EQ(50, store->points());
    press(72); // H
    auto* a = dynamic_cast<CActivity*>(ui_->activity());
    ASSERT_TRUE(a && a->isOpen());
    ASSERT_TRUE(tap(a->pointsButton()));
    ASSERT_TRUE(store->isOpen());
    EXPECT_EQ(L"50", std::wstring(store->pointsText()->getText()));
    EXPECT_TRUE(store->pointsNotice()->guiElement()->isVisible());
    press(27);

    // A server that tells the values before the level: once the level is
    // told, every bar is measured by it (hit points 90 of level 2's 110).
    peer_->command("sync hp 90");
    peer_->command("sync thirst 99");
    ASSERT_TRUE(until([&] { return bars() == L"90/340 100/100 99/148 "; })) << bars();
    peer_->command("sync lv 2");
    ASSERT_TRUE(until([&] { return bars() == L"90/110 100/100 99/102 "; })) << "after the level: " << bars();
}

TEST_F(EventsAgainstPeer, TheActivitiesShowTheReportedCardsAndEnterAsksForTheCopy)
{
    // 12:00 local: the daily activity (all day) and the dated one (2016 to 2036) are running.
    testsupport::ManualWallClock wall;
    auto* a = dynamic_cast<CActivity*>(ui_->activity());
    ASSERT_NE(nullptr, a);
    enter();
    press(72); // H
    ASSERT_TRUE(a->isOpen());
    ASSERT_TRUE(event("served", "activities"));
    ASSERT_TRUE(until([a] {
        return a->items().size() >= 2 && a->items()[0]->hasCard() && a->items()[1]->hasCard();
    })) << "no cards";
    ActivityItem* arena = a->items()[0].get();
    EXPECT_EQ(1, arena->aid);
    EXPECT_EQ(ActivityItem::State::Enter, arena->state);
    EXPECT_EQ(L"剩余次数∞", std::wstring(arena->remainingText->getText()));
    ASSERT_TRUE(tap(arena->stateButton));
    auto copy = event("served", "activity copy");
    ASSERT_TRUE(copy);
    EXPECT_EQ(1, (*copy)["aid"]);
    EXPECT_FALSE(a->isOpen());
}

TEST_F(EventsAgainstPeer, AnOnlineRewardDueByThePeersCountIsClaimedOnceAndTheSideButtonBlinks)
{
    auto* o = dynamic_cast<OnlineRewards*>(ui_->onlineRewards());
    ASSERT_NE(nullptr, o);
    enter();
    ASSERT_TRUE(event("served", "online rows"));
    ASSERT_TRUE(until([o] { return o->rows().size() == 3; }));
    EXPECT_EQ(25, o->minutes());
    ASSERT_NE(nullptr, ui_->sideBar());
    EXPECT_TRUE(ui_->sideBar()->onlineRewardButton()->isBlinking()) << "the 10-minute row is due";

    press(82); // R
    ASSERT_TRUE(o->isOpen());
    ASSERT_EQ(3u, o->rowButtons().size());
    ORButton* ten = o->rowButtons()[0];
    ORButton* thirty = o->rowButtons()[1];
    EXPECT_EQ(ORButton::Claimable, ten->getState());
    EXPECT_EQ(ORButton::Unmet, thirty->getState());
    const int before = held(6101);
    ASSERT_TRUE(tap(ten));
    auto granted = event("served", "online reward");
    ASSERT_TRUE(granted);
    EXPECT_EQ(1, (*granted)["id"]);
    ASSERT_TRUE(until([ten] { return ten->getState() == ORButton::Claimed; })) << "231 marks the row";
    ASSERT_TRUE(until([&] { return held(6101) == before + 2; }));

    client_.getOnlineReward(1);
    auto again = event("refused", "online reward");
    ASSERT_TRUE(again);
    EXPECT_EQ("taken", (*again)["why"]);
    client_.getOnlineReward(2);
    auto early = event("refused", "online reward");
    ASSERT_TRUE(early);
    EXPECT_EQ("not due", (*early)["why"]);

    // The server's own minutes: five more make the 30-minute row due.
    press(82);
    EXPECT_FALSE(ui_->sideBar()->onlineRewardButton()->isBlinking());
    peer_->command("events minutes 30");
    ASSERT_TRUE(until([o] { return o->minutes() == 30; }));
    EXPECT_TRUE(ui_->sideBar()->onlineRewardButton()->isBlinking());
}

// The game's own minutes ran ahead of the server's (five minutes of the
// game's clock, none of the peer's): the 30-minute row is lit, its claim is
// refused, and the player is told so; the row shows the server's count again.
// Once the server's count reaches it, the same button claims it.
TEST_F(EventsAgainstPeer, AClaimTheServerRefusesIsToldAndTheRowFollowsTheServersCount)
{
    auto* o = dynamic_cast<OnlineRewards*>(ui_->onlineRewards());
    ASSERT_NE(nullptr, o);
    enter();
    ASSERT_TRUE(until([o] { return o->rows().size() == 3; }));
    press(82); // R
    ASSERT_TRUE(o->isOpen());
    for (int minute = 0; minute < 5; ++minute) {
        clock_.advanceMs(60000);
        timers_.update();
    }
    ASSERT_EQ(30, o->minutes());
    ORButton* thirty = o->rowButtons()[1];
    ASSERT_EQ(ORButton::Claimable, thirty->getState());
    auto tipNow = [this] { return ui_->tipText() ? std::wstring(ui_->tipText()->getText()) : std::wstring(); };

    ASSERT_TRUE(tap(thirty));
    auto refused = event("refused", "online reward");
    ASSERT_TRUE(refused);
    EXPECT_EQ("not due", (*refused)["why"]);
    ASSERT_TRUE(until([&] { return tipNow() == L"领取失败"; })) << "the refusal was not told";
    EXPECT_TRUE(ui_->tipText()->guiElement()->isVisible());
    EXPECT_EQ(25, o->minutes()) << "the server's count";
    EXPECT_EQ(L"25分钟", std::wstring(o->minutesText()->getText()));
    EXPECT_EQ(ORButton::Unmet, o->rowButtons()[1]->getState());
    EXPECT_FALSE(o->rowButtons()[1]->enabled);

    peer_->command("events minutes 30");
    ASSERT_TRUE(until([o] { return o->minutes() == 30; }));
    press(82);
    press(82);
    ASSERT_TRUE(o->isOpen());
    ASSERT_EQ(ORButton::Claimable, o->rowButtons()[1]->getState());
    ASSERT_TRUE(tap(o->rowButtons()[1]));
    auto paid = event("served", "online reward");
    ASSERT_TRUE(paid);
    EXPECT_EQ(2, (*paid)["id"]);
    ASSERT_TRUE(until([&] { return tipNow().rfind(L"获得", 0) == 0; })) << "the grant was not told";
    ASSERT_TRUE(event("served", "online rows")) << "the list after the claim";
    ASSERT_TRUE(until([o] { return o->rowButtons()[1]->getState() == ORButton::Claimed; }));
    EXPECT_EQ(0u, tipNow().find(L"获得")) << "a granted claim is no refusal";
}

// Two rows claimed one right after the other: the list the server sends after
// the first claim comes before the second one's answer, and is no refusal of
// it. Both are paid, both rows turn, and the player is never told 领取失败.
TEST_F(EventsAgainstPeer, TwoQuickClaimsAreBothPaidAndNeitherIsToldRefused)
{
    auto* o = dynamic_cast<OnlineRewards*>(ui_->onlineRewards());
    ASSERT_NE(nullptr, o);
    enter();
    ASSERT_TRUE(until([o] { return o->rows().size() == 3; }));
    peer_->command("events minutes 30");
    ASSERT_TRUE(until([o] { return o->minutes() == 30; }));
    press(82); // R
    ASSERT_TRUE(o->isOpen());
    ORButton* ten = o->rowButtons()[0];
    ORButton* thirty = o->rowButtons()[1];
    ASSERT_EQ(ORButton::Claimable, ten->getState());
    ASSERT_EQ(ORButton::Claimable, thirty->getState());

    ASSERT_TRUE(tap(ten));
    ASSERT_TRUE(tap(thirty));
    // Every tip shown on the way, as each pump leaves it.
    std::vector<std::wstring> told;
    auto watch = [&] {
        client_.update();
        const std::wstring now = ui_->tipText() && ui_->tipText()->guiElement()->isVisible()
                                     ? std::wstring(ui_->tipText()->getText())
                                     : std::wstring();
        if (!now.empty() && (told.empty() || told.back() != now))
            told.push_back(now);
    };
    int paid = 0, lists = 0;
    auto counted = peer_->waitFor(
        [&](const nlohmann::json& e) {
            paid += e.value("ev", "") == "served" && e.value("what", "") == "online reward";
            lists += e.value("ev", "") == "served" && e.value("what", "") == "online rows";
            return paid == 2 && lists == 2;
        },
        20000, watch);
    ASSERT_TRUE(counted) << "the two claims and their lists";
    ASSERT_TRUE(nettest::pumpUntil(
        [&] {
            return o->rowButtons().size() == 3 && o->rowButtons()[0]->getState() == ORButton::Claimed &&
                   o->rowButtons()[1]->getState() == ORButton::Claimed && o->rows()[0].received &&
                   o->rows()[1].received;
        },
        watch, nettest::kWaitMs));
    for (int i = 0; i < 5; ++i)
        watch(); // whatever else is on its way
    EXPECT_EQ(0, std::count(told.begin(), told.end(), std::wstring(L"领取失败")));
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(0u, told.back().find(L"获得"));
}

TEST_F(EventsAgainstPeer, TheSignInClaimsTheAvailableDayOnceAndItsCellTurns)
{
    auto* q = dynamic_cast<QianDaoReward*>(ui_->signIn());
    ASSERT_NE(nullptr, q);
    enter();
    ASSERT_TRUE(until([q] { return q->days().size() == 7; }));
    ASSERT_NE(nullptr, ui_->sideBar());
    EXPECT_TRUE(ui_->sideBar()->signInButton()->isBlinking()) << "day 3 is available";

    press(85); // U
    ASSERT_TRUE(q->isOpen());
    ASSERT_TRUE(event("served", "sign-in days"));
    ASSERT_NE(nullptr, q->claimButton());
    EXPECT_EQ(ORButton::Claimable, q->claimButton()->getState());
    const int before = held(4);
    ASSERT_TRUE(tap(q->claimButton()));
    auto granted = event("served", "sign-in");
    ASSERT_TRUE(granted);
    EXPECT_EQ(3, (*granted)["day"]);
    ASSERT_TRUE(until([q] { return q->cellPictures().size() == 7 && q->cellPictures()[2] == L"每日签到/2.png"; }));
    ASSERT_NE(nullptr, ui_->tipText());
    EXPECT_EQ(L"领取成功", std::wstring(ui_->tipText()->getText()));
    ASSERT_TRUE(until([&] { return held(4) == before + 10; })) << "ten planks into the bag";

    // Closing asks for the days again: day 3 now claimed, nothing blinks.
    press(85);
    ASSERT_TRUE(until([q] { return q->days().size() == 7 && q->days()[2].claimed; }));
    EXPECT_FALSE(ui_->sideBar()->signInButton()->isBlinking());
    const unsigned char day3[4] = {3, 0, 0, 0};
    client_.sendNamedMsg(L"get_day_checkIn_reward", day3, 4);
    ASSERT_TRUE(event("refused", "sign-in"));
    ASSERT_TRUE(until([this] { return std::wstring(ui_->tipText()->getText()) == L"领取失败"; }));
    EXPECT_EQ(before + 10, held(4));
}

} // namespace
