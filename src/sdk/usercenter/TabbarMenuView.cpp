/*
 * Builds the floating toolbar's menu from its interface file and answers its buttons. The first
 * successful request loads the scene, takes over its look and subviews and wires the buttons by
 * outlet name; later requests return the same object until `resetShared`. Three buttons present
 * the user centre at a tab, one opens the feedback site, and one asks before hiding the menu and
 * the floating button. The floating button itself is made by the toolbar code and kept here in
 * `floatButton`.
 */
#include "sdk/usercenter/TabbarMenuView.h"

#include "sdk/core/SdkLog.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/usercenter/FeedbackSite.h"

#include "base/Platform.h"

namespace sdk {

namespace {

// Returned by reference so that `instanceTabbarMenuView` can fill the one slot and `resetShared`
// can empty it.
std::shared_ptr<TabbarMenuView>& shared()
{
    static std::shared_ptr<TabbarMenuView> menu;
    return menu;
}

} // namespace

std::shared_ptr<TabbarMenuView> TabbarMenuView::instanceTabbarMenuView()
{
    auto& menu = shared();
    if (menu)
        return menu;
    auto bundle = StoryboardFactory::getResourceBundle();
    std::string json;
    ViewController scene;
    // The tests run in order: the file is read only with a folder, and parsed only once read. A
    // failure leaves the shared slot empty, so the next request tries again.
    if (!bundle || !platform::readWholeFile(*bundle + "/TabbarMenuView.json", json) ||
        !Storyboard::loadScene(scene, json)) {
        sdkLog("no toolbar menu file");
        return nullptr;
    }
    menu = std::make_shared<TabbarMenuView>();
    menu->frame = scene.view()->frame;
    menu->backgroundColor = scene.view()->backgroundColor;
    menu->cornerRadius = 8;
    menu->subviews = scene.view()->subviews;
    // The menu owns the buttons through its subviews, so a strong pointer in their handlers would
    // form a cycle and keep the menu alive for good.
    std::weak_ptr<TabbarMenuView> self = menu;
    auto wire = [&](const char* name, std::weak_ptr<Button>& slot, void (TabbarMenuView::*action)()) {
        auto b = scene.outlet<Button>(name);
        if (!b)
            return;
        slot = b;
        b->onTouchUpInside = [self, action](Button&) {
            if (auto m = self.lock())
                ((*m).*action)();
        };
    };
    wire("buthome", menu->buthome, &TabbarMenuView::clickHome);
    wire("butbbs", menu->butbbs, &TabbarMenuView::clickBBS);
    wire("butzone", menu->butzone, &TabbarMenuView::clickZone);
    wire("butfeedback", menu->butfeedback, &TabbarMenuView::clickFeedback);
    wire("butcenter", menu->butcenter, &TabbarMenuView::clickCenter);
    // An empty `floatButton` is what makes `quenrixShowToolBar` do its one-time set-up.
    menu->floatButton.reset();
    return menu;
}

void TabbarMenuView::resetShared() { shared().reset(); }

// The menu's own name for the first tab; the tab bar titles it "首页" once the
// player changes tabs.
void TabbarMenuView::clickHome() { openUserCenter(0, tr("主页")); }
void TabbarMenuView::clickBBS() { openUserCenter(1, tr("论坛")); }
void TabbarMenuView::clickZone() { openUserCenter(2, tr("专区")); }
void TabbarMenuView::clickFeedback() { FeedbackSite::open(); }

void TabbarMenuView::openUserCenter(int tab, const std::string& title)
{
    auto nav = StoryboardFactory::instantiate("UserCenter", "NavViewController");
    auto host = screenHost();
    if (!nav || !host) {
        sdkLog("no user centre to show");
        return;
    }
    // Set before presenting, because the page reads both values when it first appears. The tab
    // must be stored as an `int`, the type the page asks for.
    nav->setValue("selectedIndex", tab);
    nav->setValue("navigationTitle", title);
    nav->title = title;
    host->present(nav, true, {});
    hideTabmenuView();
}

void TabbarMenuView::clickCenter()
{
    auto host = screenHost();
    if (!host)
        return;
    std::weak_ptr<TabbarMenuView> self = std::static_pointer_cast<TabbarMenuView>(shared());
    host->showAlert({tr("温馨提示"), tr(kCloseMessage), {tr("关闭"), tr("取消")}, [self](int index) {
                         if (auto m = self.lock())
                             m->alertViewClickedButtonAtIndex(index);
                     },
                     1});
}

void TabbarMenuView::alertViewClickedButtonAtIndex(int index)
{
    // Index 0 is "关闭", the first button of the alert; any other answer leaves everything as it is.
    if (index != 0)
        return;
    hideTabmenuView();
    // Hidden, not released: the next `quenrixShowToolBar` finds the button again and unhides it.
    if (floatButton)
        floatButton->hidden = true;
}

} // namespace sdk
