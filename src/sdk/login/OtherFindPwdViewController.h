// `OtherFindPwdViewController`: the way out for an account without a bound
// number: the customer-service web site (opened in the browser) and the
// customer-service telephone number, both from the SDK configuration
// ("ServiceURL", "ServicePhone"). Main thread only.
#pragma once

#include "sdk/login/BestViewController.h"

namespace sdk {

class OtherFindPwdViewController : public BestViewController {
public:
    void viewDidLoad() override;
    void GuestUrlButton();
    // There is no dialer here: the number is shown to the player to call.
    void GuestPhoneButton();
    void backButtonClick() { back(); }
    void nilButtonClick() { back(); }
};

} // namespace sdk
