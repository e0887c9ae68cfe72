// The personal home's pictures: the home screen with its buttons, the log
// list's backgrounds, the prompt boxes, the permission panel with its rows
// and row buttons, and the see-through pattern of the home's boundary walls.
#pragma once

#include <string>

namespace uiart {

class Fonts;

// Writes them under `bin` for one language folder (the wall pattern beside
// the icons); false when a file could not be written.
bool drawHome(const std::string& bin, const std::string& folder, Fonts& fonts, bool english);

} // namespace uiart
