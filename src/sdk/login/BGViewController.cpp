/*
 * Builds the sign-in stack above a container and shifts its panel for the on-screen keyboard. The
 * first appearance pushes one screen and remembers the bottom screen of the stack; later ones only
 * measure the panel again. The keyboard handlers share that measured position, so a layout pass
 * has to come before the first lift.
 */
#include "sdk/login/BGViewController.h"

#include "sdk/core/StoryboardFactory.h"

#include <mutex>

namespace sdk {

namespace {
[[maybe_unused]] const bool kRegistered = (registerScreen("BGViewController", [] { return std::make_shared<BGViewController>(); }),
                          true);
} // namespace

BGViewController::DeviceTraits& BGViewController::deviceTraits()
{
    static DeviceTraits traits;
    return traits;
}

double BGViewController::keyboardLift(double keyboardHeight, const DeviceTraits& t)
{
    // The negated test also turns away a height that is not a number.
    if (!t.onScreenKeyboard || !(keyboardHeight > 0))
        return 0;
    return t.landscape && !t.pad ? 80 : 100;
}

std::shared_ptr<BGViewController> BGViewController::shareInstance()
{
    static std::once_flag once;
    static std::shared_ptr<BGViewController> instance;
    std::call_once(once, [] {
        instance = std::dynamic_pointer_cast<BGViewController>(
            StoryboardFactory::instantiate("DODEV", "BGViewController"));
    });
    return instance;
}

std::vector<ViewControllerPtr> BGViewController::navStack() const
{
    auto* s = dynamic_cast<ScreenHost*>(anyHost());
    if (!s)
        return {};
    for (const auto& stack : s->stacks()) {
        // The host can hold several stacks; the right one has this container at its bottom. The
        // copy skips that entry: container, A, B gives A, B.
        if (stack.empty() || stack.front().get() != this)
            continue;
        return std::vector<ViewControllerPtr>(stack.begin() + 1, stack.end());
    }
    return {};
}

void BGViewController::viewWillAppear()
{
    if (!built_) {
        // Set before the push, so an appearance triggered during building does not push a second
        // first screen.
        built_ = true;
        // A presenter that reaches the container only by its identifier hands the mode as a value.
        if (const bool* v = value<bool>("isNewLogin"))
            isNewLogin = *v;
        buildNavigation();
    }
    viewDidLayoutSubviews();
}

void BGViewController::buildNavigation()
{
    // The first screen goes onto the stack the container roots.
    pushScreen(isNewLogin ? "LoginViewController" : "TokenViewController");
    auto stack = navStack();
    if (!stack.empty())
        navRoot_ = stack.front();
}

void BGViewController::viewDidLayoutSubviews()
{
    if (auto c = containerView())
        originalY_ = c->frame.y;
}

void BGViewController::keyboardWillBeShow(double keyboardHeight)
{
    // Counted from the stored position, so repeated notifications do not add up: with originalY_
    // 200 and a lift of 80 the panel is at 120 each time.
    if (auto c = containerView())
        c->frame.y = originalY_ - keyboardLift(keyboardHeight, deviceTraits());
}

void BGViewController::keyboardWillBeHidden()
{
    if (auto c = containerView())
        c->frame.y = originalY_;
}

bool BGViewController::gestureRecognizerShouldReceiveTouch(const View& touched) const
{
    return dynamic_cast<const TableView*>(&touched) == nullptr;
}

} // namespace sdk
