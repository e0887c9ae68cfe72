/*
 * Wraps one engine static text behind I_Text, turning plain ints and Rect2D into engine colours,
 * rectangles and enums, and back for the getters. The element is used without a null check, so it
 * must be live from construction until remove, which ends the wrapper too.
 */
#include "engine/gui/xText.h"

#include "engine/font/FontCache.h"
#include "engine/font/GuiFreetypeFont.h"
#include "engine/gui/GuiColor.h"
#include "engine/gui/GuiRect.h"

#include <irrlicht.h>

using namespace irr;

namespace {

struct Argb {
    int a, r, g, b;
};

// The colour presets of setColorStyle, by style number.
const Argb kColorStyles[] = {
    {255, 255, 251, 240}, {255, 255, 0, 0},   {255, 0, 255, 0},  {255, 255, 255, 224},
    {255, 0, 0, 0},       {255, 123, 95, 91}, {255, 81, 61, 43}, {255, 255, 255, 0},
};

// Relies on the engine's alignment values being consecutive, 0 to 3: 2 passes, -1 and 4 do not.
bool isAlignment(int v) { return v >= gui::EGUIA_UPPERLEFT && v <= gui::EGUIA_SCALE; }

} // namespace

xText::xText(gui::IGUIStaticText* element, IrrlichtDevice* device, std::function<int()> engineFontSize)
    : I_Text(element), device_(device), engineFontSize_(std::move(engineFontSize))
{}

// The constructor accepts nothing but a static text, which is what lets this unchecked downcast
// hold.
gui::IGUIStaticText* xText::element() const { return static_cast<gui::IGUIStaticText*>(element_); }

void xText::setText(const wchar_t* text) { element()->setText(text ? text : L""); }

void xText::setVisible(bool visible) { element()->setVisible(visible); }

void xText::setRect(Rect2D rect) { element()->setRelativePosition(toEngineRect(rect)); }

void xText::setOverrideColor(int a, int r, int g, int b) { element()->setOverrideColor(packColor(a, r, g, b)); }

void xText::setBackgroundColor(int a, int r, int g, int b)
{
    element()->setBackgroundColor(packColor(a, r, g, b));
    // Giving a colour also switches the background on; no method of the wrapper switches it off
    // again.
    element()->setDrawBackground(true);
}

void xText::move(int dx, int dy) { element()->move(core::position2d<s32>(dx, dy)); }

void xText::remove()
{
    // The element goes first, while its pointer can still be read; after the delete neither this
    // code nor the caller may touch the wrapper.
    element()->remove();
    delete this;
}

Rect2D xText::getRect() { return fromEngineRect(element()->getRelativePosition()); }

void xText::setFontSize(int size)
{
    // Recorded even when no font comes back: getFontSize then reports the size asked for while the
    // old font stays on.
    fontSize_ = size;
    if (CGUIFreetypeFont* font = fontcache::getFont(device_, size))
        element()->setOverrideFont(font);
}

int xText::getFontSize()
{
    // A size above 0 set here wins. With 0 stored and a callback answering 14 the result is 14;
    // with no callback it is 0.
    if (fontSize_ > 0 || !engineFontSize_)
        return fontSize_;
    return engineFontSize_();
}

void xText::setWordWrap(bool wrap) { element()->setWordWrap(wrap); }

void xText::setTextRestrainedInside(bool restrained) { element()->setTextRestrainedInside(restrained); }

int xText::getTextWidth() { return element()->getTextWidth(); }

int xText::getTextHeight() { return element()->getTextHeight(); }

void xText::setTextAlignment(int horizontal, int vertical)
{
    // Only the engine's four alignments exist; anything else would be an
    // invalid enum value inside the engine.
    if (!isAlignment(horizontal) || !isAlignment(vertical))
        return;
    element()->setTextAlignment(static_cast<gui::EGUI_ALIGNMENT>(horizontal),
                                static_cast<gui::EGUI_ALIGNMENT>(vertical));
}

void xText::bringToFront()
{
    // The engine looks among the root's own children, so a text nested in another element keeps
    // its place.
    if (device_ && device_->getGUIEnvironment())
        device_->getGUIEnvironment()->getRootGUIElement()->bringToFront(element());
}

const wchar_t* xText::getText() { return element()->getText(); }

void xText::setColorStyle(int style)
{
    // The bound follows the table's length: with eight rows, styles 0 to 7 apply and others leave
    // the colour alone.
    if (style < 0 || style >= static_cast<int>(sizeof kColorStyles / sizeof kColorStyles[0]))
        return;
    const Argb& c = kColorStyles[style];
    setOverrideColor(c.a, c.r, c.g, c.b);
}
