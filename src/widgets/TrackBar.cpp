/*
 * Turns a horizontal drag into a whole number and draws it as a knob and a fill on a track.
 * TrackBar::eventTouch places the knob in pixels, converts that place with valueAt and calls
 * onChange when the number differs from the last one. UITrackBar hooks onChange to its own
 * setValue, which calls the owner's callback and rewrites the number. TrackBar::setValue goes the
 * other way, from number to knob, and calls nobody. The pictures nest as background, track, then
 * fill and knob, each placed relative to the one above it.
 */
#include "widgets/TrackBar.h"

#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "widgets/WidgetSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

float TrackBar::scale = 1.0f;

namespace {

constexpr int kKnobWidth = 41;    // design pixels, not scaled with the UI
constexpr int kDragThreshold = 3; // sideways pixels before a touch becomes a drag

int width(const Rect2D& r) { return r.x2 - r.x1; }

} // namespace

void TrackBar::loadFile(I_GUIImage* parent, int x, int y, int width, int height, int minimum, int maximum,
                        int value)
{
    minimum_ = minimum;
    maximum_ = maximum;
    parent_ = parent;
    const std::wstring dir = widgets::uiMediaPath() + L"phoneUI/设置/";
    background_ = widgets::makeImage(dir + L"换掉_加载条底图.png", parent);
    if (!background_)
        return;
    background_->setRect(Rect2D{x, y, x + width, y + height});
    background_->setScaleImage(true);
    background_->setVisible(false);
    track_ = widgets::makeImage(dir + L"换掉_加载条底图.png", background_);
    track_->setRect(Rect2D{0, 0, width, height});
    track_->setScaleImage(true);
    fill_ = widgets::makeImage(dir + L"换掉_加载条.png", track_);
    fill_->setRect(Rect2D{0, 0, 0, height});
    fill_->setScaleImage(true);
    knob_ = widgets::makeImage(dir + L"小按钮.png", track_);
    knob_->setRect(Rect2D{0, 0, kKnobWidth, height});
    knob_->setScaleImage(true);
    if (value != 0)
        setValue(value);
}

void TrackBar::setRect(Rect2D rect)
{
    if (background_)
        background_->setRect(rect);
}

bool TrackBar::eventTouch(bool down, float x, float y)
{
    // A lift clears the start point and the flags, so the next contact starts afresh; it is not
    // used, even after a drag.
    if (!down) {
        lastX_ = lastY_ = startX_ = startY_ = 0;
        touched_ = dragging_ = captured_ = false;
        return false;
    }
    if (!background_ || !track_ || !knob_ || !fill_ || !background_->takesInput())
        return false;
    // A flag of its own: a first contact at x = 0 is a contact like any other.
    if (!touched_) {
        touched_ = true;
        startX_ = lastX_ = x;
        startY_ = lastY_ = y;
        return true;
    }
    lastX_ = x;
    lastY_ = y;

    const Rect2D parent = widgets::parentRect(parent_);
    const Rect2D bg = background_->getRect();
    const Rect2D track = track_->getRect();
    const float px = x - static_cast<float>(parent.x1) - static_cast<float>(bg.x1);
    const float py = y - static_cast<float>(parent.y1) - static_cast<float>(bg.y1);
    const bool onTrack = static_cast<float>(track.x1) < px && px < static_cast<float>(track.x2) &&
                         static_cast<float>(track.y1) < py && py < static_cast<float>(track.y2);
    if (!onTrack && !captured_)
        return false;
    if (!captured_) {
        // The difference is cut to whole pixels before the test: from 100, a move to 103.9 counts
        // as 3 and waits, while 104 starts the drag.
        if (std::abs(static_cast<int>(startX_ - x)) <= kDragThreshold)
            return false;
        dragging_ = captured_ = true;
    }

    // Half the knob is taken off so that its middle sits under the finger, then the place is held
    // between 0 and travel. On a 300-pixel track travel is 300 - 41 = 259; a finger at 150 gives
    // 150 - 20 = 130, which reads as 5 in a range of 0 to 10.
    const int knobWidth = width(knob_->getRect());
    const int travel = width(track) - knobWidth;
    const float left = px - static_cast<float>(track.x1) - static_cast<float>(knobWidth / 2);
    int knobLeft = 0;
    if (left > static_cast<float>(travel))
        knobLeft = travel;
    else if (left > 0)
        knobLeft = static_cast<int>(left);
    placeKnob(knobLeft);

    const int value = valueAt(knobLeft);
    if (value != lastValue_ && onChange)
        onChange(value);
    lastValue_ = value;
    return true;
}

void TrackBar::setVisible(bool visible)
{
    if (background_)
        background_->setVisible(visible);
}

bool TrackBar::isVisible() { return background_ && background_->isVisible(); }

void TrackBar::setValue(int value)
{
    if (!track_ || !knob_ || !fill_)
        return;
    // std::clamp needs its lower bound first, so the ends are sorted. A minimum above the maximum
    // then works too, because the negative differences below cancel out.
    value = std::clamp(value, std::min(minimum_, maximum_), std::max(minimum_, maximum_));
    const int travel = width(track_->getRect()) - width(knob_->getRect());
    const int range = maximum_ - minimum_;
    const float left =
        range != 0 ? static_cast<float>(value - minimum_) * static_cast<float>(travel) / static_cast<float>(range)
                   : 0.f;
    placeKnob(static_cast<int>(left));
}

void TrackBar::remove()
{
    // Children go before their parents; the other way round, the pointers still held here would
    // name freed elements.
    for (I_GUIImage** image : {&knob_, &fill_, &track_, &background_}) {
        if (!*image)
            continue;
        (*image)->setVisible(false);
        (*image)->remove();
        *image = nullptr;
    }
}

void TrackBar::placeKnob(int left)
{
    const Rect2D track = track_->getRect();
    const Rect2D knob = knob_->getRect();
    knob_->setRect(Rect2D{left, knob.y1, left + width(knob), knob.y2});
    // The fill runs from the track's left end to a little past the knob's left edge: with the knob
    // at 130 and a scale of 1.5 it ends at 145.
    fill_->setRect(Rect2D{0, track.y1, left + static_cast<int>(10.f * scale), track.y2});
}

// Rounded, so that the right end gives the maximum for every track width.
int TrackBar::valueAt(int knobLeft) const
{
    const int travel = width(track_->getRect()) - width(knob_->getRect());
    // A track no wider than the knob leaves no travel to divide by.
    if (travel <= 0)
        return minimum_;
    // With 0 to 10 over 259 pixels, 246 gives 9.498 and so 9, while 247 gives 9.537 and so 10.
    return minimum_ +
           static_cast<int>(std::lround(static_cast<double>(knobLeft) * (maximum_ - minimum_) / travel));
}

// Frees the slider object only; its images and the number are taken off the screen by remove,
// which has to run while their parent still exists.
UITrackBar::~UITrackBar() { delete bar_; }

void UITrackBar::loadFile(I_GUIImage* parent, int x, int y, int width, int height, int minimum, int maximum,
                          int value, int mode, std::function<void(int)> callback)
{
    // A second load first clears the old slider and number, whose pointers are overwritten below.
    remove();
    bar_ = new TrackBar();
    bar_->loadFile(parent, x, y, width, height, minimum, maximum, value);
    callback_ = std::move(callback);
    bar_->onChange = [this](int v) { setValue(v); };
    mode_ = mode;
    I_gEngine* eng = widgets::engine();
    if (!eng)
        return;
    const int fontSize = eng->getFontSize();
    const int x1 = x + width + 20;
    const int y1 = y + static_cast<int>(height / 2.5);
    text_ =
        eng->createText(std::to_wstring(value).c_str(), Rect2D{x1, y1, x1 + 2 * fontSize, y1 + fontSize}, parent);
}

void UITrackBar::setRect(Rect2D rect)
{
    if (bar_)
        bar_->setRect(rect);
}

bool UITrackBar::eventTouch(bool down, float x, float y) { return bar_ && bar_->eventTouch(down, x, y); }

void UITrackBar::setVisible(bool visible)
{
    if (bar_)
        bar_->setVisible(visible);
}

bool UITrackBar::isVisible() { return bar_ && bar_->isVisible(); }

void UITrackBar::setValue(int value)
{
    // When a drag passes from 3 over 4 to 5, the knob moves through 4, but the callback and the
    // number go straight from 3 to 5.
    if (mode_ == 1 && value % 2 == 0)
        return;
    if (callback_)
        callback_(value);
    if (text_)
        text_->setText(std::to_wstring(value).c_str());
}

void UITrackBar::remove()
{
    if (bar_) {
        bar_->remove();
        delete bar_;
        bar_ = nullptr;
    }
    if (text_) {
        text_->remove();
        text_ = nullptr;
    }
}
