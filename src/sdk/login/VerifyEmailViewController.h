// `VerifyEmailViewController`: the notice for an account with a bound e-mail
// address but no bound mobile: it shows the address and sends the player to
// the publisher's account web site in the browser. Main thread only.
#pragma once

#include "sdk/login/BestViewController.h"

namespace sdk {

class VerifyEmailViewController : public BestViewController {
public:
    std::string emailString;

    void viewDidLoad() override;
    void viewWillAppear() override;
    void createUI();
    void nowGoButtonClick();
    void backButtonClick() { back(); }
    void nilButtonClick() { back(); }
};

} // namespace sdk
