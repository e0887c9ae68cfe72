// `BGViewController`: the sign-in container the facade presents over the
// game. It holds the navigation stack of the sign-in screens (its first
// screen the quick login, or the token login when `isNewLogin` is false,
// chosen when the container first appears), keeps the panel clear of an
// on-screen keyboard and is dismissed as a whole when a sign-in ends. On the
// host's stacks the container is the root and the sign-in screens lie above
// it. Main thread only.
#pragma once

#include "sdk/login/BestViewController.h"

#include <vector>

namespace sdk {

class BGViewController : public BestViewController {
public:
    // What the keyboard avoidance needs to know of the device. A desktop has
    // a keyboard of its own: nothing comes up over the panel.
    struct DeviceTraits {
        bool onScreenKeyboard = false;
        bool landscape = true;
        bool pad = false;
    };
    static DeviceTraits& deviceTraits();
    // How far the panel moves up for a keyboard of that height: none without
    // an on-screen keyboard or for an empty keyboard frame, 80 points in
    // landscape on a phone, else 100.
    static double keyboardLift(double keyboardHeight, const DeviceTraits& traits);

    // One process-wide container (the facade makes a fresh one for every sign-in).
    static std::shared_ptr<BGViewController> shareInstance();

    // Also taken from the value "isNewLogin" when a presenter set one.
    bool isNewLogin = false;

    // The panel that holds the sign-in screens.
    std::shared_ptr<View> containerView() const { return outlet<View>("container"); }
    // The first screen of the stack, and the whole stack bottom up.
    ViewControllerPtr navRoot() const { return navRoot_.lock(); }
    std::vector<ViewControllerPtr> navStack() const;

    void viewWillAppear() override;
    void viewDidLayoutSubviews();
    void keyboardWillBeShow(double keyboardHeight);
    void keyboardWillBeHidden();
    void orientationChange() {}
    void hideKeyBoardClick() { hideKeyBoard(); }
    // Rows of lists stay selectable under the tap that puts the keyboard away.
    bool gestureRecognizerShouldReceiveTouch(const View& touched) const;
    double originalY() const { return originalY_; }

private:
    void buildNavigation();
    bool built_ = false;
    std::weak_ptr<ViewController> navRoot_;
    double originalY_ = 0;
};

} // namespace sdk
