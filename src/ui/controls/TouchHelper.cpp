/*
 * Turns a finger's touches into engine mouse events. onTouch offers each touch to preFilter and
 * hands the rest to gesture, which takes state_ from NONE to DOWN at the press, to MOVE once the
 * finger has travelled far enough, and back to NONE at the release. The timer started by the press
 * calls tick, which turns a held press into DIG. The stick's shared state helps decide which
 * touches belong here. start has to run before the first touch, because the turn and the stick
 * zone use the screen size it reads.
 */
#include "ui/controls/TouchHelper.h"

#include "base/Platform.h"
#include "core/EngineBlock.h"
#include "core/config/I_SaveOption.h"
#include "core/plug/Plug.h"
#include "core/text/TextConv.h"
#include "core/timer/I_TimerFactory.h"
#include "core/util/high_resolution_timer.h"
#include "engine/I_gEngine.h"
#include "engine/input/PostInput.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int kTickMs = 60;
constexpr int kLongPressTicks = 3;
constexpr int kLongPressMark = 74; // the count once a press is long: never a tap
constexpr int kDragPx = 20;
constexpr int kTapPx = 9;

int farthest(float x, float y, const float* from)
{
    // The larger of the two axis distances in whole pixels: 12 across and 5 down gives 12, too far
    // for a tap but not yet a drag.
    return std::max(std::abs(int(x - from[0])), std::abs(int(y - from[1])));
}

} // namespace

RotateCurve RotateCurve::load()
{
    RotateCurve c;
    auto options = Plug::createPrivate(mod::SaveOption);
    // Without the option plug the curve stays all zero, and factor then gives half of m for every
    // step.
    if (!options)
        return c;
    const std::wstring path = utf8ToWide(platform::resourceRoot()) + L"config/option.xml";
    options->load(path.c_str());
    c.minOut = options->getInt(L"set.rotateSpeed.minout");
    c.minInput = options->getInt(L"set.rotateSpeed.mininput");
    c.maxInput = options->getInt(L"set.rotateSpeed.maxinput");
    return c;
}

float RotateCurve::factor(float step, int m) const
{
    double t = std::fabs(double(step));
    t = std::max(t, double(minInput));
    t = std::min(t, double(maxInput));
    const double range = double(maxInput) - double(minInput);
    // The sine makes the factor rise and fall again instead of growing with the step. With minOut
    // 2, m 10 and inputs 0 to 100, a step of 0 gives 6, 50 gives 10 and 100 is back at 6.
    const double s = range == 0 ? 0.0 : std::sin(t * 3.141592653 / range);
    return float(minOut + (s + 1) * (double(m) - minOut) * 0.5);
}

TouchHelper::TouchHelper(controls::StickShared& shared) : shared_(shared)
{
    PlugContext* ctx = Plug::context();
    block_ = ctx ? ctx->engineBlock : nullptr;
}

TouchHelper::~TouchHelper()
{
    // Expires the weak pointer held by the timer's callback, so a late callback does not reach
    // tick on a destroyed helper.
    life_.reset();
    if (timer_)
        timer_->stop();
}

void TouchHelper::start()
{
    curve_ = RotateCurve::load();
    if (auto* engine = Plug::find(svc::gEngine))
        engine->getScreenSize(screenW_, screenH_);
}

void TouchHelper::post(int code, int x, int y) { engine::postMouseEvent(block_, code, x, y); }

bool TouchHelper::onTouch(const xEvent::xTouchInput& touch)
{
    if (preFilter && preFilter(touch))
        return true;
    return gesture(touch);
}

bool TouchHelper::gesture(const xEvent::xTouchInput& t)
{
    const float x = float(t.X), y = float(t.Y);
    const bool outsideStick =
        t.X >= 0 && t.Y >= 0 && !(shared_.shown && controls::inStickZone(t.X, t.Y, screenW_, screenH_));
    // A touch in the shown stick's zone is not taken here, unless a drag or dig is already
    // running: that one goes on across the zone.
    if (!outsideStick && state_ != MOVE && state_ != DIG) {
        shared_.state = 0;
        return false;
    }
    if (shared_.state == 2 && t.Event == xEvent::TOUCH_LEFT_UP) {
        shared_.state = 0;
        return false;
    }
    switch (t.Event) {
    case xEvent::TOUCH_PRESSED_DOWN:
        engine::setGesturePressMs(util::steadyMillis());
        previous_[0] = x;
        previous_[1] = y;
        moved_ = false;
        if (state_ != DIG)
            state_ = DOWN;
        tickCount_ = 0;
        pressPoint_[0] = x;
        pressPoint_[1] = y;
        if (!timer_) {
            // If no timer can be made, the next press tries again; until then a press never
            // becomes a dig, however long it lasts.
            if (auto* timers = Plug::find(svc::TimerFactory)) {
                timer_ = timers->createTimer();
                if (timer_) {
                    timer_->setInterval(kTickMs);
                    std::weak_ptr<int> alive = life_;
                    timer_->setCallback(
                        [this, alive] {
                            if (!alive.expired())
                                tick();
                        },
                        "");
                }
            }
        }
        if (timer_)
            timer_->start();
        digPosted_ = false;
        post(mouseevent::Aim, t.X, t.Y);
        return true;
    case xEvent::TOUCH_MOVED: {
        post(mouseevent::Aim, t.X, t.Y);
        // 20 pixels still count as holding, 21 start a drag. DIG is left out, so a dig continues
        // while the finger moves and turns the view.
        if (farthest(x, y, pressPoint_) > kDragPx && (state_ == NONE || state_ == DOWN))
            state_ = MOVE;
        const int m = rotateMax ? rotateMax() : 1;
        // The first move only sets where the steps start: it posts the screen centre, a turn of
        // zero.
        if (!moved_) {
            previous_[0] = x;
            previous_[1] = y;
            moved_ = true;
        }
        // Vertical movement counts half: looking up and down is the smaller motion.
        const float dx = x - previous_[0], dy = (y - previous_[1]) * 0.5f;
        const float kx = curve_.factor(dx, m), ky = curve_.factor(dy, m);
        // A turn is sent as an offset from the screen centre: at 1280 x 720, a step of 10 to the
        // right with kx 3 posts x = 670, and y stays 360.
        post(mouseevent::Moved, int(dx * kx + float(screenW_) * 0.5f), int(dy * ky + float(screenH_) * 0.5f));
        previous_[0] = x;
        previous_[1] = y;
        return true;
    }
    case xEvent::TOUCH_LEFT_UP:
        if (state_ == DIG) {
            post(mouseevent::LeftUp, t.X, t.Y);
        } else if (state_ != MOVE && tickCount_ <= kLongPressMark - 1) {
            if (farthest(x, y, pressPoint_) <= kTapPx)
                post(mouseevent::RightDown, t.X, t.Y);
            post(mouseevent::RightUp, t.X, t.Y);
        }
        post(mouseevent::Aim, -1, -1);
        if (timer_)
            timer_->stop();
        state_ = NONE;
        digPosted_ = false;
        return true;
    default:
        return false;
    }
}

void TouchHelper::tick()
{
    // The count is tested before it is raised, so the fourth tick is the first to pass, about 240
    // ms after the press. Setting the mark rules out a tap at the release even when no dig is
    // posted, as while shared_.state is 1.
    if (tickCount_ >= kLongPressTicks) {
        tickCount_ = kLongPressMark;
        if (shared_.state != 1 && state_ != MOVE && !digPosted_) {
            post(mouseevent::LeftDown, int(pressPoint_[0]), int(pressPoint_[1]));
            state_ = DIG;
            digPosted_ = true;
            if (timer_)
                timer_->stop();
        }
    }
    ++tickCount_;
}
