// The recharge centre ("PayCenter" / "PayCenterViewController"): the player
// buys the publisher currency (100 units a yuan) with one of six preset
// amounts or a typed one (digits only, at most 2000 yuan), through the wallet
// channel (11) or the web-page channel (21). Paying creates an order and a
// recharge record at the web API, then hands the payment to the channel: the
// wallet client, or the pay page opened in the browser (`Mo9PayViewController`).
// The page reports nothing to the game; the balance is read again afterwards.
//
// Opened from the user centre (`nPrePage` 1, pushed) or from the currency
// purchase when the balance is short (2, in its own navigation container).
// The opener's settings are taken when the page first appears.
#pragma once

#include "sdk/core/Screens.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace sdk {

class PayCenterViewController : public ViewController {
public:
    static constexpr std::int64_t kMaxAmount = 2000;
    static constexpr std::int64_t kPresets[6] = {10, 30, 100, 500, 1000, 2000};
    static constexpr std::int64_t kWallet = 11;
    static constexpr std::int64_t kMo9 = 21;
    static constexpr std::int64_t kTapGapMs = 1500;
    static constexpr const char* kWalletName = "钱包支付";
    static constexpr const char* kMo9Name = "mo9先玩后付";

    std::uint64_t nPrePage = 1;
    bool setAccoutMoney(std::int64_t coins);
    bool setItemPrice(std::int64_t price);

    void viewDidLoad() override;
    void viewWillAppear() override;
    void keyboardWillShow(double height) override;
    void keyboardWillHide() override;

    // Actions.
    void back();
    void selectWalletPay();
    void selectMo9();
    void selectRMB(std::int64_t amount);
    void payMoney();
    bool textFieldShouldChangeCharacters(TextRange range, const std::string& replacement);
    void handleScrollTapGesture();

    // The clock of the pay button's tap gap (milliseconds; tests set it).
    std::function<std::int64_t()> nowMs;

    std::int64_t nRemainingMuvMon = 0;
    std::int64_t nItemPrice = 0;
    std::int64_t nMoneyToBePaid = 0;
    std::int64_t nSelectedMoney = 0;
    std::int64_t nPayType = kWallet;
    bool isKeyBoardShow = false;
    double fchangedHight = 0;

private:
    void setUp();
    void getAccountMuvMon();
    void changeLabelOrderMoney();
    void showAlertView(const std::string& text);
    void notice(const std::string& text);
    void recharge(const std::string& order);
    void handOver(const std::string& desc);
    void highlight(std::int64_t preset, bool on);
    void channelLook(bool wallet);
    std::shared_ptr<Button> presetButton(std::int64_t amount) const;

    bool setUp_ = false;
    std::optional<std::int64_t> lastPayTap_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// The web-page channel's page ("UserCenter" / "Mo9PayViewController"): opens
// the pay address in the user's browser (https, or http to this machine
// only) and waits there until the player comes back.
class Mo9PayViewController : public ViewController {
public:
    std::string payRequestUrl;
    void viewWillAppear() override;
    void loadPayRequest();
    void goBack();
    void webViewDidStartLoad();
    void webViewDidFinishLoad();

private:
    bool loaded_ = false;
};

} // namespace sdk
