/*
 * Turns one finger into held movement keys and draws a shape that follows it. Touches arrive
 * through eventTouch, which knows finger ids, or touchDown, which has only a pressed flag; both
 * fix the anchor on the first press, then let directionRule compare later positions with it and
 * post the keys. From that press until clear, the hold timer drives restStep, which posts space
 * for a resting finger. shared_ carries the owning finger and the steering state outside the
 * class. start has to come first, because the zone test and the drawing depend on the screen size
 * it reads.
 */
#include "ui/controls/ControlMove.h"

#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_EventReceiver.h"
#include "engine/I_gEngine.h"
#include "engine/UserEvents.h"
#include "engine/input/PostInput.h"

#include <irrlicht.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using controls::KeyA;
using controls::KeyD;
using controls::KeyS;
using controls::KeySpace;
using controls::KeyW;

namespace {

constexpr int kDeadX = 56; // px the finger must leave the anchor sideways
constexpr int kDeadY = 46; // and up or down
constexpr int kRestTicks = 10;
constexpr int kFingerRadius = 20;

int sign(int v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

struct P {
    double x, y;
};

// Crossing count: p inside the polygon q[0..n).
bool inPolygon(const P* q, int n, P p)
{
    bool in = false;
    for (int i = 0, j = n - 1; i < n; j = i++) {
        // A level edge fails the first test, so the division never meets a zero height.
        if ((q[i].y > p.y) != (q[j].y > p.y) &&
            p.x < (q[j].x - q[i].x) * (p.y - q[i].y) / (q[j].y - q[i].y) + q[i].x)
            in = !in;
    }
    return in;
}

} // namespace

ControlMove::ControlMove(controls::StickShared& shared) : shared_(shared)
{
    PlugContext* ctx = Plug::context();
    block_ = ctx ? ctx->engineBlock : nullptr;
}

ControlMove::~ControlMove()
{
    // Expires the weak pointers held by the timer and event callbacks, so a late call no longer
    // touches this object.
    life_.reset();
    if (holdTimer_)
        holdTimer_->stop();
}

void ControlMove::start()
{
    if (auto* engine = Plug::find(svc::gEngine))
        engine->getScreenSize(screenW_, screenH_);
    // A negative size would become a huge unsigned count in the assign below.
    screenW_ = std::max(screenW_, 0);
    screenH_ = std::max(screenH_, 0);
    coverage_.assign(std::size_t(screenW_ + 100) * std::size_t(screenH_ + 100), 0);
    // The shape has at most one column per screen x, so rebuilding it each frame needs no new
    // memory.
    columns_.reserve(std::size_t(screenW_));
    if (auto* timers = Plug::find(svc::TimerFactory)) {
        holdTimer_ = timers->createTimer();
        if (holdTimer_) {
            holdTimer_->setInterval(holdInterval_);
            std::weak_ptr<int> alive = life_;
            holdTimer_->setCallback(
                [this, alive] {
                    if (!alive.expired())
                        restStep();
                },
                "");
        }
    }
    if (block_ && block_->eventReceiver) {
        std::weak_ptr<int> alive = life_;
        block_->eventReceiver->regUserEvent([this, alive](int id, int) {
            if (!alive.expired() && id == userevent::SceneDrawn)
                draw();
            return false;
        });
    }
}

void ControlMove::post(int key, bool pressed) { engine::postKeyEvent(block_, key, pressed); }

bool ControlMove::keyHeld(int key) const
{
    switch (key) {
    case KeyA:
        return keyA_;
    case KeyS:
        return keyS_;
    case KeyD:
        return keyD_;
    case KeyW:
        return keyW_;
    default:
        return false;
    }
}

// Forgets the gesture without posting anything: a caller with keys down has to post their releases
// itself. It also leaves restTicks_ and shared_ alone.
void ControlMove::clear()
{
    held_ = false;
    steering_ = false;
    finger_[0] = finger_[1] = 0;
    anchor_[0] = anchor_[1] = 0;
    keyA_ = keyS_ = keyD_ = keyW_ = false;
    if (holdTimer_)
        holdTimer_->stop();
}

void ControlMove::directionRule(int x, int y, bool setState)
{
    const int dx = x - anchor_[0], dy = y - anchor_[1];
    // Each axis is judged alone, and the limit itself already counts. From anchor (200, 500), a
    // finger at (270, 470) gives dx 70 and dy -30, so only D is held; at (270, 440) dy is -60 and
    // W joins it.
    const int h = std::abs(dx) < kDeadX ? 0 : sign(dx);
    const int v = std::abs(dy) < kDeadY ? 0 : sign(dy);
    // Any move restarts the rest count, even one inside the dead zone.
    restTicks_ = 0;
    const bool s = v == 1, a = h == -1, w = v == -1, d = h == 1;
    // A held key is reported again on every move; one no longer wanted is released once.
    if (s || keyS_)
        post(KeyS, s);
    if (a || keyA_)
        post(KeyA, a);
    if (w || keyW_)
        post(KeyW, w);
    if (d || keyD_)
        post(KeyD, d);
    keyS_ = s;
    keyA_ = a;
    keyW_ = w;
    keyD_ = d;
    steering_ = s || a || w || d;
    if (setState)
        shared_.state = steering_ ? 1 : 0;
}

bool ControlMove::eventTouch(const xEvent::xTouchInput& t)
{
    // While one finger owns the stick, the events of others are turned away before they can shift
    // the anchor or release its keys.
    if (shared_.owner != 0 && shared_.owner != t.ID + 1)
        return false;
    switch (t.Event) {
    case xEvent::TOUCH_PRESSED_DOWN:
        if (!shown_ || !controls::inStickZone(t.X, t.Y, screenW_, screenH_))
            return false;
        shared_.owner = t.ID + 1;
        // A repeated press keeps the first anchor, so the direction does not jump.
        if (held_)
            return true;
        // Has to come before the lines below, since it resets held_ and stops the timer.
        clear();
        held_ = true;
        if (holdTimer_)
            holdTimer_->start();
        restTicks_ = 0;
        anchor_[0] = finger_[0] = t.X;
        anchor_[1] = finger_[1] = t.Y;
        return true;
    case xEvent::TOUCH_MOVED:
        // A move without a press in the zone never steers; the stick is left free for the next
        // finger.
        if (!held_) {
            shared_.owner = 0;
            clear();
            return false;
        }
        finger_[0] = t.X;
        finger_[1] = t.Y;
        // A zero coordinate stands for an unset anchor: the move is taken but steers nothing.
        if (anchor_[0] == 0 || anchor_[1] == 0)
            return true;
        directionRule(t.X, t.Y, true);
        return true;
    case xEvent::TOUCH_LEFT_UP: {
        shared_.owner = 0;
        // Read before clear wipes steering_; a finger that never left the dead zone does not set
        // 2.
        if (steering_)
            shared_.state = 2;
        // Only a stick finger lets keys go: a real keyboard may hold them for
        // the other fingers' (the mouse's) whole gesture.
        const bool wasHeld = held_;
        clear();
        if (wasHeld) {
            post(KeyS, false);
            post(KeyA, false);
            post(KeyW, false);
            post(KeyD, false);
            post(KeySpace, false);
        }
        return false;
    }
    default:
        return false;
    }
}

Rect2D ControlMove::area() const
{
    Rect2D r;
    controls::stickZone(screenW_, screenH_, r.x1, r.y1, r.x2, r.y2);
    return r;
}

// The same gesture without a finger id: it leaves shared_ alone, which is why directionRule gets
// false. The result is true for the press that sets the anchor and for later touches while the
// stick is held.
bool ControlMove::touchDown(bool pressed, float x, float y)
{
    // The stick takes fingers only inside its drawn outline.
    if (!shown_ || !controls::inStickZone(int(x), int(y), screenW_, screenH_))
        return false;
    finger_[0] = int(x);
    finger_[1] = int(y);
    bool result = false;
    if (held_ && anchor_[0] != 0 && anchor_[1] != 0) {
        result = true;
        if (pressed) {
            directionRule(int(x), int(y), false);
        } else {
            if (keyS_)
                post(KeyS, false);
            if (keyA_)
                post(KeyA, false);
            if (keyW_)
                post(KeyW, false);
            if (keyD_)
                post(KeyD, false);
            post(KeySpace, false);
            steering_ = false;
        }
    }
    if (!pressed) {
        post(KeySpace, false);
        clear();
    } else if (!held_) {
        clear();
        held_ = true;
        if (holdTimer_)
            holdTimer_->start();
        restTicks_ = 0;
        anchor_[0] = int(x);
        anchor_[1] = int(y);
        finger_[0] = int(x);
        finger_[1] = int(y);
        return true;
    }
    return result;
}

bool ControlMove::isTouchAt(int x, int y) { return steering_ && finger_[0] == x && finger_[1] == y; }

void ControlMove::restStep()
{
    // The first ten ticks after a press or move only count; the eleventh posts space, and later
    // ones repeat it until the finger moves or lifts.
    if (restTicks_ >= kRestTicks && !steering_)
        post(KeySpace, held_);
    ++restTicks_;
}

// The result is a reference to a reused buffer, valid until the next call.
const std::vector<ControlMove::Column>& ControlMove::shapeColumns()
{
    columns_.clear();
    if (!held_ || screenW_ <= 0 || screenH_ <= 0)
        return columns_;
    const int fx = std::max(finger_[0], kFingerRadius), fy = std::max(finger_[1], kFingerRadius);
    const int ax = anchor_[0], ay = anchor_[1];
    const double dist = std::hypot(double(fx - ax), double(fy - ay));
    // The anchor's circle shrinks as the finger moves away: 65 at the start, 50 at a distance of
    // 300, and 10 from 1100 on.
    const int r = std::max(10, 65 - int(dist) / 20);
    // The circle's centre leans from the anchor by a sixtieth of the finger's position: a finger
    // at x 600 shifts it 10 pixels right.
    const P b{double(ax + fx / 60), double(ay + fy / 60)};
    const P f{double(fx), double(fy)};
    // Kept when both centres coincide, where a normal cannot be computed without dividing by zero.
    P n{0, 1};
    const double len = std::hypot(f.x - b.x, f.y - b.y);
    if (len > 0)
        n = {-(f.y - b.y) / len, (f.x - b.x) / len};
    // The corners run around the outline, as the crossing count needs; the quad bridges the two
    // circles.
    const P quad[4] = {{b.x + r * n.x, b.y + r * n.y},
                       {f.x + kFingerRadius * n.x, f.y + kFingerRadius * n.y},
                       {f.x - kFingerRadius * n.x, f.y - kFingerRadius * n.y},
                       {b.x - r * n.x, b.y - r * n.y}};
    // The bounds are clipped to the screen, which also keeps the coverage_ index in range.
    const int x0 = std::max(0, int(std::floor(std::min(b.x - r, f.x - kFingerRadius))));
    const int x1 = std::min(screenW_ - 1, int(std::ceil(std::max(b.x + r, f.x + kFingerRadius))));
    const int y0 = std::max(0, int(std::floor(std::min(b.y - r, f.y - kFingerRadius))));
    const int y1 = std::min(screenH_ - 1, int(std::ceil(std::max(b.y + r, f.y + kFingerRadius))));
    const std::size_t stride = std::size_t(screenW_ + 100);
    for (int x = x0; x <= x1; ++x) {
        int top = -1, bottom = -1;
        for (int y = y0; y <= y1; ++y) {
            const P p{double(x), double(y)};
            const bool in = std::hypot(p.x - b.x, p.y - b.y) <= r ||
                            std::hypot(p.x - f.x, p.y - f.y) <= kFingerRadius || inPolygon(quad, 4, p);
            coverage_[std::size_t(y) * stride + std::size_t(x)] = in ? 1 : 0;
            if (in) {
                // Only the first and last covered rows are kept, as each column is drawn as one
                // line; -1 means none yet.
                if (top < 0)
                    top = y;
                bottom = y;
            }
        }
        if (top >= 0)
            columns_.push_back({x, top, bottom});
    }
    return columns_;
}

void ControlMove::setShow(bool shown)
{
    shown_ = shown;
    shared_.shown = shown;
    if (!shown && held_) {
        // A hidden stick gets no lift: its keys go now.
        for (int key : {KeyS, KeyA, KeyW, KeyD, KeySpace})
            post(key, false);
        clear();
    }
}

void ControlMove::draw()
{
    // An unset isStickScheme counts as another scheme, so nothing is drawn.
    if (!shown_ || !isStickScheme || !isStickScheme())
        return;
    if (!block_ || !block_->device)
        return;
    irr::video::IVideoDriver* driver = block_->device->getVideoDriver();
    if (!driver)
        return;
    // The outline of where a finger takes the stick.
    const Rect2D a = area();
    driver->draw2DRectangleOutline({a.x1, a.y1, a.x2, a.y2}, irr::video::SColor(0x70FFFFFF));
    if (!held_)
        return;
    const irr::video::SColor colour(0x64FFFFFF);
    for (const Column& c : shapeColumns())
        driver->draw2DLine({c.x, c.top}, {c.x, c.bottom}, colour);
}
