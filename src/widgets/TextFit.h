// Texts fitted to the panels' boxes in the game font (see engine/font/TextWrap.h).
#pragma once

#include <string>

class I_Text;

namespace widgets {

// The smallest game font a fitted text is drawn in: below it the thin strokes
// of small Latin letters (the dot of an "i") fade away.
constexpr int kSmallestFont = 13;

// `text` broken into lines ("\n") no wider than `width` pixels in the game
// font of `fontSize` pixels: Latin words break at spaces, Chinese anywhere.
std::wstring wrapText(const std::wstring& text, int width, int fontSize);
// The width in pixels of `text` in the game font of `fontSize` pixels.
int textWidth(const std::wstring& text, int fontSize);

// Gives `text` the largest font from `size` down to `smallest` in which its
// text fits its box: no line wider, its lines (descenders included) no higher.
// A text that does not fit even in `smallest` keeps that size. Returns the size.
int fitFontSize(I_Text* text, int size, int smallest = kSmallestFont);

} // namespace widgets
