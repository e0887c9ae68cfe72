// A part of the inventory screen that another piece of the inventory fills:
// the crafting and equipment pages behind their page buttons, and the side
// panels opened from the world (cooking pot, furnace, chest), which take
// touches before the screen while they are open. Everything is optional; a
// page that does nothing leaves its page picture empty. Main thread only.
#pragma once

#include "engine/gui/Rect2D.h"

class KnapsackPage {
public:
    // The screen was built (its page image exists): create the page's images.
    virtual void build() {}
    // The screen is being released: remove them.
    virtual void release() {}
    // Its page button was pressed; the page is shown right after.
    virtual void refresh() {}
    // A touch while the page is shown (or, for a side panel, while it is open).
    virtual bool eventTouch(bool pressed, float x, float y) { return false; }
    // A mouse drag while the page is shown or the panel is open (scrolling lists).
    virtual void eventDrag(float x, float y) {}
    // Side panels: open, and closing with the screen.
    virtual bool isOpen() { return false; }
    virtual void close() {}
    // The crafting page: the on-screen rectangle of the item's entry.
    virtual bool itemScreenRect(int itemId, Rect2D& out) { return false; }

protected:
    ~KnapsackPage() = default; // owned by whoever installs it
};
