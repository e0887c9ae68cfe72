// The events panel, the activities window, the online rewards and the daily
// sign-in in a real OpenGL window (under Xvfb) on the pictures the build drew,
// with the game's own texts: each filled with records as the server sends
// them, kept as a screenshot in test-output/ and checked for where its ink
// landed (window, claim buttons, bars, texts).
#include "PanelDraw.h"

#include "base/SItem.h"
#include "core/data/DataCenter.h"
#include "core/util/high_resolution_timer.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "quests/events/Activity.h"
#include "quests/events/OnlineRewards.h"
#include "quests/events/Promotions.h"
#include "quests/events/QianDaoReward.h"
#include "widgets/ORButton.h"

#include <boost/property_tree/ptree.hpp>
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstring>
#include <ctime>

using namespace irr;

namespace {

using drawtest::area;
using drawtest::count;

// The channels are unsigned, so each is cast to int before the subtraction; otherwise a value
// below the reference would wrap round to a huge one. With a tolerance under 24, red may be 20 to
// 66, green 35 to 81 and blue 51 to 97.
bool slate(video::SColor c)
{
    return std::abs(int(c.getRed()) - 0x2B) < 24 && std::abs(int(c.getGreen()) - 0x3A) < 24 &&
           std::abs(int(c.getBlue()) - 0x4A) < 24;
}
// Slate has a green of at most 81 and fails the first bound, so a button's area can be counted
// without the window behind it adding to the score.
bool buttonGreen(video::SColor c) { return c.getGreen() > 110 && c.getRed() < 140 && c.getBlue() < 100; }
// Red must be 91 to 139, and red and green must each lie within 19 of blue, which keeps out tinted
// pixels such as the button green.
bool grey(video::SColor c)
{
    return c.getRed() > 90 && c.getRed() < 140 && std::abs(int(c.getRed()) - int(c.getBlue())) < 20 &&
           std::abs(int(c.getGreen()) - int(c.getBlue())) < 20;
}
bool light(video::SColor c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 180; }
bool cardParchment(video::SColor c) { return c.getRed() > 200 && c.getGreen() > 190 && c.getBlue() > 160; }

// Copies the four bytes in the machine's own order, so `at` need not be aligned. There is no
// bounds check: the caller must keep at + 4 within the buffer.
void putI32(std::vector<unsigned char>& b, std::size_t at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); }

class EventsDraw : public drawtest::PanelDraw {
protected:
    EventsDraw() : PanelDraw(L"events", "<set><language>cn</language></set>") {}
    void SetUp() override
    {
        PanelDraw::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before the services are published.
        if (HasFatalFailure())
            return;
        lang_ = std::make_unique<MultiLanguage>();
        publish(svc::MultiLanguage, static_cast<I_MultiLanguage*>(lang_.get()));
        publish(svc::DataCenter, static_cast<I_DataCenter*>(&data_));
    }
    void TearDown() override
    {
        // The services are withdrawn before the language object is freed, so no published pointer
        // outlives it.
        unpublish();
        lang_.reset();
        delete block_.configCache;
        block_.configCache = nullptr;
        // The activity test installs a fixed clock; dropping it here keeps that time out of the
        // tests that follow.
        util::setWallClock(nullptr);
        PanelDraw::TearDown();
    }
    std::unique_ptr<MultiLanguage> lang_;
    DataCenter data_;
};

TEST_F(EventsDraw, TheLevelRaceWithItsRowsBarsAndClaimButtons)
{
    // A 282-byte header and three records of 48 bytes make 426 bytes. The zero fill also ends the
    // texts copied in below.
    std::vector<unsigned char> b(282 + 48 * 3, 0);
    std::memcpy(b.data(), "\xe5\x85\xa8\xe6\xb0\x91\xe5\x86\xb2\xe7\xba\xa7", 12); // 全民冲级
    std::memcpy(b.data() + 64, "7 days", 6);
    putI32(b, 278, 3);
    // Each row gives the value reached, the value needed and a flag. Row 0 (25 of 10, flag 0) is
    // claimable, row 1 (25 of 20) has its flag set, and row 2 (25 of 30) is not reached. The
    // checks expect one claim button and two row buttons, the grey one at index 1.
    const int rows[3][3] = {{25, 10, 0}, {25, 20, 1}, {25, 30, 0}};
    for (int i = 0; i < 3; ++i) {
        const std::size_t at = 282 + 48 * std::size_t(i);
        putI32(b, at, rows[i][0]);
        putI32(b, at + 4, rows[i][1]);
        putI32(b, at + 8, rows[i][2]);
        putI32(b, at + 12, 0);
        putI32(b, at + 20, 100);
        putI32(b, at + 24, 3);
        putI32(b, at + 32, 50);
    }
    Promotions p;
    p.start();
    p.onLevelRaceData(b.data(), int(b.size()));
    p.openPanel();
    video::IImage* shot = shoot("events_level_race.png");
    ASSERT_NE(nullptr, shot);
    const Rect2D bg = p.background()->getAbsoluteRect();
    // (1280 - 1165) / 2 is 57 in whole numbers, so the figure holds for a screen 1280 pixels wide.
    EXPECT_EQ(57, bg.x1) << "centred, 1165 x 623";
    EXPECT_GT(count(shot, bg, slate), area(bg) / 5) << "the window";
    ASSERT_EQ(1u, p.claimButtons().size());
    const Rect2D claim = p.claimButtons()[0]->getImage()->getAbsoluteRect();
    EXPECT_GT(count(shot, claim, buttonGreen), area(claim) / 3) << "the claimable row's button";
    ASSERT_EQ(2u, p.rowButtons().size());
    const Rect2D unmet = p.rowButtons()[1]->getImage()->getAbsoluteRect();
    EXPECT_GT(count(shot, unmet, grey), area(unmet) / 3) << "the grey button of the row not reached";
    // 25 of 30 fills about 83% of the bar, well over the half asked for.
    const Rect2D bar = p.bars()[2]->getAbsoluteRect();
    EXPECT_GT(count(shot, bar, buttonGreen), area(bar) / 2) << "the bar of 25 of 30";
    shot->drop();
}

TEST_F(EventsDraw, TheActivityCardsOnTheirStrip)
{
    // Months count from 0, so 5 is June: noon on 1 June 2026, local time. The -1 in tm_isdst
    // leaves it to mktime to work out daylight saving.
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 5;
    t.tm_mday = 1;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    const std::int64_t sec = std::mktime(&t);
    // The clock stands still so that the states do not depend on when the test runs. `sec` is
    // captured by value because the clock stays installed until TearDown, after this local is
    // gone.
    util::setWallClock([sec](util::WallTime& now) {
        now.sec = sec;
        now.usec = 0;
        return true;
    });
    CActivity a;
    a.start();
    a.openPanel();
    // Checked before any record is delivered, and it guards the indexing of items 0 and 1 below.
    ASSERT_GE(a.items().size(), 2u) << "the shipped table";
    // Two records of 56 bytes: a number, two 24-byte time texts at offsets 4 and 28, and a number
    // at 52. The second record's fields are the same offsets plus 56, hence 60, 84 and 108.
    std::vector<unsigned char> b(56 * 2, 0);
    putI32(b, 0, 1);
    std::memcpy(b.data() + 4, "10:00:00", 8);
    std::memcpy(b.data() + 28, "22:00:00", 8);
    putI32(b, 52, -1);
    putI32(b, 56, 2);
    std::memcpy(b.data() + 60, "2016-05-01 10:00:00", 19);
    std::memcpy(b.data() + 84, "2016-06-01 10:00:00", 19);
    putI32(b, 108, 0);
    // Noon lies between 10:00 and 22:00, so the first activity can be entered; the second ended in
    // 2016.
    a.onActivities(b.data(), int(b.size()));
    video::IImage* shot = shoot("events_activities.png");
    ASSERT_NE(nullptr, shot);
    const Rect2D window = a.window()->getAbsoluteRect();
    EXPECT_GT(count(shot, window, slate), area(window) / 5) << "the window";
    ActivityItem& arena = *a.items()[0];
    ActivityItem& maze = *a.items()[1];
    // The card and button pointers are followed below, so both items must have their cards first.
    ASSERT_TRUE(arena.hasCard() && maze.hasCard());
    const Rect2D card = arena.card->getAbsoluteRect();
    EXPECT_GT(count(shot, card, cardParchment), area(card) / 4) << "the card";
    const Rect2D enter = arena.stateButton->getImage()->getAbsoluteRect();
    EXPECT_EQ(ActivityItem::State::Enter, arena.state);
    EXPECT_GT(count(shot, enter, buttonGreen), area(enter) / 3) << "enter";
    EXPECT_EQ(ActivityItem::State::Ended, maze.state);
    const Rect2D ended = maze.stateButton->getImage()->getAbsoluteRect();
    EXPECT_LT(count(shot, ended, buttonGreen), area(ended) / 10) << "ended is not green";
    shot->drop();
}

TEST_F(EventsDraw, TheOnlineRewardRowsWithTheirButtons)
{
    std::vector<OnlineReward> rows(3);
    // With 25 in head[2] for every row, only the need of 10 is met; 30 and 60 are not.
    const int need[3] = {10, 30, 60};
    for (int i = 0; i < 3; ++i) {
        rows[i].head[0] = i + 1;
        rows[i].head[1] = need[i];
        rows[i].head[2] = 25;
        rows[i].experience = 20 * (i + 1);
        for (int k = 0; k < 5; ++k)
            rows[i].items[k][0] = -1;
    }
    rows[0].received = 0;
    OnlineRewards o;
    o.start();
    o.onRewardList(rows.data(), 3);
    o.showPanel(true);
    video::IImage* shot = shoot("events_online_rewards.png");
    ASSERT_NE(nullptr, shot);
    const Rect2D frame = o.frame()->getAbsoluteRect();
    EXPECT_EQ(291, frame.x1) << "centred, 697 wide";
    EXPECT_GT(count(shot, frame, slate), area(frame) / 5);
    ASSERT_EQ(3u, o.rowButtons().size());
    const Rect2D due = o.rowButtons()[0]->getImage()->getAbsoluteRect();
    EXPECT_GT(count(shot, due, buttonGreen), area(due) / 3) << "the 10-minute row is due";
    ASSERT_EQ(3u, o.rowTexts().size());
    const Rect2D row = o.list()->getAbsoluteRect();
    // Looks only at a strip of 400 by 69 pixels from the list's upper left corner, so the text of
    // later rows cannot make up for a blank first one.
    EXPECT_GT(count(shot, {row.x1, row.y1, row.x1 + 400, row.y1 + 69}, light), 80) << "the first row's text";
    shot->drop();
}

TEST_F(EventsDraw, TheSignInGridOfSevenDays)
{
    // Seven records of 34 bytes, with the name at offset 16 and two flag bytes at 32 and 33. The
    // name is GBK, two bytes for each character.
    std::vector<unsigned char> b(34 * 7, 0);
    for (int i = 0; i < 7; ++i) {
        const std::size_t at = 34 * std::size_t(i);
        putI32(b, at, i + 1);
        putI32(b, at + 4, 2);
        putI32(b, at + 12, 100 * (i + 1));
        std::memcpy(b.data() + at + 16, "\xbd\xf0\xb1\xd2", 4); // 金币
        // Days 1 and 2 have both flags, day 3 only the second, and the rest neither. That leaves
        // day 3 as the one to claim and day 1 as a claimed day with a tick.
        b[at + 32] = i < 2 ? 1 : 0;
        b[at + 33] = i < 3 ? 1 : 0;
    }
    QianDaoReward q;
    q.start();
    q.onCheckInData(b.data(), int(b.size()));
    q.showPanel(true);
    video::IImage* shot = shoot("events_sign_in.png");
    ASSERT_NE(nullptr, shot);
    const Rect2D bg = q.background()->getAbsoluteRect();
    EXPECT_EQ(139, bg.x1) << "centred, 1002 wide";
    EXPECT_GT(count(shot, bg, slate), area(bg) / 5);
    ASSERT_EQ(7u, q.cells().size());
    // Index 4 is the first cell of the second row, which has three cells under the first row's
    // four. It starts 215 pixels into the background, itself at 139.
    EXPECT_EQ(215 + 139, q.cells()[4].background->getAbsoluteRect().x1) << "the short second row is centred";
    const Rect2D claim = q.claimButton()->getImage()->getAbsoluteRect();
    EXPECT_GT(count(shot, claim, buttonGreen), area(claim) / 3) << "day 3 can be claimed";
    const Rect2D cell = q.cells()[0].background->getAbsoluteRect();
    EXPECT_GT(count(shot, cell, buttonGreen), 40) << "the claimed day's tick";
    shot->drop();
}

} // namespace
