// The store screen on the null driver: opening and closing, the layout at
// two screen sizes, the goods pages of each category with their paging, the
// buy buttons, the coins and the gift-code result.
#include "StoreFixture.h"

#include "engine/gEngine.h"
#include "engine/gui/I_Text.h"
#include "quests/store/StoreGoodsItem.h"
#include "widgets/LightButton.h"
#include "widgets/UIButton.h"

#include <gtest/gtest.h>

#include <array>

namespace storetest {
namespace {

// Puts the four edges in the order x1, y1, x2, y2 into a plain array, so that one EXPECT_EQ
// compares a whole rectangle and the expected values below can be written as literals.
std::array<int, 4> box(const Rect2D& r) { return {r.x1, r.y1, r.x2, r.y2}; }
std::array<int, 4> boxOf(PanelImg* w) { return box(w->getImage()->getAbsoluteRect()); }
std::array<int, 4> boxOf(I_GUIImage* i) { return box(i->getAbsoluteRect()); }

// Goods enter through list as a server message and come back through prices as the text of the
// shown cells, so a test sees which slice of the list a page holds without looking into the
// store's paging.
class StoreScreen : public StoreTest {
protected:
    // n goods of item 4 (category 2, every other one hot), price 10 + i.
    void list(int n, const wchar_t* message = L"获取商城列表")
    {
        std::string bytes;
        // The price carries the index: goods i costs 10 + i, so the first price on page 2 is 20
        // and on page 3 is 30. Index 0 is not hot, so the hot goods start at index 1 with price
        // 11.
        for (int i = 0; i < n; ++i)
            bytes += record(4, 1 + i, 10 + i, 2, i % 2);
        // The message name decides what happens to goods already listed: the default one appends,
        // while the refresh message replaces them.
        net.deliver(message, bytes);
    }
    // Holds one entry for each cell of the page shown, so it is empty when the page has no cells;
    // prices()[0] needs at least one. The cast is unchecked and relies on the cells being
    // StoreGoodsItem.
    std::vector<std::wstring> prices()
    {
        std::vector<std::wstring> out;
        for (auto& c : store->cells())
            out.push_back(static_cast<StoreGoodsItem*>(c.get())->priceText()->getText());
        return out;
    }
};

TEST_F(StoreScreen, POpensAndClosesEscClosesAndTheCameraFollows)
{
    storeUI& s = make();
    ASSERT_NE(nullptr, s.mainPanel());
    EXPECT_FALSE(s.mainPanel()->isVisible()) << "nothing shows before the first opening";
    // Escape on a closed store must do nothing at all: it may neither open it nor leave an entry
    // in the camera locks compared at the end.
    s.eventKey(key(27));
    EXPECT_FALSE(s.isOpen());
    s.eventKey(key(80, true));
    EXPECT_FALSE(s.isOpen()) << "only a release counts";
    s.eventKey(key(80));
    EXPECT_TRUE(s.isOpen());
    EXPECT_TRUE(s.mainPanel()->isVisible());
    EXPECT_TRUE(s.goodsPanel()->isVisible());
    s.eventKey(key(80));
    EXPECT_FALSE(s.isOpen());
    // The store is closed here, so openPage has to open it as well as choose the page.
    s.openPage(kStorePageRecharge);
    EXPECT_TRUE(s.rechargePage()->isVisible());
    s.eventKey(key(27));
    EXPECT_FALSE(s.isOpen());
    EXPECT_EQ(kStorePageGoods, s.pageType()) << "closing returns to the goods page";
    // Two openings and two closings, in turn. The Escape on the closed store and the mere key
    // press added no entry, so the lock changes only when the store really opens or closes.
    EXPECT_EQ((std::vector<bool>{true, false, true, false}), locks);
}

// A store that goes lets go of every picture and text it made: none of
// their elements is held any more (a wrapper left behind would hold its
// element for the rest of the run).
TEST_F(StoreScreen, AStoreThatGoesHoldsNoneOfItsPicturesAndTexts)
{
    storeUI& s = make();
    s.openPage(kStorePageExchange); // the gift-code page makes its result text
    std::vector<irr::gui::IGUIElement*> held;
    // The extra grab keeps each element alive after the store is gone, so that its count can still
    // be read. An ASSERT inside a lambda leaves only the lambda: a null widget fails the test but
    // is not stored, and the rest are still checked.
    auto hold = [&](I_GUIBase* w) {
        ASSERT_NE(nullptr, w);
        held.push_back(w->guiElement());
        held.back()->grab();
    };
    for (int k = 0; k < 6; ++k) {
        hold(s.rechargePrice(k));
        hold(s.waitingMark(k));
    }
    hold(s.categoryLabel(0));
    hold(s.coinText());
    hold(s.pointsText());
    hold(s.rechargePage());
    hold(s.goodsPanel());
    store.reset();
    for (std::size_t i = 0; i < held.size(); ++i) {
        // The one reference left is the test's own grab. A parent in the GUI tree holds its
        // children too, so a count of 1 also means that the element has left its parent. The drop
        // then frees it.
        EXPECT_EQ(1, held[i]->getReferenceCount()) << "element " << i << " is still held";
        held[i]->drop();
    }
}

TEST_F(StoreScreen, LayoutAt1280x720)
{
    storeUI& s = make();
    s.openPage(kStorePageGoods);
    // The panel is 1250 by 628 and centred: (1280 - 1250) / 2 = 15 and (720 - 628) / 2 = 46. The
    // scale here is 1, so the design numbers below need only this offset.
    EXPECT_EQ((std::array<int, 4>{15, 46, 1265, 674}), boxOf(s.mainPanel()));
    // Rectangles are relative to the main panel. Slots run five to a row: buy 9 is the fifth of
    // the second row, so its left edge is 163 + 4 * 200 = 963 and its top 321 + 222 = 543. The
    // close button's -9 puts its top above the panel, at 37 on the screen.
    const struct {
        const char* what;
        PanelImg* widget;
        std::array<int, 4> design;
    } rows[] = {
        {"recharge tab", s.tab(1), {1128, 160, 1241, 223}},
        {"store tab", s.tab(2), {1128, 279, 1241, 342}},
        {"close", s.closeButton(), {1110, -9, 1200, 82}},
        {"all", s.categoryButton(0), {130, 86, 269, 151}},
        {"blocks", s.categoryButton(4), {766, 86, 905, 151}},
        {"buy 0", s.buyButton(0), {163, 321, 249, 370}},
        {"buy 9", s.buyButton(9), {963, 543, 1049, 592}},
        {"frame 6", s.frame(6), {371, 420, 450, 499}},
        {"previous", s.prevButton(), {75, 520, 117, 582}},
        {"next", s.nextButton(), {1108, 522, 1150, 584}},
        {"points button", s.pointsButton(), {765, 86, 893, 150}},
        {"recharge 1", s.rechargeButton(1), {102 + 333 + 107, 128 + 365, 102 + 333 + 242, 128 + 453}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_NE(nullptr, r.widget);
        const auto& d = r.design;
        EXPECT_EQ((std::array<int, 4>{15 + d[0], 46 + d[1], 15 + d[2], 46 + d[3]}), boxOf(r.widget));
    }
    EXPECT_EQ(nullptr, s.tab(4)) << "no exchange tab until the server offers it";
    EXPECT_EQ((std::array<int, 4>{15 + 1012, 46 + 108, 15 + 1084, 46 + 136}), box(absRect(s.coinText())));
}

TEST_F(StoreScreen, AtAnotherSizeTheSmallerFactorScalesEveryRectangle)
{
    // The order matters: the parent element belongs to the old engine, so it goes first, and the
    // published pointer is withdrawn before the engine it names is destroyed. The store is made
    // only once the new engine is open and published, so it is laid out for the new size.
    parent_->remove();
    parent_ = nullptr;
    engineScope_.reset();
    engine_.reset();
    engine_ = std::make_unique<gEngine>();
    engine_->setRunLoopPump([] {});
    ASSERT_TRUE(open(2048, 1536));
    engineScope_ = std::make_unique<ScopedPublish>(svc::gEngine, static_cast<I_gEngine*>(engine_.get()));
    storeUI& s = make();
    s.openPage(kStorePagePoints);
    // The factors are 2048 / 1280 = 1.6 and 1536 / 720 = 2.13, and the smaller wins. The panel
    // becomes 2000 by 1004 (1004.8 cut), centred at 24 and 266.
    EXPECT_FLOAT_EQ(1.6f, s.scale());
    EXPECT_EQ((std::array<int, 4>{24, 266, 2024, 1270}), boxOf(s.mainPanel()));
    // Each edge is scaled and cut to a whole number by itself before the offset is added. For buy
    // 9 the edges 963 and 1049 give 1540 and 1678; scaling the width of 86 instead would cut to
    // 137 and end at 1677.
    auto at = [](int x1, int y1, int x2, int y2) {
        return std::array<int, 4>{24 + int(x1 * 1.6f), 266 + int(y1 * 1.6f), 24 + int(x2 * 1.6f),
                                  266 + int(y2 * 1.6f)};
    };
    EXPECT_EQ(at(289, 86, 428, 151), boxOf(s.categoryButton(2))) << "on the points page tools move to slot 1";
    EXPECT_FALSE(s.categoryButton(1)->isVisible()) << "no hot goods for points";
    EXPECT_TRUE(s.pointsButton()->isVisible());
    EXPECT_EQ(at(765, 86, 893, 150), boxOf(s.pointsButton()));
    EXPECT_EQ(at(163 + 800, 321 + 222, 249 + 800, 370 + 222), boxOf(s.buyButton(9)));
    EXPECT_EQ(L"0", std::wstring(s.pointsText()->getText()));
}

TEST_F(StoreScreen, GoodsPagesOfTenWithPagingInEveryCategory)
{
    storeUI& s = make();
    list(25);
    EXPECT_EQ(25, s.goods().size(store::kAll));
    s.eventKey(key(80));
    ASSERT_EQ(10u, s.cells().size());
    EXPECT_EQ(L"10", prices()[0]);
    ASSERT_TRUE(tap(s.nextButton()));
    ASSERT_TRUE(tap(s.nextButton()));
    EXPECT_EQ(3, s.page());
    EXPECT_EQ(5u, s.cells().size()) << "page 3 of 25";
    EXPECT_EQ(L"30", prices()[0]);
    EXPECT_TRUE(s.buyButton(4)->isVisible());
    EXPECT_FALSE(s.buyButton(5)->isVisible()) << "a slot without goods offers no buy button";
    ASSERT_TRUE(tap(s.nextButton()));
    EXPECT_EQ(3, s.page()) << "the last page stays shown";
    ASSERT_TRUE(tap(s.prevButton()));
    EXPECT_EQ(L"20", prices()[0]);
    EXPECT_TRUE(s.buyButton(9)->isVisible()) << "a full page has all ten";

    // Hot: every other one; materials: all 25; tools and blocks: none.
    ASSERT_TRUE(tap(s.categoryButton(store::kHot)));
    EXPECT_EQ(store::kHot, s.shownCategory());
    // The page was 2 before the tap: choosing a category starts again at its first page.
    EXPECT_EQ(1, s.page());
    EXPECT_EQ(L"11", prices()[0]);
    ASSERT_TRUE(tap(s.categoryButton(store::kTools)));
    EXPECT_TRUE(s.cells().empty());
    EXPECT_FALSE(s.buyButton(0)->isVisible()) << "an empty category offers nothing to buy";
    ASSERT_TRUE(tap(s.nextButton()));
    EXPECT_EQ(1, s.page()) << "next on an empty category stays on page 1";
    // These taps land where the hidden button and the empty frame lie. The tap still returns true,
    // yet neither a popup nor a tip may follow.
    ASSERT_TRUE(tap(s.buyButton(0)));
    ASSERT_TRUE(tap(s.frame(0)));
    EXPECT_FALSE(s.popup()->isOpen()) << "an empty slot buys nothing";
    EXPECT_TRUE(tips.empty());

    // A refresh replaces the lists; a repeated list is listed twice.
    list(3, L"商城物品刷新");
    EXPECT_EQ(3, s.goods().size(store::kAll));
    list(3);
    EXPECT_EQ(6, s.goods().size(store::kAll));
}

TEST_F(StoreScreen, BuyOpensThePopupWithTheServersPriceAndTheCoinsItSent)
{
    storeUI& s = make();
    // The middle goods has an item the client does not know. It keeps its place in the list, which
    // is why the third goods shows no cell but can still be found by its item further down.
    net.deliver(L"获取商城列表", record(3, 1, 5, 1, 0) + record(999, 1, 5, 1, 0) + record(14, 4, 30, 2, 0));
    net.deliver(L"钱币数量同步", le32(100));
    EXPECT_EQ(100, s.coins()) << "a sync before the screen was built only stores the count";
    // A count takes four bytes and this payload has two. The explicit length keeps the zero byte,
    // which would otherwise end the string.
    net.deliver(L"钱币数量同步", std::string("\x07\x00", 2));
    EXPECT_EQ(100, s.coins()) << "a payload shorter than a count is no count";
    s.eventKey(key(80));
    EXPECT_EQ(L"100", std::wstring(s.coinText()->getText()));
    EXPECT_EQ(1u, s.cells().size()) << "an unknown item ends its page's cells";

    ASSERT_TRUE(tap(s.buyButton(1)));
    EXPECT_FALSE(s.popup()->isOpen()) << "unknown goods do not sell";
    bagFull = true;
    ASSERT_TRUE(tap(s.buyButton(0)));
    EXPECT_FALSE(s.popup()->isOpen()) << "a bag without room for the batch";
    bagFull = false;
    ASSERT_TRUE(tap(s.buyButton(0)));
    ASSERT_TRUE(s.popup()->isOpen());
    // The pointer is used again after the store was closed and reopened, so the store has to keep
    // the same popup object throughout.
    auto* popup = static_cast<PropsPurchase*>(s.popup());
    EXPECT_EQ(L"5", std::wstring(popup->totalText()->getText()));
    // The popup takes every touch; its confirm buys goods 0 once.
    ASSERT_TRUE(tap(s.nextButton()));
    EXPECT_EQ(1, s.page());
    ASSERT_TRUE(tap(popup->button(0)));
    EXPECT_EQ(std::vector<std::wstring>{L"buy 0,1"}, net.sent);
    EXPECT_EQ(100, s.coins()) << "the coins change only when the server says so";
    net.json.at(L"购买成功")(L"");
    EXPECT_EQ(L"购买成功", tips.back());
    s.eventKey(key(27));
    EXPECT_FALSE(s.popup()->isOpen()) << "closing the store closes its popup";

    // The third goods, opened for its item from outside.
    s.showItem(14, false);
    ASSERT_TRUE(s.isOpen());
    ASSERT_TRUE(s.popup()->isOpen());
    EXPECT_EQ(L"30", std::wstring(popup->totalText()->getText()));
    // Item 3 costs 5, so a popup switched to it would show in the total; with the store open the
    // call leaves the 30 in place.
    s.showItem(3, true);
    EXPECT_EQ(L"30", std::wstring(popup->totalText()->getText())) << "the variant for a closed store only";
}

TEST_F(StoreScreen, TheExchangeTabComesWithTheServersWordAndEachResultShowsFiveSeconds)
{
    storeUI& s = make();
    s.setExchangeEnabled(true);
    s.eventKey(key(80));
    ASSERT_NE(nullptr, s.tab(4));
    s.setExchangeEnabled(false);
    // Two releases close and reopen the store, so the tab is looked for after a fresh opening with
    // the exchange switched off.
    s.eventKey(key(80));
    s.eventKey(key(80));
    EXPECT_NE(nullptr, s.tab(4)) << "a tab once added stays";
    ASSERT_TRUE(tap(s.tab(4)));
    EXPECT_EQ(kStorePageExchange, s.pageType());
    EXPECT_TRUE(s.exchangePage()->isVisible());
    EXPECT_FALSE(s.goodsPanel()->isVisible());

    s.SetTxtTishi(1);
    ASSERT_NE(nullptr, s.giftResultText());
    EXPECT_EQ(L"兑换已成功物品已发放", std::wstring(s.giftResultText()->getText()));
    // The first result is due to vanish at 5000 ms and the second, shown at 2000, at 7000. The
    // check at 5100 falls after the first timer's end and the last one at 7100 after the second's.
    clock_.advanceMs(2000);
    timers_.update();
    s.SetTxtTishi(4);
    clock_.advanceMs(3100);
    timers_.update();
    EXPECT_TRUE(s.giftResultText()->guiElement()->isVisible()) << "the first result's timer leaves the second";
    EXPECT_EQ(L"兑换码已被使用再接再厉", std::wstring(s.giftResultText()->getText()));
    clock_.advanceMs(2000);
    // The timers run one delayed call an update, as a frame would: a few frames.
    for (int frame = 0; frame < 3; ++frame)
        timers_.update();
    EXPECT_FALSE(s.giftResultText()->guiElement()->isVisible());
    s.SetTxtTishi(9);
    EXPECT_EQ(L"", std::wstring(s.giftResultText()->getText())) << "an unknown state shows no words";
}

} // namespace
} // namespace storetest
