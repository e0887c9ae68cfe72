// The user centre's mobile pages (storyboard "UserCenter"):
// `BindPhoneViewController` binds a mobile to an account without one (an SMS
// code to the typed number, then the code and a new password);
// `ChangeBindViewController` and `OtherChangeBindViewController` move a bound
// mobile to another number in four steps: a code to the old number and its
// check, then a code to the new number and the move. Main thread only.
#pragma once

#include "sdk/core/SdkTexts.h"
#include "sdk/usercenter/AccountForms.h"

namespace sdk {

class BindPhoneViewController : public usercenter::AccountFormPage {
public:
    void viewDidLoad() override;
    void createUI();
    void createNav() { title = tr("绑定手机"); }
    // Asks for a code for the typed number ("SendBindSMS").
    void getCodeButtonClick();
    // Binds the typed number and sets the typed password ("BindMobile").
    void bindPhoneButtonClick();
    void submitForm() override { bindPhoneButtonClick(); }

    static const usercenter::CodeTable& codeTable();
    static const usercenter::CodeTable& bindTable();

protected:
    std::shared_ptr<TextField> trackedField() const override;

private:
    void codeAccepted() { codeSent("getCodeButton"); }
    void bound();
    std::string boundNumber_;
};

class ChangeBindViewController : public usercenter::AccountFormPage {
public:
    void viewDidLoad() override;
    void createUI();
    void createNav() { title = tr("换绑验证"); }
    void setAccountAndCoin();
    // Step 1: a code to the stored number.
    void getcodeButtonClick();
    // Step 2: the code checked; the new-number page follows.
    void passVerifyButtonClick();
    void submitForm() override { passVerifyButtonClick(); }

    static const usercenter::CodeTable& step1Table();
    static const usercenter::CodeTable& step2Table();

private:
    void codeAccepted() { codeSent("getCodeButton"); }
    void verified();
};

class OtherChangeBindViewController : public usercenter::AccountFormPage {
public:
    void viewDidLoad() override;
    void createUI();
    void createNav() { title = tr("换绑手机"); }
    // Step 3: a code to the typed new number.
    void getCodeButtonClick();
    // Step 4: the binding moves to the typed number.
    void bindButtonClick();
    void submitForm() override { bindButtonClick(); }

    static const usercenter::CodeTable& step3Table();
    static const usercenter::CodeTable& step4Table();

private:
    void codeAccepted() { codeSent("getcodeButton"); }
    void moved();
    std::string newNumber_;
};

} // namespace sdk
