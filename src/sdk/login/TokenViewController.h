// `TokenViewController`: the first sign-in screen when accounts are stored.
// It shows the current stored account, lets the player pick or delete one in
// a drop-down whose last row leads to the quick-login screen, and signs in by
// the account's stored token ("VerifyToken"); the bind variant signs in the
// same way and then leads to binding a mobile number or to e-mail
// verification. An invalid or expired token sends the player to the quick
// login. Main thread only.
#pragma once

#include "sdk/login/BestViewController.h"

#include "platform/PropertyList.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sdk {

struct VZLogInfo;

class TokenViewController : public BestViewController {
public:
    static constexpr double kRowHeight = 40;
    static constexpr double kMaxListHeight = 120;
    static constexpr int kInvalidTokenTag = 56008;
    static constexpr const char* kOtherWays = "其他登录方式";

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
    std::shared_ptr<TableView> accountTableView_;
    std::vector<platform::PlistValue> arrData_;
    bool isAccountListShow_ = false;
    std::optional<std::string> currentToken_;
    double listImageRotation_ = 0;
};

} // namespace sdk
