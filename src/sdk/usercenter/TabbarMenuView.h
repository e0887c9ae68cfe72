// `TabbarMenuView`: the floating toolbar's menu, one per process, laid out by
// the interface file "TabbarMenuView.json" of the SDK's resource folder (five
// buttons: the user centre's home, forum and zone pages, the feedback site,
// and closing the floating button). Main thread only.
#pragma once

#include "sdk/core/Screens.h"
#include "sdk/usercenter/FloatButton.h"

#include <memory>

namespace sdk {

class TabbarMenuView : public View {
public:
    // The shared menu, loaded on first request; null when its file is
    // missing or malformed (logged).
    static std::shared_ptr<TabbarMenuView> instanceTabbarMenuView();
    // Forgets the shared menu (tests).
    static void resetShared();

    std::weak_ptr<Button> buthome, butbbs, butzone, butfeedback, butcenter;
    std::shared_ptr<FloatButton> floatButton;

    // The user centre at tab 0, 1 or 2 titled "主页", "论坛", "专区".
    void clickHome();
    void clickBBS();
    void clickZone();
    // The feedback site in the browser; the menu stays.
    void clickFeedback();
    // The close alert: "关闭" hides the menu and the button until the next sign-in.
    void clickCenter();
    void hideTabmenuView() { hidden = true; }
    void alertViewClickedButtonAtIndex(int index);

    static constexpr const char* kCloseMessage = "关闭悬浮图标,下次登录将重新开启";

private:
    void openUserCenter(int tab, const std::string& title);
};

} // namespace sdk
