// The reconnecting notice: while the link to the game server is lost it shows
// a message with dots that grow every second inside a board, a loading bar
// that turns every 80 ms and a quit button on the board, and the camera takes
// no input. The UI shows it when the network client reports the link lost and
// hides it when the client has reconnected; while it shows it takes every
// touch. Main thread only.
#pragma once

#include <memory>

#include "engine/gui/Rect2D.h"

class I_GUIImage;
class I_Text;
class I_Timer;
class UIButton;

class GameDisconnectUI {
public:
    GameDisconnectUI();
    ~GameDisconnectUI();
    GameDisconnectUI(const GameDisconnectUI&) = delete;
    GameDisconnectUI& operator=(const GameDisconnectUI&) = delete;

    // Makes the hidden message and the three stopped timers.
    void start();
    // Shows the message and starts the timers (again, when already shown).
    void show();
    // Hides the message and the button, stops the timers and removes the board and the bar.
    void hide();
    // While shown: the quit button gets the touch, which goes no further (true).
    bool eventTouch(bool down, float x, float y);

    // The timers' steps.
    void refreshDots();
    void showBackground();
    void nextFrame();

    bool isShown() const { return shown_; }
    I_Text* message() const { return message_; }
    I_GUIImage* background() const { return background_; }
    I_GUIImage* frameImage() const { return frameImage_; }
    UIButton* quitButton() const { return quit_.get(); }
    // The board's rectangle on the screen (the message and the button lie inside it).
    Rect2D boardRect() const;
    // The number of the next loading-bar picture (1 to 11).
    int frame() const { return frame_; }

private:
    void dropImages();
    void place();
    std::unique_ptr<UIButton> quit_;

    I_Text* message_ = nullptr;
    std::shared_ptr<I_Timer> dotsTimer_, backgroundTimer_, frameTimer_;
    I_GUIImage* background_ = nullptr;
    int frame_ = 1;
    float scaleX_ = 1.0f, scaleY_ = 1.0f, scale_ = 1.0f;
    I_GUIImage* frameImage_ = nullptr;
    bool shown_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
