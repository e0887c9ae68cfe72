// The HUD's button bar along the top right edge and the hold buttons at the
// bottom right (jump, fly up, fly down). Most bar buttons post the key that
// opens their panel into the engine's input as a key release, so a tap and a
// key press take the same road through the key receivers. Row 1 shows with
// the HUD; row 2 is expanded and collapsed with a toggle. Main thread only.
#pragma once

#include "contracts/I_HudPanel.h"
#include "engine/gui/Rect2D.h"

#include <functional>
#include <memory>
#include <vector>

class I_Timer;
class JumpButton;
class ORBlinkButton;
class UIButton;

class SettingPanel : public I_HudPanel {
public:
    // The key codes the bar posts.
    enum Key {
        KeyBag = 69,      // E
        KeyShop = 80,     // P
        KeyRanking = 88,  // X
        KeyFamily = 75,   // K
        KeySettings = 79, // O
        KeyHome = 74,     // J
        KeyTeam = 84,     // T
        KeyDungeon = 72,  // H
        KeyActivity = 89, // Y
        KeyReturn = 78,   // N
        KeyReward = 82,   // R
        KeySignIn = 85,   // U
        KeyFriends = 73,  // I
    };

    SettingPanel();
    ~SettingPanel() override;

    // The chat button's action (the UI's chat-window toggle); unset, the button does nothing.
    std::function<void()> onChat;

    // Builds every button, all hidden.
    void start();
    // At every camera start: shows the jump button and makes new fly-repeat timers.
    void initButtonVisible();
    // Row 1, the toggle, the return button when wanted, jump and (while flying)
    // the fly buttons; row 2 always starts collapsed.
    void setVisible(bool visible) override;
    void setMoreVisible(bool visible);
    bool isShown() const { return shown_; }
    void setFlyState(bool flying);
    // The return button for the map kind: back to the main world (true) or out
    // of the dungeon copy (false). Asked before the first show, it is
    // remembered and applied then.
    void setReturnButton(bool toWorld);
    void setReturnVisible(bool visible);
    void setOnlineRewardBlink(bool blink);
    void setSignInBlink(bool blink);

    // The bar buttons first, then the hold buttons.
    bool eventTouch(bool down, float x, float y) override;
    bool eventTouchBar(bool down, float x, float y);
    bool eventTouchHold(bool down, float x, float y);
    // Shows the bar with its second row expanded (it keeps the exit dialog company).
    void open() override;

    // For the drawing checks and tests.
    // Where the two rows of buttons reach at the top right (every button of
    // them, shown or not: the second row unfolds and the return button comes
    // with the map), in pixels; empty before start.
    Rect2D menuArea() const;
    const std::vector<UIButton*>& topButtons() const { return topButtons_; }
    const std::vector<UIButton*>& moreButtons() const { return moreButtons_; }
    UIButton* showButton() const { return showButton_; }
    UIButton* hideButton() const { return hideButton_; }
    UIButton* returnButton() const { return returnButton_; }
    JumpButton* jumpButton() const { return jumpButton_; }
    JumpButton* flyUpButton() const { return flyUpButton_; }
    JumpButton* flyDownButton() const { return flyDownButton_; }
    ORBlinkButton* onlineRewardButton() const { return onlineRewardButton_; }
    ORBlinkButton* signInButton() const { return signInButton_; }
    bool flyUpRepeating() const { return flyUpRunning_; }
    bool flyDownRepeating() const { return flyDownRunning_; }
    bool returnsToWorld() const { return returnToWorld_; }

private:
    void postKey(int key, bool pressed);
    void onJump(bool pressed);
    void onFlyUp(bool pressed);
    void onFlyDown(bool pressed);
    void stopFlyUp();
    void stopFlyDown();
    void updateFlyButtons();
    void loadReturnImages();

    std::vector<UIButton*> topButtons_;
    std::vector<UIButton*> moreButtons_;
    UIButton* showButton_ = nullptr;
    UIButton* hideButton_ = nullptr;
    float scaleX_ = 1.0f, scaleY_ = 1.0f;
    JumpButton* jumpButton_ = nullptr;
    JumpButton* flyUpButton_ = nullptr;
    JumpButton* flyDownButton_ = nullptr;
    std::shared_ptr<I_Timer> flyDownTimer_, flyUpTimer_;
    UIButton* returnButton_ = nullptr;
    bool returnWanted_ = true;
    bool returnToWorld_ = true;     // which images the return button should show
    bool returnLoadedWorld_ = true; // which images it shows
    bool firstShowPending_ = true;
    bool flying_ = false;
    bool shown_ = false;
    ORBlinkButton* onlineRewardButton_ = nullptr;
    ORBlinkButton* signInButton_ = nullptr;
    // Whether each repeat runs: a press or a move inside the button must not
    // restart the period, or a sliding finger would never fly.
    bool flyUpRunning_ = false, flyDownRunning_ = false;
    // Set by a jump, cleared 300 ms later: a second release within that time does not jump.
    bool jumpThrottled_ = false;
    std::vector<std::unique_ptr<UIButton>> owned_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
