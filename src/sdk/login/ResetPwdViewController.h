// `ResetPwdViewController`: the second step of recovering a password. As it
// first comes into view it asks the server to send a code to the account's
// bound number ("SendResetPwdSMS"; the button then counts down 60 seconds).
// The player types the code and a new password; "ResetPassword" sets it and
// the screen signs in with it ("Login"), ending the sign-in through the shared
// login completion. The password travels only as its MD5 and is never stored.
// Main thread only.
#pragma once

#include "sdk/login/BestViewController.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace sdk {

class ResetPwdViewController : public BestViewController {
public:
    // The account's real name and bound number from the bound-number check.
    std::string accountName;
    std::string accountMobile;

    // Takes "accountname" and "mobile" of the dictionary (before the screen is shown).
    void mobile(const nlohmann::json& dict);

    void viewDidLoad() override;
    // The first appearance requests the first code.
    void viewWillAppear() override;
    void createUI();
    void getCodeButtonClick(const std::shared_ptr<Button>& sender);
    void resetButtonClick();
    void login(const std::string& name, const std::string& password);
    // Return in the code field moves on to the password; in the password field (the last) resets. Always true.
    bool textFieldShouldReturn(TextField& field) override;
    void backButtonClick() { back(); }
    void nilButtonClick() { back(); }

    // The checks of the form in order; empty when it may be sent.
    static std::string validationError(const std::string& code, const std::string& password);
    static std::string smsFailureText(std::int64_t code);
    static std::string resetFailureText(std::int64_t code);

private:
    bool codeRequested_ = false;
};

} // namespace sdk
