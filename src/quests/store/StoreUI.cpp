/*
 * Builds the store's screen and runs it: start() registers the server handlers and creates the
 * panel and its pages, openPage() switches between goods, points, recharge and gift-code pages,
 * and eventKey() and eventTouch() bring in the player's input. Server messages update the goods
 * lists and the coin and points counts, from which cells and texts are redrawn. Clicks either go
 * through postMenubutton() or act directly on a slot, a page turn or a recharge card. start() has
 * to succeed before openPage() does anything, and the tabs and goods buttons are first made when
 * the store opens. Handlers given to other objects hold a weak pointer to alive_ and do nothing
 * once it has expired.
 */
#include "quests/store/StoreUI.h"

#include "core/data/ItemInfo.h"
#include "core/EngineBlock.h"
#include "core/data/I_DataCenter.h"
#include "core/lang/I_MultiLanguage.h"
#include "core/plug/ModuleRegistrar.h"
#include "core/plug/Plug.h"
#include "core/plug/PlugContext.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "engine/gui/I_Texture.h"
#include "engine/input/I_TxtFrame.h"
#include "core/timer/I_TimerFactory.h"
#include "contracts/I_GameSDK.h"
#include "contracts/I_Knapsack.h"
#include "net/I_NetClient.h"
#include "net/NetClientBase.h"
#include "net/NetSubInterfaces.h"
#include "contracts/I_StoreGoodsItem.h"
#include "widgets/LightButton.h"
#include "widgets/TextFit.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetMakers.h"
#include "widgets/WidgetSupport.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kKeyEsc = 27, kKeyP = 80;

// Button ids.
constexpr int kTabRecharge = 1, kTabStore = 2, kClose = 3, kTabExchange = 4, kPointsButton = 12;
// The category buttons' ids, in category order (all, hot, tools, materials, blocks).
constexpr int kCategoryIds[store::kCategoryCount] = {11, 6, 7, 8, 9};
const wchar_t* const kCategoryKeys[store::kCategoryCount] = {L"set.全部", L"set.热卖", L"set.工具", L"set.材料",
                                                             L"set.方块"};
// The label for a category when text() finds nothing under the key at the same index, so both
// arrays must keep the category order.
const wchar_t* const kCategoryNames[store::kCategoryCount] = {L"全部", L"热卖", L"工具", L"材料", L"方块"};

// The handler ids of the named messages (replaced, not stacked, by a second store).
constexpr int kGoodsHandler = 4801, kRefreshHandler = 4802, kCoinsHandler = 4803, kPayLinkHandler = 4804;

} // namespace

// The ledger exists from construction on, because onPurchase, onLink and onCoins reach it without
// a null test.
storeUI::storeUI() { makeLedger(); }

storeUI::~storeUI()
{
    *alive_ = false;
    // start() sets this flag before it registers or builds anything, so without it there is
    // nothing of start()'s to undo.
    if (!started_)
        return;
    if (auto* net = Plug::find(svc::NetClient)) {
        net->unregNetCallback(L"获取商城列表", kGoodsHandler);
        net->unregNetCallback(L"商城物品刷新", kRefreshHandler);
        net->unregNetCallback(L"钱币数量同步", kCoinsHandler);
        net->unregNetCallback(L"获取支付链接", kPayLinkHandler);
        if (I_SHOP* shop = net->getShop())
            shop->onGiftCodeBack = nullptr;
    }
    if (!widgets::engine())
        return; // the GUI went with the engine
    // The popup is opened with goodsPanel_ as its parent, so it is closed while that panel still
    // exists.
    if (popup_)
        popup_->closePopup();
    clearCells();
    for (auto* b : {&closeButton_, &pointsButton_, &prevButton_, &nextButton_})
        if (*b)
            (*b)->remove();
    for (auto& b : tabs_)
        b->remove();
    for (auto& b : categoryButtons_)
        if (b)
            b->remove();
    for (auto& b : buyButtons_)
        if (b)
            b->remove();
    for (auto& b : frames_)
        if (b)
            b->remove();
    for (Card& c : cards_)
        if (c.buy)
            c.buy->remove();
    // The store's own pictures and texts let go of their elements, the
    // innermost first; the panel's removal then takes the rest of the tree.
    for (Card& c : cards_) {
        for (I_Text* t : {c.amount, c.price, c.waiting})
            if (t)
                t->remove();
        if (c.card)
            c.card->remove();
    }
    cards_.clear();
    for (I_Text*& t : categoryLabels_)
        if (t) {
            t->remove();
            t = nullptr;
        }
    for (I_Text* t : {coinText_, pointsText_, pointsNotice_, exchangePrompt_, giftResult_})
        if (t)
            t->remove();
    for (I_GUIImage* i : {coinIcon_, pointsIcon_, cardStrip_, rechargePage_, exchangePage_, goodsPanel_})
        if (i)
            i->remove();
    if (mainPanel_)
        mainPanel_->remove(); // with every element under it
}

// Turns a rectangle of the 1280x720 layout into screen size. Both axes take the same factor, so
// pictures keep their proportions on any screen shape.
Rect2D storeUI::sc(int x1, int y1, int x2, int y2) const { return widgets::scaled({x1, y1, x2, y2}, scale_, scale_); }

std::wstring storeUI::pic(const wchar_t* name) const { return widgets::uiMediaPath() + L"phoneUI/商城/" + name; }

// A missing language service and an unknown key both give an empty string, which callers can test
// for, as createClassifybutton does.
std::wstring storeUI::text(const wchar_t* key) const
{
    if (auto* lang = Plug::find(svc::MultiLanguage))
        if (const wchar_t* t = lang->getText(key))
            return t;
    return std::wstring();
}

void storeUI::tip(const std::wstring& t) const
{
    // The hook is optional: without one the message is dropped.
    if (showTip)
        showTip(t.c_str(), 3000, nullptr);
}

// ---- start

void storeUI::start()
{
    // A second call would register the handlers and build every element again.
    if (started_)
        return;
    eng_ = widgets::engine();
    // Leaving before started_ is set lets a start that came before the engine be tried again
    // later.
    if (!eng_)
        return;
    started_ = true;
    payInProgress_ = false;
    eng_->getScreenSize(width_, height_);
    scaleX_ = width_ / 1280.0f;
    scaleY_ = height_ / 720.0f;
    // The smaller factor makes the whole layout fit. A 1600x720 screen gives 1.25 across and 1.0
    // down, so scale_ is 1.0 and the spare width stays at the sides; 1920x1080 gives 1.5 both
    // ways.
    scale_ = std::min(scaleX_, scaleY_);
    // The handlers may run before the elements exist. They then just store their values, since
    // refreshMoneyTexts and the redraw in onGoodsList test their pointers, and createMoneyDisplay
    // starts its texts from the stored counts.
    registerServer();
    listen();
    popup_ = Plug::createPrivate(mod::PropsPurchase);
    if (popup_) {
        std::weak_ptr<bool> life = alive_;
        // The popup's tips go through the store's own hook, which is read at the moment of the
        // tip, so one set or changed after start() still applies.
        popup_->showTip = [this, life](const wchar_t* t, int ms, const void*) {
            if (!life.expired() && showTip)
                showTip(t, ms, nullptr);
        };
    }
    // This comes first: it sets panelX_ and panelY_ and makes mainPanel_, the ancestor of
    // everything the following calls build.
    createBackground();
    createPrepaidItem();
    createExchangePage();
    createClassifybutton();
    createMoneyDisplay();
    createActivityButton();
    // In the world, signed in at the game server: the store's paid purchases
    // (of this run or earlier ones) can be credited from now on.
    if (auto* sdk = Plug::find(svc::GameSDK))
        sdk->takePurchases();
}

void storeUI::registerServer()
{
    auto* net = Plug::find(svc::NetClient);
    if (!net)
        return;
    // The handlers capture this, which dangles once the store is gone. Each one tests the weak
    // pointer before it touches a member, and so must any handler added here.
    std::weak_ptr<bool> life = alive_;
    net->regNetCallback(
        L"钱币数量同步",
        [this, life](void* data, int len) {
            if (!life.expired())
                onCoins(data, len);
        },
        kCoinsHandler);
    // A paid top-up's credit waits for the server's answer on one link.
    net->regLinkEvent([this, life](I_NetClient::LinkEvent event) {
        if (!life.expired())
            onLink(static_cast<int>(event));
    });
    net->regNetCallback(
        L"获取支付链接",
        [this, life](void* data, int len) {
            // The bytes are taken by their length, so the message needs no terminating null. An
            // empty message leaves the earlier link in place.
            if (!life.expired() && data && len > 0)
                payLink_.assign(static_cast<const char*>(data), static_cast<std::size_t>(len));
        },
        kPayLinkHandler);
    if (I_SHOP* shop = net->getShop())
        shop->onGiftCodeBack = [this, life](GiftCodeBackState s) {
            if (!life.expired())
                SetTxtTishi(s);
        };
    // This message appends to the lists, so the goods may arrive in several parts; the refresh
    // message below goes through the same method but empties the lists first.
    net->regNetCallback(
        L"获取商城列表",
        [this, life](void* data, int len) {
            if (!life.expired())
                onGoodsList(data, len, false);
        },
        kGoodsHandler);
    net->regNetCallback(
        L"商城物品刷新",
        [this, life](void* data, int len) {
            if (!life.expired())
                onGoodsList(data, len, true);
        },
        kRefreshHandler);
    // The server's word that a purchase went through.
    net->regJsonCallback(L"购买成功", [this, life](const wchar_t*) {
        if (!life.expired())
            tip(text(L"set.购买成功"));
    });
}

void storeUI::listen()
{
    // The flag is set only after a client was found, so a call that came too early can be
    // repeated, while a call after a successful one does not register the handler twice.
    if (listening_)
        return;
    auto* net = Plug::find(svc::NetClient);
    if (!net)
        return;
    listening_ = true;
    std::weak_ptr<bool> life = alive_;
    // The player's points: the server's total, a whole decimal number.
    net->regJsonCallback(L"totalScore", [this, life](const wchar_t* value) {
        if (!life.expired())
            onPoints(value);
    });
}

void storeUI::onPoints(const wchar_t* value)
{
    // Parsed into a local first, so text that is not a number leaves points_ and the display as
    // they were.
    int v = 0;
    if (!parseDecimal(value, v))
        return; // not a points count
    points_ = v;
    refreshMoneyTexts();
}

void storeUI::onGoodsList(const void* data, int len, bool replace)
{
    if (replace) {
        // The shown cells point into the old lists' goods by index only: rebuild them.
        lists_.clear();
    }
    lists_.append(store::parseGoods(data, len), itemLookupHook);
    // Only a replacement redraws at once, and only while the goods page shows. Appended goods
    // appear at the next rebuild, such as a page turn or a change of category.
    if (replace && open_ && goodsPanel_ && goodsPanel_->isVisible()) {
        // The new list may be shorter than the page the player was on, so the view returns to the
        // first page.
        page_ = 1;
        rebuildCells();
    }
}

void storeUI::onCoins(const void* data, int len)
{
    if (!data || len < 4)
        return; // not a coin count
    std::int32_t v = 0;
    // Copied bytewise because the buffer need not be aligned for an int. The count is the first
    // four bytes in the machine's own byte order; anything after them is ignored.
    std::memcpy(&v, data, 4);
    coins_ = v;
    refreshMoneyTexts();
    // Each count received goes on to the recharge ledger, even when the number has not changed.
    creditsCounted(v);
}

void storeUI::refreshMoneyTexts()
{
    // Both texts are kept current even while hidden, so a page change only has to switch their
    // visibility. Before createMoneyDisplay they are null.
    if (coinText_)
        coinText_->setText(std::to_wstring(coins_).c_str());
    if (pointsText_)
        pointsText_->setText(std::to_wstring(points_).c_str());
}

// ---- the fixed elements

void storeUI::createBackground()
{
    // On a 1920x1080 screen scale_ is 1.5, so the panel is 1875 by 942 and its corner lies at (22,
    // 69): half of the 45 and 138 pixels left over, rounded down.
    const int w = static_cast<int>(1250 * scale_), h = static_cast<int>(628 * scale_);
    panelX_ = (width_ - w) / 2;
    panelY_ = (height_ - h) / 2;
    mainPanel_ = widgets::makePicture(pic(L"商城列表.png"), nullptr, {panelX_, panelY_, panelX_ + w, panelY_ + h},
                                      false);
    // The pages lie at the main panel's corner in its full size, so a point relative to the panel
    // is also relative to the page. eventTouch relies on this.
    goodsPanel_ = widgets::makePicture(pic(L"商城列表.png"), mainPanel_, sc(0, 0, 1250, 628), false);
}

void storeUI::createPrepaidItem()
{
    rechargePage_ = widgets::makePicture(pic(L"充值背景.png"), mainPanel_, sc(0, 0, 1250, 628), false);
    cardStrip_ = widgets::makePicture(pic(L"方块2.png"), rechargePage_, sc(102, 128, 1116, 585), true);
    // These are labels only. The purchase behind card i is the entry of kTiers at the same index,
    // which payRecharge looks up, so the order here must match that table.
    static const wchar_t* const amounts[6] = {L"60", L"300", L"980", L"1980", L"3280", L"6480"};
    static const wchar_t* const prices[6] = {L"6￥", L"30￥", L"98￥", L"198￥", L"328￥", L"648￥"};
    const EngineBlock* block = Plug::context() ? Plug::context()->engineBlock : nullptr;
    const bool english = block && block->language == 1;
    // Sizes the text's rectangle to the measured text plus a tenth and puts it in the middle of
    // the box. A text 50 wide in a box 100 wide becomes 55 and starts 22 from the left edge. The
    // font size must be final before this call, because the measurement depends on it.
    auto centred = [](I_Text* t, Rect2D box) {
        const int tw = static_cast<int>(t->getTextWidth() * 1.1f), th = static_cast<int>(t->getTextHeight() * 1.1f);
        const int left = box.x1 + (box.x2 - box.x1 - tw) / 2, top = box.y1 + (box.y2 - box.y1 - th) / 2;
        t->setRect({left, top, left + tw, top + th});
    };
    for (int i = 0; i < 6; ++i) {
        // The cards stand 333 units apart: the first spans 25 to 317, the last 1690 to 1982. The
        // strip is 1014 units wide, so about three cards show and dragRecharge brings in the rest.
        const int g = 333 * i;
        Card c;
        c.card = widgets::makePicture(pic((L"按钮背景/" + std::to_wstring(i + 1) + L".png").c_str()), cardStrip_,
                                      sc(g + 25, 35, g + 317, 366), true);
        c.amount = eng_->createText(amounts[i], sc(g + 85, 41, g + 141, 97), cardStrip_);
        // Adding a half before the cast rounds to the nearest size: at a scale of 0.72 the 28.8
        // becomes 29 instead of 28.
        c.amount->setFontSize(static_cast<int>(40 * scale_ + 0.5f));
        c.amount->setColorStyle(0);
        centred(c.amount, sc(g + 85, 41, g + 141, 97));
        c.buy = widgets::makeButton(pic(L"按钮背景/购买.png"), pic(L"按钮背景/购买2.png"), cardStrip_,
                                    sc(g + 107, 365, g + 242, 453), true);
        std::weak_ptr<bool> life = alive_;
        // The payment starts on the release, not the press. That leaves time for a press to turn
        // into a drag, after which eventTouch keeps the release from the button.
        c.buy->click = [this, life, i](bool down) {
            if (!down && !life.expired())
                payRecharge(i);
        };
        // On the gold label, inside its rim: the widest prices take smaller
        // type. English writes the yen sign in its ordinary width.
        std::wstring price = prices[i];
        if (english)
            std::replace(price.begin(), price.end(), L'￥', L'¥');
        c.price = eng_->createText(price.c_str(), sc(g + 121, 373, g + 228, 441), cardStrip_);
        c.price->setColorStyle(0);
        // Fitting comes before centring, since centring measures the text at its font size and
        // then replaces the rectangle it was created with.
        widgets::fitFontSize(c.price, static_cast<int>(60 * scale_ + 0.5f));
        centred(c.price, sc(g + 107, 365, g + 242, 449));
        c.waiting = eng_->createText(text(L"set.等待确认").c_str(), sc(g + 25, 300, g + 317, 350), cardStrip_);
        c.waiting->setFontSize(static_cast<int>(28 * scale_ + 0.5f));
        c.waiting->setColorStyle(0);
        centred(c.waiting, sc(g + 25, 300, g + 317, 350));
        // Hidden until showWaitingMarks finds a waiting order for this card's tier.
        c.waiting->setVisible(false);
        // The card is moved here and may move again as the vector grows, so its click handler
        // captures the index and not the card's address.
        cards_.push_back(std::move(c));
    }
}

void storeUI::createExchangePage()
{
    // Only the picture and the prompt are made here. The code field is created at the first visit
    // to the page, the result text at the first answer.
    exchangePage_ = widgets::makePicture(pic(L"兑换礼包.png"), mainPanel_, sc(0, 0, 1250, 628), false);
    exchangePrompt_ = eng_->createText(text(L"set.请输入礼包兑换码后领取").c_str(), sc(325, 185, 925, 250),
                                       exchangePage_);
    exchangePrompt_->setFontSize(static_cast<int>(34 * scale_ + 0.5f));
    exchangePrompt_->setColorStyle(0);
    exchangePrompt_->setTextAlignment(2, 2);
}

void storeUI::createClassifybutton()
{
    std::weak_ptr<bool> life = alive_;
    for (int k = 0; k < store::kCategoryCount; ++k) {
        const int id = kCategoryIds[k];
        categoryButtons_[k] = widgets::makeLightButton(pic(L"按钮/小标题1.png"), pic(L"按钮/小标题2.png"),
                                                       pic(L"按钮/小标题2.png"), mainPanel_,
                                                       sc(130 + 159 * k, 86, 269 + 159 * k, 151), id);
        categoryButtons_[k]->click = [this, life, id](bool down) {
            if (!down && !life.expired())
                postMenubutton(id);
        };
        std::wstring label = text(kCategoryKeys[k]);
        if (label.empty())
            label = kCategoryNames[k];
        // The rectangle is a placeholder: placeCategoryLabel below sets the real one, and
        // layoutCategoryButtons does so again whenever the tabs shift.
        categoryLabels_[k] = eng_->createText(label.c_str(), {0, 0, 1, 1}, mainPanel_);
        categoryLabels_[k]->setOverrideColor(255, 255, 251, 240);
        placeCategoryLabel(k, sc(130 + 159 * k, 86, 269 + 159 * k, 151));
    }
}

void storeUI::placeCategoryLabel(int k, const Rect2D& tab)
{
    // Centred on its tab, in smaller type where a word (English) is wider
    // than the tab.
    I_Text* label = categoryLabels_[k];
    // The rectangle has to be set before the font is fitted. It is 6 units narrower at the left,
    // right and bottom but not at the top, which lifts the centred text by 3 units.
    label->setRect({tab.x1 + static_cast<int>(6 * scale_), tab.y1, tab.x2 - static_cast<int>(6 * scale_),
                    tab.y2 - static_cast<int>(6 * scale_)});
    label->setTextAlignment(2, 2);
    widgets::fitFontSize(label, static_cast<int>(40 * scale_ + 0.5f));
}

void storeUI::createMoneyDisplay()
{
    coinIcon_ = widgets::makePicture(pic(L"钱数.png"), mainPanel_, sc(937, 93, 1097, 149), true);
    coinText_ = eng_->createText(std::to_wstring(coins_).c_str(), sc(1012, 108, 1084, 136), mainPanel_);
    // Coins and points share the same place on the panel, so at most one pair may be visible;
    // updatePageBackground and the page methods switch between them.
    pointsIcon_ = widgets::makePicture(pic(L"金币框.png"), mainPanel_, sc(937, 93, 1097, 149), false);
    pointsText_ = eng_->createText(std::to_wstring(points_).c_str(), sc(1012, 108, 1084, 136), mainPanel_);
    for (I_Text* t : {coinText_, pointsText_}) {
        t->setFontSize(static_cast<int>(24 * scale_ + 0.5f));
        t->setColorStyle(0);
    }
    pointsText_->setVisible(false);
    // No message of the server buys with points: the points page says so
    // before any purchase is tried.
    pointsNotice_ = eng_->createText(text(L"set.积分不能购买").c_str(), sc(260, 18, 1090, 66), mainPanel_);
    pointsNotice_->setFontSize(static_cast<int>(24 * scale_ + 0.5f));
    pointsNotice_->setColorStyle(0);
    pointsNotice_->setTextAlignment(2, 2);
    widgets::fitFontSize(pointsNotice_, static_cast<int>(24 * scale_ + 0.5f));
    pointsNotice_->setVisible(false);
}

void storeUI::createActivityButton()
{
    pointsButton_ =
        widgets::makeButton(pic(L"积分获取1.png"), pic(L"积分获取2.png"), mainPanel_, sc(765, 86, 893, 150), false);
    std::weak_ptr<bool> life = alive_;
    pointsButton_->click = [this, life](bool down) {
        if (!down && !life.expired())
            postMenubutton(kPointsButton);
    };
}

// The tabs and the close button, and the goods page's buttons: made at the first opening.
void storeUI::createMenubutton()
{
    std::weak_ptr<bool> life = alive_;
    // Makes a click handler for one id. The inner function copies the id, this and the weak
    // pointer, because it runs long after this method has returned.
    auto onClick = [this, life](int id) {
        return [this, life, id](bool down) {
            if (!down && !life.expired())
                postMenubutton(id);
        };
    };
    // openPage calls this method at each opening, so every group of buttons needs its own test for
    // having been made.
    if (tabs_.empty()) {
        auto tab = [&](const wchar_t* normal, const wchar_t* lit, Rect2D r, int id) {
            auto b = widgets::makeLightButton(pic(normal), pic(lit), pic(lit), mainPanel_, r, id);
            b->click = onClick(id);
            tabs_.push_back(std::move(b));
        };
        tab(L"按钮/充值1.png", L"按钮/充值2.png", sc(1128, 160, 1241, 223), kTabRecharge);
        tab(L"按钮/商城.png", L"按钮/商城2.png", sc(1128, 279, 1241, 342), kTabStore);
        closeButton_ = widgets::makeButton(widgets::uiMediaPath() + L"phoneUI/开关/未点击.png",
                                           widgets::uiMediaPath() + L"phoneUI/开关/点击.png", mainPanel_,
                                           sc(1110, -9, 1200, 82), true);
        closeButton_->click = onClick(kClose);
    }
    // Tested apart from the other tabs, because exchangeEnabled_ may be turned on after the first
    // opening; the tab then appears the next time the store opens. Here tab() is the member
    // lookup, as the local function of that name ended with the block above.
    if (exchangeEnabled_ && !tab(kTabExchange)) {
        auto b = widgets::makeLightButton(pic(L"按钮/兑换.png"), pic(L"按钮/兑换2.png"), pic(L"按钮/兑换2.png"),
                                          mainPanel_, sc(1128, 398, 1241, 461), kTabExchange);
        b->click = onClick(kTabExchange);
        tabs_.push_back(std::move(b));
    }
    createGoodsPage();
}

void storeUI::createGoodsPage()
{
    // prevButton_ stands for the whole group: once it exists, the buy buttons and frames do too.
    if (prevButton_)
        return;
    std::weak_ptr<bool> life = alive_;
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 5; ++c) {
            // Slots run row by row, so row 1, column 3 is slot 8. rebuildCells splits a slot the
            // same way, which keeps button, frame and cell of one slot together.
            const int k = 5 * r + c;
            buyButtons_[k] = widgets::makeButton(pic(L"按钮/购买.png"), pic(L"按钮/购买2.png"), goodsPanel_,
                                                 sc(163 + 200 * c, 321 + 222 * r, 249 + 200 * c, 370 + 222 * r),
                                                 true);
            // The handler knows only the slot. openPurchase looks up the goods at the time of the
            // click, so the same button serves every page and category.
            buyButtons_[k]->click = [this, life, k](bool down) {
                if (!down && !life.expired())
                    openPurchase(k);
            };
        }
    prevButton_ = widgets::makeButton(pic(L"按钮/上一页1.png"), pic(L"按钮/上一页2.png"), goodsPanel_,
                                      sc(75, 520, 117, 582), true);
    prevButton_->click = [this, life](bool down) {
        if (!down && !life.expired())
            previousPage();
    };
    nextButton_ = widgets::makeButton(pic(L"按钮/下一页1.png"), pic(L"按钮/下一页2.png"), goodsPanel_,
                                      sc(1108, 522, 1150, 584), true);
    nextButton_->click = [this, life](bool down) {
        if (!down && !life.expired())
            nextPage();
    };
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 5; ++c) {
            const int k = 5 * r + c;
            frames_[k] = widgets::makeButton(pic(L"BagItemBG.png"), widgets::uiMediaPath() + L"Selkuan.png",
                                             goodsPanel_,
                                             sc(168 + 203 * c, 196 + 224 * r, 247 + 203 * c, 275 + 224 * r), true);
            frames_[k]->click = [this, life, k](bool down) {
                if (!down && !life.expired())
                    describeGoods(k);
            };
        }
}

void storeUI::layoutCategoryButtons()
{
    const bool points = pageType_ == kStorePagePoints;
    for (int k = 0; k < store::kCategoryCount; ++k) {
        if (!categoryButtons_[k])
            continue;
        int slot = k;
        // Without the hot tab the later ones move one place left: tools go from 448 to 289 in
        // layout units. The hot button shares slot 1 with them here, but showCategoryBar keeps it
        // hidden on this page.
        if (points && k >= store::kTools)
            slot = k - 1;
        categoryButtons_[k]->setRect(sc(130 + 159 * slot, 86, 269 + 159 * slot, 151));
        placeCategoryLabel(k, sc(130 + 159 * slot, 86, 269 + 159 * slot, 151));
    }
}

// ---- pages

void storeUI::showCategoryBar(bool shown)
{
    for (int k = 0; k < store::kCategoryCount; ++k) {
        // The points page has no hot goods.
        const bool visible = shown && !(k == store::kHot && pageType_ == kStorePagePoints);
        if (categoryButtons_[k]) {
            categoryButtons_[k]->setVisible(visible);
            // Reads category_, and the line above it pageType_, so both must already hold the new
            // page's values when this method is called.
            categoryButtons_[k]->setLight(visible && k == category_);
        }
        if (categoryLabels_[k])
            categoryLabels_[k]->setVisible(visible);
    }
}

void storeUI::updatePageBackground()
{
    const bool points = pageType_ == kStorePagePoints;
    // The goods panel's picture follows the page: coins or points.
    if (goodsPanel_ && eng_)
        if (I_Texture* t = eng_->createTexture()) {
            t->load(pic(points ? L"商城积分.png" : L"商城列表.png").c_str());
            goodsPanel_->setImage(t);
            delete t; // the element keeps its own reference to the picture
        }
    if (coinIcon_)
        coinIcon_->setVisible(!points && pageType_ != kStorePageExchange);
    if (coinText_)
        coinText_->setVisible(!points && pageType_ != kStorePageExchange);
    if (pointsIcon_)
        pointsIcon_->setVisible(points);
    if (pointsText_)
        pointsText_->setVisible(points);
    if (pointsNotice_)
        pointsNotice_->setVisible(points);
    if (pointsButton_)
        pointsButton_->setVisible(points);
    // The tabs' places depend on pageType_, so they are laid out again here.
    layoutCategoryButtons();
}

void storeUI::setHidden(bool hide)
{
    if (!mainPanel_)
        return;
    mainPanel_->setVisible(!hide);
    // Done on opening as well as on closing: the field is shown again only by showExchangePage.
    giftField_.endEdit();
    giftField_.setVisible(false);
    // While the store is shown the camera is locked and the HUD is off; hiding reverses both.
    // Either hook may be unset.
    if (cameraLock)
        cameraLock(!hide);
    if (hudVisible)
        hudVisible(hide);
    if (!hide)
        return;
    // From here on only closing is handled. The cells can go because showStorePage builds them
    // again at the next opening.
    clearCells();
    if (popup_)
        popup_->closePopup();
    dragging_ = false;
    dragMoved_ = false;
    // A payment still open when the store closes keeps its tier and holds the
    // recharge page: only its own result ends it.
}

void storeUI::openPage(storePageType page)
{
    if (!started_ || !mainPanel_)
        return;
    // An unknown page number falls back to the goods page, and so does the exchange page unless it
    // is enabled or its tab was already made.
    if (page != kStorePageRecharge && page != kStorePageGoods && page != kStorePagePoints &&
        !(page == kStorePageExchange && (exchangeEnabled_ || tab(kTabExchange))))
        page = kStorePageGoods;
    if (!open_) {
        setHidden(false);
        createMenubutton();
        open_ = true;
    }
    // An open popup belongs to goods of the page being left.
    if (popup_)
        popup_->closePopup();
    // Set before any page is shown, since showStorePage and the methods it calls read it to tell
    // coins from points.
    pageType_ = page;
    // The points page has no tab of its own, so the store tab is lit for it. For the others the
    // page value serves as the tab's id, so the two sets of numbers must agree.
    for (auto& t : tabs_)
        t->lightIf(page == kStorePagePoints ? kTabStore : page);
    if (page == kStorePageRecharge)
        showRechargePage();
    else if (page == kStorePageExchange)
        showExchangePage();
    else
        showStorePage(store::kAll);
}

void storeUI::close()
{
    if (!open_)
        return;
    // Reset so that the P key, which reopens the page in pageType_, starts at the goods page after
    // a close.
    pageType_ = kStorePageGoods;
    setHidden(true);
    open_ = false;
}

void storeUI::showStorePage(int category)
{
    // Works for both the goods and the points page. The page pointers are used untested, so
    // start() must have built them. The order below matters: category_ and page_ are set first,
    // because the bar and the cells are drawn from them.
    rechargePage_->setVisible(false);
    exchangePage_->setVisible(false);
    giftField_.setVisible(false);
    goodsPanel_->setVisible(true);
    category_ = category;
    page_ = 1;
    showCategoryBar(true);
    updatePageBackground();
    rebuildCells();
}

void storeUI::showRechargePage()
{
    clearCells();
    goodsPanel_->setVisible(false);
    exchangePage_->setVisible(false);
    giftField_.setVisible(false);
    rechargePage_->setVisible(true);
    showCategoryBar(false);
    // updatePageBackground is not called for this page, so the money elements are set one by one:
    // the coins stay in view, everything about points goes.
    coinIcon_->setVisible(true);
    coinText_->setVisible(true);
    pointsIcon_->setVisible(false);
    pointsText_->setVisible(false);
    pointsNotice_->setVisible(false);
    pointsButton_->setVisible(false);
}

void storeUI::showExchangePage()
{
    clearCells();
    goodsPanel_->setVisible(false);
    rechargePage_->setVisible(false);
    exchangePage_->setVisible(true);
    showCategoryBar(false);
    for (I_GUIImage* i : {coinIcon_, pointsIcon_})
        i->setVisible(false);
    for (I_Text* t : {coinText_, pointsText_, pointsNotice_})
        t->setVisible(false);
    pointsButton_->setVisible(false);
    // The field is made once, at the first visit, and kept for later ones.
    if (!giftField_.frame()) {
        RECT_IOS r;
        // The field is placed in screen coordinates, so the panel's corner is added, unlike for
        // the panel's child elements. At 1920x1080 it lies at (490, 633) and measures 1031 by 94.
        r.x = static_cast<int>(panelX_ + 312.5f * scale_);
        r.y = static_cast<int>(panelY_ + 376 * scale_);
        r.width = static_cast<int>(687.5f * scale_);
        r.height = static_cast<int>(62.8f * scale_);
        std::weak_ptr<bool> life = alive_;
        TextField::Style style;
        style.background = true;
        style.red = style.green = style.blue = 1.0f;
        giftField_.create(
            r,
            [this, life](const wchar_t* code) {
                if (!life.expired())
                    sendGiftCode(code);
            },
            style);
        giftField_.setFontSize(static_cast<int>(18 * scale_ + 0.5f));
    }
    giftField_.edit(); // shown with the focus: the player types the code at once
    if (giftResult_)
        giftResult_->bringToFront();
}

void storeUI::sendGiftCode(const wchar_t* code)
{
    auto* net = Plug::find(svc::NetClient);
    // Without a client or a shop nothing is sent. A null code goes out as an empty string.
    if (I_SHOP* shop = net ? net->getShop() : nullptr)
        shop->sendGiftCode(code ? code : L""); // the client's JSON writer escapes the text
}

void storeUI::SetTxtTishi(int state)
{
    static const wchar_t* const keys[] = {L"set.兑换已成功物品已发放", L"set.你的背包已满请稍后兑换",
                                          L"set.兑换码不存在请认真核对", L"set.兑换码已被使用再接再厉"};
    // States 1 to 4 pick the keys in order, so 2 gives the text for a full backpack. Any other
    // state shows an empty text, which also wipes the previous answer.
    const std::wstring t = state >= 1 && state <= 4 ? text(keys[state - 1]) : std::wstring();
    if (!exchangePage_ || !eng_)
        return;
    if (!giftResult_) {
        // Under the code field and as wide: the longest answer stays whole.
        giftResult_ = eng_->createText(L"", sc(312, 460, 1000, 754), exchangePage_);
        giftResult_->setTextAlignment(2, 0);
        giftResult_->setFontSize(static_cast<int>(22 * scale_ + 0.5f));
        giftResult_->setColorStyle(2);
    }
    giftResult_->setText(t.c_str());
    giftResult_->setVisible(true);
    // Each result is shown its full five seconds: an earlier result's timer
    // leaves a later text alone.
    const int shown = ++giftResultShown_;
    // With answers at 0 and 3 seconds, the first timer fires at 5 with number 1, finds the counter
    // at 2 and does nothing; the second fires at 8 and hides the text.
    if (auto* timers = widgets::timers()) {
        std::weak_ptr<bool> life = alive_;
        timers->addDelayCall(
            [this, life, shown] {
                if (!life.expired() && shown == giftResultShown_ && giftResult_)
                    giftResult_->setVisible(false);
            },
            5000);
    }
}

void storeUI::clearCells()
{
    // The elements are removed through the cells, so this has to happen before clear() drops them.
    for (auto& c : cells_)
        c->remove();
    cells_.clear();
}

void storeUI::rebuildCells()
{
    clearCells();
    if (!goodsPanel_ || !eng_)
        return;
    const int n = lists_.size(category_);
    for (int slot = 0; slot < store::kGoodsPerPage; ++slot) {
        const store::StoreGoods* g = lists_.at(category_, store::slotIndex(page_, slot, n));
        // Also stops at the first slot past the end of the list, where the lookup gives null. The
        // filled slots are therefore unbroken from slot 0.
        if (!g || !g->known)
            break; // an item the table lacks ends the page
        // Slot 7 is row 1, column 2, so its icon starts at (576, 426) in layout units.
        const int r = slot / 5, c = slot % 5;
        const Rect2D rect = sc(170 + 203 * c, 201 + 225 * r, 239 + 203 * c, 270 + 225 * r);
        I_GUIImage* icon = widgets::makePicture(g->item.iconPath2, goodsPanel_, rect, true);
        auto cell = Plug::createPrivate(mod::StoreGoodsItem);
        if (!cell) {
            // No cell has taken over the icon yet, so it must be removed here or it would stay on
            // the panel.
            if (icon)
                icon->remove();
            break;
        }
        cell->create(icon, g->record.itemId, g->item.name, g->record.batchSize, g->record.price, goodsPanel_, rect,
                     scale_);
        cell->setVisible(true);
        cells_.push_back(std::move(cell));
    }
    // A slot without goods offers nothing to buy.
    for (int k = 0; k < store::kGoodsPerPage; ++k)
        if (buyButtons_[k])
            buyButtons_[k]->setVisible(k < static_cast<int>(cells_.size()));
}

void storeUI::nextPage()
{
    // The forward step is given the number of goods in the category; the backward step needs the
    // page alone.
    page_ = store::nextPage(page_, lists_.size(category_));
    rebuildCells();
}

void storeUI::previousPage()
{
    page_ = store::prevPage(page_);
    rebuildCells();
}

void storeUI::postMenubutton(int id)
{
    switch (id) {
    case kTabRecharge:
    case kTabStore:
    case kTabExchange:
        // The tab ids double as page values, which the cast depends on.
        openPage(static_cast<storePageType>(id));
        break;
    case kClose:
        close();
        break;
    case kPointsButton:
        // The store closes first, so the camera and the HUD are released before the activities
        // open.
        close();
        if (openActivities)
            openActivities();
        break;
    default:
        // The remaining ids belong to the categories and count only while the goods panel shows.
        // An id that matches none has no effect.
        for (int k = 0; k < store::kCategoryCount; ++k)
            if (kCategoryIds[k] == id && goodsPanel_ && goodsPanel_->isVisible()) {
                showStorePage(k);
                for (auto& b : categoryButtons_)
                    b->lightIf(id);
            }
        break;
    }
}

void storeUI::openPurchase(int k)
{
    if (!goodsPanel_ || !goodsPanel_->isVisible() || !popup_)
        return;
    // Without a knapsack service this test is skipped and the purchase goes on.
    if (auto* bag = Plug::find(svc::Knapsack); bag && bag->isBagFull()) {
        tip(text(L"set.背包已满"));
        return;
    }
    // The same lookup as in rebuildCells, from the current category, page and slot, so the goods
    // offered are those drawn in the cell.
    const int n = lists_.size(category_);
    const store::StoreGoods* g = lists_.at(category_, store::slotIndex(page_, k, n));
    if (!g || !g->known)
        return; // an empty slot, or goods the item table lacks
    // An optional second test that knows the item and its batch size: the bag may have a free slot
    // and still be refused. This branch shows no tip of its own.
    if (bagFullFor && bagFullFor(g->record.itemId, g->record.batchSize))
        return;
    // The points page's goods are priced against the points, the store's against the coins.
    const int funds = pageType_ == kStorePagePoints ? points_ : coins_;
    // Nothing is bought here. The popup gets the goods' list index, not the slot, together with
    // the price and the funds to set against it.
    popup_->CreatePopup(static_cast<storePageType>(pageType_), -1, g->record.listIndex, g->record.price, funds,
                        g->item.name, goodsPanel_);
}

void storeUI::describeGoods(int k)
{
    const int n = lists_.size(category_);
    const store::StoreGoods* g = lists_.at(category_, store::slotIndex(page_, k, n));
    if (!g || !g->known)
        return;
    tip(itemtext::infoLine(g->record.itemId, g->item.name));
}

void storeUI::showItem(int itemId, bool onlyWhenClosed)
{
    if (onlyWhenClosed && open_)
        return;
    openPage(kStorePageGoods);
    // openPage does nothing before a successful start(), so whether the store really opened is
    // tested afterwards.
    if (!open_ || !popup_)
        return;
    const auto& all = lists_.list(store::kAll);
    // The first known entry with this item id wins if there are several. If none matches, the
    // store stays open on its first page without a popup.
    for (const auto& g : all)
        if (g->known && g->record.itemId == itemId) {
            popup_->CreatePopup(kStorePageGoods, -1, g->record.listIndex, g->record.price, coins_, g->item.name,
                                goodsPanel_);
            return;
        }
}

// ---- the widgets, for the drawing checks and tests

LightButton* storeUI::tab(int id) const
{
    // A null result also means that the tab has not been made yet, which openPage and
    // createMenubutton rely on.
    for (auto& t : tabs_)
        if (t->id == id)
            return t.get();
    return nullptr;
}

LightButton* storeUI::categoryButton(int category) const
{
    // Like the lookups below, this gives null for an index out of range and for an element that
    // does not exist yet.
    return category >= 0 && category < store::kCategoryCount ? categoryButtons_[category].get() : nullptr;
}

I_Text* storeUI::categoryLabel(int category) const
{
    return category >= 0 && category < store::kCategoryCount ? categoryLabels_[category] : nullptr;
}

UIButton* storeUI::buyButton(int k) const
{
    return k >= 0 && k < store::kGoodsPerPage ? buyButtons_[k].get() : nullptr;
}

UIButton* storeUI::frame(int k) const { return k >= 0 && k < store::kGoodsPerPage ? frames_[k].get() : nullptr; }

UIButton* storeUI::rechargeButton(int k) const
{
    // Bounded by the cards actually made, of which there are none before start().
    return k >= 0 && k < static_cast<int>(cards_.size()) ? cards_[k].buy.get() : nullptr;
}

// ---- input

bool storeUI::closeTopPopup()
{
    // The result tells eventKey whether a popup was there to close.
    if (!open_ || !popup_ || !popup_->isOpen())
        return false;
    popup_->closePopup();
    return true;
}

void storeUI::eventKey(const xEvent::xKeyInput& key)
{
    // Keys act on their release, so holding one down does not repeat the action.
    if (key.PressedDown || !mainPanel_)
        return;
    // With a popup open, Esc closes it and the true result stops the store from closing too, so
    // each Esc takes away one layer.
    if (key.Key == kKeyEsc && open_ && !closeTopPopup()) // the popup on top first
        close();
    else if (key.Key == kKeyP)
        open_ ? close() : openPage(static_cast<storePageType>(pageType_));
}

bool storeUI::eventTouch(bool down, float x, float y)
{
    if (!open_ || !mainPanel_ || !mainPanel_->isVisible())
        return false;
    // The widgets under the pages take points relative to the main panel.
    const float rx = x - panelX_, ry = y - panelY_;
    // An open popup takes every touch, even one outside it, so nothing beneath can be pressed
    // meanwhile.
    if (popup_ && popup_->isOpen()) {
        popup_->eventTouch(down, rx, ry);
        return true;
    }
    // Once the card strip moved, the finger belongs to the drag until it
    // lifts: passing over a button or lifting on one presses nothing.
    if (dragMoved_) {
        dragRecharge(down, x, y);
        return true;
    }
    // Tabs, category buttons and the two buttons after them are given screen points, while those
    // on the pages further down get points relative to the panel. The first widget to take the
    // touch ends the search.
    for (auto& t : tabs_)
        if (t->isVisible() && t->eventTouch(down, x, y))
            return true;
    for (auto& b : categoryButtons_)
        if (b && b->isVisible() && b->eventTouch(down, x, y))
            return true;
    for (UIButton* b : {closeButton_.get(), pointsButton_.get()})
        if (b && b->isVisible() && b->eventTouch(down, x, y))
            return true;
    if (goodsPanel_->isVisible()) {
        for (auto& b : buyButtons_)
            if (b && b->isVisible() && b->eventTouch(down, rx, ry))
                return true;
        for (UIButton* b : {prevButton_.get(), nextButton_.get()})
            if (b && b->eventTouch(down, rx, ry))
                return true;
        for (auto& b : frames_)
            if (b && b->eventTouch(down, rx, ry))
                return true;
    } else if (rechargePage_->isVisible()) {
        for (Card& c : cards_)
            if (c.buy && c.buy->eventTouch(down, rx, ry)) {
                // Ends a drag that had begun but not moved. The next touch on the strip then sets
                // a new starting point instead of jumping by the distance from the old one.
                dragging_ = false;
                return true;
            }
        // Reached by releases as well, which dragRecharge needs to end the drag and snap the strip
        // back.
        dragRecharge(down, x, y);
    }
    return true; // the store covers the screen: nothing behind it takes the touch
}

PLUG_REGISTER_MODULE_AS(storeUI, I_Store, "Store")
