// The floating movement stick for the left thumb. A finger that lands in the
// stick's zone becomes the anchor; dragging it past a dead zone holds W, A, S
// or D (two for diagonals); a finger resting for 250 ms holds space. While a
// stick finger is down it is drawn as a translucent white shape from the
// anchor to the finger. Main thread only.
#pragma once

#include "engine/gui/Rect2D.h"
#include "ui/controls/I_ControlPanel.h"

#include <functional>
#include <memory>
#include <vector>

class I_Timer;
struct EngineBlock;

class ControlMove : public I_ControlPanel {
public:
    // One pixel column of the drawn shape: rows top..bottom at column x.
    struct Column {
        int x, top, bottom;
    };

    explicit ControlMove(controls::StickShared& shared);
    ~ControlMove() override;
    ControlMove(const ControlMove&) = delete;
    ControlMove& operator=(const ControlMove&) = delete;

    // Whether the stick scheme is chosen; the stick draws only then.
    std::function<bool()> isStickScheme;

    void start() override;
    // Shown with the HUD in the stick scheme: only then does it take fingers
    // and draw its outline; hidden, it lets a held key go.
    void setShow(bool shown) override;
    bool isShown() const { return shown_; }
    // Where a finger takes the stick, in screen pixels; its outline is drawn there.
    Rect2D area() const;
    bool touchDown(bool pressed, float x, float y) override;
    bool isActive() override { return steering_; }
    bool eventTouch(const xEvent::xTouchInput& touch) override;
    bool isTouchAt(int x, int y) override;

    // The hold timer's tick (every 25 ms while a stick finger is down).
    void restStep();
    // The columns of the shape for the current anchor and finger, clipped to
    // the screen; empty while no finger is down.
    const std::vector<Column>& shapeColumns();
    // After the scene is drawn: the shape's columns as 2-D lines.
    void draw();

    bool held() const { return held_; }
    bool keyHeld(int key) const;

private:
    void directionRule(int x, int y, bool setState);
    void post(int key, bool pressed);
    void clear();

    controls::StickShared& shared_;
    EngineBlock* block_ = nullptr;
    std::shared_ptr<I_Timer> holdTimer_;
    bool steering_ = false;
    bool shown_ = false;
    bool held_ = false;
    int screenW_ = 0, screenH_ = 0;
    int anchor_[2] = {0, 0};
    int finger_[2] = {0, 0};
    std::vector<unsigned char> coverage_;
    std::vector<Column> columns_;
    int holdInterval_ = 25;
    int restTicks_ = 0;
    bool keyA_ = false, keyS_ = false, keyD_ = false, keyW_ = false;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
};
