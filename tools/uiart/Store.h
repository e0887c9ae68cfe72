// The store's pictures (phoneUI/商城/): the page backgrounds, the tabs and
// category buttons, the buy and page buttons, the money boxes, the recharge
// cards and the purchase popup with its buttons.
#pragma once

#include <string>

namespace uiart {

class Fonts;

// Writes them under `bin` for one language folder; false when a file could not be written.
bool drawStore(const std::string& bin, Fonts& fonts, const std::string& folder, bool english);

} // namespace uiart
