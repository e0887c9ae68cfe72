// The slider of the settings panels (TrackBar) and the slider with its value
// written beside it (UITrackBar). The knob follows a horizontal drag that
// began on the track; the value runs from the minimum at the left end to the
// maximum at the right end.
#pragma once

#include "engine/gui/Rect2D.h"

#include <functional>

class I_GUIImage;
class I_Text;

class TrackBar {
public:
    TrackBar() = default;
    virtual ~TrackBar() = default;
    TrackBar(const TrackBar&) = delete;
    TrackBar& operator=(const TrackBar&) = delete;

    // The owning dialog's UI scale, set before it builds its sliders: the fill
    // reaches 10 x scale pixels past the knob's left edge.
    static float scale;

    // Called with the new value when a drag changes it.
    std::function<void(int)> onChange;

    // Background (hidden) at (x, y, x + width, y + height) under `parent`, the
    // track over it, the fill and the 41-pixel knob on the track; pictures
    // from the UI media folder "phoneUI/设置/". A value other than 0 places the knob.
    virtual void loadFile(I_GUIImage* parent, int x, int y, int width, int height, int minimum, int maximum,
                          int value);
    // The background's rectangle; the rest follows as its children.
    virtual void setRect(Rect2D rect);
    // The first contact is always used; after it, a touch on the track that
    // has moved more than 3 pixels sideways starts a drag, which follows the
    // finger anywhere until the lift. Reports each changed value.
    virtual bool eventTouch(bool down, float x, float y);
    virtual void setVisible(bool visible);
    virtual bool isVisible();
    // Places knob and fill for `value` (held to the range); reports nothing.
    virtual void setValue(int value);
    virtual void remove();

    int getValue() const { return lastValue_; }

protected:
    void placeKnob(int left);
    int valueAt(int knobLeft) const;

    int minimum_ = 0;
    int maximum_ = 10;
    I_GUIImage* parent_ = nullptr;
    I_GUIImage* background_ = nullptr;
    I_GUIImage* track_ = nullptr;
    I_GUIImage* fill_ = nullptr;
    I_GUIImage* knob_ = nullptr;
    int lastValue_ = 0;
    float lastX_ = 0, lastY_ = 0;
    float startX_ = 0, startY_ = 0;
    bool touched_ = false;
    bool dragging_ = false;
    bool captured_ = false;
};

// A TrackBar with its value written right of it. In mode 1 only odd values
// are taken: an even one is neither reported nor written.
class UITrackBar {
public:
    UITrackBar() = default;
    virtual ~UITrackBar();
    UITrackBar(const UITrackBar&) = delete;
    UITrackBar& operator=(const UITrackBar&) = delete;

    virtual void loadFile(I_GUIImage* parent, int x, int y, int width, int height, int minimum, int maximum,
                          int value, int mode, std::function<void(int)> callback);
    virtual void setRect(Rect2D rect);
    virtual bool eventTouch(bool down, float x, float y);
    virtual void setVisible(bool visible);
    virtual bool isVisible();
    // Reports `value` and writes it (unless mode 1 refuses it); the knob stays.
    virtual void setValue(int value);
    void remove();

    I_Text* valueText() const { return text_; }

private:
    std::function<void(int)> callback_;
    TrackBar* bar_ = nullptr;
    I_Text* text_ = nullptr;
    int mode_ = 0;
};
