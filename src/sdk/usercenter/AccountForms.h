// What the user centre's account forms share (mobile binding, change of the
// bound mobile, password change): the signed-in account, the masked mobile,
// reply-code tables, the "温馨提示" notices and lifting the form above the keyboard. Main thread only.
#pragma once

#include "sdk/core/ReplyCodes.h"
#include "sdk/core/Screens.h"
#include "sdk/core/VZUserData.h"
#include "sdk/core/myNetWork.h"

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace sdk::usercenter {

// The stored record of the account named under "vz_accountname" (empty when none).
VZUserInfo currentAccount();

// The sign-out record the account switch hands the game: "token",
// "accountid" and "realaccountname" of the account.
nlohmann::json signOutRecord(const VZUserInfo& account);

// An 11-character number as its first 3 characters, "****" and the 4 from
// position 7; any other stored text shows one "*" per character, so nothing
// is read past its end and no part of a malformed number leaks.
std::string maskedMobile(const std::string& mobile);

// The texts of a request's own reply codes; 2, 3 and 4 show the texts every
// request shares, any other code without a row "其他错误,Error Code:<code>",
// or no text at all (the alert shows its title only) where the request says so.
class CodeTable {
public:
    enum class Others { ErrorCode, NoMessage };
    CodeTable(std::initializer_list<std::pair<const std::int64_t, std::string>> rows,
              Others others = Others::ErrorCode)
        : rows_(rows), others_(others)
    {}
    std::string text(std::int64_t code) const;

private:
    std::map<std::int64_t, std::string> rows_;
    Others others_;
};

// The notice alert: "温馨提示", the text, "确定".
void notice(const std::string& text);

using sdk::onTap;

// Pops every page above the root of the top stack.
void popToRoot(I_ScreenHost& host);

// A form page of the user centre: the field being edited and the lift of the
// form above the keyboard. The keyboard covers the bottom K points of the page
// view (K its smaller side); the tracked field's top F leaves A = view height
// - F - 40 points of room, and when K > A the form ("scrollView") goes up by
// K - A until the keyboard hides.
class AccountFormPage : public ViewController {
public:
    void keyboardWillShow(double height) override;
    void keyboardWillHide() override;
    void textFieldDidBeginEditing(const std::shared_ptr<TextField>& field) override { currentTextfield = field; }
    void textFieldDidEndEditing(const std::shared_ptr<TextField>&) override { currentTextfield.reset(); }
    // The next field drawn takes the keys; the last gives up the keyboard
    // and sends the form. Answers false.
    bool textFieldShouldReturn(TextField& field) override;
    // What the form's action button does.
    virtual void submitForm() {}
    // A tap on the form: every field gives up the keyboard.
    void handleScrollTapGesture();
    void backButtonClick();

    // Styles a field frame, a code button and an action button the shared way.
    static void styleFieldFrame(View* v);
    static void styleCodeButton(Button* b);
    static void styleActionButton(Button* b);

    std::weak_ptr<TextField> currentTextfield;
    bool isKeyBoardShow = false;
    double fchangedHight = 0;

protected:
    // The field the lift keeps in sight.
    virtual std::shared_ptr<TextField> trackedField() const { return outlet<TextField>("codeTextField"); }
    // Moves the form up by `by` points (negative: down).
    void liftForm(double by);
    // How far a keyboard of that height must lift the form to keep `field` in sight.
    double neededLift(double keyboardHeight, const TextField* field) const;
    void setLabel(const char* outlet, const std::string& text);
    std::string fieldText(const char* outlet) const;
    // Sends a signed GET; code 1 runs `done` on the page while it lives, other
    // codes show their text of the table, a failed transfer shows nothing.
    template <class Page>
    void ask(nlohmann::json fields, const CodeTable& table, void (Page::*done)())
    {
        std::weak_ptr<ViewController> self = shared_from_this();
        myNetWork::sharedManager().networkWithGetParam(
            std::move(fields),
            [self, &table, done](const std::optional<nlohmann::json>&, std::int64_t code) {
                auto p = std::dynamic_pointer_cast<Page>(self.lock());
                if (!p)
                    return;
                if (code == 1)
                    ((*p).*done)();
                else
                    notice(table.text(code));
            },
            [](const NetError&) {});
    }
    // Starts the 60-second countdown of a code button and says the code went out.
    void codeSent(const char* button);
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace sdk::usercenter
