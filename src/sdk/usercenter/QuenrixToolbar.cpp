// The facade's floating toolbar: the button and its menu laid over the game
// window's view, their red dots, and the answers to their taps.
#include "sdk/core/NotificationCenter.h"
#include "sdk/core/QXWidgetLayerDesigner.h"
#include "sdk/core/QuenrixPlatform.h"
#include "sdk/core/SdkTexts.h"
#include "sdk/core/StoryboardFactory.h"
#include "sdk/core/VZUserData.h"
#include "sdk/usercenter/FloatButton.h"
#include "sdk/usercenter/TabbarMenuView.h"

namespace sdk {

namespace {

constexpr double kButtonSize = 45;
constexpr double kMenuSize = 180;
const Color kRed{1, 0, 0, 1};

// 60 is the unread mark; `MainViewController::state` stores 61 once the messages are opened.
bool hasUnreadMessages()
{
    auto& users = VZUserData::sharedUserData();
    return users.getUserByAccountName(users.getUserDataForStringKey("vz_accountname")).isMsg == 60;
}

} // namespace

// The set-up runs only while the shared menu has no floating button. Later calls just unhide the
// button, so a new `location` has no effect on them and an open menu stays open. Without a menu
// file nothing is shown.
void QuenrixPlatform::quenrixShowToolBar(std::int64_t location)
{
    tabmenuview = TabbarMenuView::instanceTabbarMenuView();
    if (!tabmenuview)
        return;
    if (!tabmenuview->floatButton) {
        // `MainViewController::state` posts this name after marking the messages read, which is
        // how the dots here learn of it.
        NotificationCenter::defaultCenter().addObserver("tongzhiIsNewMessage", observer_,
                                                        [this] { notifyMessageStatus(); });
        fbut = std::make_shared<FloatButton>();
        fbut->frame = {0, 100, kButtonSize, kButtonSize};
        fbut->setBackgroundImage(getFloatButImage(), ControlState::Normal);
        tabmenuview->floatButton = fbut;
        setFloatButtonLocation(*fbut, location);
        showRedPointOnFloatButton();
        showRedPointOnFloatMenu();
        fbut->onTouchUpInside = [this](Button&) { floatButtonClick(); };
        if (auto v = current_active_viewcontroller(); v && v->view()) {
            auto root = v->view();
            tabmenuview->hidden = true;
            // Centred on the view, 180 points square.
            tabmenuview->frame = {(root->frame.width - kMenuSize) / 2, (root->frame.height - kMenuSize) / 2, kMenuSize,
                                  kMenuSize};
            root->subviews.push_back(tabmenuview);
            root->subviews.push_back(fbut);
            fbut->superview = root;
        }
    }
    tabmenuview->floatButton->hidden = false;
}

// The codes depend on the orientation: 4 to 7 count in landscape, 0 to 3 otherwise, and a code of
// the other set falls to the default on the right edge. A square window, or no view at all (0 by
// 0), takes the second branch. In a 667 by 375 window, code 5 gives x = 667 - 45 = 622 and y =
// (375 - 45) / 2 = 165.
void QuenrixPlatform::setFloatButtonLocation(FloatButton& button, std::int64_t location)
{
    // The game window's size in points (the host view's), landscape when wider.
    double w = 0, h = 0;
    if (auto v = current_active_viewcontroller(); v && v->view()) {
        w = v->view()->frame.width;
        h = v->view()->frame.height;
    }
    const double s = kButtonSize;
    double x = 0, y = 0;
    if (w > h) {
        switch (location) {
        case 4:
            x = 0, y = (h - s) / 2;
            break;
        case 6:
            x = (w - s) / 2, y = 0;
            break;
        case 7:
            x = (w - s) / 2, y = h - s;
            break;
        default: // 5 and any other
            x = w - s, y = (h - s) / 2;
            break;
        }
    } else {
        // 22 is about half the button, so its centre lies near a quarter or three quarters of the
        // height. In a 375 by 667 window, code 3 gives x = 330 and y = 500.25 - 22 = 478.25.
        switch (location) {
        case 0:
            x = 0, y = h / 4 - 22;
            break;
        case 1:
            x = w - s, y = h / 4 - 22;
            break;
        case 2:
            x = 0, y = 3 * h / 4 - 22;
            break;
        default: // 3 and any other
            x = w - s, y = 3 * h / 4 - 22;
            break;
        }
    }
    button.frame = {x, y, s, s};
}

void QuenrixPlatform::showRedPointOnFloatButton()
{
    if (!fbut)
        return;
    // The dot is made once and afterwards only recoloured; a clear colour stands for "nothing
    // unread". On the 45-point button it lies at x = 26.25 + 6 = 32.25 and y = 7.5 + 1 = 8.5. It
    // takes no touches, so that taps stay with the button.
    if (!tipsView) {
        tipsView = std::make_shared<View>();
        tipsView->frame = {7 * fbut->frame.width / 12 + 6, fbut->frame.height / 6 + 1, 6, 6};
        tipsView->cornerRadius = 3;
        tipsView->clipsToBounds = true;
        tipsView->userInteractionEnabled = false;
        fbut->subviews.push_back(tipsView);
    }
    tipsView->backgroundColor = hasUnreadMessages() ? kRed : Color::clear();
}

void QuenrixPlatform::showRedPointOnFloatMenu()
{
    if (!tabmenuview)
        return;
    // Made once like the button's dot, from the frame the menu has at that moment; a later change
    // of the frame does not move it. A frame 180 points square would give x = 72 - 10 = 62 and y =
    // 22.5 - 5 = 17.5.
    if (!tipsView2) {
        tipsView2 = std::make_shared<View>();
        tipsView2->frame = {tabmenuview->frame.width / 2.5 - 10, tabmenuview->frame.height * 0.125 - 5, 10, 10};
        tipsView2->cornerRadius = 5;
        tipsView2->clipsToBounds = true;
        tipsView2->userInteractionEnabled = false;
        tabmenuview->subviews.push_back(tipsView2);
    }
    tipsView2->backgroundColor = hasUnreadMessages() ? kRed : Color::clear();
}

void QuenrixPlatform::notifyMessageStatus()
{
    showRedPointOnFloatButton();
    showRedPointOnFloatMenu();
}

void QuenrixPlatform::floatButtonClick()
{
    // State 1 is the signed-out state that `TabbarViewController::setCutAccount` sets. The menu
    // then keeps its state and the player is asked to sign in.
    if (VZGlobalData::sharedGlobaDataInstance().userState == 1) {
        QXWidgetLayerDesigner::GetInstance().showAlertViewMessage(tr("请登录账号"), nullptr);
        return;
    }
    if (tabmenuview)
        tabmenuview->hidden = !tabmenuview->hidden;
}

// Hides the menu only; the floating button stays.
void QuenrixPlatform::tapBackGround()
{
    if (tabmenuview)
        tabmenuview->hideTabmenuView();
}

// The result is never null: without a resource folder the image has no file, but still its name,
// fill and size.
ImagePtr QuenrixPlatform::getFloatButImage() const
{
    auto image = std::make_shared<Image>();
    image->name = "dodev_image_hb_c";
    if (auto bundle = StoryboardFactory::getResourceBundle())
        image->file = *bundle + "/dodev_image_hb_c.png";
    image->fill = Color::rgb255(255, 128, 0); // drawn so where the picture is missing
    image->size = {kButtonSize, kButtonSize};
    return image;
}

} // namespace sdk
