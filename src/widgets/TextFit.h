// Texts fitted to the panels' boxes in the game font (see engine/font/TextWrap.h).
#pragma once

#include <string>

namespace widgets {

// `text` broken into lines ("\n") no wider than `width` pixels in the game
// font of `fontSize` pixels: Latin words break at spaces, Chinese anywhere.
std::wstring wrapText(const std::wstring& text, int width, int fontSize);
// The width in pixels of `text` in the game font of `fontSize` pixels.
int textWidth(const std::wstring& text, int fontSize);

} // namespace widgets
