// The user centre's password pages (storyboard "UserCenter"):
// `ChangePwdViewController` changes the password of an account with a bound
// mobile (an SMS code to that mobile, then the code and the new password),
// after which the player is signed out and the game signs in again;
// `NotBindChangePwdViewController` tells an account without one to bind a
// mobile first and leads to the binding page. Main thread only.
#pragma once

#include "sdk/core/SdkTexts.h"
#include "sdk/usercenter/AccountForms.h"

namespace sdk {

class ChangePwdViewController : public usercenter::AccountFormPage {
public:
    void viewDidLoad() override;
    void createUI();
    void getaccount();
    // The code to the stored mobile ("SendResetPwdSMS").
    void getCodeButtonClick();
    // The new password ("ResetPassword"); success asks the player to sign in again.
    void resetButtonClick();
    void submitForm() override { resetButtonClick(); }
    // The success alert went: the user centre closes, then p_AccoutLoginOut.
    void alertViewDidDismiss();
    // Signed out: the cut delegate gets code 1 with the account's token, id and name.
    static void p_AccoutLoginOut();
    // Shows the typed password / hides it again.
    void boardButtonClick();
    void selectButtonClick();

    // The host's keyboard notice is a change of the keyboard's frame here.
    void keyboardWillShow(double height) override { keyboardWillChangeFrame(height); }
    void keyboardWillChangeFrame(double height);
    void keyboardWillHide() override;

    static const usercenter::CodeTable& codeTable();
    static const usercenter::CodeTable& resetTable();
    static constexpr const char* kDoneMessage = "密码重置成功,请重新登录";

private:
    void codeAccepted() { codeSent("getCodeButton"); }
    void reset();
};

class NotBindChangePwdViewController : public ViewController {
public:
    std::string accountString;
    void viewDidLoad() override;
    void viewWillAppear() override;
    void createNav() { title = tr("修改密码"); }
    void createUI();
    // The binding page.
    void bindButtonClick();
    void backButtonClick();
};

} // namespace sdk
