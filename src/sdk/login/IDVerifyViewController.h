// `IDVerifyViewController`: the real-name form on the sign-in stack: the
// ID-card number and the name, checked before anything is sent; a verified
// account ends the sign-in from here. Main thread only.
#pragma once

#include "sdk/login/BestViewController.h"

#include <nlohmann/json.hpp>

namespace sdk {

class IDVerifyViewController : public BestViewController {
public:
    void viewDidLoad() override;
    void verifyButClick();
    // Return: the number, then the name, which verifies. Always true.
    bool textFieldShouldReturn(TextField& field) override;
    // The text a refused verification shows for its reply.
    static std::string failureText(const nlohmann::json& reply);
};

} // namespace sdk
