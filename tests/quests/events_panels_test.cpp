// The events panel, the activities window, the online rewards and the daily
// sign-in on their own: what each shows from the server's records, what its
// buttons send, how its lists drag and snap, its keys, and the answers that
// arrive late or name rows that are not there.
#include "EventsFixture.h"

#include "core/EngineBlock.h"
#include "core/lang/MultiLanguage.h"
#include "core/text/TextConv.h"
#include "engine/gui/I_Text.h"
#include "quests/events/Activity.h"
#include "quests/events/OnlineRewards.h"
#include "quests/events/Promotions.h"
#include "quests/events/QianDaoReward.h"
#include "support/TestSupport.h"
#include "widgets/ORButton.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace {

using eventstest::EventsTest;
using Bytes = std::vector<unsigned char>;

// Writes v low byte first whatever the host's byte order. The cast to unsigned makes the shifts
// well defined for negative values such as -1, which becomes four 0xFF bytes. Nothing checks the
// range, so the caller must size b to at least at + 4 first.
void putI32(Bytes& b, std::size_t at, std::int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + std::size_t(i)] = static_cast<unsigned char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
}

// One row of the race payload. A state of 0 means not yet claimed and 1 means claimed; whether a
// row of state 0 can be claimed follows from current against target.
struct Row {
    int current, target, state;
};

// Builds a race payload: a 282-byte head with the title at 0 and the row count at 278, then 48
// bytes per row. Row 1 therefore starts at 282 + 48 = 330, with its state at 338. Fields not
// written stay zero.
Bytes race(const std::vector<Row>& rows)
{
    Bytes b(282 + 48 * rows.size(), 0);
    // Copies five letters without a terminator; the zero fill behind them ends the string.
    std::memcpy(b.data(), "title", 5);
    putI32(b, 278, int(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        putI32(b, 282 + 48 * i, rows[i].current);
        putI32(b, 286 + 48 * i, rows[i].target);
        putI32(b, 290 + 48 * i, rows[i].state);
        putI32(b, 294 + 48 * i, 0);   // gold
        putI32(b, 302 + 48 * i, 100); // amount
    }
    return b;
}

// A missing text gives "(none)", so a comparison fails with a readable value instead of
// dereferencing null.
std::wstring textOf(I_Text* t) { return t ? std::wstring(t->getText()) : L"(none)"; }

// ---------------------------------------------------------------- events panel

class PromotionsTest : public EventsTest {
protected:
    // The hooks only append to the fixture's lists, so a test can check both the values and how
    // many times a hook was called.
    void SetUp() override
    {
        EventsTest::SetUp();
        p.start();
        p.cameraLock = [this](bool open) { camera.push_back(open); };
        p.hudVisible = [this](bool v) { hud.push_back(v); };
    }
    // Delivers the rows as a server payload. The buffer dies when this returns, and tests read
    // race() afterwards.
    void feed(const std::vector<Row>& rows)
    {
        const Bytes b = race(rows);
        p.onLevelRaceData(b.data(), int(b.size()));
    }
    // Presses and releases the key once, which flips the window between open and closed. Both
    // halves must return false, so other handlers still see the key.
    void toggle()
    {
        EXPECT_FALSE(p.onKey(key(89, true)));
        EXPECT_FALSE(p.onKey(key(89, false))) << "Y is never consumed";
    }
    Promotions p;
};

TEST_F(PromotionsTest, WithoutARaceOnlyTheNoEventPictureShowsAndNewDataWaitsForTheNextOpening)
{
    toggle();
    ASSERT_TRUE(p.isOpen());
    EXPECT_TRUE(widgettest::shown(p.background()));
    EXPECT_NE(nullptr, p.closeButton());
    EXPECT_NE(nullptr, p.noEventButton());
    EXPECT_EQ(nullptr, p.tab());
    EXPECT_EQ(nullptr, p.listArea());
    // Opening reports true to the camera hook and false to the HUD hook, once each.
    EXPECT_EQ((std::vector<bool>{true}), camera);
    EXPECT_EQ((std::vector<bool>{false}), hud);

    // The race arrives while the window is open. It is held, but the widgets are built on opening,
    // so the list appears only after the close and reopen below.
    feed({{12, 10, 0}});
    EXPECT_EQ(nullptr, p.listArea()) << "the open window is not rebuilt";
    toggle();
    EXPECT_FALSE(p.isOpen());
    EXPECT_EQ(nullptr, p.background());
    toggle();
    EXPECT_NE(nullptr, p.tab());
    EXPECT_EQ(nullptr, p.noEventButton());
    ASSERT_NE(nullptr, p.listArea());
    EXPECT_EQ(1u, p.rowFrames().size());
    EXPECT_EQ((std::vector<bool>{true, false, true}), camera);
}

// The four rows cover the cases in order: 25 of 30 is unfinished, 40 of 30 unclaimed is claimable,
// 40 of 30 with state 1 is claimed, and the last has a target of 0, where a percentage would
// divide by zero.
TEST_F(PromotionsTest, RowsShowTheirProgressAndOnlyAClaimableRowSendsAClaim)
{
    feed({{25, 30, 0}, {40, 30, 0}, {40, 30, 1}, {0, 0, 1}});
    toggle();
    ASSERT_EQ(4u, p.bars().size());
    // 25 * 100 / 30 is 83 in whole numbers, and the right edge of the bar follows from that; 40 of
    // 30 would be 133 and is held at the full width, 227.
    EXPECT_EQ(191, p.bars()[0]->getRect().x2) << "25 of 30: 83 per cent of the bar";
    EXPECT_EQ(227, p.bars()[1]->getRect().x2) << "past the target the bar stays full";
    EXPECT_FALSE(p.bars()[3]->isVisible()) << "a target of 0 is no progress: no bar";
    EXPECT_TRUE(p.bars()[0]->isVisible());
    bool counted = false;
    for (I_Text* t : p.texts())
        counted = counted || textOf(t) == L"25/30";
    EXPECT_TRUE(counted);
    // The two button lists do not overlap: a row is in claimButtons while it can be claimed and in
    // rowButtons otherwise, so three plus one accounts for the four rows.
    ASSERT_EQ(3u, p.rowButtons().size()); // grey, claimed, target 0
    ASSERT_EQ(1u, p.claimButtons().size());

    for (UIButton* b : p.rowButtons())
        tap(p, b);
    EXPECT_TRUE(net_.commands.empty()) << "grey and claimed rows send nothing";

    ASSERT_TRUE(tap(p, p.claimButtons()[0]));
    ASSERT_EQ(1u, net_.commands.size());
    EXPECT_EQ(L"全民冲级_领取", net_.commands[0].first);
    // The argument is the row's index counted from 0, sent as text: the claimable row is the
    // second one.
    EXPECT_EQ(L"1", net_.commands[0].second);
    EXPECT_EQ(ORButton::Claimable, p.claimButtons()[0]->getState()) << "nothing changes before the answer";

    // The answer carries no row, only a result word, so the panel must remember which claim is
    // waiting. Success changes both the button on screen and the state held in race().
    p.onClaimResult(L"成功");
    EXPECT_EQ(ORButton::Claimed, p.claimButtons()[0]->getState());
    EXPECT_EQ(1, p.race().rows[1].state);
    // Closing and reopening rebuilds the widgets from race(). Row 1 now has state 1, so its button
    // moves from claimButtons to rowButtons, giving four there.
    toggle();
    toggle();
    EXPECT_TRUE(p.claimButtons().empty()) << "a reopened window builds the row as claimed";
    EXPECT_EQ(4u, p.rowButtons().size());
}

// Result words name no row, so the panel has to tie each one to the claim it sent rather than to
// the last button touched. Both rows start claimable so that a mix-up would show.
TEST_F(PromotionsTest, EachResultBelongsToTheClaimItAnswersWhateverWasTouchedSince)
{
    feed({{40, 30, 0}, {40, 30, 0}});
    toggle();
    ASSERT_EQ(2u, p.claimButtons().size());
    ORButton* first = p.claimButtons()[0];
    ORButton* second = p.claimButtons()[1];
    ASSERT_TRUE(tap(p, first));
    // A finger on the second row's button, lifted elsewhere: no claim.
    const Rect2D r = second->getImage()->getAbsoluteRect();
    // The press lands in the middle of the second button and the release far from it. If the press
    // alone changed the remembered claim, the success below would mark the wrong row.
    p.eventTouch(true, (r.x1 + r.x2) / 2.0f, (r.y1 + r.y2) / 2.0f);
    p.eventTouch(false, 5, 5);
    p.onClaimResult(L"成功");
    EXPECT_EQ(ORButton::Claimed, first->getState());
    EXPECT_EQ(ORButton::Claimable, second->getState());

    ASSERT_TRUE(tap(p, second));
    // A refusal also ends the waiting claim, which is why the success that follows finds nothing
    // to apply to. The row stays claimable and can be tried again.
    p.onClaimResult(L"未完成");
    EXPECT_EQ(ORButton::Claimable, second->getState());
    EXPECT_EQ(0, p.race().rows[1].state);
    p.onClaimResult(L"成功");
    EXPECT_EQ(ORButton::Claimable, second->getState()) << "an answer to no claim changes nothing";
    ASSERT_TRUE(tap(p, second));
    p.onClaimResult(L"失败");
    EXPECT_EQ(ORButton::Claimable, second->getState());
}

// Six rows are taller than the visible strip, which runs from 5 to 360 within the list area, so
// the list can be pulled past either end.
TEST_F(PromotionsTest, TheListSnapsBackToItsEnds)
{
    feed(std::vector<Row>(6, Row{1, 30, 0}));
    toggle();
    ASSERT_NE(nullptr, p.listArea());
    const Rect2D area = p.listArea()->getAbsoluteRect();
    const float x = float(area.x1 + 270), y = float(area.y1 + 150);
    // Both lambdas read the rectangles anew at each call, since the touches between the checks
    // move the rows.
    auto firstTop = [this] { return p.rowFrames().front()->getRect().y1; };
    auto lastBottom = [this] { return p.rowFrames().back()->getRect().y2; };
    EXPECT_EQ(5, p.listTop());
    EXPECT_EQ(360, p.listBottom());

    p.eventTouch(true, x, y);
    // A second touch with true counts as a move: the rows shift by the distance from the previous
    // point, so 5 + 50 gives 55. Only the release snaps them back.
    p.eventTouch(true, x, y + 50);
    EXPECT_EQ(55, firstTop());
    p.eventTouch(false, x, y + 50);
    EXPECT_EQ(5, firstTop()) << "dragged down, the first row goes back to the top";

    const float low = float(area.y1 + 350), high = float(area.y1 + 10);
    p.eventTouch(true, x, low);
    p.eventTouch(true, x, high);
    // The finger travels from 350 to 10, which is -340, so the first row goes from 5 to -335 with
    // no limit during the drag.
    EXPECT_EQ(-335, firstTop());
    p.eventTouch(false, x, high);
    EXPECT_EQ(360, lastBottom()) << "dragged up past the end, the last row comes back to the bottom";
    EXPECT_LE(firstTop(), 5);
}

// 281 bytes is one less than the 282-byte head, and the second call has no buffer at all. Both
// must be dropped whole, leaving the earlier rows and title in place.
TEST_F(PromotionsTest, APayloadTooShortForItsHeadKeepsTheRaceHeld)
{
    feed({{40, 30, 0}});
    Bytes shortOne(281, 0);
    p.onLevelRaceData(shortOne.data(), int(shortOne.size()));
    p.onLevelRaceData(nullptr, 0);
    ASSERT_EQ(1u, p.race().rows.size());
    EXPECT_EQ("title", p.race().title);
}

// ---------------------------------------------------------- activities window

class ActivityTest : public EventsTest {
protected:
    // Each test starts with a small activity table written to a fresh directory, so the results do
    // not depend on the shipped table. It holds three usable ids and one negative id, and two
    // usable entries leave out the description and picture.
    void SetUp() override
    {
        EventsTest::SetUp();
        a.start();
        a.cameraLock = [this](bool open) { camera.push_back(open); };
        a.hudVisible = [this](bool v) { hud.push_back(v); };
        const std::string dir = testsupport::makeTempDir();
        const std::string path = dir + "/activity.xml";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the table is loaded from the same path.
        std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"utf-8\"?><root>"
                               "<a><aid>1</aid><name>一</name><describe>第一个</describe><imagePath>x.png</imagePath></a>"
                               "<a><aid>-4</aid><name>skipped</name></a>"
                               "<a><aid>2</aid><name>二</name></a>"
                               "<a><aid>3</aid><name>三</name></a></root>";
        // The path is widened one char at a time, which is right only for an ASCII path.
        a.loadActivityTable(std::wstring(path.begin(), path.end()));
    }
    // Builds activity records of 56 bytes: the id at 0, the start text at 4, the end text at 28
    // and the remaining count at 52. Each text has 24 bytes; a full "2016-05-01 10:00:00" takes
    // 19, so zeros still end it. The copies are not cut, so longer texts would run into the next
    // field.
    static Bytes records(const std::vector<std::tuple<int, std::string, std::string, int>>& list)
    {
        Bytes b(56 * list.size(), 0);
        for (std::size_t i = 0; i < list.size(); ++i) {
            putI32(b, 56 * i, std::get<0>(list[i]));
            std::memcpy(b.data() + 56 * i + 4, std::get<1>(list[i]).data(), std::get<1>(list[i]).size());
            std::memcpy(b.data() + 56 * i + 28, std::get<2>(list[i]).data(), std::get<2>(list[i]).size());
            putI32(b, 56 * i + 52, std::get<3>(list[i]));
        }
        return b;
    }
    void reply(const std::vector<std::tuple<int, std::string, std::string, int>>& list)
    {
        const Bytes b = records(list);
        a.onActivities(b.data(), int(b.size()));
    }
    // Finds an item by its table id, not by its position. An unknown id throws, which fails the
    // test, because there is no reference to return.
    ActivityItem& item(int aid)
    {
        for (auto& i : a.items())
            if (i->aid == aid)
                return *i;
        throw std::runtime_error("no such item");
    }
    CActivity a;
    // Fixes the time at noon on 1 June 2026, inside the 2016 to 2036 span and the 00:00 to 23:59
    // span used below, so results do not change with the day the tests run.
    eventstest::LocalClock localTime{2026, 6, 1, 12, 0};
};

TEST_F(ActivityTest, TheTableSkipsNegativeIdsAndKeepsDescriptionsWhole)
{
    ASSERT_EQ(3u, a.items().size());
    EXPECT_EQ(1, a.items()[0]->aid);
    EXPECT_EQ(2, a.items()[1]->aid);
    EXPECT_EQ(3, a.items()[2]->aid);
    EXPECT_EQ(L"第一个", a.items()[0]->description) << "broken into lines by the card's width when drawn";
}

// The release is still consumed inside an instance, but nothing else may happen: no window, no
// request to the server and no camera lock.
TEST_F(ActivityTest, InsideAnInstanceTheWindowDoesNotOpen)
{
    a.setInInstance(true);
    EXPECT_TRUE(a.onKey(key(72, false)));
    EXPECT_FALSE(a.isOpen());
    EXPECT_EQ(0, net_.activityAsks);
    EXPECT_TRUE(camera.empty());
}

TEST_F(ActivityTest, CardsFollowTheTableOrderForTheActivitiesTheServerReports)
{
    EXPECT_FALSE(a.onKey(key(72, true))) << "only the release toggles";
    EXPECT_FALSE(a.isOpen());
    reply({{1, "00:00:00", "23:59:00", -1}});
    EXPECT_FALSE(item(1).hasTimes) << "a reply while closed is dropped";

    EXPECT_TRUE(a.onKey(key(72, false)));
    ASSERT_TRUE(a.isOpen());
    EXPECT_EQ(1, net_.activityAsks);
    EXPECT_EQ((std::vector<bool>{true}), camera);
    // The reply is deliberately out of table order and includes id 99, which the table lacks.
    // Cards must come in table order, 99 must be passed over, and 3, which is not reported, gets
    // no card.
    reply({{2, "2016-05-01 10:00:00", "2036-05-01 10:00:00", 3}, {99, "10:00:00", "11:00:00", 1},
           {1, "00:00:00", "23:59:00", -1}});
    ASSERT_TRUE(item(1).hasCard());
    ASSERT_TRUE(item(2).hasCard());
    EXPECT_FALSE(item(3).hasCard());
    EXPECT_EQ(23, item(1).card->getRect().x1) << "index 0";
    // Cards stand 341 apart: 23 for index 0 and 23 + 341 = 364 for index 1.
    EXPECT_EQ(364, item(2).card->getRect().x1) << "index 1";
    // A remaining count of -1 means no limit and is shown as the infinity sign.
    EXPECT_EQ(L"剩余次数∞", textOf(item(1).remainingText));
    EXPECT_EQ(L"剩余次数3", textOf(item(2).remainingText));
    // Times with a date are shown as month and day, times without one as hour and minute. The
    // second number is padded to two digits and the first is not: "5 - 01", "0 : 00".
    EXPECT_EQ(L"5 - 01 — 5 - 01", textOf(item(2).timeLabel));
    EXPECT_EQ(L"0 : 00 — 23 : 59", textOf(item(1).timeLabel));

    // Closed and opened again: a reply without activity 2 keeps its card.
    EXPECT_TRUE(a.onKey(key(72, false)));
    EXPECT_FALSE(a.isOpen());
    // Closing drops the cards, but the items keep the times they received. That is why activity 2
    // gets its card back below although the second reply leaves it out.
    EXPECT_FALSE(item(2).hasCard());
    EXPECT_TRUE(a.onKey(key(72, false)));
    reply({{1, "00:00:00", "23:59:00", -1}});
    EXPECT_TRUE(item(2).hasCard());
    EXPECT_EQ(364, item(2).card->getRect().x1);
}

// The start minute belongs to the span and the end minute does not: with 10:00 to 22:00, 9:59 is
// too early, 10:00 and 21:59 can enter, and 22:00 has ended.
TEST_F(ActivityTest, TheLocalClockDecidesNotStartedEnterOrEnded)
{
    struct Case {
        int hour, minute;
        ActivityItem::State state;
    } cases[] = {
        {9, 59, ActivityItem::State::NotStarted},
        {10, 0, ActivityItem::State::Enter},
        {21, 59, ActivityItem::State::Enter},
        {22, 0, ActivityItem::State::Ended},
    };
    for (const Case& c : cases) {
        localTime.set(2026, 6, 1, c.hour, c.minute);
        a.openPanel();
        reply({{1, "10:00:00", "22:00:00", 2}});
        ASSERT_TRUE(item(1).hasCard());
        EXPECT_EQ(c.state, item(1).state) << c.hour << ":" << c.minute;
        // The button is tapped in every state, and the result of the tap is not checked; what
        // matters is whether a request to enter reached the network.
        tap(a, item(1).stateButton);
        if (c.state == ActivityItem::State::Enter) {
            EXPECT_EQ((std::vector<int>{1}), net_.copies);
            EXPECT_FALSE(a.isOpen()) << "enter closes the window";
            // Cleared because two of the cases can enter, and each expects exactly one request.
            net_.copies.clear();
        } else {
            EXPECT_TRUE(net_.copies.empty());
            a.closePanel();
        }
    }
}

TEST_F(ActivityTest, AnUnreadableTimeLeavesOnlyThatActivityWithoutACardAndIsLogged)
{
    std::vector<std::wstring> log;
    block_.log = [&log](const wchar_t* line) { log.push_back(line); };
    a.openPanel();
    // The two bad times fail differently: "25:xx" is not a time at all, while 30 February has the
    // right form but names no real day.
    reply({{1, "25:xx", "22:00:00", 2}, {2, "2016-02-30 10:00:00", "2036-01-01 10:00:00", 1},
           {3, "08:00:00", "09:00:00", 1}});
    EXPECT_FALSE(item(1).hasCard());
    EXPECT_FALSE(item(2).hasCard());
    ASSERT_TRUE(item(3).hasCard());
    // Activity 3 is third in the table but takes the first place at 23, since activities without a
    // card leave no gap.
    EXPECT_EQ(23, item(3).card->getRect().x1);
    EXPECT_EQ(2u, log.size());
    // The hook holds a reference to the local log, so it is removed before that list goes out of
    // scope.
    block_.log = nullptr;
}

// Cards are first placed from 23, but the strip's resting position after a release is 0. Even a
// tap without movement therefore shifts them once, and later drags start from 0.
TEST_F(ActivityTest, TheFirstReleaseSnapsTheStripToTheLeftEdge)
{
    a.openPanel();
    reply({{1, "10:00:00", "22:00:00", 2}, {2, "10:00:00", "22:00:00", 2}, {3, "10:00:00", "22:00:00", 2}});
    ASSERT_TRUE(item(3).hasCard());
    const Rect2D inner = a.inner()->getAbsoluteRect();
    const float x = float(inner.x1 + 320), y = float((inner.y1 + inner.y2) / 2);
    a.eventTouch(true, x, y);
    a.eventTouch(false, x, y);
    EXPECT_EQ(0, item(1).card->getRect().x1);
    // A drag to the right snaps back; the label and the button move with the card.
    const int label = item(1).timeLabel->getRect().x1;
    a.eventTouch(true, x, y);
    a.eventTouch(true, x + 40, y);
    EXPECT_EQ(40, item(1).card->getRect().x1);
    EXPECT_EQ(label + 40, item(1).timeLabel->getRect().x1);
    a.eventTouch(false, x + 40, y);
    EXPECT_EQ(0, item(1).card->getRect().x1);
    EXPECT_EQ(label, item(1).timeLabel->getRect().x1);
}

// ---------------------------------------------------------------- online rewards

OnlineReward reward(int id, int need, int current, int exp = 0, int money = 0, int points = 0,
                    std::vector<std::pair<int, int>> items = {})
{
    // Fills one reward row: head holds the row's id, the minutes needed and the minutes online, in
    // that order.
    OnlineReward r;
    r.head[0] = id;
    r.head[1] = need;
    r.head[2] = current;
    r.experience = exp;
    r.money = money;
    r.points = points;
    // An item id of -1 marks an empty slot. All five slots are set so first and the given items
    // then fill them from the front; items past the fifth are dropped.
    for (int k = 0; k < 5; ++k) {
        r.items[k][0] = -1;
        r.items[k][1] = 0;
    }
    for (std::size_t i = 0; i < items.size() && i < 5; ++i) {
        r.items[i][0] = items[i].first;
        r.items[i][1] = items[i].second;
    }
    return r;
}

class OnlineRewardsTest : public EventsTest {
protected:
    void SetUp() override
    {
        EventsTest::SetUp();
        o.start();
        o.cameraLock = [this](bool open) { camera.push_back(open); };
        o.hudVisible = [this](bool v) { hud.push_back(v); };
        o.sideButtonBlink = [this](bool on) { blinks.push_back(on); };
        o.showTip = [this](const wchar_t* t, int, void*) { tips.push_back(t); };
        // Only these two item names are known here, and the expected reward texts below are built
        // from them.
        data_.names = {{6101, L"面包"}, {4, L"木板"}};
    }
    void list(std::vector<OnlineReward> rows) { o.onRewardList(rows.data(), int(rows.size())); }
    // Finds a row's button by the reward's id and returns null when the list on screen has none.
    // It searches anew on each call, so no pointer is kept across a reopening.
    ORButton* button(int id)
    {
        for (ORButton* b : o.rowButtons())
            if (b->getId() == id)
                return b;
        return nullptr;
    }
    OnlineRewards o;
};

TEST_F(OnlineRewardsTest, RowsComeDueAsTheMinutesPassAndTheSideButtonBlinks)
{
    // The first row says 25 minutes and the others 0; the panel counts from 25. Row 1 needs 10 and
    // is due at once, which starts the blinking before the window is ever opened.
    list({reward(1, 10, 25), reward(2, 30, 0), reward(3, 60, 0)});
    EXPECT_EQ(25, o.minutes());
    EXPECT_TRUE(o.timerRunning());
    EXPECT_EQ((std::vector<bool>{true}), blinks);
    EXPECT_TRUE(o.onKey(key(82, false)));
    ASSERT_TRUE(o.isOpen());
    ASSERT_EQ(3u, o.rowButtons().size());
    EXPECT_EQ(ORButton::Claimable, button(1)->getState());
    EXPECT_TRUE(button(1)->enabled);
    EXPECT_EQ(ORButton::Unmet, button(2)->getState());
    EXPECT_FALSE(button(2)->enabled);
    // 25 + 4 is 29, one short of the 30 that row 2 needs; the next minute reaches it and the open
    // window updates without a new list.
    runMinutes(4);
    EXPECT_EQ(ORButton::Unmet, button(2)->getState());
    runMinutes(1);
    EXPECT_EQ(30, o.minutes());
    EXPECT_EQ(ORButton::Claimable, button(2)->getState());
    EXPECT_EQ(L"30分钟", textOf(o.minutesText()));
    EXPECT_EQ(ORButton::Unmet, button(3)->getState());
    EXPECT_FALSE(o.onKey(key(82, true)));
    EXPECT_FALSE(o.onKey(key(27, false))) << "Esc closes but leaves the key to the others";
    EXPECT_FALSE(o.isOpen());
    EXPECT_EQ((std::vector<bool>{true, false}), camera);
}

TEST_F(OnlineRewardsTest, AnEmptyListStopsTheTimerAndTheBlinkingAndTheServerMinutesNeedRows)
{
    o.setOnlineTime(40);
    EXPECT_EQ(0, o.minutes()) << "ignored before any list";
    list({reward(1, 10, 25)});
    // The server's minutes may also go down. At 5 no row is due, since row 1 needs 10, and the
    // blinking stops; at 12 it is due again.
    o.setOnlineTime(5);
    EXPECT_EQ(5, o.minutes());
    EXPECT_FALSE(blinks.back());
    o.setOnlineTime(12);
    EXPECT_TRUE(blinks.back());
    o.onRewardList(nullptr, 0);
    EXPECT_TRUE(o.rows().empty());
    EXPECT_FALSE(o.timerRunning());
    EXPECT_FALSE(blinks.back());
    const std::size_t before = blinks.size();
    runMinutes(3);
    EXPECT_EQ(before, blinks.size()) << "no more ticks";
    // Without rows the server's minutes are ignored, so the count keeps the last value it took,
    // 12.
    o.setOnlineTime(90);
    EXPECT_EQ(12, o.minutes());
    o.showPanel(true);
    EXPECT_TRUE(o.rowButtons().empty());
}

TEST_F(OnlineRewardsTest, AClaimGoesOutAndTheGrantMarksItsRowOnly)
{
    // The minutes are 25, so both rows are due, and a grant that touched the wrong row would show.
    list({reward(1, 10, 25, 20, 0, 0, {{6101, 2}}), reward(2, 20, 0, 0, 0, 50)});
    o.showPanel(true);
    ASSERT_TRUE(tap(o, button(1)));
    EXPECT_EQ((std::vector<int>{1}), net_.onlineClaims);
    EXPECT_EQ(ORButton::Claimable, button(1)->getState()) << "claimed only when the server says so";
    o.onRewardClaimed(7);
    EXPECT_TRUE(tips.empty()) << "no such row";
    o.onRewardClaimed(1);
    EXPECT_EQ(ORButton::Claimed, button(1)->getState());
    EXPECT_FALSE(button(1)->enabled);
    EXPECT_EQ(1, o.rows()[0].received);
    ASSERT_EQ(1u, tips.size());
    // The tip is the row's reward text after the word for gained, its parts joined by U+3000, the
    // full-width space.
    EXPECT_EQ(L"获得面包x2\u3000经验x20", tips[0]);
    EXPECT_EQ(ORButton::Claimable, button(2)->getState());
    EXPECT_FALSE(tap(o, button(1))) << "a claimed row's button takes no touch";
    EXPECT_EQ(1u, net_.onlineClaims.size());

    // A grant while closed marks its row, and the side button stops asking.
    o.showPanel(false);
    // With row 2 granted as well, no due row is left unclaimed, so the last call to the blink hook
    // is false.
    o.onRewardClaimed(2);
    EXPECT_EQ(1, o.rows()[1].received);
    EXPECT_FALSE(blinks.back());
}

// The server answers each request in order: a claim with 231 or nothing, each
// list request with a list. Only the list asked for right after a claim tells
// its refusal; a list answering an earlier request does not, and a link that
// went down answers nothing it was asked.
TEST_F(OnlineRewardsTest, OnlyTheListAfterAClaimsOwnAnswerTellsItsRefusal)
{
    // Each tapped claim is followed by a list request of its own. With claims 1 and 2 sent and
    // only 1 granted, the first "list 1" answers claim 1 and the second answers claim 2; row 2 is
    // still unclaimed there, which makes one refusal. In the double tap, the last list shows row 1
    // as claimed, so nothing is refused.
    struct Case {
        const char* name;
        // "ask": the game asks for the list; "claim N": row N's button is
        // tapped; "grant N": 231 N; "list A B ..": a list with rows A B ..
        // claimed.
        std::vector<std::string> steps;
        int refusals;
    } cases[] = {
        {"two quick claims, both paid", {"claim 1", "claim 2", "grant 1", "list 1", "grant 2", "list 1 2"}, 0},
        {"two quick claims, the second refused", {"claim 1", "claim 2", "grant 1", "list 1", "list 1"}, 1},
        {"two quick claims, the first refused", {"claim 1", "claim 2", "list", "grant 2", "list 2"}, 1},
        {"the entry's list arrives after a claim", {"ask", "claim 1", "list", "grant 1", "list 1"}, 0},
        {"the entry's list, then the refusal", {"ask", "claim 1", "list", "list"}, 1},
        {"one claim refused", {"claim 1", "list"}, 1},
        {"one claim paid", {"claim 1", "grant 1", "list 1"}, 0},
        {"a claim tapped twice, paid once", {"claim 1", "claim 1", "grant 1", "list 1", "list 1"}, 0},
        // A link that goes down takes its unanswered requests with it.
        {"a list asked and lost, then a claim refused", {"ask", "lost", "claim 1", "list"}, 1},
        {"a claim lost with its link", {"claim 1", "lost", "ask", "list"}, 0},
        {"a list asked before a retry's new link", {"ask", "replaced", "claim 1", "list"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new panel for each case, so requests left unanswered by one case cannot take up the
        // answers of the next.
        OnlineRewards r;
        r.start();
        r.cameraLock = [](bool) {};
        r.hudVisible = [](bool) {};
        r.sideButtonBlink = [](bool) {};
        std::vector<std::wstring> told;
        r.showTip = [&told](const wchar_t* t, int, void*) { told.push_back(t); };
        // Sends a list of two rows that are both due at 40 minutes, with the given ids marked as
        // received. An empty set means that neither has been paid.
        auto serve = [&r](const std::set<int>& claimed) {
            std::vector<OnlineReward> rows = {reward(1, 10, 40), reward(2, 30, 40)};
            for (OnlineReward& row : rows) {
                const int id = row.head[0]; // the packed record's field, copied
                row.received = claimed.count(id) ? 1 : 0;
            }
            r.onRewardList(rows.data(), int(rows.size()));
        };
        // The rows must be there before the window opens, since the claim steps look for their
        // buttons.
        serve({});
        r.showPanel(true);
        for (const std::string& step : c.steps) {
            // Splits a step into its verb and any ids after it: "list 1 2" gives "list" and {1,
            // 2}, and a bare "list" gives an empty set. Claim and grant steps read the first id,
            // so they must name one.
            std::istringstream in(step);
            std::string what;
            in >> what;
            std::set<int> ids;
            for (int id; in >> id;)
                ids.insert(id);
            if (what == "ask") {
                r.requestRewards();
            } else if (what == "lost" || what == "replaced") {
                net_.fireLink(what == "lost" ? I_NetClient::LinkEvent::Lost : I_NetClient::LinkEvent::Replaced);
            } else if (what == "claim") {
                // The button is looked up for every step instead of once per case, because lists
                // arrive between the steps.
                ORButton* b = nullptr;
                for (ORButton* k : r.rowButtons())
                    b = k->getId() == *ids.begin() ? k : b;
                ASSERT_NE(nullptr, b);
                const Rect2D rect = b->getImage()->getAbsoluteRect();
                const float x = (rect.x1 + rect.x2) / 2.0f, y = (rect.y1 + rect.y2) / 2.0f;
                r.eventTouch(true, x, y);
                r.eventTouch(false, x, y);
            } else if (what == "grant") {
                r.onRewardClaimed(*ids.begin());
            } else {
                serve(ids);
            }
        }
        // Grants put their own tips in the same list, so only the refusal text is counted.
        EXPECT_EQ(c.refusals, std::count(told.begin(), told.end(), std::wstring(L"领取失败")));
    }
}

// Items come first in slot order, then experience, dollars and points. A part with amount 0 is
// left out, and a slot with id -1 is skipped even when it has a count, so {-1, 9} adds nothing.
TEST_F(OnlineRewardsTest, RewardTextsListItemsThenExperienceDollarsAndPoints)
{
    struct Case {
        OnlineReward row;
        const wchar_t* text;
    } cases[] = {
        {reward(1, 0, 0, 0, 0, 50), L"积分x50"},
        {reward(1, 0, 0, 0, 0, 0, {{6101, 2}, {4, 8}}), L"面包x2\u3000木板x8"},
        {reward(1, 0, 0, 20, 30, 40, {{4, 1}}), L"木板x1\u3000经验x20\u3000美刀x30\u3000积分x40"},
        {reward(1, 0, 0, 0, 0, 0, {{-1, 9}, {6101, 1}, {-1, 3}}), L"面包x1"},
        {reward(1, 0, 0), L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.text), o.formatRewardText(c.row));
    list({reward(1, 0, 0, 0, 0, 50)});
    o.showPanel(true);
    ASSERT_EQ(1u, o.rowTexts().size());
    EXPECT_EQ(L"积分x50", textOf(o.rowTexts()[0])) << "the rewards, after the label and the minutes";
}

// What decides is how far the finger moved while down, not where it was lifted: both releases are
// at the starting point. A move of 5 still counts as a tap on row 1, a move of 20 does not.
TEST_F(OnlineRewardsTest, AShortDragLetsTheReleaseReachTheButtonsALongOneDoesNot)
{
    std::vector<OnlineReward> rows;
    // Every row needs 10 minutes and has 25, so whichever button the release reached would send a
    // claim.
    for (int i = 1; i <= 10; ++i)
        rows.push_back(reward(i, 10, 25));
    list(rows);
    o.showPanel(true);
    const Rect2D r = button(1)->getImage()->getAbsoluteRect();
    const float x = (r.x1 + r.x2) / 2.0f, y = (r.y1 + r.y2) / 2.0f;
    EXPECT_TRUE(o.eventTouch(true, x, y));
    o.eventTouch(true, x, y + 5);
    o.eventTouch(false, x, y);
    EXPECT_EQ((std::vector<int>{1}), net_.onlineClaims);
    EXPECT_EQ(0, o.list()->getRect().y1) << "snapped back to a whole row";

    o.eventTouch(true, x, y);
    o.eventTouch(true, x, y + 20);
    EXPECT_TRUE(o.eventTouch(false, x, y)) << "the release ends the drag";
    EXPECT_EQ(1u, net_.onlineClaims.size());
}

// ---------------------------------------------------------------- daily sign-in

struct Day {
    // One day as the server sends it. Kind 2 is money and kind 1 an item. The name is a borrowed
    // pointer, so its text must live until days() has run.
    int day, kind, item, count;
    const char* name;
    bool claimed, available;
};

// Packs days into 34-byte records: four integers from 0, a 16-byte name at 16, then one byte each
// for claimed at 32 and available at 33.
Bytes days(const std::vector<Day>& list)
{
    Bytes b(34 * list.size(), 0);
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::size_t at = 34 * i;
        putI32(b, at, list[i].day);
        putI32(b, at + 4, list[i].kind);
        putI32(b, at + 8, list[i].item);
        putI32(b, at + 12, list[i].count);
        // The name is cut at 16 bytes so that it cannot run into the flags; a name of exactly 16
        // has no terminating zero.
        std::memcpy(b.data() + at + 16, list[i].name, std::min<std::size_t>(16, std::strlen(list[i].name)));
        b[at + 32] = list[i].claimed ? 1 : 0;
        b[at + 33] = list[i].available ? 1 : 0;
    }
    return b;
}

// Makes n unclaimed days numbered from 1, of which only those listed are available. Day 1 is money
// and the rest are item 4, so both kinds of cell appear.
std::vector<Day> week(std::initializer_list<int> available, int n = 7)
{
    std::vector<Day> out;
    for (int d = 1; d <= n; ++d) {
        bool on = false;
        for (int a : available)
            on = on || a == d;
        out.push_back({d, d == 1 ? 2 : 1, 4, d * 10, "day", false, on});
    }
    return out;
}

class SignInTest : public EventsTest {
protected:
    void SetUp() override
    {
        EventsTest::SetUp();
        q.start();
        q.cameraLock = [this](bool open) { camera.push_back(open); };
        q.hudVisible = [this](bool v) { hud.push_back(v); };
        q.sideButtonBlink = [this](bool on) { blinks.push_back(on); };
        q.showTip = [this](const wchar_t* t, int, void*) { tips.push_back(t); };
        // Reports every item as undefined, so item cells have no icon whatever tables are present.
        q.itemLookupHook = [](int, SItem&) { return false; };
    }
    void feed(const std::vector<Day>& list)
    {
        const Bytes b = days(list);
        q.onCheckInData(b.data(), int(b.size()));
    }
    // The buffer is always 4 bytes, and len is only what the panel is told. Passing 3 imitates a
    // short payload without reading outside the buffer.
    void state(int code, int len = 4)
    {
        Bytes b(4, 0);
        putI32(b, 0, code);
        q.onCheckInState(b.data(), len);
    }
    QianDaoReward q;
};

TEST_F(SignInTest, CellsFillRowsOfFourTheShortLastRowCentredAndAtMostEightShow)
{
    struct Case {
        // Cells are 200 apart. A last row of three is one short of four, so it moves right by half
        // a cell: 115 + 100 = 215. The second row starts at 280 for seven records and at 290 for
        // eight.
        int count, cell, x, y;
    } cases[] = {
        {7, 0, 115, 80},  {7, 3, 715, 80},  {7, 4, 215, 280}, {7, 6, 615, 280},
        {8, 4, 115, 290}, {8, 5, 315, 290}, {8, 7, 715, 290}, {3, 0, 215, 80},
    };
    for (const Case& c : cases) {
        const Rect2D r = QianDaoReward::cellPlace(c.cell, c.count);
        EXPECT_EQ(c.x, r.x1) << c.count << " records, cell " << c.cell;
        EXPECT_EQ(c.y, r.y1) << c.count << " records, cell " << c.cell;
    }
    // Nine records give eight cells, placed as a full grid of eight: cell 4 is at 115, 290.
    feed(week({}, 9));
    q.showPanel(true);
    ASSERT_EQ(8u, q.cells().size());
    EXPECT_EQ(115, q.cells()[4].background->getRect().x1);
    EXPECT_EQ(290, q.cells()[4].background->getRect().y1);
    EXPECT_NE(nullptr, q.cells()[0].icon) << "money shows the banknote";
    EXPECT_EQ(nullptr, q.cells()[1].icon) << "an item without a definition shows none";
}

TEST_F(SignInTest, OneClaimPerAvailableDayAndASuccessMarksThoseCells)
{
    feed(week({3, 4}));
    EXPECT_EQ((std::vector<bool>{true}), blinks);
    EXPECT_FALSE(q.onKey(key(85, true)));
    EXPECT_TRUE(q.onKey(key(85, false)));
    ASSERT_TRUE(q.isOpen());
    ASSERT_EQ(1u, net_.namedSent.size());
    EXPECT_EQ(L"select_all_day_checkIn_data", net_.namedSent[0].name);
    ASSERT_NE(nullptr, q.claimButton());
    EXPECT_EQ(ORButton::Claimable, q.claimButton()->getState());
    ASSERT_TRUE(tap(q, q.claimButton()));
    // One message goes out per available day, and the button turns grey as soon as they are sent,
    // without waiting for the answer.
    EXPECT_EQ((std::vector<int>{3, 4}), net_.signInDays());
    EXPECT_EQ(ORButton::Unmet, q.claimButton()->getState());

    state(0);
    ASSERT_EQ(1u, tips.size());
    EXPECT_EQ(L"领取成功", tips[0]);
    ASSERT_EQ(7u, q.cellPictures().size());
    // Cells count from 0 and days from 1, so days 3 and 4 are cells 2 and 3. Cell 4 is day 5,
    // which was not available and keeps its picture.
    EXPECT_EQ(L"每日签到/2.png", q.cellPictures()[2]);
    EXPECT_EQ(L"每日签到/2.png", q.cellPictures()[3]);
    EXPECT_EQ(L"每日签到/1.png", q.cellPictures()[4]);
    state(1);
    EXPECT_EQ(L"领取失败", tips.back());
    state(7);
    state(0, 3);
    EXPECT_EQ(2u, tips.size()) << "other codes and payloads under 4 bytes change nothing";

    EXPECT_FALSE(q.onKey(key(27, false)));
    EXPECT_FALSE(q.isOpen());
    // Taking the two sign-in messages away from everything sent leaves the data requests: one from
    // opening and one from closing.
    EXPECT_EQ(2u, net_.namedSent.size() - net_.signInDays().size()) << "closing asks again";
}

TEST_F(SignInTest, ASuccessAfterClosingOrForADayOutsideTheGridMarksNothing)
{
    std::vector<Day> list = week({});
    // The eighth record fills the eighth cell but is day 20. Cells are marked by day number, so a
    // success finds no cell for day 20 and must not mark the one that shows its record.
    list.push_back({20, 1, 4, 1, "far", false, true});
    feed(list);
    q.showPanel(true);
    ASSERT_EQ(8u, q.cells().size());
    state(0);
    for (const std::wstring& p : q.cellPictures())
        EXPECT_EQ(L"每日签到/1.png", p);
    q.showPanel(false);
    state(0);
    EXPECT_TRUE(q.cells().empty());
    // Both successes still show their tip, the second one with the window closed.
    EXPECT_EQ(2u, tips.size());
}

// The server names the days' rewards in Chinese; in English each cell names
// them from the shipped tables: the money by the texts, an item by its row of
// the item texts. An item the tables lack, and every name in Chinese, stay
// as the server sent them.
TEST_F(SignInTest, DayNamesAreTheShippedTablesInEnglishAndTheServersInChinese)
{
    // These strings have to outlive the list below, which stores only pointers into them. They are
    // GBK, the encoding in which the server's names arrive.
    const std::string gold = wideToGbk(L"金币"), apple = wideToGbk(L"苹果"), stone = wideToGbk(L"圆石"),
                      log = wideToGbk(L"原木"), hoe = wideToGbk(L"木锄"), odd = wideToGbk(L"怪物");
    const std::vector<Day> list = {{1, 2, 0, 100, gold.c_str(), false, true},  {2, 1, 6101, 2, apple.c_str(), false, false},
                                   {3, 1, 4, 10, stone.c_str(), false, false}, {4, 1, 14, 3, log.c_str(), false, false},
                                   {5, 1, 5002, 1, hoe.c_str(), false, false}, {6, 1, 987654, 1, odd.c_str(), false, false}};
    struct Case {
        int language;
        std::vector<std::wstring> names;
    } cases[] = {
        {1, {L"Coins", L"Apple", L"Cobblestone", L"Log", L"Wooden hoe", L"怪物"}},
        {0, {L"金币", L"苹果", L"圆石", L"原木", L"木锄", L"怪物"}},
    };
    for (const Case& c : cases) {
        block_.language = c.language;
        // The language is set and the table reset before the texts object is made, so the second
        // round cannot use texts loaded for the first.
        MultiLanguage::resetTable();
        MultiLanguage texts;
        auto items = Plug::createPrivate(mod::DataCenter);
        ASSERT_TRUE(items);
        // Both services are published for this round only. The scopes are declared after the
        // objects they publish, so they end first and no service is left pointing at a destroyed
        // object.
        testsupport::ScopedPublish textScope(svc::MultiLanguage, static_cast<I_MultiLanguage*>(&texts));
        testsupport::ScopedPublish itemScope(svc::DataCenter, items.get());
        feed(list);
        q.showPanel(true);
        ASSERT_EQ(list.size(), q.cells().size());
        std::vector<std::wstring> shown;
        for (const auto& cell : q.cells()) {
            ASSERT_TRUE(cell.name && cell.name->getText());
            shown.push_back(cell.name->getText());
            const Rect2D box = cell.name->getRect();
            // Names differ in length between the languages, so each is also measured against its
            // box in the cell, both in width and in height.
            EXPECT_TRUE(cell.name->getTextWidth() <= box.x2 - box.x1 && cell.name->getTextHeight() <= box.y2 - box.y1)
                << "\"" << wideToUtf8(shown.back()) << "\" does not fit its place";
        }
        EXPECT_EQ(c.names, shown) << "language " << c.language;
        q.showPanel(false);
    }
    // Puts back language 0 and drops the loaded table, so that later tests do not inherit either.
    block_.language = 0;
    MultiLanguage::resetTable();
}

// ---------------------------------------------------------------- all four

TEST_F(EventsTest, PanelsWhoseHooksAreEmptyOpenCloseAndTakeAnswersWithoutCallingThem)
{
    // Calling an empty std::function throws: every step below would.
    Promotions p;
    p.start();
    const Bytes r = race({{40, 30, 0}});
    p.onLevelRaceData(r.data(), int(r.size()));
    p.openPanel();
    p.claim(0);
    p.onClaimResult(L"成功");
    p.closePanel();

    CActivity a;
    a.start();
    a.openPanel();
    a.closePanel();

    OnlineRewards o;
    o.start();
    // The row needs 0 minutes and is due at once, so the list alone already leads to the blink
    // hook. The steps after it reach the tip, camera and HUD hooks.
    OnlineReward row = reward(1, 0, 5);
    o.onRewardList(&row, 1);
    o.setOnlineTime(6);
    o.showPanel(true);
    o.onRewardClaimed(1);
    runMinutes(1);
    o.showPanel(false);
    o.onRewardList(nullptr, 0);

    QianDaoReward q;
    q.start();
    const Bytes d = days(week({2}));
    q.onCheckInData(d.data(), int(d.size()));
    q.showPanel(true);
    q.claimAll();
    Bytes ok(4, 0);
    q.onCheckInState(ok.data(), 4);
    q.showPanel(false);
    // There is nothing to compare here: the test passes if no step throws.
    SUCCEED();
}

} // namespace
