// The developer's four-line display: the picked cube, the camera position,
// the hand model's frame and the camera's chunk. Hidden until the developer
// key binding shows it; refreshed every tick while shown. Main thread only.
#pragma once

#include "engine/gui/Rect2D.h"

#include <string>

namespace irr {
class IrrlichtDevice;
namespace gui {
class IGUIStaticText;
}
} // namespace irr

class DebugDisplay {
public:
    explicit DebugDisplay(irr::IrrlichtDevice* device);
    ~DebugDisplay();
    DebugDisplay(const DebugDisplay&) = delete;
    DebugDisplay& operator=(const DebugDisplay&) = delete;

    // Makes the four (hidden) texts; once.
    void create();
    // Picked cube and camera in world units, the hand model's frame.
    void update(const float picked[3], const float camera[3], float frame);
    // Shown, the lines keep clear of the side bar's buttons.
    void show(bool shown);
    bool shown() const { return shown_; }
    std::wstring line(int i) const;
    // Where line i lies on the screen (pixels).
    Rect2D lineRect(int i) const;

    // A float as the display writes it: up to 9 significant digits, "nan", "infinity".
    static std::wstring number(float v);

private:
    void keepClearOfSideBar();

    irr::IrrlichtDevice* device_;
    irr::gui::IGUIStaticText* texts_[4] = {nullptr, nullptr, nullptr, nullptr};
    bool shown_ = false;
    bool created_ = false;
};
