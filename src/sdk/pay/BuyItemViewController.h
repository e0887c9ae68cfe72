// The purchase of a game item with the publisher currency ("UserCenter" /
// "BuyItemViewController"): the signed-in account, its publisher-currency balance, the
// item's name and price; confirm buys it ("CreateOrder", then "Buy"), or
// opens the recharge centre when the balance is short; the close button asks
// whether to cancel. Every way out closes the page first and then reports
// once to the facade's pay delegate: 100 paid, 101 cancelled, 103 order
// refused, 120 purchase refused. The confirm button takes no second tap from
// the first one until the page closes or a request fails. The page never
// changes a balance itself: the publisher spends it.
#pragma once

#include "sdk/core/Screens.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace sdk {

class BuyItemViewController : public ViewController {
public:
    // Set by the opener before it shows the page, directly or as the named
    // values "productId", "itemInfo" and "extraData", which the page takes
    // when it appears.
    std::string productId;
    std::string extraData;
    nlohmann::json itemInfo = nlohmann::json::object();

    void viewDidLoad() override;
    void viewWillAppear() override;

    void buyButtonClick();
    void clickBackgroudView();
    void alertViewClickedButtonAtIndex(int index);
    void ConsumeOrder();

    std::string order;
    std::int64_t nRemainningMuvMoney = 0;
    std::int64_t nItemPrice = 0;

    // The texts of the balance and order refusals, and of the purchase refusals.
    static std::string balanceRefusal(std::int64_t code);
    static std::string purchaseRefusal(std::int64_t code);

private:
    void takeOpenerValues();
    void getAccountName();
    void createUI();
    void showItemInfo();
    void getmuvCoin();
    void closeAndReport(std::int64_t code, nlohmann::json result);
    void setBusy(bool busy);

    bool closing_ = false;
};

} // namespace sdk
