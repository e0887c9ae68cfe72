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
    bool eventTouch(const xEvent::xTouchInput&) override { return false; }
    bool isTouchAt(int, int) override { return false; }

    // Up, down, left, right.
    const std::vector<std::unique_ptr<JumpButton>>& buttons() const { return buttons_; }

private:
    std::vector<std::unique_ptr<JumpButton>> buttons_;
    bool active_ = false;
    float minScale_ = 1, scaleY_ = 1, scaleX_ = 1;
    I_gEngine* engine_ = nullptr;
    EngineBlock* block_ = nullptr;
};
