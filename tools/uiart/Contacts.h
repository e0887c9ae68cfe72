// The contacts screen's and the team screen's pictures, and the small
// confirmation box the team's dungeon vote shows, each button with its
// pressed look.
#pragma once

#include <string>

namespace uiart {

class Fonts;

// Writes them under `bin` for one language folder; false when a file could not be written.
bool drawContacts(const std::string& bin, const std::string& folder, Fonts& fonts, bool english);

} // namespace uiart
