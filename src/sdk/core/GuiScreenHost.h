// The screen host of the game window: the SDK's screens, alerts, notices and
// overlays drawn over the game as a modal layer (the game dimmed beneath) in
// the game's font, one scale factor from points to pixels, the screen's panel
// centred. While anything is shown it takes every key and every touch ahead
// of the game's: buttons, table rows (and the buttons they carry) and alert
// buttons answer on release; a touch on a text field focuses its edit box
// (password fields show stars) and tells the screen the keyboard came up;
// a notice (an alert of one button that nothing waits on) leaves the keys
// to the field being typed in, and typing on puts it away; Esc closes the
// topmost alert or screen as its own cancel, back or close button does.
// Main thread only.
#pragma once

#include "sdk/core/Screens.h"

#include <irrlicht.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class I_EventReceiver;

namespace sdk {

// An SDK colour (0..1 channels) as the driver's 8-bit colour, each channel clamped.
irr::video::SColor toIrrColor(const Color& c);

// A text laid out in a box of the window in the game's font: its lines and
// the font's pixel size. Lines break at "\n", at spaces and between Chinese
// letters (never before Chinese punctuation), a word only when it alone is
// wider than the box at the smallest size. A text that does not fit the box
// at `pixels` is set smaller, down to three quarters of it. A last line left
// with a word or two is evened out with the lines above it, at a clause mark
// where one allows.
struct BoxText {
    std::vector<std::wstring> lines;
    int pixels = 0;
    int lineHeight = 0;
};
BoxText layOutText(irr::IrrlichtDevice* device, const std::string& text, const irr::core::recti& box, int pixels);
// Draws the text so laid out, its lines stacked in the middle of the box
// (each centred or from the left), clipped to the box and to `clip` if given.
void drawBoxText(irr::IrrlichtDevice* device, const std::string& text, const irr::core::recti& box,
                 irr::video::SColor color, int pixels, bool centre, const irr::core::recti* clip = nullptr);

class GuiScreenHost : public ScreenHost {
public:
    // `events` may be null (touches then come only through touch()).
    GuiScreenHost(std::shared_ptr<I_Dispatch> dispatch, irr::IrrlichtDevice* device, I_EventReceiver* events);
    ~GuiScreenHost() override;

    // Pixels per point: the window's height over 480.
    float scale() const;
    // Where a view of the top screen lies on the window, in pixels.
    irr::core::recti pixelRect(const View& view) const;
    // Where a view a table row carries (TableView::viewsOfRow) lies on the window.
    irr::core::recti rowViewRect(const TableView& table, int row, const View& view) const;
    // A touch (xEvent::TouchEvent) at window pixels; true when the layer took it.
    bool touch(int event, int x, int y);
    // A turn of the mouse wheel at window pixels (positive: away from the
    // player, the list moves down); true when the layer took it.
    bool wheel(int x, int y, float delta);
    // The text typed into the edit boxes goes back to the fields (also done
    // before each touch is handled).
    void syncFields();
    // Draws the layer now (the GUI environment also draws it every frame):
    // the top screen, then (after the edit boxes) its alerts and notices.
    void draw();
    void drawAbove();
    // Puts the layer, while anything is shown, above every other GUI element.
    void raise();

    static constexpr double kKeyboardHeight = 216;
    // The level of the screens among the layers Esc closes (platform::setEscapeTaker):
    // over the floating toolbar's.
    static constexpr int kEscapeLevel = 2;
    // Points a press must move before it drags a table instead of clicking.
    static constexpr double kDragSlop = 6;

protected:
    void changed() override;

private:
    // Every host alive; the game's keys stay away while any of them holds them.
    static std::vector<GuiScreenHost*>& liveHosts();
    // A screen is up, or one of this host's boxes has the focus.
    bool holdsKeys() const;
    // No alert waits for an answer (none is up, or all are notices of one
    // button): the fields keep their boxes and the keys.
    bool fieldsTakeKeys() const;
    class Layer;
    // The control a touch at that point reaches, and the table it lies in.
    struct Hit {
        std::shared_ptr<View> view;
        std::shared_ptr<TableView> table;
        int row = -1;
    };
    std::optional<Hit> hitAt(const irr::core::position2di& p) const;
    std::optional<Hit> hitIn(const std::shared_ptr<View>& v, const irr::core::position2di& origin,
                             const irr::core::position2di& p) const;
    // Return pressed in an edit box: the screen's delegate hears it once the
    // box's own event is over.
    void enterPressed(irr::gui::IGUIElement* box);
    // Tab (Shift+Tab: backwards) in the layer: the keys go to the next field
    // drawn, round to the first (the last).
    void tabPressed(bool backwards);
    // A box took the keys (a click): the screen's first responder follows.
    void boxFocused(irr::gui::IGUIElement* box);
    // The focus and the keyboard follow the top screen's first responder.
    void syncFocus();
    irr::core::recti panelRect() const;
    irr::core::recti alertRect() const;
    std::vector<irr::core::recti> alertButtonRects() const;
    void drawView(const View& v, const irr::core::position2di& origin, const irr::core::recti& clip);
    void drawText(const std::string& text, const irr::core::recti& r, irr::video::SColor color, double size,
                  bool centre, const irr::core::recti* clip = nullptr);
    void drawPicture(const ImageView& v, const irr::core::recti& r, const irr::core::recti& clip);
    void rebuildFields();

    irr::IrrlichtDevice* device_;
    Layer* layer_ = nullptr;
    std::map<TextField*, irr::gui::IGUIEditBox*> boxes_;
    std::map<TextField*, std::string> synced_; // each field's text as its box last showed it
    bool keyboardUp_ = false;
    // A press on a table, while it lasts: where it started and whether it drags.
    struct Drag {
        std::weak_ptr<TableView> table;
        int startY = 0, lastY = 0;
        bool moved = false;
    } drag_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace sdk
