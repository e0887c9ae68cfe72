// `PermitViewController`: sign-in by a publisher account and its password.
// The two fields are checked before anything is sent; "Login" carries the
// password's MD5 only; a success goes through the shared login completion
// (stored account, real-name gate, hand-back). A drop-down lists the stored
// accounts bound to a mobile number or an e-mail address. Main thread only.
#pragma once

#include "sdk/login/BestViewController.h"

#include "platform/PropertyList.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace sdk {

class PermitViewController : public BestViewController {
public:
    static constexpr double kRowHeight = 40;
    static constexpr double kMaxListHeight = 120;

    void viewDidLoad() override;
    void createUI();
    void createTableView();

    void listButtonClick();
    // Flips the button's selected state; a selected button shows the password.
    void eyeButtonClick(Button& eye);
    bool eyeSelected() const { return eyeSelected_; }
    void loginButtonClick();
    void quickRegisterButtonClick() { pushScreen("PhoneRegViewController"); }
    void forgetPwdButtonClick() { pushScreen("FindPwdViewController"); }
    void backButtonClick() { back(); }
    // The return key in a field: the next field drawn takes the keys (the
    // password after the account); the last logs in. Always true.
    bool textFieldShouldReturn(TextField& field) override;

    // A listed record's bare value (what the field takes) and its labelled row text.
    std::string showCellText(int row) const;
    std::string showCellTextForType(int row) const;
    void selectRow(int row);

    // The checks of the form in order; empty when it may be sent.
    static std::string validationError(const std::string& account, const std::string& password);
    static std::string loginFailureText(std::int64_t code);
    // The "Login" request: the account, the password's MD5 and the device.
    static nlohmann::json loginRequest(const std::string& account, const std::string& password);

    const std::vector<platform::PlistValue>& arrData() const { return arrData_; }
    std::shared_ptr<TableView> accountTableView() const { return accountTableView_; }
    bool accountShow() const { return accountShow_; }
    // The drop-down arrow's turn, in radians.
    double listImageRotation() const { return listImageRotation_; }
    std::string currentAccountName;

private:
    std::shared_ptr<TableView> accountTableView_;
    std::vector<platform::PlistValue> arrData_;
    bool accountShow_ = false;
    bool eyeSelected_ = false;
    // Turns the drop-down arrow (the drawn "listImage" follows).
    void turnListImage(double by);
    double listImageRotation_ = 0;
};

} // namespace sdk
