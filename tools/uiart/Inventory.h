// The inventory screen's pictures: the frame and its pages, the cell
// background, the selection and single-unit frames, the masks, the page
// buttons and the durability frame.
#pragma once

#include <string>

namespace uiart {

class Fonts;

// Writes them under `bin` for one language folder; false when a file could not be written.
bool drawInventory(const std::string& bin, const std::string& folder, Fonts& fonts, bool english);

} // namespace uiart
