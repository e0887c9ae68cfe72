// The exit dialog: continue and quit, one above the other in the middle of
// the screen, opened and closed with Esc. Quit ends the program through the
// main loop's normal end, so every module shuts down in order.
#pragma once

#include "contracts/I_HudPanel.h"

#include <functional>
#include <memory>
#include <vector>

class I_Text;
class UIButton;

class GameExitContinue : public I_HudPanel {
public:
    GameExitContinue();
    ~GameExitContinue() override;

    // The UI's shown hook: false when continue closes the dialog.
    std::function<void(bool)> shownHook;
    // Continue closed the dialog (after it is gone): the UI leaves the screen
    // as an Esc that closes the dialog does.
    std::function<void()> closedHook;

    // Builds the two buttons (hidden until the first touch offer), over a
    // dimmed screen when asked for.
    void create();
    // The next opening dims what lies under the dialog (a window that hides
    // the HUD, such as the scheme choice, whose buttons would read as the
    // dialog's own).
    void setDimmed(bool dimmed) { dimNext_ = dimmed; }
    I_Text* dimming() const { return dim_; }
    // create, then the buttons show.
    void open() override;
    void close() override;
    bool isOpen() override { return open_; }
    // Offers the touch to every button; true when any of them took it.
    bool eventTouch(bool down, float x, float y) override;
    void layout(int width, int height) override;

    const std::vector<UIButton*>& buttons() const { return buttons_; }

private:
    void addButton(const wchar_t* normal, const wchar_t* pressed, int x, int y, std::function<void(bool)> click);
    void place(int width, int height);

    std::vector<UIButton*> buttons_;
    I_Text* dim_ = nullptr;
    bool dimNext_ = false;
    std::vector<std::unique_ptr<UIButton>> owned_;
    bool closeRequested_ = false;
    bool open_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
