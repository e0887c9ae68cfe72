/*
 * Forwards each call to the wrapped Irrlicht edit box, converting rectangles and colours on the
 * way.
 */
#include "engine/gui/EditBox.h"

#include "engine/gui/GuiColor.h"
#include "engine/gui/GuiRect.h"

#include <irrlicht.h>

using namespace irr;

EditBox::EditBox(gui::IGUIEditBox* element) : I_EditBox(element) {}

// The downcast holds because the constructor accepts only an edit box.
gui::IGUIEditBox* EditBox::element() const { return static_cast<gui::IGUIEditBox*>(element_); }

void EditBox::setRect(Rect2D rect) { element()->setRelativePosition(toEngineRect(rect)); }

const wchar_t* EditBox::getText() { return element()->getText(); }

// Null text clears the field.
void EditBox::setText(const wchar_t* text) { element()->setText(text ? text : L""); }

void EditBox::setOverrideColor(int a, int r, int g, int b) { element()->setOverrideColor(packColor(a, r, g, b)); }
