// The user centre as the floating toolbar opens it ("UserCenter" /
// "NavViewController"): a navigation stack whose root is the tab bar page
// `TabbarViewController` with the tabs home (0), forum (1), zone (2) and
// more (3), the way out and the account switch. The home tab is the account
// page `MainViewController`: the signed-in account, its publisher-currency
// balance (when the configuration's "IsJailBreak" shows it), the message and
// mobile-binding states, and the buttons to the recharge centre, the messages,
// the mobile binding pages and the password pages. The forum, zone and more
// tabs push their pages. Main thread only.
#pragma once

#include "sdk/core/Screens.h"
#include "sdk/core/VZUserData.h"

#include <cstdint>
#include <memory>
#include <string>

namespace sdk {

class TabbarViewController;

// The home tab, living on the tab bar page's outlets.
class MainViewController {
public:
    explicit MainViewController(TabbarViewController& page) : page_(page) {}

    void viewDidLoad();
    void viewWillAppear();

    void getAccountAndCoin();
    void isNewMessage();
    void setIsBindLabState();
    // Marks the messages read.
    void state();

    void payCenterButtonClick();
    void myMessageButtonClick();
    void bindPhoneButtonClick();
    void changePasswordButtonClick();

    void bindPhoned();
    void changeBind();
    void verifyEmail();
    void NotBind();
    void changePwd();

    std::int64_t mGetMuvmenoy = 0;
    bool is_JailBreak = false;
    std::shared_ptr<View> tipsView;

    // The reply texts of the balance request (other codes: the generic text).
    static std::string coinFailureText(std::int64_t code);

private:
    // Pushes a page of the storyboard, hiding the tab bar or not.
    ViewControllerPtr open(const char* storyboard, const char* identifier, bool hidesBottomBar);
    // Pushes a page of "UserCenter" with `text` as its value `key` and in its `member`.
    template <class Page>
    void pushWithText(const char* identifier, const char* key, const std::string& text, std::string Page::*member);
    TabbarViewController& page_;
};

class TabbarViewController : public ViewController {
public:
    void viewDidLoad() override;
    void viewWillAppear() override;

    // The bar's title by the chosen tab; the forum, zone and more tabs push their page.
    void tabBarControllerDidSelect(int index);
    // Closes the user centre.
    void backClick();
    // Asks whether to switch accounts.
    void switchAcccountClick();
    void alertViewDidDismissWithButtonIndex(int index);
    // Signed out: the game's cut delegate gets code 1 with the account's token,
    // id and name, and the game's user information is forgotten.
    static void setCutAccount();

    static constexpr const char* kSwitchQuestion = "切换账号需重新登录 是否继续";

    MainViewController& home() { return *home_; }
    int selectedIndex() const { return selected_; }

private:
    std::unique_ptr<MainViewController> home_;
    bool shown_ = false;
    int selected_ = 0;
};

} // namespace sdk
