// The control-scheme choice: drag control (the floating stick) or physical
// buttons (the direction pad), stored as "set.operatorMethod" in the user
// options (0 pad, 1 stick, 3 not chosen yet). With no stored choice a modal
// dialog asks once; otherwise the stored choice is applied silently. One
// chooser serves the on-screen controls (which apply the stored choice at
// their start) and the UI (which installs it as its control-method panel and
// opens it after a registration or at the server's request). Main thread only.
#pragma once

#include "contracts/I_HudPanel.h"

#include <functional>
#include <memory>
#include <vector>

class I_GUIImage;
class LightButton;
class UIButton;

class ControlMethod : public I_HudPanel {
public:
    static constexpr int kPad = 0;
    static constexpr int kStick = 1;
    static constexpr int kNotChosen = 3;

    ControlMethod();
    ~ControlMethod() override;
    ControlMethod(const ControlMethod&) = delete;
    ControlMethod& operator=(const ControlMethod&) = delete;

    // Set by the owner: selects the scheme (true: the stick).
    std::function<void(bool stick)> setControlMethod;
    // While the dialog is open the camera ignores input and the cursor shows.
    std::function<void(bool open)> panelHook;
    std::function<void(bool visible)> hudHook;
    std::function<void(const wchar_t* text, int ms, void* colour)> tipHook;

    // Reads the stored choice: opens the dialog for 3, else applies it.
    void applySavedMethod();
    void createControlMethod();
    void setVisible(bool shown) override;
    // Out of sight (and out of reach) while something lies over it, the
    // choice itself still open.
    void setCovered(bool covered);
    // The owner offers touches while the dialog is open.
    bool onTouch(bool pressed, float x, float y);

    // I_HudPanel: touches only while open; open applies the stored choice.
    bool eventTouch(bool down, float x, float y) override { return visible_ && onTouch(down, x, y); }
    bool isOpen() override { return visible_; }
    void open() override { applySavedMethod(); }
    void close() override;

    bool visible() const { return visible_; }
    int method() const { return method_; }
    I_GUIImage* background() const { return background_; }
    UIButton* okButton() const;
    LightButton* choice(int id) const;

private:
    void confirm();

    bool visible_ = false;
    bool covered_ = false;
    int method_ = kNotChosen;
    float scaleX_ = 1, scaleY_ = 1, minScale_ = 1;
    I_GUIImage* background_ = nullptr;
    std::vector<I_GUIImage*> pictures_;
    std::vector<std::unique_ptr<UIButton>> okButtons_;
    std::vector<std::unique_ptr<LightButton>> choiceButtons_;
};
