// The panels a player reads most, in a real OpenGL window (under Xvfb) at
// 1280 x 720 and 1024 x 768, in Chinese and in English: every text inside its
// box and in the player's language, no text drawn over another (the online
// rewards' minutes beside their rewards, the activities' times above their
// cards), tips on a strip of their own and the close buttons drawn whole
// where they hang over a window's corner. Screenshots go to test-output/.
#include "PanelDraw.h"

#include "core/data/DataCenter.h"
#include "core/msg/LiteMsg.h"
#include "core/util/high_resolution_timer.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "quests/events/Activity.h"
#include "quests/events/OnlineRewards.h"
#include "quests/events/Promotions.h"
#include "quests/MainTask.h"
#include "quests/events/QianDaoReward.h"
#include "quests/store/PropsPurchase.h"
#include "quests/store/StoreGoodsItem.h"
#include "contracts/I_GameSDK.h"
#include "quests/store/StoreUI.h"
#include "base/SItem.h"
#include "social/Family.h"
#include "social/Friend.h"
#include "social/PersonalHome.h"
#include "social/rankingList.h"
#include "support/NetDoubles.h"
#include "ui/UI.h"
#include "ui/hud/Avatar.h"
#include "ui/hud/ShortcutBar.h"
#include "ui/options/Options.h"
#include "widgets/LightButton.h"
#include "widgets/ORButton.h"
#include "widgets/TextFit.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetSupport.h"
#include "engine/font/TextWrap.h"

#include <boost/any.hpp>
#include <boost/property_tree/ptree.hpp>

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstring>
#include <ctime>
#include <map>

using namespace irr;

namespace {

using drawtest::count;
using drawtest::gbk;
using drawtest::le32;
using drawtest::inkBox;

struct Screen {
    int width, height, language;
};

std::string screenName(const ::testing::TestParamInfo<Screen>& info)
{
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) +
           (info.param.language ? "_en" : "_cn");
}

// The item tables' cobblestone (a day's reward with a long English name).
constexpr int kCobblestone = 1;

bool white(video::SColor c) { return c.getRed() > 200 && c.getGreen() > 200 && c.getBlue() > 200; }
bool pureGreen(video::SColor c) { return c.getGreen() > 180 && c.getRed() < 90 && c.getBlue() < 90; }
bool red(video::SColor c) { return c.getRed() > 180 && c.getGreen() < 90 && c.getBlue() < 90; }

void putI32(std::vector<unsigned char>& b, std::size_t at, std::int32_t v) { std::memcpy(b.data() + at, &v, 4); }
class ReplyNet : public testsupport::NullNet {
public:
    std::map<std::wstring, std::function<void(void*, int)>> named;
    void regNetCallback(const wchar_t* name, std::function<void(void*, int)> fn, int) override { named[name] = fn; }
    bool sendNamedMsg(const wchar_t*, const void*, int) override { return true; }
    void deliver(const std::wstring& name, std::string bytes)
    {
        auto it = named.find(name);
        if (it != named.end())
            it->second(&bytes[0], int(bytes.size()));
    }
};

// Item names as the tables give them in either language.
class Items : public DataCenter {
public:
    ItemText getItemText(int id) override
    {
        static const wchar_t* const cn[] = {L"苹果", L"木板"};
        static const wchar_t* const en[] = {L"Apple", L"Plank"};
        const bool english = Plug::context()->engineBlock->language == 1;
        if (id == 6101 || id == 4)
            return ItemText{(english ? en : cn)[id == 4 ? 1 : 0], L"", id};
        if (id == 5002)
            return ItemText{english ? L"Wooden hoe" : L"木锄", L"", id};
        if (id == kCobblestone)
            return ItemText{english ? L"Cobblestone" : L"圆石", L"", id};
        return ItemText{nullptr, nullptr, -1};
    }
};

class PanelFit : public drawtest::PanelDraw, public ::testing::WithParamInterface<Screen> {
protected:
    PanelFit() : PanelDraw(L"panels")
    {
        width_ = GetParam().width;
        height_ = GetParam().height;
        language_ = GetParam().language;
    }
    void SetUp() override
    {
        PanelDraw::SetUp();
        if (HasFatalFailure())
            return;
        lang_ = std::make_unique<MultiLanguage>();
        publish(svc::MultiLanguage, static_cast<I_MultiLanguage*>(lang_.get()));
        publish(svc::DataCenter, static_cast<I_DataCenter*>(&items_));
        publish(svc::NetClient, static_cast<I_NetClient*>(&net_));
        publish(svc::TxtInput, nullptr);
    }
    void TearDown() override
    {
        unpublish();
        lang_.reset();
        delete block_.configCache;
        block_.configCache = nullptr;
        util::setWallClock(nullptr);
        PanelDraw::TearDown();
    }
    bool english() const { return language_ == 1; }
    std::string shotName(const std::string& panel) const
    {
        return "fit_" + panel + "_" + std::to_string(width_) + (english() ? "_en.png" : "_cn.png");
    }
    // The close button's red disc whole and round where the button is.
    void expectWholeButton(video::IImage* shot, UIButton* button)
    {
        ASSERT_NE(nullptr, button);
        const Rect2D b = button->getImage()->getAbsoluteRect();
        EXPECT_TRUE(b.x1 >= 0 && b.y1 >= 0 && b.x2 <= width_ && b.y2 <= height_) << "on the screen";
        const Rect2D disc = inkBox(shot, b, red);
        EXPECT_TRUE(drawtest::squareInk(disc, (b.x2 - b.x1) * 2 / 3)) << "the close button's disc";
    }

    std::unique_ptr<MultiLanguage> lang_;
    Items items_;
    ReplyNet net_;
};

TEST_P(PanelFit, TheOnlineRewardRowsShowLabelMinutesAndRewardsSideBySide)
{
    std::vector<OnlineReward> rows(3);
    const int need[3] = {10, 30, 120};
    for (int i = 0; i < 3; ++i) {
        rows[i].head[0] = i + 1;
        rows[i].head[1] = need[i];
        rows[i].head[2] = 25;
        for (int k = 0; k < 5; ++k)
            rows[i].items[k][0] = -1;
    }
    rows[0].experience = 20;
    rows[1].items[0][0] = 6101;
    rows[1].items[0][1] = 5;
    rows[2].items[0][0] = 6101;
    rows[2].items[0][1] = 10;
    rows[2].items[1][0] = 4;
    rows[2].items[1][1] = 20;
    rows[2].experience = 500;
    rows[2].money = 300;
    OnlineRewards o;
    o.start();
    o.onRewardList(rows.data(), 3);
    o.showPanel(true);
    video::IImage* shot = shoot(shotName("online_rewards"));
    ASSERT_NE(nullptr, shot);
    EXPECT_TRUE(drawtest::textsFit(o.frame()->guiElement(), english()));
    ASSERT_EQ(3u, o.rowButtons().size());
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Rect2D button = o.rowButtons()[i]->getImage()->getAbsoluteRect();
        const Rect2D list = o.list()->getAbsoluteRect();
        const Rect2D band{list.x1, button.y1, button.x1, button.y2};
        const Rect2D minutes = inkBox(shot, band, pureGreen);
        ASSERT_GT(minutes.x2, minutes.x1) << "the minutes in green";
        EXPECT_EQ(0, count(shot, {minutes.x1, band.y1, minutes.x2, band.y2}, white)) << "nothing white over them";
        EXPECT_GT(count(shot, {band.x1, band.y1, minutes.x1, band.y2}, white), 20) << "the label before them";
        EXPECT_GT(count(shot, {minutes.x2, band.y1, band.x2, band.y2}, white), 20) << "the rewards after them";
    }
    shot->drop();
}

TEST_P(PanelFit, TheActivityTimesStandAboveTheirCards)
{
    std::tm t{};
    t.tm_year = 2026 - 1900;
    t.tm_mon = 5;
    t.tm_mday = 1;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    const std::int64_t sec = std::mktime(&t);
    util::setWallClock([sec](util::WallTime& now) {
        now.sec = sec;
        now.usec = 0;
        return true;
    });
    CActivity a;
    a.start();
    a.openPanel();
    ASSERT_GE(a.items().size(), 2u);
    std::vector<unsigned char> b(56 * 2, 0);
    putI32(b, 0, 1);
    std::memcpy(b.data() + 4, "10:00:00", 8);
    std::memcpy(b.data() + 28, "22:00:00", 8);
    putI32(b, 52, -1);
    putI32(b, 56, 2);
    std::memcpy(b.data() + 60, "2016-05-01 10:00:00", 19);
    std::memcpy(b.data() + 84, "2036-12-31 10:00:00", 19);
    putI32(b, 108, 3);
    a.onActivities(b.data(), int(b.size()));
    video::IImage* shot = shoot(shotName("activities"));
    ASSERT_NE(nullptr, shot);
    for (int i = 0; i < 2; ++i) {
        ActivityItem& item = *a.items()[std::size_t(i)];
        ASSERT_TRUE(item.hasCard() && item.timeLabel);
        EXPECT_LE(item.timeLabel->getRect().y2, item.card->getRect().y1) << "the time above card " << i;
        EXPECT_GE(item.timeLabel->getRect().x1, item.card->getRect().x1 - 4) << "over its own card";
        EXPECT_LE(item.timeLabel->getRect().x2, item.card->getRect().x2 + 4) << "over its own card";
        // The square emblem keeps its shape on every screen.
        ASSERT_NE(nullptr, item.emblem);
        const Rect2D e = item.emblem->getRect();
        EXPECT_NEAR(e.x2 - e.x1, e.y2 - e.y1, 1) << "the emblem of card " << i << " drawn out of shape";
    }
    EXPECT_TRUE(drawtest::textsFit(a.window()->guiElement(), english()));
    expectWholeButton(shot, a.closeButton());
    shot->drop();
}

TEST_P(PanelFit, TheLevelRaceReadsInThePlayersLanguage)
{
    std::vector<unsigned char> b(282 + 48 * 2, 0);
    std::memcpy(b.data(), "\xe5\x85\xa8\xe6\xb0\x91\xe5\x86\xb2\xe7\xba\xa7", 12); // 全民冲级, as the server names it
    std::memcpy(b.data() + 64, "2026-06-01 - 2026-06-08", 23);
    putI32(b, 278, 2);
    for (int i = 0; i < 2; ++i) {
        const std::size_t at = 282 + 48 * std::size_t(i);
        putI32(b, at, 25);
        putI32(b, at + 4, 10 * (i + 1));
        putI32(b, at + 20, 100);
        putI32(b, at + 24, 3);
    }
    Promotions p;
    p.start();
    p.onLevelRaceData(b.data(), int(b.size()));
    p.openPanel();
    video::IImage* shot = shoot(shotName("level_race"));
    ASSERT_NE(nullptr, shot);
    EXPECT_TRUE(drawtest::textsFit(p.background()->guiElement(), english()));
    shot->drop();
}

// The days of the sign-in: each reward name on one line inside its place, and
// a claimed day's tick drawn clear of the day's words (day 3, the
// cobblestone, has the longest name under it).
TEST_P(PanelFit, TheSignInDaysAndTheirFooter)
{
    std::vector<unsigned char> b(34 * 8, 0);
    for (int i = 0; i < 8; ++i) {
        const std::size_t at = 34 * std::size_t(i);
        const int item = i == 5 ? 5002 : i == 2 ? kCobblestone : 0; // day 6: the wooden hoe
        putI32(b, at, i + 1);
        putI32(b, at + 4, item ? 1 : 2);
        putI32(b, at + 8, item);
        putI32(b, at + 12, item == 5002 ? 1 : item ? 10 : 100 * (i + 1));
        b[at + 32] = i < 3 ? 1 : 0;
        b[at + 33] = i < 4 ? 1 : 0;
    }
    QianDaoReward q;
    q.start();
    q.onCheckInData(b.data(), int(b.size()));
    q.showPanel(true);
    video::IImage* shot = shoot(shotName("sign_in"));
    ASSERT_NE(nullptr, shot);
    EXPECT_TRUE(drawtest::textsFit(q.background()->guiElement(), english()));
    // Each day's reward name on one line, inside its place on the card.
    for (const auto& cell : q.cells()) {
        ASSERT_NE(nullptr, cell.name);
        auto* st = static_cast<irr::gui::IGUIStaticText*>(cell.name->guiElement());
        const std::string name = wideToUtf8(cell.name->getText());
        const int lineH = int(st->getActiveFont()->getDimension(L"A").Height);
        EXPECT_LT(st->getTextHeight(), 2 * lineH) << "the day's name wraps: " << name;
        const Rect2D r = cell.name->getRect();
        EXPECT_LE(cell.name->getTextWidth(), r.x2 - r.x1) << name;
    }
    // The claimed days' ticks, each clear of the white words of its day.
    auto tickGreen = [](video::SColor c) { // the tick's green, not the banknote's
        return std::abs(int(c.getRed()) - 0x5D) < 12 && std::abs(int(c.getGreen()) - 0xAA) < 12 &&
               std::abs(int(c.getBlue()) - 0x3C) < 12;
    };
    ASSERT_EQ(8u, q.cells().size());
    for (std::size_t day = 0; day < 3; ++day) {
        const auto& cell = q.cells()[day];
        SCOPED_TRACE("day " + std::to_string(day + 1) + ", " + wideToUtf8(cell.name->getText()));
        const Rect2D c = cell.background->getAbsoluteRect();
        // The tick's pixels: the cell's green outside the reward's icon.
        const Rect2D icon = cell.icon ? cell.icon->getAbsoluteRect() : Rect2D{};
        Rect2D tick{c.x2, c.y2, c.x1, c.y1};
        for (int y = c.y1; y < c.y2; ++y)
            for (int x = c.x1; x < c.x2; ++x)
                if (!(x >= icon.x1 && x < icon.x2 && y >= icon.y1 && y < icon.y2) &&
                    tickGreen(shot->getPixel(u32(x), u32(y))))
                    tick = {std::min(tick.x1, x), std::min(tick.y1, y), std::max(tick.x2, x + 1),
                            std::max(tick.y2, y + 1)};
        ASSERT_GT(tick.x2 - tick.x1, 10) << "the tick drawn";
        for (I_Text* t : {cell.label, cell.name, cell.count}) {
            if (!*t->getText())
                continue; // a money day's name in Chinese: the server sent none
            // Where the words may be drawn: their box, clipped by the card.
            const core::recti r = t->guiElement()->getAbsoluteClippingRect();
            const Rect2D ink = inkBox(shot,
                                      {r.UpperLeftCorner.X, r.UpperLeftCorner.Y, r.LowerRightCorner.X,
                                       r.LowerRightCorner.Y},
                                      white);
            ASSERT_GT(ink.x2 - ink.x1, 0) << wideToUtf8(t->getText());
            EXPECT_FALSE(ink.x1 < tick.x2 && tick.x1 < ink.x2 && ink.y1 < tick.y2 && tick.y1 < ink.y2)
                << "the tick over \"" << wideToUtf8(t->getText()) << "\"";
        }
    }
    expectWholeButton(shot, q.closeButton());
    shot->drop();
}

TEST_P(PanelFit, TheFriendsScreenWithItsCloseButtonWhole)
{
    Friend f;
    f.start();
    const wchar_t* names[] = {L"Lily", L"Mason", L"Hunter", L"Smith"};
    std::string friends;
    for (int i = 0; i < 4; ++i)
        friends += std::string(1, i % 2 ? '\1' : '\0') + le32(3001 + i) + le32(1) + le32(10 + i) + le32(i) +
                   gbk(names[i], 32);
    net_.deliver(L"申请好友信息", le32(2000) + gbk(L"Amy", 32));
    f.showPanel(true);
    net_.deliver(L"好友信息数据", friends);
    video::IImage* shot = shoot(shotName("friends"), 2);
    ASSERT_NE(nullptr, shot);
    EXPECT_TRUE(drawtest::textsFit(f.panel()->guiElement(), english()));
    expectWholeButton(shot, f.closeSwitch());
    shot->drop();

    f.addNearbyPlayer(2000, L"Amy", 12);
    const Rect2D tab = f.tabs()[1]->getImage()->getAbsoluteRect();
    f.eventTouch(true, float(tab.x1 + tab.x2) / 2, float(tab.y1 + tab.y2) / 2);
    f.eventTouch(false, float(tab.x1 + tab.x2) / 2, float(tab.y1 + tab.y2) / 2);
    shot = shoot(shotName("friends_add"), 2);
    ASSERT_NE(nullptr, shot);
    EXPECT_TRUE(drawtest::textsFit(f.panel()->guiElement(), english()));
    shot->drop();
}

TEST_P(PanelFit, TheRankingBoardWithItsCloseButtonWhole)
{
    rankingList r;
    r.start();
    r.setMyPlayerId(42);
    r.open();
    ASSERT_NE(nullptr, r.panel());
    video::IImage* shot = shoot(shotName("ranking"), 2);
    ASSERT_NE(nullptr, shot);
    EXPECT_TRUE(drawtest::textsFit(r.panel()->guiElement(), english()));
    expectWholeButton(shot, r.closeButton());
    shot->drop();
}

TEST_P(PanelFit, TheStatusPopupsHealthWord)
{
    Avatar panel;
    panel.create();
    panel.setVisible(true);
    panel.setName(L"Ming");
    for (int kind : {Avatar::KindHp, Avatar::KindHunger, Avatar::KindThirst})
        panel.setStatus(kind, 100);
    panel.setStatus(Avatar::KindOxygen, 10); // the longest word
    panel.openPopup();
    video::IImage* shot = shoot(shotName("status"));
    ASSERT_NE(nullptr, shot);
    EXPECT_TRUE(drawtest::textsFit(panel.popup()->guiElement(), english()));
    shot->drop();
}

TEST_P(PanelFit, TheStoresTabsAndGoods)
{
    std::map<int, SItem> defs;
    const wchar_t* cn[] = {L"石头", L"泥土", L"木板", L"苹果", L"木锄", L"木剑"};
    const wchar_t* en[] = {L"Stone", L"Dirt", L"Planks", L"Apple", L"Wooden hoe", L"Wooden sword"};
    for (int id = 1; id <= 6; ++id) {
        SItem& d = defs[id];
        d.id = id;
        std::wcsncpy(d.name, (english() ? en : cn)[id - 1], SItem::NameChars - 1);
    }
    storeUI store;
    store.itemLookupHook = [&defs](int id) -> SItem* {
        auto it = defs.find(id);
        return it == defs.end() ? nullptr : &it->second;
    };
    store.start();
    std::string goods;
    for (int id = 1; id <= 6; ++id) {
        std::string r(21, '\0');
        const std::int32_t v[5] = {id, 16, 5 * id + 10, 0, 1};
        std::memcpy(&r[0], v, 20);
        goods += r;
    }
    store.onGoodsList(goods.data(), int(goods.size()), false);
    store.openPage(kStorePageGoods);
    video::IImage* shot = shoot(shotName("store"), 2);
    ASSERT_NE(nullptr, shot);
    EXPECT_TRUE(drawtest::textsFit(store.mainPanel()->guiElement(), english()));
    for (int k = 0; k < 5; ++k) {
        I_Text* label = store.categoryLabel(k);
        ASSERT_NE(nullptr, label);
        EXPECT_LE(label->getTextWidth(), label->getRect().x2 - label->getRect().x1) << "tab " << k;
        // On its own tab, not across the next one.
        const Rect2D tab = store.categoryButton(k)->getImage()->getRect(), r = label->getRect();
        EXPECT_TRUE(r.x1 >= tab.x1 && r.x2 <= tab.x2 && r.y1 >= tab.y1 && r.y2 <= tab.y2) << "tab " << k;
    }
    // Each goods name within its card (the background's well of 124 design
    // pixels from 146 + 201.5 per column), as the centred text is drawn.
    const float sc = store.scale();
    ASSERT_EQ(6u, store.cells().size());
    for (std::size_t k = 0; k < store.cells().size(); ++k) {
        auto* cell = dynamic_cast<StoreGoodsItem*>(store.cells()[k].get());
        ASSERT_NE(nullptr, cell);
        I_Text* name = cell->nameText();
        const Rect2D r = name->getRect();
        const int col = int(k % 5), centre = (r.x1 + r.x2) / 2, w = name->getTextWidth();
        const int left = int((146 + 201.5f * col) * sc), right = int((270 + 201.5f * col) * sc);
        EXPECT_GE(centre - w / 2, left - 1) << wideToUtf8(name->getText());
        EXPECT_LE(centre + (w + 1) / 2, right + 1) << wideToUtf8(name->getText());
        EXPECT_LE(name->getTextHeight(), r.y2 - r.y1) << wideToUtf8(name->getText());
    }
    shot->drop();
}

// The top-up cards: every price on its gold label, whole, and the mark of a
// payment waiting for approval inside its card.
TEST_P(PanelFit, TheRechargePricesOnTheirLabelsAndTheWaitingMarks)
{
    storeUI store;
    store.start();
    store.openPage(kStorePageRecharge);
    const char* const products[] = {"vdrn_quenrix_chs6", "vdrn_quenrix_chs5", "vdrn_quenrix_chs4",
                                    "vdrn_quenrix_chs3", "vdrn_quenrix_chs2", "vdrn_quenrix_chs1"};
    for (int k = 0; k < 6; ++k)
        store.onPurchase(I_GameSDK::kPurchaseWaiting, products[k], "p", "1", ("MW" + std::to_string(k)).c_str());
    video::IImage* shot = shoot(shotName("recharge"));
    ASSERT_NE(nullptr, shot);
    EXPECT_TRUE(drawtest::textsFit(store.rechargePage()->guiElement(), english()));
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        I_Text* mark = store.waitingMark(k);
        ASSERT_NE(nullptr, mark);
        EXPECT_TRUE(mark->guiElement()->isVisible());
        const Rect2D m = mark->getRect(), card = store.rechargeCard(k)->getRect();
        const int cx = (m.x1 + m.x2) / 2, w = mark->getTextWidth();
        EXPECT_GE(cx - w / 2, card.x1);
        EXPECT_LE(cx + (w + 1) / 2, card.x2);
        EXPECT_TRUE(m.y1 >= card.y1 && m.y2 <= card.y2);
    }
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        const Rect2D label = store.rechargeButton(k)->getImage()->getRect();
        I_Text* price = store.rechargePrice(k);
        ASSERT_NE(nullptr, price);
        const Rect2D r = price->getRect();
        const int cx = (r.x1 + r.x2) / 2, cy = (r.y1 + r.y2) / 2, w = price->getTextWidth(), h = price->getTextHeight();
        EXPECT_GE(cx - w / 2, label.x1) << wideToUtf8(price->getText());
        EXPECT_LE(cx + (w + 1) / 2, label.x2) << wideToUtf8(price->getText());
        EXPECT_GE(cy - h / 2, label.y1) << wideToUtf8(price->getText());
        EXPECT_LE(cy + (h + 1) / 2, label.y2 - int(4 * store.scale())) << wideToUtf8(price->getText());
    }
    shot->drop();
}

// The code's answer under its field, whole; the points' popup with its words
// whole and the item named in the player's language.
TEST_P(PanelFit, TheGiftCodesAnswerAndThePointsPopup)
{
    storeUI store;
    store.start();
    store.setExchangeEnabled(true);
    store.openPage(kStorePageExchange);
    store.SetTxtTishi(3); // "兑换码不存在，请认真核对", the longest answer
    video::IImage* shot = shoot(shotName("gift_code"));
    ASSERT_NE(nullptr, shot);
    ASSERT_NE(nullptr, store.giftResultText());
    EXPECT_TRUE(drawtest::textsFit(store.exchangePage()->guiElement(), english()));
    shot->drop();

    PropsPurchase popup;
    popup.CreatePopup(kStorePagePoints, -1, 0, 15, 1000, english() ? L"Apple" : L"苹果", store.mainPanel());
    shot = shoot(shotName("points_popup"));
    ASSERT_NE(nullptr, shot);
    EXPECT_TRUE(drawtest::textsFit(popup.background()->guiElement(), english()));
    shot->drop();
}

// The character panel: every value on its label's row, inside the popup's
// picture as the popup is scaled (the same scale across and down); the
// coins' count of five digits whole in its slot.
TEST_P(PanelFit, TheCharacterPanelsValuesOnTheirRowsAndFiveDigitsOfCoins)
{
    Avatar panel;
    panel.create();
    panel.setVisible(true);
    panel.setName(L"Ming");
    const wchar_t* const keys[] = {L"nickName", L"id", L"lv", L"exp", L"hp", L"thirst", L"attack", L"hunger", L"defensive"};
    const wchar_t* const values[] = {L"Ming", L"1234567", L"12", L"3400", L"100", L"100", L"25", L"100", L"31"};
    for (int i = 0; i < 9; ++i)
        panel.setAttribute(keys[i], values[i]);
    const std::int32_t coins = 10100;
    panel.onMoney(&coins, 4);
    panel.openPopup();
    video::IImage* shot = shoot(shotName("character"));
    ASSERT_NE(nullptr, shot);
    EXPECT_TRUE(drawtest::textsFit(panel.popup()->guiElement(), english()));
    EXPECT_TRUE(drawtest::textsFit(panel.moneyText()->guiElement(), english()));
    const Rect2D popup = panel.popup()->getAbsoluteRect();
    const float scale = float(popup.x2 - popup.x1) / 381.f;
    EXPECT_NEAR(scale, float(popup.y2 - popup.y1) / 349.f, 0.01f) << "the popup keeps its shape";
    // The rows' middles in the popup's picture (design pixels).
    const int rows[] = {85, 115, 167, 167, 212, 212, 252, 252, 302};
    for (int i = 0; i < 9; ++i) {
        const Rect2D r = panel.attribute(i)->getRect();
        EXPECT_NEAR(rows[i] * scale, (r.y1 + r.y2) / 2.f, 2.f) << "value " << i << " on its row";
    }
    // The id's row ends above the level's row: nothing drawn over "等级" / "Exp".
    EXPECT_LE(panel.attribute(1)->getRect().y2, panel.attribute(2)->getRect().y1 + 2);
    const Rect2D money = panel.moneyText()->getRect(), card = panel.background()->getRect();
    EXPECT_STREQ(L"10100", panel.moneyText()->getText());
    EXPECT_GE(money.x2 - money.x1, panel.moneyText()->getTextWidth()) << "five digits whole";
    EXPECT_LE(money.x2, card.x1 + (card.x2 - card.x1) * 110 / 180) << "inside the coins' slot";
    shot->drop();
}

// The task panel: its three headings whole, the title and the description
// inside the panel, and no line of the description starting with a mark
// that closes the line before it.
TEST_P(PanelFit, TheTaskPanelsHeadingsAndDescription)
{
    Task task;
    task.start();
    task.itemLookupHook = [](int id, SItem& out) {
        out.id = id;
        return true;
    };
    task.setActive(1);
    task.setCurrentTask(102); // plant the sapling: the longest description
    ASSERT_TRUE(task.showPanel(true));
    video::IImage* shot = shoot(shotName("task_panel"));
    ASSERT_NE(nullptr, shot);
    EXPECT_TRUE(drawtest::textsFit(task.panelImage()->guiElement(), english()));
    const std::wstring desc = task.descText()->getText();
    for (std::size_t at = desc.find(L'\n'); at != std::wstring::npos; at = desc.find(L'\n', at + 1))
        EXPECT_FALSE(at + 1 < desc.size() && textwrap::closingMark(desc[at + 1])) << wideToUtf8(desc);
    shot->drop();
    task.showPanel(false);
}

// The options dialog's labels whole, descenders too ("Turning", "Drag"),
// and clear of the sliders they name.
TEST_P(PanelFit, TheOptionsLabelsBesideTheirSliders)
{
    block_.mapReady = true;
    Options options;
    options.open();
    ASSERT_TRUE(options.isOpen());
    video::IImage* shot = shoot(shotName("options"));
    ASSERT_NE(nullptr, shot);
    EXPECT_TRUE(drawtest::textsFit(options.background()->guiElement(), english()));
    shot->drop();
    options.close();
}

// The home screen's lines whole ("... visit that home", "Home log").
TEST_P(PanelFit, TheHomeScreensLines)
{
    PersonalHome home;
    home.start();
    home.updateProperty(L"id", L"42");
    home.updateProperty(L"homesize", L"24");
    home.CreateBg();
    ASSERT_NE(nullptr, home.homePanel());
    video::IImage* shot = shoot(shotName("home"));
    ASSERT_NE(nullptr, shot);
    for (I_Text* t : home.screenTexts()) {
        EXPECT_TRUE(drawtest::textsFit(t->guiElement(), english()));
        EXPECT_LT(t->getTextHeight(), 2 * t->getFontSize()) << wideToUtf8(t->getText()) << ": one line";
    }
    shot->drop();
}

// The family list's column labels on the dark band the page's picture draws
// for them (x 108 .. 530, y 88 .. 134 of its 1218 x 623).
TEST_P(PanelFit, TheFamilyListsLabelsOnTheirBand)
{
    Family family;
    family.start();
    family.DisplayInterface_n();
    ASSERT_NE(nullptr, family.listPage());
    video::IImage* shot = shoot(shotName("family_list"));
    ASSERT_NE(nullptr, shot);
    EXPECT_TRUE(drawtest::textsFit(family.listPage()->guiElement(), english()));
    const Rect2D page = family.listPage()->getAbsoluteRect();
    const float sx = float(page.x2 - page.x1) / 1218.f, sy = float(page.y2 - page.y1) / 623.f;
    ASSERT_GE(family.texts().size(), 3u);
    // One type for the three headings, none of them a line of its own.
    const int size = family.texts()[0]->getFontSize();
    for (int i = 0; i < 3; ++i) {
        I_Text* head = family.texts()[std::size_t(i)];
        EXPECT_EQ(size, head->getFontSize()) << "heading " << i << " in another type";
        EXPECT_LE(head->getTextWidth(), head->getRect().x2 - head->getRect().x1) << "heading " << i;
        const Rect2D r = head->getRect();
        EXPECT_GE(r.y1, int(88 * sy) - 1) << "label " << i;
        EXPECT_LE(r.y2, int(134 * sy) + 1) << "label " << i;
        EXPECT_GE(r.x1, int(108 * sx) - 1) << "label " << i;
        EXPECT_LE(r.x2, int(530 * sx) + 1) << "label " << i;
    }
    shot->drop();
}

// Each hunger and thirst warning on one line of its own width over the hotbar.
TEST_P(PanelFit, TheHungerWarningsStandOnOneLineOverTheHotbar)
{
    block_.mapReady = true;
    LiteMsg bus;
    bus.init();
    publish(svc::LiteMsg, static_cast<I_LiteMsg*>(&bus));
    UI ui;
    ui.start();
    boost::any none;
    bus.sendMsg(bus.getMsgId(L"_msg_game_camera_start"), none);
    // The first entry's scheme choice hides the HUD, and the warnings with it.
    if (I_HudPanel* choice = ui.panel(UI::Panel::ControlMethod))
        choice->close();
    ShortcutBar& bar = ui.hotbar();
    ASSERT_NE(nullptr, bar.window());
    for (int kind : {0, 1, 2, 3}) {
        SCOPED_TRACE(kind);
        bar.Onhunger(kind);
        I_Text* warning = bar.warning();
        ASSERT_NE(nullptr, warning);
        const Rect2D r = warning->getRect();
        EXPECT_GE(r.x2 - r.x1, warning->getTextWidth()) << "its whole width";
        EXPECT_LE(r.y2, bar.window()->getRect().y1 + 1) << "above the hotbar";
        EXPECT_TRUE(drawtest::textsFit(warning->guiElement(), english()));
    }
    video::IImage* shot = shoot(shotName("hunger_warning"));
    ASSERT_NE(nullptr, shot);
    shot->drop();
}

TEST_P(PanelFit, ATipStandsOnAStripOfItsOwnOverAWindow)
{
    block_.mapReady = true;
    LiteMsg bus;
    bus.init();
    publish(svc::LiteMsg, static_cast<I_LiteMsg*>(&bus));
    UI ui;
    ui.start();
    // A pale window where the tip shows.
    Friend f;
    f.start();
    f.showPanel(true);
    const std::wstring tip = english() ? L"You have left the safe zone" : L"您已经离开安全区";
    ui.showTip(tip.c_str(), 3000, nullptr);
    video::IImage* shot = shoot(shotName("tip"));
    ASSERT_NE(nullptr, shot);
    I_Text* text = ui.tipText();
    ASSERT_NE(nullptr, text);
    const Rect2D r = text->getRect();
    EXPECT_LE(r.x2 - r.x1, text->getTextWidth() + 2 * text->getFontSize()) << "the strip hugs the words";
    // Inside the strip only the dark strip and the red words: nothing of the
    // window under it shows through.
    const int other = count(shot, r, [](video::SColor c) {
        const bool dark = c.getRed() < 90 && c.getGreen() < 90 && c.getBlue() < 90;
        const bool reddish = c.getRed() > c.getGreen() + 40 && c.getRed() > c.getBlue() + 40;
        return !dark && !reddish;
    });
    EXPECT_LT(other, drawtest::area(r) / 20) << "the window shows through the tip";
    EXPECT_GT(count(shot, r, red), 30) << "the words";
    shot->drop();
}

// Small type keeps the dot of an "i" apart from its stem and bright enough to
// read ("Sign in", not "Sign ın"), in every size a fitted label may take.
TEST_P(PanelFit, SmallTypeKeepsTheDotOfAnI)
{
    I_gEngine* eng = widgets::engine();
    ASSERT_NE(nullptr, eng);
    std::vector<I_Text*> texts;
    for (int size = widgets::kSmallestFont; size <= 18; ++size) {
        const int x = 40 * (size - widgets::kSmallestFont) + 40;
        I_Text* t = eng->createText(L"i", {x, 100, x + 30, 140}, nullptr);
        t->setFontSize(size);
        t->setOverrideColor(255, 255, 255, 255);
        texts.push_back(t);
    }
    video::IImage* shot = shoot(shotName("small_i"));
    ASSERT_NE(nullptr, shot);
    for (std::size_t k = 0; k < texts.size(); ++k) {
        SCOPED_TRACE(texts[k]->getFontSize());
        const Rect2D r = texts[k]->getRect();
        auto ink = [](video::SColor c) { return c.getRed() > 60 && c.getBlue() > 60; };
        // The rows with ink, top down: the dot, a blank row, then the stem.
        std::vector<bool> rows;
        int brightestDot = 0;
        for (int y = r.y1; y < r.y2; ++y)
            rows.push_back(count(shot, {r.x1, y, r.x2, y + 1}, ink) > 0);
        const auto first = std::find(rows.begin(), rows.end(), true);
        ASSERT_NE(rows.end(), first) << "the letter is drawn";
        const auto gap = std::find(first, rows.end(), false);
        ASSERT_NE(rows.end(), gap);
        EXPECT_NE(rows.end(), std::find(gap, rows.end(), true)) << "a dot apart from the stem";
        for (int y = r.y1 + int(first - rows.begin()); y < r.y1 + int(gap - rows.begin()); ++y)
            for (int x = r.x1; x < r.x2; ++x)
                brightestDot = std::max<int>(brightestDot, shot->getPixel(u32(x), u32(y)).getBlue());
        EXPECT_GT(brightestDot, 150) << "the dot stands out";
    }
    shot->drop();
    for (I_Text* t : texts)
        t->remove();
}

INSTANTIATE_TEST_SUITE_P(Screens, PanelFit,
                         ::testing::Values(Screen{1280, 720, 0}, Screen{1024, 768, 0}, Screen{1280, 720, 1},
                                           Screen{1024, 768, 1}),
                         screenName);

} // namespace
