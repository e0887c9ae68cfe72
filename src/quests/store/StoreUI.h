// The store screen (see I_Store.h). One main panel in the middle of the
// screen (1250 x 628 design pixels, scaled by the smaller screen factor) with
// the goods page, the recharge page and the exchange page over it; tabs on its
// right edge, the category bar and the money on its top. The goods page shows
// the shown category's goods ten to a page, each with its buy button.
#pragma once

#include "contracts/I_Store.h"
#include "quests/store/CreditLedger.h"
#include "quests/store/StoreGoods.h"
#include "engine/gui/Rect2D.h"
#include "widgets/TextField.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

class I_gEngine;
class I_GUIImage;
class I_StoreGoodsItem;
class I_Text;
class LightButton;
class UIButton;

class storeUI : public I_Store {
public:
    storeUI();
    ~storeUI() override;

    // I_HudPanel
    bool eventTouch(bool down, float x, float y) override;
    bool isOpen() override { return open_; }
    void open() override { openPage(static_cast<storePageType>(pageType_)); }
    void close() override;
    bool closeTopPopup() override;
    void eventKey(const xEvent::xKeyInput& key) override;

    // I_Store
    void start() override;
    void listen() override;
    void setExchangeEnabled(bool enabled) override { exchangeEnabled_ = enabled; }
    void onPayResult(bool ok, const char* platformId, const char* roleId, const char* order) override;
    void onPurchase(int state, const char* productId, const char* platformId, const char* roleId,
                    const char* order, const char* transaction = nullptr) override;
    void openPage(storePageType page) override;
    void showItem(int itemId, bool onlyWhenClosed) override;

    // The server's messages, as the network client delivers them.
    void onGoodsList(const void* data, int len, bool replace);
    void onCoins(const void* data, int len);
    // Message 177: the gift code's result, shown on the exchange page for 5 s.
    void SetTxtTishi(int state);
    // The exchange field's text on Return.
    void sendGiftCode(const wchar_t* code);

    // The tabs, the category buttons, the close and points buttons by id.
    void postMenubutton(int id);
    void nextPage();
    void previousPage();
    // Buy button or picture frame k (0-9) of the shown goods page.
    void openPurchase(int k);
    void describeGoods(int k);
    // Buy button of recharge card k.
    void payRecharge(int k);

    // State, for the drawing checks and tests.
    int pageType() const { return pageType_; }
    bool exchangeEnabled() const { return exchangeEnabled_; }
    int coins() const { return coins_; }
    int points() const { return points_; }
    int page() const { return page_; }
    int shownCategory() const { return category_; }
    float scale() const { return scale_; }
    const store::GoodsLists& goods() const { return lists_; }
    I_GUIImage* mainPanel() const { return mainPanel_; }
    I_GUIImage* goodsPanel() const { return goodsPanel_; }
    I_GUIImage* rechargePage() const { return rechargePage_; }
    I_GUIImage* exchangePage() const { return exchangePage_; }
    I_Text* coinText() const { return coinText_; }
    I_Text* pointsText() const { return pointsText_; }
    // The points page's word that its goods are not sold for points.
    I_Text* pointsNotice() const { return pointsNotice_; }
    I_Text* giftResultText() const { return giftResult_; }
    I_PropsPurchase* popup() const { return popup_.get(); }
    // Tab by id (1, 2, 4), null when not made.
    LightButton* tab(int id) const;
    UIButton* closeButton() const { return closeButton_.get(); }
    UIButton* pointsButton() const { return pointsButton_.get(); }
    LightButton* categoryButton(int category) const;
    I_Text* categoryLabel(int category) const;
    UIButton* buyButton(int k) const;
    UIButton* frame(int k) const;
    UIButton* prevButton() const { return prevButton_.get(); }
    UIButton* nextButton() const { return nextButton_.get(); }
    UIButton* rechargeButton(int k) const;
    // The cells of the shown page, in slot order.
    const std::vector<std::shared_ptr<I_StoreGoodsItem>>& cells() const { return cells_; }
    TextField& giftField() { return giftField_; }
    int pendingTier() const { return pendingTier_; }
    // Recharge card k's picture and price (null before start).
    I_GUIImage* rechargeCard(int k) const { return k >= 0 && k < int(cards_.size()) ? cards_[k].card : nullptr; }
    I_Text* rechargePrice(int k) const { return k >= 0 && k < int(cards_.size()) ? cards_[k].price : nullptr; }
    // The mark "waiting for approval" of recharge card k (null before start).
    I_Text* waitingMark(int k) const { return k >= 0 && k < int(cards_.size()) ? cards_[k].waiting : nullptr; }

private:
    Rect2D sc(int x1, int y1, int x2, int y2) const;
    std::wstring pic(const wchar_t* name) const;
    std::wstring text(const wchar_t* key) const;
    void tip(const std::wstring& text) const;

    void createBackground();
    void createPrepaidItem();
    void createExchangePage();
    void createClassifybutton();
    void createMoneyDisplay();
    void createActivityButton();
    void createMenubutton();
    void createGoodsPage();
    void layoutCategoryButtons();
    void placeCategoryLabel(int k, const Rect2D& tab);
    void registerServer();

    void setHidden(bool hide);
    void showStorePage(int category);
    void showRechargePage();
    void showExchangePage();
    void updatePageBackground();
    void showCategoryBar(bool shown);
    void rebuildCells();
    void clearCells();
    void refreshMoneyTexts();
    void onPoints(const wchar_t* value);
    void dragRecharge(bool down, float x, float y);
    void moveCards(int dx);

    I_gEngine* eng_ = nullptr;
    bool started_ = false;
    bool listening_ = false;
    bool open_ = false;
    int pageType_ = kStorePageGoods;
    bool exchangeEnabled_ = false;
    int width_ = 1280, height_ = 720;
    float scaleX_ = 1.0f, scaleY_ = 1.0f, scale_ = 1.0f;
    int panelX_ = 0, panelY_ = 0;
    int coins_ = 0;
    int points_ = 0; // the server's "totalScore"
    std::string payLink_;

    store::GoodsLists lists_;
    int category_ = store::kAll;
    int page_ = 1;

    I_GUIImage* mainPanel_ = nullptr;
    I_GUIImage* goodsPanel_ = nullptr;
    I_GUIImage* rechargePage_ = nullptr;
    I_GUIImage* cardStrip_ = nullptr;
    I_GUIImage* exchangePage_ = nullptr;
    I_GUIImage* coinIcon_ = nullptr;
    I_GUIImage* pointsIcon_ = nullptr;
    I_Text* coinText_ = nullptr;
    I_Text* pointsText_ = nullptr;
    I_Text* pointsNotice_ = nullptr;
    I_Text* exchangePrompt_ = nullptr;
    I_Text* giftResult_ = nullptr;
    int giftResultShown_ = 0; // counts the results: only the latest one's timer hides the text

    std::vector<std::unique_ptr<LightButton>> tabs_;
    std::unique_ptr<UIButton> closeButton_;
    std::unique_ptr<UIButton> pointsButton_;
    std::array<std::unique_ptr<LightButton>, store::kCategoryCount> categoryButtons_;
    std::array<I_Text*, store::kCategoryCount> categoryLabels_{};
    std::array<std::unique_ptr<UIButton>, store::kGoodsPerPage> buyButtons_;
    std::array<std::unique_ptr<UIButton>, store::kGoodsPerPage> frames_;
    std::unique_ptr<UIButton> prevButton_, nextButton_;
    std::vector<std::shared_ptr<I_StoreGoodsItem>> cells_;

    struct Card {
        I_GUIImage* card = nullptr;
        I_Text* amount = nullptr;
        I_Text* price = nullptr;
        I_Text* waiting = nullptr; // shown while a payment of the tier waits for approval
        std::unique_ptr<UIButton> buy;
    };
    void showWaitingMarks();
    std::vector<Card> cards_;
    int pendingTier_ = 0;
    bool payInProgress_ = false;
    std::map<std::string, int> waitingOrders_; // order -> tier, payments waiting for approval

    // Paid purchases from the platform store's word until the server has
    // credited them (see CreditLedger.h): its requests go to the network
    // client, its finishes to "GameSDK", its kept balances to
    // "store_credits.txt" of the data folder.
    std::unique_ptr<store::I_CreditWire> creditWire_;
    std::unique_ptr<store::I_CreditKeep> creditKeep_;
    std::unique_ptr<store::CreditLedger> ledger_;
    class KeptCredits;
    class RechargeWire;
    void makeLedger();
    void onLink(int event);
    void creditsCounted(int coins);
    bool dragging_ = false;
    bool dragMoved_ = false; // the strip moved since the finger came down
    float lastDragX_ = 0;

    TextField giftField_;
    std::shared_ptr<I_PropsPurchase> popup_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
