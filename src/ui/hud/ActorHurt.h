// What happens to the local player's body on screen: a short red flash when
// the player is hit, and on death a full-screen picture with the cause, a
// fifteen-second countdown and then the way back: four revive choices on the
// main world, the Space key on every other map. The choice goes to the game
// server as the command "重生"; the world's revive ends the screen (reset).
#pragma once

#include "engine/gui/Rect2D.h"
#include "contracts/I_HudPanel.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class I_GUIImage;
class I_Text;
class I_Timer;
class UIButton;

class ActorHurt : public I_HudPanel {
public:
    static constexpr int kCountdown = 15;
    static constexpr int kFlashMs = 500;
    static constexpr int kTickMs = 1000;
    static constexpr int kSpace = 32;

    // Filled by the UI module with its shown hook.
    std::function<void(bool)> shownHook;

    ActorHurt() = default;
    ~ActorHurt() override;
    ActorHurt(const ActorHurt&) = delete;
    ActorHurt& operator=(const ActorHurt&) = delete;

    // Makes the flash and death timers (not started).
    void start();
    // The red flash, for a living player in a ready map.
    void showHurt();
    // The cause of death, shown from the next tick of the death screen on.
    void setDeathText(const wchar_t* text);
    // The player died: the countdown starts at 15 (again, when already dead).
    void beginDeath();
    // One tick of the death screen.
    void CreateDeadImage();
    // The player lives again: the death screen goes, whatever its state.
    void reset();

    // I_HudPanel: touches reach the revive buttons; open means dead.
    bool eventTouch(bool down, float x, float y) override;
    bool isOpen() override { return dead_; }
    void close() override { reset(); }
    void eventKey(const xEvent::xKeyInput& key) override { takeKey(key); }
    // The Space-key revive; true when the key was used.
    bool takeKey(const xEvent::xKeyInput& key);

    // The box of design size w x h centred on the screen (each side scaled on its own axis).
    static Rect2D centredRect(int w, int h, float scaleX, float scaleY, int screenW, int screenH);

    // State, for the tests and the drawing checks.
    bool isDead() const { return dead_; }
    bool reviveReady() const { return reviveReady_; }
    int countdown() const { return countdown_; }
    const std::wstring& deathMessage() const { return deathMessage_; }
    I_GUIImage* hurtImage() const { return hurtImage_; }
    I_GUIImage* deadImage() const { return deadImage_; }
    I_GUIImage* countdownImage() const { return countdownImage_; }
    I_GUIImage* spaceImage() const { return spaceImage_; }
    I_GUIImage* chooserImage() const { return chooserImage_; }
    I_Text* deathLabel() const { return deathLabel_; }
    const std::vector<UIButton*>& reviveButtons() const { return reviveButtons_; }
    I_Timer* deathTimer() const { return deathTimer_.get(); }
    I_Timer* hurtTimer() const { return hurtTimer_.get(); }
    bool deathTimerRunning() const { return deathTicking_; }

private:
    void onHurtTimer();
    void onDeathTimer() { CreateDeadImage(); }
    void createHurtImage();
    void buildChooser();
    void addReviveButton(const std::wstring& normal, const std::wstring& pressed, Rect2D design,
                         std::function<void(bool)> click);
    void choose(bool down, const wchar_t* mode);
    // Ends the death screen: flags, timer, pictures, and the screen's input back.
    void endDeath();
    void clearDeathScreen();
    void stopDeathTimer();
    I_GUIImage* fullScreen(const std::wstring& path);

    int countdown_ = -1;
    bool reviveReady_ = false;
    bool dead_ = false;
    I_GUIImage* hurtImage_ = nullptr;
    I_GUIImage* spaceImage_ = nullptr;
    I_GUIImage* chooserImage_ = nullptr;
    I_GUIImage* countdownImage_ = nullptr;
    I_GUIImage* deadImage_ = nullptr;
    I_Text* deathLabel_ = nullptr;
    std::wstring deathMessage_;
    std::shared_ptr<I_Timer> hurtTimer_;
    std::shared_ptr<I_Timer> deathTimer_;
    bool deathTicking_ = false;
    std::vector<UIButton*> reviveButtons_;
    std::vector<UIButton*> retired_; // cleared during a touch, deleted after it
    bool touching_ = false;
    float scaleX_ = 1.0f, scaleY_ = 1.0f, scale_ = 1.0f;
    bool started_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
