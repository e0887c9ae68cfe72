// `BindMobileViewController`: binds a mobile number to the account just
// signed in by its token, when it has neither a mobile number nor an e-mail
// address bound. The player asks for an SMS code ("SendBindSMS", then a
// 60-second countdown on the button), types it with a new password, and one
// "BindMobile" request carries all three. A binding records the number with
// the stored account and ends the sign-in through the real-name gate of the
// account login. An invalid token sends the player to the quick login. The
// password leaves only as its MD5. Main thread only.
#pragma once

#include "sdk/login/BestViewController.h"

#include <cstdint>
#include <memory>
#include <string>

namespace sdk {

class BindMobileViewController : public BestViewController {
public:
    void viewDidLoad() override;
    void createUI();

    // Asks for an SMS code; an accepted request counts down on `sender`.
    void getCodeButtonClick(const std::shared_ptr<Button>& sender);
    void promptlyBindButtonClick();
    // Return: the fields in the order drawn (number, code, password), the
    // last binds. Always true.
    bool textFieldShouldReturn(TextField& field) override;
    void backButtonClick() { back(); }

    // The first failing check, in order; empty when it may be sent.
    static std::string codeRequestError(const std::string& mobile);
    static std::string bindError(const std::string& mobile, const std::string& code, const std::string& password);
    static std::string codeFailureText(std::int64_t code);
    static std::string bindFailureText(std::int64_t code);
    static constexpr const char* kInvalidToken = "token无效,请重新登录";

private:
    void showInvalidToken();
    void bound(const std::string& mobile);
};

} // namespace sdk
