/*
 * Shows four fixed buttons and turns touches on them into movement keys held down. start builds
 * the buttons from kPad, and buttons_, held_ and kPad share one index. Key events leave through
 * holdKey alone, which compares with held_, so a press is posted once and released once however
 * often touches repeat.
 */
#include "ui/controls/ControlPanel.h"

#include "core/EngineBlock.h"
#include "core/plug/Plug.h"
#include "engine/I_gEngine.h"
#include "engine/input/PostInput.h"
#include "widgets/UIButton.h"
#include "widgets/WidgetSupport.h"

#include <algorithm>

namespace {

struct PadButton {
    const wchar_t* normal;
    const wchar_t* pressed;
    Rect2D rect; // design units of the 1280 x 720 screen
    int key;
};

// A plus sign of 128-unit squares whose bottom edge is 100 units above the screen's.
const PadButton kPad[] = {
    {L"方向键/上.png", L"方向键/上_点击.png", {158, 236, 286, 364}, controls::KeyW},
    {L"方向键/下.png", L"方向键/下_点击.png", {158, 492, 286, 620}, controls::KeyS},
    {L"方向键/左.png", L"方向键/左_点击.png", {30, 364, 158, 492}, controls::KeyA},
    {L"方向键/右.png", L"方向键/右_点击.png", {286, 364, 414, 492}, controls::KeyD},
};

} // namespace

ControlPanel::ControlPanel()
{
    PlugContext* ctx = Plug::context();
    block_ = ctx ? ctx->engineBlock : nullptr;
}

ControlPanel::~ControlPanel()
{
    for (auto& b : buttons_)
        b->remove();
}

void ControlPanel::start()
{
    // A second start would append four more buttons, whose indexes run past the end of kPad.
    if (!buttons_.empty())
        return;
    engine_ = Plug::find(svc::gEngine);
    // Without an engine both scales stay 1 and the design units serve as pixels.
    if (engine_)
        engine_->getScreenScale(scaleX_, scaleY_);
    minScale_ = std::min(scaleX_, scaleY_);
    const std::wstring media = widgets::uiMediaPath();
    for (const PadButton& p : kPad) {
        auto b = std::make_unique<JumpButton>();
        b->loadFile(media + p.normal, media + p.pressed, nullptr);
        // At a scale of 1.5 the up button's x range 158 to 286 becomes 237 to 429.
        b->setRect(Rect2D{int(p.rect.x1 * scaleX_), int(p.rect.y1 * scaleY_), int(p.rect.x2 * scaleX_),
                          int(p.rect.y2 * scaleY_)});
        b->setScaleImage(true);
        // The size before the push is the position this button will get.
        const std::size_t index = buttons_.size();
        b->click = [this, index](bool down) { holdKey(index, down); };
        b->showPressed(false);
        b->setVisible(false);
        buttons_.push_back(std::move(b));
        held_.push_back(false);
    }
}

void ControlPanel::holdKey(std::size_t index, bool down)
{
    if (index >= held_.size() || held_[index] == down)
        return;
    held_[index] = down;
    engine::postKeyEvent(block_, kPad[index].key, down);
}

void ControlPanel::setShow(bool shown)
{
    shown_ = shown;
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i]->setVisible(shown);
        if (!shown) {
            // A hidden button gets no lift: its key goes now.
            buttons_[i]->showPressed(false);
            holdKey(i, false);
        }
    }
}

bool ControlPanel::touchDown(bool pressed, float x, float y)
{
    bool used = false;
    // One button at most takes a touch, and the loop goes on after it to release the others.
    // Sliding from D to W, W takes the touch first and D is let go later in the same pass.
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        if (!buttons_[i]->isVisible())
            continue;
        if (!used && buttons_[i]->eventTouch(pressed, x, y))
            used = true;
        else if (held_[i])
            holdKey(i, false); // the finger slid off the button
    }
    return used;
}
