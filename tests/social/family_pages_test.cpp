// The family's secondary pages driven as a player and a server would: the
// contribution ranking and the events, expansion, donation, the activity
// cards, the task page in each of its states, and the family store.
#include "FamilyFixture.h"

#include "base/SItem.h"
#include "contracts/I_PropsPurchase.h"
#include "core/data/DataCenter.h"
#include "social/rankingList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace familytest {
namespace {

// The merit record puts the current value before the week's, while a shown row puts the week
// first: merit(4, L"乙", 30, 10, 20) is displayed as 乙, 4, 10, 30, 20. Swapping the two arguments
// would quietly test the wrong sort column.
std::string merit(int id, const std::wstring& name, int current, int week, int total)
{
    return le32(id) + gbk(name, 32) + le32(current) + le32(week) + le32(total);
}

// Two fields stay zero, one after the count and one after the reward, to keep the later values at
// their offsets. task(101, 5, 3, 40, 50, 2, 10) is task 101: bring three of item 5 for 40 merit, a
// paid refresh costs 50 coins, and 2 of today's 10 tasks are done.
std::string task(int id, int item, int count, int reward, int cost, int done, int perDay)
{
    return le32(id) + le32(item) + le32(count) + le32(0) + le32(reward) + le32(0) + le32(cost) + le32(done) +
           le32(perDay);
}

// The twelve zero bytes only hold the place between the card's number and the one-byte flag at the
// end. The flag decides whether the card can still be used.
std::string donation(int id, bool open) { return le32(id) + std::string(12, '\0') + std::string(1, open ? 1 : 0); }

// An inventory whose stock a test sets directly. An item missing from the map counts as zero, and
// the lookup tests for it first so that asking never adds an entry.
class CountBag : public testsupport::NullBag {
public:
    std::map<int, int> counts;
    int getItemCount(int id) override { return counts.count(id) ? counts[id] : 0; }
};

class FamilyPagesTest : public FamilyTest {
protected:
    // The bag and the data centre are published before startInMap, so they are in place by the
    // time the player enters the map. The two store hooks record their calls, which lets a test
    // check where the screen wanted to send the player.
    void SetUp() override
    {
        FamilyTest::SetUp();
        bagScope_ = std::make_unique<uitest::ScopedPublish>(svc::Knapsack, static_cast<I_Knapsack*>(&bag_));
        dataScope_ = std::make_unique<uitest::ScopedPublish>(svc::DataCenter, static_cast<I_DataCenter*>(&data_));
        startInMap(42);
        family().buyInStore = [this](int item) { storeAsked_.push_back(item); };
        family().openStore = [this](int page) { storePages_.push_back(page); };
        // Joined to a family of level 2 with the player as its leader.
        fnet_.deliver(L"家族其他属性", le32(0) + le32(2) + le32(300));
        // The leader id 42 must match the id given to startInMap, since that is what makes the
        // player the leader of family 7.
        fnet_.deliver(L"get_player_family", info(7, L"青山会", 3, 50, 42, L"", 2));
        // Requests sent while joining are dropped, so a test can compare the whole sent list or
        // expect it to be empty.
        fnet_.sent.clear();
    }
    // The interface goes first, while the bag and the data centre are still published, so nothing
    // it does on destruction meets a withdrawn service. The base class cleans up last.
    void TearDown() override
    {
        ui_.reset();
        dataScope_.reset();
        bagScope_.reset();
        FamilyTest::TearDown();
    }
    // Keeps the order of texts(). The expansion test relies on this when it takes the first entry
    // as the cost text.
    std::vector<std::wstring> shownTexts()
    {
        std::vector<std::wstring> out;
        for (I_Text* t : family().texts())
            out.push_back(t->getText());
        return out;
    }
    // Matches a whole text, not a part of one. A line with variable content has to be taken from
    // shownTexts and searched instead.
    bool says(const std::wstring& text)
    {
        const auto t = shownTexts();
        return std::find(t.begin(), t.end(), text) != t.end();
    }
    // Puts the type into the first four bytes of an otherwise zero map record. The expansion test
    // uses 0 for a map where expanding is refused and 3 for one where it is allowed.
    void mapType(int type)
    {
        unsigned char record[140] = {};
        std::memcpy(record, &type, 4);
        data_.setMapInitInfo(record);
    }
    UIButton* buttonIn(const std::vector<std::unique_ptr<UIButton>>& group, const std::wstring& file)
    {
        for (const auto& b : group)
            if (path(b->getImage()).find(L"家族/" + file) != std::wstring::npos)
                return b.get();
        return nullptr;
    }

    CountBag bag_;
    DataCenter data_;
    // Declared after bag_ and data_ because members are destroyed in reverse order: the scopes,
    // which were given pointers to both objects, go before the objects do.
    std::unique_ptr<uitest::ScopedPublish> bagScope_, dataScope_;
    std::vector<int> storeAsked_, storePages_;
};

TEST_F(FamilyPagesTest, ContributionRankingSortsByTheTouchedColumnAndLeadsToTheMeritBoard)
{
    tap(button(L"家族信息/排行1.png"));
    EXPECT_EQ(L"获取家族所有成员功勋", fnet_.sentNames().back());
    // The week's values are 10, 10 and 40, so 42 leads and the tie between 4 and 9 falls to the
    // smaller id. The records arrive in another order on purpose, so an unsorted list would fail.
    fnet_.deliver(L"家族所有成员功勋", merit(9, L"丙", 5, 10, 70) + merit(4, L"乙", 30, 10, 20) +
                                            merit(42, L"我", 1, 40, 90));
    ASSERT_NE(nullptr, family().rankPage());
    EXPECT_EQ((std::vector<int>{42, 4, 9}), rowIds()) << "this week's merit, ties by the smaller id";
    EXPECT_EQ((std::vector<std::wstring>{L"乙", L"4", L"10", L"30", L"20"}), family().rowTexts(1));
    const Rect2D week = family().sortArrow()->getRect();
    EXPECT_EQ(358, week.x1);

    tap(button(L"家族信息/家族排行/当前贡献1.png"));
    // By current merit the order is 30, 5, 1, which gives 4, 9, 42. It differs from the weekly
    // order, so the tap must really have sorted again.
    EXPECT_EQ((std::vector<int>{4, 9, 42}), rowIds());
    EXPECT_EQ(457, family().sortArrow()->getRect().x1) << "the mark over the current column";
    fnet_.deliver(L"家族所有成员功勋", merit(4, L"乙", 30, 10, 20));
    EXPECT_EQ(358, family().sortArrow()->getRect().x1) << "a new reply sorts by this week again";

    // Cleared so that the final check proves that switching to the merit board sends exactly one
    // request.
    fnet_.sent.clear();
    tap(button(L"家族信息/家族排行/家族功勋排名1.png"));
    EXPECT_FALSE(family().isOpen());
    auto* boards = static_cast<rankingList*>(ui_->ranking());
    EXPECT_TRUE(boards->isOpen());
    EXPECT_EQ(ranking::FamilyMerit, boards->board());
    EXPECT_EQ((std::vector<std::wstring>{L"获取家族功勋排行榜"}), fnet_.sentNames());
}

TEST_F(FamilyPagesTest, TheEventsTabListsTheNewestFirst)
{
    // The two events of the full list are the oldest. The fifty single events that follow push
    // both out at the limit of 50, leaving 事0 to 事49 with 事49 in the first row.
    fnet_.deliver(L"家族所有事件", gbk(L"一", 128) + gbk(L"二", 128));
    for (int i = 0; i < 50; ++i)
        fnet_.deliverJson(L"家族事件", (L"事" + std::to_wstring(i)).c_str());
    ASSERT_EQ(50u, family().events().size()) << "the 51st and 52nd events dropped the oldest";
    tap(family().tabButtons()[1].get());
    tap(family().memberTabs()[2].get());
    EXPECT_EQ(50u, family().rows().size());
    EXPECT_EQ(L"事49", family().rowTexts(0).at(0));
    EXPECT_TRUE(says(L"最近 50 条家族事件"));
}

// A late member list rebuilds only a page that lists the members, while it is
// shown; the applicants and the merits open their page only from the page
// that asked for them (or renew it where it shows).
TEST_F(FamilyPagesTest, ALateReplyRebuildsOnlyItsOwnPageWhileItIsShown)
{
    const std::string members = member(42, L"我", 5, false, 1) + member(8, L"甲", 3, true, 3);
    fnet_.deliver(L"家族所有事件", gbk(L"一", 128) + gbk(L"二", 128));
    // Event rows carry the id 0, so two events read as {0, 0}. A member list drawn by mistake
    // would show 42 and 8 instead.
    const std::vector<int> events{0, 0};

    tap(family().tabButtons()[1].get());
    tap(family().memberTabs()[2].get());
    ASSERT_EQ(events, rowIds());
    fnet_.deliver(L"get_family_member", members);
    EXPECT_EQ(events, rowIds()) << "the events tab";
    EXPECT_EQ(L"二", family().rowTexts(0).at(0));

    tap(family().tabButtons()[2].get());
    ASSERT_NE(nullptr, family().activityPage());
    fnet_.deliver(L"get_family_member", members);
    EXPECT_TRUE(family().rows().empty()) << "no member rows over the activity cards";

    tap(family().tabButtons()[0].get());
    tap(button(L"家族信息/排行1.png"));
    fnet_.deliver(L"家族所有成员功勋", merit(9, L"丙", 5, 10, 70));
    ASSERT_NE(nullptr, family().rankPage());
    fnet_.deliver(L"get_family_member", members);
    EXPECT_EQ(std::vector<int>{9}, rowIds()) << "the ranking";
    ASSERT_FALSE(family().pageButtons().empty());
    tap(family().pageButtons().front().get()); // the close switch: back to the information page

    tap(family().tabButtons()[1].get());
    tap(family().memberTabs()[1].get());
    EXPECT_EQ(L"select_apply_player", fnet_.sentNames().back());
    fnet_.deliver(L"get_apply_player", member(77, L"新", 2, false, 0));
    EXPECT_EQ(std::vector<int>{77}, rowIds());
    // The same member list arrives on one page after another. Here it must leave applicant 77
    // alone, because applicants and members are separate lists even though their records have the
    // same form.
    fnet_.deliver(L"get_family_member", members);
    EXPECT_EQ(std::vector<int>{77}, rowIds()) << "the applicants";
    fnet_.deliver(L"get_apply_player", member(78, L"后", 2, false, 0));
    EXPECT_EQ(std::vector<int>{78}, rowIds()) << "a shown list of applicants is renewed";

    // Asked for, then left for the events tab: the late answers are only kept.
    tap(family().memberTabs()[1].get());
    // Leaving before the reply is delivered is the point of this step: the request was made from
    // the applicants tab, but its answer arrives while the events are shown.
    tap(family().memberTabs()[2].get());
    fnet_.deliver(L"get_apply_player", member(79, L"迟", 2, false, 0));
    EXPECT_EQ(events, rowIds());
    ASSERT_EQ(1u, family().applicants().size());
    EXPECT_EQ(79, family().applicants()[0].playerId);
    tap(family().tabButtons()[0].get());
    tap(button(L"家族信息/排行1.png"));
    // The ranking was asked for on the information page, which is left before the answer comes.
    // The answer must fill merits() without pulling the player back to the ranking.
    tap(family().tabButtons()[1].get());
    fnet_.deliver(L"家族所有成员功勋", merit(4, L"乙", 30, 10, 20));
    EXPECT_EQ(nullptr, family().rankPage());
    EXPECT_EQ(4, family().merits().at(0).playerId);

    // The pages of the members take the list.
    fnet_.deliver(L"get_family_member", members);
    EXPECT_EQ((std::vector<int>{42, 8}), rowIds()) << "the members tab";
    tap(family().tabButtons()[0].get());
    // A list with one member replaces the two shown before, so the result {8} also proves that the
    // rows are rebuilt and not added to.
    fnet_.deliver(L"get_family_member", member(8, L"甲", 3, true, 3));
    EXPECT_EQ(std::vector<int>{8}, rowIds()) << "the information page";
}

// Every reply of all events is the whole list: it replaces the one before.
TEST_F(FamilyPagesTest, RepeatedEventListsReplaceEachOther)
{
    std::string events;
    // Sixty events exceed the limit of 50, so 事10 to 事59 remain. The reply lists the oldest first,
    // while events() keeps the newest in front.
    for (int i = 0; i < 60; ++i)
        events += gbk(L"事" + std::to_wstring(i), 128);
    for (int n = 0; n < 3; ++n)
        fnet_.deliver(L"家族所有事件", events);
    ASSERT_EQ(50u, family().events().size());
    // events() holds the raw GBK bytes. The digits are a separate literal because a hex escape
    // takes in all hex digits that follow it, and "\xc259" would be read as one escape.
    EXPECT_EQ(std::string("\xca\xc2") + "59", family().events().front()) << "the newest first";
    // This short reply is what tells replacing from appending: a list that only grew and was
    // trimmed would also have passed the checks above, but would now still hold 50 events.
    fnet_.deliver(L"家族所有事件", gbk(L"一", 128));
    EXPECT_EQ(1u, family().events().size());
}

TEST_F(FamilyPagesTest, ExpansionOnlyInTheTerritoryAndMissingMaterialsAreOfferedInTheStore)
{
    // In this map the tap ends in a tip and no request. With type 3 below, the same button asks
    // the server for the materials.
    mapType(0);
    tap(button(L"家族信息/扩张1.png"));
    EXPECT_TRUE(fnet_.sent.empty());
    EXPECT_EQ(L"请返回领地再进行扩张", tipShown());
    EXPECT_NE(nullptr, family().infoPage()) << "the page stays";

    mapType(3);
    tap(button(L"家族信息/扩张1.png"));
    EXPECT_EQ(L"select_expansion_items", fnet_.sentNames().back());
    // The reply is pairs of item and amount: 50 of item 5 and 20 of item 4. The confirmation below
    // is sent although the bag is still empty, so a shortage does not hold the request back.
    fnet_.deliver(L"get_family_home_exp_items", le32(5) + le32(50) + le32(4) + le32(20));
    ASSERT_NE(nullptr, family().expandDialog());
    const std::wstring cost = shownTexts().at(0);
    EXPECT_EQ(0u, cost.find(L"当前领地扩张需消耗\n  "));
    EXPECT_NE(std::wstring::npos, cost.find(L"*50\n  ")) << cost;
    tap(button(L"家族信息/二级界面/确定1.png"));
    EXPECT_EQ(le32(7) + std::string(9, '\0'), fnet_.last(L"expansion_family_territory"));
    EXPECT_EQ(L"正在扩张请勿频繁操作", tipShown());

    // 60 of item 5 covers the 50 needed, but 5 of item 4 is short of 20. When the server's state
    // message arrives, only item 4 may be passed to the store hook.
    bag_.counts = {{5, 60}, {4, 5}};
    fnet_.deliver(L"family_state_msg", le32(24));
    EXPECT_EQ(std::vector<int>{4}, storeAsked_) << "only the material the bag lacks";
}

TEST_F(FamilyPagesTest, DonationCardsFollowTheAnswersOfTheirOwnOpening)
{
    tap(button(L"家族信息/捐献1.png"));
    EXPECT_EQ((std::vector<std::wstring>{L"is_can_donate", L"is_can_donate", L"is_can_donate"}), fnet_.sentNames());
    // The three questions differ only in the card's number, 1 to 3, so the last one asks about
    // card 3.
    EXPECT_EQ(le32(3), fnet_.sent[2].second);
    // Two answers, then the player opens the page again: its own three answers build it.
    fnet_.deliver(L"donateMg", donation(1, true));
    fnet_.deliver(L"donateMg", donation(2, true));
    family().showPage(0);
    tap(button(L"家族信息/捐献1.png"));
    // If the two answers from the earlier opening still counted, this one would be the third and
    // the page would open too soon, before cards 2 and 3 had been answered for this opening.
    fnet_.deliver(L"donateMg", donation(1, true));
    EXPECT_EQ(nullptr, family().donatePage()) << "one answer of this opening is not all of them";
    fnet_.deliver(L"donateMg", donation(2, true));
    fnet_.deliver(L"donateMg", donation(3, false));
    ASSERT_NE(nullptr, family().donatePage());
    const auto& buttons = family().donationButtons();
    ASSERT_EQ(3u, buttons.size());
    EXPECT_NE(std::wstring::npos, path(buttons[0]->getImage()).find(L"捐献1.png"));
    EXPECT_NE(std::wstring::npos, path(buttons[2]->getImage()).find(L"捐献3.png"));
    const int pageX = family().donatePage()->getRect().x1;
    // The buttons stand 342 pixels apart, at 186, 528 and 870 from the page's left edge.
    // Subtracting pageX keeps the check independent of where the page itself is placed.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(186 + 342 * i, buttons[i]->getImage()->getAbsoluteRect().x1 - pageX);
    EXPECT_TRUE(says(L"功勋加10"));
    EXPECT_TRUE(says(L"捐献消耗1000美刀单位"));

    fnet_.sent.clear();
    // Card 3 was answered as closed, so its button still reacts, but with a tip and no request.
    tap(buttons[2].get());
    EXPECT_TRUE(fnet_.sent.empty());
    EXPECT_EQ(L"今天家族游玩累了明天再来吧", tipShown());
    tap(family().donationButtons()[1].get());
    ASSERT_FALSE(fnet_.sent.empty());
    EXPECT_EQ(L"donate_family_feats", fnet_.sent[0].first);
    // The request carries the card's number 2, its cost of 500, then 60, and ends in five zero
    // bytes.
    EXPECT_EQ(le32(2) + le32(500) + le32(60) + std::string(5, '\0'), fnet_.sent[0].second);
    EXPECT_EQ(4u, fnet_.sent.size()) << "and the three questions again";
}

// Turns a rectangle into a vector, which GoogleTest can compare in one step and print in full on
// failure.
std::vector<int> corners(const Rect2D& r) { return {r.x1, r.y1, r.x2, r.y2}; }

TEST(FamilyCards, ActivityCardArithmeticAndDescriptionLines)
{
    // At full scale a card is 288 wide, and the next starts 53 after it, at 364. The picture's
    // corners count from the card: 256 wide, it is centred by a margin of 16. The button's count
    // from the same origin as the card: 130 wide, it is centred on 364 + 144 = 508, and so runs
    // from 443 to 573 just below the card.
    const family::ActivityCard first = family::activityCard(0, 1.0f), second = family::activityCard(1, 1.0f);
    EXPECT_EQ((std::vector<int>{23, 30, 311, 439}), corners(first.card));
    EXPECT_EQ((std::vector<int>{16, 52, 272, 308}), corners(first.picture));
    EXPECT_EQ(23 + 53 + 288, second.card.x1);
    EXPECT_EQ((std::vector<int>{443, 439, 573, 512}), corners(second.button));
    const family::ActivityCard half = family::activityCard(1, 0.5f);
    EXPECT_EQ(0, half.width % 2) << "the card width is made even";
    // Each part is cut to a whole number before adding: 23, 53 and 288 halve to 11, 26 and 144,
    // which makes 181. Halving the sum of 364 would give 182.
    EXPECT_EQ(11 + 26 + 144, half.card.x1);

    // A newline follows each full line of 16 characters, and one more ends the remainder even when
    // it is empty. So 16 characters give two newlines and 32 give three.
    EXPECT_EQ(L"\n", family::cutLines(L"", 16));
    EXPECT_EQ(L"abc\n", family::cutLines(L"abc", 16));
    const std::wstring sixteen(16, L'字');
    EXPECT_EQ(sixteen + L"\n\n", family::cutLines(sixteen, 16)) << "a full last line ends in an empty one";
    EXPECT_EQ(sixteen + L"\n" + sixteen + L"\n\n", family::cutLines(sixteen + sixteen, 16));

    // Card 2 moves right by two steps of 342, which is 684; the vertical edges stay as they are.
    EXPECT_EQ((std::vector<int>{98 + 684, 92, 385 + 684, 496}), corners(family::donateCardRect(2, {98, 92, 385, 496}, 1.0f)));
}

TEST_F(FamilyPagesTest, ActivityCardsShowTheirLevelAndLeadToTasksOrTheStore)
{
    tap(family().tabButtons()[2].get());
    ASSERT_NE(nullptr, family().activityPage());
    ASSERT_EQ(3u, family().activities().size());
    const auto& buttons = family().activityButtons();
    ASSERT_EQ(3u, buttons.size());
    EXPECT_NE(std::wstring::npos, path(buttons[0]->getImage()).find(L"做任务1.png"));
    EXPECT_NE(std::wstring::npos, path(buttons[2]->getImage()).find(L"未开启.png")) << "level 3 needed, family 2";
    EXPECT_TRUE(says(L"3级家族开启"));

    fnet_.sent.clear();
    tap(buttons[2].get());
    EXPECT_TRUE(fnet_.sent.empty());
    // No reply to the store request is delivered, so the activity cards stay on screen and the
    // task card can be tapped next.
    tap(family().activityButtons()[1].get());
    EXPECT_EQ((std::vector<std::wstring>{L"获取家族商城出售物品"}), fnet_.sentNames());
    tap(family().activityButtons()[0].get());
    EXPECT_EQ(L"获取刷新时间", fnet_.sentNames().back()) << "the first visit asks for the countdown";
    EXPECT_EQ(nullptr, family().taskPage());
}

TEST_F(FamilyPagesTest, TheTaskPageInEachState)
{
    tap(family().tabButtons()[2].get());
    tap(family().activityButtons()[0].get());
    // 307 seconds are 5 minutes and 7 seconds. The reply opens the task page even though no task
    // has been received yet.
    fnet_.deliver(L"任务刷新剩余时间", le32(307));
    ASSERT_NE(nullptr, family().taskPage());
    EXPECT_TRUE(says(L"没有任务请点击刷新领取任务"));
    EXPECT_EQ(nullptr, family().refreshText()) << "no countdown without a task";
    EXPECT_NE(nullptr, button(L"家族活动/家族任务/立即刷新1.png")) << "the free refresh is not due";

    struct Step {
        const char* what;
        std::function<void()> reply;
        std::vector<std::wstring> texts;
        bool countdown;
        const wchar_t* refresh;
    };
    // The steps build on each other and must run in this order. Handing in raises the 2/10 of the
    // first step to 3/10 without new task data, and the new day then takes that task away and
    // makes the refresh free. The last reply reports 10 of 10 done, which removes the countdown
    // and changes the refresh button's image.
    const Step steps[] = {
        {"a task", [&] { fnet_.deliver(L"家族任务数据", task(101, 5, 3, 40, 50, 2, 10)); },
         {L"今天家族任务 2/10", L"任务奖励功勋 40", L"快去找来上交家族换取丰厚奖励吧"}, true,
         L"家族活动/家族任务/立即刷新1.png"},
        {"handed in", [&] { fnet_.deliver(L"家族任务状态机", le32(0)); },
         {L"今天家族任务 3/10", L"本次任务已完成请点击刷新"}, true, L"家族活动/家族任务/立即刷新1.png"},
        {"a new day", [&] { fnet_.deliver(L"家族任务状态机", le32(10)); }, {L"没有任务请点击刷新领取任务"}, false,
         L"家族活动/家族任务/免费刷新1.png"},
        {"all done", [&] { fnet_.deliver(L"家族任务数据", task(102, 5, 3, 40, 50, 10, 10)); },
         {L"今天家族任务 10/10", L"今天的任务已全部完成感谢您的奉献"}, false, L"家族活动/家族任务/立即刷新3.png"},
    };
    // The trace names the step in a failure message, since all steps share the same checks. Page
    // and buttons are looked up anew each time because a reply may have rebuilt them.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.reply();
        ASSERT_NE(nullptr, family().taskPage());
        for (const std::wstring& t : s.texts)
            EXPECT_TRUE(says(t)) << wideToUtf8(t);
        EXPECT_EQ(s.countdown, family().refreshText() != nullptr);
        EXPECT_NE(nullptr, button(s.refresh));
    }
    // The countdown line follows the one-second tick without leading zeros.
    fnet_.deliver(L"家族任务数据", task(103, 5, 3, 40, 50, 4, 10));
    ASSERT_NE(nullptr, family().refreshText());
    EXPECT_EQ(L"下次免费刷新 0:0", std::wstring(family().refreshText()->getText()));
    // The time is set directly, so the test does not wait for a real tick. The result must be 5:7
    // and not 05:07.
    ui_->setFamilyRefreshTime(5, 7);
    EXPECT_EQ(L"下次免费刷新 5:7", std::wstring(family().refreshText()->getText()));
}

TEST_F(FamilyPagesTest, HandingInCountsTheBagAndThePaidRefreshChecksTheCoins)
{
    tap(family().tabButtons()[2].get());
    tap(family().activityButtons()[0].get());
    fnet_.deliver(L"任务刷新剩余时间", le32(60));
    fnet_.deliver(L"家族任务数据", task(101, 5, 3, 40, 50, 2, 10));
    fnet_.sent.clear();
    // The task wants three of item 5. Two are refused on the player's side with a tip, before any
    // request goes out.
    bag_.counts = {{5, 2}};
    tap(button(L"家族活动/家族任务/完成任务1.png"));
    EXPECT_TRUE(fnet_.sent.empty());
    EXPECT_EQ(L"任务所需条件不足请仔细查阅", tipShown());
    bag_.counts = {{5, 3}};
    tap(button(L"家族活动/家族任务/完成任务1.png"));
    EXPECT_EQ(le32(101), fnet_.last(L"申请完成家族任务")) << "exactly the count is enough";

    // One coin short of the price of 50. The popup still opens, because the coins are checked only
    // on its confirm button, which then closes the family screen and passes the recharge page to
    // the openStore hook.
    fnet_.deliver(L"钱币数量同步", le32(49));
    tap(button(L"家族活动/家族任务/立即刷新1.png"));
    ASSERT_NE(nullptr, family().refreshPopup());
    EXPECT_TRUE(says(L"消耗 50 美刀可立即刷新"));
    tap(button(L"家族活动/家族任务/立即刷新/确定.png"));
    EXPECT_EQ(L"美刀不足快去充值吧", tipShown());
    EXPECT_FALSE(family().isOpen());
    EXPECT_EQ(std::vector<int>{kStorePageRecharge}, storePages_);

    fnet_.deliver(L"钱币数量同步", le32(50));
    // The shortage closed the screen, and this reply opens the task page again with the same task.
    // Fifty coins equal the price exactly and are enough.
    fnet_.deliver(L"任务刷新剩余时间", le32(60));
    tap(button(L"家族活动/家族任务/立即刷新1.png"));
    // Cleared after the popup is open, so only the request made by its confirm button is counted.
    fnet_.sent.clear();
    tap(button(L"家族活动/家族任务/立即刷新/确定.png"));
    EXPECT_EQ((std::vector<std::wstring>{L"付费刷新家族任务"}), fnet_.sentNames());
}

// The store asks the inventory's lookup as it is at the time: none once the
// inventory has let go of it.
TEST_F(FamilyPagesTest, TheStoreLooksItemsUpThroughTheInventorysLiveHook)
{
    SItem apple;
    apple.id = 5;
    std::wcscpy(apple.name, L"苹果");
    // Set after SetUp has already started the screen, so a lookup copied at the start would not
    // know the apple and the first count would be 0.
    bag_.getItemDef = [&apple](int id) -> SItem* { return id == 5 ? &apple : nullptr; };
    std::string goods;
    // Of the six goods only the fifth, index 4, refers to the known item 5. The others name item
    // 999, for which the lookup returns null, so they get no cell.
    for (int n = 0; n < 6; ++n)
        goods += le32(n == 4 ? 5 : 999) + le32(300 + n) + le32(2) + le32(10);
    fnet_.deliver(L"家族商城出售物品", goods);
    EXPECT_EQ(1u, family().goodsCellCount());
    // The goods sent next are unchanged, so the drop from one cell to none can come only from the
    // missing lookup.
    bag_.getItemDef = nullptr;
    fnet_.deliver(L"家族商城出售物品", goods);
    EXPECT_EQ(0u, family().goodsCellCount());
}

TEST_F(FamilyPagesTest, TheStoreGatesByFamilyLevelAndBuysThroughThePopup)
{
    SItem apple;
    apple.id = 5;
    std::wcscpy(apple.name, L"苹果");
    family().getItemDef = [&apple](int id) -> SItem* { return id == 5 ? &apple : nullptr; };
    fnet_.deliver(L"updataFeats", le32(100));
    std::string goods;
    for (int n = 0; n < 6; ++n)
        goods += le32(n == 4 ? 5 : 999) + le32(300 + n) + le32(2) + le32(10);
    // The same goods go out under two messages: the update only stores them while the screen is
    // closed, and the sale list below opens the store page.
    fnet_.deliver(L"家族商城更新", goods);
    EXPECT_EQ(nullptr, family().storePage()) << "an update while closed only refills the goods";
    EXPECT_EQ(6u, family().storeGoods().size());

    fnet_.deliver(L"家族商城出售物品", goods);
    ASSERT_NE(nullptr, family().storePage());
    EXPECT_EQ(L"100", std::wstring(family().meritText()->getText()));
    EXPECT_EQ(1u, family().goodsCellCount()) << "only the goods of a known item";
    const auto& buy = family().buyButtons();
    ASSERT_EQ(6u, buy.size());
    EXPECT_NE(std::wstring::npos, path(buy[3]->getImage()).find(L"购买1.png")) << "level 2 = minLv 2";
    EXPECT_NE(std::wstring::npos, path(buy[4]->getImage()).find(L"购买3.png"));
    tap(buy[4].get());
    EXPECT_EQ(L"提升家族等级后就可以买了", tipShown());
    EXPECT_FALSE(family().purchase()->isOpen());

    fnet_.deliver(L"家族其他属性", le32(0) + le32(3) + le32(300));
    // The list is sent again so that the page is built with family level 3; the fifth button,
    // refused at level 2, now opens the popup.
    fnet_.deliver(L"家族商城出售物品", goods);
    tap(family().buyButtons()[4].get());
    ASSERT_TRUE(family().purchase()->isOpen());
    // A marker tip: if buying showed any message of its own before the server answers, it would
    // replace this text.
    ui_->showTip(L"before", 3000, nullptr);
    // The popup's confirm, where the player taps it.
    tapAt(399 + 115, 168 + 330);
    // Slots count from 1, so index 4 is slot 5, and its goods id is 300 + 4 = 304.
    EXPECT_EQ(std::vector<std::wstring>{L"5,304,1"}, fnet_.bought) << "slot 5, the goods' id, one";
    EXPECT_EQ(L"before", tipShown()) << "no word before the server's";
    fnet_.deliverJson(L"购买成功", L"");
    EXPECT_EQ(L"购买成功", tipShown());
}

} // namespace
} // namespace familytest
