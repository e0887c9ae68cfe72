// `PhoneRegViewController`: a new publisher account named after the player's
// mobile number. The player asks for an SMS code ("SendRegisterSMS", then a
// 60-second countdown on the button), types it with a password, keeps the
// agreement ticked and registers ("Register"); the screen then logs in with
// the same number and password ("Login") and ends through the shared login
// completion with the registration's real-name level. The agreement's link
// opens `ProtocolViewController`. Nothing is stored before the login has
// succeeded, and the password leaves only as its MD5. Main thread only.
#pragma once

#include "sdk/login/BestViewController.h"

#include <cstdint>
#include <memory>
#include <string>

namespace sdk {

class PhoneRegViewController : public BestViewController {
public:
    void viewDidLoad() override;
    void createUI();

    // The agreement box: the check mark unticks it, the empty box ticks it.
    void BtnCheck();
    void BtnCheck1();
    void protocolClick();

    // Asks for an SMS code; an accepted request counts down on `sender`.
    void getCodeButtonClick(const std::shared_ptr<Button>& sender);
    void enterGameButtonClick();
    // Logs in with the account just registered.
    void login(const std::string& mobile, const std::string& password);
    // Return: the fields in the order drawn (number, code, password), the
    // last registers. Always true.
    bool textFieldShouldReturn(TextField& field) override;
    void backButtonClick() { back(); }

    // The first failing check of the form, in order; empty when it may be sent.
    static std::string codeRequestError(const std::string& mobile);
    static std::string registrationError(const std::string& mobile, const std::string& code,
                                         const std::string& password, bool agreed);
    static std::string smsFailureText(std::int64_t code);
    static std::string registerFailureText(std::int64_t code);
    static std::string loginFailureText(std::int64_t code);

    bool BtnCheckSelect = true;
    // The text of the last refused registration.
    std::string strTitle;

private:
    void showCheckMark(bool shown);
};

} // namespace sdk
