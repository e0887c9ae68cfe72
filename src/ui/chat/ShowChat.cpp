/*
 * Runs world and system messages as a red ticker across a strip near the top of the screen.
 * addMessage creates the strip when needed and queues a text at its right edge; tick moves only
 * the front line and removes it when it is done. The strip goes on the tick after the queue has
 * emptied. start must have created the timer before addMessage can set it running.
 */
#include "ui/chat/ShowChat.h"

#include "core/plug/Plug.h"
#include "core/timer/I_TimerFactory.h"
#include "engine/I_gEngine.h"
#include "engine/gui/I_GUIImage.h"
#include "engine/gui/I_Text.h"
#include "widgets/WidgetSupport.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kWorld = 0, kSystem = 4;
// A world line with others waiting leaves once its left edge has come this far.
constexpr int kWorldLeaveX = 539;

void screenScale(int& w, int& h, float& sx, float& sy)
{
    w = 1280;
    h = 720;
    if (I_gEngine* eng = widgets::engine())
        eng->getScreenSize(w, h);
    sx = static_cast<float>(w) / 1280.0f;
    sy = static_cast<float>(h) / 720.0f;
}

} // namespace

ShowChat::~ShowChat()
{
    *alive_ = false;
    timer_.reset();
    if (!widgets::engine())
        return; // the GUI went with the engine
    // The texts are children of the strip, so they are removed before it.
    for (TickerEntry& e : queue_)
        e.text->remove();
    queue_.clear();
    removeStrip();
}

void ShowChat::start()
{
    // Creates the timer once without running it; if no timer factory is available, a later call
    // can try again.
    if (timer_)
        return;
    I_TimerFactory* timers = widgets::timers();
    if (!timers)
        return;
    timer_ = timers->createTimer();
    timer_->setInterval(1);
    std::weak_ptr<bool> life = alive_;
    timer_->setCallback(
        [this, life] {
            if (!life.expired())
                tick();
        },
        "ticker");
}

void ShowChat::createStrip()
{
    int w, h;
    float sx, sy;
    screenScale(w, h, sx, sy);
    const int width = static_cast<int>(640 * sx);
    strip_ = widgets::makeImage(widgets::uiMediaPath() + L"聊天/透明.png", nullptr);
    if (!strip_)
        return;
    strip_->setScaleImage(true);
    strip_->setRect({(w - width) / 2, static_cast<int>(120 * sy), (w + width) / 2, static_cast<int>(155 * sy)});
    strip_->setVisible(true);
}

void ShowChat::removeStrip()
{
    if (!strip_)
        return;
    strip_->setVisible(false);
    strip_->remove();
    strip_ = nullptr;
}

void ShowChat::addMessage(const std::wstring& text, int channel)
{
    if (channel != kWorld && channel != kSystem)
        return;
    I_gEngine* eng = widgets::engine();
    if (!eng)
        return;
    if (!strip_)
        createStrip();
    if (!strip_)
        return;
    int w, h;
    float sx, sy;
    screenScale(w, h, sx, sy);
    I_Text* t = eng->createText(text.c_str(), {0, 0, 1, 1}, strip_);
    if (!t)
        return;
    t->setFontSize(24);
    const int x1 = static_cast<int>(640 * sx);
    // The right edge always lies right of the left one, whatever the screen:
    // a line whose edges met would never leave.
    const int x2 = x1 + std::max(1, static_cast<int>(std::ceil(1.1 * t->getTextWidth())));
    t->setRect({x1, static_cast<int>(2 * sy), x2, static_cast<int>(33 * sy)});
    t->setOverrideColor(255, 255, 0, 0);
    t->setTextRestrainedInside(true);
    t->setVisible(true);
    queue_.push_back({channel, t});
    // Allows the moving line plus kMaxWaiting others; beyond that the longest-waiting line is
    // dropped.
    while (queue_.size() > kMaxWaiting + 1) {
        auto oldest = queue_.begin() + 1; // the first line is on its way
        oldest->text->setVisible(false);
        oldest->text->remove();
        queue_.erase(oldest);
    }
    if (timer_)
        timer_->start();
}

void ShowChat::tick()
{
    if (queue_.empty()) {
        removeStrip();
        return;
    }
    TickerEntry& first = queue_.front();
    first.text->move(-1, 0);
    const Rect2D r = first.text->getRect();
    // At 1280 wide, a world line with others waiting leaves after 101 steps, from 640 to 539. A
    // system line, or a lone world line, runs until its right edge reaches 0, which takes 756
    // steps if that edge began at 756.
    const bool leaves = (first.channel == kWorld && queue_.size() > 1) ? r.x1 <= kWorldLeaveX : r.x2 <= 0;
    if (!leaves)
        return;
    // The text is removed before its entry is popped, because first refers to that entry.
    first.text->setVisible(false);
    first.text->remove();
    queue_.pop_front();
}
