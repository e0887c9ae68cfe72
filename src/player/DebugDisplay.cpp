/*
 * Writes position and frame readouts into four Irrlicht static texts laid over the scene. The
 * texts must be created first; until then the other methods meet null pointers and skip them. New
 * strings are written just while the display is shown, so hidden texts keep their last content,
 * and showing it also works out afresh where the lines sit.
 */
#include "player/DebugDisplay.h"

#include "contracts/I_UI.h"
#include "core/plug/Plug.h"

#include <irrlicht.h>

#include <cmath>
#include <cwchar>

using namespace irr;

namespace {

const core::recti kRects[4] = {
    {350, 10, 1000, 40}, {350, 40, 1000, 70}, {350, 70, 1000, 100}, {350, 100, 1000, 150}};

} // namespace

DebugDisplay::DebugDisplay(IrrlichtDevice* device) : device_(device) {}

DebugDisplay::~DebugDisplay()
{
    // remove() takes the text out of the GUI; drop() gives back the reference grabbed in create().
    for (auto* t : texts_)
        if (t) {
            t->remove();
            t->drop();
        }
}

void DebugDisplay::create()
{
    if (created_ || !device_ || !device_->getGUIEnvironment())
        return;
    // Set before the texts are made, so one that fails stays null and is not retried. Without a
    // GUI environment the flag stays false and a later call can still succeed.
    created_ = true;
    for (int i = 0; i < 4; ++i) {
        texts_[i] = device_->getGUIEnvironment()->addStaticText(L"", kRects[i], false, true, nullptr, 100, false);
        if (!texts_[i])
            continue;
        texts_[i]->grab();
        texts_[i]->setOverrideColor(video::SColor(170, 125, 126, 125));
        texts_[i]->enableOverrideColor(true);
        texts_[i]->setVisible(false);
    }
}

std::wstring DebugDisplay::number(float v)
{
    // C libraries spell nan and infinity differently, so both are written by hand.
    if (std::isnan(v))
        return L"nan";
    if (std::isinf(v))
        return v < 0 ? L"-infinity" : L"infinity";
    wchar_t buf[64];
    std::swprintf(buf, 64, L"%.9g", double(v));
    return buf;
}

void DebugDisplay::update(const float picked[3], const float camera[3], float frame)
{
    if (!shown_)
        return;
    auto xyz = [](const float p[3]) {
        return L"x = " + number(p[0]) + L", y = " + number(p[1]) + L", z = " + number(p[2]);
    };
    // World units to chunks: 100 units to a cube, then 16 cubes across or 160 up. Camera x = 3250
    // gives cube 32, chunk 2.
    const std::wstring lines[4] = {
        L"Mouse Position: " + xyz(picked),
        L"Camera Position: " + xyz(camera),
        L"Mesh : FrameRate = " + number(frame),
        L"Chunk Position: x = " + std::to_wstring(int(camera[0]) / 100 / 16) + L", y = " +
            std::to_wstring(int(camera[1]) / 100 / 160) + L", z = " + std::to_wstring(int(camera[2]) / 100 / 16),
    };
    for (int i = 0; i < 4; ++i)
        if (texts_[i])
            texts_[i]->setText(lines[i].c_str());
}

void DebugDisplay::show(bool shown)
{
    shown_ = shown;
    if (shown)
        keepClearOfSideBar();
    for (auto* t : texts_)
        if (t)
            t->setVisible(shown);
}

void DebugDisplay::keepClearOfSideBar()
{
    // The lines' place at the top runs under the side bar's buttons (from
    // about a third of the screen's width on): below them when they meet.
    int dy = 0;
    if (auto* ui = Plug::find(svc::UI)) {
        const Rect2D bar = ui->sideBarArea();
        const core::recti area(kRects[0].UpperLeftCorner, kRects[3].LowerRightCorner);
        // With the bar's bottom at 60, dy is 60 + 10 - 10 = 60 and the first line starts at 70.
        if (bar.x1 < area.LowerRightCorner.X && area.UpperLeftCorner.X < bar.x2 && bar.y1 < area.LowerRightCorner.Y &&
            area.UpperLeftCorner.Y < bar.y2)
            dy = bar.y2 + 10 - kRects[0].UpperLeftCorner.Y;
    }
    // Shifts start from the fixed rectangles, so repeated calls do not add up and dy = 0 puts the
    // lines back.
    for (int i = 0; i < 4; ++i)
        if (texts_[i])
            texts_[i]->setRelativePosition(kRects[i] + core::vector2di(0, dy));
}

Rect2D DebugDisplay::lineRect(int i) const
{
    if (i < 0 || i > 3 || !texts_[i])
        return {};
    const core::recti r = texts_[i]->getAbsolutePosition();
    return {r.UpperLeftCorner.X, r.UpperLeftCorner.Y, r.LowerRightCorner.X, r.LowerRightCorner.Y};
}

std::wstring DebugDisplay::line(int i) const
{
    if (i < 0 || i > 3 || !texts_[i])
        return L"";
    return texts_[i]->getText();
}
