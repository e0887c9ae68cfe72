// `FindPwdViewController`: the first step of recovering a forgotten password.
// The player types the account (or the number bound to it); the server says
// whether a mobile number is bound ("IsBindMobile"); a bound one leads to the
// reset screen with the account's real name and number, an unbound one to the
// notice "账号未绑定". The link "其他方式" leads to the customer service.
// Main thread only.
#pragma once

#include "sdk/login/BestViewController.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace sdk {

class FindPwdViewController : public BestViewController {
public:
    void viewDidLoad() override;
    void createUI();
    void otherWayLabClick() { pushScreen("OtherFindPwdViewController"); }
    void verifySelfButtonClick();
    // Return in the account field (the only one) checks the account. Always true.
    bool textFieldShouldReturn(TextField& field) override;
    void backButonClick() { back(); }
    void nilButtonClick() { back(); }

    // The answer to a bound-number check that the server accepted.
    void boundNumberReply(const nlohmann::json& reply);
};

} // namespace sdk
