// The fixed four-button direction pad, the scheme for players who prefer
// buttons to the floating stick: each button holds its movement key (W, S,
// A, D) while it is pressed. Built once by start, hidden until the pad scheme
// is chosen. Main thread only.
#pragma once

#include "ui/controls/I_ControlPanel.h"

#include <memory>
#include <vector>

class JumpButton;
class I_gEngine;
struct EngineBlock;

class ControlPanel : public I_ControlPanel {
public:
    ControlPanel();
    ~ControlPanel() override;
    ControlPanel(const ControlPanel&) = delete;
    ControlPanel& operator=(const ControlPanel&) = delete;

    void start() override;
    void setShow(bool shown) override;
    bool touchDown(bool pressed, float x, float y) override;
    bool isActive() override { return active_; }
    bool isShown() const { return shown_; }
    // Whether a button holds its key now (up, down, left, right).
    bool keyHeld(std::size_t index) const { return index < held_.size() && held_[index]; }
    bool eventTouch(const xEvent::xTouchInput&) override { return false; }
    bool isTouchAt(int, int) override { return false; }

    // Up, down, left, right.
    const std::vector<std::unique_ptr<JumpButton>>& buttons() const { return buttons_; }

private:
    void holdKey(std::size_t index, bool down);

    std::vector<std::unique_ptr<JumpButton>> buttons_;
    std::vector<bool> held_;
    bool shown_ = false;
    bool active_ = false;
    float minScale_ = 1, scaleY_ = 1, scaleX_ = 1;
    I_gEngine* engine_ = nullptr;
    EngineBlock* block_ = nullptr;
};
