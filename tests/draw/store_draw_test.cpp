// The store in a real OpenGL window (under Xvfb) on the pictures uiart drew,
// in Chinese: the goods page with its cells, the purchase popup, the points,
// recharge and exchange pages, and the goods page and popup in a window of
// another size; each kept as a screenshot in test-output/ and checked for what
// must be on it.
#include "PanelDraw.h"

#include "core/data/DataCenter.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "net/I_NetClient.h"
#include "quests/store/PropsPurchase.h"
#include "quests/store/StoreGoodsItem.h"
#include "quests/store/StoreUI.h"
#include "widgets/LightButton.h"
#include "widgets/UIButton.h"

#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

using namespace irr;

namespace {

using drawtest::count;

// The absolute position is in window pixels, so the result can be used on a screenshot without
// adding a parent's corner.
Rect2D textRect(I_Text* t)
{
    const core::recti r = t->guiElement()->getAbsolutePosition();
    return {r.UpperLeftCorner.X, r.UpperLeftCorner.Y, r.LowerRightCorner.X, r.LowerRightCorner.Y};
}

// The channels are unsigned, so they become int before the subtraction: 32 against 43 must give
// -11 and not wrap round. The tolerance is inclusive and applies to each channel by itself.
bool near(video::SColor c, int r, int g, int b, int tolerance)
{
    return std::abs(int(c.getRed()) - r) <= tolerance && std::abs(int(c.getGreen()) - g) <= tolerance &&
           std::abs(int(c.getBlue()) - b) <= tolerance;
}
bool slate(video::SColor c) { return near(c, 0x2B, 0x3A, 0x4A, 24) || near(c, 0x1C, 0x27, 0x33, 20); }
bool parchment(video::SColor c) { return near(c, 0xE9, 0xDC, 0xC6, 12); }
// The popup's plain parchment (233, 220, 198) fails this filter on green and on blue, so text can
// be counted on top of it. Lowering these limits would let the ground count as text.
bool cream(video::SColor c) { return c.getRed() > 225 && c.getGreen() > 220 && c.getBlue() > 200; }
bool resultGreen(video::SColor c) { return c.getGreen() > 200 && c.getRed() < 80 && c.getBlue() < 80; }

class StoreDraw : public drawtest::PanelDraw {
protected:
    // The settings text selects Chinese, and the size is stored here because SetUp runs after
    // construction.
    explicit StoreDraw(int w = 1280, int h = 720) : PanelDraw(L"store", "<set><language>cn</language></set>")
    {
        width_ = w;
        height_ = h;
    }
    void SetUp() override
    {
        PanelDraw::SetUp();
        if (HasFatalFailure())
            return;
        publish(svc::MultiLanguage, static_cast<I_MultiLanguage*>(&lang_));
        publish(svc::DataCenter, static_cast<I_DataCenter*>(&data_));
        // The store runs without a net client; the tests hand it the server's answers directly.
        publish(svc::NetClient, static_cast<I_NetClient*>(nullptr));
        const char* names[] = {"石头", "泥土", "草方块", "圆石", "木板", "树苗", "基岩", "水", "岩浆", "沙子", "沙砾", "金矿"};
        for (int id = 1; id <= 12; ++id) {
            SItem& s = defs_[id];
            s.id = id;
            const std::wstring name = utf8ToWide(names[id - 1]);
            // One character less than the array is copied, so a long name can't overwrite the last
            // place, which is left for the terminator.
            std::wcsncpy(s.name, name.c_str(), SItem::NameChars - 1);
            const std::wstring icon =
                utf8ToWide(drawtest::builtResources()) + L"/media/icon/ui_true_life/" + std::to_wstring(id) + L".png";
            std::wcsncpy(s.iconPath2, icon.c_str(), SItem::PathChars - 1);
        }
    }
    // The store goes while the services it was started with are still published, and the base
    // fixture closes down last.
    void TearDown() override
    {
        store_.reset();
        unpublish();
        PanelDraw::TearDown();
    }
    // The store started as the UI starts it, with twelve goods and 150 coins.
    storeUI& make()
    {
        store_ = std::make_unique<storeUI>();
        // The hook is set before start() and before the goods arrive, so lookups find the test's
        // items. It hands out pointers into a std::map, whose entries stay in place when others
        // are added; an unknown id gives null.
        store_->itemLookupHook = [this](int id) -> SItem* {
            auto it = defs_.find(id);
            return it == defs_.end() ? nullptr : &it->second;
        };
        store_->start();
        std::string goods;
        for (int id = 1; id <= 12; ++id) {
            // One goods record is 21 packed bytes: five 32-bit numbers and a flag byte. A struct
            // could be padded to 24, so the bytes are laid out by hand. Id 3 gives 3, 1, 25, 0, 1
            // with flag 0; id 4 gives 4, 16, 30, 0, 2 with flag 1. The third number is the price
            // the popup multiplies.
            std::string r(21, '\0');
            const std::int32_t v[5] = {id, id % 3 ? 16 : 1, 5 * id + 10, 0, 1 + id % 3};
            std::memcpy(&r[0], v, 20);
            r[20] = id % 4 == 0;
            goods += r;
        }
        store_->onGoodsList(goods.data(), int(goods.size()), false);
        const std::int32_t coins = 150;
        store_->onCoins(&coins, 4);
        return *store_;
    }
    static Rect2D abs(I_GUIImage* i) { return i->getAbsoluteRect(); }
    static Rect2D inset(Rect2D r, int d) { return {r.x1 + d, r.y1 + d, r.x2 - d, r.y2 - d}; }

    MultiLanguage lang_;
    DataCenter data_;
    // Holds the items that the lookup hook points into, so it has to outlive the store.
    std::map<int, SItem> defs_;
    std::unique_ptr<storeUI> store_;
};

TEST_F(StoreDraw, TheGoodsPageShowsTenCellsWithNamesPricesAndCoins)
{
    storeUI& s = make();
    s.openPage(kStorePageGoods);
    // Twelve goods at ten to a page: the first page is full and the second, checked below, holds
    // the remaining two.
    ASSERT_EQ(10u, s.cells().size());
    video::IImage* shot = shoot("store_goods.png", 2);
    ASSERT_NE(nullptr, shot);
    const Rect2D panel = abs(s.mainPanel());
    // A strip of 60 by 300 pixels near the panel's left edge, 18000 in all, of which more than
    // half must be slate.
    EXPECT_GT(count(shot, {panel.x1 + 40, panel.y1 + 200, panel.x1 + 100, panel.y1 + 500}, slate), 10000);
    // The first and the last cell stand for the page: if both ends are drawn where the layout puts
    // them, the grid between them has its right spacing.
    for (int k : {0, 9}) {
        auto* cell = static_cast<StoreGoodsItem*>(s.cells()[std::size_t(k)].get());
        EXPECT_GT(count(shot, abs(cell->icon()), [](video::SColor c) { return c.getAlpha() > 0; }), 1000) << k;
        for (I_Text* t : {cell->nameText(), cell->priceText()})
            EXPECT_GT(count(shot, textRect(t), cream), 10) << k;
    }
    EXPECT_GT(count(shot, textRect(s.coinText()), cream), 20) << "the coins";
    EXPECT_GT(count(shot, textRect(s.categoryLabel(0)), cream), 50) << "全部";
    shot->drop();

    s.nextPage();
    shot = shoot("store_goods_page2.png", 2);
    ASSERT_NE(nullptr, shot);
    EXPECT_EQ(2u, s.cells().size());
    shot->drop();
}

TEST_F(StoreDraw, ThePurchasePopupShowsQuantityAndTotalOverTheGoods)
{
    storeUI& s = make();
    s.openPage(kStorePageGoods);
    // The index counts from zero, so this is the item with id 3, priced 5 * 3 + 10 = 25. The
    // quantity starts at 1 and two presses of plus make it 3, hence the total of 75 below.
    s.openPurchase(2);
    auto* popup = static_cast<PropsPurchase*>(s.popup());
    ASSERT_TRUE(popup->isOpen());
    popup->plus();
    popup->plus();
    video::IImage* shot = shoot("store_popup.png", 2);
    ASSERT_NE(nullptr, shot);
    const Rect2D bg = abs(popup->background());
    // The strip keeps 20 pixels from the sides and 10 from the bottom edge, so the frame doesn't
    // count.
    EXPECT_GT(count(shot, {bg.x1 + 20, bg.y2 - 30, bg.x2 - 20, bg.y2 - 10}, parchment), 3000);
    EXPECT_GT(count(shot, textRect(popup->quantityText()), cream), 15) << "the quantity 3";
    EXPECT_EQ(L"75", std::wstring(popup->totalText()->getText()));
    EXPECT_GT(count(shot, textRect(popup->totalText()), cream), 20);
    shot->drop();
}

TEST_F(StoreDraw, ThePointsRechargeAndExchangePages)
{
    storeUI& s = make();
    // The exchange page is switched on before it is opened further down.
    s.setExchangeEnabled(true);
    s.openPage(kStorePagePoints);
    video::IImage* shot = shoot("store_points.png", 2);
    ASSERT_NE(nullptr, shot);
    // The goods categories have no use among the points, so their buttons must be hidden on this
    // page.
    EXPECT_FALSE(s.categoryButton(1)->isVisible());
    EXPECT_GT(count(shot, textRect(s.pointsText()), cream), 10) << "the points count";
    // The page says before any purchase that its goods are not sold for points.
    ASSERT_NE(nullptr, s.pointsNotice());
    EXPECT_GT(count(shot, textRect(s.pointsNotice()), cream), 100) << "the word that points buy nothing";
    shot->drop();

    s.openPage(kStorePageRecharge);
    shot = shoot("store_recharge.png", 2);
    ASSERT_NE(nullptr, shot);
    EXPECT_GT(count(shot, abs(s.rechargeButton(0)->getImage()), cream), 50) << "the price over the buy button";
    shot->drop();

    s.openPage(kStorePageExchange);
    // Result code 3 is one whose message is shown in green, which the filter below looks for.
    s.SetTxtTishi(3);
    shot = shoot("store_exchange.png", 2);
    ASSERT_NE(nullptr, shot);
    const Rect2D result = textRect(s.giftResultText());
    // The search covers just the top 40 pixels of the text's box, where the message begins.
    EXPECT_GT(count(shot, {result.x1, result.y1, result.x2, result.y1 + 40}, resultGreen), 30)
        << "the result in green";
    shot->drop();
}

class StoreDrawSmall : public StoreDraw {
protected:
    StoreDrawSmall() : StoreDraw(1024, 768) {}
};

TEST_F(StoreDrawSmall, AtAnotherWindowSizeTheScreenAndPopupScaleTogether)
{
    storeUI& s = make();
    s.openPage(kStorePageGoods);
    s.openPurchase(0);
    video::IImage* shot = shoot("store_popup_1024x768.png", 2);
    ASSERT_NE(nullptr, shot);
    // The width gives 1024 / 1280 = 0.8 and the height 768 / 720, about 1.07; the smaller one
    // applies, so the whole screen fits.
    EXPECT_FLOAT_EQ(0.8f, s.scale());
    const Rect2D panel = abs(s.mainPanel());
    // The panel is centred: (1024 - 1000) / 2 = 12 from the left and (768 - 502) / 2 = 133 from
    // the top.
    EXPECT_EQ(12, panel.x1);
    EXPECT_EQ(133, panel.y1);
    EXPECT_EQ(1000, panel.x2 - panel.x1);
    EXPECT_EQ(502, panel.y2 - panel.y1);
    const Rect2D bg = abs(static_cast<PropsPurchase*>(s.popup())->background());
    // 452 * 0.8 is 361.6, and the conversion to int cuts it to 361, as the layout does.
    EXPECT_EQ(int(452 * 0.8f), bg.x2 - bg.x1);
    // The strip is 16 pixels high where the full-size test uses 20, the same 0.8, and the count
    // asked for is lower to match.
    EXPECT_GT(count(shot, {bg.x1 + 20, bg.y2 - 24, bg.x2 - 20, bg.y2 - 8}, parchment), 2000);
    shot->drop();
}

} // namespace
