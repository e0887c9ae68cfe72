// `LoginViewController`: the quick-login screen, first on the sign-in stack
// for a new login: quick login by the device's identifiers ("QuickLogin"),
// the account-and-password screen, and QQ or Weibo sign-in through the
// provider's page ("ThirdLogin", then "ThirdVerify"). Every success ends in
// the shared login completion. Main thread only.
#pragma once

#include "sdk/login/BestViewController.h"
#include "sdk/login/ThirdLoginViewController.h"

#include <nlohmann/json.hpp>

namespace sdk {

class LoginViewController : public BestViewController, public QXThirdLoginDelegate {
public:
    // External-account kinds.
    static constexpr std::int64_t kWeibo = 1;
    static constexpr std::int64_t kQQ = 2;
    static Color idleBorder() { return Color::rgb255(220, 220, 220); }
    static Color pressedBorder() { return Color::rgb255(0, 134, 218); }

    void viewDidLoad() override;
    void viewWillAppear() override;
    void createUI();
    static void buttonLayer(View& v);

    void quickButtonClick();
    void muvPremitButtonClick();
    void qqLoginButtonClick();
    void sinaLoginButtonClick();
    void bgViewClick() { hideKeyBoard(); }
    void thirdLogin(std::int64_t type);
    void thirdLogin(const std::string& url, std::int64_t type);
    void thirdLoginSuccess(std::int64_t actionType, const std::string& state, const std::string& code) override;
    void thirdLoginError() override {}

    // The texts of refused replies.
    static std::string quickLoginFailureText(std::int64_t code);
    static std::string thirdVerifyFailureText(std::int64_t code);
};

} // namespace sdk
