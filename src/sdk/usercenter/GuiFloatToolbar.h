// The floating toolbar in the game window: the game's view in points (the
// window's size over the screen host's scale) as the view controller the
// facade lays the button and the menu over, drawn above the game and below
// the SDK's screens. While the button shows, its touches and the menu's come
// ahead of the game's: a press on the button drags it (past a few points of
// movement) or taps it, a press on the menu taps its entries, and a press
// anywhere else closes the menu and goes on to the game; Esc closes the menu
// and goes no further. Main thread only.
#pragma once

#include "sdk/core/Screens.h"
#include "sdk/usercenter/FloatButton.h"

#include <irrlicht.h>

#include <functional>
#include <memory>
#include <vector>

class I_EventReceiver;

namespace sdk {

class GuiFloatToolbar {
public:
    // `events` may be null (touches then come only through touch()).
    GuiFloatToolbar(irr::IrrlichtDevice* device, I_EventReceiver* events);
    ~GuiFloatToolbar();

    // Pixels per point, as the screen host's.
    float scale() const;
    const ViewControllerPtr& gameViewController() const { return game_; }
    // Where a view of the game view lies on the window, in pixels.
    irr::core::recti pixelRect(const View& view) const;
    // A touch at window pixels (an xEvent::TouchEvent code); true when the toolbar took it.
    bool touch(int event, int x, int y);
    void draw();
    // Puts the toolbar above the game's GUI elements made after it.
    void raise();
    // Esc: the open menu closes, as a press beside it does; false when no
    // menu is drawn (the key goes on to the game).
    bool escape();
    // The toolbar's level among the layers Esc closes: under the SDK's screens.
    static constexpr int kEscapeLevel = 1;

    // Movement in points before a press on the button becomes a drag.
    static constexpr double kDragSlop = 8;
    // The game's controls on the window (pixels): a dragged button comes to
    // rest clear of them.
    std::function<std::vector<irr::core::recti>()> keepClearOf;
    // While this answers true (a game window is open) the toolbar stands
    // aside: it is not drawn over the window and takes none of its touches.
    std::function<bool()> standAside;
    // Told when the button's menu comes up over the game (true) and when it
    // goes (false): the game hides what lies over its world meanwhile.
    std::function<void(bool shown)> onMenuShown;

private:
    bool menuShown_ = false;
    // The toolbar whose menu Esc closes.
    static GuiFloatToolbar*& escapeOwner();
    class Layer;
    void drawView(const View& v, const irr::core::position2di& origin);

    irr::IrrlichtDevice* device_;
    Layer* layer_ = nullptr;
    ViewControllerPtr game_;
    enum class Held { None, Button, Menu } held_ = Held::None;
    bool dragging_ = false;
    Point pressedAt_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace sdk
