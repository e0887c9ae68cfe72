// Reward buttons: ORButton shows whether a reward can be claimed, was claimed
// or is not yet earned; ORBlinkButton draws the eye with a blinking overlay.
#pragma once

#include "widgets/UIButton.h"

#include <memory>

class I_Timer;

class ORButton : public UIButton {
public:
    enum State { Claimable = 1, Claimed = 2, Unmet = 3 };

    // Set by the owner: true together with the claimable state, false
    // otherwise. A button that is not enabled ignores every touch.
    bool enabled = false;

    // As UIButton's, then the claimed and the unmet picture under the same
    // parent (visible until a state is set); keeps the id.
    void loadFile(const std::wstring& normal, const std::wstring& pressed, const std::wstring& claimed,
                  const std::wstring& unmet, int id, I_GUIImage* parent);
    using UIButton::loadFile;

    // Only the button shows.
    void setStateGet();
    // Only the claimed picture shows.
    void setStateGot();
    // Only the unmet picture shows.
    void setStateUnmet();

    int getId() const { return id_; }
    int getState() const { return state_; }

    void setRect(Rect2D rect) override;
    bool eventTouch(bool down, float x, float y) override;
    void setScaleImage(bool scale) override;
    void remove() override;

protected:
    void showOnly(I_GUIImage* image);

    I_GUIImage* claimed_ = nullptr;
    I_GUIImage* unmet_ = nullptr;
    int id_ = 0;
    int state_ = 0;
};

// A button whose overlay picture blinks (300 ms on, 300 ms off) while the
// owner wants attention drawn to it. The blink runs on a timer of the shared
// "TimerFactory", which remove and the destructor stop.
class ORBlinkButton : public UIButton {
public:
    ORBlinkButton() = default;
    ~ORBlinkButton() override;

    // As UIButton's, then the overlay under the same parent (visible until the
    // first setVisible or stopBlink) and the blink timer, not started.
    void loadFile(const std::wstring& normal, const std::wstring& pressed, const std::wstring& overlay,
                  I_GUIImage* parent);
    using UIButton::loadFile;

    void startBlink();
    // Hides the overlay and stops the timer.
    void stopBlink();
    bool isBlinking() const { return blinking_; }
    // One timer tick: inverts the overlay while the button shows and blinks.
    void blink();

    void setRect(Rect2D rect) override;
    // The overlay shows only on a visible, blinking button.
    void setVisible(bool visible) override;
    void setScaleImage(bool scale) override;
    void remove() override;

protected:
    void endTimer();

    std::shared_ptr<I_Timer> timer_;
    I_GUIImage* overlay_ = nullptr;
    bool blinking_ = false;
};
