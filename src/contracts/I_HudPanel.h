// What the UI module needs of a panel it owns: touches in the routing order,
// whether it is open (an open modal window swallows the touches that miss its
// controls), closing on Esc, and the keys some panels act on. Panels are
// installed into the module's slots (UI::setPanel) as they are built.
#pragma once

#include "engine/gui/Rect2D.h"
#include "engine/xEvent.h"

class I_HudPanel {
public:
    // down: press or move; false: lift; x, y in screen pixels. True when used.
    virtual bool eventTouch(bool down, float x, float y) = 0;
    virtual bool isOpen() { return false; }
    virtual void open() {}
    virtual void close() {}
    // Open with nothing Esc may close: a question that waits for its answer.
    virtual bool waitsForAnswer() { return false; }
    // Esc: closes a popup lying over the window's page, the window staying
    // open; false when there is none.
    virtual bool closeTopPopup() { return false; }
    virtual void setVisible(bool /*visible*/) {}
    virtual void eventKey(const xEvent::xKeyInput& /*key*/) {}
    // The open window's outline on the screen (empty: not told): a tip shown
    // over the window keeps below it.
    virtual Rect2D screenRect() { return {}; }
    // The periodic relayout with the current screen size.
    virtual void layout(int /*width*/, int /*height*/) {}
    virtual ~I_HudPanel() = default;
};
