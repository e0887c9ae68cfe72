// The user centre's web pages and notices (storyboard "UserCenter"): the
// forum and zone pages, the feedback page, the more page with the about page,
// and the e-mail notice. Their sites open in the player's browser; each page
// asks for its address once, when it loads. Main thread only.
#pragma once

#include "sdk/core/Screens.h"

#include <string>

namespace sdk {

// The forum ("论坛", site type 2) and the zone ("专区", site type 1).
class SitePageController : public ViewController {
public:
    void viewDidLoad() override;
    void jumpurl();
    // Opens the address (nothing for one that is no URL).
    void createUIurl(const std::string& url);
    // Back to the page beneath (or the game when it is the first).
    void back();
    // The address last handed to the browser ("" before).
    const std::string& openedUrl() const { return opened_; }

protected:
    SitePageController(const char* type, const char* title, bool showFailure)
        : type_(type), title_(title), showFailure_(showFailure)
    {}

private:
    const char* type_;
    const char* title_;
    bool showFailure_;
    std::string opened_;
};

class BBSViewController : public SitePageController {
public:
    BBSViewController();
};

class ZoneViewController : public SitePageController {
public:
    ZoneViewController();
};

class UserFeedViewController : public ViewController {
public:
    void viewDidLoad() override;
    void jumpurl();
    void createUIurl(const std::string& url);
    // The browser keeps the history: the page has none to walk back, so it leaves.
    void backButtonClick();
    void pageClose();
};

class MoreViewController : public ViewController {
public:
    void viewDidLoad() override;
    void userFeedback() { p_JumpUrl(); }
    void back();
    void aboutUs();
    void p_JumpUrl();
};

class AboutUsViewController : public ViewController {
public:
    static constexpr const char* kVersion = "V4.1.1";
    void viewDidLoad() override;
    void backUp();
    // The customer-service site in the browser.
    void GuestUrlButton();
    // The customer-service number (a desktop places no calls: it is shown).
    void GuestPhoneButton();
};

class EmailViewController : public ViewController {
public:
    std::string emailString;
    void viewDidLoad() override;
    void viewWillAppear() override;
    void createUI();
    void bindButtonClick();
    void backButtonClick();
};

// The host name of an address ("" when it has none).
std::string hostOfUrl(const std::string& url);

} // namespace sdk
