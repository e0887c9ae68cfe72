// `TokenViewController`: the first sign-in screen when accounts are stored.
// It shows the current stored account, lets the player pick or delete one in
// a drop-down whose last row leads to the quick-login screen, and signs in by
// the account's stored token ("VerifyToken"); the bind variant signs in the
// same way and then leads to binding a mobile number or to e-mail
// verification. An invalid or expired token sends the player to the quick
// login. The QQ and Weibo buttons bind such an identity to the account: the
// token login renews the sign-in, the provider's page opens (the web login
// page), and its code goes to "ThirdVerify" with action 2; a binding that
// succeeds ends the sign-in through the real-name gate. Main thread only.
#pragma once

#include "sdk/login/BestViewController.h"
#include "sdk/login/ThirdLoginViewController.h"

#include "platform/PropertyList.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sdk {

struct VZLogInfo;

class TokenViewController : public BestViewController, public QXThirdBindCodeGetDelegate {
public:
    static constexpr double kRowHeight = 40;
    static constexpr double kMaxListHeight = 120;
    static constexpr int kInvalidTokenTag = 56008;
    static constexpr const char* kOtherWays = "其他登录方式";
    // The delete button every record row carries.
    static constexpr int kDeleteTag = 2;
    // Binding types of the screen and the web login page.
    static constexpr std::int64_t kBindWeibo = 3;
    static constexpr std::int64_t kBindQQ = 4;

    void viewDidLoad() override;
    void viewWillAppear() override;
    void createUI();
    void setUpTableView();
    void setAccountAndToken();
    void currentAccount();
    void reloadTableViewHeigth();

    void listButtonClick();
    void loginButtonClick() { LoginInterface(1); }
    void BindButtonClick() { LoginInterface(2); }
    void LoginInterface(int action);
    void jumpBindView(const VZLogInfo& info);
    void jumpCheckLoginView() { pushScreen("LoginViewController"); }
    // The delete button of a record row: asks first.
    void deleAccount(int row);
    void selectRow(int row);
    // What a row carries over its text: the delete button (tag 2) on record
    // rows; on the last row a blue label and a hidden delete button.
    std::vector<std::shared_ptr<View>> viewsOfRow(int row);

    void BindQQ() { BindThirdPlatformAccount(kBindQQ); }
    void BindSinaWeibo() { BindThirdPlatformAccount(kBindWeibo); }
    // Renews the sign-in by the token, then asks for the provider's page.
    void BindThirdPlatformAccount(std::int64_t type);
    void thirdBindCodeGetSuccess(std::int64_t actionType, const std::string& state, const std::string& code) override;
    static std::string bindFailureText(std::int64_t code);

    std::string showCellText(int row) const;
    std::string showCellTextForType(int row) const;
    static std::string failureText(std::int64_t code);

    const std::vector<platform::PlistValue>& arrData() const { return arrData_; }
    std::shared_ptr<TableView> accountTableView() const { return accountTableView_; }
    bool isAccountListShow() const { return isAccountListShow_; }
    const std::optional<std::string>& currentToken() const { return currentToken_; }
    std::string currentAccountName;

private:
    void confirmDelete(int row);
    // The answer to a refused token login (both the login and the renewal before a binding).
    void tokenRefused(std::int64_t code);
    // The token login's request: the renewal before a binding sends it too.
    nlohmann::json verifyTokenRequest() const;
    // The bind button's row moves away while the account has a phone bound.
    void placeBindRow(bool bound);
    double bindRowHeight_ = -1, fullHeight_ = 0;

    std::shared_ptr<TableView> accountTableView_;
    std::vector<platform::PlistValue> arrData_;
    bool isAccountListShow_ = false;
    std::optional<std::string> currentToken_;
    // Turns the drop-down arrow (the drawn "listImage" follows).
    void turnListImage(double by);
    double listImageRotation_ = 0;
};

} // namespace sdk
